#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commandline.h"
#include "core/reading.h"
#include "core/settings.h"

namespace velmora {

class Converter;

// Exit statuses of a command-line run, the same in both programs.
enum CommandLineStatus : int {
  kStatusOk = 0,             // converted, or only showed the usage text
  kStatusFailed = 1,         // a conversion failed and was reported
  kStatusSourceMissing = 2,  // the source file does not exist
};

// What differs between the console and the window while they run one command line: where the
// usage text and the reports go, and how the formats get chosen (the window goes through its
// format buttons, so their other effects happen as well).
class CommandLineFrontEnd {
 public:
  virtual ~CommandLineFrontEnd() = default;

  virtual Converter& Pipeline() = 0;
  virtual void ShowUsage() = 0;
  // Format detection over the loaded input by the rules of a reading; sets the input format
  // when it recognises one.
  virtual void DetectInputFormat(Reading reading) = 0;
  // The output format of a valid key, with the header rule of that format.
  virtual void ChooseOutputFormat(FormatCode code) = 0;
  // A message without its full stop; the front end adds it as every report does.
  virtual void ReportFailure(std::string_view message) = 0;
  // Something the user should know although the run goes on (or went through).
  virtual void ReportWarning(std::string_view message) = 0;
  // The repair reading's report after the save, one line a piece; the console writes each as a
  // warning, the window shows them together.
  virtual void ReportRepairs(const std::vector<std::string>& lines) {
    for (const auto& line : lines) ReportWarning(line);
  }
};

// One run of a command line: usage text, source check, load, detection, output format,
// numbers, read, write. Returns the exit status.
int RunCommandLine(const CommandLine& args, CommandLineFrontEnd& frontEnd);

// Whether a command line's source is there at all. A folder counts: loading it then fails with
// the reason, which tells the user more than "does not exist".
bool SourceExists(std::string_view path);

}  // namespace velmora
