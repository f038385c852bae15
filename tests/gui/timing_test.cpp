/*
 * Drives the main window's four timing buttons through a scripted platform: answers queued in
 * platform.inputAnswers are used one per shown box, in order, and each box is recorded in
 * platform.inputBoxes with its caption, prompt and starting text. Prompt ties the two together for
 * one button press and returns the texts the boxes opened with. The tests check the shown and
 * stored numbers, the loop that asks again after refused text, rounding on Cancel, which output
 * formats enable the frame rate buttons, and the QtPlatform input box itself.
 */
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <optional>
#include <vector>

#include "core/numbers.h"
#include "gui/mainform.h"
#include "gui/platform/qtplatform.h"
#include "gui/syncform.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

using Answers = std::vector<std::optional<std::string>>;
// An empty optional stands for pressing Cancel.
const std::optional<std::string> kCancel;

class TimingTest : public WindowTest {
 protected:
  ConversionSettings& settings() { return form->conv.settings; }

  // Presses a timing button with the box's answers queued; returns the texts the box showed.
  std::vector<std::string> Prompt(QPushButton* button, const Answers& answers) {
    // Only the record of shown boxes is cleared; answers left over from an earlier press would be
    // used here first.
    platform.inputBoxes.clear();
    for (const auto& a : answers) platform.inputAnswers.push_back(a);
    QTest::mouseClick(button, Qt::LeftButton);
    // A queued answer still waiting means the boxes stopped before using every answer given.
    EXPECT_TRUE(platform.inputAnswers.empty()) << "the loop ended early";
    std::vector<std::string> shown;
    for (const auto& box : platform.inputBoxes) shown.push_back(box.text);
    return shown;
  }
};

TEST_F(TimingTest, EachPromptShowsItsTextsAndStoresTheConfirmedNumber) {
  // Both MicroDVD buttons are clicked because the frame rate buttons are disabled otherwise.
  QTest::mouseClick(form->md1, Qt::LeftButton);
  QTest::mouseClick(form->md2, Qt::LeftButton);
  // The shown text is the current value with three decimals for frame rates, two for the offset
  // and five for the factor; "  29.97" shows leading spaces are accepted and "1e-1" that an
  // exponent is.
  const struct {
    QPushButton* button;
    // Pointer to the ConversionSettings member the button sets, read back through
    // settings().*c.setting.
    double ConversionSettings::*setting;
    const char* caption;
    const char* prompt;
    const char* shown;
    const char* typed;
    double stored;
  } cases[] = {
      {form->infrmbtn, &ConversionSettings::inputFps, "Eingangs-Framerate eingeben",
       "Eingangs-Framerate eingeben", "25.000", "23.976", 23.976},
      {form->frmbtn, &ConversionSettings::outputFps, "Ausgabe-Framerate eingeben",
       "Ausgabe-Framerate eingeben", "25.000", "  29.97", 29.97},
      // Offset and factor swap the long and the short text.
      {form->offbtn, &ConversionSettings::offsetSeconds, "Offset", "Zeitverschiebung (in Sek)",
       "0.00", "-2.5", -2.5},
      {form->fbtn, &ConversionSettings::timeFactor, "Faktor eingeben:", "Faktor", "1.00000", "1e-1",
       0.1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Prompt(c.button, {c.typed}), std::vector<std::string>{c.shown}) << c.caption;
    // An accepted first answer means exactly one box per press.
    ASSERT_EQ(platform.inputBoxes.size(), 1u);
    EXPECT_EQ(platform.inputBoxes[0].caption, c.caption);
    EXPECT_EQ(platform.inputBoxes[0].prompt, c.prompt);
    EXPECT_EQ(settings().*c.setting, c.stored) << c.caption;
  }
  // OK without a change stores the shown value again.
  EXPECT_EQ(Prompt(form->frmbtn, {"29.970"}), std::vector<std::string>{"29.970"});
  // The shown "29.970" is parsed back to 29.97, the value already stored.
  EXPECT_EQ(settings().outputFps, 29.97);
}

