#pragma once

#include <QString>

#include "lang/languagetable.h"

class QWidget;

namespace velmora {

// Sets a target's text on its control in window, found by object name, or on the window itself
// for its title. Auto-sized labels grow or shrink with their new caption.
void ApplyToControl(QWidget* window, const LanguageTarget& target, const QString& text);

// Gives the controls of one window the built-in captions, hints and title of the table; the
// builders create the relabelable controls without them.
void ApplyDefaultTexts(QWidget* window, LanguageWindow which);

}  // namespace velmora
