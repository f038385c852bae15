#include "gui/mainform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionButton>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "core/detect.h"
#include "core/failure.h"
#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/subviewer.h"
#include "core/formats/webvtt.h"
#include "core/numbers.h"
#include "core/repair.h"
#include "core/text.h"
#include "gui/hdform.h"
#include "gui/infoform.h"
#include "gui/languageapply.h"
#include "gui/platform/platform.h"
#include "gui/previewform.h"
#include "gui/startup.h"
#include "gui/syncform.h"
#include "gui/widgets.h"
#include "lang/languagefile.h"
#include "lang/rememberedlanguage.h"

namespace velmora {

namespace {

std::string FileNameWithoutFolder(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A language line's text with "%s" replaced by a file name as messages show one (escaped, cut).
std::string WithFileName(std::string_view text, const std::string& path) {
  return ReplaceAllText(ToUtf8ForDisplay(text), "%s", QuoteForMessage(path));
}

// Whether two names reach the same file: the same name, or two names (links) of one file.
bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal()) {
    return true;
  }
  return fs::equivalent(a, b, ec) && !ec;
}

// Marks the window busy for the length of an operation; nested starts are refused.
class BusyScope {
 public:
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
};

// Runs a handler exactly when its radio button becomes selected, by the user or the program.
template <typename H>
void OnSelected(QRadioButton* radio, TForm1* form, H handler) {
  QObject::connect(radio, &QRadioButton::toggled, form, [form, handler](bool checked) {
    if (checked) (form->*handler)();
  });
}

template <typename H>
void OnClick(QPushButton* button, TForm1* form, H handler) {
  QObject::connect(button, &QPushButton::clicked, form, [form, handler] { (form->*handler)(); });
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

// A push button's caption with its frame and a few pixels either side.
int ButtonNeeds(const QPushButton* button) {
  const QString caption = QString(button->text()).remove(QLatin1Char('&'));
  return button->fontMetrics().horizontalAdvance(caption) + 8;
}

}  // namespace

std::string HtmlHelpPath(const std::string& programFolder) {
  namespace fs = std::filesystem;
  // Installed: <prefix>/lib/velmora and <prefix>/share/doc/velmora/html. The build puts a
  // copy beside the program.
  const fs::path installed =
      (fs::path(programFolder) / "../../share/doc/velmora/html/index.html").lexically_normal();
  const fs::path built = fs::path(programFolder) / "help/index.html";
  std::error_code ec;
  if (!fs::exists(installed, ec) && fs::exists(built, ec)) return built.string();
  return installed.string();
}

std::string HelpMissingMessage(const std::string& htmlHelp, bool german) {
  if (german) {
    return "Die Hilfe kann nicht angezeigt werden: Für Hilfe.chm ist kein Betrachter installiert "
           "(etwa xchm), und die Hilfe als Webseiten kann nicht geöffnet werden. Sie liegt "
           "hier:\n" +
           ToUtf8ForDisplay(htmlHelp);
  }
  return "Help cannot be shown: no viewer for Hilfe.chm is installed (such as xchm), and the "
         "help as web pages cannot be opened. It is here:\n" +
         ToUtf8ForDisplay(htmlHelp);
}

TForm1::TForm1(Platform& platform, std::span<const FormatInfo> formats)
    : platform_(platform), formats_(formats) {
  UseWindowRole(this);
  // Empty until FormCreate: a command line converts before the samples are shown.
  int32_t lastCode = 0;
  for (const FormatInfo& f : formats_) lastCode = std::max<int32_t>(lastCode, f.code);
  formatSamples.assign(static_cast<size_t>(lastCode) + 1, std::string());
  odFilterEntries.assign(Formats().size() + 1, std::string());
  for (const FormatInfo& f : Formats()) {
    if (f.filterLine != 0) odFilterEntries[f.code] = std::string(f.filter);
  }
  BuildControls();
  conv.observer = this;
  conv.neverWaitForReader = true;
  platform_.OnHint([this] { ApplicationEvents1Hint(); });
  // A click on the input format already selected runs no handler, but it is the user's
  // choice of that format all the same.
  connect(inputFormats, &QButtonGroup::buttonClicked, this,
          [this] { inputFormatDetected_ = false; });
}

TForm1::~TForm1() {
  platform_.OnHint(nullptr);
  delete sync;
  delete previewform;
  delete hdform;
  delete Infoform;
}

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
  inputFormats = BuildFormatButtons(Panel2, 1);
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
  outputFormats = BuildFormatButtons(Panel3, 2);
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
  chain.append({Button2, autoBtn, Button3, Button4, infrmbtn, Button5, encodingChoice, outp});
  for (QAbstractButton* b : outputFormats->buttons()) chain.append(b);
  chain.append({frmbtn, hbtn, offbtn, Button1, syncbtn, fbtn, utf8Output});
  for (qsizetype i = 0; i + 1 < chain.size(); ++i) setTabOrder(chain[i], chain[i + 1]);

