#include "core/encoding.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/failure.h"
#include "core/text.h"

namespace velmora {

namespace {

// uchardet's names where a superset decodes the same files and more, or where its guess is
// known to mislead on subtitle files: Windows text whose only letters beyond ASCII are the
// quotes and dashes of 0x80..0x9F comes out as a Mac code page (no subtitle file is in one),
// and ISO-8859-1 files from Windows use those positions as Windows-1252 does.
struct Mend {
  std::string_view guess;
  std::string_view name;
};
constexpr Mend kMends[] = {
    {"ISO-8859-1", "WINDOWS-1252"},
    {"MAC-CENTRALEUROPE", "WINDOWS-1252"},
    {"MACINTOSH", "WINDOWS-1252"},
    {"EUC-KR", "CP949"},
    {"UHC", "CP949"},
    {"GB2312", "GB18030"},
    {"SHIFT_JIS", "CP932"},
    {"BIG5", "CP950"},
    {"WINDOWS-1252", "WINDOWS-1252"},
};

// Bytes beyond ASCII a text needs before uchardet's guess counts.
constexpr size_t kFewestLettersToDetect = 8;

// iconv_open's failure value is (iconv_t)-1: an integer made a pointer, the one way to
// compare with it.
bool IconvOpenFailed(iconv_t cd) {
  return cd == reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
}

bool IconvKnows(const std::string& name) {
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (IconvOpenFailed(cd)) return false;
  iconv_close(cd);
  return true;
}

// Whether a code page holds text one byte to a character where ASCII is concerned, in both
// directions: the lines of a file are split at its LF bytes and its times read as ASCII digits,
// and text may be written back in it. iconv also knows forms of text that are no such thing
// (wchar_t and the INTERNAL forms in the machine's byte order, UCS-2, UTF-16, UTF-32), whose
// bytes would be read as garbage and written as NUL-ridden output.
bool IsByteOrientedCodePage(const std::string& name) {
  if (!IconvKnows(name)) return false;
  iconv_t cd = iconv_open(name.c_str(), "UTF-8");
  if (IconvOpenFailed(cd)) return false;
  std::string probe = "00:01,5 A\r\n";
  char* in = probe.data();
  size_t inLeft = probe.size();
  char bytes[64];
  char* out = bytes;
  size_t outLeft = sizeof bytes;
  const size_t converted = iconv(cd, &in, &inLeft, &out, &outLeft);
  iconv_close(cd);
  const std::string_view written(bytes, sizeof bytes - outLeft);
  return converted != static_cast<size_t>(-1) && !written.empty() &&
         written.find('\0') == std::string_view::npos;
}

// The length of the valid UTF-8 character at the start of s, or 0 for a byte that begins none
// (the rules of IsValidUtf8: shortest forms, no surrogates, nothing beyond U+10FFFF).
size_t ValidUtf8CharacterAt(std::string_view s) {
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return 1;
  const size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                   : c >= 0xE0 && c <= 0xEF ? 3
                   : c >= 0xF0 && c <= 0xF4 ? 4
                                            : 0;
  if (n == 0 || s.size() < n) return 0;
  return IsValidUtf8(s.substr(0, n)) ? n : 0;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = AsciiUpper(ch);
  return out;
}

}  // namespace

std::string Encoding::DisplayName() const {
  if (name == "CP932") return "Shift_JIS (CP932)";
  // A declared name is the file's own bytes, whatever iconv makes of them: escaped and cut like
  // every other piece of input a message shows.
  return QuoteForMessage(name.starts_with("WINDOWS-") ? "windows-" + name.substr(8) : name);
}

std::string Encoding::Report() const {
  const char* how = "";
  switch (source) {
    case Source::Mark:
      how = " (Byte-Order-Mark)";
      break;
    case Source::Utf8:
      how = "";
      break;
    case Source::Named:
      how = " (angegeben)";
      break;
    case Source::Declared:
      how = " (deklariert)";
      break;
    case Source::Detected:
      how = " (erkannt)";
      break;
    case Source::Assumed:
      how = " (angenommen, nicht erkannt)";
      break;
  }
  return "Zeichensatz: " + DisplayName() + how;
}

std::optional<MarkedEncoding> EncodingOfMark(std::string_view bytes) {
  if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4))) return MarkedEncoding{"UTF-32LE", 4};
  if (bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return MarkedEncoding{"UTF-32BE", 4};
  if (bytes.starts_with(kUtf8ByteOrderMark)) return MarkedEncoding{"UTF-8", 3};
  if (bytes.starts_with("\xFF\xFE")) return MarkedEncoding{"UTF-16LE", 2};
  if (bytes.starts_with("\xFE\xFF")) return MarkedEncoding{"UTF-16BE", 2};
  return std::nullopt;
}

