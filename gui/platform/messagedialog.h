#pragma once

#include <QDialog>
#include <QString>

#include "gui/platform/platform.h"

class QDialogButtonBox;
class QLabel;
class QTextEdit;

namespace velmora {

// The program's message box: an icon, the text, and OK or Yes and No (Enter answers Yes,
// Escape No). A long text wraps, anywhere if it must, and scrolls once the box would
// outgrow the screen, so the box and its buttons always stay on it. At the keyboard and for a
// screen reader it is the desktop's message box: a button's underlined letter answers without
// Alt, Ctrl+C copies title, text and buttons, and it shows itself as an alert with a sound.
class MessageDialog : public QDialog {
 public:
  MessageDialog(const QString& text, const QString& caption, MessageIcon icon,
                MessageButtons buttons, QWidget* parent = nullptr,
                const QString& repairCaption = QString());

  MessageAnswer Answer() const;

  QLabel* iconLabel;
  QTextEdit* textView;
  QDialogButtonBox* buttonBox;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Sizes the text to its content, as wide as it needs up to a limit and as tall as the
  // screen allows.
  void FitToScreen();

  MessageButtons buttons_;
  // The repair button of an OkRepair box closes it with this result.
  static constexpr int kRepairResult = 2;
};

}  // namespace velmora