  // Crossed, and kept so: the open button Button2 runs Button1Click (open) and the convert
  // button Button1 runs Button2Click (convert); the rest of the code, the help and the tests
  // find both by these names, so they stay even where they no longer say which is which.
  OnClick(Button2, this, &TForm1::Button1Click);
  OnClick(Button1, this, &TForm1::Button2Click);
  OnClick(autoBtn, this, &TForm1::autoClick);
  OnClick(Button3, this, &TForm1::Button3Click);
  OnClick(Button4, this, &TForm1::Button4Click);
  OnClick(Button5, this, &TForm1::Button5Click);
  OnClick(infrmbtn, this, &TForm1::infrmbtnClick);
  OnClick(frmbtn, this, &TForm1::frmbtnClick);
  OnClick(hbtn, this, &TForm1::hbtnClick);
  OnClick(offbtn, this, &TForm1::offbtnClick);
  OnClick(syncbtn, this, &TForm1::syncbtnClick);
  OnClick(fbtn, this, &TForm1::fbtnClick);
  connect(encodingChoice, &QComboBox::activated, this, &TForm1::EncodingChosen);
  // The setting follows the box however it changes; only the user's change is remembered.
  connect(utf8Output, &QCheckBox::toggled, this,
          [this](bool checked) { conv.settings.utf8Output = checked; });
  connect(utf8Output, &QCheckBox::clicked, this, &TForm1::Utf8OutputClicked);

  OrderAccelerators();

