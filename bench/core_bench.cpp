// Micro-benchmarks of what every conversion runs per line or per cue. Inputs are built in
// memory, so these measure the code and not the disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "core/converter.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/substation.h"
#include "core/formats/ttml.h"
#include "core/formattable.h"
#include "core/linebuffer.h"
#include "core/settings.h"
#include "core/text.h"

namespace velmora {
namespace {

constexpr int kCues = 10000;

// Appends pieces one by one; GCC 12 warns falsely (-Wrestrict) on chains of operator+.
void Add(std::string& s, std::initializer_list<std::string_view> pieces) {
  for (auto piece : pieces) s.append(piece);
}

// One or two text lines per cue, as in real films.
std::string CueText(int i, const char* br) {
  std::string text;
  Add(text, {"Line ", std::to_string(i), " of what somebody says here."});
  if (i % 2 == 0) Add(text, {br, "And a second line of the same cue!"});
  return text;
}

// A film of kCues cues in a format, as that format's own writer writes it.
std::string MakeInput(int32_t format, int cues = kCues) {
  Converter c;
  for (int i = 0; i < cues; ++i) {
    const int start = 1000 + i * 3200;
    c.outdata.AppendLine(std::to_string(start));
    c.outdata.AppendLine(std::to_string(start + 2100));
    c.outdata.AppendLine(CueText(i, "<br>"));
  }
  ChooseOutputFormat(c.settings, static_cast<FormatCode>(format));
  c.BuildOutput();
  return c.outdata.Text();
}

// Every format of the table, by code.
void EveryFormat(benchmark::internal::Benchmark* b) {
  for (const FormatInfo& f : Formats()) b->Arg(f.code);
}

void BM_LoadLines(benchmark::State& state) {
  const std::string input = MakeInput(kDefaultInputFormat);
  LineBuffer lines;
  for (auto _ : state) {
    lines.LoadFromBytes(input);
    benchmark::DoNotOptimize(lines.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_LoadLines);

void BM_ReplaceAllText(benchmark::State& state) {
  std::string text;
  Add(text, {CueText(2, "<br>"), "<BR>", CueText(4, "<br>")});
  for (auto _ : state) benchmark::DoNotOptimize(ReplaceAllText(text, "<br>", "[br]"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReplaceAllText);

// Loads the input afresh for each timing, the loading not timed (two readers trim indata), and
// reads it.
void ReadEachTime(benchmark::State& state, Converter& c, const std::string& input) {
  for (auto _ : state) {
    state.PauseTiming();
    c.indata.LoadFromBytes(input);
    state.ResumeTiming();
    c.LiesDatei();
    benchmark::DoNotOptimize(c.outdata.Count());
  }
}

void BM_Read(benchmark::State& state) {
  const auto format = static_cast<int32_t>(state.range(0));
  const std::string input = MakeInput(format);
  Converter c;
  c.settings.inputFormat = static_cast<FormatCode>(format);
  c.settings.offsetSeconds = 2.5;
  ReadEachTime(state, c, input);
  state.SetItemsProcessed(state.iterations() * kCues);
  state.SetLabel(std::string(FormatKey(format)));
}
BENCHMARK(BM_Read)->Apply(EveryFormat);

void BM_Write(benchmark::State& state) {
  const auto format = static_cast<int32_t>(state.range(0));
  Converter c;
  c.indata.LoadFromBytes(MakeInput(kDefaultInputFormat));
  c.LiesDatei();
  const LineBuffer cues = c.outdata;
  ChooseOutputFormat(c.settings, static_cast<FormatCode>(format));
  for (auto _ : state) {
    state.PauseTiming();
    c.outdata = cues;
    state.ResumeTiming();
    c.BuildOutput();
    benchmark::DoNotOptimize(c.outdata.Count());
  }
  state.SetItemsProcessed(state.iterations() * kCues);
  state.SetLabel(std::string(FormatKey(format)));
}
BENCHMARK(BM_Write)->Apply(EveryFormat);

// Every reader in both readings on an input of 1x and 10x the cues: the time per cue must stay
// the same (a reader that is linear in its input). Arguments: format, repair, scale.
void BM_ReadScaling(benchmark::State& state) {
  const auto format = static_cast<FormatCode>(state.range(0));
  const Reading reading = state.range(1) != 0 ? Reading::Repair : Reading::Strict;
  const int cues = kCues * static_cast<int>(state.range(2));
  const std::string input = MakeInput(format, cues);
  Converter c;
  c.settings.inputFormat = format;
  c.settings.inputFps = 25;
  c.readOptions.inputFpsGiven = true;
  for (auto _ : state) {
    state.PauseTiming();
    c.indata.LoadFromBytes(input);
    state.ResumeTiming();
    c.LiesDatei(reading);
    benchmark::DoNotOptimize(c.outdata.Count());
  }
  state.SetItemsProcessed(state.iterations() * cues);
  state.SetLabel(std::string(FormatKey(format)) +
                 (reading == Reading::Repair ? " repair " : " strict ") +
                 std::to_string(state.range(2)) + "x");
}
void EveryFormatReadingAndScale(benchmark::internal::Benchmark* b) {
  for (const FormatInfo& f : Formats()) {
    for (int repair : {0, 1}) {
      for (int scale : {1, 10}) b->Args({f.code, repair, scale});
    }
  }
}
BENCHMARK(BM_ReadScaling)->Apply(EveryFormatReadingAndScale)->Unit(benchmark::kMillisecond);

// SAMI files made to hurt a scan that goes back over what it has read: a line of "<P" tags
// that never close, and a file of as many classes as paragraphs. Arguments: kind, scale.
std::string MakeHostileSami(int kind, int n) {
  std::string s = "<SAMI>\r\n<HEAD><STYLE>";
  if (kind == 1) {
    for (int i = 0; i < n; ++i) Add(s, {".C", std::to_string(i), " {lang:x;}\r\n"});
  }
  s += "</STYLE></HEAD>\r\n<BODY>\r\n<SYNC Start=1000>";
  if (kind == 0) {
    for (int i = 0; i < n; ++i) s += "<P class=A";
  } else {
    for (int i = 0; i < n; ++i) {
      Add(s, {"<SYNC Start=", std::to_string(1000 + i), "><P Class=C", std::to_string(i),
              ">Text\r\n"});
    }
  }
  return s + "\r\n</BODY>\r\n";
}

void BM_SamiHostile(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int n = 10000 * static_cast<int>(state.range(1));
  const std::string input = MakeHostileSami(kind, n);
  Converter c;
  c.settings.inputFormat = kSami;
  for (auto _ : state) {
    state.PauseTiming();
    c.indata.LoadFromBytes(input);
    state.ResumeTiming();
    // What the window does before it asks for the class, then the reading itself.
    benchmark::DoNotOptimize(SamiClasses(c.indata).size());
    c.LiesDatei(Reading::Repair);
    benchmark::DoNotOptimize(c.outdata.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.SetLabel(std::string(kind == 0 ? "unclosed <P on one line " : "one class a paragraph ") +
                 std::to_string(state.range(1)) + "x");
}
BENCHMARK(BM_SamiHostile)->ArgsProduct({{0, 1}, {1, 10}})->Unit(benchmark::kMillisecond);

// Timed Text styles that name each other by many paths: each names the next four times, so
// the paths to the last grow fourfold with every style. Argument: scale (thousands of styles).
std::string MakeStyleGraph(int n) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tt xmlns=\"http://www.w3.org/ns/ttml\" "
      "xmlns:tts=\"http://www.w3.org/ns/ttml#styling\"><head><styling>\n";
  for (int i = 0; i < n; ++i) {
    const std::string next = " s" + std::to_string(i + 1);
    Add(s, {"<style xml:id=\"s", std::to_string(i), "\" style=\"", next, next, next, next,
            "\" tts:fontWeight=\"bold\"/>\n"});
  }
  s += "</styling></head><body><div>\n";
  for (int i = 0; i < n; ++i) {
    Add(s, {"<p begin=\"", std::to_string(i), "s\" end=\"", std::to_string(i + 1), "s\" style=\"s",
            std::to_string(i), "\">Text</p>\n"});
  }
  return s + "</div></body></tt>\n";
}

void BM_TtmlStyleGraph(benchmark::State& state) {
  const std::string input = MakeStyleGraph(1000 * static_cast<int>(state.range(0)));
  Converter c;
  c.settings.inputFormat = kTtml;
  ReadEachTime(state, c, input);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.SetLabel("four references a style " + std::to_string(state.range(0)) + "x");
}
BENCHMARK(BM_TtmlStyleGraph)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Brackets that never close, on one line: "{" in a script's event read for SubRip, "<" in a
// SubRip cue written as a script. Arguments: kind, scale (hundreds of kilobytes).
void BM_UnclosedBrackets(benchmark::State& state) {
  const bool script = state.range(0) == 0;
  const std::string run(size_t{100000} * static_cast<size_t>(state.range(1)), script ? '{' : '<');
  Converter c;
  if (script) {
    c.settings.inputFormat = kSubStation;
    c.settings.outputFormat = kSubRip;
    const std::string input =
        "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
        "Text\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,," +
        run + "\n";
    ReadEachTime(state, c, input);
  } else {
    c.settings.inputFormat = kSubRip;
    ChooseOutputFormat(c.settings, kSubStation);
    for (auto _ : state) {
      state.PauseTiming();
      c.outdata.Clear();
      for (const std::string& line : {std::string("1000"), std::string("2000"), run}) {
        c.outdata.AppendLine(line);
      }
      state.ResumeTiming();
      c.BuildOutput();
      benchmark::DoNotOptimize(c.outdata.Count());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * run.size()));
  state.SetLabel(std::string(script ? "{ read from a script " : "< written into a script ") +
                 std::to_string(state.range(1)) + "x");
}
BENCHMARK(BM_UnclosedBrackets)->ArgsProduct({{0, 1}, {1, 10}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
