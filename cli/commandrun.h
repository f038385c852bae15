#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commandline.h"
#include "core/fileconversion.h"
#include "core/reading.h"
#include "core/settings.h"

namespace velmora {

class Converter;

// Exit statuses of a command-line run, the same in both programs.
enum CommandLineStatus : int {
  kStatusOk = 0,             // converted, or only showed the usage text
  kStatusFailed = 1,         // a conversion failed and was reported
  kStatusSourceMissing = 2,  // the source file does not exist
  kStatusUsage = 2,          // the batch form: its command line is incomplete or wrong
};

// What differs between the console and the window while they run one command line: where the
// usage text goes, besides what differs while the file converts.
class CommandLineFrontEnd : public FileConversionFrontEnd {
 public:
  virtual void ShowUsage() = 0;
};

// One run of a command line: usage text, source check, load, detection, output format,
// numbers, read, write. Returns the exit status.
int RunCommandLine(const CommandLine& args, CommandLineFrontEnd& frontEnd);

// Whether a command line's source is there at all. A folder counts: loading it then fails with
// the reason, which tells the user more than "does not exist".
bool SourceExists(std::string_view path);

}  // namespace velmora
