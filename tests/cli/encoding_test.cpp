// Encodings through the console: the decision per file (mark, valid UTF-8, the user's code
// page, uchardet's guess), text converted where the output must be UTF-8 or the user asks for
// it, and what is reported. The fixtures are a few sentences in each code page, made here from
// their UTF-8 text with iconv.
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/formattable.h"
#include "core/text.h"
#include "tests/cli/console.h"
#include "tests/support.h"

namespace velmora {
namespace {

using testing::CmdResult;
using testing::RunCmd;

// The text of a UTF-8 string in another encoding.
std::string Encoded(const std::string& utf8, const char* encoding) {
  iconv_t cd = iconv_open(encoding, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
  std::string out(utf8.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  EXPECT_NE(iconv(cd, &in, &inLeft, &dst, &outLeft), static_cast<size_t>(-1)) << encoding;
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// A SubRip file of one cue per sentence, CR LF line ends.
std::string SubRip(const std::vector<std::string>& sentences) {
  std::string s;
  for (size_t i = 0; i < sentences.size(); ++i) {
    const std::string n = std::to_string(i);
    s += std::to_string(i + 1) + "\r\n00:00:0" + n + ",000 --> 00:00:0" + n + ",900\r\n" +
         sentences[i] + "\r\n\r\n";
  }
  return s;
}

// The same cues as WebVTT writes them.
std::string WebVtt(const std::vector<std::string>& sentences) {
  std::string s = "WEBVTT\r\n\r\n";
  for (size_t i = 0; i < sentences.size(); ++i) {
    const std::string n = std::to_string(i);
    s += "00:00:0" + n + ".000 --> 00:00:0" + n + ".900\r\n" + sentences[i] + "\r\n\r\n";
  }
  return s;
}

struct Language {
  const char* encoding;  // the code page the file is written in
  std::vector<std::string> sentences;
};

const Language kLanguages[] = {
    {"WINDOWS-1251",
     {"Привет, как твои дела? Я давно тебя не видел.",
      "Мы должны уехать до рассвета, иначе будет поздно.",
      "Ты слышал, что случилось вчера вечером в деревне?",
      "Никто не знает, куда он ушёл и когда вернётся.",
      "Посмотри на небо: скоро начнётся сильный дождь."}},
    {"WINDOWS-1250",
     {"Dzień dobry, czy możesz mi pomóc? Szukam dworca kolejowego.",
      "Musimy wyjechać przed świtem, inaczej będzie za późno.",
      "Słyszałeś, co się wczoraj wydarzyło we wsi?", "Nikt nie wie, dokąd poszedł ani kiedy wróci.",
      "Spójrz na niebo: zaraz zacznie padać deszcz."}},
    {"WINDOWS-1252",
     {"Bonjour, ça va? Je ne t’ai pas vu depuis longtemps.",
      "Nous devons partir avant l’aube, sinon il sera trop tard.",
      "As-tu entendu ce qui s’est passé hier soir au village?",
      "Personne ne sait où il est allé ni quand il reviendra.",
      "Regarde le ciel : il va bientôt pleuvoir très fort."}},
    {"WINDOWS-1256",
     {"مرحبا، كيف حالك؟ لم أرك منذ وقت طويل.", "يجب أن نغادر قبل الفجر، وإلا سيكون الوقت متأخرا.",
      "هل سمعت ما حدث الليلة الماضية في القرية؟", "لا أحد يعرف إلى أين ذهب ومتى سيعود.",
      "انظر إلى السماء: سيبدأ المطر قريبا."}},
    {"CP949",
     {"안녕하세요, 잘 지냈어요? 오랫동안 못 봤네요.",
      "우리는 새벽이 오기 전에 떠나야 해요, 안 그러면 너무 늦어요.",
      "어젯밤 마을에서 무슨 일이 있었는지 들었어요?",
      "그가 어디로 갔는지, 언제 돌아올지 아무도 몰라요.", "하늘을 봐요: 곧 비가 많이 올 거예요."}},
    {"SHIFT_JIS",
     {"こんにちは、お元気ですか？長い間会っていませんね。",
      "夜明け前に出発しなければ、手遅れになります。", "昨夜、村で何があったか聞きましたか？",
      "彼がどこへ行ったのか、いつ戻るのか誰も知りません。",
      "空を見てください。もうすぐ雨が降り始めます。"}},
};

// Every code page is told from its text and converted to UTF-8 for WebVTT in both readings;
// the report names the decision, and the status stays 0.
TEST(Encodings, CodePagesAreDetectedAndConvertedForWebVtt) {
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.encoding);
    TempDir dir;
    const std::string input = dir.Write("in.srt", Encoded(SubRip(l.sentences), l.encoding));
    for (const char* reading : {"", "--repair"}) {
      std::vector<std::string> args = {input, "vt", dir.Path("out.vtt")};
      if (*reading) args.insert(args.begin(), reading);
      const CmdResult r = RunCmd(args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(ReadFile(dir.Path("out.vtt")), WebVtt(l.sentences));
      EXPECT_NE(r.err.find("Zeichensatz: "), std::string::npos) << r.err;
    }
  }
}

// A few letters beyond ASCII tell no code page from another: Windows-1252 is assumed.
TEST(Encodings, TooFewLettersToDetectAreWindows1252) {
  TempDir dir;
  const std::string input = dir.Write("in.srt", SubRip({"S\xFC\xDF"}));
  const CmdResult r = RunCmd({input, "vt", dir.Path("out.vtt")});
  EXPECT_EQ(ReadFile(dir.Path("out.vtt")), WebVtt({"Süß"}));
  EXPECT_EQ(r.err, "Tirelocmd: Zeichensatz: windows-1252 (angenommen, nicht erkannt)\n");
}

TEST(Encodings, NamedCodePageBeatsDetectionButNotAMark) {
  TempDir dir;
  const std::vector<std::string> russian = kLanguages[0].sentences;
  const std::string input = dir.Write("in.srt", Encoded(SubRip(russian), "WINDOWS-1251"));
  CmdResult r = RunCmd({"--encoding", "windows-1252", input, "vt", dir.Path("out.vtt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(ReadFile(dir.Path("out.vtt")).find("\nÏðèâåò, êàê"), std::string::npos);
  EXPECT_EQ(r.err, "Tirelocmd: Zeichensatz: windows-1252 (angegeben)\n");

  // A UTF-8 mark decides whatever the user names.
  const std::string marked = dir.Write("marked.srt", "\xEF\xBB\xBF" + SubRip(russian));
  r = RunCmd({"--encoding", "windows-1252", marked, "vt", dir.Path("marked.vtt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir.Path("marked.vtt")), "\xEF\xBB\xBF" + WebVtt(russian));
}

// The wide encodings and their byte-order marks.
const struct {
  const char* encoding;
  std::string mark;
} kWideMarks[] = {
    {"UTF-16LE", "\xFF\xFE"},
    {"UTF-16BE", "\xFE\xFF"},
    {"UTF-32LE", std::string("\xFF\xFE\0\0", 4)},
    {"UTF-32BE", std::string("\0\0\xFE\xFF", 4)},
};

// UTF-16 and UTF-32 with a mark are decoded by the repair reading; the output is UTF-8 with a
// mark whatever the format.
TEST(Encodings, WideEncodingsWithAMarkInTheRepairReading) {
  const std::vector<std::string> korean = kLanguages[4].sentences;
  for (const auto& c : kWideMarks) {
    SCOPED_TRACE(c.encoding);
    TempDir dir;
    const std::string input = dir.Write("in.srt", c.mark + Encoded(SubRip(korean), c.encoding));
    const CmdResult r = RunCmd({"--repair", input, "sr", dir.Path("out.srt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.Path("out.srt")), "\xEF\xBB\xBF" + SubRip(korean));
  }
}

// Every format's sample with each wide mark converts in both readings exactly as the same
// sample in UTF-8 with a mark does: no format is readable in the wide bytes themselves.
TEST(Encodings, WideEncodingsWithAMarkInEveryReadingForEveryFormat) {
  for (const FormatInfo& f : Formats()) {
    for (const bool repair : {false, true}) {
      TempDir dir;
      const std::string name = "in." + std::string(f.identity.extension);
      std::vector<std::string> args;
      if (repair) args.push_back("--repair");
      args.insert(args.end(), {dir.Write(name, "\xEF\xBB\xBF" + std::string(f.identity.sample)),
                               "sr", dir.Path("utf8.srt")});
      if (f.identity.countsFrames) args.push_back("25");
      const CmdResult expected = RunCmd(args);
      ASSERT_EQ(expected.status, 0) << f.identity.name << expected.err;
      for (const auto& m : kWideMarks) {
        SCOPED_TRACE(std::string(f.identity.name) + " " + m.encoding + (repair ? " repair" : ""));
        args[repair ? 1 : 0] =
            dir.Write(name, m.mark + Encoded(std::string(f.identity.sample), m.encoding));
        args[repair ? 3 : 2] = dir.Path("wide.srt");
        const CmdResult r = RunCmd(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(dir.Path("wide.srt")), ReadFile(dir.Path("utf8.srt")));
      }
    }
  }
}

// A script saved as UTF-16 without a mark, starting at its styles: the repair reading takes
// the zero bytes for UTF-16 and detects the script; the strict reading cannot read it.
TEST(Encodings, UnmarkedUtf16InTheRepairReading) {
  const std::string script =
      "[V4+ Styles]\r\nFormat: Name, Fontname\r\nStyle: Default,Arial\r\n\r\n[Events]\r\n"
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Gr\xC3\xBC\xC3\x9F"
      "e\r\n";
  for (const char* encoding : {"UTF-16LE", "UTF-16BE"}) {
    SCOPED_TRACE(encoding);
    TempDir dir;
    const std::string input = dir.Write("in.ass", Encoded(script, encoding));
    const CmdResult r = RunCmd({"--repair", input, "sr", dir.Path("out.srt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(std::string(encoding).insert(6, " ") +
                         " ohne Byte-Order-Mark als UTF-8 gelesen"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(dir.Path("out.srt")),
              "1\r\n00:00:01,000 --> 00:00:02,000\r\nGr\xC3\xBC\xC3\x9F"
              "e\r\n\r\n");
    EXPECT_NE(RunCmd({input, "sr", dir.Path("strict.srt")}).status, 0);
  }
}

// --utf8 writes the four byte-keeping formats in UTF-8 with a mark; without it their bytes stay.
TEST(Encodings, Utf8OnRequestForTheFormatsThatKeepBytes) {
  TempDir dir;
  const std::vector<std::string> polish = kLanguages[1].sentences;
  const std::string cp1250 = Encoded(SubRip(polish), "WINDOWS-1250");
  const std::string input = dir.Write("in.srt", cp1250);
  CmdResult r = RunCmd({input, "sr", dir.Path("kept.srt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir.Path("kept.srt")), cp1250);
  r = RunCmd({"--utf8", input, "sr", dir.Path("utf8.srt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(dir.Path("utf8.srt")), "\xEF\xBB\xBF" + SubRip(polish));
  EXPECT_EQ(r.err, "Tirelocmd: Zeichensatz: windows-1250 (erkannt)\n");
  // A UTF-8 input stays as it is.
  const std::string utf8 = dir.Write("utf8in.srt", SubRip(polish));
  r = RunCmd({"--utf8", utf8, "sr", dir.Path("same.srt")});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir.Path("same.srt")), SubRip(polish));
}

TEST(Encodings, CommandLineOptions) {
  TempDir dir;
  const std::string input = dir.Write("in.srt", SubRip({"Hello"}));
  // A code page iconv does not know: named, status 1, nothing written.
  CmdResult r = RunCmd({"--encoding", "klingon-7", input, "sr", dir.Path("out.srt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Tirelocmd: Der Zeichensatz 'klingon-7' ist unbekannt.\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.srt")));
  // Messages count the user's own arguments, the options included.
  r = RunCmd({"--repair", "--encoding", "cp1252", "--utf8", input, "sr", dir.Path("out.srt"), "x"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            "Tirelocmd: Warnung: Argument 8 'x' ist keine gültige Zahl, es gilt 0.\n");
  EXPECT_NE(r.err.find("Zeile 1: Zeichensatz: windows-1252 (angegeben)"), std::string::npos);
  // Options only before the source, in their order: later they are ordinary arguments.
  r = RunCmd({"--utf8", "--repair", input, "sr", dir.Path("out.srt")});
  EXPECT_EQ(r.status, 2);
}

// No encoding writes bytes its output cannot hold: bytes that are no UTF-8 in a file taken as
// UTF-8 (by name or mark) become U+FFFD with the note and a count, as a code page's would;
// names of iconv that are no code page of bytes are refused; a code page with shifts closes
// each text it writes. Each row: a small input, the options, and what the run must give.
TEST(Encodings, NoEncodingWritesBytesItsOutputCannotHold) {
  const std::string broken =
      SubRip({"ab\x82\xFF"
              "cd \xE3\x81"});
  const std::string mended = "ab\uFFFD\uFFFDcd \uFFFD\uFFFD";
  const std::string fourBytes =
      "Tirelocmd: Warnung: 4 Bytes sind kein gültiges UTF-8 und wurden "
      "als U+FFFD geschrieben.\n";
  const std::string ttmlHead = "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>\n";
  const struct {
    const char* name;
    std::string input;  // in.srt or in.ttml, by its first byte
    std::vector<std::string> options;
    const char* key;
    std::string contains;  // in the output file
    std::string err;
    int status;
  } rows[] = {
      {"named UTF-8 into WebVTT",
       broken,
       {"--encoding", "UTF-8"},
       "vt",
       "\r\n" + mended + "\r\n",
       "Tirelocmd: Zeichensatz: UTF-8 (angegeben)\n" + fourBytes,
       0},
      {"another spelling into SubStation",
       broken,
       {"--encoding", "utf8"},
       "as",
       ",," + mended + "\r\n",
       "Tirelocmd: Zeichensatz: UTF-8 (angegeben)\n" + fourBytes,
       0},
      {"a UTF-8 mark into WebVTT",
       "\xEF\xBB\xBF" + broken,
       {},
       "vt",
       "\r\n" + mended + "\r\n",
       "Tirelocmd: Zeichensatz: UTF-8 (Byte-Order-Mark)\n" + fourBytes,
       0},
      {"the repair reading reports it",
       broken,
       {"--repair", "--encoding", "UTF-8"},
       "vt",
       "\r\n" + mended + "\r\n",
       "Tirelocmd: 'in.srt', Zeile 1: Zeichensatz: UTF-8 (angegeben)\n" + fourBytes,
       0},
      {"UTF-8 asked for",
       broken,
       {"--encoding", "UTF-8", "--utf8"},
       "sr",
       "\xEF\xBB\xBF"
       "1\r\n00:00:00,000 --> 00:00:00,900\r\n" +
           mended + "\r\n",
       "Tirelocmd: Zeichensatz: UTF-8 (angegeben)\n" + fourBytes,
       0},
      {"a format that keeps bytes keeps them",
       broken,
       {"--encoding", "UTF-8"},
       "sr",
       broken,
       "",
       0},
      {"wchar_t is no code page",
       broken,
       {"--encoding", "wchar_t"},
       "vt",
       "",
       "Tirelocmd: Der Zeichensatz 'wchar_t' ist unbekannt.\n",
       1},
      {"UCS-2-INTERNAL is none",
       broken,
       {"--encoding", "UCS-2-INTERNAL"},
       "vt",
       "",
       "Tirelocmd: Der Zeichensatz 'UCS-2-INTERNAL' ist unbekannt.\n",
       1},
      {"UTF-16LE is none either",
       broken,
       {"--encoding", "UTF-16LE"},
       "vt",
       "",
       "Tirelocmd: Der Zeichensatz 'UTF-16LE' ist unbekannt.\n",
       1},
      {"ISO-2022-JP closes every text",
       "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>\n" + ttmlHead +
           "<p begin=\"1s\" end=\"2s\">\x1B$BF|K\\8l\x1B(B</p>\n"
           "<p begin=\"3s\" end=\"4s\">\x1B$B$G$9\x1B(B!</p>\n</div></body></tt>\n",
       {},
       "sr",
       "\x1B$BF|K\\8l\x1B(B\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n\x1B$B$G$9\x1B(B!\r\n",
       "",
       0},
      {"UTF-7 writes its last character",
       ttmlHead + "<p begin=\"1s\" end=\"2s\">Zo+AOs-</p>\n</div></body></tt>\n",
       {"--encoding", "UTF-7"},
       "sr",
       "\r\nZo+AOs-\r\n",
       "",
       0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string in = row.input.find("<tt") != std::string::npos ? "in.ttml" : "in.srt";
    dir.Write(in, row.input);
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {in, row.key, "out"});
    const CmdResult r = testing::RunCmdIn(dir, args);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err);
    if (row.status != 0) {
      EXPECT_FALSE(std::filesystem::exists(dir.Path("out")));
      continue;
    }
    const std::string out = ReadFile(dir.Path("out"));
    EXPECT_NE(out.find(row.contains), std::string::npos) << out;
    // A UTF-8 output holds nothing else.
    if (row.contains.find("\uFFFD") != std::string::npos) {
      EXPECT_TRUE(IsValidUtf8(out));
    }
  }
}

}  // namespace
}  // namespace velmora
