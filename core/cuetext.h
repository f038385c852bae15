#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text.h"

namespace velmora {

// The tags that SubRip, SubViewer, MicroDVD, SAMI and WebVTT cue texts share in the cue list:
// <i>, <b>, <u>, <s>, <font color=...>, <br>, and whatever else a source wrote between "<" and
// ">". Whatever turns these tags into another markup reads a cue text through this one
// tokenizer and renders its tokens its own way, so that a tag means the same to all of them.

// Where a tag may begin. A cue text from SubRip's side shows "1 < 2" as text, so there a tag
// begins with a letter or "/"; WebVTT's players take every "<" for a tag (a literal one is
// written "&lt;"), timestamps like "<00:01.500>" included.
enum class CueTagStart { LetterOrSlash, AnyCharacter };

struct CueToken {
  enum class Kind { Text, Break, Tag };
  Kind kind = Kind::Text;
  // The bytes the token covers, "<" and ">" included: the tokens' sources in a row are the
  // cue text, so a writer that keeps a token copies it as it was.
  std::string_view source;
  // A tag's or break's text between "<" and ">" as written, for a writer whose own markup
  // reads more into it than the name.
  std::string_view inside;
  // Without "/", attributes and the bytes up to 32 around it, in the case written, so that
  // "</ i >" closes what "</i>" closes.
  std::string_view name;
  bool closing = false;
  // An opening font tag's color attribute as written ("#FF8000", "red"); nothing without one.
  std::optional<std::string_view> colour;

  bool Is(std::string_view lowerName) const { return EqualsNoCase(name, lowerName); }
};

// Splits a cue text into runs of text, line breaks ("<br>" in any case, "<br/>", "<br />",
// and "</br>", told by closing) and tags. A tag runs from its "<" to the next ">"; where no
// ">" follows, the rest is text. Each ">" is searched for once, so that a line of a million
// "<" is read in one pass.
class CueTextTokenizer {
 public:
  explicit CueTextTokenizer(std::string_view text, CueTagStart start = CueTagStart::LetterOrSlash);

  // Fills token with the next piece of the text; false once the text is used up.
  bool Next(CueToken& token);

 private:
  size_t NextTagStart(size_t from);

  std::string_view text_;
  CueTagStart start_;
  size_t at_ = 0;
  size_t close_;  // the first ">" at or after the last tag's "<", or npos
};

// The value of a font tag's color attribute (its text between "<" and ">"): the first
// attribute named color, any case, blanks allowed around "=", quoted or not. Nothing when the
// tag has none or it is empty.
std::optional<std::string_view> FontColourAttribute(std::string_view tag);

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// A colour value as numbers: "#RRGGBB", any case, blanks around it allowed; digits past the
// sixth (an alpha) are ignored. Nothing for a name or any other form.
std::optional<Rgb> RgbOfColour(std::string_view value);

}  // namespace velmora
