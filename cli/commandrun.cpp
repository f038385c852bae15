/*
 * Runs one single-file command line. An empty call or a usage switch shows the usage text, and a
 * missing source ends with kStatusSourceMissing unless the call only asked for usage. Otherwise
 * the options become a FileRequest for ConvertFile, whose status is returned.
 */
#include "cli/commandrun.h"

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
  FileRequest request{.reading = args.Repair() ? Reading::Repair : Reading::Strict,
                      .samiClass = args.SamiClass(),
                      .hasEncoding = args.HasEncoding(),
                      .encoding = args.Encoding(),
                      .utf8 = args.Utf8()};
  // The CommandLine itself goes in as the CommandNumbers, so ConvertFile assigns the numbers and
  // checks the offset through it.
  return ConvertFile(std::string(source), args.OutputFormat(), std::string(args.Target()), request,
                     args, frontEnd);
}

}  // namespace velmora
