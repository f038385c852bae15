#include "lang/languagefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure.h"
#include "core/fileload.h"
#include "core/linebuffer.h"
#include "core/text.h"

namespace velmora {

namespace {

// Closes the descriptor on every way out.
class ReadOnlyFile {
 public:
  ReadOnlyFile(const std::string& path, FileKinds kinds) : fd_(OpenForReading(path, kinds)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

size_t CountLineEnds(std::string_view bytes) {
  size_t ends = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) {
      ++ends;
    }
  }
  return ends;
}

}  // namespace

std::vector<std::string> ReadFirstLines(const std::string& path, size_t maxLines, FileKinds kinds) {
  ReadOnlyFile file(path, kinds);
  if (file.Fd() < 0) throw Failure(CannotOpenMessage(path));
  std::string bytes;
  size_t counted = 0;  // bytes whose line ends have been counted
  size_t ends = 0;
  char chunk[16384];
  // One line end more than needed is enough: what follows the last wanted line is ignored.
  while (bytes.size() < kMaxSmallFileBytes && ends < maxLines) {
    const size_t room = std::min(sizeof chunk, kMaxSmallFileBytes - bytes.size());
    const ssize_t got = ::read(file.Fd(), chunk, room);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure(CannotOpenMessage(path));  // a folder, an I/O error
    if (got == 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
    // A CR at the end of what has arrived may be the first half of a CR LF: count it later.
    const size_t upTo = bytes.back() == '\r' ? bytes.size() - 1 : bytes.size();
    ends += CountLineEnds(std::string_view(bytes).substr(counted, upTo - counted));
    counted = upTo;
  }
  // The line ends and the byte-order mark as every loaded file has them.
  LineBuffer text;
  text.LoadFromBytes(bytes);
  std::vector<std::string> lines;
  for (size_t i = 0; i < text.Count() && i < maxLines; ++i) lines.emplace_back(text[i]);
  return lines;
}

LanguageFile LanguageFile::Load(const std::string& path) {
  // Read by the window, which must never wait on a FIFO.
  std::vector<std::string> lines = ReadFirstLines(path, kLineCount, FileKinds::RegularOnly);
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
