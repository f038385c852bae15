/*
 * Checks TTML reading and writing end to end through Converter, with the cue list in outdata as
 * three lines per cue: begin in milliseconds, end in milliseconds, and text in the tag markup
 * shared by all formats. Time expressions go straight to ParseTtmlTime; each document is loaded
 * with LoadBytes, given its input format, and read with LiesDatei in the strict or the repair
 * reading; ReadDocument collects the cues, the failure message and the repair report. Doc and
 * TimedDoc wrap body and head text in a fixed prolog, so the line numbers in expected messages
 * count from the fifth line onward. TimingCases is shared by the timing test and an optional
 * comparison with the external ttconv tool. Writing fills outdata directly, calls schreibdatei and
 * reads the result back with our reader and, when python3 is present, with a second XML parser.
 */
#include "core/formats/ttml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/converter.h"
#include "core/detect.h"
#include "core/failure.h"
#include "core/formats/subrip.h"
#include "core/formats/ttmltime.h"
#include "core/formats/webvtt.h"
#include "core/numbers.h"
#include "tests/core/format_test_util.h"

namespace velmora {
namespace {

using testing::Lines;
using Cues = std::vector<std::string>;

// ---- Time expressions ------------------------------------------------------------------------

struct TimeCase {
  // The expression as the attribute holds it; surrounding blanks are expected to be skipped, as
  // the second case shows.
  const char* text;
  // Frame, sub-frame and tick rates the frame and tick forms are counted in; plain clock and
  // offset forms ignore them.
  TtmlRates rates;
  std::optional<long double> ms;  // nothing: the expression cannot be read
};

// Empty views stand for attributes the document leaves out, so a case names only the rates it
// sets, in the order frame rate, multiplier, sub-frame rate, tick rate; Rates("25", {}, "4") sets
// a frame rate of 25 and 4 sub-frames per frame.
TtmlRates Rates(std::string_view frameRate, std::string_view multiplier = {},
                std::string_view subFrameRate = {}, std::string_view tickRate = {}) {
  return TtmlRatesOf(frameRate, multiplier, subFrameRate, tickRate);
}

// The table also fixes the defaults: with no rates, frame 29 is accepted at 1/30 s each, and "10t"
// is 10 s, so a tick lasts a second; with only a frame rate, a tick is a frame ("5t" at 25 gives
// 200 ms); with sub-frames too, a tick is a sub-frame ("3t" at 25 and 4 gives 30 ms).
TEST(TtmlTime, EveryFormWithItsRates) {
  // Every rate attribute absent, so each value comes from the reader's defaults.
  const TtmlRates none = Rates({});
  // Worked example for the NTSC row: each frame at 30 with multiplier 1000/1001 lasts 1001/30 ms,
  // so frame 12 adds 400.4 ms to the second, 1400.4 ms in all; "00:00:00:01.1" at 25 with two
  // sub-frames is 40 ms plus 20 ms, 60 ms.
  const TimeCase cases[] = {
      {"00:00:01", none, 1000},
      {" 01:02:03.5 ", none, 3723500},
      {"00:00:03.07", none, 3070},
      {"100:00:00.001", none, 360000001},
      // Frames count in the document's rate, not the window's; the multiplier makes NTSC.
      {"00:00:01:12", Rates("25"), 1480},
      {"00:00:01:12", Rates("30", "1000 1001"), 1000 + 12 * 1001.0L / 30},
      {"12:11:53:04", Rates("25"), ((12 * 60 + 11) * 60 + 53) * 1000 + 160},
      {"00:00:00:01.1", Rates("25", {}, "2"), 60},
      {"00:00:01:29", none, 1000 + 29 * 1000.0L / 30},
      // Offset times with every metric; ticks in the tick rate, else in the frame rate.
      {"1.5h", none, 5400000},
      {"90m", none, 5400000},
      {"2.5s", none, 2500},
      {"250ms", none, 250},
      {"12f", Rates("25"), 480},
      {"1666667t", Rates({}, {}, {}, "10000000"), 166.6667L},
      {"5t", Rates("25"), 200},
      {"3t", Rates("25", {}, "4"), 30},
      {"10t", none, 10000},
      // What cannot be read.
      {"00:04:19,650", none, std::nullopt},
      {"00:04:04.04.380", none, std::nullopt},
      {"00:00:00:02.220", none, std::nullopt},     // sub-frames beyond the sub-frame rate
      {"00:00:01:25", Rates("25"), std::nullopt},  // frame 25 of 0..24
      {"00:60:00", none, std::nullopt},
      {"1:2:3", none, std::nullopt},
      {"1.5", none, std::nullopt},
      {"5 s", none, std::nullopt},
      {"-1s", none, std::nullopt},
      {"1e3s", none, std::nullopt},
      {"", none, std::nullopt},
  };
  // Each case is checked on its own and named in the failure output by its text.
  for (const TimeCase& c : cases) {
    const auto ms = ParseTtmlTime(c.text, c.rates);
    // An assertion rather than an expectation, so a missing value stops the case before it is
    // dereferenced below.
    ASSERT_EQ(ms.has_value(), c.ms.has_value()) << c.text;
    if (ms) {
      // Compared as doubles within a millionth of a millisecond, because the NTSC and tick rows
      // expect fractions that need not come out exact.
      EXPECT_NEAR(static_cast<double>(*ms), static_cast<double>(*c.ms), 1e-6) << c.text;
    }
  }
}

// ---- Reading ---------------------------------------------------------------------------------

std::string Doc(std::string_view body, std::string_view head = {},
                std::string_view rootAttributes = {}) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:tts=\"http://www.w3.org/ns/ttml#styling\""
         " xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\"" +
         std::string(rootAttributes) + ">\n<head>" + std::string(head) + "</head>\n<body>\n" +
         std::string(body) + "\n</body>\n</tt>\n";
}

// The outcome of one reading: cues as outdata's lines, failure empty when the reading did not
// throw, report the repair report's lines.
struct Read {
  Cues cues;
  std::string failure;
  std::vector<std::string> report;
};

// Reads a document with TTML forced as its format, so detection has no say; a thrown Failure
// becomes the failure text instead of ending the test, and cues and report are still collected
// after it, so a case can check what a failed reading left behind.
Read ReadDocument(std::string_view document, Reading reading = Reading::Strict) {
  Converter c;
  // The name "t.ttml" is what the repair report lines quote before the line number.
  c.LoadBytes(std::string(document), reading, "t.ttml");
  // Set after loading, as every reading in this file does.
  c.settings.inputFormat = kTtml;
  Read r;
  try {
    // The reading is passed again to LiesDatei, so loading and reading use the same rules.
    c.LiesDatei(reading);
  } catch (const Failure& f) {
    r.failure = f.Message();
  }
  r.cues = Lines(c.outdata);
  r.report = c.RepairReportLines();
  return r;
}

// A document that must read without failure in the strict reading, with the cue list it must give.
struct ReadCase {
  const char* name;
  std::string document;
  Cues cues;
};

TEST(TtmlRead, TimingStylesWhiteSpaceAndNamespaces) {
  // "bi" names "it" for italics and adds bold; "loop" names itself, so style resolution must stop
  // on a circle and still apply its own underline.
  const std::string styles =
      "<styling><style xml:id=\"it\" tts:fontStyle=\"italic\"/>"
      "<style xml:id=\"bi\" style=\"it\" tts:fontWeight=\"bold\"/>"
      "<style xml:id=\"loop\" style=\"loop\" tts:textDecoration=\"underline\"/></styling>";
  // Forty styles, each naming the next four times: s0 is reached by 4^n paths to s(n). The cut
  // that keeps a circle finite stays where it was: from s0, s32 still sets bold and s33 (depth
  // 33) no longer underlines; from s20, both do, and so does s39.
  std::string chain = "<styling>";
  // Each style lists its successor four times, so following every reference visits s(n) along 4^n
  // paths; only five styles set anything, at the depths the cases below count.
  for (int i = 0; i < 40; ++i) {
    // The leading blank makes the four copies a blank-separated list of ids.
    const std::string next = " s" + std::to_string(i + 1);
    chain +=
        "<style xml:id=\"s" + std::to_string(i) + "\" style=\"" + next + next + next + next + "\"";
    // From s0, s1 (depth 1) sets italic and s2 (depth 2) sets it back to normal; the expected cue
    // for s0 is italic, so the nearer reference wins.
    if (i == 1) chain += " tts:fontStyle=\"italic\"";
    if (i == 2) chain += " tts:fontStyle=\"normal\"";
    if (i == 32) chain += " tts:fontWeight=\"bold\"";
    if (i == 33) chain += " tts:textDecoration=\"underline\"";
    if (i == 39) chain += " tts:color=\"#ff0000\"";
    chain += "/>";
  }
  chain += "</styling>";
  // Worked example for the first case: the division begins at 10 s and the paragraph 1 s to 2 s
  // after it, so the cue runs from 11000 to 12000.
  const ReadCase cases[] = {
      // Nested timing: a child counts from its parent's begin and is clipped to its interval.
      {"division_begin_offsets_its_paragraphs",
       Doc("<div begin=\"10s\"><p begin=\"1s\" end=\"2s\">a</p></div>"),
       {"11000", "12000", "a"}},
      {"paragraph_outside_its_division_never_shows",
       Doc("<div begin=\"1s\" end=\"2s\"><p>untimed</p><p begin=\"1s\" end=\"3s\">late</p></div>"),
       {"1000", "2000", "untimed"}},
      {"paragraph_clipped_to_its_division",
       Doc("<div end=\"5s\"><p begin=\"4s\" end=\"9s\">a</p></div>"),
       {"4000", "5000", "a"}},
      {"begin_with_dur_and_the_earlier_of_dur_and_end",
       Doc("<div><p begin=\"1s\" dur=\"2s\">a</p><p begin=\"1s\" dur=\"2s\" end=\"5s\">b</p>"
           "<p begin=\"1s\" dur=\"9s\" end=\"5s\">c</p></div>"),
       {"1000", "3000", "a", "1000", "3000", "b", "1000", "5000", "c"}},
      // Each span shows in its own interval only: one cue per stretch of the same text.
      {"paragraph_timed_only_through_its_spans",
       Doc("<div><p><span begin=\"1s\" end=\"2s\">a</span> <span begin=\"3s\" end=\"4s\">b"
           "</span></p></div>"),
       {"1000", "2000", "a", "3000", "4000", "b"}},
      {"span_counts_from_its_paragraph",
       Doc("<div><p begin=\"10s\" end=\"20s\"><span begin=\"1s\" end=\"2s\">a</span></p></div>"),
       {"11000", "12000", "a"}},
      {"paragraph_without_text_or_interval_is_no_cue",
       Doc("<div><p begin=\"1s\" end=\"2s\"> <br/> </p><p begin=\"3s\" end=\"3s\">a</p>"
           "<p begin=\"4s\" end=\"5s\"><span begin=\"2s\">gone</span></p></div>"),
       {}},
      {"frames_and_ticks_in_the_documents_rates",
       Doc("<div><p begin=\"00:00:01:05\" end=\"50f\">a</p><p begin=\"1666667t\" "
           "end=\"20000000t\">b</p></div>",
           {}, " ttp:frameRate=\"25\" ttp:tickRate=\"10000000\""),
       {"1200", "2000", "a", "167", "2000", "b"}},
      // Styles: referenced, chained, inherited from the division, inline, reset.
      {"styles_become_tags",
       Doc("<div><p begin=\"0s\" end=\"1s\" style=\"bi\">x</p>"
           "<p begin=\"1s\" end=\"2s\">a <span tts:textDecoration=\"underline\" "
           "tts:color=\"#ff0000\">b</span></p>"
           "<p begin=\"2s\" end=\"3s\" style=\"it\"><span tts:fontStyle=\"normal\">x</span> y</p>"
           "<p begin=\"3s\" end=\"4s\" style=\"loop\" tts:color=\"white\">u</p></div>"
           "<div style=\"it\"><p begin=\"4s\" end=\"5s\">one<br/>two</p></div>",
           styles),
       {"0", "1000", "<i><b>x</b></i>", "1000", "2000", "a <u><font color=\"#ff0000\">b</font></u>",
        "2000", "3000", "x <i>y</i>", "3000", "4000", "<u>u</u>", "4000", "5000",
        "<i>one<br>two</i>"}},
      // A style reached at another depth does not take the effect it had there.
      {"style_chain_cut_at_the_same_depth_on_every_path",
       Doc("<div><p begin=\"0s\" end=\"1s\" style=\"s0\">a</p>"
           "<p begin=\"1s\" end=\"2s\" style=\"s20\">b</p>"
           "<p begin=\"2s\" end=\"3s\" style=\"s0 s20\">c</p></div>",
           chain),
       {"0", "1000", "<i><b>a</b></i>", "1000", "2000",
        "<b><u><font color=\"#ff0000\">b</font></u></b>", "2000", "3000",
        "<i><b><u><font color=\"#ff0000\">c</font></u></b></i>"}},
      {"styles_naming_each_other",
       Doc("<div><p begin=\"0s\" end=\"1s\" style=\"a\">x</p>"
           "<p begin=\"1s\" end=\"2s\" style=\"b\">y</p></div>",
           "<styling><style xml:id=\"a\" style=\"b\" tts:fontStyle=\"italic\"/>"
           "<style xml:id=\"b\" style=\"a\" tts:fontStyle=\"normal\" tts:fontWeight=\"bold\"/>"
           "</styling>"),
       {"0", "1000", "<i><b>x</b></i>", "1000", "2000", "<b>y</b>"}},
      {"tags_close_at_a_line_break_where_the_styling_ends",
       Doc("<div><p begin=\"0s\" end=\"1s\"><span tts:color=\"#FFFF51\">No?</span><br/>Yes.</p>"
           "</div>"),
       {"0", "1000", "<font color=\"#FFFF51\">No?</font><br>Yes."}},
      // White space: collapsed by default, kept under xml:space="preserve".
      {"white_space",
       Doc("<div><p begin=\"0s\" end=\"1s\">\n    one\n    two  <br/>  three </p>"
           "<p begin=\"1s\" end=\"2s\" xml:space=\"preserve\"> a  b\nc</p></div>"),
       {"0", "1000", "one two<br>three", "1000", "2000", " a  b<br>c"}},
      // The cue list's texts are markup: "&", "<" and ">" stay references.
      {"references_decoded",
       Doc("<div><p begin=\"0s\" end=\"1s\">Tom &amp; Jerry &lt;3 &#233;&#x263A; &quot;</p>"
           "</div>"),
       {"0", "1000", "Tom &amp; Jerry &lt;3 é☺ \""}},
      {"foreign_elements_and_metadata_show_nothing",
       Doc("<div><p begin=\"0s\" end=\"1s\">a<x:note xmlns:x=\"urn:x\">hidden</x:note>"
           "<metadata>gone</metadata> b</p></div>"),
       {"0", "1000", "a b"}},
      {"older_namespace_and_plain_style_ids",
       "<tt xmlns=\"http://www.w3.org/2006/04/ttaf1\" "
       "xmlns:tts=\"http://www.w3.org/2006/04/ttaf1#styling\"><head><styling>"
       "<style id=\"1\" tts:fontStyle=\"italic\"/></styling></head><body><div>"
       "<p begin=\"00:00:00.00\" dur=\"00:00:03.07\" style=\"1\">old</p></div></body></tt>",
       {"0", "3070", "<i>old</i>"}},
      {"prefixed_elements",
       "<tt:tt xmlns:tt=\"http://www.w3.org/ns/ttml\" "
       "xmlns:tts=\"http://www.w3.org/2006/10/ttaf1#styling\"><tt:body><tt:div><tt:p>"
       "<tt:span begin=\"1s\" end=\"2s\">a</tt:span><tt:br/><tt:span begin=\"1s\" end=\"2s\">b"
       "</tt:span></tt:p></tt:div></tt:body></tt:tt>",
       {"1000", "2000", "a<br>b"}},
      {"no_namespace",
       "<tt><body><div><p begin=\"1s\" end=\"2s\">bare</p></div></body></tt>",
       {"1000", "2000", "bare"}},
  };
  // Every case must pass the strict reading with no failure at all.
  for (const ReadCase& c : cases) {
    const Read r = ReadDocument(c.document);
    EXPECT_EQ(r.failure, "") << c.name;
    EXPECT_EQ(r.cues, c.cues) << c.name;
  }
}

// Each document is refused, and the message starts with the number of the line where the problem
// lies, in both readings except where the repair reading can leave a paragraph out.
TEST(TtmlRead, RefusalsNameTheirLine) {
  const std::string root = "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>";
  const std::string end = "</div></body></tt>\n";
  // The message is compared as a prefix, so text the reader adds after it, such as the parser's
  // own wording, does not matter.
  const struct {
    const char* name;
    std::string document;
    std::string message;
  } cases[] = {
      {"document_type", "<?xml version=\"1.0\"?>\n<!DOCTYPE tt>\n" + root + end,
       "Zeile 2: Dokumenttyp-Deklaration (DOCTYPE) abgelehnt"},
      {"external_entity",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE tt [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n" +
           root + "<p begin=\"0s\" end=\"1s\">&e;</p>" + end,
       "Zeile 2: Dokumenttyp-Deklaration (DOCTYPE) abgelehnt"},
      {"entity_expansion",
       "<!DOCTYPE tt [\n<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n" +
           root + "<p begin=\"0s\" end=\"1s\">&c;</p>" + end,
       "Zeile 1: Dokumenttyp-Deklaration (DOCTYPE) abgelehnt"},
      {"unknown_entity", root + "\n\n<p begin=\"0s\" end=\"1s\">a&nbsp;b</p>" + end,
       "Zeile 3: unbekannte Entität"},
      {"not_well_formed", root + "\n<p begin=\"0s\" end=\"1s\">a</span>" + end,
       "Zeile 2: kein wohlgeformtes XML (mismatched tag)"},
      {"unreadable_time", root + "\n\n\n<p begin=\"00:00:01,500\" end=\"00:00:02.000\">a</p>" + end,
       "Zeile 4: '00:00:01,500' ist keine gültige Zeit"},
      {"unreadable_empty_time", root + "\n<p begin=\"\" end=\"1s\">a</p>" + end,
       "Zeile 2: '' ist keine gültige Zeit"},
      {"undeclared_prefix", root + "<p begin=\"0s\" end=\"1s\" x:y=\"1\">a</p>" + end,
       "Zeile 1: kein gültiges XML: das Präfix 'x' ist nicht deklariert"},
      {"undeclared_element_prefix",
       root + "\n<x:p xmlns:y=\"urn:y\" y:a=\"1\" begin=\"0s\">a</x:p>" + end,
       "Zeile 2: kein gültiges XML: das Präfix 'x' ist nicht deklariert"},
      {"document_type_after_a_long_prolog",
       "<?xml version=\"1.0\"?>\n<!-- " + std::string(100000, 'x') + " -->\n<!DOCTYPE tt>\n" +
           root + end,
       "Zeile 3: Dokumenttyp-Deklaration (DOCTYPE) abgelehnt"},
  };
  // Every case runs in both readings; a refused document type, entity, tag or prefix must fail
  // either way.
  for (const auto& c : cases) {
    for (Reading reading : {Reading::Strict, Reading::Repair}) {
      const Read r = ReadDocument(c.document, reading);
      // The repair reading leaves out a paragraph whose time it cannot read; everything else
      // fails both readings alike.
      if (reading == Reading::Repair && std::string_view(c.name).starts_with("unreadable")) {
        continue;
      }
      EXPECT_TRUE(r.failure.starts_with(c.message)) << c.name << ": " << r.failure;
      // The failure text must not contain "root:".
      EXPECT_EQ(r.failure.find("root:"), std::string::npos) << c.name;
    }
  }
}

TEST(TtmlRead, RepairReadingLeavesOutWhatCarriesAnUnreadableTime) {
  const Read r = ReadDocument(
      Doc("<div><p begin=\"1s\" end=\"2s\">kept</p>\n"
          "<p begin=\"00:00:03,000\" end=\"4s\">comma</p>\n"
          "<p begin=\"5s\" end=\"6s\"><span begin=\"x\">bad span</span></p>\n"
          "</div><div begin=\"1..5s\"><p begin=\"7s\" end=\"8s\">lost with its division</p>"
          "</div><div><p begin=\"9s\" end=\"10s\">last</p></div>\n"
          "<div><p begin=\"11s\" end=\"\">empty end</p></div>"),
      Reading::Repair);
  // The repair reading must not fail, and the report keeps the document's order.
  EXPECT_EQ(r.failure, "");
  EXPECT_EQ(r.cues, (Cues{"1000", "2000", "kept", "9000", "10000", "last"}));
  EXPECT_EQ(r.report,
            (std::vector<std::string>{
                "'t.ttml', Zeile 6: '00:00:03,000' ist keine gültige Zeit, Absatz ausgelassen",
                "'t.ttml', Zeile 7: 'x' ist keine gültige Zeit, Absatz ausgelassen",
                "'t.ttml', Zeile 8: '1..5s' ist keine gültige Zeit, Abschnitt ausgelassen",
                "'t.ttml', Zeile 9: '' ist keine gültige Zeit, Absatz ausgelassen"}));
}

// The single byte for "é" is no UTF-8, so only the declaration says how to read it.
TEST(TtmlRead, TheDeclarationDecidesTheEncodingAfterAMark) {
  // "é" in ISO-8859-1, which detection alone might take for another code page.
  const std::string latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
      "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>"
      "<p begin=\"0s\" end=\"1s\">caf\xE9 &#x263A;</p></div></body></tt>\n";
  {
    // The declared name is reported as the encoding's source, not one found by detection.
    Converter c;
    c.LoadBytes(latin1, Reading::Strict, "t.ttml");
    EXPECT_EQ(c.InputEncoding().name, "ISO-8859-1");
    EXPECT_EQ(c.InputEncoding().source, Encoding::Source::Declared);
    c.settings.inputFormat = kTtml;
    c.settings.outputFormat = kWebVtt;
    // The reading uses the strict default.
    c.LiesDatei();
    // The parser decodes the document: the cue list holds UTF-8, so a character the
    // document's encoding cannot hold (it was a reference) reaches WebVTT.
    EXPECT_EQ(Lines(c.outdata), (Cues{"0", "1000", "caf\xC3\xA9 \xE2\x98\xBA"}));
    // BuildOutput turns the cue list into WebVTT lines in outdata, and the fourth of them is
    // expected to hold the cue's text in UTF-8.
    c.BuildOutput();
    EXPECT_EQ(Lines(c.outdata)[3], "caf\xC3\xA9 \xE2\x98\xBA");
  }
  {
    // A UTF-8 mark beats the declaration.
    Converter c;
    // The lone byte is swapped for the two-byte UTF-8 form of the same letter and a UTF-8 byte
    // order mark goes in front, so the bytes are UTF-8 while the declaration still names
    // ISO-8859-1; the cue must come out the same as above.
    c.LoadBytes("\xEF\xBB\xBF" + latin1.substr(0, latin1.find('\xE9')) + "\xC3\xA9" +
                    latin1.substr(latin1.find('\xE9') + 1),
                Reading::Strict, "t.ttml");
    c.settings.inputFormat = kTtml;
    c.LiesDatei();
    EXPECT_EQ(Lines(c.outdata), (Cues{"0", "1000", "caf\xC3\xA9 \xE2\x98\xBA"}));
  }
}

// The declaration's name is the file's bytes: where it is reported (here a reader forced on the
// document in the repair reading, which decodes it by the declaration), it is escaped and cut.
TEST(TtmlRead, DeclaredEncodingNameIsQuotedWhereItIsReported) {
  using namespace std::string_literals;
  // The name as the declaration spells it, and as the report must show it; an empty shown name
  // means no name may be reported as declared.
  const struct {
    std::string declared;
    std::string shown;
  } cases[] = {
      {"iso-8859-1", "ISO-8859-1"},
      {"windows-1251", "windows-1251"},
      // Control bytes make the declaration no XML: the document is no TTML then, and no name
      // is taken from it.
      {"UTF-\0\0\0\x7F"s
       "8",
       ""},
      {"X\x1B[2J", ""},
      {std::string(200, 'A'), std::string(79, 'A') + "…"},
  };
  for (const auto& c : cases) {
    Converter conv;
    // The repair reading is the one that writes the charset line into the report.
    conv.LoadBytes("<?xml version=\"1.0\" encoding=\"" + c.declared +
                       "\"?>\n<tt xmlns=\"http://www.w3.org/ns/ttml\"><body/></tt>\n",
                   Reading::Repair, "t.ttml");
    // The SubRip reader is forced on a TTML document, so the report says how the bytes were
    // decoded.
    conv.settings.inputFormat = kSubRip;
    conv.LiesDatei(Reading::Repair);
    const std::vector<std::string> report = conv.RepairReportLines();
    // Every case must leave at least one report line, even when no declared name is taken.
    ASSERT_FALSE(report.empty()) << c.shown;
    if (c.shown.empty()) {
      // Rejected names leave the first line without "(deklariert)", whatever else it says.
      EXPECT_EQ(report[0].find("(deklariert)"), std::string::npos) << report[0];
      continue;
    }
    EXPECT_EQ(report[0], "'t.ttml', Zeile 1: Zeichensatz: " + c.shown + " (deklariert)");
  }
}

// Detection must find tt as the first element of the prolog and in a timed text namespace or none;
// the same tag inside another root, a longer tag name, or a prefix bound elsewhere is not TTML.
TEST(TtmlDetect, FirstElementIsTtInATimedTextNamespace) {
  const struct {
    std::string text;
    bool ttml;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<?style x?>\n"
       "  <tt xmlns=\"http://www.w3.org/2006/10/ttaf1\">\n",
       true},
      {"<tt:tt xmlns:tt=\"http://www.w3.org/ns/ttml\" xml:lang=\"en\">", true},
      {"<tt\n  xml:lang=\"en\"\n  xmlns='http://www.w3.org/2006/04/ttaf1'>", true},
      {"<tt><body/></tt>", true},
      {"<!DOCTYPE tt [<!ENTITY a \"b\">]><tt xmlns=\"http://www.w3.org/ns/ttml\"/>", true},
      {"<tt xmlns=\"urn:other\">", false},
      {"<tt:tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:tt=\"urn:other\">", false},
      {"<html><tt>code</tt></html>", false},
      {"<ttx xmlns=\"http://www.w3.org/ns/ttml\">", false},
      {"<SAMI><BODY><tt>", false},
      // The prolog is read as far as it goes, a long comment or a document type included.
      {"<?xml version=\"1.0\"?>\n<!-- " + std::string(200000, 'x') +
           " -->\n<!DOCTYPE tt>\n<tt xmlns=\"http://www.w3.org/ns/ttml\">",
       true},
      {"<?xml version=\"1.0\"?>\n<!-- " + std::string(100000, 'x') + " -->\n<html>", false},
      {"<x:tt>", false},
  };
  // Each text is checked twice: by the TTML detector alone and by the general format detection in
  // the strict reading, which must choose TTML exactly when the detector does.
  for (const auto& c : cases) {
    LineBuffer lines;
    lines.LoadFromBytes(c.text);
    EXPECT_EQ(DetectTtml(lines), c.ttml) << c.text;
    EXPECT_EQ(DetectFormat(lines, Reading::Strict) == kTtml, c.ttml) << c.text;
  }
}

// ---- The timing model ------------------------------------------------------------------------

std::string TimedDoc(std::string_view body, std::string_view head = {},
                     std::string_view bodyAttributes = {}) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<tt xmlns=\"http://www.w3.org/ns/ttml\" "
         "xmlns:tts=\"http://www.w3.org/ns/ttml#styling\">\n"
         "<head>" +
         std::string(head) + "</head>\n<body" + std::string(bodyAttributes) + ">\n" +
         std::string(body) + "\n</body>\n</tt>\n";
}

