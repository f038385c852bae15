// The console's batch form (--into): each output is the single-file output, what is refused,
// skipped or broken is said per file in source order, and the statuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/tirelocmd.h"
#include "tests/cli/console.h"
#include "tests/support.h"

namespace velmora {
namespace {

using testing::CmdResult;
using testing::RunCmdIn;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

// A plain SubRip cue; season/e1.SRT and the hidden season/.e0.srt reuse it, which is why a.vtt and
// e1.vtt are expected to hold the same asVtt bytes in the report cases.
const std::string kSrt = "1\r\n00:00:01,000 --> 00:00:02,500\r\nErste Zeile\r\n\r\n";
// A different cue, so e2's output can be told apart from e1's; converting it to SubRip without
// options is expected to give these bytes back unchanged as e2.srt.
const std::string kOtherSrt = "1\r\n00:00:03,000 --> 00:00:04,000\r\nAndere\r\n\r\n";
// Already WebVTT: a.vtt shares its stem with a.srt, which the duplicate-output and own-output
// cases need, and every report case checks afterwards that it is still these bytes.
const std::string kVtt = "WEBVTT\r\n\r\n00:00:05.000 --> 00:00:06.000\r\nSchon WebVTT\r\n\r\n";
// Windows-1251 text ("Привет, мир и все"), enough letters for a guess.
const std::string kCyrillicSrt =
    "1\r\n00:00:01,000 --> 00:00:02,000\r\n\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0 \xE8 "
    "\xE2\xF1\xE5\r\n\r\n";
// MicroDVD counts frames, so its times need a rate: without --input-fps the report case expects
// the floating-point division failure for frames.sub.
const std::string kFrames = "{25}{50}Hallo|Welt\r\n{100}{150}Ende\r\n";
// A damaged arrow the repair reading mends, and a time nobody can read.
const std::string kLooseSrt =
    "1\r\n00:00:01,000 -> 00:00:02,000\r\nPfeil\r\n\r\n"
    "2\r\n00:00:0x,000 --> 00:00:04,000\r\nKaputt\r\n\r\n";
// Unlike kLooseSrt's second cue, this file has nothing readable; without --repair the whole file
// fails with the integer message and yields no output.
const std::string kBrokenSrt = "1\r\n00:00:01,000 --> 00:00:0x,000\r\nKaputt\r\n\r\n";

// The sources every case finds: files beside each other and a folder with subtitles, a file
// of another kind, a hidden file and a subfolder.
void WriteSources(const TempDir& dir) {
  dir.Write("a.srt", kSrt);
  dir.Write("a.vtt", kVtt);
  dir.Write("cyr.srt", kCyrillicSrt);
  dir.Write("frames.sub", kFrames);
  dir.Write("loose.srt", kLooseSrt);
  dir.Write("bad.srt", kBrokenSrt);
  fs::create_directories(dir.Path("season/extra"));
  dir.Write("season/e2.srt", kOtherSrt);
  // An upper-case extension still counts as a subtitle inside a folder: the first report case
  // expects e1.vtt from it.
  dir.Write("season/e1.SRT", kSrt);
  // Neither notes.txt nor the hidden .e0.srt ever gets an output when season is a source, so a
  // folder source must leave out other kinds and hidden names.
  dir.Write("season/notes.txt", "keine Untertitel\n");
  dir.Write("season/.e0.srt", kSrt);
  // e9.srt is converted only when season/extra is named itself; with season alone the folder case
  // expects no e9 output.
  dir.Write("season/extra/e9.srt", kSrt);
}

std::map<std::string, std::string> FilesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  // A missing folder gives an empty map, so a case that must create nothing compares equal to {}.
  if (!fs::exists(folder)) return files;
  for (const auto& e : fs::directory_iterator(folder)) {
    files[e.path().filename().string()] = ReadFile(e.path().string());
  }
  return files;
}

// Every batch output is the file the single-file form writes with the same options and
// numbers, whatever the source's format decides about which number is which.
TEST(TireloCmdBatch, EachOutputIsTheSingleFileOutput) {
  // The single-file form takes its numbers after the target and per source format: in the sa case
  // the batch's --input-fps 25 --offset 1 becomes just 1 for a.srt but 25 then 1 for frames.sub.
  struct Case {
    V before;   // the options before --into, the same for the single-file form
    V numbers;  // the batch's numbers
    std::string key;
    V sources;
    V singleSrt;  // the single-file numbers of a SubRip source
    V singleSub;  // and of a MicroDVD source
    std::string extension;
  } cases[] = {
      {{}, {}, "vt", {"a.srt", "cyr.srt", "season/e2.srt"}, {}, {}, "vtt"},
      {{}, {"--offset", "2.5"}, "sr", {"season/e2.srt", "a.vtt"}, {"2.5"}, {}, "srt"},
      {{}, {"--offset", "-1,5"}, "as", {"a.srt", "cyr.srt"}, {"-1,5"}, {}, "ass"},
      {{},
       {"--input-fps", "25", "--offset", "1"},
       "sa",
       {"a.srt", "frames.sub"},
       {"1"},
       {"25", "1"},
       "smi"},
      {{},
       {"--offset", "0.5", "--output-fps", "23.976", "--input-fps", "25"},
       "md",
       {"a.srt", "frames.sub"},
       {"23.976", "0.5"},
       {"25", "23.976", "0.5"},
       "sub"},
      {{"--repair"}, {}, "sr", {"loose.srt", "a.vtt"}, {}, {}, "srt"},
      {{"--encoding", "windows-1251"}, {}, "tt", {"cyr.srt"}, {}, {}, "ttml"},
      {{"--utf8"}, {"--offset", "3"}, "sv", {"cyr.srt", "a.srt"}, {"3"}, {}, "sub"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteSources(dir);
    // The batch call is options, --into out, numbers, key, sources; the first case runs --into out
    // vt a.srt cyr.srt season/e2.srt.
    V batch = c.before;
    batch.push_back("--into");
    batch.push_back("out");
    batch.insert(batch.end(), c.numbers.begin(), c.numbers.end());
    batch.push_back(c.key);
    batch.insert(batch.end(), c.sources.begin(), c.sources.end());
    const CmdResult r = RunCmdIn(dir, batch);
    // References go to ref/, which the batch never writes, so out/ holds only what the batch
    // produced.
    fs::create_directory(dir.Path("ref"));
    int status = 0;
    for (const std::string& source : c.sources) {
      // Outputs are named by stem alone, flat in the target folder: season/e2.srt becomes
      // out/e2.vtt, not a file in a subfolder.
      const std::string stem = fs::path(source).stem().string();
      const std::string target = "ref/" + stem + "." + c.extension;
      V single = c.before;
      single.insert(single.end(), {source, c.key, target});
      // The extension decides which single-file numbers apply; every source in these cases is
      // .srt, .vtt or .sub, and only .sub takes singleSub.
      const V& numbers = source.ends_with(".sub") ? c.singleSub : c.singleSrt;
      single.insert(single.end(), numbers.begin(), numbers.end());
      const CmdResult one = RunCmdIn(dir, single);
      // The batch must end with the worst status of its single runs, so a warning that raises one
      // file's status raises the batch's as well.
      status = std::max(status, one.status);
      ASSERT_TRUE(fs::exists(dir.Path(target))) << one.err;
      EXPECT_EQ(ReadFile(dir.Path("out/" + stem + "." + c.extension)), ReadFile(dir.Path(target)))
          << ::testing::PrintToString(batch) << " " << source;
    }
    // Exactly one output per source: two sources never share a name here, and nothing else is
    // written into out/.
    EXPECT_EQ(FilesIn(dir.Path("out")).size(), c.sources.size()) << r.err;
    EXPECT_EQ(r.status, status) << ::testing::PrintToString(batch) << r.err;
  }
}

// What each source becomes, said in source order as "FILE: message", the summary, the status
// and what is in the folder afterwards.
TEST(TireloCmdBatch, ReportsEachFileAndTheSummary) {
  // SubRip to SubRip without options reproduces kSrt byte for byte, which is what a replaced or
  // freshly converted a.srt must hold.
  const std::string converted = "1\r\n00:00:01,000 --> 00:00:02,500\r\nErste Zeile\r\n\r\n";
  const std::string asVtt = "WEBVTT\r\n\r\n00:00:01.000 --> 00:00:02.500\r\nErste Zeile\r\n\r\n";
  struct Case {
    std::string name;
    std::map<std::string, std::string> existing;  // in out/ before the run
    V args;
    int status;
    std::string err;
    std::map<std::string, std::string> after;  // out/ afterwards ("?" : any content)
  } cases[] = {
      {"files and a folder, each once, the folder's subtitles in name order",
       {},
       {"--into", "out", "--jobs", "2", "vt", "a.srt", "season", "./a.srt", "season/e2.srt"},
       0,
       "Tirelocmd: 3 umgewandelt, 0 übersprungen, 0 fehlgeschlagen.\n",
       {{"a.vtt", asVtt}, {"e1.vtt", asVtt}, {"e2.vtt", "?"}}},
      {"an existing output is skipped",
       {{"a.srt", "alt"}},
       {"--into", "out", "sr", "a.srt", "season/e2.srt"},
       1,
       "Tirelocmd: a.srt: Zieldatei out/a.srt existiert bereits, übersprungen (--replace ersetzt "
       "sie).\n"
       "Tirelocmd: 1 umgewandelt, 1 übersprungen, 0 fehlgeschlagen.\n",
       {{"a.srt", "alt"}, {"e2.srt", kOtherSrt}}},
      {"--replace replaces it",
       {{"a.srt", "alt"}},
       {"--into", "out", "--replace", "sr", "a.srt"},
       0,
       "Tirelocmd: 1 umgewandelt, 0 übersprungen, 0 fehlgeschlagen.\n",
       {{"a.srt", converted}}},
      {"a source that is its own output, also with --replace",
       {},
       {"--into", ".", "--replace", "vt", "a.vtt"},
       1,
       "Tirelocmd: a.vtt: Die Quelle wäre ihre eigene Zieldatei.\n"
       "Tirelocmd: 0 umgewandelt, 0 übersprungen, 1 fehlgeschlagen.\n",
       {}},
      {"two sources with one output name: both refused, the others go on",
       {},
       {"--into", "out", "vt", "a.srt", "a.vtt", "cyr.srt"},
       1,
       "Tirelocmd: a.srt: Zieldatei out/a.vtt ergäbe sich auch aus a.vtt: keine der beiden wird "
       "umgewandelt.\n"
       "Tirelocmd: a.vtt: Zieldatei out/a.vtt ergäbe sich auch aus a.srt: keine der beiden wird "
       "umgewandelt.\n"
       "Tirelocmd: cyr.srt: Zeichensatz: windows-1251 (erkannt)\n"
       "Tirelocmd: 1 umgewandelt, 0 übersprungen, 2 fehlgeschlagen.\n",
       {{"cyr.vtt", "?"}}},
      {"a broken file, a missing one and a MicroDVD file without its rate among good ones",
       {},
       {"--into", "out", "sr", "bad.srt", "a.srt", "nowhere.srt", "frames.sub", "season/e2.srt"},
       1,
       "Tirelocmd: bad.srt: '0x' ist kein gültiger Integerwert.\n"
       "Tirelocmd: nowhere.srt: Datei nowhere.srt existiert nicht.\n"
       "Tirelocmd: frames.sub: Gleitkommadivision durch Null.\n"
       "Tirelocmd: 2 umgewandelt, 0 übersprungen, 3 fehlgeschlagen.\n",
       {{"a.srt", converted}, {"e2.srt", kOtherSrt}}},
      {"the repair reading's lines name the file once; a skipped cue makes the status 1",
       {},
       {"--repair", "--into", "out", "sr", "loose.srt", "a.srt"},
       1,
       "Tirelocmd: loose.srt: Zeile 2: Zeitzeile '00:00:01,000 -> 00:00:02,000' gelesen als "
       "00:00:01,000 --> 00:00:02,000.\n"
       "Tirelocmd: loose.srt: Zeile 6: Zeitzeile '00:00:0x,000 --> 00:00:04,000' nicht lesbar, "
       "Untertitel ausgelassen.\n"
       "Tirelocmd: 2 umgewandelt, 0 übersprungen, 0 fehlgeschlagen.\n",
       {{"loose.srt", "?"}, {"a.srt", converted}}},
      {"a folder without subtitles; a folder's subfolders are no sources of their own",
       {},
       {"--into", "out", "vt", "season", "season/extra", "empty"},
       1,
       "Tirelocmd: empty: Ordner empty enthält keine Untertiteldateien.\n"
       "Tirelocmd: 3 umgewandelt, 0 übersprungen, 1 fehlgeschlagen.\n",
       {{"e1.vtt", "?"}, {"e2.vtt", "?"}, {"e9.vtt", "?"}}},
      {"the folder's parent is not created",
       {},
       {"--into", "no/out", "vt", "a.srt"},
       1,
       "Tirelocmd: Zielordner no/out kann nicht angelegt werden: der Ordner no existiert "
       "nicht.\n",
       {}},
      {"the folder is a file",
       {},
       {"--into", "a.vtt", "sr", "a.srt"},
       1,
       "Tirelocmd: Zielordner a.vtt ist kein Ordner.\n",
       {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteSources(dir);
    fs::create_directory(dir.Path("empty"));
    dir.Write("empty/readme.txt", "nichts\n");
    // out/ exists beforehand only when a case fills it, so the folder-creation cases find no out/
    // at all.
    if (!c.existing.empty()) fs::create_directory(dir.Path("out"));
    // The old contents ("alt") let the skip case prove the file was kept and the --replace case
    // prove it was overwritten.
    for (const auto& [name, bytes] : c.existing) dir.Write("out/" + name, bytes);
    const CmdResult r = RunCmdIn(dir, c.args);
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    std::map<std::string, std::string> after = FilesIn(dir.Path("out"));
    // Listed files marked "?" have their contents set to "?", so they are checked by name only; an
    // unlisted extra file still makes the maps differ.
    for (auto& [name, bytes] : after) {
      if (c.after.contains(name) && c.after.at(name) == "?") bytes = "?";
    }
    EXPECT_EQ(after, c.after) << c.name;
    // The sources are never touched.
    EXPECT_EQ(ReadFile(dir.Path("a.vtt")), kVtt) << c.name;
  }
}

// Each usage error is reported with the same trailing hint, ends with status 2 and must not even
// create the output folder.
TEST(TireloCmdBatch, UsageErrorsWriteNothing) {
  const std::string hint = "; -? zeigt die Argumente.\n";
  struct Case {
    V args;
    std::string message;
  } cases[] = {
      {{"--into"}, "Kein Zielordner angegeben"},
      {{"--into", "out"}, "Kein Zielformat angegeben"},
      {{"--into", "out", "vt"}, "Keine Quelle angegeben"},
      {{"--into", "out", "xx", "a.srt"}, "Unbekanntes Zielformat 'xx'"},
      {{"--into", "out", "--force", "vt", "a.srt"}, "Unbekannte Option '--force'"},
      {{"--into", "out", "--replace", "--jobs", "2", "--replace", "vt", "a.srt"},
       "Option --replace ist doppelt angegeben"},
      {{"--into", "out", "--offset", "1", "--offset", "2", "vt", "a.srt"},
       "Option --offset ist doppelt angegeben"},
      {{"--into", "out", "--jobs", "-1", "vt", "a.srt"},
       "'-1' ist keine gültige Anzahl für --jobs"},
      {{"--into", "out", "--offset", "zwei", "vt", "a.srt"},
       "'zwei' ist keine gültige Zahl für --offset"},
      {{"--into", "out", "--offset"}, "Option --offset ohne Wert"},
      {{"--into", "out", "vt", "a.srt", "--replace"}, "Option --replace gehört vor das Zielformat"},
      {{"--into", "out", "md", "a.srt"}, "Zielformat md braucht --output-fps"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteSources(dir);
    const CmdResult r = RunCmdIn(dir, c.args);
    EXPECT_EQ(r.err, "Tirelocmd: " + c.message + hint) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(c.args);
    // Not even an empty out/ may appear, so each of these checks has to fail before the target
    // folder is made.
    EXPECT_FALSE(fs::exists(dir.Path("out"))) << ::testing::PrintToString(c.args);
  }
  // An unknown code page converts no file either.
  TempDir dir;
  WriteSources(dir);
  // The encoding is rejected before any source is read; its message carries no hint, unlike the
  // argument errors above.
  const CmdResult r = RunCmdIn(dir, {"--encoding", "klingonisch", "--into", "out", "vt", "a.srt"});
  EXPECT_EQ(r.err, "Tirelocmd: Der Zeichensatz 'klingonisch' ist unbekannt.\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(dir.Path("out")));
}

// Outputs and messages do not depend on how many files convert at once, and the progress line
// of a terminal leaves nothing behind but the lines a pipe gets.
TEST(TireloCmdBatch, JobsChangeNeitherOutputsNorMessages) {
  TempDir dir;
  WriteSources(dir);
  V sources;
  // Twenty-four files f100 to f123: i%5==2 breaks f102, f107, f112, f117 and f122, and of the rest
  // those with i%3==0 are in the code page.
  for (int i = 0; i < 24; ++i) {
    const std::string name = "f" + std::to_string(100 + i);
    // Every fifth file broken, every third in a code page, so that lines come from many files.
    dir.Write(name + ".srt", i % 5 == 2 ? kBrokenSrt : i % 3 == 0 ? kCyrillicSrt : kSrt);
    sources.push_back(name + ".srt");
  }
  // The season folder adds e1 and e2, so outputs come from both single files and a folder
  // expansion.
  sources.push_back("season");
  // RunTireloCmd is called directly from dir, with the working directory restored afterwards, so
  // the relative sources and folder resolve inside the temporary folder.
  auto run = [&](const std::string& jobs, const std::string& folder, bool terminal) {
    V args = {"--into", folder, "--jobs", jobs, "vt"};
    args.insert(args.end(), sources.begin(), sources.end());
    const std::string cwd = fs::current_path().string();
    fs::current_path(dir.path);
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunTireloCmd(args, out, err, "TireloCmd", terminal);
    fs::current_path(cwd);
    return std::make_pair(status, err.str());
  };
  // Three runs write into separate folders, so their outputs can be compared afterwards without
  // one run seeing another's files.
  const auto one = run("1", "one", false);
  const auto two = run("2", "two", false);
  const auto many = run("0", "many", true);
  EXPECT_EQ(one.first, 1);
  // The pair compares status and the whole message text at once: a second job may neither reorder
  // nor change a single line.
  EXPECT_EQ(two, one);
  // f102 is the first broken file (i=2), so its report must name it before the parser's message.
  EXPECT_NE(one.second.find("f102.srt: '0x' ist kein"), std::string::npos) << one.second;
  EXPECT_EQ(FilesIn(dir.Path("two")), FilesIn(dir.Path("one")));
  EXPECT_EQ(FilesIn(dir.Path("many")), FilesIn(dir.Path("one")));
  // 24 files less 5 broken leave 19 outputs, plus e1 and e2 from season, giving 21.
  EXPECT_EQ(FilesIn(dir.Path("one")).size(), 21U);
  // The terminal's progress line: drawn over itself, then cleared.
  std::string shown = many.second;
  EXPECT_NE(shown.find(" fertig"), std::string::npos);
  // Each redraw runs from a carriage return through the next ESC [K, whose three bytes are erased
  // too; once every such span is gone, the terminal's text must equal the pipe's.
  for (size_t at; (at = shown.find('\r')) != std::string::npos;) {
    shown.erase(at, shown.find("\x1B[K", at) + 3 - at);
  }
  EXPECT_EQ(shown, one.second);
  // Drawing progress leaves the status alone: the five broken files still make it 1.
  EXPECT_EQ(many.first, 1);
}

}  // namespace
}  // namespace velmora
