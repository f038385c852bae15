#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "gui/platform/platform.h"

class QFileDialog;
class QInputDialog;
class QWidget;

namespace velmora {

class MessageDialog;

// Qt's dialogs and QDesktopServices behind the platform interface.
class QtPlatform : public Platform {
 public:
  FileDialogResult OpenDialog(const FileDialogRequest& request) override;
  FileDialogResult SaveDialog(const FileDialogRequest& request) override;
  MessageAnswer MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                           MessageButtons buttons) override;
  std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& text) override;
  std::optional<std::string> ChooseItem(const std::string& caption, const std::string& prompt,
                                        const std::vector<std::string>& items) override;
  ModalResult ShowModal(QDialog& form) override;
  void OpenWithDesktop(const std::string& fileOrAddress) override;
  bool OpenWithLaunchers(const std::string& file) override;
  bool CanOpenWithDesktop(const std::string& file) override;
  void ProcessPendingEvents() override;
  void WriteErrorLine(const std::string& line) override;

  // The pieces below are what the dialogs are made of; tests check them without showing them.

  // "desc|pattern|desc|pattern" as Qt name filters, one per pair. "*.*" means every file here.
  static QStringList NameFilters(const std::string& filter);
  // The name a file dialog confirmed, as bytes. A proposed name that is no UTF-8 (a Latin-1
  // name on a UTF-8 system) shows with replacement characters; where the user kept its name,
  // the proposal's own bytes come back instead of those characters.
  static std::string ConfirmedFileName(const std::string& proposed, const QString& chosen);
  static std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogRequest& request, bool save,
                                                     QWidget* parent);
  static std::unique_ptr<MessageDialog> MakeMessageBox(const std::string& text,
                                                       const std::string& caption, MessageIcon icon,
                                                       MessageButtons buttons, QWidget* parent,
                                                       const std::string& repairCaption = {});
  static std::unique_ptr<QInputDialog> MakeInputBox(const std::string& caption,
                                                    const std::string& prompt,
                                                    const std::string& text, QWidget* parent);

 private:
  FileDialogResult RunFileDialog(const FileDialogRequest& request, bool save);
  QString lastFolder_;
};

}  // namespace velmora
