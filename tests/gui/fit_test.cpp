// Every caption of the main window and the sync calculator and every prompt's title shows whole,
// in German and in English, also with more formats, a larger font or a style drawn for a higher
// font DPI; the sync calculator's radio groups follow the main window's keyboard rule.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <array>

#include "core/formats/substation.h"
#include "core/formats/webvtt.h"
#include "gui/platform/qtplatform.h"
#include "gui/syncform.h"
#include "lang/languagetable.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

std::string Languages(const std::string& name) {
  return std::string(VELMORA_LANGUAGES) + "/" + name;
}

class FitTest : public WindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (std::string(GetParam()) != "built-in") form->ladespr(Languages(GetParam()));
  }
  Tsync& dlg() { return *form->sync; }
};

// A caption ends before what stands right of it on its line, with room to spare.
void ExpectLeftOf(const QWidget* caption, const QWidget* next) {
  EXPECT_LE(caption->geometry().right() + 4, next->x())
      << Str(caption->objectName()) << " runs into " << Str(next->objectName());
}

// The window's own controls (Qt's inner parts have no names or "qt_" ones) lie inside their
// parents and overlap nowhere, apart from the pixel that neighbouring format rows share.
void ExpectNoOverlaps(const TForm1& form) {
  QList<QWidget*> controls;
  for (QWidget* w : form.findChildren<QWidget*>()) {
    const QString name = w->objectName();
    if (!name.isEmpty() && !name.startsWith(QStringLiteral("qt_")) && w->isVisibleTo(&form)) {
      controls.append(w);
    }
  }
  for (qsizetype i = 0; i < controls.size(); ++i) {
    const QWidget* w = controls[i];
    EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << Str(w->objectName());
    for (qsizetype j = i + 1; j < controls.size(); ++j) {
      const QWidget* v = controls[j];
      const QRect shared = w->geometry() & v->geometry();
      if (v->parentWidget() != w->parentWidget() || shared.isEmpty()) continue;
      const bool rows =
          qobject_cast<const QRadioButton*>(w) && qobject_cast<const QRadioButton*>(v);
      EXPECT_TRUE(rows && shared.height() == 1 && shared.width() == w->width())
          << Str(w->objectName()) << " and " << Str(v->objectName()) << " share " << shared.width()
          << " x " << shared.height();
    }
  }
}

// Every format button shows its indicator and its caption, every push button its caption.
void ExpectCaptionsWhole(const TForm1& form) {
  for (const QRadioButton* r : form.findChildren<QRadioButton*>()) {
    QStyleOptionButton option;
    option.initFrom(r);
    const QStyle* style = r->style();
    const QSize text = r->fontMetrics().size(Qt::TextShowMnemonic, r->text());
    EXPECT_GE(r->width(), style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, r) +
                              style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, r) +
                              text.width())
        << Str(r->objectName());
    EXPECT_GE(r->height(), style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, r))
        << Str(r->objectName());
    EXPECT_GE(r->height(), text.height()) << Str(r->objectName());
  }
  for (const QPushButton* b : form.findChildren<QPushButton*>()) {
    const QString caption = QString(b->text()).remove(QLatin1Char('&'));
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(caption) + 8) << Str(b->objectName());
  }
}

TEST_P(FitTest, MainWindowShowsEveryCaptionWhole) {
  ExpectCaptionsWhole(*form);
  ExpectNoOverlaps(*form);
  // Both languages keep the window as drawn.
  EXPECT_EQ(form->minimumSize(), OpeningSize());
}