// One timing rule: the document and the cue list both readings must give for it.
struct TimingCase {
  const char* name;
  std::string document;
  // Worked example for the first sequence case: "one" runs 0 to 2 s; "two" begins 1 s after that
  // end, at 3 s, and lasts 2 s to 5 s; "three" ends 1 s after 5 s, at 6 s.
  Cues cues;  // as the recommendation's rules give them
  // Why ttconv's SubRip is not compared; nullptr where it applies the rule.
  const char* notInTtconv = nullptr;
};

// A function-local static, so the table is built once on first use and both timing tests walk the
// same cases by reference.
const std::vector<TimingCase>& TimingCases() {
  static const std::vector<TimingCase> cases = {
      // A sequence: each child begins where the one before it ended, its begin and end count
      // from there.
      {"sequence_children_follow_each_other",
       TimedDoc("<div timeContainer=\"seq\"><p dur=\"2s\">one</p><p begin=\"1s\" dur=\"2s\">two</p>"
                "<p end=\"1s\">three</p></div>"),
       {"0", "2000", "one", "3000", "5000", "two", "5000", "6000", "three"}},
      {"sequence_on_the_body_times_its_divisions",
       TimedDoc("<div dur=\"2s\"><p>a</p></div><div begin=\"1s\" dur=\"1s\"><p>b</p></div>", {},
                " timeContainer=\"seq\""),
       {"0", "2000", "a", "3000", "4000", "b"}},
      {"sequence_on_a_paragraph_and_on_a_span",
       TimedDoc(
           "<div><p begin=\"1s\" end=\"9s\" timeContainer=\"seq\"><span dur=\"1s\">a</span> "
           "<span begin=\"1s\" dur=\"2s\">b</span></p>"
           "<p begin=\"10s\" end=\"20s\">x <span timeContainer=\"seq\"><span dur=\"1s\">a</span>"
           "<span dur=\"1s\">b</span></span></p></div>"),
       {"1000", "2000", "a", "3000", "5000", "b", "10000", "11000", "x a", "11000", "12000", "x b",
        "12000", "20000", "x"}},
      // An untimed child of a sequence lasts as long as its own timed content.
      {"untimed_child_of_a_sequence_at_its_start",
       TimedDoc("<div timeContainer=\"seq\"><div><p begin=\"1s\" end=\"2s\">b</p>"
                "<p begin=\"2s\" end=\"3s\">c</p></div><p dur=\"1s\">d</p></div>"),
       {"1000", "2000", "b", "2000", "3000", "c", "3000", "4000", "d"}},
      {"untimed_child_of_a_sequence_after_another",
       TimedDoc(
           "<div timeContainer=\"seq\"><p dur=\"1s\">a</p><div><p begin=\"1s\" end=\"2s\">b</p>"
           "<p begin=\"2s\" end=\"3s\">c</p></div><p dur=\"1s\">d</p></div>"),
       {"0", "1000", "a", "2000", "3000", "b", "3000", "4000", "c", "4000", "5000", "d"},
       "ttconv takes the division's end as the latest of its children's ends counted from its "
       "parent, not from itself: c is cut off and d begins at 3 s"},
      {"untimed_child_of_a_sequence_without_timed_content_takes_no_time",
       TimedDoc("<div timeContainer=\"seq\"><p dur=\"1s\">a</p><p>never</p><p dur=\"1s\">b</p>"
                "</div>"),
       {"0", "1000", "a", "1000", "2000", "b"},
       "ttconv gives the untimed paragraph no end and fails on the child after it"},
      // x ends with its division, whose end only its closing tells: its cue waits, and the
      // cues keep the document's order.
      {"untimed_text_waits_for_the_end_of_its_division",
       TimedDoc("<div timeContainer=\"seq\"><div><p>x</p><p begin=\"1s\" end=\"2s\">y</p></div>"
                "<p dur=\"1s\">z</p></div>"),
       {"0", "2000", "x", "1000", "2000", "y", "2000", "3000", "z"},
       "ttconv gives untimed text no end and fails on the child after it"},
      {"times_count_from_the_parent_in_both_containers",
       TimedDoc("<div begin=\"10s\" timeContainer=\"seq\"><p begin=\"1s\" dur=\"1s\">a</p>"
                "<p begin=\"1s\" dur=\"1s\">b</p></div>"
                "<div begin=\"20s\"><p begin=\"1s\" end=\"2s\">c</p></div>"),
       {"11000", "12000", "a", "13000", "14000", "b", "21000", "22000", "c"},
       "ttconv writes no cue for c, 21 s to 22 s"},
      {"parent_end_clips_a_sequence",
       TimedDoc("<div timeContainer=\"seq\" end=\"3s\"><p dur=\"2s\">a</p><p dur=\"2s\">b</p>"
                "<p dur=\"2s\">c</p></div>"),
       {"0", "2000", "a", "2000", "3000", "b"}},
      // Timed spans: one cue for each stretch in which the text stays the same; no empty line
      // at a cue's end.
      {"spans_split_a_paragraph",
       TimedDoc("<div><p begin=\"1s\" end=\"5s\">Hello <span begin=\"1s\">world</span><br/>"
                "<span begin=\"2s\" end=\"3s\">again</span></p></div>"),
       {"1000", "2000", "Hello", "2000", "3000", "Hello world", "3000", "4000",
        "Hello world<br>again", "4000", "5000", "Hello world"}},
      // Kept blanks stay in every stretch, collapsing ones collapse around what is missing.
      {"split_paragraph_keeps_its_blanks",
       TimedDoc("<div><p xml:space=\"preserve\" begin=\"0s\" end=\"2s\">  a <span begin=\"1s\">b"
                "</span> <span begin=\"1s\" end=\"2s\">c</span>\n  d</p>"
                "<p begin=\"2s\" end=\"4s\"> x  <span begin=\"1s\">y </span> <br/>"
                "<span end=\"1s\">z</span></p></div>"),
       {"0", "1000", "  a  <br>  d", "1000", "2000", "  a b c<br>  d", "2000", "3000", "x<br>z",
        "3000", "4000", "x y"}},
      {"styling_runs_close_in_each_cue",
       TimedDoc("<div><p begin=\"0s\" end=\"2s\"><span tts:fontStyle=\"italic\">a <span "
                "begin=\"1s\">b</span></span> c</p></div>"),
       {"0", "1000", "<i>a </i>c", "1000", "2000", "<i>a b</i> c"},
       "ttconv's SubRip carries no italics"},
      // set switches display and visibility for its interval; display="none" anywhere above
      // hides, visibility is inherited and can be set back.
      {"set_switches_display",
       TimedDoc("<div><p begin=\"0s\" end=\"6s\" tts:display=\"none\">"
                "<set begin=\"1s\" end=\"3s\" tts:display=\"auto\"/>shown</p></div>"),
       {"1000", "3000", "shown"}},
      {"set_switches_display_off",
       TimedDoc("<div><p begin=\"6s\" end=\"9s\"><set begin=\"1s\" dur=\"1s\" "
                "tts:display=\"none\"/>gap</p></div>"),
       {"6000", "7000", "gap", "8000", "9000", "gap"},
       "ttconv's SubRip shows the paragraph throughout"},
      {"set_switches_visibility",
       TimedDoc("<div><p begin=\"0s\" end=\"3s\"><set begin=\"1s\" dur=\"1s\" "
                "tts:visibility=\"hidden\"/>gap</p></div>"),
       {"0", "1000", "gap", "2000", "3000", "gap"},
       "ttconv's SubRip shows hidden text"},
      {"display_none_on_the_paragraph_an_ancestor_or_a_style",
       TimedDoc("<div style=\"hid\"><p begin=\"0s\" end=\"1s\">never</p></div>"
                "<div><p begin=\"1s\" end=\"2s\" tts:display=\"none\">no</p>"
                "<p begin=\"2s\" end=\"3s\">yes</p></div>",
                "<styling><style xml:id=\"hid\" tts:display=\"none\"/></styling>"),
       {"2000", "3000", "yes"}},
      {"visibility_inherited_and_set_back",
       TimedDoc("<div tts:visibility=\"hidden\"><p begin=\"3s\" end=\"4s\">hid</p>"
                "<p begin=\"4s\" end=\"5s\" tts:visibility=\"visible\">vis</p></div>"),
       {"4000", "5000", "vis"},
       "ttconv's SubRip shows hidden text"},
      // A timed region limits its paragraphs, and gives an untimed one its times.
      {"timed_region",
       TimedDoc("<div><p region=\"r\">untimed</p><p region=\"late\" begin=\"5s\" end=\"9s\">"
                "clipped</p></div>",
                "<layout><region xml:id=\"r\" begin=\"2s\" end=\"4s\"/>"
                "<region xml:id=\"late\" begin=\"6s\" end=\"8s\"/></layout>"),
       {"2000", "4000", "untimed", "6000", "8000", "clipped"}},
  };
  return cases;
}

