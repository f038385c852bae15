#pragma once

#include <optional>
#include <string>

namespace velmora {

// "Tirelo.ini", the file that remembers which language file was chosen last. It holds one
// line, the language file's full path name; nothing else of the program is ever saved.

inline constexpr const char* kRememberedLanguageFileName = "Tirelo.ini";

// Where the file may live. The user's file, where it exists, wins over the program folder's,
// so that a choice written there once (by root, or by an older version) never overrides the
// user's own. An installed program never writes into its folder, root included; a copy in a
// folder of one's own (a build folder, an unpacked copy) keeps the file beside the program
// while no user file exists. An empty folder is no place at all.
struct RememberedLanguageFolders {
  std::string program;
  std::string user;
  bool installed = false;
};

// Whether a program folder is an installed one, as `cmake --install` and the package lay it
// out: `<prefix>/lib/velmora`, with `<prefix>/bin/Tirelo` a link to the Tirelo in it.
bool IsInstalledProgramFolder(const std::string& folder);

// $XDG_CONFIG_HOME/velmora, or ~/.config/velmora when that is unset or not absolute; empty
// when neither is known.
std::string UserConfigFolder();

// The path in the first settings file found (the user's folder wins), exactly as written,
// or nothing when there is no settings file. Throws Failure("Datei %s kann nicht geöffnet
// werden") when a settings file exists but cannot be read.
std::optional<std::string> ReadRememberedLanguage(const RememberedLanguageFolders& folders);

// The failure when no folder for the settings file is known (an installed program run without
// HOME and XDG_CONFIG_HOME).
inline constexpr const char* kNoSettingsFolderMessage =
    "Die Sprache kann nicht gespeichert werden: weder HOME noch XDG_CONFIG_HOME ist gesetzt, "
    "kein Ordner für Einstellungen bekannt";

// Writes the path as the only line of the settings file the next start reads first, replacing
// an earlier one: the user's file where it exists; else, for a copy of one's own, the one in
// the program's folder when that can be written; else the user's (its folder made when
// missing). Throws Failure("Datei %s kann nicht erstellt werden") naming the first file it
// tried when none can be written, or when the path cannot be kept on one line; with
// kNoSettingsFolderMessage when there is no place to try.
void RememberLanguage(const RememberedLanguageFolders& folders, const std::string& languageFile);

}  // namespace velmora
