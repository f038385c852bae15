// Open and Convert of a 100,000-cue SubRip file in the real main window (Qt offscreen), the
// preview window filled both times. Run: build/bench/gui/velmora_gui_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/gui/window_bench.h"
#include "gui/mainform.h"

namespace velmora {
namespace {

struct Fixture {
  Fixture() {
    char tmpl[] = "/tmp/velmora-bench-XXXXXX";
    folder = ::mkdtemp(tmpl);
    platform.openName = folder + "/big.srt";
    WriteSubRip(platform.openName, 100000);
    platform.saveName = folder + "/big.smi";
    form = new TForm1(platform);
    form->FormCreate();
    form->CreateSecondaryForms();
    form->show();
    QCoreApplication::processEvents();
  }
  ~Fixture() {
    delete form;
    std::filesystem::remove_all(folder);
  }
  std::string folder;
  BenchPlatform platform;
  TForm1* form;
};

Fixture* shared = nullptr;

// Made on first use, ended before the application object.
Fixture& Shared() {
  if (!shared) shared = new Fixture;
  return *shared;
}

void BM_Open(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    f.form->Button1Click();
    QCoreApplication::processEvents();
  }
}

void BM_Convert(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    f.form->Button1Click();  // SubRip input stays loaded, but start from a fresh Open each time
    QCoreApplication::processEvents();
    state.ResumeTiming();
    f.form->Button2Click();
    QCoreApplication::processEvents();
  }
  state.counters["progress"] = f.form->pb->value();
}

void BM_OpenAndConvert(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    f.form->Button1Click();
    QCoreApplication::processEvents();
    f.form->Button2Click();
    QCoreApplication::processEvents();
  }
}

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenAndConvert)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete velmora::shared;
  return 0;
}
