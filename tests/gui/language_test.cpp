// The language button, language files applied to every window, and the settings file that
// brings the choice back at the next start.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <filesystem>
#include <map>
#include <set>

#include "core/formats/substation.h"
#include "core/formats/webvtt.h"
#include "gui/hdform.h"
#include "gui/mainform.h"
#include "gui/previewform.h"
#include "gui/syncform.h"
#include "lang/languagetable.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

// The text a target shows now, read from the widget the table names.
std::string Shown(TForm1& form, const Platform& platform, const LanguageTarget& t) {
  QWidget* windows[] = {&form, form.sync, form.previewform, form.hdform};
  QWidget* window = windows[static_cast<int>(t.window)];
  switch (t.slot) {
    case LanguageSlot::UiText:
      return form.uiTexts.*t.uiText;
    case LanguageSlot::ApplicationTitle:
      return platform.ApplicationTitle();
    case LanguageSlot::OpenFilter:
      return form.odFilter;
    case LanguageSlot::OpenFilterEntry:
      return form.odFilterEntries.at(*FormatForKey(t.object));
    case LanguageSlot::WindowTitle:
      return Str(window->windowTitle());
    case LanguageSlot::Hint:
    case LanguageSlot::Caption:
      break;
  }
  QWidget* w = window->findChild<QWidget*>(QString::fromLatin1(t.object.data(), t.object.size()));
  if (!w) return "<no control " + std::string(t.object) + ">";
  if (t.slot == LanguageSlot::Hint) return Str(w->property("velmoraHint").toString());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return Str(b->text());
  if (auto* g = qobject_cast<QGroupBox*>(w)) return Str(g->title());
  if (auto* l = qobject_cast<QLabel*>(w)) return Str(l->text());
  return "<no caption " + std::string(t.object) + ">";
}

std::string Name(const LanguageTarget& t) {
  return "line " + std::to_string(t.line) + " " + std::string(t.object) +
         std::string(t.uiTextName) + " slot " + std::to_string(static_cast<int>(t.slot));
}

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "L" + std::to_string(i) + "\r\n";
  return text;
}

std::string Languages(const std::string& name) {
  return std::string(VELMORA_LANGUAGES) + "/" + name;
}

class LanguageTest : public WindowTest {
 protected:
  std::string Ini() const { return platform.folders.Path("program/Tirelo.ini"); }
  void ChooseLanguage(const std::string& path) {
    platform.ChooseFile(path, LanguageFilterIndex());
    QTest::mouseClick(form->Button5, Qt::LeftButton);
  }
  // A new start of the program with the same folders.
  std::optional<int> Restart(const std::vector<std::string>& args = {}) {
    form.reset();
    form = std::make_unique<TForm1>(platform);
    return form->Start(args);
  }
  // After a language file the window and the application are captioned with txtTitle.
  void ExpectBuiltInTexts(std::string_view caption = "Velmora von Kestrin") {
    for (const LanguageTarget& t : LanguageTargets()) {
      const bool title =
          (t.window == LanguageWindow::Main && t.slot == LanguageSlot::WindowTitle) ||
          t.slot == LanguageSlot::ApplicationTitle;
      EXPECT_EQ(Shown(*form, platform, t), title ? caption : t.defaultText) << Name(t);
    }
  }
};

