#pragma once

#include <QCoreApplication>
#include <cstdint>
#include <fstream>
#include <string>

#include "core/formats/subrip.h"
#include "core/numbers.h"
#include "gui/platform/platform.h"

namespace velmora {

// Chooses the prepared files in every dialog and says yes to every question, so the window
// runs its whole workflow without a person.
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
  std::optional<std::string> ChooseItem(const std::string&, const std::string&,
                                        const std::vector<std::string>&) override {
    return std::nullopt;
  }
  ModalResult ShowModal(QDialog&) override { return ModalResult::Cancel; }
  void OpenWithDesktop(const std::string&) override {}
  bool OpenWithLaunchers(const std::string&) override { return true; }
  bool CanOpenWithDesktop(const std::string&) override { return true; }
  void ProcessPendingEvents() override { QCoreApplication::processEvents(); }
  void WriteErrorLine(const std::string& /*line*/) override {}
};

// A SubRip file of the given number of two-line cues, two seconds apart.
inline void WriteSubRip(const std::string& path, int cues) {
  std::ofstream f(path, std::ios::binary);
  for (int i = 1; i <= cues; ++i) {
    int64_t start = int64_t(i) * 2000;
    f << i << "\r\n"
      << FormatSubRipTime(IntToStr(start)) << " --> " << FormatSubRipTime(IntToStr(start + 1500))
      << "\r\n"
      << "Line " << i << " of the film, spoken<br>over two lines\r\n\r\n";
  }
}

}  // namespace velmora
