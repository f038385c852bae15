#include "gui/mainform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "core/detect.h"
#include "core/failure.h"
#include "core/formats/sami.h"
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

TForm1::TForm1(Platform& platform) : platform_(platform) {
  // Empty until FormCreate: a command line converts before the samples are shown.
  formatSamples.assign(kFormatCount + 1, std::string());
  BuildControls();
  conv.observer = this;
  conv.neverWaitForReader = true;
  platform_.OnHint([this] { ApplicationEvents1Hint(); });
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
  // controls exist (ApplyDefaultTexts below); only the others are written here.
  setObjectName(QStringLiteral("Form1"));
  setFont(FormFont());
  resize(kClientWidth, kClientHeight);
  setMinimumSize(kClientWidth, kClientHeight);

  Panel1 = Panel(this, "Panel1");
  GroupBox1 = Group(Panel1, "GroupBox1", QString());
  GroupBox1->setAcceptDrops(true);
  GroupBox1->installEventFilter(this);

  GroupBox2 = Group(GroupBox1, "GroupBox2", QString());
  inp = MakeMemo(GroupBox2, "inp", true, true);
  inp->setFocusPolicy(Qt::StrongFocus);

  Panel2 = Panel(GroupBox1, "Panel2");
  // Five format rows close up to 15 pixels, so the buttons below keep their places.
  sv1 = Radio(Panel2, "sv1", QString(), {8, 24, 113, 16});
  sr1 = Radio(Panel2, "sr1", QString(), {8, 9, 113, 16});
  md1 = Radio(Panel2, "md1", QString(), {8, 39, 113, 16});
  sa1 = Radio(Panel2, "sa1", QString(), {8, 54, 113, 16});
  vt1 = Radio(Panel2, "vt1", QString(), {8, 69, 113, 16});
  Button2 = Button(Panel2, "Button2", QString(), QString(), 8, 88);
  autoBtn = Button(Panel2, "auto", QString(), QString(), 8, 116);
  Button3 = Button(Panel2, "Button3", QString(), QString(), 8, 144);
  Button4 = Button(Panel2, "Button4", QString(), QString(), 88, 144);
  infrmbtn = Button(Panel2, "infrmbtn", QString(), QString(), 88, 116);
  Button5 = Button(Panel2, "Button5", QString(), QString(), 88, 88);

  GroupBox3 = Group(Panel1, "GroupBox3", QString());
  GroupBox4 = Group(GroupBox3, "GroupBox4", QString());
  outp = MakeMemo(GroupBox4, "outp", true, true);
  outp->setFocusPolicy(Qt::StrongFocus);

  Panel3 = Panel(GroupBox3, "Panel3");
  sr2 = Radio(Panel3, "sr2", QString(), {8, 9, 113, 16});
  sv2 = Radio(Panel3, "sv2", QString(), {8, 24, 113, 16});
  md2 = Radio(Panel3, "md2", QString(), {8, 39, 113, 16});
  sa2 = Radio(Panel3, "sa2", QString(), {8, 54, 113, 16});
  vt2 = Radio(Panel3, "vt2", QString(), {8, 69, 113, 16});
  frmbtn = Button(Panel3, "frmbtn", QString(), QString(), 88, 116);
  hbtn = Button(Panel3, "hbtn", QString(), QString(), 88, 88);
  offbtn = Button(Panel3, "offbtn", QString(), QString(), 88, 144);
  Button1 = Button(Panel3, "Button1", QString(), QString(), 8, 144);
  // Neither the sync button's caption nor the factor button's hint is in a language file; the
  // factor button keeps the offset button's built-in hint whatever the language.
  syncbtn = Button(Panel3, "syncbtn", QStringLiteral("&Sync"), QString(), 8, 88);
  fbtn = Button(Panel3, "fbtn", QString(),
                Display(DefaultText(LanguageWindow::Main, "offbtn", LanguageSlot::Hint)), 8, 116);

  pb = new QProgressBar(this);
  pb->setObjectName(QStringLiteral("pb"));
  pb->setRange(0, 100);
  pb->setValue(0);
  pb->setTextVisible(false);

  sb = new QStatusBar(this);
  sb->setObjectName(QStringLiteral("sb"));
  sb->setSizeGripEnabled(true);

  ApplyDefaultTexts(this, LanguageWindow::Main);

  // The layout's state; start-up changes some of it.
  sr1->setChecked(true);
  sr2->setChecked(true);
  autoBtn->setEnabled(false);
  infrmbtn->setEnabled(false);
  frmbtn->setEnabled(false);
  Button1->setEnabled(false);
  SetDefaultButton(Button2);

  // Alignment: the input half keeps its height, the output half and the sample memos take
  // what the window gains; the button panels keep their width.
  OnResize(this, [this](int w, int h) {
    sb->setGeometry(0, h - 19, w, 19);
    pb->setGeometry(0, h - 40, w, 21);
    Panel1->setGeometry(0, 0, w, std::max(0, h - 40));
  });
  OnResize(Panel1, [this](int w, int h) {
    GroupBox1->setGeometry(0, 0, w, 193);
    GroupBox3->setGeometry(0, 193, w, std::max(0, h - 193));
  });
  auto halves = [](QWidget* panel, QWidget* preview) {
    return [panel, preview](int w, int h) {
      panel->setGeometry(2, 15, 171, std::max(0, h - 17));
      preview->setGeometry(173, 15, std::max(0, w - 175), std::max(0, h - 17));
    };
  };
  OnResize(GroupBox1, halves(Panel2, GroupBox2));
  OnResize(GroupBox3, halves(Panel3, GroupBox4));
  OnResize(GroupBox2, [this](int w, int h) {
    inp->setGeometry(2, 15, std::max(0, w - 4), std::max(0, h - 17));
  });
  OnResize(GroupBox4, [this](int w, int h) {
    outp->setGeometry(2, 15, std::max(0, w - 4), std::max(0, h - 17));
  });

  // Tab order: each parent's controls in their order, parents depth first.
  const QList<QWidget*> chain = {
      inp,  sv1, sr1, md1, sa1, vt1, Button2, autoBtn, Button3, Button4, infrmbtn, Button5,
      outp, sr2, sv2, md2, sa2, vt2, frmbtn,  hbtn,    offbtn,  Button1, syncbtn,  fbtn};
  for (qsizetype i = 0; i + 1 < chain.size(); ++i) setTabOrder(chain[i], chain[i + 1]);

  KeyboardRadioGroup({sr1, sv1, md1, sa1, vt1});
  KeyboardRadioGroup({sr2, sv2, md2, sa2, vt2});
  OnSelected(sr1, this, &TForm1::sr1Click);
  OnSelected(sv1, this, &TForm1::sv1Click);
  OnSelected(md1, this, &TForm1::md1Click);
  OnSelected(sa1, this, &TForm1::sa1Click);
  OnSelected(vt1, this, &TForm1::vt1Click);
  OnSelected(sr2, this, &TForm1::sr2Click);
  OnSelected(sv2, this, &TForm1::sv2Click);
  OnSelected(md2, this, &TForm1::md2Click);
  OnSelected(sa2, this, &TForm1::sa2Click);
  OnSelected(vt2, this, &TForm1::vt2Click);
  // Crossed on purpose: the open button Button2 runs Button1Click and the convert button
  // Button1 runs Button2Click, the names everyone who knows the program looks for.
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

  OrderAccelerators();

  // Enter presses the default button wherever the focus is, a focused button presses itself.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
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
    platform_.Guarded(
        [&] { rememberedLanguage_ = ReadRememberedLanguage(platform_.SettingsFolders()); });
  }
  uiTexts.AssignDefaults();
  std::optional<int> status;
  if (!args.empty()) status = RunCommandLine(CommandLine(args), *this);
  for (const FormatInfo& f : Formats()) formatSamples[f.code] = std::string(f.sample);
  inp->setPlainText(DisplayText(formatSamples[kSubRip]));
  outp->setPlainText(DisplayText(formatSamples[kSami]));
  platform_.SetApplicationTitle(windowTitle().toStdString());
  sa2->setChecked(true);
  return status;
}

