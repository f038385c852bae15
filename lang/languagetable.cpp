#include "lang/languagetable.h"

#include <array>
#include <cassert>
#include <vector>

#include "core/formattable.h"
#include "core/programtexts.h"
#include "core/text.h"
#include "lang/rememberedlanguage.h"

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
// The object names of the format buttons, "<key>1" on the input side and "<key>2" on the
// output side, in code order.
const std::vector<std::string>& FormatButtonNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const FormatInfo& f : Formats()) {
      all.push_back(std::string(f.identity.key) + "1");
      all.push_back(std::string(f.identity.key) + "2");
    }
    return all;
  }();
  return names;
}

// The captions of the format buttons (both sides take the line) and the filter entries that
// have lines of their own: of the formats whose lines come before the added ones when
// `added` is false, of the others when it is true.
void AppendFormatTargets(std::vector<LanguageTarget>& targets, bool added) {
  const auto formats = Formats();
  const std::vector<std::string>& names = FormatButtonNames();
  auto isAdded = [](const FormatInfo& f) { return f.identity.captionLine >= kFirstAddedLine; };
  for (int side = 0; side < 2; ++side) {
    for (size_t i = 0; i < formats.size(); ++i) {
      if (isAdded(formats[i]) != added) continue;
      LanguageTarget t = Caption(formats[i].identity.captionLine, W::Main, names[2 * i + side],
                                 formats[i].identity.caption);
      targets.push_back(added ? Added(t) : t);
    }
  }
  for (const FormatInfo& f : formats) {
    const int line = f.identity.filterLine;
    if (line != 0 && (line >= kFirstAddedLine) == added) {
      targets.push_back(
          Added({line, S::OpenFilterEntry, W::Main, f.identity.key, f.identity.filter}));
    }
  }
}

// Made on first use: the formats' lines and the open filter's default come from the format
// table.
std::span<const LanguageTarget> Targets() {
  static const std::vector<LanguageTarget> targets = [] {
    std::vector<LanguageTarget> first = {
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
    };
    // Lines 13 to 16: the first formats' captions; the output buttons take the captions of the
    // input buttons.
    AppendFormatTargets(first, false);
    const std::vector<LanguageTarget> rest = {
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
    };
    first.insert(first.end(), rest.begin(), rest.end());
    // Lines added after the first language files were written: a file without them keeps
    // their defaults. The formats' lines come first (WebVTT's 57 and 58), then the others.
    AppendFormatTargets(first, true);
    // The error box's button that reads the file again with the repair reading.
    first.push_back(Added(Ui(59, &UiTexts::txtRepair, "txtRepair", "&Reparieren")));
    first.push_back(
        Added(Ui(60, &UiTexts::txtSamiClassCaption, "txtSamiClassCaption", "Sprachklasse")));
    first.push_back(
        Added(Ui(61, &UiTexts::txtSamiClassPrompt, "txtSamiClassPrompt",
                 "Die Datei enthält mehrere Sprachklassen. Welche soll gelesen werden?")));
    first.push_back(Added(
        Ui(62, &UiTexts::txtOverwriteSource, "txtOverwriteSource",
           "%s ist die Datei, die gerade umgewandelt wird. Mit dem Ergebnis überschreiben?")));
    first.push_back(Added(Ui(63, &UiTexts::txtUnknownFormat, "txtUnknownFormat",
                             "Das Format der Datei %s wurde nicht erkannt")));
    // The output in UTF-8 box and the input's encoding choice.
    first.push_back(Added(Caption(64, W::Main, "utf8Output", "In &UTF-8 speichern")));
    first.push_back(Added(
        Hint(65, "utf8Output",
             "Schreibt die Ausgabe in UTF-8, auch wenn die Quelle einen anderen Zeichensatz hat")));
    first.push_back(Added(Caption(66, W::Main, "encodingLabel", "&Zeichensatz:")));
    first.push_back(
        Added(Hint(67, "encodingChoice",
                   "Der Zeichensatz der geöffneten Datei: automatisch erkannt oder hier gewählt")));
    first.push_back(
        Added(Ui(68, &UiTexts::txtDetectEncoding, "txtDetectEncoding", "Automatisch erkennen")));
    // Lines 69 to 72 are SubStation's and TTML's (the format rows above). The encoding note
    // of a conversion to UTF-8, one line for each way the encoding was decided; the German
    // texts are the console's.
    first.push_back(Added(
        Ui(73, &UiTexts::txtEncodingDetected, "txtEncodingDetected", "Zeichensatz: %s (erkannt)")));
    first.push_back(Added(
        Ui(74, &UiTexts::txtEncodingNamed, "txtEncodingNamed", "Zeichensatz: %s (angegeben)")));
    first.push_back(Added(Ui(75, &UiTexts::txtEncodingAssumed, "txtEncodingAssumed",
                             "Zeichensatz: %s (angenommen, nicht erkannt)")));
    first.push_back(Added(Ui(76, &UiTexts::txtEncodingDeclared, "txtEncodingDeclared",
                             "Zeichensatz: %s (deklariert)")));
    first.push_back(Added(Ui(77, &UiTexts::txtEncodingMarked, "txtEncodingMarked",
                             "Zeichensatz: %s (Byte-Order-Mark)")));
    first.push_back(Added(
        Ui(78, &UiTexts::txtNoSettingsFolder, "txtNoSettingsFolder", kNoSettingsFolderMessage)));
    first.push_back(Added(Ui(79, &UiTexts::txtAlwaysUtf8, "txtAlwaysUtf8",
                             "Dieses Format ist immer UTF-8: das Kästchen gilt für die anderen")));
    // The box at the end of a drop where a file failed: what was not converted, and why for
    // the files the user passed over or that the drop did not reach.
    first.push_back(Added(Ui(80, &UiTexts::txtNotConverted, "txtNotConverted",
                             "Diese Dateien wurden nicht umgewandelt:")));
    first.push_back(Added(Ui(81, &UiTexts::txtSkipped, "txtSkipped", "übersprungen")));
    first.push_back(
        Added(Ui(82, &UiTexts::txtNotProcessed, "txtNotProcessed", "nicht bearbeitet")));
    return first;
  }();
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

std::string OpenFilterWithEntry(std::string_view filter, std::string_view entry, size_t position) {
  const size_t bar = entry.find('|');
  const std::string_view patterns = bar == std::string_view::npos ? entry : entry.substr(bar + 1);
  if (entry.empty() || filter.find(patterns) != std::string_view::npos) {
    return std::string(filter);
  }
  // Each entry is a description and its patterns: two parts, so 2 × n bars end the n-th.
  size_t bars = 0, at = 0;
  for (; at < filter.size() && bars < 2 * position; ++at) {
    if (filter[at] == '|') ++bars;
  }
  if (bars < 2 * position) return std::string(filter);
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
