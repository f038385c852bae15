/*
 * Fills each ui text entry with its German default from the shared language table.
 */
#include "lang/uitexts.h"

#include "lang/languagetable.h"

namespace velmora {

void UiTexts::AssignDefaults() {
  for (const LanguageTarget& t : LanguageTargets()) {
    if (t.slot == LanguageSlot::UiText) this->*t.uiText = t.defaultText;
  }
}

}  // namespace velmora
