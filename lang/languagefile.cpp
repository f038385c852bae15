#include "lang/languagefile.h"

#include <algorithm>

#include "core/linebuffer.h"
#include "core/text.h"
#include "lang/languagetable.h"

namespace velmora {

std::vector<std::string> ReadFirstLines(const std::string& path, size_t maxLines, FileKinds kinds) {
  LineBuffer text;
  text.LoadFirstLines(path, maxLines, kMaxSmallFileBytes, kinds);
  std::vector<std::string> lines;
  for (size_t i = 0; i < text.Count() && i < maxLines; ++i) lines.emplace_back(text[i]);
  return lines;
}

size_t LanguageFile::LineCount() {
  static const size_t count = [] {
    int last = 0;
    for (const LanguageTarget& t : LanguageTargets()) last = std::max(last, t.line);
    return static_cast<size_t>(last) + 1;
  }();
  return count;
}

LanguageFile LanguageFile::Load(const std::string& path) {
  // Read by the window, which must never wait on a FIFO.
  std::vector<std::string> lines = ReadFirstLines(path, LineCount(), FileKinds::RegularOnly);
  // The encoding is the whole file's, not each line's: a Windows-1252 line that happens to be
  // valid UTF-8 must not come out in another encoding than its neighbours.
  std::string joined;
  for (const std::string& line : lines) {
    joined += line;
    joined += '\n';
  }
  if (IsValidUtf8(joined)) return LanguageFile(std::move(lines));
  const std::string decoded = ToUtf8ForDisplay(joined);
  lines.clear();
  for (size_t start = 0, end; (end = decoded.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(decoded.substr(start, end - start));
  }
  return LanguageFile(std::move(lines));
}

}  // namespace velmora
