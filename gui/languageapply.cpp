/*
 * Puts texts from the language table onto a window's controls: each target names a control by
 * object name, or the window's title, and the slot and the control's kind choose which setter
 * takes the text.
 */
#include "gui/languageapply.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>
#include <cassert>

#include "gui/widgets.h"

namespace velmora {

void ApplyToControl(QWidget* window, const LanguageTarget& target, const QString& text) {
  if (!window) return;
  if (target.slot == LanguageSlot::WindowTitle) {
    window->setWindowTitle(text);
    return;
  }
  const QString name = QString::fromLatin1(target.object.data(), qsizetype(target.object.size()));
  QWidget* control = window->findChild<QWidget*>(name);
  assert(control && "a language target names a control the window does not have");
  // In a release build the assertion is gone, so an unknown name is skipped silently.
  if (!control) return;
  if (target.slot == LanguageSlot::Hint) {
    SetHint(control, text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
    label->adjustSize();
  }
}

void ApplyDefaultTexts(QWidget* window, LanguageWindow which) {
  for (const LanguageTarget& target : LanguageTargets()) {
    // Only these three slots are set here; targets with any other slot are skipped.
    const bool onControls = target.slot == LanguageSlot::Caption ||
                            target.slot == LanguageSlot::Hint ||
                            target.slot == LanguageSlot::WindowTitle;
    if (onControls && target.window == which) {
      ApplyToControl(window, target, Display(target.defaultText));
    }
  }
}

}  // namespace velmora
