#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "gui/platform/platform.h"

namespace velmora {

// Answers dialogs from queues and records what the program showed. A question nobody scripted
// fails the test and is answered with Cancel or No.
class ScriptedPlatform : public Platform {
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

  std::deque<FileDialogResult> dialogAnswers;
  std::deque<MessageAnswer> messageAnswers;
  std::vector<ShownDialog> dialogs;
  std::vector<ShownMessage> messages;
  std::vector<std::string> opened;
  int pendingEventPasses = 0;
  // Runs once, while the next file dialog is open, as a user could act then.
  std::function<void()> whileDialogOpen;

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
    if (messageAnswers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return MessageAnswer::No;
    }
    MessageAnswer answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
  }
  std::optional<std::string> InputBox(const std::string&, const std::string&,
                                      const std::string&) override {
    ADD_FAILURE() << "unexpected input box";
    return std::nullopt;
  }
  void OpenWithDesktop(const std::string& target) override { opened.push_back(target); }
  void ProcessPendingEvents() override { ++pendingEventPasses; }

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
