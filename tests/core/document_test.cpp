// What crosses from one format to another: the source's own document for its own writer,
// cue text in the markup the target reads, and text that the reading decoded to Unicode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/converter.h"
#include "core/formats/microdvd.h"
#include "core/formats/subrip.h"
#include "core/formats/substation.h"
#include "core/formats/ttml.h"
#include "core/formats/webvtt.h"
#include "core/formattable.h"
#include "tests/core/format_test_util.h"

namespace velmora {
namespace {

using testing::Lines;

// The bytes as a loaded file, read as input and written as output; the output's lines.
std::string Convert(Converter& c, std::string_view bytes, FormatCode input, FormatCode output) {
  c.LoadBytes(std::string(bytes), Reading::Strict);
  c.settings.inputFormat = input;
  ChooseOutputFormat(c.settings, output);
  c.LiesDatei();
  c.BuildOutput();
  return c.outdata.Text();
}

constexpr std::string_view kScriptHead =
    "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// A script line that shows angle brackets and an ampersand as they are (the renderer draws
// "<b>" as text), then a word in bold. Each format's output, read back by its own reader,
// keeps the literal as a literal wherever the format can say so (its row reads references),
// and the bold word as bold: a row that lacks a rule shows up here.
TEST(CrossMarkup, EveryFormatKeepsAScriptsLiteralMarkupLiteral) {
  const std::string script =
      std::string(kScriptHead) +
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,x <b>y</b> & z {\\b1}w{\\b0}\n";
  for (const FormatInfo& f : Formats()) {
    if (f.code == kSubStation) continue;
    SCOPED_TRACE(std::string(f.identity.name));
    Converter c;
    c.settings.outputFps = 25;
    const std::string output = Convert(c, script, kSubStation, f.code);
    Converter back;
    back.settings.inputFps = 25;
    back.LoadBytes(output, Reading::Strict);
    back.settings.inputFormat = f.code;
    back.LiesDatei();
    const std::vector<std::string> cues = Lines(back.outdata);
    ASSERT_EQ(cues.size(), 3u) << output;
    EXPECT_EQ(cues[2], f.text.markup.references ? "x &lt;b&gt;y&lt;/b&gt; &amp; z <b>w</b>"
                                                : "x <b>y</b> & z <b>w</b>")
        << output;
  }
}

// A MicroDVD line's codes through every format and back into SubRip: a row that keeps them
// shows them as written, every other row as its own markup for italics and colour (where it
// has colour), and no row shows a code as text.
TEST(CrossMarkup, MicroDvdLineCodesBecomeEachFormatsMarkup) {
  const std::string film = "{25}{50}{y:i}a|{c:$0000FF}b|c\n";
  for (const FormatInfo& f : Formats()) {
    if (f.code == kMicroDvd) continue;
    SCOPED_TRACE(std::string(f.identity.name));
    Converter c;
    c.settings.inputFps = 25;
    c.settings.outputFps = 25;
    const std::string output = Convert(c, film, kMicroDvd, f.code);
    Converter back;
    back.settings.inputFps = 25;
    back.settings.outputFps = 25;
    const std::string subrip = Convert(back, output, f.code, kSubRip);
    const std::string red = f.text.markup.colour ? "<font color=\"#FF0000\">b</font>" : "b";
    const std::string expected = f.text.markup.microDvdCodes ? "{y:i}a\r\n{c:$0000FF}b\r\nc"
                                                             : "<i>a</i>\r\n" + red + "\r\nc";
    EXPECT_NE(subrip.find("\r\n" + expected + "\r\n"), std::string::npos) << output << subrip;
  }
}

// Codes in capitals hold for every later line of the cue; what is no code stays text.
TEST(CrossMarkup, MicroDvdCodesInCapitalsAndBracesThatAreNoCode) {
  const TextMarkup webVtt = kWebVttFormat.text.markup;
  const TextMarkup subRip = kSubRipFormat.text.markup;
  const struct {
    std::string_view text;
    TextMarkup target;
    std::string_view shown;
  } cases[] = {
      {"{Y:u,b}d<br>{y:i}e", webVtt, "<b><u>d</u></b><br><b><i><u>e</u></i></b>"},
      {"a<br>{C:$00ff00}{s:20}b<br>c", subRip, "a<br>{C:$00ff00}{s:20}b<br>c"},
      {"a<br>{C:$00ff00}{s:20}b<br>c", kSubStationFormat.text.markup,
       "a<br><font color=\"#00FF00\">b</font><br><font color=\"#00FF00\">c</font>"},
      {"{y:i} {x} {P:0", webVtt, "<i> {x} {P:0</i>"},
      {"{x:i}{y:i}a", webVtt, "{x:i}{y:i}a"},
      {"{c:red}a", kTtmlFormat.text.markup, "a"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(MicroDvdTextForOtherFormats(k.text, k.target), k.shown) << k.text;
  }
}

// A script without one Dialogue line holds no subtitle, whatever it is written as: the same
// warning (and the console's status 1) for every output, and the script written as itself
// still keeps every line.
TEST(SourceDocument, ScriptWithoutDialogueHasNoCuesForEveryOutput) {
  const std::string script =
      std::string(kScriptHead) + "Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a note\n";
  for (const FormatInfo& f : Formats()) {
    Converter c;
    c.settings.outputFps = 25;
    c.LoadBytes(script, Reading::Strict, "notes.ass");
    c.settings.inputFormat = kSubStation;
    ChooseOutputFormat(c.settings, f.code);
    c.LiesDatei();
    EXPECT_EQ(c.NoCuesWarning(), "Warnung: notes.ass enthält keine Untertitel.") << f.identity.name;
    c.BuildOutput();
    const std::string output = c.outdata.Text();
    if (f.code == kSubStation) {
      EXPECT_NE(output.find("Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a note"),
                std::string::npos)
          << output;
    }
  }
}

// The script written as itself: the cue list holds the real cues only (the Dialogue lines),
// never the script's other lines.
TEST(SourceDocument, CueListOfAScriptWrittenAsItselfHoldsOnlyDialogue) {
  const std::string script = std::string(kScriptHead) +
                             "Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,note\n"
                             "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\i1}Hi\n";
  Converter c;
  c.LoadBytes(script, Reading::Strict);
  c.settings.inputFormat = kSubStation;
  ChooseOutputFormat(c.settings, kSubStation);
  c.settings.offsetSeconds = 1;
  c.LiesDatei();
  EXPECT_EQ(Lines(c.outdata), (std::vector<std::string>{"4000", "5000", "{\\i1}Hi"}));
  ASSERT_NE(c.LastRead().document, nullptr);
  c.BuildOutput();
  const std::vector<std::string> lines = Lines(c.outdata);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[5], "Comment: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,note");
  EXPECT_EQ(lines[6], "Dialogue: 0,0:00:04.00,0:00:05.00,Default,,0,0,0,,{\\i1}Hi");
}

// A document in a code page that refers to a character the code page lacks: the reading
// decodes it to Unicode, and only an output in that code page loses it, with a warning.
TEST(UnicodeReading, DeclaredCodePageNeverLosesACharacterReferenceBeforeTheOutput) {
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
      "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>\n"
      "<p begin=\"1s\" end=\"2s\">caf\xE9 &#x4E2D;</p>\n"
      "</div></body></tt>\n";
  const struct {
    FormatCode output;
    bool utf8;
    std::string shown;
    std::string warning;
  } cases[] = {
      {kTtml, false, "caf\xC3\xA9 \xE4\xB8\xAD", ""},
      {kSubRip, true, "caf\xC3\xA9 \xE4\xB8\xAD", ""},
      {kSubRip, false, "caf\xE9 ?",
       "Warnung: 1 Zeichen fehlt im Zeichensatz windows-1252 und wurde als '?' geschrieben."},
  };
  for (const auto& k : cases) {
    Converter c;
    c.settings.utf8Output = k.utf8;
    const std::string output = Convert(c, document, kTtml, k.output);
    EXPECT_NE(output.find(k.shown), std::string::npos) << output;
    EXPECT_EQ(c.ReplacedCharactersWarning(), k.warning) << output;
  }
}

}  // namespace
}  // namespace velmora
