/*
 * Parses and runs the batch form of the command line, which converts many sources into one target
 * folder. ParseBatchCommand takes the file options CommandLine has already read, then reads the
 * folder, the batch options, the format key and the sources, in that order, and stops at the first
 * usage error. RunBatchCommand checks the encoding once, plans the batch and runs it. Its
 * callbacks print each file's warnings and messages and redraw a ProgressLine on err, and a
 * summary line and a status follow. The progress line is cleared before any other line is printed,
 * so the two never share a terminal row.
 */
#include "cli/batchrun.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "cli/commandrun.h"
#include "core/encoding.h"
#include "core/failure.h"
#include "core/formattable.h"
#include "core/text.h"

namespace velmora {

namespace {

constexpr std::string_view kReplaceOption = "--replace";
constexpr std::string_view kJobsOption = "--jobs";
constexpr std::string_view kInputFpsOption = "--input-fps";
constexpr std::string_view kOutputFpsOption = "--output-fps";
constexpr std::string_view kOffsetOption = "--offset";

// These five are the only options taken between the folder and the key. The same test after the
// key turns a misplaced option into an error instead of a source name.
bool IsBatchOption(std::string_view arg) {
  return arg == kReplaceOption || arg == kJobsOption || arg == kInputFpsOption ||
         arg == kOutputFpsOption || arg == kOffsetOption;
}

std::string Quoted(std::string_view text) {
  return "'" + QuoteForMessage(text) + "'";
}

// A whole number of workers: digits only, 0 meaning the default.
bool ParseJobs(std::string_view text, unsigned& jobs) {
  // Six digits at most keep value * 10 within unsigned, so 999999 is the largest count. A sign, a
  // space or an empty text fails and leaves jobs unchanged.
  if (text.empty() || text.size() > 6) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  jobs = value;
  return true;
}

// The batch options between the folder and the key, from rest[at] on; at ends on the key.
// Returns the usage error, or empty.
std::string ParseBatchOptions(const std::vector<std::string_view>& rest, size_t& at,
                              BatchCommand& cmd) {
  bool jobsGiven = false;
  // The first argument that does not start with "--" ends the options and is taken as the key. A
  // value is taken by rest[++at] even if it starts with "--".
  for (; at < rest.size() && rest[at].starts_with("--"); ++at) {
    const std::string_view option = rest[at];
    const std::string named(option);
    if (!IsBatchOption(option)) return "Unbekannte Option " + Quoted(option);
    if (option == kReplaceOption) {
      if (cmd.request.replace) return "Option --replace ist doppelt angegeben";
      cmd.request.replace = true;
      continue;
    }
    // Every option but --replace takes the next argument as its value.
    if (at + 1 == rest.size()) return "Option " + named + " ohne Wert";
    const std::string_view value = rest[++at];
    if (option == kJobsOption) {
      if (jobsGiven) return "Option --jobs ist doppelt angegeben";
      jobsGiven = true;
      if (!ParseJobs(value, cmd.jobs))
        return Quoted(value) + " ist keine gültige Anzahl für --jobs";
      continue;
    }
    // The three number options share one path through a reference to their optional. A value
    // already present there means the option was given twice.
    std::optional<double>& number = option == kInputFpsOption    ? cmd.numbers.inputFps
                                    : option == kOutputFpsOption ? cmd.numbers.outputFps
                                                                 : cmd.numbers.offsetSeconds;
    if (number) return "Option " + named + " ist doppelt angegeben";
    double v = 0;
    if (value.empty() || !ParseCommandLineNumber(value, v)) {
      return Quoted(value) + " ist keine gültige Zahl für " + named;
    }
    number = v;
  }
  return {};
}

// The one-line progress display on a terminal: drawn over itself, cut to the terminal's
// width so that it never wraps, drawn at most every tenth of a second, and cleared before any
// other line and at the end.
class ProgressLine {
 public:
  ProgressLine(std::ostream& err, bool shown) : err_(err), shown_(shown) {
    if (!shown_) return;
    // The terminal's width is used only when the ioctl succeeds and reports more than 10 columns;
    // otherwise 80 is kept.
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 10) width_ = size.ws_col;
  }
  void Show(size_t done, size_t total, std::string_view current, bool force) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // Unforced draws come at most every 100 ms. The caller forces the draw of the final count so
    // it is never skipped.
    if (!force && drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    std::string line = std::to_string(done) + " von " + std::to_string(total) + " fertig";
    if (!current.empty()) line += ": " + EscapeControls(current);
    // Cut by characters, one column each: a terminal line that wraps cannot be drawn over.
    std::string cut;
    size_t columns = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      // Bytes of the form 10xxxxxx continue a UTF-8 character and add no column. The break falls
      // on the character that would reach width_, so with 80 columns at most 79 are drawn and the
      // last column stays free.
      if ((c & 0xC0) != 0x80 && ++columns >= width_) break;
      cut.push_back(line[i]);
    }
    // The carriage return goes back to the start of the row, and ESC [K erases whatever a longer
    // earlier draw left behind.
    err_ << "\r" << cut << "\x1B[K" << std::flush;
    drawn_ = true;
  }
  void Clear() {
    if (!drawn_) return;
    err_ << "\r\x1B[K";
    drawn_ = false;
  }

