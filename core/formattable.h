#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding.h"
#include "core/reading.h"
#include "core/settings.h"

namespace velmora {

class LineBuffer;
struct Cue;

// What a format's cue text is as markup, for text that goes from one format to another: the
// source's row turns its own markup into what the target's row says it reads, and escapes
// what the target would take for markup.
struct TextMarkup {
  // "&lt;", "&gt;" and "&amp;" stand for "<", ">" and "&"; the characters themselves are markup.
  bool references = false;
  bool italicBoldUnderline = true;  // <i>, <b>, <u>
  bool strike = false;              // <s>
  bool colour = false;              // <font color="#RRGGBB">
  bool alignment = false;           // "{\an8}" at a text's start places it on screen
  // A MicroDVD line's codes ("{y:i}", "{c:$0000FF}") pass as written: this format's files
  // converted from MicroDVD have always carried them so. Elsewhere they become the markup
  // above, or go where the target has none for them.
  bool microDvdCodes = false;
};

// Everything a writer sees besides its output lines: the numbers of the run, the source's
// document when the input's own format is written (else nullptr) and the header, and a buffer
// reused from cue to cue so that writing a cue allocates nothing.
struct WriteContext {
  explicit WriteContext(const ConversionSettings& s) : settings(s) {}
  const ConversionSettings& settings;
  const SourceDocument* document = nullptr;
  // The header as the output's encoding holds it.
  std::string_view header = {};
  // Turns the document's lines into the output's encoding; nullptr where they are in it.
  const TextRecoder* recoder = nullptr;
  std::string scratch = {};

  // A line of the document as the output's encoding holds it (valid until the next call).
  std::string_view Recoded(std::string_view line) {
    if (recoder == nullptr) return line;
    recoded_ = recoder->Convert(line);
    return recoded_;
  }

 private:
  std::string recoded_;
};

// What a format is and how the user meets it: names, key, filter entry, extension, sample,
// and whether its times are frame numbers.
struct FormatIdentity {
  std::string_view key;      // command line: "sr", "sv", ...
  std::string_view name;     // in messages that name the formats: "SubRip"
  std::string_view caption;  // the window's format buttons, with the accelerator's "&"
  // The caption's language-file line. A format added later takes the next free line at the end
  // of the language files, as every text added later does, so a translation written before
  // it keeps its lines.
  int captionLine = 0;
  std::string_view filter;  // "SubRip Dateien (*.srt)|*.srt": one entry of a filter list
  // The filter entry's own language-file line; 0 when it stands in the open filter's line,
  // which holds the entries of the formats that came first.
  int filterLine = 0;
  std::string_view extension;  // without the dot
  std::string_view sample;     // a small file of the format, CR LF after every line
  bool countsFrames = false;   // times are frame numbers: the format needs a frame rate
};

// How a file of the format is told from others. The rules are tried in the order of their
// ranks (lowest first), the strict ones of every format before the repaired ones. The repaired
// rule gets the index of the first line that is not blank.
struct FormatDetection {
  int detectRank;
  bool (*detect)(const LineBuffer& lines);
  bool (*detectRepaired)(const LineBuffer& lines, size_t first);
  // A format whose files say their own encoding (an XML declaration): the encoding of a file
  // of the format that has no byte-order mark and whose encoding the user did not name; nothing
  // for lines that are no file of the format. nullptr: detection decides.
  std::optional<Encoding> (*declaredEncoding)(const LineBuffer& lines) = nullptr;
};

// The readers of the two readings (one function may serve both: ReadContext::report tells).
struct FormatReading {
  ReadResult (*read)(ReadContext&);
  ReadResult (*readRepaired)(ReadContext&);
  // The language classes of an input, for the repair reading to choose from; nullptr for a
  // format without them.
  std::vector<std::string> (*languageClasses)(const LineBuffer& lines) = nullptr;
  // The most a reading of a file of the format takes beside the loaded file (its bytes), per
  // byte of the file: the line index, the reader's own structures, a cue held whole. The
  // largest over both readings and over a film of many cues, one giant line and one cue of many
  // lines, as bench/peaks.py measures it; the memory test fails where a row says less.
  double peakPerByte = 0;

