#include "cli/commandrun.h"

#include "core/converter.h"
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
  conv.repairReading = args.Repair();
  conv.samiClass = args.SamiClass();
  try {
    conv.LoadInput(std::string(source));
    if (conv.repairReading && !conv.DetectedFormat()) {
      throw Failure(UnknownFormatMessage(source));
    }
    frontEnd.DetectInputFormat();
    if (auto code = args.OutputFormat()) frontEnd.ChooseOutputFormat(*code);
    for (const auto& warning : args.AssignNumbers(conv.settings)) frontEnd.ReportWarning(warning);
    // A frame rate on the command line wins over the one a MicroDVD file declares.
    conv.inputFpsGiven = CountsFrames(conv.settings.inputFormat) && !args.Arg(4).empty();
    // One conversion per run and no buffer looked at afterwards: reading and writing in one
    // pass, so that neither the cue list nor the output is held whole.
    conv.ConvertToFile(std::string(args.Target()));
    // The repair reading's report comes after the save too: the file is written.
    if (!conv.repairReport.Empty()) frontEnd.ReportRepairs(conv.RepairReportLines());
    // Cues stacked up at the start are kept as written, but the user should know.
    const std::string movedToZero = conv.MovedToZeroWarning();
    if (!movedToZero.empty()) frontEnd.ReportWarning(movedToZero);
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
  return conv.missingSamiBody || conv.repairReport.AnySkipped() ? kStatusFailed : kStatusOk;
}

}  // namespace velmora
