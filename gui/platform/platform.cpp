#include "gui/platform/platform.h"

#include <sys/stat.h>

#include "core/failure.h"
#include "core/text.h"

namespace velmora {

void Platform::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  if (onHint_) onHint_();
}

void Platform::ReportFailure(std::string_view message) {
  // A failure's message is display text already: the core decodes the piece of input it quotes.
  MessageBox(WithFullStop(message), ToUtf8ForDisplay(title_), MessageIcon::Error,
             MessageButtons::Ok);
}

std::string GetLongHint(std::string_view hint) {
  size_t bar = hint.find('|');
  return std::string(bar == std::string_view::npos ? hint : hint.substr(bar + 1));
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace velmora
