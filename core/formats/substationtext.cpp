#include "core/formats/substationtext.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/cuetext.h"
#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

namespace {

// The no-break space of \h: UTF-8 in UTF-8 text; text in a code page gets a plain blank, as
// no one byte is the no-break space in all of them.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// An event's text as another format carries it, and what it shows.
struct MappedText {
  std::string text;
  std::string shown;
  bool showsSomething = false;
};

class TextMapper {
 public:
  // What a mapping makes: the text in the target's markup, what it shows, or both. The reader
  // asks only what an event shows, the writer only the text, so neither pays for the other.
  enum class Makes { Text, Shown, Both };

  TextMapper(const TextMarkup& target, bool breakAtSoftBreak, Makes makes = Makes::Both)
      : target_(target),
        breakAtSoftBreak_(breakAtSoftBreak),
        text_(makes != Makes::Shown),
        shown_(makes != Makes::Text) {}

  MappedText Map(std::string_view text) {
    MappedText r;
    out_ = &r.text;
    open_.clear();
    wanted_.clear();
    drawing_ = false;
    alignment_ = 0;
    std::optional<bool> utf8;  // asked only by "\h"
    // The first "}" at or after the last "{" looked at: it serves every "{" up to it, so that a
    // line of "{" without one is not searched to its end from each of them.
    size_t nextClose = text.find('}');
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] != '{' && text[i] != '\\') {
        // Plain text up to the next block or escape, in one piece: the tags it falls under
        // are the same for all of it.
        const size_t end = std::min(text.find_first_of("{\\", i), text.size());
        // A drawing's commands are shapes, never text to show.
        if (!drawing_) Characters(text.substr(i, end - i), r);
        i = end;
        continue;
      }
      if (text[i] == '{') {
        // A "{" without its "}" is text, as players show it.
        if (nextClose < i) nextClose = text.find('}', i);
        const size_t close = nextClose;
        if (close != std::string_view::npos) {
          Block(text.substr(i + 1, close - i - 1));
          i = close + 1;
          continue;
        }
      }
      if (drawing_) {
        ++i;
        continue;
      }
      if (const size_t used = Escape(text, i, utf8, r)) {
        i += used;
        continue;
      }
      Characters(text.substr(i, 1), r);
      ++i;
    }
    if (text_) CloseAbove(0);
    if (text_ && alignment_ != 0 && target_.alignment) {
      r.text.insert(0, std::string("{\\an") + static_cast<char>('0' + alignment_) + "}");
    }
    return r;
  }

 private:
  // "\N", "\n" or "\h" at i as a line break or a blank: the characters it takes, or 0 when
  // no such escape is there.
  size_t Escape(std::string_view text, size_t i, std::optional<bool>& utf8, MappedText& r) {
    if (text[i] != '\\' || i + 1 >= text.size()) return 0;
    const char next = text[i + 1];
    if (next == 'N' || (next == 'n' && breakAtSoftBreak_)) {
      Put("<br>", "\n", r);
      return 2;
    }
    if (next == 'n' || next == 'h') {
      if (next == 'h' && !utf8) utf8 = IsValidUtf8(text);
      const std::string_view blank = next == 'h' && *utf8 ? kNoBreakSpace : " ";
      Put(blank, blank, r);
      return 2;
    }
    return 0;
  }

  // A break or a blank: its text after the tags it falls under, and what it shows.
  void Put(std::string_view text, std::string_view shown, MappedText& r) {
    if (text_) {
      Sync();
      r.text.append(text);
    }
    if (shown_) r.shown.append(shown);
  }

  // Characters of text, after the tags they fall under.
  void Characters(std::string_view run, MappedText& r) {
    if (!r.showsSomething) {
      r.showsSomething = std::any_of(run.begin(), run.end(),
                                     [](char ch) { return static_cast<unsigned char>(ch) > ' '; });
    }
    if (shown_) r.shown.append(run);
    if (!text_) return;
    Sync();
    if (!target_.references) {
      r.text.append(run);
      return;
    }
    for (char ch : run) {
      if (ch == '<' || ch == '>' || ch == '&') {
        r.text.append(ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : "&amp;");
      } else {
        r.text.push_back(ch);
      }
    }
  }

  // The tags of one override block, each from its "\" to the next one outside parentheses.
  void Block(std::string_view block) {
    size_t at = block.find('\\');
    while (at != std::string_view::npos) {
      size_t end = at + 1;
      int depth = 0;
      while (end < block.size() && (depth > 0 || block[end] != '\\')) {
        if (block[end] == '(') ++depth;
        if (block[end] == ')' && depth > 0) --depth;
        ++end;
      }
      Tag(Trim(block.substr(at + 1, end - at - 1)));
      at = end < block.size() ? end : std::string_view::npos;
    }
  }

  static bool IsNumberOrNothing(std::string_view s) {
    return s.find_first_not_of("0123456789") == std::string_view::npos;
  }

  // A tag's digits as a number, any past a million counted as a million.
  static int64_t TagNumber(std::string_view digits) {
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    return digits.size() > 6 ? 1000000 : digits.empty() ? 0 : StrToInt64(digits);
  }

  void Tag(std::string_view tag) {
    if (tag.empty()) return;
    const std::string_view rest = tag.substr(1);
    switch (tag[0]) {
      case 'i':
      case 'b':
      case 'u':
      case 's':
        if (IsNumberOrNothing(rest)) {
          const int64_t value = TagNumber(rest);
          const bool on = value == 1 || (tag[0] == 'b' && value >= 700);
          if (tag[0] == 's' ? target_.strike : target_.italicBoldUnderline) {
            Set(tag[0], on, {});
          }
        }
        return;
      case 'p':
        if (IsNumberOrNothing(rest) && !rest.empty()) drawing_ = TagNumber(rest) > 0;
        return;
      case 'r':
        wanted_.clear();
        return;
      case 'a':
        if (alignment_ == 0) Alignment(rest);
        return;
      case 'c':
      case '1': {
        // "\c" and "\1c" set the text's colour; "\clip" and the others do not.
        const std::string_view value = tag[0] == 'c' ? rest : rest.substr(rest.starts_with('c'));
        if ((tag[0] == 'c' || rest.starts_with('c')) &&
            (value.empty() || value[0] == '&' || value[0] == 'H' || value[0] == 'h')) {
          Colour(value);
        }
        return;
      }
      default:
        return;
    }
  }

  void Alignment(std::string_view rest) {
    if (rest.starts_with('n')) {
      if (rest.size() == 2 && rest[1] >= '1' && rest[1] <= '9') alignment_ = rest[1] - '0';
      return;
    }
    // The older codes: 1 to 3 at the bottom, +4 at the top, +8 in the middle.
    static constexpr int kNumpad[] = {0, 1, 2, 3, 0, 7, 8, 9, 0, 4, 5, 6};
    int32_t value = 0;
    if (!rest.empty() && IsNumberOrNothing(rest) && rest.size() <= 2 && TryStrToInt(rest, value) &&
        value >= 1 && value <= 11) {
      alignment_ = kNumpad[value];
    }
  }

  // "&HBBGGRR&" (the "&"s optional, up to eight hex digits with the alpha in front); nothing
  // resets the colour to the style's.
  void Colour(std::string_view rest) {
    if (!target_.colour) return;
    if (rest.starts_with('&')) rest.remove_prefix(1);
    if (rest.starts_with('H') || rest.starts_with('h')) rest.remove_prefix(1);
    uint32_t value = 0;
    size_t digits = 0;
    for (; digits < rest.size() && digits < 8; ++digits) {
      const char c = AsciiLower(rest[digits]);
      const int v = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
      if (v < 0) break;
      value = value * 16 + static_cast<uint32_t>(v);
    }
    if (digits == 0) {
      Set('f', false, {});
      return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string rgb = "#";
    for (int shift : {0, 8, 16}) {
      const uint32_t byte = (value >> shift) & 0xFF;
      rgb.push_back(kHex[byte >> 4]);
      rgb.push_back(kHex[byte & 15]);
    }
    Set('f', false, {});
    Set('f', true, rgb);
  }

  // A tag as the override tags want it from here on. The tags are written only before the
  // next text, so that tags turned on and off between two pieces of text leave nothing.
  void Set(char tag, bool on, const std::string& colour) {
    const auto it =
        std::find_if(wanted_.begin(), wanted_.end(), [tag](const Open& o) { return o.tag == tag; });
    const bool had = it != wanted_.end();
    const bool same = had && it->colour == colour;
    if (had && (!on || !same)) wanted_.erase(it);
    if (on && !same) wanted_.push_back({tag, colour});
  }

  // Writes the tags the text before has open into the tags wanted now: closing one closes
  // those opened after it and opens again those still wanted, so that the tags nest.
  void Sync() {
    size_t same = 0;
    while (same < open_.size() && same < wanted_.size() && open_[same].tag == wanted_[same].tag &&
           open_[same].colour == wanted_[same].colour) {
      ++same;
    }
    if (same == open_.size() && same == wanted_.size()) return;
    CloseAbove(same);
    for (size_t k = same; k < wanted_.size(); ++k) {
      open_.push_back(wanted_[k]);
      Write(wanted_[k], true);
    }
  }

  struct Open {
    char tag;
    std::string colour;
  };

  void CloseAbove(size_t keep) {
    while (open_.size() > keep) {
      Write(open_.back(), false);
      open_.pop_back();
    }
  }

  void Write(const Open& o, bool opening) {
    if (o.tag == 'f') {
      out_->append(opening ? "<font color=\"" + o.colour + "\">" : "</font>");
      return;
    }
    out_->append(opening ? "<" : "</");
    out_->push_back(o.tag);
    out_->push_back('>');
  }

  TextMarkup target_;
  bool breakAtSoftBreak_;
  const bool text_;
  const bool shown_;
  std::string* out_ = nullptr;
  std::vector<Open> open_;
  std::vector<Open> wanted_;
  bool drawing_ = false;
  int alignment_ = 0;
};

}  // namespace