TEST_P(FitTest, SyncCalculatorShowsEveryTextWhole) {
  platform.modalActions.push_back([&] {
    Tsync& s = dlg();
    for (auto [label, edit] :
         {std::pair{s.Label1, s.int1}, {s.Label2, s.int2}, {s.Label4, s.ot1}, {s.Label5, s.ot2}}) {
      ExpectLeftOf(label, edit);
    }
    ExpectLeftOf(s.Label7, s.infps);
    ExpectLeftOf(s.Label8, s.ofps);
    ExpectLeftOf(s.Label9, s.oset);
    ExpectLeftOf(s.Label10, s.fkt);
    ExpectLeftOf(s.gb1, s.gb2);
    ExpectLeftOf(s.berbtn, s.okbtn);
    ExpectLeftOf(s.okbtn, s.clbtn);
    for (QWidget* w : s.findChildren<QWidget*>()) {
      if (!w->isVisibleTo(&s) || w->parentWidget() == nullptr) continue;
      // Inside its parent, and as wide as its text wants.
      EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << Str(w->objectName());
      if (auto* b = qobject_cast<QPushButton*>(w)) {
        const QString caption = QString(b->text()).remove(QLatin1Char('&'));
        EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(caption) + 8)
            << Str(b->objectName());
      } else if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
        EXPECT_GE(w->width(), w->sizeHint().width()) << Str(w->objectName());
      }
    }
    // A full hhmmss time with milliseconds fits its entry without scrolling.
    auto cursor = [](QLineEdit* e) { return e->inputMethodQuery(Qt::ImCursorRectangle).toRect(); };
    for (QLineEdit* edit : {s.int1, s.int2, s.ot1, s.ot2}) {
      edit->setText(QStringLiteral("000018.351"));
      edit->setCursorPosition(0);
      const int start = cursor(edit).left();
      edit->end(false);
      EXPECT_LT(cursor(edit).right(), edit->width()) << Str(edit->objectName());
      EXPECT_EQ(cursor(edit).left() - start, edit->fontMetrics().horizontalAdvance(edit->text()))
          << Str(edit->objectName());
    }
    QTest::keyClick(&s, Qt::Key_Escape);
  });
  QTest::mouseClick(form->syncbtn, Qt::LeftButton);
}

