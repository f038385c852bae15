#pragma once

#include <string>

namespace velmora {

// The texts the window shows from code. A language file replaces each entry from its line
// (the table in lang/languagetable.h, which also holds the defaults).
struct UiTexts {
  std::string txtPreviewSaved;
  std::string txtPreviewOpened;
  std::string txtTitle;
  std::string txtNoBody;
  std::string txtError;
  std::string txtUsage;
  std::string txtUsageCaption;
  std::string txtOutFps;
  std::string txtInFps;
  std::string txtOffset;
  std::string txtOffsetSeconds;
  std::string txtOverwrite;
  std::string txtAttention;
  std::string txtFactorEnter;
  std::string txtFactor;
  std::string txtRepair;  // the error box's repair button

  UiTexts() { AssignDefaults(); }
  // Sets all sixteen entries to the German defaults.
  void AssignDefaults();
};

}  // namespace velmora
