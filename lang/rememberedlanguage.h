#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// "Tirelo.ini", the window's settings file. Its first line is the full path name of the
// language file chosen last (empty when none was chosen); the lines after it are settings of
// the form "name=value", of which the program knows "utf8=1" (the output in UTF-8 box is
// checked). Readers ignore lines they do not know and writers keep them, so that an older
// or newer version's settings survive this one.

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

// Every line of the first settings file found, or nothing when there is none; throws as
// ReadRememberedLanguage.
std::optional<std::vector<std::string>> ReadSettingsLines(const RememberedLanguageFolders& folders);

// Whether settings lines (as ReadSettingsLines gives them) say the output in UTF-8 box is
// checked.
bool RemembersUtf8Output(const std::vector<std::string>& lines);

// The failure when no folder for the settings file is known (an installed program run without
// HOME and XDG_CONFIG_HOME).
inline constexpr const char* kNoSettingsFolderMessage =
    "Die Sprache kann nicht gespeichert werden: weder HOME noch XDG_CONFIG_HOME ist gesetzt, "
    "kein Ordner für Einstellungen bekannt";

// Writes the path as the first line of the settings file the next start reads first, keeping
// its other lines: the user's file where it exists; else, for a copy of one's own, the one in
// the program's folder when that can be written; else the user's (its folder made when
// missing). Throws Failure("Datei %s kann nicht erstellt werden") naming the first file it
// tried when none can be written, or when the path cannot be kept on one line; with
// noFolder (the window's language speaks it) when there is no place to try.
void RememberLanguage(const RememberedLanguageFolders& folders, const std::string& languageFile,
                      std::string_view noFolder = kNoSettingsFolderMessage);

// Writes or removes the line "utf8=1" in the same file and places, keeping every other line;
// without a settings file, an unchecked box writes nothing. Throws as RememberLanguage.
void RememberUtf8Output(const RememberedLanguageFolders& folders, bool utf8Output,
                        std::string_view noFolder = kNoSettingsFolderMessage);

}  // namespace velmora