 private:
  std::ostream& err_;
  bool shown_;
  bool drawn_ = false;
  size_t width_ = 80;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

bool IsBatchForm(const CommandLine& args) {
  return args.Arg(1) == kIntoOption;
}

BatchCommand ParseBatchCommand(const CommandLine& args) {
  BatchCommand cmd;
  cmd.file = FileRequest{.reading = args.Repair() ? Reading::Repair : Reading::Strict,
                         .samiClass = args.SamiClass(),
                         .hasEncoding = args.HasEncoding(),
                         .encoding = args.Encoding(),
                         .utf8 = args.Utf8()};
  std::vector<std::string_view> rest;
  // Arg(1) is --into, so the batch arguments start at 2. Usage switches are dropped here, so they
  // never count as folder, key or source.
  for (size_t n = 2; n <= args.Count(); ++n) {
    if (!IsUsageSwitch(args.Arg(n))) rest.push_back(args.Arg(n));
  }
  size_t at = 0;
  // Only the first error is kept, and each early return hands back cmd carrying it.
  auto fail = [&](std::string message) {
    if (cmd.error.empty()) cmd.error = std::move(message);
    return cmd;
  };
  if (at == rest.size() || rest[at].empty()) return fail("Kein Zielordner angegeben");
  cmd.request.folder = std::string(rest[at++]);

  std::string error = ParseBatchOptions(rest, at, cmd);
  if (!error.empty()) return fail(std::move(error));

  if (at == rest.size()) return fail("Kein Zielformat angegeben");
  const std::string_view key = rest[at++];
  const std::optional<FormatCode> format = FormatForKey(key);
  if (!format) return fail("Unbekanntes Zielformat " + Quoted(key));
  cmd.request.outputFormat = *format;
  // Without its rate every frame of every file would be 0: no one wants that of a whole folder.
  if (CountsFrames(*format) && !cmd.numbers.outputFps) {
    return fail("Zielformat " + std::string(key) + " braucht --output-fps");
  }

  // Every argument after the key is a source. A batch option found here is reported as misplaced
  // rather than taken as a file name.
  for (; at < rest.size(); ++at) {
    if (IsBatchOption(rest[at])) {
      return fail("Option " + std::string(rest[at]) + " gehört vor das Zielformat");
    }
    cmd.request.sources.emplace_back(rest[at]);
  }
  if (cmd.request.sources.empty()) return fail("Keine Quelle angegeben");
  return cmd;
}

int RunBatchCommand(const CommandLine& args, std::ostream& err, const std::string& title,
                    bool errIsTerminal) {
  auto line = [&](std::string_view text) { err << title << ": " << text << "\n"; };
  const BatchCommand cmd = ParseBatchCommand(args);
  if (!cmd.error.empty()) {
    // A call that only asks for the usage text needs nothing else.
    if (args.HasUsageSwitch()) return 0;
    line(WithFullStop(cmd.error + "; -? zeigt die Argumente"));
    return kStatusUsage;
  }
  if (cmd.file.hasEncoding) {
    // Said once, not once per file: no file could be converted with it.
    try {
      CheckEncodingName(cmd.file.encoding);
    } catch (const std::exception&) {
      line(WithFullStop(MessageOfCurrentException()));
      return kStatusUsage;
    }
  }

  const BatchPlan plan = PlanBatch(cmd.request);
  ProgressLine progress(err, errIsTerminal);
  const size_t total = plan.items.size();
  BatchCallbacks callbacks;
  callbacks.finished = [&](size_t item, const FileResult& result) {
    const std::string name = EscapeControls(plan.items[item].source) + ": ";
    const bool anything = !result.warnings.empty() || !result.message.empty();
    // The progress line is erased only when this file has something to print, so quiet files leave
    // it standing.
    if (anything) progress.Clear();
    for (const std::string& warning : result.warnings) line(name + WithFullStop(warning));
    if (result.outcome == BatchOutcome::Skipped) {
      line(name + result.message + ", übersprungen (--replace ersetzt sie).");
    } else if (!result.message.empty()) {
      line(name + WithFullStop(result.message));
    }
    if (anything) err.flush();
  };
  callbacks.progress = [&](size_t done, size_t current) {
    // When current is not below total there is no current item, so the name stays empty. The draw
    // is forced once done reaches total.
    progress.Show(done, total, current < total ? plan.items[current].source : std::string_view{},
                  done == total);
  };
  const BatchCounts counts =
      RunBatch(plan, cmd.file, cmd.numbers, cmd.request.outputFormat, cmd.jobs, callbacks);
  progress.Clear();
  // A folder failure returns 1 before the summary line, because its counts do not describe the
  // sources.
  if (!counts.folderFailure.empty()) {
    line(WithFullStop(counts.folderFailure));
    return 1;
  }
  line(std::to_string(counts.converted) + " umgewandelt, " + std::to_string(counts.skipped) +
       " übersprungen, " + std::to_string(counts.failed) + " fehlgeschlagen.");
  // A file not run or any other reported status also gives 1, not only skips and failures.
  return counts.skipped == 0 && counts.failed == 0 && counts.notRun == 0 && !counts.anyStatus ? 0
                                                                                              : 1;
}

}  // namespace velmora
