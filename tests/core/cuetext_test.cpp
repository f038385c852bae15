#include "core/cuetext.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// The tokens as one line: 'text', br (/br for "</br>"), +name and -name for tags, an opening
// font tag with its colour in parentheses.
std::string Tokens(std::string_view text, CueTagStart start, std::string& rebuilt) {
  std::string shown;
  CueTextTokenizer tokens(text, start);
  for (CueToken t; tokens.Next(t);) {
    rebuilt.append(t.source);
    if (!shown.empty()) shown.push_back(' ');
    switch (t.kind) {
      case CueToken::Kind::Text:
        shown += "'" + std::string(t.source) + "'";
        break;
      case CueToken::Kind::Break:
        shown += t.closing ? "/br" : "br";
        break;
      case CueToken::Kind::Tag:
        shown += (t.closing ? "-" : "+") + std::string(t.name);
        if (t.colour) shown += "(" + std::string(*t.colour) + ")";
        break;
    }
  }
  return shown;
}

TEST(CueText, TokensOfTheTagFamily) {
  constexpr auto kTags = CueTagStart::LetterOrSlash;
  constexpr auto kWebVtt = CueTagStart::AnyCharacter;
  struct Case {
    std::string_view text;
    CueTagStart start;
    std::string_view tokens;
  };
  const Case cases[] = {
      {"", kTags, ""},
      {"<i>a<b>b</i>c</b>", kTags, "+i 'a' +b 'b' -i 'c' -b"},
      // Names in the case written, blanks and a self-closing "/" around them left off.
      {"<I>x</ I ><B/>y</b\t>", kTags, "+I 'x' -I +B 'y' -b"},
      {"a<br>b<BR>c<br/>d<Br />e</br>f<br", kTags, "'a' br 'b' br 'c' br 'd' br 'e' /br 'f<br'"},
      // A "<" before anything but a letter or "/" is text, and so is one at the end.
      {"1 < 2 <3 <- x<>y <", kTags, "'1 < 2 <3 <- x<>y <'"},
      {"a << b <i>c</i> <", kTags, "'a << b ' +i 'c' -i ' <'"},
      // Without a ">" after it, a tag's "<" and all after it is text.
      {"<i>open <b no end", kTags, "+i 'open <b no end'"},
      {"<font color=\"#FF8000\">e</font><font>f</font>", kTags,
       "+font(#FF8000) 'e' -font +font 'f' -font"},
      {"<FONT size=9 Color = '00ff00'>x<font color=red size=2>y", kTags,
       "+FONT(00ff00) 'x' +font(red) 'y'"},
      // color only as an attribute of its own; an empty one is none.
      {"<font class=colorful color=#ff0000><font color=\"\"><font bgcolor=blue>", kTags,
       "+font(#ff0000) +font +font"},
      // An unclosed quote runs to the tag's end.
      {"<font color=\"#ABCDEF>z", kTags, "+font(#ABCDEF) 'z'"},
      // WebVTT: every "<" begins a tag that runs to the next ">".
      {"a < b <c.x>y</c> <00:01.500>z<br><", kWebVtt, "'a ' +b 'y' -c ' ' +00:01.500 'z' br '<'"},
  };
  for (const Case& c : cases) {
    std::string rebuilt;
    EXPECT_EQ(Tokens(c.text, c.start, rebuilt), c.tokens) << c.text;
    EXPECT_EQ(rebuilt, c.text) << "the tokens' sources make the text again";
  }
}

TEST(CueText, ColourValuesAsNumbers) {
  struct Case {
    std::string_view value;
    std::optional<Rgb> rgb;
  };
  const Case cases[] = {
      {"#FF8000", Rgb{.red = 0xFF, .green = 0x80, .blue = 0x00}},
      {" #0a0B0c ", Rgb{.red = 0x0A, .green = 0x0B, .blue = 0x0C}},
      // An alpha after the colour is no part of it.
      {"#11223344", Rgb{.red = 0x11, .green = 0x22, .blue = 0x33}},
      {"#fff", std::nullopt},
      {"#12345g", std::nullopt},
      {"ff0000", std::nullopt},
      {"red", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RgbOfColour(c.value), c.rgb) << c.value;
}

}  // namespace
}  // namespace velmora