void CheckEncodingName(std::string_view name) {
  if (name.empty() || !IsByteOrientedCodePage(std::string(name))) {
    throw Failure("Der Zeichensatz '" + QuoteForMessage(name) + "' ist unbekannt");
  }
}

std::span<const std::string_view> CommonEncodingNames() {
  static constexpr std::string_view kNames[] = {
      "UTF-8",        "windows-1250", "windows-1251", "windows-1252", "windows-1253",
      "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-1258",
      "windows-874",  "ISO-8859-1",   "ISO-8859-2",   "ISO-8859-5",   "ISO-8859-7",
      "ISO-8859-9",   "ISO-8859-15",  "KOI8-R",       "KOI8-U",       "CP866",
      "CP850",        "CP932",        "EUC-JP",       "CP949",        "GB18030",
      "CP950",
  };
  return kNames;
}

Encoding DecideEncoding(const LineBuffer& lines, bool hadUtf8Mark, std::string_view named) {
  Encoding e;
  if (hadUtf8Mark) {
    e.source = Encoding::Source::Mark;
    return e;
  }
  if (!named.empty()) {
    e.name = UpperAscii(named);
    e.source = Encoding::Source::Named;
    // The common spellings of the names the report shows in one form.
    if (e.name == "UTF8") e.name = "UTF-8";
    if (e.name.size() == 6 && e.name.starts_with("CP125")) e.name = "WINDOWS-" + e.name.substr(2);
    return e;
  }
  const size_t count = lines.Count();
  bool utf8 = true;
  for (size_t i = 0; i < count && utf8; ++i) utf8 = IsValidUtf8(lines[i]);
  if (utf8) return e;
  // A handful of letters beyond ASCII ("Süß") tell no code page from another: uchardet's guess
  // on them is chance, so they are taken as the most common one.
  size_t high = 0;
  for (size_t i = 0; i < count && high < kFewestLettersToDetect; ++i) {
    for (char ch : lines[i]) high += static_cast<unsigned char>(ch) >= 0x80 ? 1 : 0;
  }
  if (high < kFewestLettersToDetect) {
    e.name = "WINDOWS-1252";
    e.source = Encoding::Source::Assumed;
    return e;
  }

  const uchardet_t detector = uchardet_new();
  for (size_t i = 0; i < count; ++i) {
    const std::string_view line = lines[i];
    uchardet_handle_data(detector, line.data(), line.size());
    uchardet_handle_data(detector, "\n", 1);
  }
  uchardet_data_end(detector);
  const std::string guess = UpperAscii(uchardet_get_charset(detector));
  uchardet_delete(detector);

  e.name = guess;
  e.source = Encoding::Source::Detected;
  for (const Mend& m : kMends) {
    if (guess == m.guess) e.name = m.name;
  }
  // Text without a mark is never taken for UTF-16 or UTF-32, and a guess iconv cannot decode
  // is no guess.
  if (e.name.empty() || e.name == "ASCII" || e.name == "UTF-8" || e.name.starts_with("UTF-16") ||
      e.name.starts_with("UTF-32") || !IconvKnows(e.name)) {
    e.name = "WINDOWS-1252";
    e.source = Encoding::Source::Assumed;
  }
  return e;
}

struct TextRecoder::State {
  iconv_t cd;
  bool toUtf8;
  bool fromUtf8;
};

TextRecoder::TextRecoder(std::string_view from, std::string_view to)
    : state_(std::make_unique<State>()) {
  // UTF-8 into UTF-8 needs no iconv: only the bytes that are no UTF-8 change.
  mendsUtf8_ = from == "UTF-8" && to == "UTF-8";
  state_->cd = iconv_open(std::string(to).c_str(), std::string(from).c_str());
  if (IconvOpenFailed(state_->cd)) {
    throw Failure("Der Zeichensatz '" + QuoteForMessage(from) + "' ist unbekannt");
  }
  state_->toUtf8 = to == "UTF-8";
  state_->fromUtf8 = from == "UTF-8";
}

TextRecoder::~TextRecoder() {
  iconv_close(state_->cd);
}