  // Enter presses the default button wherever the focus is, a focused button presses itself.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

QButtonGroup* TForm1::BuildFormatButtons(QWidget* panel, int side) {
  auto* group = new QButtonGroup(panel);
  const std::string suffix = std::to_string(side);
  QList<QRadioButton*> buttons;
  for (const FormatInfo& f : formats_) {
    const std::string name = std::string(f.key) + suffix;
    // The row's caption stands until the language table sets it; a row the table does not
    // know (a test's) keeps it.
    QRadioButton* radio = Radio(panel, name.c_str(), Display(f.caption), {});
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
  KeyboardRadioGroup(buttons);
  return group;
}

void TForm1::FitControls() {
  if (!sb) return;  // a font or style change while the controls are being built
  QList<QAbstractButton*> rows = inputFormats->buttons() + outputFormats->buttons();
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
    std::array<QPushButton*, 3> left, right;
  };
  const Half halves[] = {
      {inputFormats, {Button2, autoBtn, Button3}, {Button5, infrmbtn, Button4}},
      {outputFormats, {syncbtn, fbtn, Button1}, {hbtn, frmbtn, offbtn}},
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

  int panelHeight = 0;
  for (const Half& half : halves) {
    int y = kRowsTop;
    for (QAbstractButton* row : half.formats->buttons()) {
      row->setGeometry(kRowsLeft, y, rowWidth, rowHeight);
      y += pitch;
    }
    y += 1 + kRowsToButtons;  // the last row has no neighbour to share its last pixel with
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
  panelWidth_ = std::max({kPanelWidth, kRowsLeft + rowWidth + kRowsLeft,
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

std::optional<int> TForm1::Start(const std::vector<std::string>& args) {
  std::optional<int> status = FormCreate(args);
  CreateSecondaryForms();
  if (!status) ApplyRememberedLanguage();
  return status;
}

std::optional<int> TForm1::FormCreate(const std::vector<std::string>& args) {
  conv.settings = ConversionSettings{};
  // A command line never applies the remembered language, so it does not read the settings
  // file either: a script must not stop at a box about a file it never asked for.
  if (args.empty()) {
    platform_.Guarded([&] {
      if (std::optional<std::vector<std::string>> lines =
              ReadSettingsLines(platform_.SettingsFolders())) {
        rememberedLanguage_ = lines->empty() ? std::string() : lines->front();
        utf8Output->setChecked(RemembersUtf8Output(*lines));
      }
    });
  }
  uiTexts.AssignDefaults();
  std::optional<int> status;
  if (!args.empty()) status = RunCommandLine(CommandLine(args), *this);
  for (const FormatInfo& f : formats_) formatSamples[f.code] = std::string(f.sample);
  inp->setPlainText(DisplayText(formatSamples[kDefaultInputFormat]));
  outp->setPlainText(DisplayText(formatSamples[kDefaultOutputFormat]));
  platform_.SetApplicationTitle(windowTitle().toStdString());
  sa2->setChecked(true);
  return status;
}

void TForm1::CreateSecondaryForms() {
  sync = new Tsync(platform_, conv.settings);
  previewform = new Tpreviewform();
  hdform = new Thdform(conv.settings.outputHeader, [this] { return conv.InputEncoding(); });
  Infoform = new TInfoform(platform_);
}

void TForm1::ApplyRememberedLanguage() {
  // Exactly the line as written: a name with blanks at either end is a name too.
  if (rememberedLanguage_ && FileExists(*rememberedLanguage_)) {
    platform_.Guarded([&] { ladespr(*rememberedLanguage_); });
  }
}

void TForm1::OrderAccelerators() {
  // Row by row, the input half first, as the eye reads the window: so "K" reaches the header
  // button before the convert button, and "S" the input format before the output format.
  QList<QAbstractButton*> order = inputFormats->buttons();
  order.append({Button2, Button5, autoBtn, infrmbtn, Button3, Button4});
  order.append(outputFormats->buttons());
  order.append({syncbtn, hbtn, fbtn, frmbtn, Button1, offbtn, utf8Output});
  velmora::OrderAccelerators(order);
}

void TForm1::ladespr(const std::string& path) {
  // Read whole before anything is set: a file that fails leaves every text as it was.
  const LanguageFile file = LanguageFile::Load(path);
  // Qt's own buttons and dialogs speak the file's language too, so that a window speaks one.
  if (std::optional<QLocale::Language> language = LanguageOfFile(path)) {
    UseQtLanguage(QLocale(*language));
  }
  for (const LanguageTarget& target : LanguageTargets()) {
    std::string text = LanguageText(target, file);
    switch (target.slot) {
      case LanguageSlot::UiText:
        uiTexts.*target.uiText = std::move(text);
        break;
      case LanguageSlot::ApplicationTitle:
        platform_.SetApplicationTitle(std::move(text));
        break;
      case LanguageSlot::OpenFilter:
        odFilter = std::move(text);
        break;
      case LanguageSlot::OpenFilterEntry:
        if (const std::optional<FormatCode> code = FormatForKey(target.object)) {
          odFilterEntries[*code] = std::move(text);
        }
        break;
      case LanguageSlot::Caption:
      case LanguageSlot::Hint:
      case LanguageSlot::WindowTitle:
        ApplyToControl(LanguageWindowOf(target.window), target, Display(text));
        break;
    }
  }
  // A language file older than a format lists the formats before it only; either way the
  // list gets each format's entry in its place, so that format codes stay filter indexes.
  for (size_t code = 1; code < odFilterEntries.size(); ++code) {
    odFilter = OpenFilterWithEntry(odFilter, odFilterEntries[code], code - 1);
  }
  encodingChoice->setItemText(0, Display(uiTexts.txtDetectEncoding));
  OrderAccelerators();
  FitControls();
  platform_.SetRepairCaption(ToUtf8ForDisplay(uiTexts.txtRepair));
}

QWidget* TForm1::LanguageWindowOf(LanguageWindow which) {
  switch (which) {
    case LanguageWindow::Main:
      return this;
    case LanguageWindow::Sync:
      return sync;
    case LanguageWindow::Preview:
      return previewform;
    case LanguageWindow::HeaderEditor:
      return hdform;
  }
  return nullptr;
}

bool TForm1::FormCanResize(int newWidth, int newHeight) const {
  return newHeight >= minimumHeight() + kFrameHeight && newWidth >= minimumWidth() + kFrameWidth;
}

void TForm1::showformat(FormatCode code, QPlainTextEdit* memo) {
  if (memo == inp) {
    conv.settings.inputFormat = code;
    odFilterIndex = code;
  }
  if (memo == outp) {
    conv.settings.outputFormat = code;
    sdFilterIndex = code;
  }
  memo->setPlainText(DisplayText(formatSamples[static_cast<size_t>(code)]));
}

void TForm1::sr1Click() {
  InputFormatChosen(kSubRip);
}

void TForm1::sv1Click() {
  InputFormatChosen(kSubViewer);
}

void TForm1::md1Click() {
  InputFormatChosen(kMicroDvd);
}

void TForm1::sa1Click() {
  InputFormatChosen(kSami);
}

void TForm1::vt1Click() {
  InputFormatChosen(kWebVtt);
}

void TForm1::sr2Click() {
  OutputFormatChosen(kSubRip);
}

void TForm1::sv2Click() {
  OutputFormatChosen(kSubViewer);
}

void TForm1::md2Click() {
  OutputFormatChosen(kMicroDvd);
}

void TForm1::sa2Click() {
  OutputFormatChosen(kSami);
}

void TForm1::vt2Click() {
  OutputFormatChosen(kWebVtt);
}

void TForm1::InputFormatChosen(FormatCode code) {
  // Selected by the detection, or by the user (who may choose it for a file the detection
  // does not know).
  inputFormatDetected_ = detecting_;
  showformat(code, inp);
  infrmbtn->setEnabled(CountsFrames(code));
}

void TForm1::OutputFormatChosen(FormatCode code) {
  showformat(code, outp);
  const FormatInfo* format = FindFormat(code);
  hbtn->setEnabled(format != nullptr && format->header);
  frmbtn->setEnabled(format != nullptr && format->countsFrames);
  velmora::ChooseOutputFormat(conv.settings, code);
}

QRadioButton* TForm1::InputButton(FormatCode code) const {
  return static_cast<QRadioButton*>(inputFormats->button(code));
}

void TForm1::Button1Click() {
  if (busy_) return;
  BusyScope busy(busy_);
  FileDialogResult chosen = platform_.OpenDialog({odFilter, odFilterIndex, "srt", ""});
  if (!chosen.accepted) return;
  odFilterIndex = chosen.filterIndex;
  OpenFile(chosen.fileName);
}

void TForm1::OpenFile(const std::string& path) {
  pb->setValue(0);
  platform_.Guarded([&] {
    // A newly opened file is read strictly until the user asks for the repair reading.
    LoadInput(path, Reading::Strict);
    if (previewform) {
      previewform->Fill(conv.indata, uiTexts.txtPreviewOpened, conv.InputEncoding());
      previewform->show();
      previewform->raise();
    }
    SetCaption(Display(EscapeControls(FileNameWithoutFolder(path))) + QStringLiteral(" - ") +
               Display(uiTexts.txtTitle));
    Button1->setEnabled(true);
    SetDefaultButton(Button1);
    autoBtn->setEnabled(true);
    autoClick();
  });
}

void TForm1::Button2Click() {
  if (busy_) return;
  BusyScope busy(busy_);
  FileDialogResult chosen = AskTarget();
  if (!chosen.accepted) return;
  if (FileExists(chosen.fileName)) {
    const MessageAnswer answer =
        !repairablePath_.empty() && SameFile(chosen.fileName, repairablePath_)
            ? AskOverwriteSource(chosen.fileName)
            : platform_.MessageBox(ToUtf8ForDisplay(uiTexts.txtOverwrite),
                                   ToUtf8ForDisplay(uiTexts.txtAttention), MessageIcon::Warning,
                                   MessageButtons::YesNo);
    if (answer != MessageAnswer::Yes) return;
  }
  const bool done = ReadOrRepair(
      [&] {
        RefuseLeftoverFormat();
        LiesDatei();
        platform_.ProcessPendingEvents();
        schreibdatei(chosen.fileName);
      },
      [&] { schreibdatei(chosen.fileName); });
  if (done) SetDefaultButton(Button2);
}

FileDialogResult TForm1::AskTarget(const std::string& source) {
  FileDialogRequest request{kSaveFilter, sdFilterIndex, "", ""};
  if (!source.empty()) {
    const std::filesystem::path dropped = std::filesystem::absolute(source);
    request.fileName = ProposedTarget(dropped.string(), conv.settings.outputFormat);
    request.folder = dropped.parent_path().string();
    request.about = source;
  }
  FileDialogResult chosen = platform_.SaveDialog(request);
  if (chosen.accepted) {
    sdFilterIndex = chosen.filterIndex;
    chosen.fileName = WithFilterExtension(chosen.fileName, kSaveFilter, chosen.filterIndex);
  }
  return chosen;
}

void TForm1::autoClick() {
  std::optional<FormatCode> code = conv.DetectedFormat(reading_);
  if (!code) return;
  QRadioButton* button = InputButton(*code);
  if (!button) return;
  detecting_ = true;
  button->setChecked(true);
  detecting_ = false;
  // Also when the format was selected already: it is this file's now.
  inputFormatDetected_ = true;
  inputDetectedNow_ = true;
}

void TForm1::RefuseLeftoverFormat() const {
  if (inputFormatDetected_ && !inputDetectedNow_ && reading_ == Reading::Strict) {
    throw Failure(WithFileName(uiTexts.txtUnknownFormat, conv.inputPath), FailureSide::Input);
  }
}

MessageAnswer TForm1::AskOverwriteSource(const std::string& target) {
  return platform_.MessageBox(WithFileName(uiTexts.txtOverwriteSource, target),
                              ToUtf8ForDisplay(uiTexts.txtAttention), MessageIcon::Warning,
                              MessageButtons::YesNoDefaultNo);
}

void TForm1::LMDFMDrop1FMDragDrop(const std::vector<std::string>& files) {
  if (busy_) return;
  BusyScope busy(busy_);
  platform_.Guarded([&] {
    for (const std::string& file : files) {
      const bool read = ReadOrRepair(
          [&] {
            LoadInput(file, Reading::Strict);
            autoBtn->setEnabled(true);
            autoClick();
            RefuseLeftoverFormat();
            LiesDatei();
          },
          [] {});
      // A file that could not be read ends the batch, as any failure does.
      if (!read) return;
      FileDialogResult chosen = AskTarget(file);
      if (!chosen.accepted) continue;
      // Drops always ask in German: the question is not part of the language files. The
      // question about replacing the dropped file itself is, and waits for a deliberate Yes.
      if (FileExists(chosen.fileName) &&
          (SameFile(chosen.fileName, file)
               ? AskOverwriteSource(chosen.fileName)
               : platform_.MessageBox("Überschreiben?", "Achtung", MessageIcon::Warning,
                                      MessageButtons::YesNo)) != MessageAnswer::Yes) {
        return;
      }
      schreibdatei(chosen.fileName);
    }
  });
}

void TForm1::ApplicationEvents1Hint() {
  sb->showMessage(QString::fromStdString(GetLongHint(platform_.Hint())));
}

void TForm1::hbtnClick() {
  if (!hdform) return;
  if (hdform->isVisible()) {
    hdform->raise();
    hdform->activateWindow();
  } else {
    hdform->show();
  }
}

void TForm1::Button3Click() {
  const std::string folder =
      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  // A fresh desktop has no viewer for the help file; the same pages open in a browser. A
  // launcher can be there and still fail (no browser behind it): the next one is tried, and
  // when none opens the pages the box says where they are.
  const std::string chm = folder + "/Hilfe.chm";
  const std::string html = HtmlHelpPath(folder);
  if (platform_.CanOpenWithDesktop(chm) && platform_.OpenWithLaunchers(chm)) return;
  if (platform_.OpenWithLaunchers(html)) return;
  platform_.MessageBox(HelpMissingMessage(html, QtSpeaksGerman()),
                       ToUtf8ForDisplay(platform_.ApplicationTitle()), MessageIcon::Information,
                       MessageButtons::Ok);
}

void TForm1::Button4Click() {
  if (!Infoform) return;
  Infoform->show();
  Infoform->raise();
}

void TForm1::Button5Click() {
  if (busy_) return;
  BusyScope busy(busy_);
  // The dialog keeps this filter for the next Open, until an input format is chosen again.
  odFilterIndex = LanguageFilterIndex();
  // The shipped language files lie beside the program, however far away it is installed.
  FileDialogResult chosen = platform_.OpenDialog(
      {odFilter, odFilterIndex, "srt", "", platform_.SettingsFolders().program});
  if (!chosen.accepted) return;
  odFilterIndex = chosen.filterIndex;
  platform_.Guarded([&] {
    const std::string path = std::filesystem::absolute(chosen.fileName).string();
    ladespr(path);
    // Only a language that could be applied is remembered.
    RememberLanguage(platform_.SettingsFolders(), path);
  });
}

void TForm1::EncodingChosen(int index) {
  const std::span<const std::string_view> names = CommonEncodingNames();
  conv.readOptions.encoding =
      index > 0 && size_t(index) <= names.size() ? std::string(names[size_t(index - 1)]) : "";
  conv.ReconsiderEncoding();
  // A file already open is shown and its header kept in the encoding just chosen.
  if (repairablePath_.empty()) return;
  (void)conv.InputEncoding();
  if (hdform) hdform->FollowTextEncoding();
  if (previewform && previewform->isVisible()) {
    previewform->Fill(conv.indata, uiTexts.txtPreviewOpened, conv.InputEncoding());
  }
}

void TForm1::Utf8OutputClicked(bool checked) {
  platform_.Guarded([&] { RememberUtf8Output(platform_.SettingsFolders(), checked); });
}

void TForm1::syncbtnClick() {
  if (!sync) return;
  sync->FitTexts();
  CentreOver(sync, QSize(sync->width() + kFrameWidth, sync->height() + kFrameHeight), this);
  if (platform_.ShowModal(*sync) != ModalResult::Ok) return;
  // The full values, not the rounded label texts.
  conv.settings.inputFps = sync->results.resultInputFps;
  conv.settings.outputFps = sync->results.resultOutputFps;
  conv.settings.offsetSeconds = sync->results.resultOffset;
  conv.settings.timeFactor = sync->results.resultFactor;
  conv.readOptions.inputFpsGiven = true;
}

void TForm1::infrmbtnClick() {
  AskNumber(conv.settings.inputFps, 3, uiTexts.txtInFps, uiTexts.txtInFps, true);
  // A rate the user typed wins over the one a MicroDVD file declares.
  conv.readOptions.inputFpsGiven = true;
}

void TForm1::frmbtnClick() {
  AskNumber(conv.settings.outputFps, 3, uiTexts.txtOutFps, uiTexts.txtOutFps, true);
}

// Offset and factor put the long text and the short one in opposite places on purpose.
void TForm1::offbtnClick() {
  AskNumber(conv.settings.offsetSeconds, 2, uiTexts.txtOffset, uiTexts.txtOffsetSeconds, false);
}

void TForm1::fbtnClick() {
  AskNumber(conv.settings.timeFactor, 5, uiTexts.txtFactorEnter, uiTexts.txtFactor, false);
}

void TForm1::AskNumber(double& setting, int decimals, const std::string& caption,
                       const std::string& prompt, bool positive) {
  const std::string shownCaption = ToUtf8ForDisplay(caption);
  const std::string shownPrompt = ToUtf8ForDisplay(prompt);
  // Cancel on the first showing stores the value as shown, rounded to the shown decimals.
  std::string text = FormatFixed(setting, decimals);
  for (;;) {
    if (std::optional<std::string> typed = platform_.InputBox(shownCaption, shownPrompt, text)) {
      text = std::move(*typed);
    }
    double value = 0;
    if (ParseNumberTextInRange(text, value) && (!positive || value > 0)) {
      setting = value;
      return;
    }
  }
}

void TForm1::LoadInput(const std::string& path, Reading reading) {
  repairablePath_.clear();
  reading_ = reading;
  inputDetectedNow_ = false;
  conv.LoadInput(path, reading, FileKinds::RegularOnly);
  repairablePath_ = path;
  // Decided now, on the whole file: the previews and the header editor follow it.
  (void)conv.InputEncoding();
  if (hdform) hdform->FollowTextEncoding();
}

void TForm1::LiesDatei() {
  conv.LiesDatei(reading_);
}

void TForm1::schreibdatei(const std::string& target) {
  const std::string noCues = conv.NoCuesWarning();
  // A SAMI file whose every paragraph has a class gives no cue in the strict reading: the
  // repair reading reads one class.
  const FormatInfo* input = FindFormat(conv.settings.inputFormat);
  const bool classesOnly = !noCues.empty() && reading_ == Reading::Strict &&
                           !repairablePath_.empty() && input != nullptr &&
                           input->languageClasses != nullptr &&
                           !input->languageClasses(conv.indata).empty();
  conv.schreibdatei(target);
  if (previewform) {
    previewform->Fill(conv.outdata, uiTexts.txtPreviewSaved,
                      conv.ConvertsToUtf8() ? Encoding() : conv.InputEncoding());
  }
  if (reading_ == Reading::Repair && !conv.Report().Empty()) {
    ReportRepairs(conv.RepairReportLines());
  }
  // Text converted to UTF-8 says from what, as the console does; the repair reading's report
  // said it already.
  if (reading_ == Reading::Strict && !conv.EncodingNote().empty()) {
    platform_.MessageBox(conv.EncodingNote(), ToUtf8ForDisplay(platform_.ApplicationTitle()),
                         MessageIcon::Information, MessageButtons::Ok);
  }
  // Cues stacked up at the start are saved as the formats write them; the box says how many.
  if (const std::string moved = conv.MovedToZeroWarning(); !moved.empty()) ReportWarning(moved);
  // After the save, like the console: the file is written all the same.
  if (noCues.empty()) return;
  if (!classesOnly) {
    ReportWarning(noCues);
    return;
  }
  if (platform_.MessageBox(noCues, ToUtf8ForDisplay(platform_.ApplicationTitle()),
                           MessageIcon::Warning,
                           MessageButtons::OkRepair) != MessageAnswer::Repair) {
    return;
  }
  if (RepairRead()) schreibdatei(target);
}

bool TForm1::RepairRead() {
  const std::string path = repairablePath_;
  conv.readOptions.languageClass.clear();
  LoadInput(path, Reading::Repair);
  if (conv.DetectedFormat(reading_)) {
    autoClick();
  } else {
    throw Failure(UnknownFormatMessage(path));
  }
  const FormatInfo* input = FindFormat(conv.settings.inputFormat);
  if (input != nullptr && input->languageClasses != nullptr) {
    const std::vector<std::string> classes = input->languageClasses(conv.indata);
    if (classes.size() > 1) {
      // Names as the messages quote them: a name of a megabyte would make the chooser wider
      // than any screen, and control bytes would show raw. Names alike in their shown start
      // get their place in the list, so that each entry still leads to one class.
      std::vector<std::string> shown;
      std::unordered_set<std::string> taken;
      for (const std::string& name : classes) {
        std::string entry = QuoteForMessage(name);
        if (!taken.insert(entry).second) {
          entry += " (" + std::to_string(shown.size() + 1) + ")";
          taken.insert(entry);
        }
        shown.push_back(std::move(entry));
      }
      const std::optional<std::string> chosen =
          platform_.ChooseItem(ToUtf8ForDisplay(uiTexts.txtSamiClassCaption),
                               ToUtf8ForDisplay(uiTexts.txtSamiClassPrompt), shown);
      if (!chosen) return false;
      const auto it = std::find(shown.begin(), shown.end(), *chosen);
      if (it == shown.end()) return false;
      conv.readOptions.languageClass = classes[static_cast<size_t>(it - shown.begin())];
    }
  }
  if (previewform) previewform->Fill(conv.indata, uiTexts.txtPreviewOpened, conv.InputEncoding());
  LiesDatei();
  return true;
}

bool TForm1::ReadOrRepair(const std::function<void()>& operation,
                          const std::function<void()>& then) {
  try {
    operation();
    return true;
  } catch (const std::exception&) {
    const std::string message = MessageOfCurrentException();
    // Reading again helps only what went wrong with the input: a target that cannot be created
    // or written fails the same way after a repair.
    if (reading_ == Reading::Repair || repairablePath_.empty() ||
        SideOfCurrentException() != FailureSide::Input) {
      platform_.ReportFailure(message);
      return false;
    }
    if (!platform_.ReportFailureOfferingRepair(message)) return false;
  }
  bool done = false;
  platform_.Guarded([&] {
    if (!RepairRead()) return;
    then();
    done = true;
  });
  return done;
}

void TForm1::ReportRepairs(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text.append("\r\n");
    text.append(WithFullStop(line));
  }
  platform_.MessageBox(text, ToUtf8ForDisplay(platform_.ApplicationTitle()), MessageIcon::Warning,
                       MessageButtons::Ok);
}

void TForm1::SetProgress(int position) {
  pb->setValue(position);
}

void TForm1::ReportMissingSamiBody() {
  platform_.MessageBox(ToUtf8ForDisplay(uiTexts.txtNoBody), ToUtf8ForDisplay(uiTexts.txtError),
                       MessageIcon::Error, MessageButtons::Ok);
}

void TForm1::ShowUsage() {
  platform_.MessageBox(ToUtf8ForDisplay(uiTexts.txtUsage),
                       ToUtf8ForDisplay(uiTexts.txtUsageCaption), MessageIcon::Information,
                       MessageButtons::Ok);
}

void TForm1::ChooseOutputFormat(FormatCode code) {
  // The handler runs whatever the button's state: the layout has SubRip selected already.
  OutputFormatChosen(code);
}

void TForm1::ReportFailure(std::string_view message) {
  platform_.ReportFailure(message);
}

void TForm1::ReportWarning(std::string_view message) {
  platform_.MessageBox(std::string(message), ToUtf8ForDisplay(platform_.ApplicationTitle()),
                       MessageIcon::Warning, MessageButtons::Ok);
}

void TForm1::SetDefaultButton(QPushButton* button) {
  if (defaultButton_) defaultButton_->setDefault(false);
  defaultButton_ = button;
  if (button) button->setDefault(true);
}

void TForm1::SetCaption(const QString& caption) {
  setWindowTitle(caption);
  platform_.SetApplicationTitle(caption.toStdString());
}

bool TForm1::AcceptsDrop(const QMimeData* data) const {
  return !busy_ && data && data->hasUrls() && !DroppedFiles(data).empty();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
          (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        break;
      }
      QPushButton* target = qobject_cast<QPushButton*>(watched);
      if (!target) target = defaultButton_;
      if (target && target->isEnabled()) target->click();
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
      if (watched == GroupBox1) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (AcceptsDrop(drag->mimeData())) {
          drag->acceptProposedAction();
        } else {
          drag->ignore();
        }
        return true;
      }
      break;
    case QEvent::Drop:
      if (watched == GroupBox1) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!AcceptsDrop(drop->mimeData())) {
          drop->ignore();
          return true;
        }
        drop->acceptProposedAction();
        // The batch asks questions in dialogs of its own; the file manager should not wait
        // for them, so it runs once the drop has been acknowledged.
        std::vector<std::string> files = DroppedFiles(drop->mimeData());
        busy_ = true;
        QMetaObject::invokeMethod(
            this,
            [this, files] {
              busy_ = false;
              LMDFMDrop1FMDragDrop(files);
            },
            Qt::QueuedConnection);
        return true;
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The other windows end with the main window.
  if (previewform) previewform->hide();
  if (hdform) hdform->hide();
  if (Infoform) Infoform->hide();
  QWidget::closeEvent(event);
}

std::string ProposedTarget(const std::string& source, FormatCode outputFormat) {
  namespace fs = std::filesystem;
  const fs::path dropped(source);
  fs::path proposed = dropped;
  std::string extension;
  if (const FormatInfo* format = FindFormat(outputFormat)) {
    extension = "." + std::string(format->extension);
    proposed.replace_extension(extension);
  }
  if (!SameFile(proposed.string(), source)) return proposed.string();
  // The dropped file itself would be proposed: Enter, Enter would replace the original. A
  // numbered name beside it instead, as file managers name a second copy; the first that is
  // free.
  const fs::path stem = proposed.parent_path() / proposed.stem();
  const std::string base = stem.string();
  if (extension.empty()) extension = proposed.extension().string();
  for (int n = 2; n < 100; ++n) {
    std::string candidate = base;
    candidate.append(" (").append(std::to_string(n)).append(")").append(extension);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
  return base + " (2)" + extension;
}

std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data) return files;
  // The list's own bytes, not QUrl's paths: a name that is no UTF-8 (an old archive's
  // "alt\xE4.srt") comes percent-encoded and would lose its bytes in a QString.
  const QByteArray list = data->data(QStringLiteral("text/uri-list"));
  for (QByteArray line : list.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QUrl url = QUrl::fromEncoded(line);
    if (!url.isLocalFile()) continue;
    const QString host = url.host();
    if (!host.isEmpty() && host != QLatin1String("localhost")) {
      files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
      continue;
    }
    files.push_back(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
  }
  return files;
}

}  // namespace velmora
