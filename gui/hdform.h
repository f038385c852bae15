#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <string>

namespace velmora {

// The header editor: works on a copy of the output header, taken when it appears and handed
// back when it is closed, whatever changed meanwhile.
class Thdform : public QWidget {
 public:
  explicit Thdform(std::string& outputHeader);

  void FormShow();
  void FormClose();

  QPlainTextEdit* hd;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::string& outputHeader_;
  // The header as it was shown, so that an untouched header goes back byte for byte even
  // when it is not UTF-8.
  std::string shownBytes_;
  QString shownText_;
};

// The memo's text as header bytes: line breaks become CR LF.
std::string HeaderFromMemo(const QPlainTextEdit& memo);

}  // namespace velmora
