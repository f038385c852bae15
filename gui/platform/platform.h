#pragma once

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "lang/rememberedlanguage.h"

class QDialog;

namespace velmora {

// A file dialog as the forms describe it: the filter list is "description|pattern" pairs joined
// with "|", and filter indexes count from 1.
struct FileDialogRequest {
  std::string filter;
  int filterIndex = 1;
  // Added to a typed name without extension in an open dialog; a save dialog adds the
  // extension of the filter chosen in it instead (FilterExtension).
  std::string defaultExt;
  std::string fileName;     // preset name; empty for none
  std::string folder = {};  // where the dialog opens; empty for where the last one was left
  // The file the question is about, named (without its folder) in the dialog's title; empty
  // for the dialog's usual title.
  std::string about = {};
};

struct FileDialogResult {
  bool accepted = false;
  std::string fileName;  // the chosen file, as bytes of the file system
  int filterIndex = 1;   // the filter the user ended on
};

enum class MessageIcon { Error, Warning, Information, Question };
// OkRepair: OK as the default (Enter and Escape answer it) and a second button with the
// platform's repair caption (SetRepairCaption), which answers Repair. YesNoDefaultNo: Yes and
// No with No as the default (Enter answers No).
enum class MessageButtons { Ok, YesNo, OkRepair, YesNoDefaultNo };
enum class MessageAnswer { Ok, Yes, No, Repair };
// The most characters a user can type into the input box.
inline constexpr int kInputBoxMaxLength = 255;

// How a modal form of our own was closed: OK, or anything else (Cancel, Escape, close box).
enum class ModalResult { Ok, Cancel };

// Everything the forms need from the desktop and that would block or leave the program:
// dialogs, message and input boxes, opening files and addresses, pending events, the
// application's title and current hint. Production binds it to Qt; tests answer from a script.
//
// All texts are UTF-8.
class Platform {
 public:
  virtual ~Platform() = default;

  virtual FileDialogResult OpenDialog(const FileDialogRequest& request) = 0;
  // Never asks about overwriting: the forms ask themselves.
  virtual FileDialogResult SaveDialog(const FileDialogRequest& request) = 0;
  virtual MessageAnswer MessageBox(const std::string& text, const std::string& caption,
                                   MessageIcon icon, MessageButtons buttons) = 0;
  // The text the user confirmed, or nothing when the box was cancelled. The edit field opens
  // with all of the text selected and takes at most 255 characters.
  virtual std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                              const std::string& text) = 0;
  // One item of a list, or nothing when the box was cancelled. The first item is preselected.
  virtual std::optional<std::string> ChooseItem(const std::string& caption,
                                                const std::string& prompt,
                                                const std::vector<std::string>& items) = 0;
  // Shows one of our own forms modally until it closes; Ok when it was accepted.
  virtual ModalResult ShowModal(QDialog& form) = 0;
  // Hands a file path or a "mailto:"/web address to the desktop; the outcome is not reported.
  virtual void OpenWithDesktop(const std::string& fileOrAddress) = 0;
  // Hands a file to the desktop's launchers in turn until one of them opens it; false when
  // none did. A web page may also go to a browser. The window stays painted meanwhile.
  virtual bool OpenWithLaunchers(const std::string& file) = 0;
  // Whether the desktop would show this file: it exists, a launcher is there and a program is
  // registered for its type. Help asks before it hands a file over, since the desktop's
  // launcher reports no failure.
  virtual bool CanOpenWithDesktop(const std::string& file) = 0;
  // Lets the pending events run once (repaints); input stays queued.
  virtual void ProcessPendingEvents() = 0;
  // One line on standard error, where a command line run reports what is no failure: a
  // script that converts a folder must never wait on a box after a success.
  virtual void WriteErrorLine(const std::string& line) = 0;

  // The application's title: the task-bar name and the caption of error reports.
  void SetApplicationTitle(std::string title) { title_ = std::move(title); }
  const std::string& ApplicationTitle() const { return title_; }

  // The caption of the repair button in OkRepair boxes, with its accelerator ("&Reparieren").
  void SetRepairCaption(std::string caption) { repairCaption_ = std::move(caption); }
  const std::string& RepairCaption() const { return repairCaption_; }

  // Where the settings file that remembers the language is kept.
  void SetSettingsFolders(RememberedLanguageFolders folders) { folders_ = std::move(folders); }
  const RememberedLanguageFolders& SettingsFolders() const { return folders_; }

  // The current hint (of the control under the mouse). The hint handler runs when it changes.
  void SetHint(const std::string& hint);
  const std::string& Hint() const { return hint_; }
  void OnHint(std::function<void()> handler) { onHint_ = std::move(handler); }

  // The one report of a failed operation: an error box captioned with the application's
  // title, the message with its full stop, decoded for display.
  void ReportFailure(std::string_view message);
  // The same box with the repair button beside OK; true when the user chose to repair.
  bool ReportFailureOfferingRepair(std::string_view message);
  // Runs an operation of a form and reports its failure: a failed operation ends where it
  // failed, and the form goes on.
  template <typename F>
  void Guarded(F&& operation) {
    try {
      operation();
    } catch (const std::exception&) {
      ReportFailure(MessageOfCurrentException());
    }
  }

 private:
  std::string title_;
  std::string repairCaption_ = "&Reparieren";
  RememberedLanguageFolders folders_;
  std::string hint_;
  std::function<void()> onHint_;
};

// The long part of a hint: the text after the first "|", or the whole hint without one.
std::string GetLongHint(std::string_view hint);

// The extension the filter entry at a 1-based index stands for: "srt" for "*.srt", nothing
// for every file ("*.*", "*"); a list of patterns gives its first ("*.ttml;*.dfxp;*.xml").
std::string FilterExtension(std::string_view filter, int filterIndex);
// A saved file's name: a name without a dot in its last part gets the extension of the filter
// chosen, so that SubRip output typed as "film" becomes "film.srt".
std::string WithFilterExtension(const std::string& fileName, std::string_view filter,
                                int filterIndex);

// True when path names an existing entry that is not a folder: what the overwrite question
// asks about (see KindAt for why a command line's source is asked otherwise).
bool FileExists(const std::string& path);

}  // namespace velmora
