// Both readings over small files of each kind seen in the wild: the strict reading as it has
// always been (cues or its failure), the repair reading with its cues and its report.
#include "core/repair.h"

#include <gtest/gtest.h>

#include "core/converter.h"
#include "core/failure.h"
#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/substation.h"
#include "core/formats/subviewer.h"
#include "core/formats/webvtt.h"
#include "tests/core/format_test_util.h"

namespace velmora {
namespace {

using testing::Lines;
using V = std::vector<std::string>;

// The outcome of one reading. On a Failure only the message is set; otherwise the cue list and
// report lines are set and failure stays empty.
struct Reading {
  V cues;               // the cue list, three lines a cue
  std::string failure;  // or the failure's message
  V report;             // the repair report, without the file name
};

// Reads the text on a fresh Converter whose input is named "in", so messages quote that name.
// fpsGiven marks inputFps as given, which decides whether a MicroDVD rate line may replace it.
// Report lines lose their first 6 characters, "'in', ", leaving the line number and the message.
Reading Read(FormatCode format, std::string_view text, bool repair, double inputFps = 25,
             bool fpsGiven = false, const std::string& samiClass = "") {
  Converter c;
  c.inputPath = "in";
  c.readOptions.languageClass = samiClass;
  c.readOptions.inputFpsGiven = fpsGiven;
  c.settings.inputFps = inputFps;
  c.settings.inputFormat = format;
  c.indata.SetText(text);
  Reading r;
  try {
    // Qualified to name the library's reading mode, which this file's struct Reading would
    // otherwise hide.
    c.LiesDatei(repair ? velmora::Reading::Repair : velmora::Reading::Strict);
  } catch (const Failure& f) {
    r.failure = f.Message();
    return r;
  }
  r.cues = Lines(c.outdata);
  for (const auto& line : c.RepairReportLines()) r.report.push_back(line.substr(6));
  return r;
}

// The strict reading's failure on a file that no detection rule took for SubRip.
std::string NotRecognised(const std::string& failure) {
  return failure + " (Zeile 2); das Format der Datei in ist nicht erkannt";
}

struct Case {
  const char* name;
  FormatCode format;
  std::string text;
  Reading strict;
  Reading repaired;
};

// Reads the same text strictly and with repair on separate converters. A strict reading must
// produce no report lines, whether it fails or not.
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  const Reading strict = Read(c.format, c.text, false);
  EXPECT_EQ(strict.failure, c.strict.failure);
  EXPECT_EQ(strict.cues, c.strict.cues);
  EXPECT_TRUE(strict.report.empty());
  const Reading repaired = Read(c.format, c.text, true);
  EXPECT_EQ(repaired.failure, c.repaired.failure);
  EXPECT_EQ(repaired.cues, c.repaired.cues);
  EXPECT_EQ(repaired.report, c.repaired.report);
}

TEST(RepairReading, SubRip) {
  // A time line without an end ends at the next cue's start, 7000 to 9000. For the last cue it
  // ends five seconds later, 9000 + 5000 = 14000. The strict reading keeps a line of control bytes
  // as text, while repair drops it.
  const Case cases[] = {
      {"a short end field is read as milliseconds",
       kSubRip,
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
       "2\r\n00:05:00,000 --> 00:05:01,77 \r\nB\r\n",
       {{}, "'77 ' ist kein gültiger Integerwert", {}},
       {{"1000", "2000", "A", "300000", "301077", "B"},
        "",
        {"Zeile 6: Zeitzeile '00:05:00,000 --> 00:05:01,77' gelesen als 00:05:00,000 --> "
         "00:05:01,077"}}},
      {"long, short and missing fields",
       kSubRip,
       "1\r\n00:00:013,567 --> 00:00:14,000\r\nA\r\n\r\n"
       "2\r\n0:00:20 --> 0:00:25\r\nB\r\n\r\n"
       "3\r\n00:30,000 --> 00:31,000\r\nC\r\n",
       {{}, NotRecognised("',56' ist kein gültiger Integerwert"), {}},
       {{"13567", "14000", "A", "20000", "25000", "B", "30000", "31000", "C"},
        "",
        {"Zeile 2: Zeitzeile '00:00:013,567 --> 00:00:14,000' gelesen als 00:00:13,567 --> "
         "00:00:14,000",
         "Zeile 6: Zeitzeile '0:00:20 --> 0:00:25' gelesen als 00:00:20,000 --> 00:00:25,000",
         "Zeile 10: Zeitzeile '00:30,000 --> 00:31,000' gelesen als 00:00:30,000 --> "
         "00:00:31,000"}}},
      {"no numbers, blank lines before and between cues",
       kSubRip,
       "\r\n\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n\r\n\r\n"
       "00:00:03,000 --> 00:00:04,000\r\nB\r\nC\r\n",
       {{}, NotRecognised("'' ist kein gültiger Integerwert"), {}},
       {{"1000", "2000", "A", "3000", "4000", "B<br>C"}, "", {}}},
      {"a garbled cue among good ones is skipped, the text around it stays",
       kSubRip,
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
       "2\r\n0x:zz --> xx\r\nwww.example.com\r\n\r\n"
       "3\r\n00:00:05,000 --> 00:00:06,000\r\nB\r\n",
       {{}, "'0x' ist kein gültiger Integerwert", {}},
       {{"1000", "2000", "A", "5000", "6000", "B"},
        "",
        {"Zeile 6: Zeitzeile '0x:zz --> xx' nicht lesbar, Untertitel ausgelassen"}}},
      {"a cue without time line, a blank line inside a text, a negative time",
       kSubRip,
       "7\r\n-00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\nA2\r\n\r\n"
       "8\r\nlost text\r\n\r\n"
       "9\r\n00:00:05,000 --> 00:00:06,000\r\nB\r\n",
       {{}, NotRecognised("':0' ist kein gültiger Integerwert"), {}},
       {{"0", "2000", "A<br>A2", "5000", "6000", "B"},
        "",
        {"Zeile 4: Leerzeile im Text ausgelassen",
         "Zeile 2: Zeitzeile '-00:00:01,000 --> 00:00:02,000' gelesen als -00:00:01,000 --> "
         "00:00:02,000",
         "Zeile 2: negative Zeit auf 0 gesetzt",
         "Zeile 7: Untertitel ohne Zeitzeile ausgelassen"}}},
      {"damaged arrows and time lines without an end",
       kSubRip,
       "1\r\n00:00:01,000 - > 00:00:02,000\r\nA\r\n\r\n"
       "2\r\n00:00:03,000 ->00:00:04,000\r\nB -> C\r\n\r\n"
       "3\r\n00:00:05,000 \xE2\x80\x94> 00:00:06,000\r\nD\r\n\r\n"
       "4\r\n00:00:07,000 -->\r\nE\r\n\r\n"
       "5\r\n00:00:09,000 -->  \r\nF\r\n",
       {{}, "':0' ist kein gültiger Integerwert", {}},
       {{"1000", "2000", "A", "3000", "4000", "B -> C", "5000", "6000", "D", "7000", "9000", "E",
         "9000", "14000", "F"},
        "",
        {"Zeile 2: Zeitzeile '00:00:01,000 - > 00:00:02,000' gelesen als 00:00:01,000 --> "
         "00:00:02,000",
         "Zeile 6: Zeitzeile '00:00:03,000 ->00:00:04,000' gelesen als 00:00:03,000 --> "
         "00:00:04,000",
         "Zeile 10: Zeitzeile '00:00:05,000 \xE2\x80\x94> 00:00:06,000' gelesen als "
         "00:00:05,000 --> 00:00:06,000",
         "Zeile 14: Zeitzeile '00:00:07,000 -->' gelesen als 00:00:07,000 --> 00:00:09,000, ohne "
         "Endzeit: endet, wo der nächste beginnt",
         "Zeile 18: Zeitzeile '00:00:09,000 -->' gelesen als 00:00:09,000 --> 00:00:14,000, ohne "
         "Endzeit: 5 Sekunden lang gezeigt"}}},
      {"a text line of control bytes is dropped and said",
       kSubRip,
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n" + std::string("\0\x01\0", 3) +
           "\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nB\r\n",
       {{"1000", "2000", "A<br>" + std::string("\0\x01\0", 3), "3000", "4000", "B"}, "", {}},
       {{"1000", "2000", "A", "3000", "4000", "B"},
        "",
        {"Zeile 4: Zeile aus Steuerzeichen ausgelassen"}}},
      {"a well-formed file reads the same in both readings",
       kSubRip,
       "1\r\n00:00:01,000 --> 00:00:02,500\r\nA\r\nB\r\n\r\n2\r\n00:01:00,040 --> "
       "00:01:02,000\r\nC\r\n",
       {{"1000", "2500", "A<br>B", "60040", "62000", "C"}, "", {}},
       {{"1000", "2500", "A<br>B", "60040", "62000", "C"}, "", {}}},
  };
  for (const Case& c : cases) Check(c);
}

// The strict reading takes the header-less look-alike lines as plain lines without failing. Repair
// keeps three-digit fractions to the millisecond, 4.005 giving 4005. Seven digits are cut, not
// rounded, so .9999999 gives 2999 rather than 3000. A text over two lines becomes one cue with
// <br>, and a file in the format's own form reads alike both ways.
TEST(RepairReading, SubViewer) {
  const Case cases[] = {
      {"look-alike time lines with one-digit hours and three-digit fractions",
       kSubViewer,
       "0:00:01.500,0:00:02.250\r\nA\r\n\r\n0:00:03.000,0:00:04.005\r\nB\r\n",
       {{"0:00:01.500,0:00:02.250", "A", "0:00:03.000,0:00:04.005", "B"}, "", {}},
       {{"1500", "2250", "A", "3000", "4005", "B"},
        "",
        {"Zeile 1: Zeitzeile '0:00:01.500,0:00:02.250' gelesen als 00:00:01.50,00:00:02.25",
         "Zeile 4: Zeitzeile '0:00:03.000,0:00:04.005' gelesen als 00:00:03.00,00:00:04.00 "
         "(Tausendstel behalten)"}}},
      {"seven-digit fractions",
       kSubViewer,
       "[SUBTITLE]\r\n00:00:01.1234567,00:00:02.9999999\r\nA\r\n",
       {{}, "'7,' ist kein gültiger Integerwert", {}},
       {{"1123", "2999", "A"},
        "",
        {"Zeile 2: Zeitzeile '00:00:01.1234567,00:00:02.9999999' gelesen als "
         "00:00:01.12,00:00:02.99 (Tausendstel behalten)"}}},
      {"a cue that cannot be read and text over two lines",
       kSubViewer,
       "[INFORMATION]\r\n00:00:01.00,00:00:02.00\r\nA\r\nB\r\n\r\n"
       "00:00:03.0x,00:00:04.00\r\nlost\r\n\r\n00:00:05.00,00:00:06.00\r\nC\r\n",
       {{}, "'0x' ist kein gültiger Integerwert", {}},
       {{"1000", "2000", "A<br>B", "5000", "6000", "C"},
        "",
        {"Zeile 3: Text über 2 Zeilen, als ein Untertitel mit Zeilenumbrüchen gelesen",
         "Zeile 6: Zeitzeile '00:00:03.0x,00:00:04.00' nicht lesbar, Untertitel ausgelassen"}}},
      {"the format's own file reads the same in both readings",
       kSubViewer,
       "[SUBTITLE]\r\n00:00:01.00,00:00:02.50\r\nA[br]B\r\n\r\n00:00:03.00,00:00:04.00\r\n\r\n",
       {{"1000", "2500", "A<br>B", "3000", "4000", ""}, "", {}},
       {{"1000", "2500", "A<br>B", "3000", "4000", ""}, "", {}}},
  };
  for (const Case& c : cases) Check(c);
}

// In repair, a {1}{1} line with a rate sets the input rate and is no cue: 24 frames at 23.976 fps
// is 1001 ms, and 48 is 2002. Strict reading keeps that line as a cue at the 25 fps setting, so 1
// frame gives 40 ms. A line without readable frame numbers is skipped, and a negative start is
// clamped to 0.
TEST(RepairReading, MicroDvd) {
  const Case cases[] = {
      {"a frame-rate line sets the rate and is no cue",
       kMicroDvd,
       "{1}{1}23.976\r\n{24}{48}A|B\r\n",
       {{"40", "40", "23.976", "960", "1920", "A<br>B"}, "", {}},
       {{"1001", "2002", "A<br>B"}, "", {"Zeile 1: Bildrate 23.976 aus der Datei verwendet"}}},
      {"a line whose frame fields cannot be read is skipped; negative frames are clamped",
       kMicroDvd,
       "{0}{0}25\r\n{25}{50}A\r\n{223d5}{2306}B\r\n{-25}{50}C\r\n",
       {{}, "'' ist kein gültiger Integerwert", {}},
       {{"1000", "2000", "A", "0", "2000", "C"},
        "",
        {"Zeile 1: Bildrate 25.000 aus der Datei verwendet",
         "Zeile 3: Zeile '{223d5}{2306}B' ohne lesbare Bildnummern ausgelassen",
         "Zeile 4: negative Zeit auf 0 gesetzt"}}},
  };
  for (const Case& c : cases) Check(c);
}

// A comma in a fraction makes a time unreadable, and the strict failure uses the time message
// then. Settings after the end time, such as "line:0", don't stop a cue. A line of blanks stays
// inside the text, giving "A<br> <br>A2". The length 32 keeps the embedded NUL, where a plain
// literal would end. Repair leaves out cues without visible text, stray blocks and times past
// 596:31:23.647, which is 2147483647 ms.
TEST(RepairReading, WebVtt) {
  const Case cases[] = {
      {"a cue whose time line cannot be read is skipped, the others kept",
       kWebVtt,
       "WEBVTT\r\n\r\n1\r\n00:01.000 --> 00:02.000\r\nA\r\n\r\n"
       "2\r\n00:03,000 --> 00:04.000\r\nB\r\n\r\n00:05.000 --> 00:06.000 line:0\r\nC\r\n",
       {{}, "'00:03,000' ist keine gültige Zeit", {}},
       {{"1000", "2000", "A", "5000", "6000", "C"},
        "",
        {"Zeile 8: Zeitzeile '00:03,000 --> 00:04.000' nicht lesbar, Untertitel ausgelassen"}}},
      // The blocks as browsers read them.
      {"identifiers of every kind, a line of blanks is no blank line, a comment before a cue",
       kWebVtt,
       "WEBVTT\r\n\r\n1\r\n00:01.000 --> 00:02.000\r\nA\r\n \r\nA2\r\n\r\n"
       "   \r\n00:03.000 --> 00:04.000\r\nB\r\n\r\n"
       "NOTE said\r\nmore\r\n00:05.000 --> 00:06.000\r\nC\r\n\r\n"
       "\xE2\x80\x94 id \xE2\x80\x94\r\n00:07.000 --> 00:08.000\r\nD\r\n",
       {{"1000", "2000", "A<br> <br>A2", "3000", "4000", "B", "5000", "6000", "C", "7000", "8000",
         "D"},
        "",
        {}},
       {{"1000", "2000", "A<br> <br>A2", "3000", "4000", "B", "5000", "6000", "C", "7000", "8000",
         "D"},
        "",
        {}}},
      {"an arrow in an identifier, cues that show nothing, NUL, stray text, a time too large",
       kWebVtt,
       "WEBVTT\r\n\r\nid --> x\r\n00:01.000 --> 00:02.000\r\nA\r\n\r\n"
       "00:03.000 --> 00:04.000\r\n\r\n"
       "00:05.000 --> 00:06.000\r\n<i> </i>\r\n\r\n" +
           std::string("00:07.000 --> 00:08.000\r\nN\0L\r\n\r\n", 32) +
           "stray text\r\nmore\r\n\r\n"
           "00:09.000 --> 1000:00:00.000\r\nZ\r\n",
       {{}, "'id' ist keine gültige Zeit", {}},
       {{"1000", "2000", "A", "7000", "8000", "N\xEF\xBF\xBDL"},
        "",
        {"Zeile 3: Zeitzeile 'id --> x' nicht lesbar, Untertitel ausgelassen",
         "Zeile 7: Untertitel ohne sichtbaren Text ausgelassen",
         "Zeile 9: Untertitel ohne sichtbaren Text ausgelassen",
         "Zeile 13: NUL-Zeichen als U+FFFD gelesen",
         "Zeile 15: Block ohne Zeitzeile ausgelassen: 'stray text'",
         "Zeile 18: Zeit '1000:00:00.000' ist zu groß: jedes Format fasst höchstens "
         "596:31:23.647, Untertitel ausgelassen"}}},
  };
  for (const Case& c : cases) Check(c);
}

// With rate 0 and no rate in the file, strict reading divides by zero, while repair assumes
// 23.976, so 24 frames give 1001 ms. A rate line of 0, a negative rate or text after the number is
// reported and skipped, and 25 frames at the default 25 fps then give 1000 ms.
TEST(RepairReading, MicroDvdWithoutRateTakesTheFilmRate) {
  // The console without numbers: no rate given, the setting 0.
  Reading r = Read(kMicroDvd, "{24}{48}A\r\n", false, 0);
  EXPECT_EQ(r.failure, "Gleitkommadivision durch Null");
  r = Read(kMicroDvd, "{24}{48}A\r\n", true, 0);
  EXPECT_EQ(r.cues, (V{"1001", "2002", "A"}));
  EXPECT_EQ(r.report,
            (V{"Zeile 1: keine Bildrate angegeben und keine in der Datei: 23.976 angenommen"}));
  // A rate line that names no usable rate is said and left out; the default rate stays.
  for (const char* line : {"{1}{1}0", "{0}{0}-25", "{1}{1}1001.5 fps"}) {
    r = Read(kMicroDvd, std::string(line) + "\r\n{25}{50}A\r\n", true);
    EXPECT_EQ(r.cues, (V{"1000", "2000", "A"})) << line;
    ASSERT_EQ(r.report.size(), 1u) << line;
    EXPECT_TRUE(r.report[0].ends_with("der Datei nicht verwendbar, Zeile ausgelassen")) << line;
  }
}

TEST(RepairReading, MicroDvdGivenRateWins) {
  const Reading r = Read(kMicroDvd, "{1}{1}23.976\r\n{25}{50}A\r\n", true, 25, true);
  EXPECT_EQ(r.cues, (V{"1000", "2000", "A"}));
  EXPECT_EQ(r.report, (V{"Zeile 1: Bildrate 23.976 der Datei nicht verwendet: es gilt die "
                         "angegebene 25.000"}));
}

// Two language classes: KRCC is listed first in the style block, but ENCC is used first in the
// body. Each time has one paragraph per class, and the &nbsp; paragraphs end the cues.
const std::string kBilingual =
    "<SAMI>\r\n<HEAD>\r\n<STYLE TYPE=\"text/css\"><!--\r\n"
    "P {margin-left:2pt; font-size:12pt;}\r\n"
    ".KRCC {Name:Korean; lang:ko-KR;}\r\n.ENCC {Name:English; lang:en-US;}\r\n"
    "--></STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=1000><P Class=ENCC>Hello\r\n"
    "<SYNC Start=1000><P Class=KRCC>Annyeong\r\n"
    "<SYNC Start=2000><P Class=ENCC>&nbsp;\r\n"
    "<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n"
    "</BODY>\r\n</SAMI>\r\n";

// Strict reading of the bilingual file gives no cues and no failure. Repair takes KRCC, the style
// block's first class that the body uses, and reports the two ENCC paragraphs left out. A line
// break after text becomes a space and one after <br> is dropped, giving "One two<br>three". The
// SYNC inside the comment is not read, and the last cue lasts 5 s, from 2000 to 7000. A <br>
// before or after a paragraph's text is dropped, while one between words stays.
TEST(RepairReading, Sami) {
  const Case cases[] = {
      {"paragraphs of language classes: the style block's first class the body uses",
       kSami,
       kBilingual,
       {{}, "", {}},
       {{"1000", "2000", "Annyeong"},
        "",
        {"Zeile 10: 2 Absätze der Klasse ENCC nicht gelesen, gelesen ist die Klasse KRCC"}}},
      {"SYNC and P on separate lines, a text over two lines, a comment, a last cue",
       kSami,
       "<SAMI>\r\n<BODY>\r\n<SYNC Start=0>\r\n<P>One\r\ntwo<br>\r\nthree</P></SYNC>\r\n"
       "<!-- <SYNC Start=500><P>hidden -->\r\n"
       "<SYNC Start=1000>\r\n<P>&nbsp;\r\n<SYNC Start=2000><P>Last\r\n</BODY>\r\n</SAMI>\r\n",
       {{"0", "YNC Start=0>", "1000", "YNC Start=1000>", "2000", "Last"}, "", {}},
       {{"0", "1000", "One two<br>three", "2000", "7000", "Last"},
        "",
        {"Zeile 10: letzter Untertitel ohne Ende: 5 Sekunden lang gezeigt"}}},
      // A player shows no empty line for them; SubRip and WebVTT would end the cue there.
      {"line breaks that only lay out the source around a paragraph's text",
       kSami,
       "<SAMI>\r\n<BODY>\r\n<SYNC Start=1000><P>\r\n<br>\r\nHello<br>\r\n"
       "<SYNC Start=2000><P><BR> World <br><br></P>\r\n<SYNC Start=3000><P>A<br><br>B\r\n"
       "<SYNC Start=4000><P><br>\r\n</BODY>\r\n",
       {{"1000", "", "2000", "3000", "<BR> World <br><br></P>", "3000", "4000", "A<br><br>B"},
        "",
        {}},
       {{"1000", "2000", "Hello", "2000", "3000", "World", "3000", "4000", "A<br><br>B"}, "", {}}},
      {"a SYNC without a readable time is skipped",
       kSami,
       "<SAMI>\r\n<BODY>\r\n<SYNC Start=abc><P>Lost\r\n<SYNC Start=100><P>A\r\n"
       "<SYNC Start=200><P><br>\r\n</BODY>\r\n",
       {{}, "'abc' ist kein gültiger Integerwert", {}},
       {{"100", "200", "A"},
        "",
        {"Zeile 3: SYNC '<SYNC Start=abc>' ohne lesbare Startzeit ausgelassen"}}},
  };
  for (const Case& c : cases) Check(c);
}

// A class asked for by name matches regardless of case, so "encc" picks ENCC and gives "Hello". A
// class the file lacks fails with a message naming the class and the file. SamiClasses lists the
// classes in the style block's order.
TEST(RepairReading, SamiClassChosenByNameOrRefused) {
  Reading r = Read(kSami, kBilingual, true, 25, false, "encc");
  EXPECT_EQ(r.cues, (V{"1000", "2000", "Hello"}));
  r = Read(kSami, kBilingual, true, 25, false, "FRCC");
  EXPECT_EQ(r.failure, "Die Klasse FRCC kommt in der Datei in nicht vor");
  Converter c;
  c.indata.SetText(kBilingual);
  EXPECT_EQ(SamiClasses(c.indata), (V{"KRCC", "ENCC"}));
}

// Each class is listed once, compared regardless of case: first in the style block's order, then
// in body order, spelled as first used in the body, like "krc". An unclosed tag takes in a
// following "<P", so B and D are never found.
TEST(RepairReading, SamiClassesAsTheReaderSeesTheTags) {
  struct {
    const char* name;
    std::string text;
    V classes;
  } cases[] = {
      {"a \"<P\" inside a tag is part of its attributes, as the reader takes it",
       "<SAMI><BODY><SYNC Start=1><P Class=A <P Class=B>x<P Class=C <P Class=D",
       {"A", "C"}},
      {"one name whatever its case; the style block's spelling gives the order only",
       "<STYLE>.enc {x} .KRC {y}</STYLE><BODY><P class=krc><P class=ENC><P class=Enc><P class=X>",
       {"ENC", "krc", "X"}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    Converter c;
    c.indata.SetText(t.text);
    EXPECT_EQ(SamiClasses(c.indata), t.classes);
  }
  // A file of a great many classes, one line of them: each once, in their order.
  std::string many = "<SAMI><BODY><SYNC Start=1>";
  // Each step adds a new class and repeats c0 in lower case. The repeats must add no entries, so
  // the 50000 new names give 50000 classes in the order they appear.
  for (int i = 0; i < 50000; ++i) many += "<P Class=C" + std::to_string(i) + "><p class=c0>";
  Converter c;
  c.indata.SetText(many);
  const V classes = SamiClasses(c.indata);
  ASSERT_EQ(classes.size(), 50000u);
  EXPECT_EQ(classes.front(), "C0");
  EXPECT_EQ(classes.back(), "C49999");
}

// Reads with ',' before the fraction and three fraction digits. The Milliseconds reading takes the
// digits as milliseconds, so "1,5" is 1005 ms; Decimal takes ".5" as half a second, 1500 ms. Five
// digits are cut to three, so "12345" gives 123. Two fields are minutes and seconds, "1:2" being
// 62000. One or four fields, an empty fraction, a trailing blank and 9999 hours are refused.
TEST(RepairReading, LooseTimeFields) {
  struct {
    const char* field;
    FractionReading reading;
    std::optional<int64_t> ms;
    bool regular;
  } cases[] = {
      {"00:00:01,000", FractionReading::Milliseconds, 1000, true},
      {"00:00:01,5", FractionReading::Milliseconds, 1005, false},
      {"00:00:01.5", FractionReading::Decimal, 1500, false},
      {"00:00:01,12345", FractionReading::Milliseconds, 1123, false},
      {"123:00:00,000", FractionReading::Milliseconds, 442800000, true},
      {"1:2", FractionReading::Milliseconds, 62000, false},
      {"-0:00:01,000", FractionReading::Milliseconds, -1000, false},
      {"00:00:01,", FractionReading::Milliseconds, std::nullopt, false},
      {"1", FractionReading::Milliseconds, std::nullopt, false},
      {"1:2:3:4", FractionReading::Milliseconds, std::nullopt, false},
      {"00:00:01,000 ", FractionReading::Milliseconds, std::nullopt, false},
      {"9999:00:00,000", FractionReading::Milliseconds, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    auto t = ParseLooseTime(c.field, c.reading, ',', 3);
    ASSERT_EQ(t.has_value(), c.ms.has_value());
    if (!t) continue;
    EXPECT_EQ(t->ms, *c.ms);
    EXPECT_EQ(t->regular, c.regular);
  }
}

// DecodeUtf16WithMark rewrites the bytes in place as UTF-8 with the UTF-8 mark and returns the
// encoding's name. Without a mark it returns empty and leaves the bytes alone. The lengths given
// to std::string keep the embedded zero bytes.
TEST(RepairReading, Utf16WithMarkBecomesUtf8WithMark) {
  struct {
    std::string bytes;
    std::string_view encoding;
    std::string utf8;
  } cases[] = {
      {std::string("\xFF\xFE"
                   "A\0\xE4\0\r\0\n\0=\xD8\0\xDE",
                   14),
       "UTF-16 LE",
       "\xEF\xBB\xBF"
       "A\xC3\xA4\r\n\xF0\x9F\x98\x80"},
      {std::string("\xFE\xFF\0A\xD8\0", 6), "UTF-16 BE",
       "\xEF\xBB\xBF"
       "A\xEF\xBF\xBD"},
      {"plain", "", "plain"},
  };
  for (auto& c : cases) {
    std::string bytes = c.bytes;
    EXPECT_EQ(DecodeUtf16WithMark(bytes), c.encoding);
    EXPECT_EQ(bytes, c.utf8);
  }
}

// What UTF-8 cannot hold is the replacement character, and the text goes on after it.
TEST(RepairReading, WideCharactersUtf8CannotHoldBecomeReplacements) {
  // DecodeWideWithMark also handles UTF-32 marks. Each value that cannot be a character leaves one
  // replacement character.
  const struct {
    std::string bytes;
    std::string_view encoding;
    std::string utf8;
  } cases[] = {
      // A low surrogate alone, then a high one before a letter instead of its partner.
      {std::string("\xFF\xFE\0\xDC"
                   "A\0\0\xD8"
                   "B\0",
                   10),
       "UTF-16 LE",
       "\xEF\xBB\xBF\xEF\xBF\xBD"
       "A\xEF\xBF\xBD"
       "B"},
      {std::string("\xFF\xFE\0\0\0\xD8\0\0"
                   "A\0\0\0",
                   12),
       "UTF-32 LE",
       "\xEF\xBB\xBF\xEF\xBF\xBD"
       "A"},
      {std::string("\0\0\xFE\xFF\0\x11\0\0\0\0\0"
                   "A",
                   12),
       "UTF-32 BE",
       "\xEF\xBB\xBF\xEF\xBF\xBD"
       "A"},
  };
  for (const auto& c : cases) {
    std::string bytes = c.bytes;
    EXPECT_EQ(DecodeWideWithMark(bytes), c.encoding);
    EXPECT_EQ(bytes, c.utf8) << c.encoding;
  }
}

TEST(RepairReading, APartCharacterAtTheEndOfUtf16Or32IsSaid) {
  // "1", a time line and "A" as UTF-16 LE and UTF-32 BE with their marks, then a part of one
  // character more.
  const std::string text = "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n";
  std::string utf16 = "\xFF\xFE";
  std::string utf32 = std::string("\0\0\xFE\xFF", 4);
  for (char ch : text) {
    utf16 += std::string{ch, '\0'};
    utf32 += std::string{'\0', '\0', '\0', ch};
  }
  const struct {
    std::string bytes;
    std::string encoding;
    std::string dropped;
  } cases[] = {
      {utf16, "UTF-16 LE", ""},
      {utf16 + "B", "UTF-16 LE", "letztes Byte der Datei ausgelassen: kein ganzes UTF-16-Zeichen"},
      {utf32 + std::string("\0\0\0", 3), "UTF-32 BE",
       "letzte 3 Bytes der Datei ausgelassen: kein ganzes UTF-32-Zeichen"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.dropped);
    Converter c;
    c.LoadBytes(t.bytes, velmora::Reading::Repair, "in");
    c.settings.inputFormat = kSubRip;
    c.LiesDatei(velmora::Reading::Repair);
    EXPECT_EQ(Lines(c.outdata), (V{"1000", "2000", "A"}));
    V expected = {"'in', Zeile 1: " + t.encoding +
                  " mit Byte-Order-Mark als UTF-8 gelesen, die Ausgabe ist UTF-8"};
    if (!t.dropped.empty()) expected.push_back("'in', Zeile 3: " + t.dropped);
    EXPECT_EQ(c.RepairReportLines(), expected);
  }
}

// Strict detection recognises none of these texts. Repair detection finds the format after blank
// lines, with a counter of 0 or none, with one-digit hours, with a lowercase <sami>, and with a
// bare styles or events section. Text with nothing timed stays undetected in both modes.
TEST(RepairReading, DetectionByContent) {
  struct {
    const char* text;
    std::optional<FormatCode> strict;
    std::optional<FormatCode> repaired;
  } cases[] = {
      {"\r\n\r\n1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n", std::nullopt, kSubRip},
      {"0\r\n00:00:01.000 --> 00:00:02.000\r\nA\r\n", std::nullopt, kSubRip},
      {"00:00:01,000 --> 00:00:02,000\r\nA\r\n", std::nullopt, kSubRip},
      {"1\r\n0:00:01,000 --> 0:00:02,000\r\nA\r\n", std::nullopt, kSubRip},
      {"[SUBTITLE]\r\n0:00:01.000,0:00:02.000\r\nA\r\n", std::nullopt, kSubViewer},
      {"\r\n{1}{25}A\r\n", std::nullopt, kMicroDvd},
      {"\r\n  <sami>\r\n", std::nullopt, kSami},
      {"\r\n[V4+ Styles]\r\nFormat: Name\r\n", std::nullopt, kSubStation},
      {"[Events]\r\n", std::nullopt, kSubStation},
      {"Just some notes\r\nnothing timed\r\n", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Converter conv;
    conv.indata.SetText(c.text);
    EXPECT_EQ(conv.DetectedFormat(velmora::Reading::Strict), c.strict);
    EXPECT_EQ(conv.DetectedFormat(velmora::Reading::Repair), c.repaired);
  }
}

// The report keeps 20 messages and one count line for the rest, so 23 messages give 20 lines plus
// "3 weitere Meldungen". Changed messages don't count as skipped; one Skipped call sets
// AnySkipped.
TEST(RepairReading, ReportKeepsTwentyLinesAndCountsTheRest) {
  RepairReport report;
  for (size_t i = 1; i <= 23; ++i) report.Changed(i, "x");
  const V lines = report.Lines("f.srt");
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], "'f.srt', Zeile 1: x");
  EXPECT_EQ(lines[20], "'f.srt': 3 weitere Meldungen");
  EXPECT_FALSE(report.AnySkipped());
  report.Skipped(24, "y");
  EXPECT_TRUE(report.AnySkipped());
}

}  // namespace
}  // namespace velmora
