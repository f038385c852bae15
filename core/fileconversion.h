#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/reading.h"
#include "core/settings.h"

namespace velmora {

class Converter;

// What a command line asks of each file it converts, besides the file's names: the reading,
// the SAMI class, the code page and the UTF-8 output (the options before the source).
struct FileRequest {
  Reading reading = Reading::Strict;
  std::string samiClass;
  bool hasEncoding = false;
  std::string encoding;
  bool utf8 = false;
};

// The numbers of a command line. Which setting a number sets depends on the formats, so they
// are assigned once the input's format is detected and the output's chosen.
class CommandNumbers {
 public:
  virtual ~CommandNumbers() = default;
  // Sets the settings' numbers; returns a warning line for each number that could not be read.
  virtual std::vector<std::string> Assign(ConversionSettings& settings) const = 0;
  // Whether the user gave the input's frame rate (it wins over the one a MicroDVD file
  // declares); asked after Assign.
  virtual bool InputFpsGiven(const ConversionSettings& settings) const = 0;
  // After Assign: why the numbers cannot be used (an offset no time can take), naming the
  // number as the user gave it; empty when they can.
  virtual std::string Refusal(const ConversionSettings& /*settings*/) const { return {}; }
};

// The numbers by their meaning, as the batch form names them: a frame rate counts only for a
// MicroDVD side, and a number not given counts as 0 where the single-file form would read it
// (so a MicroDVD source without its rate fails the same way).
struct NamedNumbers : CommandNumbers {
  std::optional<double> inputFps;
  std::optional<double> outputFps;
  std::optional<double> offsetSeconds;
  std::vector<std::string> Assign(ConversionSettings& settings) const override;
  bool InputFpsGiven(const ConversionSettings& settings) const override;
  std::string Refusal(const ConversionSettings& settings) const override;
};

// What differs between the front ends while one file converts: how the formats get chosen (the
// window goes through its format buttons, so their other effects happen as well) and where the
// reports go. The defaults are the console's.
class FileConversionFrontEnd {
 public:
  virtual ~FileConversionFrontEnd() = default;

  virtual Converter& Pipeline() = 0;
  // Format detection over the loaded input by the rules of a reading; sets the input format
  // when it recognises one.
  virtual void DetectInputFormat(Reading reading);
  // The output format of a valid key, with the header rule of that format.
  virtual void ChooseOutputFormat(FormatCode code);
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

// One file's conversion as a command line describes it: load, detection, output format,
// numbers, read and write in one pass, then the warnings. The source must exist. Returns the
// command line's status: 0 converted, 1 failed (reported) or converted with what a script must
// notice (no cue at all, a cue the repair reading skipped, a SAMI file without body).
// Every front end that converts a file from a command line, one file or a batch, runs this.
int ConvertFile(const std::string& source, std::optional<FormatCode> outputFormat,
                const std::string& target, const FileRequest& request,
                const CommandNumbers& numbers, FileConversionFrontEnd& frontEnd);

}  // namespace velmora
