#include "lang/languagetable.h"

#include <array>
#include <cassert>

#include "core/formattable.h"
#include "core/programtexts.h"
#include "core/text.h"

namespace velmora {

namespace {

using W = LanguageWindow;
using S = LanguageSlot;

constexpr LanguageTarget Ui(int line, std::string UiTexts::*entry, std::string_view name,
                            std::string_view text) {
  return {line, S::UiText, W::Main, {}, text, entry, name};
}
constexpr LanguageTarget Caption(int line, W window, std::string_view object,
                                 std::string_view text) {
  return {line, S::Caption, window, object, text};
}
constexpr LanguageTarget Hint(int line, std::string_view object, std::string_view text) {
  return {line, S::Hint, W::Main, object, text};
}
constexpr LanguageTarget Added(LanguageTarget target) {
  target.added = true;
  return target;
}
constexpr LanguageTarget Title(int line, W window, std::string_view text) {
  return {line, S::WindowTitle, window, {}, text};
}

// Shared by two targets of different lines: they start out equal.
constexpr std::string_view kPreviewOpened = "Vorschau der geöffneten Datei";
constexpr std::string_view kWindowCaption = "Velmora von Kestrin";
constexpr std::string_view kSampleHint = "Zeigt eine Vorschau des gewählten Formats an";
constexpr std::string_view kFrameRate = "F&rames / Sek";
constexpr std::string_view kFirstTime = "Erste Zeit:";
constexpr std::string_view kSecondTime = "Zweite Zeit:";
constexpr std::string_view kSampleGroup = " Format Vorschau ";
constexpr std::string_view kSubRipCaption = "&SubRip Format";
constexpr std::string_view kSubViewerCaption = "Sub&Viewer Format";
constexpr std::string_view kMicroDvdCaption = "&MicroDVD Format";
constexpr std::string_view kSamiCaption = "S&AMI Format";
constexpr std::string_view kWebVttCaption = "&WebVTT Format";

// Made on first use: the open filter's default comes from the format table.
std::span<const LanguageTarget> Targets() {
  static const auto targets = std::to_array<LanguageTarget>({
      Ui(0, &UiTexts::txtPreviewSaved, "txtPreviewSaved", "Vorschau der gespeicherten Datei"),
      Ui(1, &UiTexts::txtPreviewOpened, "txtPreviewOpened", kPreviewOpened),
      Ui(2, &UiTexts::txtTitle, "txtTitle", "Velmora"),
      Ui(3, &UiTexts::txtNoBody, "txtNoBody", kNoSamiBodyText),
      Ui(4, &UiTexts::txtError, "txtError", "Fehler"),
      Ui(kUsageLine, &UiTexts::txtUsage, "txtUsage", kUsageText),
      Ui(6, &UiTexts::txtUsageCaption, "txtUsageCaption", "Tirelo Velmora"),
      Caption(7, W::Main, "GroupBox1", " Eingangsdaten "),
      Caption(8, W::Main, "GroupBox3", " Ausgabe Daten "),
      Caption(9, W::Main, "GroupBox2", kSampleGroup),
      Caption(9, W::Main, "GroupBox4", kSampleGroup),
      // The window caption and the application title become txtTitle, the preview window's
      // caption txtPreviewOpened: the same lines again.
      Title(2, W::Main, kWindowCaption),
      {2, S::ApplicationTitle, W::Main, {}, kWindowCaption},
      Title(1, W::Preview, kPreviewOpened),
      Hint(10, "outp", kSampleHint),
      Hint(10, "inp", kSampleHint),
      Hint(11, "pb", "Zeigt den Fortschritt der Umwandlung an"),
      Hint(12, "sb", "Zeigt eine Kurzerklärung der Funktionen an"),
      Caption(13, W::Main, "sr1", kSubRipCaption),
      Caption(14, W::Main, "sv1", kSubViewerCaption),
      Caption(15, W::Main, "md1", kMicroDvdCaption),
      Caption(16, W::Main, "sa1", kSamiCaption),
      // The output buttons take the captions of the input buttons.
      Caption(13, W::Main, "sr2", kSubRipCaption),
      Caption(14, W::Main, "sv2", kSubViewerCaption),
      Caption(15, W::Main, "md2", kMicroDvdCaption),
      Caption(16, W::Main, "sa2", kSamiCaption),
      Caption(17, W::Main, "Button2", "&Datei öffnen"),
      Hint(18, "Button2", "Öffnet eine Untertiteldatei"),
      Caption(19, W::Main, "auto", "&Auto Format"),
      Hint(20, "auto", "Versucht, das Format der geöffneten Datei zu bestimmen"),
      Caption(21, W::Main, "frmbtn", kFrameRate),
      Caption(21, W::Main, "infrmbtn", kFrameRate),
      Hint(22, "infrmbtn", "Ändert die Eingangs-Framerate (Standard: 25)"),
      Hint(23, "frmbtn", "Ändert die Ausgabe-Framerate (Standard: 25)"),
      Caption(24, W::Main, "Button3", "&Hilfe"),
      Hint(25, "Button3", "Zeigt die Hilfe"),
      Caption(26, W::Main, "Button4", "&Info"),
      Hint(27, "Button4", "Zeigt Programm-Informationen"),
      Caption(28, W::Main, "hbtn", "&Kopfdaten"),
      Hint(29, "hbtn", "Bearbeitet die Kopfdaten der Datei"),
      Caption(30, W::Main, "offbtn", "O&ffset"),
      Hint(31, "offbtn", "Verschiebt die Zeitdaten der Untertitel"),
      Caption(32, W::Main, "Button1", "&Konvertieren"),
      Hint(33, "Button1", "Konvertiert und speichert die Untertiteldatei"),
      Caption(34, W::Main, "Button5", "S&prache"),
      Hint(35, "Button5", "Change language/Sprache ändern"),
      {36, S::OpenFilter, W::Main, {}, OpenFilter()},
      Title(37, W::HeaderEditor, "Kopfdaten-Editor"),
      Ui(38, &UiTexts::txtOutFps, "txtOutFps", "Ausgabe-Framerate eingeben"),
      Ui(39, &UiTexts::txtInFps, "txtInFps", "Eingangs-Framerate eingeben"),
      Ui(40, &UiTexts::txtOffset, "txtOffset", "Offset"),
      Ui(41, &UiTexts::txtOffsetSeconds, "txtOffsetSeconds", "Zeitverschiebung (in Sek)"),
      Ui(42, &UiTexts::txtOverwrite, "txtOverwrite", "Überschreiben?"),
      Ui(43, &UiTexts::txtAttention, "txtAttention", "Achtung"),
      Caption(44, W::Sync, "Label1", kFirstTime),
      Caption(44, W::Sync, "Label4", kFirstTime),
      Caption(45, W::Sync, "Label2", kSecondTime),
      Caption(45, W::Sync, "Label5", kSecondTime),
      Caption(46, W::Sync, "gb1", "Quelle"),
      Caption(47, W::Sync, "gb2", "Ziel"),
      Caption(48, W::Sync, "Label7", "Quell-Framerate:"),
      Caption(49, W::Sync, "Label8", "Ziel-Framerate:"),
      Caption(50, W::Sync, "Label9", "Offset:"),
      Caption(51, W::Sync, "berbtn", "&Berechnen"),
      Caption(52, W::Sync, "okbtn", "&OK"),
      Caption(53, W::Sync, "clbtn", "&Abbrechen"),
      Caption(54, W::Main, "fbtn", "&Faktor"),
      Ui(55, &UiTexts::txtFactorEnter, "txtFactorEnter", "Faktor eingeben:"),
      Ui(56, &UiTexts::txtFactor, "txtFactor", "Faktor"),
      // The same line as the factor prompt, although the defaults differ by the colon.
      Caption(56, W::Sync, "Label10", "Faktor:"),
      // Lines added after the first language files were written: a file without them keeps
      // their defaults.
      Added(Caption(kFirstWebVttLine, W::Main, "vt1", kWebVttCaption)),
      Added(Caption(kFirstWebVttLine, W::Main, "vt2", kWebVttCaption)),
      Added({kFirstWebVttLine + 1, S::OpenFilterEntry, W::Main, {}, FindFormat(kWebVtt)->filter}),
      // The error box's button that reads the file again with the repair reading.
      Added(Ui(kFirstWebVttLine + 2, &UiTexts::txtRepair, "txtRepair", "&Reparieren")),
      Added(Ui(kFirstWebVttLine + 3, &UiTexts::txtSamiClassCaption, "txtSamiClassCaption",
               "Sprachklasse")),
      Added(Ui(kFirstWebVttLine + 4, &UiTexts::txtSamiClassPrompt, "txtSamiClassPrompt",
               "Die Datei enthält mehrere Sprachklassen. Welche soll gelesen werden?")),
      Added(Ui(kFirstWebVttLine + 5, &UiTexts::txtOverwriteSource, "txtOverwriteSource",
               "%s ist die Datei, die gerade umgewandelt wird. Mit dem Ergebnis überschreiben?")),
      Added(Ui(kFirstWebVttLine + 6, &UiTexts::txtUnknownFormat, "txtUnknownFormat",
               "Das Format der Datei %s wurde nicht erkannt")),
  });
  return targets;
}

}  // namespace

std::span<const LanguageTarget> LanguageTargets() {
  return Targets();
}

std::string LanguageText(const LanguageTarget& target, const LanguageFile& file) {
  if (target.added && !file.Has(static_cast<size_t>(target.line))) {
    return std::string(target.defaultText);
  }
  const std::string_view line = file.Line(static_cast<size_t>(target.line));
  if (target.line == kUsageLine) return ReplaceAllText(line, "|", "\r\n");
  return std::string(line);
}

std::string OpenFilterWithEntry(std::string_view filter, std::string_view entry) {
  constexpr size_t kEntriesBefore = kWebVtt - 1;
  if (entry.empty() || filter.find("*.vtt") != std::string_view::npos) return std::string(filter);
  // Each entry is a description and its patterns: two parts, so 2 × 4 bars end the fourth.
  size_t bars = 0, at = 0;
  for (; at < filter.size() && bars < 2 * kEntriesBefore; ++at) {
    if (filter[at] == '|') ++bars;
  }
  if (bars < 2 * kEntriesBefore) return std::string(filter);
  std::string result(filter.substr(0, at));
  result.append(entry);
  result.push_back('|');
  result.append(filter.substr(at));
  return result;
}

std::string_view DefaultText(LanguageWindow window, std::string_view object, LanguageSlot slot) {
  for (const LanguageTarget& t : Targets()) {
    if (t.window == window && t.object == object && t.slot == slot) return t.defaultText;
  }
  assert(!"no such language target");
  return {};
}

}  // namespace velmora
