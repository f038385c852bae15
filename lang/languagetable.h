#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "lang/languagefile.h"
#include "lang/uitexts.h"

namespace velmora {

// The windows whose texts a language file replaces.
enum class LanguageWindow { Main, Sync, Preview, HeaderEditor };

// Which text of a target a line replaces.
enum class LanguageSlot {
  UiText,            // an entry of the ui text table
  Caption,           // a control's caption or a group box's title
  Hint,              // a control's hint (status bar)
  WindowTitle,       // the caption of the window itself
  ApplicationTitle,  // the task-bar name and the caption of error reports
  OpenFilter,        // the filter list of the open dialog
  OpenFilterEntry,   // a format's entry of that list, which the list's own line never held
                     // (object: the format's key)
};

// One target of a language file: which line sets what, and its built-in German text. The
// windows take their relabelable captions and hints from here, so each default exists once.
struct LanguageTarget {
  int line;  // index of the language-file line
  LanguageSlot slot;
  LanguageWindow window = LanguageWindow::Main;
  std::string_view object = {};  // object name of the control; empty for the window itself
  std::string_view defaultText = {};
  std::string UiTexts::*uiText = nullptr;  // for LanguageSlot::UiText
  std::string_view uiTextName = {};
  // A line added after the first files were written: a file without it keeps the default
  // instead of blanking the text.
  bool added = false;
};

// Every target, in the order a language file is applied: a later target may show what an
// earlier one set (the window caption shows the title), so the order matters.
std::span<const LanguageTarget> LanguageTargets();

// The line of the usage text marks its line breaks with "|".
inline constexpr int kUsageLine = 5;

// The lines added after the first language files were written (from WebVTT's on) follow the
// first ones; a file written before them keeps the built-in texts of those lines instead of
// empty ones.
inline constexpr int kFirstAddedLine = 57;

// The text a language file gives a target: its line, with the usage text's marks made CR LF.
std::string LanguageText(const LanguageTarget& target, const LanguageFile& file);

// The open dialog's filter list from the open filter's line and the entry of a format that
// the line never held: the entry goes after the first `position` entries (the formats before
// it), so that format codes stay filter indexes. A line that names the entry's patterns
// already, or has too few entries to hold those before it and more, stays as written.
std::string OpenFilterWithEntry(std::string_view filter, std::string_view entry, size_t position);

// The built-in text of a control's caption or hint, or of a window's title (empty object).
// Only for targets in the table: anything else is a mistake in the caller.
std::string_view DefaultText(LanguageWindow window, std::string_view object, LanguageSlot slot);

}  // namespace velmora