TEST_F(TimingTest, RefusedTextComesBackUntilAnAcceptableOneIsConfirmedOrKept) {
  QTest::mouseClick(form->md2, Qt::LeftButton);
  // After the first box each box opens with the text just refused, and Cancel on refused text
  // brings that text back instead of keeping the old value: in the first case nine answers give
  // nine boxes, the last accepting "24".
  const struct {
    const char* name;
    QPushButton* button;
    double ConversionSettings::*setting;
    double before;
    Answers answers;
    std::vector<std::string> shown;
    double stored;
  } cases[] = {
      {"frame rate: comma, Cancel, 0, -25, beyond double, trailing blank, empty",
       form->frmbtn,
       &ConversionSettings::outputFps,
       25,
       {"25,000", kCancel, "0", "-25", "1e400", "1.5 ", "", kCancel, "24"},
       {"25.000", "25,000", "25,000", "0", "-25", "1e400", "1.5 ", "", ""},
       24},
      {"a frame rate of 0 cannot be kept by Cancel",
       form->frmbtn,
       &ConversionSettings::outputFps,
       0,
       {kCancel, "\t25", "1e", "25"},
       {"0.000", "0.000", "\t25", "1e"},
       25},
      {"offset: a lone point is 0",
       form->offbtn,
       &ConversionSettings::offsetSeconds,
       3,
       {"+-1", "."},
       {"3.00", "+-1"},
       0},
      {"factor: E5 is 0, and 0 is a factor",
       form->fbtn,
       &ConversionSettings::timeFactor,
       1,
       {"1,5", "E5"},
       {"1.00000", "1,5"},
       0},
  };
  for (const auto& c : cases) {
    // Set directly so the first box's text, and what Cancel would keep, are known.
    settings().*c.setting = c.before;
    EXPECT_EQ(Prompt(c.button, c.answers), c.shown) << c.name;
    EXPECT_EQ(settings().*c.setting, c.stored) << c.name;
  }
}

TEST_F(TimingTest, CancelStoresTheValueRoundedToTheShownDecimals) {
  QTest::mouseClick(form->md1, Qt::LeftButton);
  const struct {
    QPushButton* button;
    double ConversionSettings::*setting;
    double before;
    const char* shown;
    double stored;
  } cases[] = {
      {form->infrmbtn, &ConversionSettings::inputFps, 23.976023976, "23.976", 23.976},
      {form->offbtn, &ConversionSettings::offsetSeconds, 0.125, "0.13", 0.13},
      {form->offbtn, &ConversionSettings::offsetSeconds, -0.125, "-0.13", -0.13},
      {form->fbtn, &ConversionSettings::timeFactor, 1.0000049, "1.00000", 1},
  };
  for (const auto& c : cases) {
    settings().*c.setting = c.before;
    EXPECT_EQ(Prompt(c.button, {kCancel}), std::vector<std::string>{c.shown});
    EXPECT_EQ(settings().*c.setting, c.stored) << c.shown;
  }
}

TEST_F(TimingTest, FrameRateButtonsWorkOnlyForMicroDvdAndTheirValuesStay) {
  // Disabled at start: a click shows no box (an unscripted box would fail the test).
  QTest::mouseClick(form->infrmbtn, Qt::LeftButton);
  QTest::mouseClick(form->frmbtn, Qt::LeftButton);
  EXPECT_TRUE(platform.inputBoxes.empty());

  QTest::mouseClick(form->md1, Qt::LeftButton);
  QTest::mouseClick(form->md2, Qt::LeftButton);
  Prompt(form->infrmbtn, {"23.976"});
  Prompt(form->frmbtn, {"30"});
  // sr1 and sa2 leave no MicroDVD side, so both buttons are disabled while the values set earlier
  // stay.
  QTest::mouseClick(form->sr1, Qt::LeftButton);
  QTest::mouseClick(form->sa2, Qt::LeftButton);
  EXPECT_FALSE(form->infrmbtn->isEnabled());
  EXPECT_FALSE(form->frmbtn->isEnabled());
  EXPECT_EQ(settings().inputFps, 23.976);
  EXPECT_EQ(settings().outputFps, 30);
}

TEST(QtPlatformPieces, InputBoxOpensFullySelectedAndLimitsTyping) {
  // Arguments are the window title, the label text and the starting text.
  auto box = QtPlatform::MakeInputBox("Faktor eingeben:", "Faktor", "1.00000", nullptr);
  EXPECT_EQ(box->windowTitle(), "Faktor eingeben:");
  EXPECT_EQ(box->labelText(), "Faktor");
  auto* edit = box->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "1.00000");
  EXPECT_EQ(edit->selectedText(), "1.00000");
  EXPECT_EQ(edit->maxLength(), 255);
  // A value longer than the limit is shown whole, so OK without a change keeps it.
  const std::string huge = FormatFixed(1e300, 3);
  auto wide = QtPlatform::MakeInputBox("c", "p", huge, nullptr);
  EXPECT_EQ(wide->textValue().toStdString(), huge);
}

}  // namespace
}  // namespace velmora
