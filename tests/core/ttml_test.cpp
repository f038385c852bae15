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
  const char* text;
  TtmlRates rates;
  std::optional<long double> ms;  // nothing: the expression cannot be read
};

TtmlRates Rates(std::string_view frameRate, std::string_view multiplier = {},
                std::string_view subFrameRate = {}, std::string_view tickRate = {}) {
  return TtmlRatesOf(frameRate, multiplier, subFrameRate, tickRate);
}

TEST(TtmlTime, EveryFormWithItsRates) {
  const TtmlRates none = Rates({});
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
  for (const TimeCase& c : cases) {
    const auto ms = ParseTtmlTime(c.text, c.rates);
    ASSERT_EQ(ms.has_value(), c.ms.has_value()) << c.text;
    if (ms) {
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

struct Read {
  Cues cues;
  std::string failure;
  std::vector<std::string> report;
};

Read ReadDocument(std::string_view document, Reading reading = Reading::Strict) {
  Converter c;
  c.LoadBytes(std::string(document), reading, "t.ttml");
  c.settings.inputFormat = kTtml;
  Read r;
  try {
    c.LiesDatei(reading);
  } catch (const Failure& f) {
    r.failure = f.Message();
  }
  r.cues = Lines(c.outdata);
  r.report = c.RepairReportLines();
  return r;
}

struct ReadCase {
  const char* name;
  std::string document;
  Cues cues;
};

TEST(TtmlRead, TimingStylesWhiteSpaceAndNamespaces) {
  const std::string styles =
      "<styling><style xml:id=\"it\" tts:fontStyle=\"italic\"/>"
      "<style xml:id=\"bi\" style=\"it\" tts:fontWeight=\"bold\"/>"
      "<style xml:id=\"loop\" style=\"loop\" tts:textDecoration=\"underline\"/></styling>";
  // Forty styles, each naming the next four times: s0 is reached by 4^n paths to s(n). The cut
  // that keeps a circle finite stays where it was: from s0, s32 still sets bold and s33 (depth
  // 33) no longer underlines; from s20, both do, and so does s39.
  std::string chain = "<styling>";
  for (int i = 0; i < 40; ++i) {
    const std::string next = " s" + std::to_string(i + 1);
    chain +=
        "<style xml:id=\"s" + std::to_string(i) + "\" style=\"" + next + next + next + next + "\"";
    if (i == 1) chain += " tts:fontStyle=\"italic\"";
    if (i == 2) chain += " tts:fontStyle=\"normal\"";
    if (i == 32) chain += " tts:fontWeight=\"bold\"";
    if (i == 33) chain += " tts:textDecoration=\"underline\"";
    if (i == 39) chain += " tts:color=\"#ff0000\"";
    chain += "/>";
  }
  chain += "</styling>";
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
      {"paragraph_timed_only_through_its_spans",
       Doc("<div><p><span begin=\"1s\" end=\"2s\">a</span> <span begin=\"3s\" end=\"4s\">b"
           "</span></p></div>"),
       {"1000", "4000", "a b"}},
      {"span_ending_before_it_begins_shows_nothing",
       Doc("<div><p><span begin=\"1s\" end=\"3s\">a</span><span begin=\"5s\" end=\"4s\">b</span>"
           "</p></div>"),
       {"1000", "3000", "a"}},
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
  for (const ReadCase& c : cases) {
    const Read r = ReadDocument(c.document);
    EXPECT_EQ(r.failure, "") << c.name;
    EXPECT_EQ(r.cues, c.cues) << c.name;
  }
}

TEST(TtmlRead, RefusalsNameTheirLine) {
  const std::string root = "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>";
  const std::string end = "</div></body></tt>\n";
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
  for (const auto& c : cases) {
    for (Reading reading : {Reading::Strict, Reading::Repair}) {
      const Read r = ReadDocument(c.document, reading);
      // The repair reading leaves out a paragraph whose time it cannot read; everything else
      // fails both readings alike.
      if (reading == Reading::Repair && std::string_view(c.name).starts_with("unreadable")) {
        continue;
      }
      EXPECT_TRUE(r.failure.starts_with(c.message)) << c.name << ": " << r.failure;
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
  EXPECT_EQ(r.failure, "");
  EXPECT_EQ(r.cues, (Cues{"1000", "2000", "kept", "9000", "10000", "last"}));
  EXPECT_EQ(r.report,
            (std::vector<std::string>{
                "'t.ttml', Zeile 6: '00:00:03,000' ist keine gültige Zeit, Absatz ausgelassen",
                "'t.ttml', Zeile 7: 'x' ist keine gültige Zeit, Absatz ausgelassen",
                "'t.ttml', Zeile 8: '1..5s' ist keine gültige Zeit, Abschnitt ausgelassen",
                "'t.ttml', Zeile 9: '' ist keine gültige Zeit, Absatz ausgelassen"}));
}

TEST(TtmlRead, TheDeclarationDecidesTheEncodingAfterAMark) {
  // "é" in ISO-8859-1, which detection alone might take for another code page.
  const std::string latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
      "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>"
      "<p begin=\"0s\" end=\"1s\">caf\xE9 &#x263A;</p></div></body></tt>\n";
  {
    Converter c;
    c.LoadBytes(latin1, Reading::Strict, "t.ttml");
    EXPECT_EQ(c.InputEncoding().name, "ISO-8859-1");
    EXPECT_EQ(c.InputEncoding().source, Encoding::Source::Declared);
    c.settings.inputFormat = kTtml;
    c.settings.outputFormat = kWebVtt;
    c.LiesDatei();
    // The parser decodes the document: the cue list holds UTF-8, so a character the
    // document's encoding cannot hold (it was a reference) reaches WebVTT.
    EXPECT_EQ(Lines(c.outdata), (Cues{"0", "1000", "caf\xC3\xA9 \xE2\x98\xBA"}));
    c.BuildOutput();
    EXPECT_EQ(Lines(c.outdata)[3], "caf\xC3\xA9 \xE2\x98\xBA");
  }
  {
    // A UTF-8 mark beats the declaration.
    Converter c;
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
    conv.LoadBytes("<?xml version=\"1.0\" encoding=\"" + c.declared +
                       "\"?>\n<tt xmlns=\"http://www.w3.org/ns/ttml\"><body/></tt>\n",
                   Reading::Repair, "t.ttml");
    conv.settings.inputFormat = kSubRip;
    conv.LiesDatei(Reading::Repair);
    const std::vector<std::string> report = conv.RepairReportLines();
    ASSERT_FALSE(report.empty()) << c.shown;
    if (c.shown.empty()) {
      EXPECT_EQ(report[0].find("(deklariert)"), std::string::npos) << report[0];
      continue;
    }
    EXPECT_EQ(report[0], "'t.ttml', Zeile 1: Zeichensatz: " + c.shown + " (deklariert)");
  }
}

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
  for (const auto& c : cases) {
    LineBuffer lines;
    lines.LoadFromBytes(c.text);
    EXPECT_EQ(DetectTtml(lines), c.ttml) << c.text;
    EXPECT_EQ(DetectFormat(lines, Reading::Strict) == kTtml, c.ttml) << c.text;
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

bool HavePython() {
  return std::system("python3 -c 'import xml.etree.ElementTree' >/dev/null 2>&1") == 0;
}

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

std::string Hex(std::string_view s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char ch : s) {
    out.push_back(digits[ch >> 4]);
    out.push_back(digits[ch & 15]);
  }
  return out;
}

TEST(TtmlWrite, EveryDocumentReadsBackWithOurReaderAndASecondParser) {
  struct WriteCase {
    Cues written;       // the cue list we write (as another format's reader left it)
    Cues readBack;      // what our reader makes of the document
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
  const bool python = HavePython();
  TempDir dir;
  int n = 0;
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.written[2]);
    Converter writer;
    writer.outdata.Clear();
    for (const std::string& line : c.written) writer.outdata.AppendLine(line);
    writer.settings.inputFormat = kSubRip;
    writer.settings.outputFormat = kTtml;
    const std::string file = dir.Path("w" + std::to_string(++n) + ".ttml");
    writer.schreibdatei(file);
    const std::string document = ReadFile(file);
    EXPECT_TRUE(document.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tt "));
    const Read r = ReadDocument(document);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(r.cues, c.readBack);
    if (!python) continue;
    int status = 0;
    const std::string out = RunPython(file, status);
    ASSERT_EQ(status, 0) << out;
    // The times as written, and the text the other parser sees in the last paragraph.
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) {
      lines.push_back(out.substr(at, nl - at));
    }
    ASSERT_EQ(lines.size() * 3, c.readBack.size()) << out;
    for (size_t k = 0; k < lines.size(); ++k) {
      char b[32], e[32];
      *PutClockTime(b, StrToInt(c.readBack[3 * k]), '.') = 0;
      *PutClockTime(e, StrToInt(c.readBack[3 * k + 1]), '.') = 0;
      EXPECT_TRUE(lines[k].starts_with(std::string(b) + " " + e + " ")) << lines[k];
    }
    EXPECT_EQ(lines.back().substr(lines.back().rfind(' ') + 1), Hex(c.shown));
  }
  if (!python) GTEST_SKIP() << "python3 is missing: the second parser was not run";
}

TEST(TtmlWrite, TimesBelowZeroAreWrittenAsZero) {
  Converter c;
  const auto out = testing::WriteCues(c, kTtml, {"-500", "1500", "early"});
  EXPECT_EQ(out[out.size() - 4], "      <p begin=\"00:00:00.000\" end=\"00:00:01.500\">early</p>");
}

}  // namespace
}  // namespace velmora