TEST_F(LanguageTest, EveryTargetTakesItsLineAndTheChoiceIsRemembered) {
  const std::string path = dir.Write("numbered.lng", NumberedLines(int(LanguageFile::LineCount())));
  ChooseLanguage(path);

  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_EQ(platform.dialogs[0].request.filter, OpenFilter());
  EXPECT_EQ(platform.dialogs[0].request.filterIndex, LanguageFilterIndex());
  EXPECT_EQ(platform.dialogs[0].request.folder, platform.SettingsFolders().program);
  EXPECT_TRUE(platform.messages.empty());
  for (const LanguageTarget& t : LanguageTargets()) {
    EXPECT_EQ(Shown(*form, platform, t), "L" + std::to_string(t.line)) << Name(t);
  }
  // Spot checks written out, against a slip in the table itself.
  EXPECT_EQ(Str(form->GroupBox1->title()), "L7");
  EXPECT_EQ(Str(form->sr1->text()), "L13");
  EXPECT_EQ(Str(form->sr2->text()), "L13");
  EXPECT_EQ(Str(form->windowTitle()), "L2");
  EXPECT_EQ(Str(form->hdform->windowTitle()), "L37");
  EXPECT_EQ(Str(form->sync->Label10->text()), "L56");
  // What no language file touches.
  EXPECT_EQ(Str(form->syncbtn->text()), "&Sync");
  EXPECT_EQ(Str(form->sync->windowTitle()), "Sync it!");
  EXPECT_EQ(Str(form->sync->insec->text()), "Sekunden");
  EXPECT_EQ(Str(form->fbtn->property("velmoraHint").toString()),
            "Verschiebt die Zeitdaten der Untertitel");

  // The texts are read where they are shown: the factor prompt, and the next Open's dialog.
  platform.inputAnswers.push_back("1");
  QTest::mouseClick(form->fbtn, Qt::LeftButton);
  ASSERT_EQ(platform.inputBoxes.size(), 1u);
  EXPECT_EQ(platform.inputBoxes[0].caption, "L55");
  EXPECT_EQ(platform.inputBoxes[0].prompt, "L56");
  platform.CancelDialog();
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  EXPECT_EQ(platform.dialogs.back().request.filter, "L36");
  EXPECT_EQ(platform.dialogs.back().request.filterIndex, LanguageFilterIndex());

  EXPECT_EQ(ReadFile(Ini()), path + "\r\n");
  EXPECT_EQ(Restart(), std::nullopt);
  EXPECT_EQ(Str(form->hdform->windowTitle()), "L37");
  EXPECT_EQ(Str(form->previewform->windowTitle()), "L1");
  EXPECT_EQ(form->uiTexts.txtOverwrite, "L42");
}

TEST_F(LanguageTest, ShortAndEmptyFilesBlankTheMissingLines) {
  struct Case {
    const char* name;
    std::string bytes;
    int lines;  // lines the file has
  } cases[] = {{"empty.lng", "", 0}, {"short.lng", NumberedLines(10), 10}};
  for (const Case& c : cases) {
    ChooseLanguage(dir.Write(c.name, c.bytes));
    for (const LanguageTarget& t : LanguageTargets()) {
      // A line added later keeps its default in a file written before it.
      const std::string expected = t.line < c.lines ? "L" + std::to_string(t.line)
                                   : t.added        ? std::string(t.defaultText)
                                                    : "";
      EXPECT_EQ(Shown(*form, platform, t), expected) << c.name << " " << Name(t);
    }
    EXPECT_EQ(Str(form->syncbtn->text()), "&Sync");
    EXPECT_EQ(Str(form->sync->windowTitle()), "Sync it!");
  }
  // The save dialog's filter is not the language file's.
  Open(dir.Write("in.srt", kTenLineSubRip));
  platform.CancelDialog();
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  EXPECT_EQ(platform.dialogs.back().request.filter, TForm1::kSaveFilter);
}

TEST_F(LanguageTest, UsageLineBreaksAtEachBar) {
  std::string lines = NumberedLines(5) + "Usage:|one|two\r\n";
  ChooseLanguage(dir.Write("usage.lng", lines));
  EXPECT_EQ(form->uiTexts.txtUsage, "Usage:\r\none\r\ntwo");
}

