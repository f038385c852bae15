#include "lang/uitexts.h"

namespace velmora {

void UiTexts::AssignDefaults() {
  txtPreviewSaved = "Vorschau der gespeicherten Datei";
  txtPreviewOpened = "Vorschau der geöffneten Datei";
  txtTitle = "Velmora";
  txtNoBody = "Keine SAMI Datei: <BODY> Tag fehlt!";
  txtError = "Fehler";
  txtUsage =
      "Argumente:\r\n"
      "Quelldatei Zielformat Zieldatei [Eingangsframerate] [Ausgangsframerate] [Offset]\r\n"
      "Ein-/Ausgangsframerate ist erforderlich bei MicroDVD-Format als Quelle/Ziel\r\n"
      "Offset muss immer als Letztes angegeben werden. Bei Weglassen Offset=0";
  txtUsageCaption = "Tirelo Velmora";
  txtOutFps = "Ausgabe-Framerate eingeben";
  txtInFps = "Eingangs-Framerate eingeben";
  txtOffset = "Offset";
  txtOffsetSeconds = "Zeitverschiebung (in Sek)";
  txtOverwrite = "Überschreiben?";
  txtAttention = "Achtung";
  txtFactorEnter = "Faktor eingeben:";
  txtFactor = "Faktor";
}

const std::array<UiTextLine, 15> kUiTextLines = {{
    {&UiTexts::txtPreviewSaved, "txtPreviewSaved", 0},
    {&UiTexts::txtPreviewOpened, "txtPreviewOpened", 1},
    {&UiTexts::txtTitle, "txtTitle", 2},
    {&UiTexts::txtNoBody, "txtNoBody", 3},
    {&UiTexts::txtError, "txtError", 4},
    {&UiTexts::txtUsage, "txtUsage", 5},
    {&UiTexts::txtUsageCaption, "txtUsageCaption", 6},
    {&UiTexts::txtOutFps, "txtOutFps", 38},
    {&UiTexts::txtInFps, "txtInFps", 39},
    {&UiTexts::txtOffset, "txtOffset", 40},
    {&UiTexts::txtOffsetSeconds, "txtOffsetSeconds", 41},
    {&UiTexts::txtOverwrite, "txtOverwrite", 42},
    {&UiTexts::txtAttention, "txtAttention", 43},
    {&UiTexts::txtFactorEnter, "txtFactorEnter", 55},
    {&UiTexts::txtFactor, "txtFactor", 56},
}};

}  // namespace velmora