ShownText ShownSubStationText(std::string_view text, bool breakAtSoftBreak) {
  MappedText mapped =
      TextMapper(TextMarkup{}, breakAtSoftBreak, TextMapper::Makes::Shown).Map(text);
  return {std::move(mapped.shown), mapped.showsSomething};
}

std::string SubStationTextWithHardBreaks(std::string_view text) {
  // The escapes as the mapper meets them: closed override blocks are no text, and each escape
  // takes its two characters, so that "\\n" is a backslash and a soft break.
  std::string result;
  result.reserve(text.size());
  size_t i = 0;
  // The first "}" at or after the last "{": one search serves every "{" before it.
  size_t close = 0;
  bool searched = false;
  while (i < text.size()) {
    if (text[i] == '{') {
      if (!searched || (close != std::string_view::npos && close < i)) {
        close = text.find('}', i);
        searched = true;
      }
      if (close != std::string_view::npos) {
        result.append(text.substr(i, close + 1 - i));
        i = close + 1;
        continue;
      }
    }
    if (text[i] == '\\' && i + 1 < text.size() &&
        (text[i + 1] == 'N' || text[i + 1] == 'n' || text[i + 1] == 'h')) {
      result.push_back('\\');
      result.push_back(text[i + 1] == 'n' ? 'N' : text[i + 1]);
      i += 2;
      continue;
    }
    result.push_back(text[i++]);
  }
  return result;
}

