#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <string>

#include "core/encoding.h"

namespace velmora {

// The header editor: works on a copy of the output header, taken when it appears and handed
// back when it is closed, whatever changed meanwhile. A header typed here is written in the
// encoding of the subtitle text it goes with, so that one output file never mixes two.
class Thdform : public QWidget {
 public:
  // textEncoding tells the loaded subtitle text's encoding (UTF-8 while none is loaded).
  Thdform(std::string& outputHeader, std::function<Encoding()> textEncoding);

  void FormShow();
  void FormClose();
  // Another subtitle file was loaded: a typed header that is still the output header takes
  // on the new file's encoding.
  void FollowTextEncoding();

  QPlainTextEdit* hd;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void StoreTyped();

  std::string& outputHeader_;
  // The header as it was shown, so that an untouched header goes back byte for byte even
  // when it is not UTF-8.
  std::string shownBytes_;
  QString shownText_;
  std::function<Encoding()> textEncoding_;
  // The header last typed, as UTF-8, and the bytes it was stored as.
  std::string typedUtf8_;
  std::string typedStored_;
  bool typed_ = false;
};

// The memo's text as header bytes: line breaks become CR LF.
std::string HeaderFromMemo(const QPlainTextEdit& memo);

}  // namespace velmora
