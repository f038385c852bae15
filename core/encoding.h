#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/linebuffer.h"

namespace velmora {

// How a file's text is encoded: decided once per loaded file, and used only where text is
// written in another encoding (an output that must be UTF-8, or the user asked for UTF-8)
// or shown. Bytes are never changed for it otherwise.
struct Encoding {
  enum class Source {
    Mark,      // a byte-order mark
    Utf8,      // the text is valid UTF-8 (plain ASCII included)
    Named,     // the user named the code page
    Declared,  // the file says it (an XML declaration)
    Detected,  // uchardet's guess
    Assumed,   // nothing could be told: Windows-1252, the most common code page of old files
  };
  // The name iconv knows it by: "UTF-8", "WINDOWS-1251", "CP949", "UTF-16LE", ...
  std::string name = "UTF-8";
  Source source = Source::Utf8;

  bool IsUtf8() const { return name == "UTF-8"; }
  // The name as the user reads it ("windows-1251", "UTF-8", "Shift_JIS").
  std::string DisplayName() const;
  // "Zeichensatz: windows-1251 (erkannt)": how the decision is reported.
  std::string Report() const;
};

// The encoding a byte-order mark at the start of bytes names, with the mark's length;
// nothing without one. UTF-32 is told from UTF-16 by its two zero bytes.
struct MarkedEncoding {
  std::string_view name;
  size_t markLength;
};
std::optional<MarkedEncoding> EncodingOfMark(std::string_view bytes);

// The decision for text without a decoding mark: valid UTF-8 is UTF-8 unless the user named a
// code page (named, when not empty, must be one iconv knows: see CheckEncodingName); else
// uchardet's guess, mended where it is known to mislead on subtitle files; else assumed
// Windows-1252. lines are the loaded file (a UTF-8 mark already taken off).
Encoding DecideEncoding(const LineBuffer& lines, bool hadUtf8Mark, std::string_view named);

// Throws Failure("Der Zeichensatz '…' ist unbekannt") for a name iconv does not know, and for
// one that is no code page of bytes (wchar_t, UCS-4-INTERNAL, UTF-16, ...: ASCII text in it
// holds NUL bytes).
void CheckEncodingName(std::string_view name);

// The code pages a user is offered by name, as iconv knows them: the Windows code pages, the
// ISO and KOI8 sets that old files from Unix systems use, and the East Asian ones. Any other
// name iconv knows can still be given on the command line.
std::span<const std::string_view> CommonEncodingNames();

// Text from one encoding into another through iconv. A byte sequence the source encoding does
// not hold becomes U+FFFD in UTF-8 (or "?" in another target); a character the target cannot
// hold becomes "?". Each text ends in the target's initial shift state, so a code page with
// shifts (ISO-2022-JP, UTF-7) closes every text it writes. From UTF-8 into UTF-8, every byte
// that begins no UTF-8 character becomes U+FFFD and the rest stays.
class TextRecoder {
 public:
  TextRecoder(std::string_view from, std::string_view to);
  ~TextRecoder();
  TextRecoder(const TextRecoder&) = delete;
  TextRecoder& operator=(const TextRecoder&) = delete;
  std::string Convert(std::string_view text) const;
  // How many characters the target could not hold, over every Convert so far; from UTF-8 into
  // UTF-8, how many bytes were no UTF-8.
  size_t Replaced() const { return replaced_; }

 private:
  std::string MendUtf8(std::string_view text) const;
  mutable size_t replaced_ = 0;
  bool mendsUtf8_ = false;
  struct State;
  std::unique_ptr<State> state_;
};

// A file's bytes for the repair reading: UTF-16 with a byte-order mark (little or big endian)
// becomes UTF-8 with a UTF-8 mark, so that the output is UTF-8 with a mark. Returns the name
// of the encoding decoded ("UTF-16 LE", "UTF-16 BE"), or empty when the bytes stay as they are.
std::string_view DecodeUtf16WithMark(std::string& bytes);
// The whole bytes of a file with a UTF-16 or UTF-32 mark as UTF-8 with a UTF-8 mark. Returns
// the name of the encoding decoded ("UTF-16 LE", "UTF-32 BE"), or empty when the bytes have no
// such mark and stay as they are.
std::string_view DecodeWideWithMark(std::string& bytes);
// The repair reading's guess for a file saved as UTF-16 without a mark: when every character
// of its first lines (up to four, at least four characters) is ASCII with a zero byte beside
// it, the bytes become UTF-8 (without a mark, as the file had none). Returns "UTF-16 LE" or
// "UTF-16 BE", or empty when the bytes stay as they are.
std::string_view DecodeUnmarkedUtf16(std::string& bytes);

}  // namespace velmora
