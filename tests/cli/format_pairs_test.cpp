// TireloCmd end to end on small files: every input format to every output format, byte for byte,
// with frame rates, offsets and headers; and the failures a user sees.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/substation.h"
#include "core/formats/subviewer.h"
#include "core/formats/ttml.h"
#include "core/formats/webvtt.h"
#include "core/formattable.h"
#include "core/settings.h"
#include "core/text.h"
#include "tests/cli/console.h"
#include "tests/core/format_test_util.h"

namespace velmora {
namespace {

using testing::CmdResult;
using testing::RunCmd;
using Args = std::vector<std::string>;

const std::string kSubRip =
    "1\r\n00:00:01,000 --> 00:00:03,520\r\nHello,\r\nworld!\r\n\r\n"
    "2\r\n00:00:04,000 --> 00:00:06,000\r\n{Y:i}Grüße aus Köln\r\n\r\n"
    "3\r\n01:00:00,040 --> 01:00:02,000\r\nLast <i>one</i>\r\n\r\n";
const std::string kSubViewer =
    "\r\n"
    "00:00:01.00,00:00:03.52\r\nHello,[br]world!\r\n"
    "00:00:04.00,00:00:06.00\r\n{Y:i}Grüße aus Köln\r\n"
    "01:00:00.04,01:00:02.00\r\nLast <i>one</i>\r\n";
const std::string kMicroDvd =
    "{25}{88}Hello,|world!\r\n"
    "{100}{150}{Y:i}Grüße aus Köln\r\n"
    "{90001}{90050}Last <i>one</i>\r\n";
const std::string kSami =
    std::string(defaultSamiHeader) +
    "\r\n"
    "<SYNC start=1000><P>Hello,<br>world!\r\n<SYNC start=3520><P><br>\r\n"
    "<SYNC start=4000><P>{Y:i}Grüße aus Köln\r\n<SYNC start=6000><P><br>\r\n"
    "<SYNC start=3600040><P>Last <i>one</i>\r\n<SYNC start=3602000><P><br>\r\n"
    "</BODY>\r\n</SAMI>\r\n";
const std::string kWebVtt =
    "WEBVTT\r\n\r\n"
    "00:00:01.000 --> 00:00:03.520\r\nHello,\r\nworld!\r\n\r\n"
    "00:00:04.000 --> 00:00:06.000\r\n{Y:i}Grüße aus Köln\r\n\r\n"
    "01:00:00.040 --> 01:00:02.000\r\nLast <i>one</i>\r\n\r\n";
const std::string kSubStation =
    "\xEF\xBB\xBF" + testing::WithCrLf(std::string(defaultSubStationHeader) + "\n") +
    "\r\n[Events]\r\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
    "Dialogue: 0,0:00:01.00,0:00:03.52,Default,,0,0,0,,Hello,\\Nworld!\r\n"
    "Dialogue: 0,0:00:04.00,0:00:06.00,Default,,0,0,0,,{Y:i}Grüße aus Köln\r\n"
    "Dialogue: 0,1:00:00.04,1:00:02.00,Default,,0,0,0,,Last {\\i1}one{\\i0}\r\n";

const std::string kTtml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:tts=\"http://www.w3.org/ns/ttml#styling\" "
    "xml:lang=\"und\">\r\n"
    "  <head>\r\n"
    "    <styling>\r\n"
    "      <style xml:id=\"s1\" tts:color=\"white\" tts:fontFamily=\"proportionalSansSerif\" "
    "tts:fontSize=\"100%\" tts:textAlign=\"center\"/>\r\n"
    "    </styling>\r\n"
    "    <layout>\r\n"
    "      <region xml:id=\"bottom\" tts:origin=\"10% 10%\" tts:extent=\"80% 80%\" "
    "tts:displayAlign=\"after\"/>\r\n"
    "    </layout>\r\n"
    "  </head>\r\n"
    "  <body style=\"s1\" region=\"bottom\">\r\n"
    "    <div>\r\n"
    "      <p begin=\"00:00:01.000\" end=\"00:00:03.520\">Hello,<br/>world!</p>\r\n"
    "      <p begin=\"00:00:04.000\" end=\"00:00:06.000\">{Y:i}Grüße aus Köln</p>\r\n"
    "      <p begin=\"01:00:00.040\" end=\"01:00:02.000\">Last <span "
    "tts:fontStyle=\"italic\">one</span></p>\r\n"
    "    </div>\r\n"
    "  </body>\r\n"
    "</tt>\r\n";

// Per format, by its key: a fixture of the format and the three cues as it writes them. The
// fixtures hold the same three cues, each in its own format and dressing: an [INFORMATION]
// header, a SAMI head with styles, MicroDVD style codes, a WebVTT header with STYLE and NOTE
// blocks, identifiers, cue settings, short times and LF line ends.
struct FormatCase {
  std::string fixture;
  const std::string* written;
  // Written as itself, the format keeps its fixture whole, line ends and a mark aside
  // (SubStation scripts); and the text its own markup hides from the other formats.
  bool keepsItsFixture = false;
  std::string_view hides = {};
  // The second cue's line as the format writes it where its "{Y:i}" is a MicroDVD code that
  // the format shows as its own italics (see TextMarkup::microDvdCodes).
  std::string_view codeAsItalics = {};
};

// The second cue's line in every fixture: MicroDVD's italic code, text to every other format.
constexpr std::string_view kCodedLine = "{Y:i}Grüße aus Köln";
const std::map<std::string, FormatCase, std::less<>> kCases = {
    {"sr", {"dialogue.srt", &kSubRip}},
    {"sv", {"information.sub", &kSubViewer}},
    {"md", {"styled_frames.sub", &kMicroDvd}},
    {"sa", {"styled_head.smi", &kSami}},
    {"vt", {"dialogue.vtt", &kWebVtt, false, {}, "<i>Grüße aus Köln</i>"}},
    // An override block hides the MicroDVD code: a script's players never show it.
    {"as", {"dialogue.ass", &kSubStation, true, "{Y:i}", "{\\i1}Grüße aus Köln{\\i0}"}},
    {"tt",
     {"dialogue.ttml", &kTtml, false, {}, "<span tts:fontStyle=\"italic\">Grüße aus Köln</span>"}},
};

// A file's text as the SubStation writer keeps it: CR LF line ends behind a UTF-8 mark.
std::string KeptWhole(const std::string& text) {
  return "\xEF\xBB\xBF" + testing::WithCrLf(text);
}

// Every pair of the format table's formats.
struct Pair {
  FormatCode input;
  FormatCode output;
};
void PrintTo(const Pair& p, std::ostream* os) {
  *os << FormatKey(p.input) << " " << FormatKey(p.output);
}

class EveryPair : public ::testing::TestWithParam<Pair> {};

TEST_P(EveryPair, ConvertsByteForByte) {
  const Pair& p = GetParam();
  const auto input = kCases.find(FormatKey(p.input));
  const auto output = kCases.find(FormatKey(p.output));
  // A format added to the table needs its fixture and its written cues here.
  ASSERT_NE(input, kCases.end()) << "no fixture for " << FormatKey(p.input);
  ASSERT_NE(output, kCases.end()) << "no expected output for " << FormatKey(p.output);
  TempDir dir;
  const std::string target = dir.Path("out");
  Args args = {Fixture(input->second.fixture), output->first, target};
  // Frame rates of 25 for each side that counts frames, the offset left out.
  if (CountsFrames(p.input)) args.push_back("25");
  if (CountsFrames(p.output)) args.push_back("25");
  CmdResult r = RunCmd(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  std::string expected = *output->second.written;
  if (p.input == p.output && input->second.keepsItsFixture) {
    expected = KeptWhole(ReadFile(Fixture(input->second.fixture)));
  } else if (p.input == kMicroDvdFormat.code && !FindFormat(p.output)->text.markup.microDvdCodes) {
    ASSERT_FALSE(output->second.codeAsItalics.empty()) << "no italics for " << output->first;
    expected = ReplaceAllText(expected, kCodedLine, output->second.codeAsItalics);
  } else if (!input->second.hides.empty()) {
    expected = ReplaceAllText(expected, input->second.hides, "");
  }
  EXPECT_EQ(ReadFile(target), expected);
}

std::vector<Pair> AllPairs() {
  std::vector<Pair> pairs;
  for (const FormatInfo& input : Formats()) {
    for (const FormatInfo& output : Formats()) pairs.push_back({input.code, output.code});
  }
  return pairs;
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryPair, ::testing::ValuesIn(AllPairs()), [](const auto& info) {
  return std::string(FormatKey(info.param.input)) + "_to_" +
         std::string(FormatKey(info.param.output));
});

struct Retimed {
  const char* name;
  std::string input;
  Args numbers;  // arguments 4 and on
  std::string key;
  std::string expected;
  std::string err = "";  // the warning of cues moved to 0
};
void PrintTo(const Retimed& p, std::ostream* os) {
  *os << p.name;
}

class RetimedPair : public ::testing::TestWithParam<Retimed> {};

TEST_P(RetimedPair, ConvertsByteForByte) {
  const Retimed& p = GetParam();
  TempDir dir;
  const std::string target = dir.Path("out");
  Args args = {Fixture(p.input), p.key, target};
  args.insert(args.end(), p.numbers.begin(), p.numbers.end());
  CmdResult r = RunCmd(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, p.err);
  EXPECT_EQ(ReadFile(target), p.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RetimedPair,
    ::testing::Values(
        Retimed{"subviewer_to_ntsc_frames_one_second_earlier",
                "information.sub",
                {"23.976", "-1"},
                "md",
                "{0}{60}Hello,|world!\r\n"
                "{72}{120}{Y:i}Grüße aus Köln\r\n"
                "{86291}{86338}Last <i>one</i>\r\n"},
        // Frames convert with the offset and round once, halves away from zero.
        Retimed{"ntsc_frames_to_subrip_later",
                "styled_frames.sub",
                {"23.976", "2.5"},
                "sr",
                "1\r\n00:00:03,543 --> 00:00:06,170\r\nHello,\r\nworld!\r\n\r\n"
                "2\r\n00:00:06,671 --> 00:00:08,756\r\n{Y:i}Grüße aus Köln\r\n\r\n"
                "3\r\n01:02:36,295 --> 01:02:38,339\r\nLast <i>one</i>\r\n\r\n"},
        Retimed{"frames_to_frames_with_two_rates",
                "styled_frames.sub",
                {"25", "23.976", "0.5"},
                "md",
                "{36}{96}Hello,|world!\r\n"
                "{108}{156}{Y:i}Grüße aus Köln\r\n"
                "{86327}{86374}Last <i>one</i>\r\n"},
        // Before zero there is no SubViewer time: it starts at zero.
        Retimed{"sami_to_subviewer_two_seconds_earlier",
                "styled_head.smi",
                {"-2"},
                "sv",
                "\r\n"
                "00:00:00.00,00:00:01.52\r\nHello,[br]world!\r\n"
                "00:00:02.00,00:00:04.00\r\n{Y:i}Grüße aus Köln\r\n"
                "00:59:58.04,01:00:00.00\r\nLast <i>one</i>\r\n",
                "Tirelocmd: Warnung: 1 Untertitel beginnt vor dem Zeitpunkt 0 und wurde auf 0 "
                "gesetzt.\n"},
        Retimed{"subrip_to_sami_later_and_earlier",
                "dialogue.srt",
                {"-1.5"},
                "SA",
                std::string(defaultSamiHeader) +
                    "\r\n"
                    "<SYNC start=-500><P>Hello,<br>world!\r\n<SYNC start=2020><P><br>\r\n"
                    "<SYNC start=2500><P>{Y:i}Grüße aus Köln\r\n<SYNC start=4500><P><br>\r\n"
                    "<SYNC start=3598540><P>Last <i>one</i>\r\n<SYNC start=3600500><P><br>\r\n"
                    "</BODY>\r\n</SAMI>\r\n"},
        Retimed{"webvtt_to_subrip_later",
                "dialogue.vtt",
                {"2.5"},
                "sr",
                "1\r\n00:00:03,500 --> 00:00:06,020\r\nHello,\r\nworld!\r\n\r\n"
                "2\r\n00:00:06,500 --> 00:00:08,500\r\n{Y:i}Grüße aus Köln\r\n\r\n"
                "3\r\n01:00:02,540 --> 01:00:04,500\r\nLast <i>one</i>\r\n\r\n"},
        Retimed{"subrip_to_webvtt_earlier",
                "dialogue.srt",
                {"-1.5"},
                "vt",
                "WEBVTT\r\n\r\n"
                "00:00:00.000 --> 00:00:02.020\r\nHello,\r\nworld!\r\n\r\n"
                "00:00:02.500 --> 00:00:04.500\r\n{Y:i}Grüße aus Köln\r\n\r\n"
                "00:59:58.540 --> 01:00:00.500\r\nLast <i>one</i>\r\n\r\n",
                "Tirelocmd: Warnung: 1 Untertitel beginnt vor dem Zeitpunkt 0 und wurde auf 0 "
                "gesetzt.\n"},
        // The output frame rate 0 is no error: every frame is 0.
        Retimed{"sami_to_frames_at_rate_zero",
                "styled_head.smi",
                {"0"},
                "md",
                "{0}{0}Hello,|world!\r\n"
                "{0}{0}{Y:i}Grüße aus Köln\r\n"
                "{0}{0}Last <i>one</i>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TireloCmdFormats, OwnOutputConvertsBackUnchanged) {
  // SubViewer -> SAMI -> MicroDVD -> SubRip -> SubViewer, each read by detection.
  TempDir dir;
  std::string from = Fixture("information.sub");
  const std::vector<std::pair<std::string, Args>> steps = {
      {"sa", {}}, {"md", {"25"}}, {"sr", {"25"}}, {"sv", {}}};
  for (size_t i = 0; i < steps.size(); ++i) {
    const std::string to = dir.Path("step" + std::to_string(i));
    Args args = {from, steps[i].first, to};
    args.insert(args.end(), steps[i].second.begin(), steps[i].second.end());
    CmdResult r = RunCmd(args);
    ASSERT_EQ(r.status, 0) << steps[i].first << ": " << r.err;
    from = to;
  }
  EXPECT_EQ(ReadFile(from), kSubViewer);
}

TEST(TireloCmdFormats, SubRipThroughWebVttComesBackByteForByte) {
  TempDir dir;
  const std::string vtt = dir.Path("film.vtt");
  const std::string again = dir.Path("again.vtt");
  const std::string srt = dir.Path("film.srt");
  for (const Args& args :
       {Args{Fixture("dialogue.srt"), "vt", vtt}, Args{vtt, "VT", again}, Args{again, "sr", srt}}) {
    CmdResult r = RunCmd(args);
    ASSERT_EQ(r.status, 0) << args[1] << ": " << r.err;
  }
  EXPECT_EQ(ReadFile(again), ReadFile(vtt));
  EXPECT_EQ(ReadFile(srt), ReadFile(Fixture("dialogue.srt")));
}

TEST(TireloCmdFormats, SubRipThroughTtmlComesBackByteForByte) {
  // TTML is re-written in our own form, not kept line for line: the second document equals the
  // first, and SubRip comes back as it was.
  TempDir dir;
  const std::string ttml = dir.Path("film.ttml");
  const std::string again = dir.Path("again.ttml");
  const std::string srt = dir.Path("film.srt");
  for (const Args& args : {Args{Fixture("dialogue.srt"), "tt", ttml}, Args{ttml, "TT", again},
                           Args{again, "sr", srt}}) {
    CmdResult r = RunCmd(args);
    ASSERT_EQ(r.status, 0) << args[1] << ": " << r.err;
  }
  EXPECT_EQ(ReadFile(again), ReadFile(ttml));
  EXPECT_EQ(ReadFile(srt), ReadFile(Fixture("dialogue.srt")));
}

struct Failing {
  const char* name;
  std::string input;  // the source file's bytes
  Args rest;          // key and numbers; the target is inserted after the key
  std::string err;
};
void PrintTo(const Failing& p, std::ostream* os) {
  *os << p.name;
}

// A SAMI file as many tools write it: each SYNC tag on a line of its own.
const std::string kSyncAndPApart =
    "<SAMI>\r\n<BODY>\r\n<SYNC Start=0>\r\n<P Class=ENCC>Hello\r\n<SYNC Start=1000>\r\n"
    "<P Class=ENCC>&nbsp;\r\n</BODY>\r\n</SAMI>\r\n";

class FailingConversion : public ::testing::TestWithParam<Failing> {};

TEST_P(FailingConversion, ReportsAndWritesNothing) {
  const Failing& p = GetParam();
  TempDir dir;
  const std::string source = dir.Path("in");
  const std::string target = dir.Path("out");
  dir.Write("in", p.input);
  Args args = {source, p.rest[0], target};
  args.insert(args.end(), p.rest.begin() + 1, p.rest.end());
  CmdResult r = RunCmd(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Tirelocmd: " + p.err + "\n");
  EXPECT_FALSE(std::filesystem::exists(target));
  // Nothing else is left behind either, such as a half-written temporary file.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingConversion,
    ::testing::Values(
        // A MicroDVD source needs its frame rate; without one it is 0.
        Failing{
            "frames_without_input_rate", "{25}{50}a\r\n", {"sr"}, "Gleitkommadivision durch Null."},
        Failing{"frame_zero_without_input_rate",
                "{0}{50}a\r\n",
                {"sa"},
                "Ungültige Gleitkommaoperation."},
        Failing{"webvtt_time_with_a_comma",
                "WEBVTT\n\n00:00:01,000 --> 00:00:02,000\nA\n",
                {"sr"},
                "'00:00:01,000' ist keine gültige Zeit."},
        Failing{"ttml_time_with_a_comma",
                "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>\n"
                "<p begin=\"00:00:01,000\" end=\"00:00:02.000\">A</p></div></body></tt>\n",
                {"sr"},
                "Zeile 2: '00:00:01,000' ist keine gültige Zeit."},
        Failing{"ttml_with_a_document_type",
                "<!DOCTYPE tt [<!ENTITY x SYSTEM \"/etc/hostname\">]>\n"
                "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>\n"
                "<p begin=\"0s\" end=\"1s\">&x;</p></div></body></tt>\n",
                {"vt"},
                "Zeile 1: Dokumenttyp-Deklaration (DOCTYPE) abgelehnt: ein TTML-Dokument braucht "
                "keine, und Entitäten werden nicht aufgelöst."},
        Failing{"blank_between_frames",
                "{25} {50}a\r\n",
                {"sv", "25"},
                "'' ist kein gültiger Integerwert."},
        Failing{"subviewer_letter_in_field",
                "00:00:01.00,00:00:02.00\r\na\r\n00:0a:03.00,00:00:04.00\r\nb\r\n",
                {"sa"},
                "'0a' ist kein gültiger Integerwert."},
        // An extra text line puts text where the next start belongs.
        Failing{"subviewer_out_of_step_to_subrip",
                "00:00:01.00,00:00:02.00\r\na\r\nb\r\n00:00:03.00,00:00:04.00\r\nc\r\n",
                {"sr"},
                "'b' ist kein gültiger Integerwert."},
        // Writers that take a time as text (frames, SAMI) refuse such text all the same,
        // instead of writing it as a time and reporting success.
        Failing{"subviewer_out_of_step_to_microdvd",
                "00:00:01.00,00:00:02.00\r\na\r\nb\r\n00:00:03.00,00:00:04.00\r\nc\r\n",
                {"md", "25"},
                "'b' ist kein gültiger Integerwert."},
        Failing{"sami_sync_and_p_on_separate_lines_to_microdvd",
                kSyncAndPApart,
                {"md", "25"},
                "'YNC Start=0>' ist kein gültiger Integerwert."},
        Failing{"sami_sync_and_p_on_separate_lines_to_sami",
                kSyncAndPApart,
                {"sa"},
                "'YNC Start=0>' ist kein gültiger Integerwert."},
        Failing{"sami_quoted_start",
                "<SAMI><BODY>\r\n<SYNC Start=\"1000\"><P>a\r\n<SYNC Start=2000><P>\r\n</BODY>\r\n",
                {"sv"},
                "'\"1000\"' ist kein gültiger Integerwert."},
        // 53687092 frames at 25 are 2147483680 ms: more than SubViewer's 32 bits hold.
        Failing{"frames_beyond_32_bit_milliseconds_to_subviewer",
                "{53687092}{53687093}a\r\n",
                {"sv", "25"},
                "'2147483680' ist kein gültiger Integerwert."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TireloCmdFormats, FramesBeyond32BitMillisecondsStillConvertToFramesAndSami) {
  TempDir dir;
  const std::string source = dir.Path("in.sub");
  dir.Write("in.sub", "{53687092}{53687093}a\r\n");
  CmdResult r = RunCmd({source, "md", dir.Path("out.sub"), "25", "25"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.Path("out.sub")), "{53687092}{53687093}a\r\n");
  r = RunCmd({source, "sa", dir.Path("out.smi"), "25"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile(dir.Path("out.smi")).find("<SYNC start=2147483680><P>a\r\n"),
            std::string::npos);
}

TEST(TireloCmdFormats, SamiWithoutBodyIsReportedButStillWritten) {
  struct Case {
    std::string key;
    std::string output;
  };
  const Case cases[] = {
      {"sa", std::string(defaultSamiHeader) + "\r\n</BODY>\r\n</SAMI>\r\n"},
      {"sv", "\r\n"},
      {"sr", ""},
      {"md", ""},
  };
  for (const Case& k : cases) {
    TempDir dir;
    const std::string source = dir.Path("in.smi");
    dir.Write("in.smi", "<SAMI>\r\n<SYNC Start=1000><P>a\r\n<SYNC Start=2000><P>\r\n</SAMI>\r\n");
    Args args = {source, k.key, dir.Path("out")};
    if (k.key == "md") args.push_back("25");
    CmdResult r = RunCmd(args);
    EXPECT_EQ(r.status, 1) << k.key;
    EXPECT_EQ(r.out, "Fehler: Keine SAMI Datei: <BODY> Tag fehlt!\r\n") << k.key;
    EXPECT_EQ(ReadFile(dir.Path("out")), k.output) << k.key;
  }
}

}  // namespace
}  // namespace velmora