TEST_F(LanguageTest, CancelChangesNothingButTheFilterIndex) {
  platform.CancelDialog();
  QTest::mouseClick(form->Button5, Qt::LeftButton);
  ExpectBuiltInTexts();
  EXPECT_FALSE(std::filesystem::exists(Ini()));
  EXPECT_EQ(form->odFilterIndex, LanguageFilterIndex());
  // Until an input format is chosen again.
  form->md1->setChecked(true);
  EXPECT_EQ(form->odFilterIndex, 3);
}

TEST_F(LanguageTest, UnreadableLanguageFileIsReportedAndNotRemembered) {
  const std::string missing = dir.Path("gone.lng");
  ChooseLanguage(missing);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Datei " + missing + " kann nicht geöffnet werden.");
  EXPECT_EQ(platform.messages[0].caption, "Velmora von Kestrin");
  EXPECT_EQ(platform.messages[0].icon, MessageIcon::Error);
  ExpectBuiltInTexts();
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

TEST_F(LanguageTest, SwitchingToEnglishAndBackLeavesNoTextOfTheOther) {
  ChooseLanguage(Languages("English.lng"));
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(Str(form->Button2->text()), "&Open file");
  for (const LanguageTarget& t : LanguageTargets()) {
    // Names (SubStation Alpha's caption is one), "Offset", "Info" and "OK" are the same words in
    // both languages, and the language button's hint speaks both on purpose.
    const std::string shown = Shown(*form, platform, t);
    EXPECT_FALSE(shown.empty()) << Name(t);
    if (shown == t.defaultText) {
      EXPECT_TRUE(shown.find("Velmora") != std::string::npos ||
                  shown.find("Offset") != std::string::npos || shown == "&OK" || shown == "&Info" ||
                  shown == "Change language/Sprache ändern" ||
                  shown == kSubStationFormat.identity.caption)
          << Name(t) << ": " << shown;
    }
  }
  ChooseLanguage(Languages("Deutsch.lng"));
  // One line gives the factor prompt and the calculator's label their text; the file keeps the
  // label's colon, so only the prompt differs from its built-in text.
  EXPECT_EQ(form->uiTexts.txtFactor, "Faktor:");
  form->uiTexts.txtFactor = "Faktor";
  ExpectBuiltInTexts("Velmora");
  EXPECT_EQ(ReadFile(Ini()), Languages("Deutsch.lng") + "\r\n");
}

TEST_F(LanguageTest, ShippedFilesKeepTheFilterEntriesInOrder) {
  for (const char* name : {"English.lng", "Deutsch.lng"}) {
    const LanguageFile file = LanguageFile::Load(Languages(name));
    const QStringList parts = QString::fromStdString(std::string(file.Line(36))).split('|');
    ASSERT_EQ(parts.size(), 14) << name;
    const char* patterns[] = {"*.srt", "*.sub", "*.sub", "*.smi", "*.txt", "*.lng", "*.*"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Str(parts[2 * i + 1]), patterns[i]) << name;
  }
}

TEST_F(LanguageTest, FileOlderThanWebVttKeepsTheWebVttDefaults) {
  const LanguageFile english = LanguageFile::Load(Languages("English.lng"));
  std::string old;
  for (int i = 0; i < kFirstAddedLine; ++i) old += std::string(english.Line(i)) + "\r\n";
  ChooseLanguage(dir.Write("old.lng", old));
  EXPECT_EQ(Str(form->sr1->text()), "Sub&Rip format");
  EXPECT_EQ(Str(form->vt1->text()), "&WebVTT Format");
  EXPECT_EQ(Str(form->vt2->text()), "&WebVTT Format");
  // The open dialog lists WebVTT after the other formats, in German, and the language files
  // stay where the language button looks for them.
  QTest::mouseClick(form->vt1, Qt::LeftButton);
  platform.CancelDialog();
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  const QStringList parts =
      QString::fromStdString(platform.dialogs.back().request.filter).split('|');
  // Every format's entry, text files, language files, all files: a description and patterns each.
  ASSERT_EQ(parts.size(), 2 * (static_cast<qsizetype>(Formats().size()) + 3));
  EXPECT_EQ(Str(parts[8]), "WebVTT Dateien (*.vtt)");
  EXPECT_EQ(Str(parts[2 * (kSubStationFormat.code - 1)]),
            kSubStationFormat.identity.filter.substr(0, 47));
  EXPECT_EQ(Str(parts[2 * (LanguageFilterIndex() - 1) + 1]), "*.lng");
  EXPECT_EQ(platform.dialogs.back().request.filterIndex, kWebVtt);

  // The shipped file has both lines.
  ChooseLanguage(Languages("English.lng"));
  EXPECT_EQ(Str(form->vt2->text()), "&WebVTT format");
  EXPECT_NE(form->odFilter.find("WebVTT files (*.vtt)|*.vtt|Advanced SubStation Alpha files "
                                "(*.ass *.ssa)|*.ass;*.ssa|TTML files (*.ttml *.dfxp *.xml)|"
                                "*.ttml;*.dfxp;*.xml|Text files"),
            std::string::npos);
}

// The German layout repeats letters on purpose; the English one gives each control of a window
// its own, apart from the pairs of like controls that one line names alike.
TEST_F(LanguageTest, EnglishAcceleratorsDoNotClashWithinAWindow) {
  ChooseLanguage(Languages("English.lng"));
  for (QWidget* window : std::initializer_list<QWidget*>{form.get(), form->sync}) {
    std::map<QChar, std::set<std::string>> captions;
    for (auto* button : window->findChildren<QAbstractButton*>()) {
      const QString text = button->text();
      const qsizetype amp = text.indexOf('&');
      if (amp >= 0 && amp + 1 < text.size()) captions[text[amp + 1].toLower()].insert(Str(text));
    }
    for (const auto& [letter, users] : captions) {
      EXPECT_EQ(users.size(), 1u) << ::testing::PrintToString(users);
    }
  }
}

class StartUpTest : public LanguageTest {};

TEST_F(StartUpTest, SettingsFileNamingADeletedFileIsIgnored) {
  const std::string path = dir.Write("numbered.lng", NumberedLines(57));
  ChooseLanguage(path);
  std::filesystem::remove(path);
  Restart();
  ExpectBuiltInTexts();
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(ReadFile(Ini()), path + "\r\n");
}

TEST_F(StartUpTest, UnreadableSettingsFileIsReportedAndStartUpGoesOn) {
  std::filesystem::create_directory(Ini());
  platform.SetApplicationTitle("Tirelo");
  Restart();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Datei " + Ini() + " kann nicht geöffnet werden.");
  EXPECT_EQ(platform.messages[0].caption, "Tirelo");
  ExpectBuiltInTexts();
  EXPECT_TRUE(form->sa2->isChecked());
}

// A program folder below a plain file can be written by nobody, root included.
TEST_F(StartUpTest, UnwritableProgramFolderRemembersInTheUserFolder) {
  dir.Write("plain", "");
  platform.SetSettingsFolders({dir.Path("plain/program"), platform.SettingsFolders().user});
  const std::string path = dir.Write("numbered.lng", NumberedLines(57));
  ChooseLanguage(path);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(ReadFile(platform.folders.Path("config/velmora/Tirelo.ini")), path + "\r\n");
  Restart();
  EXPECT_EQ(Str(form->GroupBox1->title()), "L7");

  // Nowhere to write: reported, and the language stays for this run.
  platform.SetSettingsFolders({dir.Path("plain/program"), dir.Path("plain/config")});
  ChooseLanguage(Languages("English.lng"));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text,
            "Datei " + dir.Path("plain/program/Tirelo.ini") + " kann nicht erstellt werden.");
  EXPECT_EQ(platform.messages[0].caption, "Velmora");
  EXPECT_EQ(Str(form->Button2->text()), "&Open file");
}

}  // namespace
}  // namespace velmora
