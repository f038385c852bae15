// The main window as the wiring: its start-up, its handlers and the other windows.

#include "gui/mainform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <algorithm>
#include <filesystem>

#include "core/failure.h"
#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/subviewer.h"
#include "core/formats/webvtt.h"
#include "core/numbers.h"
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

template <typename H>
void OnClick(QPushButton* button, TForm1* form, H handler) {
  QObject::connect(button, &QPushButton::clicked, form, [form, handler] { (form->*handler)(); });
}

}  // namespace

TForm1::TForm1(Platform& platform, std::span<const FormatInfo> formats)
    : FileDialogFilters{std::string(kOpenFilter)},
      platform_(platform),
      formats_(formats),
      flow_(platform, conv, uiTexts, *this, *this, busy_) {
  UseWindowRole(this);
  // Empty until FormCreate: a command line converts before the samples are shown.
  int32_t lastCode = 0;
  for (const FormatInfo& f : formats_) lastCode = std::max<int32_t>(lastCode, f.code);
  formatSamples.assign(static_cast<size_t>(lastCode) + 1, std::string());
  odFilterEntries.assign(Formats().size() + 1, std::string());
  for (const FormatInfo& f : Formats()) {
    if (f.identity.filterLine != 0) odFilterEntries[f.code] = std::string(f.identity.filter);
  }
  BuildControls();
  conv.observer = this;
  conv.neverWaitForReader = true;
  platform_.OnHint([this] { ApplicationEvents1Hint(); });
  // A click on the input format already selected runs no handler.
  connect(inputFormats, &QButtonGroup::buttonClicked, this, [this] { flow_.InputFormatClicked(); });
}

TForm1::~TForm1() {
  platform_.OnHint(nullptr);
  delete sync;
  delete previewform;
  delete hdform;
  delete Infoform;
}

void TForm1::WireControls() {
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
  connect(utf8Output, &QCheckBox::toggled, this, [this](bool checked) {
    if (utf8Output->isEnabled()) conv.settings.utf8Output = checked;
  });
  connect(utf8Output, &QCheckBox::clicked, this, &TForm1::Utf8OutputClicked);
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
  for (const FormatInfo& f : formats_) formatSamples[f.code] = std::string(f.identity.sample);
  inp->setPlainText(DisplayText(formatSamples[kDefaultInputFormat]));
  outp->setPlainText(DisplayText(formatSamples[kDefaultOutputFormat]));
  platform_.SetApplicationTitle(windowTitle().toStdString());
  sa2->setChecked(true);
  return status;
}

void TForm1::ReportWarning(std::string_view message) {
  platform_.WriteErrorLine(ToUtf8ForDisplay(platform_.ApplicationTitle()) + ": " +
                           WithFullStop(message));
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
  utf8Hint_ = HintOf(utf8Output);
  ShowUtf8Box();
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
  flow_.InputFormatSelected();
  showformat(code, inp);
  const FormatInfo* format = RowOf(code);
  infrmbtn->setEnabled(format != nullptr && format->identity.countsFrames);
}

void TForm1::OutputFormatChosen(FormatCode code) {
  showformat(code, outp);
  const FormatInfo* format = RowOf(code);
  hbtn->setEnabled(format != nullptr && format->writing.header);
  frmbtn->setEnabled(format != nullptr && format->identity.countsFrames);
  velmora::ChooseOutputFormat(conv.settings, code);
  ShowUtf8Box();
}

void TForm1::ShowUtf8Box() {
  const FormatInfo* format = RowOf(conv.settings.outputFormat);
  const bool always = format != nullptr && format->text.writesUtf8;
  // The setting keeps what the user chose, for the other formats and for Tirelo.ini: the box
  // follows it only while it is on (see WireControls), so it is turned off before it shows
  // the format's UTF-8 and shows the choice again before it is turned on.
  if (always) utf8Output->setEnabled(false);
  utf8Output->setChecked(always || conv.settings.utf8Output);
  utf8Output->setEnabled(!always);
  SetHint(utf8Output, always ? Display(uiTexts.txtAlwaysUtf8) : utf8Hint_);
}

const FormatInfo* TForm1::RowOf(FormatCode code) const {
  for (const FormatInfo& f : formats_) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

QRadioButton* TForm1::InputButton(FormatCode code) const {
  return static_cast<QRadioButton*>(inputFormats->button(code));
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
    RememberLanguage(platform_.SettingsFolders(), path,
                     ToUtf8ForDisplay(uiTexts.txtNoSettingsFolder));
  });
}

void TForm1::EncodingChosen(int index) {
  const std::span<const std::string_view> names = CommonEncodingNames();
  flow_.ChooseEncoding(
      index > 0 && size_t(index) <= names.size() ? std::string(names[size_t(index - 1)]) : "");
}

void TForm1::Utf8OutputClicked(bool checked) {
  platform_.Guarded([&] {
    RememberUtf8Output(platform_.SettingsFolders(), checked,
                       ToUtf8ForDisplay(uiTexts.txtNoSettingsFolder));
  });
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
  // An output that counted no frames gets rate 0, which is no rate for a MicroDVD output
  // chosen later.
  conv.settings.outputFpsGiven = sync->results.resultOutputFps != 0;
}

void TForm1::infrmbtnClick() {
  AskNumber(conv.settings.inputFps, 3, uiTexts.txtInFps, uiTexts.txtInFps, true);
  // A rate the user typed wins over the one a MicroDVD file declares.
  conv.readOptions.inputFpsGiven = true;
}

void TForm1::frmbtnClick() {
  AskNumber(conv.settings.outputFps, 3, uiTexts.txtOutFps, uiTexts.txtOutFps, true);
  conv.settings.outputFpsGiven = true;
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

bool TForm1::SelectInputFormat(FormatCode code) {
  QRadioButton* button = InputButton(code);
  if (!button) return false;
  button->setChecked(true);
  return true;
}

void TForm1::FileOpened(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  SetCaption(Display(EscapeControls(name)) + QStringLiteral(" - ") + Display(uiTexts.txtTitle));
  // Button1 converts: Enter converts the file just opened.
  Button1->setEnabled(true);
  SetDefaultButton(Button1);
}

void TForm1::InputReady() {
  autoBtn->setEnabled(true);
}

void TForm1::EncodingDecided() {
  if (hdform) hdform->FollowTextEncoding();
}

void TForm1::ShowInPreview(const LineBuffer& lines, std::string_view caption,
                           const Encoding& encoding, Preview how) {
  if (!previewform || (how == Preview::RefreshIfShown && !previewform->isVisible())) return;
  previewform->Fill(lines, caption, encoding);
  if (how != Preview::Show) return;
  previewform->show();
  previewform->raise();
}

void TForm1::Converted() {
  // Button2 opens: after a conversion Enter opens the next file.
  SetDefaultButton(Button2);
}

void TForm1::ResetProgress() {
  pb->setValue(0);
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

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // In a list's open popup Enter chooses the entry: the popup is a window of its own.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    const bool inPopup = widget != nullptr && widget->window()->windowType() == Qt::Popup;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !inPopup) {
      QPushButton* target = qobject_cast<QPushButton*>(watched);
      if (!target) target = defaultButton_;
      if (target && target->isEnabled()) target->click();
      return true;
    }
  } else if (watched == GroupBox1 && FilterDropOnInput(event)) {
    return true;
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

}  // namespace velmora
