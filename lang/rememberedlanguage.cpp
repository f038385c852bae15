#include "lang/rememberedlanguage.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "core/failure.h"
#include "core/filesave.h"
#include "lang/languagefile.h"

namespace velmora {

namespace {

std::string PathIn(const std::string& folder) {
  return folder + "/" + kRememberedLanguageFileName;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void WriteSettingsFile(const std::string& path, const std::string& languageFile) {
  SafeFileWriter writer(path);
  writer.Write(languageFile);
  writer.Write("\r\n");
  writer.Commit();
}

}  // namespace

std::string UserConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/velmora";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.config/velmora";
  return {};
}

std::optional<std::string> ReadRememberedLanguage(const RememberedLanguageFolders& folders) {
  for (const std::string* folder : {&folders.program, &folders.user}) {
    if (folder->empty()) continue;
    const std::string path = PathIn(*folder);
    if (!Exists(path)) continue;
    // Read at every start of the window, which must never wait on a FIFO.
    std::vector<std::string> lines = ReadFirstLines(path, 1, FileKinds::RegularOnly);
    return lines.empty() ? std::string() : std::move(lines.front());
  }
  return std::nullopt;
}

void RememberLanguage(const RememberedLanguageFolders& folders, const std::string& languageFile) {
  const std::string programPath = folders.program.empty() ? PathIn(".") : PathIn(folders.program);
  // A line end inside the name would make the next start read another file's name.
  if (languageFile.find_first_of("\r\n") != std::string::npos) {
    throw Failure(CannotCreateMessage(programPath));
  }
  if (!folders.program.empty()) {
    try {
      WriteSettingsFile(programPath, languageFile);
      return;
    } catch (const Failure&) {
      // The program's folder is read-only; the user's folder is the next place.
    }
  }
  if (!folders.user.empty()) {
    try {
      std::error_code ignored;
      std::filesystem::create_directories(folders.user, ignored);
      WriteSettingsFile(PathIn(folders.user), languageFile);
      return;
    } catch (const Failure&) {
      // Reported below with the place the program looks first.
    }
  }
  throw Failure(CannotCreateMessage(programPath));
}

}  // namespace velmora
