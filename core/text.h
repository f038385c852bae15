#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Removed by loading and remembered (LineBuffer::HadByteOrderMark); written back on request.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// ASCII-only case folding: every other byte, umlauts included, compares exactly.
inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
// 0-based index of the first case-insensitive match at or after from, or npos.
size_t FindNoCase(std::string_view s, std::string_view pattern, size_t from = 0);

// Removes every character with a code of 32 or less from both ends.
std::string_view Trim(std::string_view s);

// Replaces every occurrence of pattern (ASCII letters without case), left to right, never
// looking at inserted text again.
std::string ReplaceAllText(std::string_view s, std::string_view pattern,
                           std::string_view replacement);
// 1-based position p of the first match with from < p, or 0. 64 bits: a line may be longer
// than 2 GiB.
int64_t FindTextFrom(std::string_view s, std::string_view pattern, int64_t from);

// Text for display: valid UTF-8 stays as it is, anything else is read as Windows-1252.
std::string ToUtf8ForDisplay(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);
// Appends a code point as UTF-8.
void AppendUtf8(std::string& out, uint32_t cp);
// The way back for text the user typed (valid UTF-8): every character Windows-1252 cannot
// hold becomes "?".
std::string Utf8ToWindows1252(std::string_view utf8);

// "&lt;", "&gt;" and "&amp;" as the characters they stand for, for a format whose players do
// not read references; every other byte, other references included, stays.
std::string DecodeAngleAndAmpReferences(std::string_view text);

// A piece of input quoted in a message (a time field, a file name): decoded for display,
// control characters escaped ("\x1B", "\n") and cut to at most kMaxQuoted characters ending
// in "…", so that a file can neither drive the terminal nor flood a log, and the message
// stays one line.
std::string QuoteForMessage(std::string_view bytes);
// The same escapes without the cut, for a name that is shown whole (a window's title).
std::string EscapeControls(std::string_view bytes);
constexpr size_t kMaxQuoted = 80;

}  // namespace velmora
