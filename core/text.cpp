/*
 * Provides ASCII case-insensitive search and replace, trimming, UTF-8 checking, and conversion
 * between raw bytes, UTF-8 and Windows-1252, plus the escaping and quoting of text for messages.
 * FindNoCase underlies StartsWithNoCase's neighbours ReplaceAllText and FindTextFrom.
 * ToUtf8ForDisplay turns any bytes into UTF-8 that EscapeControls and QuoteForMessage then walk
 * character by character through ShownCharacter. Utf8ToWindows1252 expects input that is already
 * valid UTF-8.
 */
#include "core/text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmora {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

size_t FindNoCase(std::string_view s, std::string_view pattern, size_t from) {
  // An empty pattern matches at from itself, as long as from is within s.
  if (pattern.empty()) return from <= s.size() ? from : std::string_view::npos;
  // The size test comes first, so that the unsigned subtraction cannot wrap.
  if (s.size() < pattern.size() || from > s.size() - pattern.size()) {
    return std::string_view::npos;
  }
  const size_t last = s.size() - pattern.size();
  const char first = pattern[0];
  // A first character with two cases is compared folded at each position; one without cases lets
  // memchr skip straight to its next occurrence.
  const bool letter = AsciiLower(first) != AsciiUpper(first);
  for (size_t p = from; p <= last; ++p) {
    if (letter) {
      if (AsciiLower(s[p]) != AsciiLower(first)) continue;
    } else {
      // Jump straight to the next candidate.
      const void* hit = std::memchr(s.data() + p, first, last - p + 1);
      if (hit == nullptr) return std::string_view::npos;
      // The loop's increment then moves past this hit if the rest of the pattern does not match.
      p = static_cast<size_t>(static_cast<const char*>(hit) - s.data());
    }
    if (EqualsNoCase(s.substr(p + 1, pattern.size() - 1), pattern.substr(1))) return p;
  }
  return std::string_view::npos;
}

std::string_view Trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::string ReplaceAllText(std::string_view s, std::string_view pattern,
                           std::string_view replacement) {
  std::string result;
  size_t pos = 0;
  size_t hit = FindNoCase(s, pattern, 0);
  if (hit == std::string_view::npos) return std::string(s);
  result.reserve(s.size() + replacement.size() * 2);
  while (hit != std::string_view::npos) {
    result.append(s.substr(pos, hit - pos));
    result.append(replacement);
    // Searching resumes after the match, so "aa" in "aaa" is replaced once, leaving the
    // replacement followed by "a".
    pos = hit + pattern.size();
    hit = FindNoCase(s, pattern, pos);
  }
  result.append(s.substr(pos));
  return result;
}

int64_t FindTextFrom(std::string_view s, std::string_view pattern, int64_t from) {
  // Positions are 1-based; the match must start after `from`, i.e. at 0-based index >= from.
  size_t start = from < 0 ? 0 : static_cast<size_t>(from);
  // Not found, or from beyond the text, gives 0; for "abcabc", "c" and from 3, the hit is index 5
  // and the result 6.
  if (start > s.size()) return 0;
  size_t hit = FindNoCase(s, pattern, start);
  return hit == std::string_view::npos ? 0 : static_cast<int64_t>(hit + 1);
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    // The leads 0xC0 and 0xC1 (always overlong) and 0xF5 and above are rejected.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong three- and four-byte forms, code points past U+10FFFF and surrogates are all
    // rejected.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

namespace {

// The length of the UTF-8 sequence that starts with c (the text is valid UTF-8 here).
size_t Utf8Length(unsigned char c) {
  // Only lead bytes are looked at; a stray continuation byte would count as 2, which valid input
  // never has.
  return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

// Windows-1252 positions 0x80..0x9F; the five unassigned ones map to their C1 controls, so
// that any byte survives the way to the display and back.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string ToUtf8ForDisplay(std::string_view bytes) {
  // Text that is not valid UTF-8 is read byte by byte as Windows-1252, with 0xA0–0xFF taken as the
  // same code points.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  const auto& kHigh = kWindows1252High;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    AppendUtf8(out, c < 0x80 ? c : (c < 0xA0 ? kHigh[c - 0x80] : c));
  }
  return out;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Utf8ToWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t len = Utf8Length(c);
    // The lead byte's mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    uint32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += len;
    // ASCII and U+00A0–U+00FF map to the byte of the same value; everything else goes through the
    // table, so C1 controls written by ToUtf8ForDisplay come back as their own bytes.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    // A character outside Windows-1252 becomes '?'.
    char byte = '?';
    for (unsigned k = 0; k < 32; ++k) {
      if (kWindows1252High[k] == cp) byte = static_cast<char>(0x80 + k);
    }
    out.push_back(byte);
  }
  return out;
}

