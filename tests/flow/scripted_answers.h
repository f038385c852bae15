#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "gui/platform/platform.h"
#include "tests/support.h"

namespace velmora {

// Answers dialogs from queues and records what the program showed. A question nobody scripted
// fails the test and is answered with Cancel or No; an input box nobody scripted is confirmed
// with "1", which every timing prompt accepts, so its loop cannot hang the test. Modal forms
// of our own are the window's (ScriptedPlatform); here one fails the test.
class ScriptedAnswers : public Platform {
 public:
  struct ShownDialog {
    bool save;
    FileDialogRequest request;
  };
  struct ShownMessage {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
  };

  struct ShownInputBox {
    std::string caption;
    std::string prompt;
    std::string text;
  };

  std::deque<FileDialogResult> dialogAnswers;
  std::deque<MessageAnswer> messageAnswers;
  std::vector<ShownDialog> dialogs;
  std::vector<ShownMessage> messages;
  std::vector<std::string> opened;
  // Input boxes: the text confirmed with OK, or nothing for Cancel.
  std::deque<std::optional<std::string>> inputAnswers;
  std::vector<ShownInputBox> inputBoxes;
  // Boxes with OK and the repair button: Repair or Ok; Ok when nothing is queued.
  std::deque<MessageAnswer> repairAnswers;
  // List choices: the item chosen, or nothing for Cancel; and what each offered.
  std::deque<std::optional<std::string>> itemAnswers;
  std::vector<std::vector<std::string>> itemLists;
  // The caption and prompt of each list choice.
  std::vector<ShownInputBox> itemQuestions;
  int pendingEventPasses = 0;
  // What went to standard error, a line a piece.
  std::vector<std::string> errorLines;
  // Runs once, while the next file dialog is open, as a user could act then.
  std::function<void()> whileDialogOpen;

  // The settings file goes to folders of the test's own: the program's folder exists, the
  // user's configuration folder not yet.
  ScriptedAnswers() {
    std::filesystem::create_directory(folders.Path("program"));
    SetSettingsFolders({folders.Path("program"), folders.Path("config/velmora")});
  }
  TempDir folders;

  void ChooseFile(const std::string& name, int filterIndex) {
    dialogAnswers.push_back({true, name, filterIndex});
  }
  void CancelDialog() { dialogAnswers.push_back({false, "", 1}); }

  FileDialogResult OpenDialog(const FileDialogRequest& request) override {
    return Dialog(false, request);
  }
  FileDialogResult SaveDialog(const FileDialogRequest& request) override {
    return Dialog(true, request);
  }
  MessageAnswer MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                           MessageButtons buttons) override {
    messages.push_back({text, caption, icon, buttons});
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    // A box whose default is OK: unscripted, the user pressed Enter.
    if (buttons == MessageButtons::OkRepair) {
      if (repairAnswers.empty()) return MessageAnswer::Ok;
      MessageAnswer answer = repairAnswers.front();
      repairAnswers.pop_front();
      return answer;
    }
    if (messageAnswers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return MessageAnswer::No;
    }
    MessageAnswer answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
  }
  std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& text) override {
    inputBoxes.push_back({caption, prompt, text});
    if (inputAnswers.empty()) {
      ADD_FAILURE() << "unexpected input box: " << caption;
      return "1";
    }
    std::optional<std::string> answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer;
  }
  std::optional<std::string> ChooseItem(const std::string& caption, const std::string& prompt,
                                        const std::vector<std::string>& items) override {
    itemLists.push_back(items);
    itemQuestions.push_back({caption, prompt, ""});
    if (itemAnswers.empty()) {
      ADD_FAILURE() << "unexpected choice: " << caption;
      return std::nullopt;
    }
    std::optional<std::string> answer = itemAnswers.front();
    itemAnswers.pop_front();
    return answer;
  }
  ModalResult ShowModal(QDialog& /*form*/) override {
    ADD_FAILURE() << "unexpected modal form";
    return ModalResult::Cancel;
  }
  void OpenWithDesktop(const std::string& target) override { opened.push_back(target); }
  // Whether a launcher opens a file; every file by default. Each file handed over is in
  // `launched`, and in `opened` when it opened.
  std::function<bool(const std::string&)> launches;
  std::vector<std::string> launched;
  bool OpenWithLaunchers(const std::string& file) override {
    launched.push_back(file);
    if (launches && !launches(file)) return false;
    opened.push_back(file);
    return true;
  }
  // Whether the desktop has a program for a file; every file by default.
  std::function<bool(const std::string&)> canOpen;
  bool CanOpenWithDesktop(const std::string& file) override { return !canOpen || canOpen(file); }
  void ProcessPendingEvents() override { ++pendingEventPasses; }
  void WriteErrorLine(const std::string& line) override { errorLines.push_back(line); }

 private:
  FileDialogResult Dialog(bool save, const FileDialogRequest& request) {
    dialogs.push_back({save, request});
    if (whileDialogOpen) {
      auto hook = std::move(whileDialogOpen);
      whileDialogOpen = nullptr;
      hook();
    }
    if (dialogAnswers.empty()) {
      ADD_FAILURE() << "unexpected file dialog";
      return {false, "", request.filterIndex};
    }
    FileDialogResult answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
  }
};

}  // namespace velmora