TEST_P(FitTest, PromptsAreWideEnoughForTheirTitles) {
  QPushButton* buttons[] = {form->fbtn, form->offbtn};
  QTest::mouseClick(form->md1, Qt::LeftButton);
  QTest::mouseClick(form->md2, Qt::LeftButton);
  for (QPushButton* b : {form->infrmbtn, form->frmbtn, buttons[0], buttons[1]}) {
    platform.inputAnswers.push_back(std::nullopt);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  ASSERT_EQ(platform.inputBoxes.size(), 4u);
  for (const auto& shown : platform.inputBoxes) {
    auto box = QtPlatform::MakeInputBox(shown.caption, shown.prompt, shown.text, nullptr);
    QFont bold = box->font();
    bold.setBold(true);
    // The title, and a title bar's icon and buttons beside it.
    EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 100)
        << shown.caption;
    EXPECT_GE(box->minimumWidth(), QFontMetrics(bold).horizontalAdvance(box->windowTitle()))
        << shown.caption;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, FitTest,
                         ::testing::Values("built-in", "Deutsch.lng", "English.lng"));

// The six real rows and one more, as the next format will add it.
std::array<FormatInfo, 7> SevenFormats() {
  std::array<FormatInfo, 7> rows{};
  std::copy(Formats().begin(), Formats().end(), rows.begin());
  rows[6] = kWebVttFormat;
  rows[6].code = FormatCode{7};
  rows[6].identity.key = "tt";
  rows[6].identity.caption = "&TTML Format";
  return rows;
}

TEST_F(WindowTest, MoreFormatsGrowTheRowsAndTheWindowByWhatTheRowsNeed) {
  const std::array<FormatInfo, 7> rows = SevenFormats();
  ScriptedPlatform widePlatform;
  TForm1 wide(widePlatform, rows);
  wide.FormCreate();
  wide.show();
  ExpectNoOverlaps(wide);
  ExpectCaptionsWhole(wide);

  // Every row at the five rows' pitch, in the table's order on both sides.
  for (size_t i = 0; i < rows.size(); ++i) {
    for (const char* side : {"1", "2"}) {
      const QString name = QString::fromLatin1(rows[i].identity.key) + QString::fromLatin1(side);
      auto* radio = wide.findChild<QRadioButton*>(name);
      ASSERT_NE(radio, nullptr) << Str(name);
      EXPECT_EQ(radio->geometry(), QRect(8, 9 + 15 * static_cast<int>(i), 113, 16)) << Str(name);
    }
  }
  // Two rows more than five: 30 pixels in each half; every other control keeps its distance to
  // the rows and its size, the frames grow by what the halves grow (here compared with the
  // window of the real table).
  const int grow = kRowPitch * 7 - kRowPitch * static_cast<int>(Formats().size());
  const int seven = 2 * kRowPitch;
  const struct {
    const char* name;
    int down, taller;
  } moves[] = {
      {"Button2", grow, 0},    {"auto", grow, 0},      {"Button3", grow, 0},
      {"Button4", grow, 0},    {"infrmbtn", grow, 0},  {"Button5", grow, 0},
      {"frmbtn", grow, 0},     {"hbtn", grow, 0},      {"offbtn", grow, 0},
      {"Button1", grow, 0},    {"syncbtn", grow, 0},   {"fbtn", grow, 0},
      {"Panel1", 0, 2 * grow}, {"GroupBox1", 0, grow}, {"Panel2", 0, grow},
      {"GroupBox2", 0, grow},  {"inp", 0, grow},       {"GroupBox3", grow, grow},
      {"Panel3", 0, grow},     {"GroupBox4", 0, grow}, {"outp", 0, grow},
      {"pb", 2 * grow, 0},     {"sb", 2 * grow, 0},
  };
  for (const auto& m : moves) {
    const QRect five = Find(m.name)->geometry();
    const QWidget* seven = wide.findChild<QWidget*>(QString::fromLatin1(m.name));
    ASSERT_NE(seven, nullptr) << m.name;
    EXPECT_EQ(seven->geometry(), five.translated(0, m.down).adjusted(0, 0, 0, m.taller)) << m.name;
  }
  EXPECT_EQ(wide.size(), QSize(338, 506 + 2 * seven));
  EXPECT_EQ(wide.minimumSize(), QSize(338, 506 + 2 * seven));
  EXPECT_FALSE(wide.FormCanResize(346, 533 + 2 * seven - 1));
  EXPECT_TRUE(wide.FormCanResize(346, 533 + 2 * seven));

  // The new rows are in the groups: clicks and the arrow keys choose them.
  QTest::mouseClick(wide.findChild<QRadioButton*>(QStringLiteral("tt1")), Qt::LeftButton);
  EXPECT_EQ(wide.conv.settings.inputFormat, 7);
  EXPECT_EQ(Str(wide.inp->toPlainText()), Str(DisplayText(rows[6].identity.sample)));
  EXPECT_FALSE(wide.infrmbtn->isEnabled());
  // From SAMI, where start-up leaves the output side.
  for (const char* next : {"vt2", "as2", "tt2", "sr2"}) {
    QTest::keyClick(wide.outputFormats->checkedButton(), Qt::Key_Down);
    EXPECT_EQ(Str(wide.outputFormats->checkedButton()->objectName()), next);
  }
  EXPECT_EQ(wide.conv.settings.outputFormat, 1);
  QTest::mouseClick(wide.findChild<QRadioButton*>(QStringLiteral("as2")), Qt::LeftButton);
  EXPECT_EQ(wide.conv.settings.outputFormat, kSubStationFormat.code);
}

// Fusion's radio indicator and its spacing as drawn at 144 dpi (QT_FONT_DPI=144), while the
// window's pixel-sized font stays as it is.
class HighDpiIndicatorStyle : public QProxyStyle {
 public:
  HighDpiIndicatorStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight) return 21;
    if (metric == PM_RadioButtonLabelSpacing) return 9;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

TEST_F(WindowTest, RowsAndCaptionsFollowTheStyleAndTheFont) {
  const QString style = QApplication::style()->name();
  QApplication::setStyle(new HighDpiIndicatorStyle);
  ExpectCaptionsWhole(*form);
  ExpectNoOverlaps(*form);
  EXPECT_EQ(form->sr1->height(), 23);
  EXPECT_GT(form->minimumHeight(), OpeningSize().height());
  QApplication::setStyle(QStyleFactory::create(style));
  EXPECT_EQ(form->sr1->geometry(), QRect(8, 9, 113, 16));
  EXPECT_EQ(form->minimumSize(), OpeningSize());

  // A larger font, as a desktop's font setting would give a window that follows it.
  QFont large = form->font();
  large.setPixelSize(16);
  form->setFont(large);
  ExpectCaptionsWhole(*form);
  ExpectNoOverlaps(*form);
  EXPECT_GT(form->minimumWidth(), 338);
  EXPECT_GE(form->width(), form->minimumWidth());
}

// Sixteen formats: the seven rows as they are, the other nine the entries of one list on a row
// below them on each side. The window grows by that row alone and, with a desktop panel, fits
// a 1366 x 768 screen in both languages; at 2x a 2732 x 1536 screen is the same screen in the
// window's own pixels. With a style drawn for 144 dpi everything still shows whole.
TEST_P(FitTest, SixteenFormatsKeepTheRowsAndFitASmallScreen) {
  constexpr QSize kScreen(1366, 768);
  constexpr int kDesktopPanel = 48;  // a bar or a dock along one edge
  const std::vector<FormatInfo> rows = SixteenFormats();
  ScriptedPlatform widePlatform;
  TForm1 wide(widePlatform, rows);
  wide.FormCreate();
  wide.show();
  if (std::string(GetParam()) != "built-in") wide.ladespr(Languages(GetParam()));
  ASSERT_TRUE(wide.moreList1 && wide.moreList2 && wide.more1 && wide.more2);
  QTest::qWait(100);  // nothing moves later behind the layout's back
  const QString style = QApplication::style()->name();
  for (bool highDpi : {false, true}) {
    SCOPED_TRACE(highDpi ? "144 dpi" : "96 dpi");
    if (highDpi) QApplication::setStyle(new HighDpiIndicatorStyle);
    ExpectCaptionsWhole(wide);
    ExpectNoOverlaps(wide);
    EXPECT_EQ(wide.size(), wide.minimumSize());
    // A font DPI of 144 belongs to a larger screen: there the rows grow, and the window with
    // them, but it only has to show everything whole.
    if (highDpi) continue;
    EXPECT_LE(wide.minimumWidth() + TForm1::kFrameWidth, kScreen.width());
    EXPECT_LE(wide.minimumHeight() + TForm1::kFrameHeight, kScreen.height() - kDesktopPanel);
  }
  QApplication::setStyle(QStyleFactory::create(style));

  for (const char* side : {"1", "2"}) {
    SCOPED_TRACE(side);
    // The seven rows where they always were, the further formats' buttons out of sight.
    for (size_t i = 0; i < rows.size(); ++i) {
      const QString name = QString::fromLatin1(rows[i].identity.key) + QString::fromLatin1(side);
      auto* radio = wide.findChild<QRadioButton*>(name);
      ASSERT_NE(radio, nullptr) << Str(name);
      if (i < TForm1::kFormatRows) {
        EXPECT_EQ(radio->geometry(), QRect(8, 9 + 15 * static_cast<int>(i), 113, 16)) << Str(name);
      }
      EXPECT_EQ(radio->isVisible(), i < TForm1::kFormatRows) << Str(name);
    }
    // The list's row below them: its indicator under theirs, the list as far right as the
    // buttons below, its entries the further formats' captions in the table's order.
    auto* more = wide.findChild<QRadioButton*>(QStringLiteral("more") + QLatin1String(side));
    auto* list = wide.findChild<QComboBox*>(QStringLiteral("moreList") + QLatin1String(side));
    ASSERT_TRUE(more && list);
    EXPECT_EQ(more->x(), 8);
    EXPECT_EQ(more->y(), 9 + 15 * 7 + 1);
    EXPECT_EQ(list->y(), more->y());
    EXPECT_EQ(list->geometry().right(), wide.Button4->geometry().right());
    ASSERT_EQ(list->count(), 9);
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(Str(list->itemText(i)),
                Str(WithoutAccelerator(QString::fromLatin1(kMadeUpFormats[i].caption))));
    }
  }
  EXPECT_EQ(Str(wide.moreList1->itemText(0)), "Quill lines");
  // Only that row: every other control keeps its size and its distance to the rows.
  const int row = wide.moreList1->height();
  EXPECT_EQ(wide.Button2->geometry(), Find("Button2")->geometry().translated(0, row));
  EXPECT_EQ(wide.minimumSize(), form->minimumSize() + QSize(0, 2 * row));
}

