// The repair reading's button in the window: the failure box's "Reparieren" at the mouse and
// the keys, its caption from the language file. What the repair reading does is tested on
// the flow without a window (tests/flow).
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include "gui/platform/messagedialog.h"
#include "gui/platform/qtplatform.h"
#include "lang/languagefile.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

class RepairTest : public WindowTest {};

TEST(RepairBox, RepairButtonAnswersRepairWhileEnterAndEscapeKeepOk) {
  auto click = QtPlatform::MakeMessageBox("x", "Fehler", MessageIcon::Error,
                                          MessageButtons::OkRepair, nullptr, "&Reparieren");
  auto* repair = click->findChild<QPushButton*>(QStringLiteral("repairButton"));
  ASSERT_NE(repair, nullptr);
  EXPECT_EQ(Str(repair->text()), "&Reparieren");
  EXPECT_EQ(click->buttonBox->standardButtons(), QDialogButtonBox::Ok);
  click->show();
  QTest::mouseClick(repair, Qt::LeftButton);
  EXPECT_FALSE(click->isVisible());
  EXPECT_EQ(click->Answer(), MessageAnswer::Repair);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    auto box = QtPlatform::MakeMessageBox("x", "Fehler", MessageIcon::Error,
                                          MessageButtons::OkRepair, nullptr, "&Reparieren");
    box->show();
    QApplication::setActiveWindow(box.get());
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->Answer(), MessageAnswer::Ok);
  }
}

TEST_F(RepairTest, LanguageFileNamesTheButtonAndAnOlderFileKeepsTheDefault) {
  std::string lines;
  for (int i = 0; i < 57; ++i) lines += "L" + std::to_string(i) + "\r\n";
  form->ladespr(dir.Write("old.lng", lines));
  EXPECT_EQ(platform.RepairCaption(), "&Reparieren");
  form->ladespr(dir.Write("new.lng", lines + "&WebVTT\r\nWebVTT (*.vtt)|*.vtt\r\n&Repair\r\n"));
  EXPECT_EQ(platform.RepairCaption(), "&Repair");
}

}  // namespace
}  // namespace velmora
