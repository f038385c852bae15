#include "cli/commandrun.h"

#include "core/converter.h"
#include "core/failure.h"
#include "core/fileload.h"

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
  try {
    conv.LoadInput(std::string(source));
    frontEnd.DetectInputFormat();
    if (auto code = args.OutputFormat()) frontEnd.ChooseOutputFormat(*code);
    for (const auto& warning : args.AssignNumbers(conv.settings)) frontEnd.ReportWarning(warning);
    // One conversion per run and no buffer looked at afterwards: reading and writing in one
    // pass, so that neither the cue list nor the output is held whole.
    conv.ConvertToFile(std::string(args.Target()));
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
  return conv.missingSamiBody ? kStatusFailed : kStatusOk;
}

}  // namespace velmora