TEST_F(WindowTest, SyncRadioGroupsAreOneTabStopAtTheirSelection) {
  platform.modalActions.push_back([&] {
    Tsync& s = *form->sync;
    s.int2->setFocus();
    QTest::keyClick(s.int2, Qt::Key_Tab);
    // The target group is reached at its selected button, "Sekunden".
    EXPECT_EQ(s.focusWidget(), s.osec);
    QTest::keyClick(s.osec, Qt::Key_Up);
    EXPECT_EQ(s.focusWidget(), s.ohms);
    EXPECT_TRUE(s.ohms->isChecked());
    EXPECT_TRUE(s.insec->isChecked());
    QTest::keyClick(s.ohms, Qt::Key_Up);  // round the group
    EXPECT_TRUE(s.osec->isChecked());
    QTest::keyClick(s.osec, Qt::Key_Down);
    EXPECT_TRUE(s.ohms->isChecked());
    // Shift+Tab back from the entries lands on the selection, now "hhmmss".
    s.ot1->setFocus();
    QTest::keyClick(s.ot1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(s.focusWidget(), s.ohms);
    QTest::keyClick(s.ohms, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(s.focusWidget(), s.int2);
    QTest::keyClick(&s, Qt::Key_Escape);
  });
  QTest::mouseClick(form->syncbtn, Qt::LeftButton);
  EXPECT_TRUE(form->sync->ohms->isChecked());
}

}  // namespace
}  // namespace velmora