// Timing must not depend on the reading: no failure, the same cues, and an empty repair report in
// both.
TEST(TtmlTiming, EveryRuleInBothReadings) {
  for (const TimingCase& c : TimingCases()) {
    for (Reading reading : {Reading::Strict, Reading::Repair}) {
      const Read r = ReadDocument(c.document, reading);
      EXPECT_EQ(r.failure, "") << c.name;
      EXPECT_EQ(r.cues, c.cues) << c.name;
      EXPECT_EQ(r.report, std::vector<std::string>()) << c.name;
    }
  }
}

// ttconv's SubRip, read back with our SubRip reader; the same text in touching cues is one cue
// (ttconv cuts at every change anywhere in the document).
Cues TtconvCues(const std::string& srt) {
  // The SubRip file ttconv wrote is read like any other SubRip file, so both sides end up as the
  // same kind of cue list.
  Converter c;
  c.LoadBytes(srt, Reading::Strict, "t.srt");
  c.settings.inputFormat = kSubRip;
  c.LiesDatei(Reading::Strict);
  const Cues lines = Lines(c.outdata);
  Cues merged;
  // Walks the cues three lines at a time; a trailing group of fewer than three lines is ignored.
  for (size_t k = 0; k + 2 < lines.size(); k += 3) {
    // When the last kept cue ends where this one begins and has the same text, its end moves to
    // this cue's end: 1000 to 2000 "a" followed by 2000 to 3000 "a" becomes one cue from 1000 to
    // 3000.
    if (!merged.empty() && merged[merged.size() - 2] == lines[k] && merged.back() == lines[k + 2]) {
      merged[merged.size() - 2] = lines[k + 1];
      continue;
    }
    merged.insert(merged.end(), {lines[k], lines[k + 1], lines[k + 2]});
  }
  return merged;
}