std::string TextRecoder::Convert(std::string_view text) const {
  if (mendsUtf8_) return MendUtf8(text);
  std::string out;
  out.resize(text.size() * 2 + 16);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  size_t done = 0;
  iconv(state_->cd, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    char* dst = out.data() + done;
    size_t outLeft = out.size() - done;
    const size_t r = iconv(state_->cd, &in, &inLeft, &dst, &outLeft);
    done = out.size() - outLeft;
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // A sequence the source does not hold (EILSEQ), or one cut off at the end (EINVAL), or a
    // character the target cannot hold: a stand-in, and on with the next character.
    const std::string_view standIn =
        errno == EILSEQ && state_->fromUtf8 ? "?" : (state_->toUtf8 ? "\xEF\xBF\xBD" : "?");
    ++replaced_;
    if (out.size() - done < standIn.size()) out.resize(out.size() * 2);
    std::memcpy(out.data() + done, standIn.data(), standIn.size());
    done += standIn.size();
    // Skip the whole UTF-8 character the target cannot hold, one byte of anything else.
    size_t skip = 1;
    if (state_->fromUtf8) {
      const auto c = static_cast<unsigned char>(*in);
      skip = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      if (skip > inLeft) skip = inLeft;
    }
    in += skip;
    inLeft -= skip;
  }
  // A code page with shifts (ISO-2022-JP, UTF-7) ends each text in its initial state: the next
  // text is converted from that state, and a reader of the output expects every line to
  // begin there. UTF-7 also holds back the bits of its last character until here.
  for (;;) {
    char* dst = out.data() + done;
    size_t outLeft = out.size() - done;
    const size_t r = iconv(state_->cd, nullptr, nullptr, &dst, &outLeft);
    done = out.size() - outLeft;
    if (r != static_cast<size_t>(-1) || errno != E2BIG) break;
    out.resize(out.size() * 2);
  }
  out.resize(done);
  return out;
}

std::string TextRecoder::MendUtf8(std::string_view text) const {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  // Byte by byte, as the TTML writer mends text: each byte that begins no character is one
  // U+FFFD, so that a count of them is a count of bytes.
  for (size_t i = 0; i < text.size();) {
    const size_t n = ValidUtf8CharacterAt(text.substr(i));
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++replaced_;
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

namespace {

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(cd); }
};

// The bytes after a wide encoding's mark as UTF-8 behind a UTF-8 mark. What UTF-8 cannot hold
// (a surrogate without its partner, a number beyond U+10FFFF) becomes U+FFFD, where iconv
// alone would stop; at the very end, a surrogate whose partner is cut off is one too, and
// bytes short of a whole unit go.
std::string WideToUtf8(std::string_view bytes, const char* from, size_t unit) {
  iconv_t opened = iconv_open("UTF-8", from);
  if (IconvOpenFailed(opened)) {
    throw Failure("Der Zeichensatz '" + QuoteForMessage(from) + "' ist unbekannt");
  }
  const std::unique_ptr<void, IconvCloser> cd(opened);
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out(kUtf8ByteOrderMark);
  // Room for the largest growth, a lone surrogate of two bytes written in three.
  out.resize(out.size() + bytes.size() / 2 * 3);
  size_t done = kUtf8ByteOrderMark.size();
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* dst = out.data() + done;
    size_t outLeft = out.size() - done;
    const size_t r = iconv(cd.get(), &in, &inLeft, &dst, &outLeft);
    done = out.size() - outLeft;
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    const bool cutOff = errno == EINVAL;
    if (!cutOff || inLeft >= unit) {
      out.replace(done, kReplacement.size(), kReplacement);
      done += kReplacement.size();
    }
    if (cutOff) break;
    in += unit;
    inLeft -= unit;
  }
  out.resize(done);
  return out;
}

}  // namespace

std::string_view DecodeUtf16WithMark(std::string& bytes) {
  const bool little = bytes.starts_with("\xFF\xFE");
  if (!little && !bytes.starts_with("\xFE\xFF")) return {};
  bytes = WideToUtf8(std::string_view(bytes).substr(2), little ? "UTF-16LE" : "UTF-16BE", 2);
  return little ? "UTF-16 LE" : "UTF-16 BE";
}

std::string_view DecodeWideWithMark(std::string& bytes) {
  const auto mark = EncodingOfMark(bytes);
  if (!mark || !mark->name.starts_with("UTF-32")) return DecodeUtf16WithMark(bytes);
  const bool little = mark->name == "UTF-32LE";
  bytes = WideToUtf8(std::string_view(bytes).substr(4), little ? "UTF-32LE" : "UTF-32BE", 4);
  return little ? "UTF-32 LE" : "UTF-32 BE";
}

std::string_view DecodeUnmarkedUtf16(std::string& bytes) {
  // Which byte of each pair is the zero one, judged on the first lines.
  const auto zeroAt = [&bytes](size_t high) {
    constexpr size_t kMostUnits = 256;
    size_t units = 0;
    size_t lines = 0;
    for (size_t i = 0; i + 1 < bytes.size() && units < kMostUnits && lines < 4; i += 2) {
      const char ch = bytes[i + 1 - high];
      if (bytes[i + high] != 0 || ch == 0 || static_cast<unsigned char>(ch) >= 0x80) return false;
      ++units;
      if (ch == '\n') ++lines;
    }
    return units >= 4;
  };
  const bool little = zeroAt(1);
  if (!little && !zeroAt(0)) return {};
  bytes = WideToUtf8(bytes, little ? "UTF-16LE" : "UTF-16BE", 2).substr(kUtf8ByteOrderMark.size());
  return little ? "UTF-16 LE" : "UTF-16 BE";
}

}  // namespace velmora
