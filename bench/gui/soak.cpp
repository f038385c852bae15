// The window over a long session: opens, converts and saves 1,000 files in turn (Qt
// offscreen, dialogs answered by a script), the output format changing with every file.
// Resident memory after the last file must stay within 10 % of that after the 100th; the
// status says whether it did. Not part of the test suite: it measures, it does not test.
//
// Run: build/bench/gui/velmora_gui_soak [files] [cues per file]   (defaults 1000 and 2000)
#include <unistd.h>

#include <QApplication>
#include <QRadioButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/gui/window_bench.h"
#include "gui/mainform.h"

namespace {

// Resident memory of this process in KiB, from the kernel's own count.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform remarks on every raised preview window; the figures matter here.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  QApplication app(argc, argv);
  const int files = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int cues = argc > 2 ? std::atoi(argv[2]) : 2000;
  if (files < 100 || cues < 1) {
    std::fprintf(stderr, "usage: velmora_gui_soak [files >= 100] [cues per file]\n");
    return 2;
  }

  char tmpl[] = "/tmp/velmora-soak-XXXXXX";
  const std::string folder = ::mkdtemp(tmpl);
  // Files of different lengths, so the buffers grow and shrink as in real use.
  const int kInputs = 10;
  for (int k = 0; k < kInputs; ++k) {
    velmora::WriteSubRip(folder + "/in" + std::to_string(k) + ".srt", cues / 2 + k * cues / 10);
  }

  velmora::BenchPlatform platform;
  long after100 = 0;
  long last = 0;
  {
    velmora::TForm1 form(platform);
    form.FormCreate();
    form.CreateSecondaryForms();
    form.show();
    QRadioButton* outputs[] = {form.sa2, form.sr2, form.sv2, form.md2};
    for (int i = 1; i <= files; ++i) {
      platform.openName = folder + "/in" + std::to_string(i % kInputs) + ".srt";
      // Each output is a new file; the one before is removed so the disk does not fill.
      platform.saveName = folder + "/out" + std::to_string(i);
      outputs[i % 4]->setChecked(true);
      form.Button1Click();
      QCoreApplication::processEvents();
      form.Button2Click();
      QCoreApplication::processEvents();
      for (const char* ext : {".srt", ".sub", ".smi"}) {
        std::filesystem::remove(folder + "/out" + std::to_string(i - 1) + ext);
      }
      if (i == 100) after100 = ResidentKiB();
      if (i % 100 == 0) std::printf("%5d files  %8ld KiB resident\n", i, ResidentKiB());
    }
    last = ResidentKiB();
  }
  std::filesystem::remove_all(folder);

  const double growth = 100.0 * double(last - after100) / double(after100);
  std::printf("after 100: %ld KiB, after %d: %ld KiB (%+.1f %%), peak %ld KiB\n", after100, files,
              last, growth, PeakKiB());
  const bool steady = growth <= 10.0;
  std::printf("%s\n", steady ? "steady: within 10 %" : "GROWS: more than 10 % above the 100th");
  return steady ? 0 : 1;
}