TEST(TtmlTiming, TtconvShowsTheSame) {
  // Skipped unless the ttconv command runs and exits with status zero.
  if (std::system("ttconv --help >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ttconv is missing (Debian package python3-ttconv): nothing was compared";
  }
  TempDir dir;
  int n = 0;
  for (const TimingCase& c : TimingCases()) {
    // The cases ttconv does not apply say why in the table.
    if (c.notInTtconv != nullptr) continue;
    // Each case gets its own numbered input and output file in the temporary directory.
    const std::string in = dir.Path("t" + std::to_string(++n) + ".ttml");
    const std::string out = dir.Path("t" + std::to_string(n) + ".srt");
    // Written in binary mode so the document's bytes and line ends reach ttconv unchanged.
    std::ofstream(in, std::ios::binary) << c.document;
    // The paths are quoted with single quotes, and ttconv's own output is discarded.
    const std::string command = "ttconv convert -i '" + in + "' -o '" + out + "' >/dev/null 2>&1";
    // A conversion failure stops the test, because the output file would have nothing to compare.
    ASSERT_EQ(std::system(command.c_str()), 0) << c.name;
    EXPECT_EQ(TtconvCues(ReadFile(out)), c.cues) << c.name;
  }
}

// Each case must fail the strict reading with the given message, or not at all when it is empty,
// while the repair reading leaves out the faulty part and reports it in exactly one line.
TEST(TtmlTiming, WrongTimingFailsTheStrictReadingAndIsReportedInTheRepairReading) {
  const struct {
    const char* name;
    std::string document;
    // The repair reading must always read without failure.
    std::string failure;  // of the strict reading
    Cues repaired;
    std::string report;
  } cases[] = {
      {"span_ending_before_it_begins",
       TimedDoc("<div><p><span begin=\"1s\" end=\"3s\">a</span>\n"
                "<span begin=\"5s\" end=\"4s\">b</span></p></div>"),
       "Zeile 6: Ende '4s' liegt vor dem Beginn '5s'",
       {"1000", "3000", "a"},
       "'t.ttml', Zeile 6: Ende '4s' liegt vor dem Beginn '5s', span-Element ausgelassen"},
      // The next child of the sequence would begin before this one: it begins where this one
      // began instead.
      {"sequence_child_ending_before_it_begins",
       TimedDoc("<div timeContainer=\"seq\"><p dur=\"1s\">a</p>\n<p begin=\"2s\" end=\"1s\">bad</p>"
                "<p dur=\"1s\">b</p></div>"),
       "Zeile 6: Ende '1s' liegt vor dem Beginn '2s'",
       {"0", "1000", "a", "3000", "4000", "b"},
       "'t.ttml', Zeile 6: Ende '1s' liegt vor dem Beginn '2s', Absatz ausgelassen"},
      {"division_ending_before_it_begins",
       TimedDoc("<div begin=\"5s\" end=\"00:00:02\"><p begin=\"0s\" end=\"1s\">gone</p></div>\n"
                "<div><p begin=\"1s\" end=\"2s\">kept</p></div>"),
       "Zeile 5: Ende '00:00:02' liegt vor dem Beginn '5s'",
       {"1000", "2000", "kept"},
       "'t.ttml', Zeile 5: Ende '00:00:02' liegt vor dem Beginn '5s', Abschnitt ausgelassen"},
      {"set_ending_before_it_begins",
       TimedDoc("<div><p begin=\"0s\" end=\"4s\">\n<set begin=\"3s\" end=\"1s\" "
                "tts:visibility=\"hidden\"/>all</p></div>"),
       "Zeile 6: Ende '1s' liegt vor dem Beginn '3s'",
       {"0", "4000", "all"},
       "'t.ttml', Zeile 6: Ende '1s' liegt vor dem Beginn '3s', set-Element ausgelassen"},
      {"region_with_an_unreadable_time",
       TimedDoc("<div><p region=\"r\" begin=\"0s\" end=\"2s\">all</p></div>",
                "<layout>\n<region xml:id=\"r\" begin=\"3,5s\"/></layout>"),
       "Zeile 4: '3,5s' ist keine gültige Zeit",
       {"0", "2000", "all"},
       "'t.ttml', Zeile 4: '3,5s' ist keine gültige Zeit, Zeiten des Bereichs nicht beachtet"},
      // Untimed text outside a timed region still has no end.
      {"untimed_paragraph_outside_a_timed_region",
       TimedDoc("<div><p region=\"other\">\nno end</p><p region=\"r\">in r</p></div>",
                "<layout><region xml:id=\"r\" begin=\"1s\" end=\"2s\"/></layout>"),
       "",
       {"1000", "2000", "in r"},
       "'t.ttml', Zeile 5: Absatz ohne Ende ausgelassen"},
  };
  // The strict reading's cues are not compared, only its failure text.
  for (const auto& c : cases) {
    const Read strict = ReadDocument(c.document);
    EXPECT_EQ(strict.failure, c.failure) << c.name;
    const Read repaired = ReadDocument(c.document, Reading::Repair);
    EXPECT_EQ(repaired.failure, "") << c.name;
    EXPECT_EQ(repaired.cues, c.repaired) << c.name;
    // A vector of one line, so any further report line also fails the case.
    EXPECT_EQ(repaired.report, std::vector<std::string>{c.report}) << c.name;
  }
}

// ---- Writing ---------------------------------------------------------------------------------

// A second XML parser checks what we write: the root is tt in the TTML namespace, every p has
// begin before end, and the times are as written. Prints "begin end text" per p.
constexpr const char* kPythonCheck = R"PY(
import sys, xml.etree.ElementTree as ET
ns = '{http://www.w3.org/ns/ttml}'
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == ns + 'tt', root.tag
assert root.get('{http://www.w3.org/XML/1998/namespace}lang') is not None
def ms(t):
    h, m, s = t.split(':')
    return (int(h) * 3600 + int(m) * 60) * 1000 + round(float(s) * 1000)
for p in root.iter(ns + 'p'):
    b, e = p.get('begin'), p.get('end')
    assert len(b.split('.')[1]) == 3 and len(e.split('.')[1]) == 3, (b, e)
    assert ms(b) < ms(e), (b, e)
    print(b, e, ''.join(p.itertext()).encode('utf-8').hex())
)PY";

