#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "core/fileconversion.h"
#include "core/formattable.h"
#include "core/programtexts.h"
#include "core/settings.h"

namespace velmora {

// The command-line grammar both programs share: argument 1 source, 2 target format key,
// 3 target, 4 to 6 numbers (frame rates for a MicroDVD side, the offset always last).
class CommandLine : public CommandNumbers {
 public:
  // The options before the source are taken off, in this order and each at most once:
  // "--repair" (and "--class NAME" right after it), "--encoding NAME", "--utf8". The arguments
  // count from what follows. Anywhere else they are ordinary arguments: a source whose name
  // begins with "--" is given as "./--name".
  explicit CommandLine(std::vector<std::string> args);

  // Argument n, counted from 1; an argument beyond the last reads as the empty text.
  std::string_view Arg(size_t n) const {
    return n >= 1 && n <= args_.size() ? std::string_view(args_[n - 1]) : std::string_view{};
  }
  size_t Count() const { return args_.size(); }
  bool Empty() const { return args_.empty(); }
  bool HasUsageSwitch() const;
  // The run reads with the repair reading; SamiClass names the SAMI class it takes (empty for
  // the file's first).
  bool Repair() const { return repair_; }
  const std::string& SamiClass() const { return samiClass_; }
  // The code page the user named for the source (--encoding), and whether one was named.
  bool HasEncoding() const { return hasEncoding_; }
  const std::string& Encoding() const { return encoding_; }
  // The output in UTF-8 whatever the source's encoding (--utf8).
  bool Utf8() const { return utf8_; }
  // The position of argument n as the user counts it, the options before the source included.
  size_t UserPosition(size_t n) const { return n + optionCount_; }

  std::string_view Source() const { return Arg(1); }
  std::string_view Target() const { return Arg(3); }
  std::optional<FormatCode> OutputFormat() const { return FormatForKey(Arg(2)); }

  // Assigns the numbers of arguments 4 to 6 by the MicroDVD table, and whether an output frame
  // rate was typed at all. Returns a warning line for every argument that was read but is no
  // number (it then counts as 0).
  std::vector<std::string> AssignNumbers(ConversionSettings& settings) const;
  // After AssignNumbers: the refusal of an offset no time can take ("nan", "inf", or one that
  // moves times beyond what any format holds), naming the argument as typed; else empty.
  std::string OffsetRefusal(const ConversionSettings& settings) const;
  std::vector<std::string> Assign(ConversionSettings& settings) const override {
    return AssignNumbers(settings);
  }
  // Argument 4 is the input's frame rate whenever the input is MicroDVD.
  bool InputFpsGiven(const ConversionSettings& settings) const override {
    return CountsFrames(settings.inputFormat) && !Arg(4).empty();
  }
  std::string Refusal(const ConversionSettings& settings) const override {
    return OffsetRefusal(settings);
  }

 private:
  // The argument that holds the offset: the last number of the formats' row.
  size_t OffsetArgument(const ConversionSettings& settings) const;

  std::vector<std::string> args_;
  // How many leading options were taken off: messages count the arguments as the user typed
  // them.
  size_t optionCount_ = 0;
  bool repair_ = false;
  std::string samiClass_;
  bool hasEncoding_ = false;
  std::string encoding_;
  bool utf8_ = false;
};

inline constexpr std::string_view kRepairOption = "--repair";
inline constexpr std::string_view kClassOption = "--class";
inline constexpr std::string_view kEncodingOption = "--encoding";
inline constexpr std::string_view kUtf8Option = "--utf8";

// "-?" or "/?" (and the familiar -h, --help).
bool IsUsageSwitch(std::string_view arg);

// A command-line number: the number-text rule, with a decimal comma taken as the point.
// An empty text is 0. Returns false for anything else (the value is then 0).
bool ParseCommandLineNumber(std::string_view text, double& value);

}  // namespace velmora
