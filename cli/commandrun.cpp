#include "cli/commandrun.h"

#include "core/converter.h"
#include "core/detect.h"
#include "core/encoding.h"
#include "core/failure.h"
#include "core/fileload.h"
#include "core/formattable.h"
#include "core/repair.h"

namespace velmora {

bool SourceExists(std::string_view path) {
  return KindAt(std::string(path)) != PathKind::Missing;
}

int RunCommandLine(const CommandLine& args, CommandLineFrontEnd& frontEnd) {
  if (args.Empty()) {
    frontEnd.ShowUsage();
    return kStatusOk;
  }
  const bool usage = args.HasUsageSwitch();
  if (usage) frontEnd.ShowUsage();
  const std::string_view source = args.Source();
  if (!SourceExists(source)) {
    // A call that only asks for the usage text names no source.
    if (usage && (source.empty() || IsUsageSwitch(source))) return kStatusOk;
    frontEnd.ReportFailure("Datei " + QuoteForMessage(source) + " existiert nicht");
    return kStatusSourceMissing;
  }
  Converter& conv = frontEnd.Pipeline();
  const Reading reading = args.Repair() ? Reading::Repair : Reading::Strict;
  conv.readOptions.languageClass = args.SamiClass();
  conv.readOptions.encoding = args.Encoding();
  conv.settings.utf8Output = args.Utf8();
  try {
    if (args.HasEncoding()) CheckEncodingName(args.Encoding());
    conv.LoadInput(std::string(source), reading);
    if (reading == Reading::Repair && !conv.DetectedFormat(reading)) {
      throw Failure(UnknownFormatMessage(source));
    }
    frontEnd.DetectInputFormat(reading);
    // A class chosen for a file that has none would be passed over without a word.
    if (!args.SamiClass().empty()) {
      const FormatInfo* input = FindFormat(conv.settings.inputFormat);
      if (input == nullptr || input->reading.languageClasses == nullptr ||
          input->reading.languageClasses(conv.indata).empty()) {
        frontEnd.ReportWarning("Warnung: --class '" + QuoteForMessage(args.SamiClass()) +
                               "' nicht verwendet: " + QuoteForMessage(source) +
                               " hat keine Sprachklassen");
        conv.readOptions.languageClass.clear();
      }
    }
    if (auto code = args.OutputFormat()) frontEnd.ChooseOutputFormat(*code);
    for (const auto& warning : args.AssignNumbers(conv.settings)) frontEnd.ReportWarning(warning);
    if (const std::string refusal = args.OffsetRefusal(conv.settings); !refusal.empty()) {
      throw Failure(refusal);
    }
    // A frame rate on the command line wins over the one a MicroDVD file declares.
    conv.readOptions.inputFpsGiven =
        CountsFrames(conv.settings.inputFormat) && !args.Arg(4).empty();
    // One conversion per run and no buffer looked at afterwards: reading and writing in one
    // pass, so that neither the cue list nor the output is held whole.
    conv.ConvertToFile(std::string(args.Target()), reading);
    // The repair reading's report comes after the save too: the file is written.
    if (!conv.Report().Empty()) frontEnd.ReportRepairs(conv.RepairReportLines());
    // Text converted to UTF-8 says from what; the repair reading's report said it already.
    if (reading == Reading::Strict && !conv.EncodingNote().empty()) {
      frontEnd.ReportWarning(conv.EncodingNote());
    }
    // Cues stacked up at the start are kept as written, but the user should know.
    const std::string movedToZero = conv.MovedToZeroWarning();
    if (!movedToZero.empty()) frontEnd.ReportWarning(movedToZero);
    const std::string replaced = conv.ReplacedCharactersWarning();
    if (!replaced.empty()) frontEnd.ReportWarning(replaced);
    // Said after the save: the file is still written, as a script may expect it.
    const std::string noCues = conv.NoCuesWarning();
    if (!noCues.empty()) {
      frontEnd.ReportWarning(noCues);
      return kStatusFailed;
    }
  } catch (const std::exception&) {
    frontEnd.ReportFailure(MessageOfCurrentException());
    return kStatusFailed;
  }
  return conv.LastRead().missingBody || conv.Report().AnySkipped() ? kStatusFailed : kStatusOk;
}

}  // namespace velmora
