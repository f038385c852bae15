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
#include "gui/maindrops.h"
#include "gui/mainhelp.h"
#include "gui/platform/platform.h"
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
// drop batch, the repair reading) in conversionflow.cpp, drops in maindrops.cpp, help in
// mainhelp.cpp; mainform.cpp wires them.
class TForm1 : public QWidget, private ConversionObserver, private CommandLineFrontEnd {
 public:
  // The frame a window's outer sizes include.
  static constexpr int kFrameWidth = 8;
  static constexpr int kFrameHeight = 27;
  static inline const std::string kOpenFilter{OpenFilter()};
  static inline const std::string kSaveFilter{SaveFilter()};

  // One format button a side for each row of `formats`: the program passes its format table,
  // a test may pass a longer one to see the window grow.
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
  void Button1Click();  // open
  // What the open button does with the chosen file; also `Tirelo --open FILE`.
  void OpenFile(const std::string& path);
  void Button2Click();  // convert
  void autoClick();
  void LMDFMDrop1FMDragDrop(const std::vector<std::string>& files);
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

  // Loads a subtitle file into indata for a reading and notes its encoding for the header
  // editor.
  void LoadInput(const std::string& path, Reading reading);
  // Reader and writer of the pipeline; the writer also fills the preview window.
  void LiesDatei();
  void schreibdatei(const std::string& target);
  // Loads the last loaded input again for the repair reading, asks for the SAMI class when the
  // file has several, and reads it. False when the user cancelled the choice.
  bool RepairRead();

  // The reading the loaded input was read with last.
  Reading LoadedReading() const { return reading_; }
  // The button Enter presses.
  QPushButton* DefaultButton() const { return defaultButton_; }
  bool Busy() const { return busy_; }

  Converter conv;
  UiTexts uiTexts;
  std::vector<std::string> formatSamples;  // indexed by format code; [0] unused
  std::string odFilter{kOpenFilter};       // a language file translates its descriptions
  // The open filter's entries of the formats that have a language line of their own, indexed
  // by format code (see ladespr); empty for the others.
  std::vector<std::string> odFilterEntries;
  int odFilterIndex = 1;
  int sdFilterIndex = 4;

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
  // is its format's code.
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
  void DetectInputFormat(Reading reading) override {
    reading_ = reading;
    autoClick();
  }
  void ChooseOutputFormat(FormatCode code) override;
  void ReportFailure(std::string_view message) override;
  void ReportWarning(std::string_view message) override;
  void ReportRepairs(const std::vector<std::string>& lines) override;

  // Runs a reading operation and reports its failure; when the input was loaded, the error box
  // offers the repair reading, and after it `then` runs (the rest of the operation). True
  // when the operation or its repair went through.
  bool ReadOrRepair(const std::function<void()>& operation, const std::function<void()>& then);
  // A file that detection did not recognise is read with the input format selected when the
  // user chose it (the way to convert such a file), but not with one that an earlier file's
  // detection left selected: that fails as the input's failure, so the box offers the repair
  // reading, whose detection by content may know the file.
  void RefuseLeftoverFormat() const;
  // The overwrite question for a target that is the input file itself; No is its default.
  MessageAnswer AskOverwriteSource(const std::string& target);

  QWidget* LanguageWindowOf(LanguageWindow which);
  // What every format button of a side does when it becomes selected.
  void InputFormatChosen(FormatCode code);
  void OutputFormatChosen(FormatCode code);
  // The input side's button of a format, in the order of the format table.
  QRadioButton* InputButton(FormatCode code) const;

  // The layout (gui/mainlayout.cpp), then the wiring of the controls to their handlers.
  void BuildControls();
  void WireControls();
  // The format buttons of one side (1 input, 2 output) in `panel`, wired to their handlers.
  QButtonGroup* BuildFormatButtons(QWidget* panel, int side);
  void OrderAccelerators();
  // Sizes the format rows and the buttons from the style and the font, places them below each
  // other from the number of formats, and makes the opening and minimum size of the window
  // what they need; then places the frames.
  void FitControls();
  // The window's frames at a client size: bars at the bottom, the input half at its height,
  // the output half and the sample memos taking the rest.
  void PlaceFrames(int width, int height);
  // The save dialog of Convert and drops; the name it gives has the chosen filter's extension.
  // For a dropped file it proposes that file's name with the output format's extension, in
  // its folder, and names the file in its title.
  FileDialogResult AskTarget(const std::string& source = {});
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

  Platform& platform_;
  std::span<const FormatInfo> formats_;
  // What FitControls found: the button panels' width and the input half's height.
  int panelWidth_ = 0;
  int halfHeight_ = 0;
  QPushButton* defaultButton_ = nullptr;
  bool busy_ = false;
  // The input loaded last, while the repair reading can read it again; empty otherwise.
  std::string repairablePath_;
  // The reading the input was loaded for; detection and reading follow it.
  Reading reading_ = Reading::Strict;
  // Whether the input format selected came from a detection (of this input or an earlier
  // one) rather than from the layout or the user, and whether the detection recognised the
  // input loaded last; detecting_ while the detection selects a button.
  bool inputFormatDetected_ = false;
  bool inputDetectedNow_ = false;
  bool detecting_ = false;
  // The first line of the settings file read at FormCreate, when there was one.
  std::optional<std::string> rememberedLanguage_;
};

}  // namespace velmora
