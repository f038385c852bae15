/*
 * Splits cue text into text, break and tag tokens, and reads a font tag's colour as RGB numbers.
 * Next asks NextTagStart for the next "<" that begins a tag and reuses the cached close_, which
 * only ever moves forward. Opening font tags get their colour from FontColourAttribute, which
 * RgbOfColour can turn into numbers.
 */
#include "core/cuetext.h"

namespace velmora {

namespace {

bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

bool IsAsciiLetter(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

int HexValue(char ch) {
  const char c = AsciiLower(ch);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

CueTextTokenizer::CueTextTokenizer(std::string_view text, CueTagStart start)
    : text_(text), start_(start), close_(text.find('>')) {}

size_t CueTextTokenizer::NextTagStart(size_t from) {
  for (;;) {
    const size_t open = text_.find('<', from);
    if (open == std::string_view::npos || open + 1 == text_.size()) return std::string_view::npos;
    const char next = text_[open + 1];
    if (start_ == CueTagStart::AnyCharacter || IsAsciiLetter(next) || next == '/') {
      // close_ is searched again only once an earlier tag has used it, and the search starts at
      // open, so no byte is scanned for ">" twice.
      if (close_ != std::string_view::npos && close_ < open) close_ = text_.find('>', open);
      // Without a ">" after this "<" there is none after any later one either.
      return close_ == std::string_view::npos ? close_ : open;
    }
    from = open + 1;
  }
}

bool CueTextTokenizer::Next(CueToken& token) {
  if (at_ >= text_.size()) return false;
  token = CueToken{};
  const size_t open = NextTagStart(at_);
  // Text runs up to the next tag start, or to the end when none remains: with LetterOrSlash, "a <
  // b" comes out as one text token.
  if (open != at_) {
    const size_t end = open == std::string_view::npos ? text_.size() : open;
    token.source = text_.substr(at_, end - at_);
    at_ = end;
    return true;
  }
  const size_t close = close_;
  token.source = text_.substr(open, close + 1 - open);
  token.inside = text_.substr(open + 1, close - open - 1);
  at_ = close + 1;
  std::string_view body = Trim(token.inside);
  token.closing = body.starts_with('/');
  if (token.closing) body = Trim(body.substr(1));
  size_t nameEnd = 0;
  while (nameEnd < body.size() && !IsBlank(body[nameEnd]) && body[nameEnd] != '/') ++nameEnd;
  token.name = body.substr(0, nameEnd);
  // Only the name is compared, so "<br/>", "< BR >" and "</br>" all become Break, and closing
  // tells the last one apart.
  if (token.Is("br")) {
    token.kind = CueToken::Kind::Break;
  } else {
    token.kind = CueToken::Kind::Tag;
    if (!token.closing && token.Is("font")) token.colour = FontColourAttribute(token.inside);
  }
  return true;
}

std::optional<std::string_view> FontColourAttribute(std::string_view tag) {
  for (size_t at = 0; (at = FindNoCase(tag, "color", at)) != std::string_view::npos;) {
    // The match must follow a blank, so "bgcolor" is skipped; at moves past the match before any
    // continue, so the loop always advances.
    const bool startsAttribute = at > 0 && IsBlank(tag[at - 1]);
    size_t i = at + 5;
    at = i;
    if (!startsAttribute) continue;
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    size_t end;
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
      // An unclosed quote runs to the tag's end, as far as a player reads it.
      end = tag.find(tag[i], i + 1);
      ++i;
    } else {
      end = tag.find_first_of(" \t", i);
    }
    const std::string_view value =
        tag.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    // An empty value ends the search at once, and a later color attribute is not tried.
    if (value.empty()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::optional<Rgb> RgbOfColour(std::string_view value) {
  value = Trim(value);
  if (!value.starts_with('#') || value.size() < 7) return std::nullopt;
  int digits[6];
  for (size_t k = 0; k < 6; ++k) {
    digits[k] = HexValue(value[k + 1]);
    if (digits[k] < 0) return std::nullopt;
  }
  // For "#ff8000", digits 15,15,8,0,0,0 give red 15*16+15 = 255, green 8*16+0 = 128 and blue 0.
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(digits[k] * 16 + digits[k + 1]); };
  return Rgb{.red = byte(0), .green = byte(2), .blue = byte(4)};
}

}  // namespace velmora
