#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/commandrun.h"
#include "core/converter.h"
#include "core/formattable.h"
#include "gui/conversionflow.h"
#include "gui/maindrops.h"
#include "gui/mainhelp.h"
#include "gui/platform/platform.h"
#include "gui/widgets.h"
#include "lang/languagetable.h"
#include "lang/uitexts.h"

namespace velmora {

class Platform;
struct FileDialogResult;
class Tsync;
class Tpreviewform;
class Thdform;
class TInfoform;

// The main window: format choice with samples, open, convert, drops, and the way to the other
// windows. It owns the conversion pipeline (the three buffers and the settings of the run).
// Its parts live by job: layout in mainlayout.cpp, the conversion flow (open, convert, the
// drop batch, the repair reading) in the ConversionFlow it shows through its ConversionView,
// drops in maindrops.cpp, help in mainhelp.cpp; mainform.cpp wires them.
class TForm1 : public QWidget,
               public FileDialogFilters,
               private ConversionObserver,
               private CommandLineFrontEnd,
               private ConversionView {
 public:
  // The frame a window's outer sizes include.
  static constexpr int kFrameWidth = 8;
  static constexpr int kFrameHeight = 27;
  static inline const std::string kOpenFilter{OpenFilter()};
  static inline const std::string kSaveFilter{SaveFilter()};
  // The formats that have rows of their own on each side; those after them are the entries of
  // one drop-down list on the row below, so that the window keeps its height however many
  // formats there are.
  static constexpr qsizetype kFormatRows = 7;

  // One format button a side for each row of `formats`: the program passes its format table,
  // a test may pass a longer one to see the rows grow and the list come.
  explicit TForm1(Platform& platform, std::span<const FormatInfo> formats = Formats());
  ~TForm1() override;

  // The program's start-up up to the message loop: FormCreate, the other windows, then the
  // remembered language. With arguments it converts (or shows the usage text) instead and
  // returns the exit status; the window is then never shown and no language applied.
  std::optional<int> Start(const std::vector<std::string>& args);

  // Start-up of the window; the caller creates the other windows afterwards. With arguments
  // it runs them as a command line and returns its exit status.
  std::optional<int> FormCreate(const std::vector<std::string>& args = {});
  // The other windows, created once after the main window and living as long as it.
  void CreateSecondaryForms();
  // Applies the language file the settings file named at FormCreate, once every window
  // exists. A name that is no file is ignored without a word.
  void ApplyRememberedLanguage();

  // Applies a language file to the ui texts and the windows. A file that cannot be read
  // changes nothing.
  void ladespr(const std::string& path);

  // A requested outer size is taken only as a whole, and only when it is at least the size
  // the window opens with.
  bool FormCanResize(int newWidth, int newHeight) const;

  void showformat(FormatCode code, QPlainTextEdit* memo);
  void sr1Click();
  void sv1Click();
  void md1Click();
  void sa1Click();
  void vt1Click();
  void sr2Click();
  void sv2Click();
  void md2Click();
  void sa2Click();
  void vt2Click();
  void Button1Click() { flow_.Open(); }  // open
  // What the open button does with the chosen file; also `Tirelo --open FILE`.
  void OpenFile(const std::string& path) { flow_.OpenFile(path); }
  void Button2Click() { flow_.Convert(); }  // convert
  void autoClick() { flow_.Detect(); }      // the detection button
  // The drop batch.
  void LMDFMDrop1FMDragDrop(const std::vector<std::string>& files) { flow_.ConvertDropped(files); }
  void ApplicationEvents1Hint();
  void hbtnClick();
  void Button3Click();  // help
  void Button4Click();  // info
  void Button5Click();  // language
  void syncbtnClick();
  void infrmbtnClick();
  void frmbtnClick();
  void offbtnClick();
  void fbtnClick();
  // The input's encoding choice: entry 0 detects, the others name a code page.
  void EncodingChosen(int index);
  // The output in UTF-8 box, changed by the user: applied and remembered.
  void Utf8OutputClicked(bool checked);
  // The box as the output format has it: for a format that is always UTF-8 checked and off,
  // with a hint that says why; for the others what the user chose.
  void ShowUtf8Box();

  // Reader and writer of the pipeline; the writer also fills the preview window.
  void LiesDatei() { flow_.Read(); }
  void schreibdatei(const std::string& target) { flow_.Write(target); }

  // The reading the loaded input was read with last.
  Reading LoadedReading() const { return flow_.LoadedReading(); }
  // The button Enter presses.
  QPushButton* DefaultButton() const { return defaultButton_; }
  bool Busy() const { return busy_; }

  Converter conv;
  UiTexts uiTexts;
  std::vector<std::string> formatSamples;  // indexed by format code; [0] unused
  // The open filter's entries of the formats that have a language line of their own, indexed
  // by format code (see ladespr); empty for the others.
  std::vector<std::string> odFilterEntries;

  QWidget* Panel1;
  QGroupBox* GroupBox1;
  QWidget* Panel2;
  // The format buttons the handlers are named after; the loop over the format rows fills them.
  QRadioButton* sv1 = nullptr;
  QRadioButton* sr1 = nullptr;
  QRadioButton* md1 = nullptr;
  QRadioButton* sa1 = nullptr;
  QRadioButton* vt1 = nullptr;
  QPushButton* Button2;
  QPushButton* autoBtn;  // the control "auto"
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* infrmbtn;
  QPushButton* Button5;
  // The row below the input's format rows where the table has more formats than rows: the
  // indicator and the list of the others (nullptr where it has not).
  QRadioButton* more1 = nullptr;
  QComboBox* moreList1 = nullptr;
  QLabel* encodingLabel;
  QComboBox* encodingChoice;
  QGroupBox* GroupBox2;
  QPlainTextEdit* inp;
  QGroupBox* GroupBox3;
  QGroupBox* GroupBox4;
  QPlainTextEdit* outp;
  QWidget* Panel3;
  QRadioButton* sr2 = nullptr;
  QRadioButton* sv2 = nullptr;
  QRadioButton* md2 = nullptr;
  QRadioButton* sa2 = nullptr;
  QRadioButton* vt2 = nullptr;
  QRadioButton* more2 = nullptr;
  QComboBox* moreList2 = nullptr;
  QPushButton* frmbtn;
  QPushButton* hbtn;
  QPushButton* offbtn;
  QPushButton* Button1;
  QPushButton* syncbtn;
  QPushButton* fbtn;
  QCheckBox* utf8Output;
  QProgressBar* pb;
  QStatusBar* sb = nullptr;
  // The format buttons of each side, one for each format row in the rows' order; a button's id
  // is its format's code. The buttons of the listed formats are hidden: the list stands for
  // them.
  QButtonGroup* inputFormats = nullptr;
  QButtonGroup* outputFormats = nullptr;

  Tsync* sync = nullptr;
  Tpreviewform* previewform = nullptr;
  Thdform* hdform = nullptr;
  TInfoform* Infoform = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void SetProgress(int position) override;
  void ReportMissingSamiBody() override;

  // A command line run inside the window goes through the format buttons and the boxes.
  Converter& Pipeline() override { return conv; }
  void ShowUsage() override;
  void DetectInputFormat(Reading reading) override { flow_.DetectFor(reading); }
  void ChooseOutputFormat(FormatCode code) override;
  void ReportFailure(std::string_view message) override;
  // What is no failure goes to standard error as the console writes it: a command line run
  // must end at once after a success, with no box to wait on.
  void ReportWarning(std::string_view message) override;

  // What the conversion flow shows: the format buttons, the title, the default button, the
  // detection button, the header editor, the preview window and the progress bar.
  bool SelectInputFormat(FormatCode code) override;
  void FileOpened(const std::string& path) override;
  void InputReady() override;
  void EncodingDecided() override;
  void ShowInPreview(const LineBuffer& lines, std::string_view caption, const Encoding& encoding,
                     Preview how) override;
  void Converted() override;
  void ResetProgress() override;

  QWidget* LanguageWindowOf(LanguageWindow which);
  // What every format button of a side does when it becomes selected.
  void InputFormatChosen(FormatCode code);
  void OutputFormatChosen(FormatCode code);
  // The input side's button of a format, in the order of the format table.
  QRadioButton* InputButton(FormatCode code) const;

  // The layout (gui/mainlayout.cpp), then the wiring of the controls to their handlers.
  void BuildControls();
  void WireControls();
  // The format buttons of one side (1 input, 2 output) in `panel`, wired to their handlers, and
  // the list's row where the formats are more than the rows.
  QButtonGroup* BuildFormatButtons(QWidget* panel, int side, QRadioButton*& more,
                                   QComboBox*& moreList, RadioGroupKeys*& keys);
  void OrderAccelerators();
  // Sizes the format rows and the buttons from the style and the font, places them below each
  // other from the number of formats, and makes the opening and minimum size of the window
  // what they need; then places the frames.
  void FitControls();
  // The window's frames at a client size: bars at the bottom, the input half at its height,
  // the output half and the sample memos taking the rest.
  void PlaceFrames(int width, int height);
  void SetDefaultButton(QPushButton* button);
  void SetCaption(const QString& caption);
  // The timing prompts: asks until the box holds a number (above 0 when `positive`) and
  // stores it. Cancel keeps the text shown, so the loop ends only on an acceptable text.
  void AskNumber(double& setting, int decimals, const std::string& caption,
                 const std::string& prompt, bool positive);
  // Drops (gui/maindrops.cpp): whether files may be dropped now, and the drag and drop events
  // on the input group; true for an event it took.
  bool AcceptsDrop(const QMimeData* data) const;
  bool FilterDropOnInput(QEvent* event);

  // The window's row of a format code, nullptr for none.
  const FormatInfo* RowOf(FormatCode code) const;

  Platform& platform_;
  std::span<const FormatInfo> formats_;
  // The keyboard of each side's format choice.
  RadioGroupKeys* inputKeys_ = nullptr;
  RadioGroupKeys* outputKeys_ = nullptr;
  // What FitControls found: the button panels' width and the input half's height.
  int panelWidth_ = 0;
  int halfHeight_ = 0;
  QPushButton* defaultButton_ = nullptr;
  // While an operation asks its questions: Open, Convert, drops and the language dialog wait.
  bool busy_ = false;
  // The first line of the settings file read at FormCreate, when there was one.
  std::optional<std::string> rememberedLanguage_;
  // The UTF-8 box's own hint, in the window's language, for the formats it applies to.
  QString utf8Hint_;
  // Last: it refers to the converter, the texts and the busy flag above.
  ConversionFlow flow_;
};

}  // namespace velmora
