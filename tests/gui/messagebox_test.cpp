// Our message box beside the desktop's (QMessageBox): what a keyboard or screen-reader user
// gets from one must come from the other too.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <functional>
#include <memory>

#include "gui/platform/messagedialog.h"
#include "gui/platform/qtplatform.h"
#include "gui/startup.h"

namespace velmora {
namespace {

std::unique_ptr<QMessageBox> StandardQuestion() {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Achtung"),
                                           QStringLiteral("Überschreiben?"),
                                           QMessageBox::Yes | QMessageBox::No);
  box->setDefaultButton(QMessageBox::Yes);
  box->setEscapeButton(QMessageBox::No);
  return box;
}

std::unique_ptr<MessageDialog> OurQuestion() {
  return QtPlatform::MakeMessageBox("Überschreiben?", "Achtung", MessageIcon::Warning,
                                    MessageButtons::YesNo, nullptr);
}

// Shows a box, presses a key in it as a user would and lets an animated click finish.
void Press(QDialog& box, QKeyCombination key) {
  // Keys go to the focused widget, normally the default button, and to the dialog itself only when
  // nothing inside has focus.
  box.show();
  QApplication::setActiveWindow(&box);
  QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
  QTest::keyClick(target, key.key(), key.keyboardModifiers());
  // Waits up to 1000 ms for the box to close, but with a modifier held the condition is already
  // true, so presses like Ctrl+N or Ctrl+C, which must leave the box open, end the wait at once.
  QTRY_VERIFY_WITH_TIMEOUT(!box.isVisible() || key.keyboardModifiers() != Qt::NoModifier, 1000);
}

enum class Outcome { Yes, No, Open };

// A hidden box with no Yes click counts as No, so Escape and a No click give the same outcome.
Outcome StandardOutcome(QMessageBox& box) {
  if (box.isVisible()) return Outcome::Open;
  return box.clickedButton() == box.button(QMessageBox::Yes) ? Outcome::Yes : Outcome::No;
}

Outcome OurOutcome(MessageDialog& box) {
  if (box.isVisible()) return Outcome::Open;
  return box.Answer() == MessageAnswer::Yes ? Outcome::Yes : Outcome::No;
}

// Each case presses one key in both boxes and expects the same outcome from both, so a letter
// either answers in both or leaves both open.
TEST(MessageBoxKeys, LettersAnswerAsInTheDesktopsBoxInBothLanguages) {
  QTranslator german;
  ASSERT_TRUE(LoadQtTranslations(german, QLocale(QLocale::German, QLocale::Germany)));
  const struct {
    bool german;
    QKeyCombination key;
    Outcome outcome;
  } cases[] = {
      {true, Qt::Key_J, Outcome::Yes},
      {true, Qt::Key_N, Outcome::No},
      {true, Qt::Key_Y, Outcome::Open},
      {false, Qt::Key_Y, Outcome::Yes},
      {false, Qt::Key_N, Outcome::No},
      {false, Qt::Key_J, Outcome::Open},
      {false, Qt::CTRL | Qt::Key_N, Outcome::Open},
  };
  for (const auto& c : cases) {
    // The translator is installed before the boxes are built, so their buttons take German labels
    // and mnemonics, e.g. J answers Yes and Y leaves the box open.
    if (c.german) QCoreApplication::installTranslator(&german);
    auto standard = StandardQuestion();
    auto ours = OurQuestion();
    Press(*standard, c.key);
    Press(*ours, c.key);
    // Only now: a change of language retranslates the buttons of boxes already made.
    QCoreApplication::removeTranslator(&german);
    // The key's readable name and the language tag each failure message, so the failing case can
    // be told apart.
    const auto keyName = QKeySequence(c.key).toString().toStdString();
    EXPECT_EQ(StandardOutcome(*standard), c.outcome) << keyName << " german " << c.german;
    EXPECT_EQ(OurOutcome(*ours), c.outcome) << keyName << " german " << c.german;
    // Hiding both boxes keeps a box that stayed open from catching the next case's key press.
    standard->hide();
    ours->hide();
  }
}

// Qt's box copies itself only on Windows; ours does it everywhere, in the same layout.
TEST(MessageBoxKeys, CtrlCCopiesTitleTextAndButtons) {
  QGuiApplication::clipboard()->clear();
  auto ours = OurQuestion();
  Press(*ours, Qt::CTRL | Qt::Key_C);
  // The expected text is a rule, the title, a rule, the text, a rule, each button label followed
  // by three spaces, then a closing rule.
  const std::string rule = "---------------------------\n";
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            rule + "Achtung\n" + rule + "Überschreiben?\n" + rule + "Yes   No   \n" + rule);
  // Copying must not close the box or count as an answer.
  EXPECT_TRUE(ours->isVisible());
  ours->hide();
}

TEST(MessageBoxKeys, ScreenReadersAreToldItIsAnAlert) {
  auto ours = OurQuestion();
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(ours.get());
  // A null interface would make the role and text checks below dereference nothing, so the test
  // stops here.
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::AlertMessage);
  EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "Achtung");
  EXPECT_EQ(accessible->text(QAccessible::Description).toStdString(), "Überschreiben?");
}

}  // namespace
}  // namespace velmora
