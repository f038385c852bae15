#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <string_view>

namespace velmora {

// The read-only view of the last opened input or the last saved output. Closing only hides it.
class Tpreviewform : public QWidget {
 public:
  Tpreviewform();

  // Replaces the whole text (bytes, CR LF after every line) and the caption; shows nothing.
  void Fill(std::string_view text, std::string_view caption);

  QPlainTextEdit* pre;
};

}  // namespace velmora