namespace {

// How a character is shown in a message: itself, or an escape for the controls (C0, DEL, C1)
// and the two Unicode line breaks.
std::string ShownCharacter(std::string_view ch) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  uint32_t cp = static_cast<unsigned char>(ch[0]);
  // Two-byte characters are decoded to compare them with C1; longer ones are only checked against
  // the two line separators.
  if (ch.size() == 2) cp = ((cp & 0x1F) << 6) | (static_cast<unsigned char>(ch[1]) & 0x3F);
  if (ch.size() == 3 && ch == "\u2028") return "\\u2028";
  if (ch.size() == 3 && ch == "\u2029") return "\\u2029";
  // Printable ASCII, every two-byte character from U+00A0 on, and all characters of three or four
  // bytes pass unchanged.
  if (ch.size() > 2 || (cp >= 0x20 && cp < 0x7F) || cp > 0x9F) return std::string(ch);
  switch (cp) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      // ESC shows as "\x1B", DEL as "\x7F" and U+0085 as "\x85".
      return {'\\', 'x', kHex[cp >> 4], kHex[cp & 15]};
  }
}

// How many characters a shown piece takes: an escape counts with its length.
size_t ShownWidth(const std::string& piece) {
  // An escape piece such as "\x1B" takes its four characters; a literal backslash comes back as
  // itself and so counts as 1.
  return piece[0] == '\\' ? piece.size() : 1;
}

}  // namespace

std::string EscapeControls(std::string_view bytes) {
  const std::string text = ToUtf8ForDisplay(bytes);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // The min keeps the last piece inside the text.
    const size_t n = std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
    out.append(ShownCharacter(std::string_view(text).substr(i, n)));
    i += n;
  }
  return out;
}

std::string QuoteForMessage(std::string_view bytes) {
  // Only the start can be shown, and a quoted field may be gigabytes long: decode no more than
  // what is shown, without cutting a UTF-8 sequence in half.
  constexpr size_t kEnough = 4 * (kMaxQuoted + 8);
  if (bytes.size() > kEnough) {
    size_t end = kEnough;
    for (int k = 0; k < 3 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80; ++k) --end;
    bytes = bytes.substr(0, end);
  }
  const std::string text = ToUtf8ForDisplay(bytes);
  std::vector<std::string> shown;
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t n = std::min(Utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
    shown.push_back(ShownCharacter(std::string_view(text).substr(i, n)));
    width += ShownWidth(shown.back());
    i += n;
    // Far enough to know that the text is cut; the rest is never looked at.
    if (width > kMaxQuoted + 8) break;
  }
  std::string out;
  // Text that fits whole is shown without an ellipsis.
  if (width <= kMaxQuoted) {
    for (const auto& piece : shown) out.append(piece);
    return out;
  }
  size_t used = 0;
  for (const auto& piece : shown) {
    const size_t w = ShownWidth(piece);
    // One place is left for the ellipsis, and an escape that does not fit is dropped whole rather
    // than cut.
    if (used + w > kMaxQuoted - 1) break;
    out.append(piece);
    used += w;
  }
  return out + "…";
}

std::string DecodeAngleAndAmpReferences(std::string_view text) {
  // Text without '&' is copied as it is.
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    char ch = text[i];
    // Only these three references are decoded, each once, so "&amp;lt;" becomes "&lt;"; others
    // such as "&quot;" stay as written.
    for (auto [reference, character] :
         {std::pair<std::string_view, char>{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}}) {
      if (rest.starts_with(reference)) {
        ch = character;
        // This skips the rest of the reference, and the loop's increment moves past its last
        // character.
        i += reference.size() - 1;
        break;
      }
    }
    decoded.push_back(ch);
  }
  return decoded;
}

}  // namespace velmora
