// The main window's layout: its controls built in code, their places from the number of format
// rows and from what the style and the font need, the tab chain and the accelerators.

#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <array>

#include "core/encoding.h"
#include "gui/languageapply.h"
#include "gui/mainform.h"
#include "gui/widgets.h"
#include "lang/languagetable.h"

namespace velmora {

namespace {

// Runs a handler exactly when its radio button becomes selected, by the user or the program.
template <typename H>
void OnSelected(QRadioButton* radio, TForm1* form, H handler) {
  QObject::connect(radio, &QRadioButton::toggled, form, [form, handler](bool checked) {
    if (checked) (form->*handler)();
  });
}

// The format buttons that have handlers of their own, by object name: the members and
// handlers the rest of the code and the tests use by these names. A format without one goes
// straight to the shared choice.
struct NamedFormatButton {
  std::string_view name;
  QRadioButton* TForm1::*button;
  void (TForm1::*handler)();
};

constexpr NamedFormatButton kNamedFormatButtons[] = {
    {"sr1", &TForm1::sr1, &TForm1::sr1Click}, {"sv1", &TForm1::sv1, &TForm1::sv1Click},
    {"md1", &TForm1::md1, &TForm1::md1Click}, {"sa1", &TForm1::sa1, &TForm1::sa1Click},
    {"vt1", &TForm1::vt1, &TForm1::vt1Click}, {"sr2", &TForm1::sr2, &TForm1::sr2Click},
    {"sv2", &TForm1::sv2, &TForm1::sv2Click}, {"md2", &TForm1::md2, &TForm1::md2Click},
    {"sa2", &TForm1::sa2, &TForm1::sa2Click}, {"vt2", &TForm1::vt2, &TForm1::vt2Click},
};

// The window as drawn for five format rows at the standard font; everything else follows
// from the number of rows and from what the style and the font need.
constexpr int kRowsTop = 9;
constexpr int kRowHeight = 16;  // neighbouring rows share a pixel: the pitch is one less
constexpr int kRowWidth = 113;
constexpr int kRowsLeft = 8;
constexpr int kRowsToButtons = 3;  // from the last row's bottom to the first button row
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 5;     // between the two columns
constexpr int kButtonPitch = 28;  // from one button row to the next
constexpr int kPanelWidth = 171;
constexpr int kPanelBottom = 7;  // below the last button row
constexpr int kPanelTop = 15;    // a group box's caption above its panel and sample
constexpr int kPreviewWidth = 163;
constexpr int kBarsHeight = 40;  // progress bar and status bar

// What a format button needs to show its indicator and its caption whole.
QSize RadioNeeds(const QRadioButton* radio) {
  QStyleOptionButton option;
  option.initFrom(radio);
  const QStyle* style = radio->style();
  const int indicatorWidth = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, radio);
  const int indicatorHeight =
      style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, radio);
  const int spacing = style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, radio);
  const QSize text = radio->fontMetrics().size(Qt::TextShowMnemonic, radio->text());
  // A pixel right of the caption for the last glyph's overhang, one above and below.
  return {indicatorWidth + spacing + text.width() + 1,
          std::max(indicatorHeight, text.height()) + 2};
}

// A list as wide as its longest entry needs. (Its own size policy that adjusts to the entries
// would resize it behind the layout's back.)
int ListNeeds(const QComboBox* list) {
  int text = 0;
  for (int i = 0; i < list->count(); ++i) {
    text = std::max(text, list->fontMetrics().horizontalAdvance(list->itemText(i)));
  }
  QStyleOptionComboBox option;
  option.initFrom(list);
  const QSize content(text + 2, list->fontMetrics().height());
  return list->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, list).width();
}

// A push button's caption with its frame and a few pixels either side.
int ButtonNeeds(const QPushButton* button) {
  const QString caption = QString(button->text()).remove(QLatin1Char('&'));
  return button->fontMetrics().horizontalAdvance(caption) + 8;
}

}  // namespace

