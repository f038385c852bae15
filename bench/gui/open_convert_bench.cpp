// Open and Convert of a 100,000-cue SubRip file in the real main window (Qt offscreen), the
// preview window filled both times. Run: build/bench/gui/velmora_gui_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/numbers.h"
#include "gui/mainform.h"
#include "gui/platform/platform.h"

namespace velmora {
namespace {

// Chooses the prepared file in every dialog and says yes to every question.
class BenchPlatform : public Platform {
 public:
  std::string openName, saveName;
  FileDialogResult OpenDialog(const FileDialogRequest& r) override {
    return {true, openName, r.filterIndex};
  }
  FileDialogResult SaveDialog(const FileDialogRequest& r) override {
    return {true, saveName, r.filterIndex};
  }
  MessageAnswer MessageBox(const std::string&, const std::string&, MessageIcon,
                           MessageButtons) override {
    return MessageAnswer::Yes;
  }
  std::optional<std::string> InputBox(const std::string&, const std::string&,
                                      const std::string&) override {
    return std::nullopt;
  }
  ModalResult ShowModal(QDialog&) override { return ModalResult::Cancel; }
  void OpenWithDesktop(const std::string&) override {}
  void ProcessPendingEvents() override { QCoreApplication::processEvents(); }
};

std::string Time(int64_t ms) {
  std::string s;
  AppendPadded(s, ms / 3600000, 2);
  s += ':';
  AppendPadded(s, ms / 60000 % 60, 2);
  s += ':';
  AppendPadded(s, ms / 1000 % 60, 2);
  s += ',';
  AppendPadded(s, ms % 1000, 3);
  return s;
}

std::string WriteBigSubRip(const std::string& folder, int cues) {
  const std::string path = folder + "/big.srt";
  std::ofstream f(path, std::ios::binary);
  for (int i = 1; i <= cues; ++i) {
    int64_t start = int64_t(i) * 2000;
    f << i << "\r\n" << Time(start) << " --> " << Time(start + 1500) << "\r\n"
      << "Line " << i << " of the film, spoken<br>over two lines\r\n\r\n";
  }
  return path;
}

struct Fixture {
  Fixture() {
    char tmpl[] = "/tmp/velmora-bench-XXXXXX";
    folder = ::mkdtemp(tmpl);
    platform.openName = WriteBigSubRip(folder, 100000);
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