  // The reader of a reading.
  ReadResult (*Reader(bool repairing) const)(ReadContext&) {
    return repairing ? readRepaired : read;
  }
};

// The writer: the output's head, each cue, the closing lines, or the source's own document.
struct FormatWriting {
  bool header = false;  // the output begins with settings.outputHeader
  // Writes the output's opening lines around the header; nullptr writes the header alone. A
  // format without a header of the user's gets the empty header.
  void (*writeHead)(const std::string& header, LineBuffer& out) = nullptr;
  // The header once the format is chosen for output; nullptr leaves it as it is.
  std::string (*outputHeader)(const std::string& current) = nullptr;
  // Whether a header is the format's own kind, which no other format can write: another
  // format that writes a header drops it when it is chosen for output. nullptr for none.
  bool (*ownsHeader)(std::string_view header) = nullptr;
  void (*writeCue)(WriteContext&, LineBuffer& out, size_t k, const Cue& cue);
  void (*writeTail)(LineBuffer& out) = nullptr;  // closing lines, or nullptr
  // Written as itself, the format writes the source's document (ReadResult::document) with
  // the new times in place of head, cues and tail, so that no line of it is lost; nullptr
  // for a format whose writer keeps nothing but the cues.
  void (*writeDocument)(WriteContext&, LineBuffer& out) = nullptr;
  size_t linesPerCue;  // about, for sizing an output's index once
  // The writer writes a time before 0 as 0 (a clock time has no sign), so retiming can stack
  // cues up at the start; the front ends warn of it.
  bool writesBelowZeroAsZero = false;
  // The writer makes its own form of a cue's text before it writes it (a copy of the text).
  bool reworksTextOnWrite = false;
  // The most the writer adds to a run at its peak, per byte of the input file, over every
  // input format (its text crossing from another markup included): measured as the reading's.
  double peakPerByte = 0;
  // How the writer turns milliseconds into its own unit, so that retiming rounds a time once
  // to what the format writes; nullptr for a format that writes whole milliseconds.
  TimeGrid timeGrid = nullptr;

  // Whether the output has opening lines at all (a header of the user's or its own).
  bool WritesHead() const { return header || writeHead != nullptr; }
};

// The format's text: its markup and how it crosses to other formats, and its encoding.
struct FormatText {
  // A cue text of this format as another format carries it; nullptr when it needs no change.
  std::string (*textForOtherFormats)(std::string_view text, const TextMarkup& target) = nullptr;
  TextMarkup markup = {};
  // The reader's cue text is UTF-8 whatever the input's encoding (an XML parser decodes it).
  bool readsUnicode = false;
  // The format is UTF-8 by definition: text in another encoding is converted when written.
  bool writesUtf8 = false;
  // The output begins with a UTF-8 byte-order mark whatever the input had: the format's
  // players read text without one in the system's code page.
  bool marksUtf8 = false;
};

// Everything the program knows of one format, in one row, in five groups. Each format defines
// its row in its own header (kSubRipFormat, ...); the table lists the rows, and every front end
// asks the table: none keeps a list of formats of its own.
struct FormatInfo {
  FormatCode code;
  FormatIdentity identity;
  FormatDetection detection;
  FormatReading reading;
  FormatWriting writing;
  FormatText text = {};
};

// The memory a run of the pair takes at its peak beside the loaded file: the reading's and the
// writing's factors times the file's size, and what every run needs whatever its size. A run
// that does not get it is refused ("Zu wenig Arbeitsspeicher") before it allocates.
size_t PeakMemoryOfRun(size_t fileBytes, const FormatInfo& input, const FormatInfo& output);

// The formats in code order, codes 1 to n without gaps.
std::span<const FormatInfo> Formats();
// The entry of a code; nullptr for a code that is no format.
const FormatInfo* FindFormat(int32_t code);
// The code of a command-line key, ASCII letters compared without case.
std::optional<FormatCode> FormatForKey(std::string_view key);
// The command-line key of a code; empty for a code that is no format.
std::string_view FormatKey(int32_t code);
bool CountsFrames(int32_t code);
// Makes code the output format and applies its header rule, as the window's output buttons
// and the command line both do, so that both programs write the same file.
void ChooseOutputFormat(ConversionSettings& settings, FormatCode code);

// The dialogs' filter lists: every format's entry in code order, then the entries that are no
// format. The open dialog's list also offers the language files.
std::string_view SaveFilter();
std::string_view OpenFilter();
// The 1-based filter index of the language files in OpenFilter().
int LanguageFilterIndex();

}  // namespace velmora