void TForm1::BuildControls() {
  // Captions and hints that a language file replaces come from its table, set once the
  // controls exist (ApplyDefaultTexts below); only the others are written here. Places are
  // FitControls' business.
  setObjectName(QStringLiteral("Form1"));
  setFont(FormFont());

  Panel1 = Panel(this, "Panel1");
  GroupBox1 = Group(Panel1, "GroupBox1", QString());
  GroupBox1->setAcceptDrops(true);
  GroupBox1->installEventFilter(this);

  GroupBox2 = Group(GroupBox1, "GroupBox2", QString());
  inp = MakeMemo(GroupBox2, "inp", true, true);
  inp->setFocusPolicy(Qt::StrongFocus);

  Panel2 = Panel(GroupBox1, "Panel2");
  inputFormats = BuildFormatButtons(Panel2, 1, more1, moreList1, inputKeys_);
  Button2 = Button(Panel2, "Button2", QString(), QString(), 0, 0);
  autoBtn = Button(Panel2, "auto", QString(), QString(), 0, 0);
  Button3 = Button(Panel2, "Button3", QString(), QString(), 0, 0);
  Button4 = Button(Panel2, "Button4", QString(), QString(), 0, 0);
  infrmbtn = Button(Panel2, "infrmbtn", QString(), QString(), 0, 0);
  Button5 = Button(Panel2, "Button5", QString(), QString(), 0, 0);
  // Below the buttons, where the file's reading is set up: the code page of a file without
  // a byte-order mark, detected until the user names one.
  encodingLabel = AutoSizeLabel(Panel2, "encodingLabel", QString(), 0, 0);
  encodingChoice = new QComboBox(Panel2);
  encodingChoice->setObjectName(QStringLiteral("encodingChoice"));
  encodingChoice->addItem(QString());
  for (std::string_view name : CommonEncodingNames()) {
    encodingChoice->addItem(QString::fromLatin1(name.data(), qsizetype(name.size())));
  }
  encodingChoice->setMaxVisibleItems(encodingChoice->count());
  encodingLabel->setBuddy(encodingChoice);

  GroupBox3 = Group(Panel1, "GroupBox3", QString());
  GroupBox4 = Group(GroupBox3, "GroupBox4", QString());
  outp = MakeMemo(GroupBox4, "outp", true, true);
  outp->setFocusPolicy(Qt::StrongFocus);

  Panel3 = Panel(GroupBox3, "Panel3");
  outputFormats = BuildFormatButtons(Panel3, 2, more2, moreList2, outputKeys_);
  frmbtn = Button(Panel3, "frmbtn", QString(), QString(), 0, 0);
  hbtn = Button(Panel3, "hbtn", QString(), QString(), 0, 0);
  offbtn = Button(Panel3, "offbtn", QString(), QString(), 0, 0);
  Button1 = Button(Panel3, "Button1", QString(), QString(), 0, 0);
  // Neither the sync button's caption nor the factor button's hint is in a language file; the
  // factor button keeps the offset button's built-in hint whatever the language.
  syncbtn = Button(Panel3, "syncbtn", QStringLiteral("&Sync"), QString(), 0, 0);
  fbtn = Button(Panel3, "fbtn", QString(),
                Display(DefaultText(LanguageWindow::Main, "offbtn", LanguageSlot::Hint)), 0, 0);
  utf8Output = new QCheckBox(Panel3);
  utf8Output->setObjectName(QStringLiteral("utf8Output"));

  pb = new QProgressBar(this);
  pb->setObjectName(QStringLiteral("pb"));
  pb->setRange(0, 100);
  pb->setValue(0);
  pb->setTextVisible(false);

  sb = new QStatusBar(this);
  sb->setObjectName(QStringLiteral("sb"));
  sb->setSizeGripEnabled(true);

  ApplyDefaultTexts(this, LanguageWindow::Main);
  encodingChoice->setItemText(0, Display(uiTexts.txtDetectEncoding));
  utf8Hint_ = HintOf(utf8Output);

  // The layout's state (the first format on both sides); start-up changes some of it.
  inputFormats->buttons().front()->setChecked(true);
  outputFormats->buttons().front()->setChecked(true);
  autoBtn->setEnabled(false);
  infrmbtn->setEnabled(false);
  frmbtn->setEnabled(false);
  Button1->setEnabled(false);
  SetDefaultButton(Button2);

  OnResize(this, [this](int w, int h) { PlaceFrames(w, h); });
  FitControls();
  resize(minimumSize());

  // Tab order: each parent's controls in their order, parents depth first.
  QList<QWidget*> chain = {inp};
  for (QAbstractButton* b : inputFormats->buttons()) chain.append(b);
  if (moreList1) chain.append(moreList1);
  chain.append({Button2, autoBtn, Button3, Button4, infrmbtn, Button5, encodingChoice, outp});
  for (QAbstractButton* b : outputFormats->buttons()) chain.append(b);
  if (moreList2) chain.append(moreList2);
  chain.append({frmbtn, hbtn, offbtn, Button1, syncbtn, fbtn, utf8Output});
  for (qsizetype i = 0; i + 1 < chain.size(); ++i) setTabOrder(chain[i], chain[i + 1]);

  WireControls();

  OrderAccelerators();

  // Enter presses the default button wherever the focus is, a focused button presses itself.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

QButtonGroup* TForm1::BuildFormatButtons(QWidget* panel, int side, QRadioButton*& more,
                                         QComboBox*& moreList, RadioGroupKeys*& keys) {
  auto* group = new QButtonGroup(panel);
  const std::string suffix = std::to_string(side);
  QList<QRadioButton*> buttons;
  for (const FormatInfo& f : formats_) {
    const std::string name = std::string(f.identity.key) + suffix;
    // The row's caption stands until the language table sets it; a row the table does not
    // know (a test's) keeps it.
    QRadioButton* radio = Radio(panel, name.c_str(), Display(f.identity.caption), {});
    group->addButton(radio, f.code);
    buttons.append(radio);
    const auto named = std::find_if(std::begin(kNamedFormatButtons), std::end(kNamedFormatButtons),
                                    [&](const NamedFormatButton& n) { return n.name == name; });
    if (named != std::end(kNamedFormatButtons)) {
      this->*named->button = radio;
      OnSelected(radio, this, named->handler);
      continue;
    }
    const FormatCode code = f.code;
    connect(radio, &QRadioButton::toggled, this, [this, side, code](bool checked) {
      if (!checked) return;
      if (side == 1) {
        InputFormatChosen(code);
      } else {
        OutputFormatChosen(code);
      }
    });
  }
  if (buttons.size() <= kFormatRows) {
    keys = new RadioGroupKeys(buttons);
    return group;
  }
  // The formats after the rows, one entry each in the list on the row below them: the list
  // takes its entries from their buttons, which stay in the group but out of sight.
  more = Radio(panel, ("more" + suffix).c_str(), QString(), {});
  moreList = new QComboBox(panel);
  moreList->setObjectName(QString::fromStdString("moreList" + suffix));
  moreList->setMaxVisibleItems(static_cast<int>(buttons.size() - kFormatRows));
  keys = new RadioGroupKeys(buttons, RadioGroupKeys::List{kFormatRows, more, moreList});
  return group;
}

void TForm1::FitControls() {
  if (!sb) return;  // a font or style change while the controls are being built
  // The rows of both sides are alike; the formats in the lists do not widen them.
  QList<QAbstractButton*> rows =
      inputFormats->buttons().mid(0, kFormatRows) + outputFormats->buttons().mid(0, kFormatRows);
  int rowWidth = kRowWidth, rowHeight = kRowHeight;
  for (QAbstractButton* row : rows) {
    const QSize needs = RadioNeeds(static_cast<QRadioButton*>(row));
    rowWidth = std::max(rowWidth, needs.width());
    rowHeight = std::max(rowHeight, needs.height());
  }
  const int pitch = rowHeight - 1;

  // Below the rows, three rows of two buttons; a column is as wide as its widest caption on
  // either side, so that the halves stay aligned.
  struct Half {
    QButtonGroup* formats;
    QRadioButton* more;
    QComboBox* moreList;
    std::array<QPushButton*, 3> left, right;
  };
  const Half halves[] = {
      {inputFormats, more1, moreList1, {Button2, autoBtn, Button3}, {Button5, infrmbtn, Button4}},
      {outputFormats, more2, moreList2, {syncbtn, fbtn, Button1}, {hbtn, frmbtn, offbtn}},
  };
  int leftWidth = kButtonWidth, rightWidth = kButtonWidth;
  for (const Half& half : halves) {
    for (QPushButton* b : half.left) leftWidth = std::max(leftWidth, ButtonNeeds(b));
    for (QPushButton* b : half.right) rightWidth = std::max(rightWidth, ButtonNeeds(b));
  }
  // A caption's line and the frame's room above and below it.
  const int buttonHeight = std::max(kButtonHeight, Button2->fontMetrics().height() + 12);
  const int buttonSpace = kButtonPitch - kButtonHeight;
  const int rightX = kRowsLeft + leftWidth + kButtonGap;

  // Below the buttons, the encoding choice under its label across both columns in the input
  // half, the UTF-8 box in the output half.
  const int columnsWidth = leftWidth + kButtonGap + rightWidth;
  const int fullWidth =
      std::max({columnsWidth, encodingLabel->sizeHint().width(), utf8Output->sizeHint().width()});
  const int choiceHeight = std::max(buttonHeight - 2, encodingChoice->sizeHint().height());

  int panelHeight = 0, listRight = 0;
  for (const Half& half : halves) {
    int y = kRowsTop;
    const QList<QAbstractButton*> buttons = half.formats->buttons();
    for (QAbstractButton* row : buttons.mid(0, kFormatRows)) {
      row->setGeometry(kRowsLeft, y, rowWidth, rowHeight);
      y += pitch;
    }
    y += 1;  // the last row has no neighbour to share its last pixel with
    if (half.moreList) {
      // The list's row: the indicator where the rows have theirs, the list where their
      // captions begin, as far right as the buttons reach or as its longest entry needs.
      const int indicatorWidth = RadioNeeds(half.more).width();
      const int listWidth = std::max(columnsWidth - indicatorWidth, ListNeeds(half.moreList));
      half.more->setGeometry(kRowsLeft, y, indicatorWidth, choiceHeight);
      half.moreList->setGeometry(kRowsLeft + indicatorWidth, y, listWidth, choiceHeight);
      listRight = std::max(listRight, half.moreList->geometry().right() + 1);
      // The listed formats' buttons are out of sight; they keep the place their captions need.
      for (QAbstractButton* listed : buttons.mid(kFormatRows)) {
        listed->setGeometry(
            QRect(half.moreList->pos(), RadioNeeds(static_cast<QRadioButton*>(listed))));
      }
      y += choiceHeight;
    }
    y += kRowsToButtons;
    for (size_t i = 0; i < half.left.size(); ++i) {
      half.left[i]->setGeometry(kRowsLeft, y, leftWidth, buttonHeight);
      half.right[i]->setGeometry(rightX, y, rightWidth, buttonHeight);
      y += buttonHeight + buttonSpace;
    }
    if (half.formats == inputFormats) {
      const int labelHeight = encodingLabel->sizeHint().height();
      encodingLabel->setGeometry(kRowsLeft, y, fullWidth, labelHeight);
      y += labelHeight + 1;
      encodingChoice->setGeometry(kRowsLeft, y, columnsWidth, choiceHeight);
      y += choiceHeight + buttonSpace;
    } else {
      const int boxHeight = std::max(rowHeight, utf8Output->sizeHint().height());
      utf8Output->setGeometry(kRowsLeft, y, fullWidth, boxHeight);
      y += boxHeight + buttonSpace;
    }
    panelHeight = std::max(panelHeight, y - buttonSpace + kPanelBottom);
  }
  panelWidth_ = std::max({kPanelWidth, kRowsLeft + rowWidth + kRowsLeft, listRight + kRowsLeft,
                          rightX + rightWidth + kRowsLeft, kRowsLeft + fullWidth + kRowsLeft});
  halfHeight_ = kPanelTop + panelHeight + 2;
  setMinimumSize(2 + panelWidth_ + kPreviewWidth + 2, 2 * halfHeight_ + kBarsHeight);
  PlaceFrames(width(), height());
}

void TForm1::PlaceFrames(int w, int h) {
  // The input half keeps its height, the output half and the sample memos take what the window
  // gains; the button panels keep their width.
  sb->setGeometry(0, h - 19, w, 19);
  pb->setGeometry(0, h - kBarsHeight, w, 21);
  Panel1->setGeometry(0, 0, w, std::max(0, h - kBarsHeight));
  GroupBox1->setGeometry(0, 0, w, halfHeight_);
  GroupBox3->setGeometry(0, halfHeight_, w, std::max(0, h - kBarsHeight - halfHeight_));
  for (QGroupBox* half : {GroupBox1, GroupBox3}) {
    const bool input = half == GroupBox1;
    const int inner = std::max(0, half->height() - kPanelTop - 2);
    (input ? Panel2 : Panel3)->setGeometry(2, kPanelTop, panelWidth_, inner);
    QGroupBox* preview = input ? GroupBox2 : GroupBox4;
    preview->setGeometry(2 + panelWidth_, kPanelTop, std::max(0, w - panelWidth_ - 4), inner);
    (input ? inp : outp)
        ->setGeometry(2, kPanelTop, std::max(0, preview->width() - 4),
                      std::max(0, preview->height() - kPanelTop - 2));
  }
}

void TForm1::changeEvent(QEvent* event) {
  // Another font or style draws other indicators and captions: the rows follow them.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    FitControls();
  }
  QWidget::changeEvent(event);
}

void TForm1::OrderAccelerators() {
  // Row by row, the input half first, as the eye reads the window: so "K" reaches the header
  // button before the convert button, and "S" the input format before the output format.
  // A list's entries come where their buttons would.
  velmora::OrderAccelerators(inputFormats->buttons());
  inputKeys_->RelabelList();
  velmora::OrderAccelerators({Button2, Button5, autoBtn, infrmbtn, Button3, Button4});
  velmora::OrderAccelerators(outputFormats->buttons());
  outputKeys_->RelabelList();
  velmora::OrderAccelerators({syncbtn, hbtn, fbtn, frmbtn, Button1, offbtn, utf8Output});
}

bool TForm1::FormCanResize(int newWidth, int newHeight) const {
  return newHeight >= minimumHeight() + kFrameHeight && newWidth >= minimumWidth() + kFrameWidth;
}

}  // namespace velmora