// True when python3 can import its standard XML parser; the output is discarded.
bool HavePython() {
  return std::system("python3 -c 'import xml.etree.ElementTree' >/dev/null 2>&1") == 0;
}

// The script is written next to the checked file with ".py" appended, and its error output is
// merged into the returned text so a failed assertion shows in the test message; status gets
// pclose's result, zero when the script exits cleanly.
std::string RunPython(const std::string& file, int& status) {
  const std::string script = file + ".py";
  std::ofstream(script) << kPythonCheck;
  const std::string command = "python3 " + script + " " + file + " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

// Two lowercase hex digits per byte, high half first, as Python's bytes.hex() writes them: "A",
// byte 0x41, gives "41"; the byte is read as unsigned char so the shift cannot carry a sign.
std::string Hex(std::string_view s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char ch : s) {
    out.push_back(digits[ch >> 4]);
    out.push_back(digits[ch & 15]);
  }
  return out;
}

// Each case writes a prepared cue list as TTML, reads the file back with our reader and, when
// python3 is present, checks it again with the script above.
TEST(TtmlWrite, EveryDocumentReadsBackWithOurReaderAndASecondParser) {
  struct WriteCase {
    // Three lines per cue, put into outdata as if the SubRip reader had read them.
    Cues written;       // the cue list we write (as another format's reader left it)
    // Crossed tags come back closed and reopened: "<i>a<b>b</i>c</b>" turns into
    // "<i>a<b>b</b></i><b>c</b>", and tags with no TTML equivalent are dropped while their text
    // stays.
    Cues readBack;      // what our reader makes of the document
    // Text only, with every tag and line break gone, as Python's itertext joins it.
    std::string shown;  // the text a second parser sees in the last p
  };
  const WriteCase cases[] = {
      {{"1000", "3520", "Hello,<br>world!", "3600040", "3602000", "Last <i>one</i>"},
       {"1000", "3520", "Hello,<br>world!", "3600040", "3602000", "Last <i>one</i>"},
       "Last one"},
      {{"0", "1", "<i>it</i> & <b>bold</b><br><u>under</u> <font color=\"#00ff00\">green</font>"},
       {"0", "1",
        "<i>it</i> &amp; <b>bold</b><br><u>under</u> <font color=\"#00ff00\">green</font>"},
       "it & boldunder green"},
      // Tags that cross, a font tag without colour, tags TTML has no word for.
      {{"5", "9", "<i>a<b>b</i>c</b> <font face=\"Arial\">d</font> <c.x>e</c> {Y:i}f"},
       {"5", "9", "<i>a<b>b</b></i><b>c</b> d e {Y:i}f"},
       "abc d e {Y:i}f"},
      // A closing tag with blanks inside closes; a colour of another attribute is no colour.
      {{"5", "9", "<i>a</ i >b <font bgcolor=\"#123456\">c</font><BR>d"},
       {"5", "9", "<i>a</i>b c<br>d"},
       "ab cd"},
      // Characters XML cannot hold, bytes that are no UTF-8, markup characters, references.
      {{"2147483000", "2147483647", "bell\x07 \xFF < b > c &amp; &#65; &nbsp;x &bogus;"},
       {"2147483000", "2147483647",
        "bell\xEF\xBF\xBD \xEF\xBF\xBD &lt; b &gt; c &amp; A \xC2\xA0x &amp;bogus;"},
       "bell\xEF\xBF\xBD \xEF\xBF\xBD < b > c & A \xC2\xA0x &bogus;"},
      // Blanks the default handling would change are preserved.
      {{"10", "20", "  two  blanks <br>\tand a tab "},
       {"10", "20", "  two  blanks <br>\tand a tab "},
       "  two  blanks \tand a tab "},
  };
  // Checked once, so a missing python3 only skips the second parser and the read-back checks still
  // run.
  const bool python = HavePython();
  TempDir dir;
  int n = 0;
  for (const WriteCase& c : cases) {
    // Every failure in the loop is labelled with the case's first text line.
    SCOPED_TRACE(c.written[2]);
    Converter writer;
    // Clear first, then append, so outdata holds exactly this case's lines.
    writer.outdata.Clear();
    for (const std::string& line : c.written) writer.outdata.AppendLine(line);
    // The input format tells the writer which reader left the cue list; the output format selects
    // TTML.
    writer.settings.inputFormat = kSubRip;
    writer.settings.outputFormat = kTtml;
    const std::string file = dir.Path("w" + std::to_string(++n) + ".ttml");
    writer.schreibdatei(file);
    const std::string document = ReadFile(file);
    // The declaration must name UTF-8 and end with CRLF, with the tt start tag following it.
    EXPECT_TRUE(document.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tt "));
    const Read r = ReadDocument(document);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(r.cues, c.readBack);
    // Without python3, the cases end after the read-back check.
    if (!python) continue;
    int status = 0;
    const std::string out = RunPython(file, status);
    // A nonzero status means an assertion in the script failed or the file would not parse, and
    // its output holds the reason.
    ASSERT_EQ(status, 0) << out;
    // The times as written, and the text the other parser sees in the last paragraph.
    std::vector<std::string> lines;
    // Splits the script's output at each newline; anything after the last newline is not kept.
    for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) {
      lines.push_back(out.substr(at, nl - at));
    }
    // The script prints one line per p and the cue list has three lines per cue, so the counts
    // must match.
    ASSERT_EQ(lines.size() * 3, c.readBack.size()) << out;
    for (size_t k = 0; k < lines.size(); ++k) {
      // PutClockTime writes hours, minutes, seconds and milliseconds with '.' before the
      // milliseconds and returns the position after the last character, where the zero goes.
      char b[32], e[32];
      *PutClockTime(b, StrToInt(c.readBack[3 * k]), '.') = 0;
      *PutClockTime(e, StrToInt(c.readBack[3 * k + 1]), '.') = 0;
      // Each printed line must start with the begin and end the writer was expected to write,
      // followed by a blank.
      EXPECT_TRUE(lines[k].starts_with(std::string(b) + " " + e + " ")) << lines[k];
    }
    // The hex text holds no blanks, so the last blank in the line starts it, even when the
    // paragraph's own text has blanks.
    EXPECT_EQ(lines.back().substr(lines.back().rfind(' ') + 1), Hex(c.shown));
  }
  // Skipped only after every case has run, so the skip notice does not hide the read-back results.
  if (!python) GTEST_SKIP() << "python3 is missing: the second parser was not run";
}

// A cue that begins before zero is written as beginning at zero, with its end unchanged.
TEST(TtmlWrite, TimesBelowZeroAreWrittenAsZero) {
  Converter c;
  // Writes one cue from -500 to 1500 ms as TTML and returns the written lines.
  const auto out = testing::WriteCues(c, kTtml, {"-500", "1500", "early"});
  // The paragraph is expected as the fourth line from the end, indented six blanks, with both
  // times in clock form with milliseconds.
  EXPECT_EQ(out[out.size() - 4], "      <p begin=\"00:00:00.000\" end=\"00:00:01.500\">early</p>");
}

}  // namespace
}  // namespace velmora