std::string SubStationTextForOtherFormats(std::string_view text, const TextMarkup& target) {
  return TextMapper(target, false, TextMapper::Makes::Text).Map(text).text;
}

// A cue text of another format as an event's text: its line breaks, <i>, <b>, <u>, <s> and
// font colours as override tags; any other tag is left out, as players would show it as text.
std::string SubStationTextOf(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 16);
  CueTextTokenizer tokens(text);
  for (CueToken token; tokens.Next(token);) {
    if (token.kind == CueToken::Kind::Text) {
      result.append(token.source);
    } else if (token.kind == CueToken::Kind::Break) {
      result.append("\\N");
    } else if (token.name.size() == 1 &&
               std::string_view("ibusIBUS").find(token.name[0]) != std::string_view::npos) {
      result.append("{\\");
      result.push_back(AsciiLower(token.name[0]));
      result.append(token.closing ? "0}" : "1}");
    } else if (token.Is("font")) {
      if (token.closing) {
        result.append("{\\c}");
        continue;
      }
      const std::optional<Rgb> rgb = token.colour ? RgbOfColour(*token.colour) : std::nullopt;
      if (!rgb) continue;
      static constexpr char kHex[] = "0123456789ABCDEF";
      result.append("{\\c&H");
      for (uint8_t byte : {rgb->blue, rgb->green, rgb->red}) {
        result.push_back(kHex[byte >> 4]);
        result.push_back(kHex[byte & 15]);
      }
      result.append("&}");
    }
  }
  return result;
}

}  // namespace velmora
