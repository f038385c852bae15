#include "lang/rememberedlanguage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/failure.h"
#include "core/fileload.h"
#include "core/filesave.h"
#include "lang/languagefile.h"

namespace velmora {

namespace {

std::string PathIn(const std::string& folder) {
  return folder + "/" + kRememberedLanguageFileName;
}

// More than any version writes; a file that grew beyond it by hand keeps its first lines.
constexpr size_t kMostSettingsLines = 64;

constexpr std::string_view kUtf8OutputLine = "utf8=1";

bool IsUtf8OutputLine(std::string_view line) {
  return line.starts_with("utf8=");
}

void WriteSettingsFile(const std::string& path, const std::vector<std::string>& lines) {
  SafeFileWriter writer(path);
  // Only the window writes this file: a FIFO in its place must not freeze it.
  writer.NeverWaitForReader();
  for (const std::string& line : lines) {
    writer.Write(line);
    writer.Write("\r\n");
  }
  writer.Commit();
}

// The lines there are now, for a writer that keeps those it does not own; a file that cannot
// be read is replaced, as it always was.
std::vector<std::string> CurrentSettingsLines(const RememberedLanguageFolders& folders) {
  try {
    return ReadSettingsLines(folders).value_or(std::vector<std::string>{});
  } catch (const Failure&) {
    return {};
  }
}

}  // namespace

std::string UserConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/velmora";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.config/velmora";
  return {};
}

bool IsInstalledProgramFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  if (folder.empty()) return false;
  std::error_code ec;
  const fs::path here = fs::weakly_canonical(fs::path(folder), ec);
  if (ec || here.filename() != "velmora" || here.parent_path().filename() != "lib") return false;
  const fs::path link = here.parent_path().parent_path() / "bin" / "Tirelo";
  if (!fs::is_symlink(link, ec)) return false;
  const fs::path target = fs::canonical(link, ec);
  return !ec && target == fs::canonical(here / "Tirelo", ec) && !ec;
}

std::optional<std::vector<std::string>> ReadSettingsLines(
    const RememberedLanguageFolders& folders) {
  for (const std::string* folder : {&folders.user, &folders.program}) {
    if (folder->empty()) continue;
    const std::string path = PathIn(*folder);
    if (!NameTaken(path)) continue;
    // Read at every start of the window, which must never wait on a FIFO.
    return ReadFirstLines(path, kMostSettingsLines, FileKinds::RegularOnly);
  }
  return std::nullopt;
}

std::optional<std::string> ReadRememberedLanguage(const RememberedLanguageFolders& folders) {
  std::optional<std::vector<std::string>> lines = ReadSettingsLines(folders);
  if (!lines) return std::nullopt;
  return lines->empty() ? std::string() : std::move(lines->front());
}

bool RemembersUtf8Output(const std::vector<std::string>& lines) {
  return lines.size() > 1 &&
         std::find(lines.begin() + 1, lines.end(), kUtf8OutputLine) != lines.end();
}

namespace {

void WriteSettings(const RememberedLanguageFolders& folders, const std::vector<std::string>& lines,
                   std::string_view noFolder) {
  // The places to try, in order: where the next start looks first comes first.
  const bool userFile = !folders.user.empty() && NameTaken(PathIn(folders.user));
  std::vector<std::string> places;
  if (userFile) {
    places.push_back(folders.user);
  } else {
    if (!folders.installed && !folders.program.empty()) places.push_back(folders.program);
    if (!folders.user.empty()) places.push_back(folders.user);
  }
  // Without HOME or XDG_CONFIG_HOME an installed program knows no folder for the file at all:
  // saying so beats naming a file nobody tried.
  if (places.empty()) throw Failure(std::string(noFolder));
  // A copy of one's own reports its own folder's file, as it always did; otherwise the
  // first file tried.
  const std::string reported = !userFile && !folders.installed && !folders.program.empty()
                                   ? PathIn(folders.program)
                                   : PathIn(places.front());
  // A line end inside the name would make the next start read another file's name.
  if (!lines.empty() && lines.front().find_first_of("\r\n") != std::string::npos) {
    throw Failure(CannotCreateMessage(reported));
  }
  for (const std::string& folder : places) {
    try {
      if (folder == folders.user) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
      }
      WriteSettingsFile(PathIn(folder), lines);
      return;
    } catch (const Failure&) {
      // Read-only; the next place, and the first one named when none will do.
    }
  }
  throw Failure(CannotCreateMessage(reported));
}

}  // namespace

void RememberLanguage(const RememberedLanguageFolders& folders, const std::string& languageFile,
                      std::string_view noFolder) {
  std::vector<std::string> lines = CurrentSettingsLines(folders);
  if (lines.empty()) lines.emplace_back();
  lines.front() = languageFile;
  WriteSettings(folders, lines, noFolder);
}

void RememberUtf8Output(const RememberedLanguageFolders& folders, bool utf8Output,
                        std::string_view noFolder) {
  std::vector<std::string> lines = CurrentSettingsLines(folders);
  const bool hadFile = !lines.empty();
  if (!hadFile) lines.emplace_back();
  lines.erase(std::remove_if(lines.begin() + 1, lines.end(),
                             [](const std::string& line) { return IsUtf8OutputLine(line); }),
              lines.end());
  if (utf8Output) lines.emplace_back(kUtf8OutputLine);
  if (!utf8Output && !hadFile) return;
  WriteSettings(folders, lines, noFolder);
}

}  // namespace velmora
