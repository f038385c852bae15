#pragma once

#include <QWidget>
#include <string_view>

#include "core/encoding.h"
#include "gui/plaintextview.h"

namespace velmora {

class LineBuffer;

// The read-only view of the last opened input or the last saved output. Closing only hides it.
class Tpreviewform : public QWidget {
 public:
  Tpreviewform();

  // Replaces the whole text by the buffer's lines, and the caption; shows nothing.
  // Shows lines in their encoding (the input's, or UTF-8 for an output converted to it).
  void Fill(const LineBuffer& lines, std::string_view caption, const Encoding& encoding = {});

  PlainTextView* pre;
};

}  // namespace velmora