void TForm1::CreateSecondaryForms() {
  sync = new Tsync(platform_, conv.settings);
  previewform = new Tpreviewform();
  hdform = new Thdform(conv.settings.outputHeader, [this] { return inputIsUtf8_; });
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
  velmora::OrderAccelerators(
      {sr1, sv1, md1, sa1, vt1, Button2, Button5, autoBtn, infrmbtn, Button3, Button4,
       sr2, sv2, md2, sa2, vt2, syncbtn, hbtn,    fbtn,    frmbtn,   Button1, offbtn});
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
        odFilterEntry = std::move(text);
        break;
      case LanguageSlot::Caption:
      case LanguageSlot::Hint:
      case LanguageSlot::WindowTitle:
        ApplyToControl(LanguageWindowOf(target.window), target, Display(text));
        break;
    }
  }
  // A language file older than WebVTT lists the other formats only; either way the list
  // gets WebVTT's entry in its place, so that format codes stay filter indexes.
  odFilter = OpenFilterWithEntry(odFilter, odFilterEntry);
  OrderAccelerators();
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

bool TForm1::FormCanResize(int newWidth, int newHeight) {
  return newHeight >= kClientHeight + kFrameHeight && newWidth >= kClientWidth + kFrameWidth;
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
  QRadioButton* const buttons[] = {sr1, sv1, md1, sa1, vt1};
  static_assert(std::size(buttons) == kFormatCount, "one input button per format");
  const auto i = static_cast<size_t>(code) - 1;
  return i < std::size(buttons) ? buttons[i] : nullptr;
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
    conv.repairReading = false;
    LoadInput(path);
    if (previewform) {
      previewform->Fill(conv.indata, uiTexts.txtPreviewOpened);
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
  if (FileExists(chosen.fileName) &&
      platform_.MessageBox(ToUtf8ForDisplay(uiTexts.txtOverwrite),
                           ToUtf8ForDisplay(uiTexts.txtAttention), MessageIcon::Warning,
                           MessageButtons::YesNo) != MessageAnswer::Yes) {
    return;
  }
  const bool done = ReadOrRepair(
      [&] {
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
    std::filesystem::path proposed = dropped;
    if (const FormatInfo* format = FindFormat(conv.settings.outputFormat)) {
      proposed.replace_extension(std::string(format->extension));
    }
    request.fileName = proposed.string();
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
  std::optional<FormatCode> code = conv.DetectedFormat();
  if (!code) return;
  if (QRadioButton* button = InputButton(*code)) button->setChecked(true);
}

void TForm1::LMDFMDrop1FMDragDrop(const std::vector<std::string>& files) {
  if (busy_) return;
  BusyScope busy(busy_);
  platform_.Guarded([&] {
    for (const std::string& file : files) {
      const bool read = ReadOrRepair(
          [&] {
            conv.repairReading = false;
            LoadInput(file);
            autoBtn->setEnabled(true);
            autoClick();
            LiesDatei();
          },
          [] {});
      // A file that could not be read ends the batch, as any failure does.
      if (!read) return;
      FileDialogResult chosen = AskTarget(file);
      if (!chosen.accepted) continue;
      // Drops always ask in German: the question is not part of the language files.
      if (FileExists(chosen.fileName) &&
          platform_.MessageBox("Überschreiben?", "Achtung", MessageIcon::Warning,
                               MessageButtons::YesNo) != MessageAnswer::Yes) {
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
  // A fresh desktop has no viewer for the help file; the same pages open in a browser.
  const std::string chm = folder + "/Hilfe.chm";
  const std::string html = HtmlHelpPath(folder);
  for (const std::string& help : {chm, html}) {
    if (platform_.CanOpenWithDesktop(help)) {
      platform_.OpenWithDesktop(help);
      return;
    }
  }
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
  conv.inputFpsGiven = true;
}

void TForm1::infrmbtnClick() {
  AskNumber(conv.settings.inputFps, 3, uiTexts.txtInFps, uiTexts.txtInFps, true);
  // A rate the user typed wins over the one a MicroDVD file declares.
  conv.inputFpsGiven = true;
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

void TForm1::LoadInput(const std::string& path) {
  repairablePath_.clear();
  conv.LoadInput(path, FileKinds::RegularOnly);
  repairablePath_ = path;
  inputIsUtf8_ = true;
  for (size_t i = 0; i < conv.indata.Count() && inputIsUtf8_; ++i) {
    inputIsUtf8_ = IsValidUtf8(conv.indata.Get(i));
  }
  if (hdform) hdform->FollowTextEncoding();
}

void TForm1::LiesDatei() {
  conv.LiesDatei();
}

void TForm1::schreibdatei(const std::string& target) {
  const std::string noCues = conv.NoCuesWarning();
  // A SAMI file whose every paragraph has a class gives no cue in the strict reading: the
  // repair reading reads one class.
  const bool classesOnly = !noCues.empty() && !conv.repairReading && !repairablePath_.empty() &&
                           conv.settings.inputFormat == kSami && !SamiClasses(conv.indata).empty();
  conv.schreibdatei(target);
  if (previewform) previewform->Fill(conv.outdata, uiTexts.txtPreviewSaved);
  if (conv.repairReading && !conv.repairReport.Empty()) ReportRepairs(conv.RepairReportLines());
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
  conv.repairReading = true;
  conv.samiClass.clear();
  LoadInput(path);
  if (conv.DetectedFormat()) {
    autoClick();
  } else {
    throw Failure(UnknownFormatMessage(path));
  }
  if (conv.settings.inputFormat == kSami) {
    const std::vector<std::string> classes = SamiClasses(conv.indata);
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
      const std::optional<std::string> chosen = platform_.ChooseItem(
          "Sprachklasse", "Die Datei enthält mehrere Sprachklassen. Welche soll gelesen werden?",
          shown);
      if (!chosen) return false;
      const auto it = std::find(shown.begin(), shown.end(), *chosen);
      if (it == shown.end()) return false;
      conv.samiClass = classes[static_cast<size_t>(it - shown.begin())];
    }
  }
  if (previewform) previewform->Fill(conv.indata, uiTexts.txtPreviewOpened);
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
    if (conv.repairReading || repairablePath_.empty()) {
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

std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return files;
}

}  // namespace velmora
