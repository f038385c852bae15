#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velmora {

// The texts the window shows from code. A language file replaces each entry from its line.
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

  UiTexts() { AssignDefaults(); }
  // Sets all fifteen entries to the German defaults.
  void AssignDefaults();
};

// Where each entry stands in a language file (0-based line index), in declared order.
struct UiTextLine {
  std::string UiTexts::*entry;
  std::string_view name;
  int line;
};
extern const std::array<UiTextLine, 15> kUiTextLines;

}  // namespace velmora
