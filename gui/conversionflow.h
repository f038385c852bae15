#pragma once

// The conversion flow of the window without the window: Open, Convert, the drop batch, the
// detection, and the repair reading with its class chooser and its reports. It needs the
// platform layer and the converter only; what it changes on screen goes through a
// ConversionView, which the main window implements and a test can record.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/converter.h"
#include "gui/platform/platform.h"
#include "lang/uitexts.h"

namespace velmora {

// The open and save dialogs' filter lists and the entries they left chosen, shared by the
// flow and the window (the language button's dialog uses the open list too).
struct FileDialogFilters {
  std::string odFilter;  // a language file translates its descriptions
  int odFilterIndex = 1;
  int sdFilterIndex = 4;
};

// What the flow shows of its work in the window.
class ConversionView {
 public:
  // How a text reaches the preview window: Show fills it and brings it to the front, Refresh
  // fills it whether it is shown or not, RefreshIfShown only while it is shown.
  enum class Preview { Show, Refresh, RefreshIfShown };

  virtual ~ConversionView() = default;

  // Selects the input format's button as the detection found it; false when the window has
  // no button for that format.
  virtual bool SelectInputFormat(FormatCode code) = 0;
  // The open button opened a file: its name in the title, Convert to follow.
  virtual void FileOpened(const std::string& path) = 0;
  // A file is loaded: the detection button may run on it.
  virtual void InputReady() = 0;
  // The input's encoding was decided (again): what shows the input's text follows it.
  virtual void EncodingDecided() = 0;
  virtual void ShowInPreview(const LineBuffer& lines, std::string_view caption,
                             const Encoding& encoding, Preview how) = 0;
  // A conversion was saved from the convert button.
  virtual void Converted() = 0;
  virtual void ResetProgress() = 0;
};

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

class ConversionFlow {
 public:
  // `busy` is the window's: while it is set, Open, Convert and drops do nothing.
  ConversionFlow(Platform& platform, Converter& conv, const UiTexts& uiTexts,
                 FileDialogFilters& filters, ConversionView& view, bool& busy);

  // The open button: the open dialog, then OpenFile.
  void Open();
  // Loads a file strictly, shows it in the preview and detects its format.
  void OpenFile(const std::string& path);
  // The convert button: the save dialog, the overwrite question, then reading and writing,
  // with the repair reading offered when the input fails.
  void Convert();
  // The drop batch: each file loaded, detected, read, then asked a target for and written.
  // A file that fails is reported in a box that names it, and the batch goes on with the next;
  // No to the overwrite question ends the batch. After a batch of several files where one
  // failed, one box lists what was not converted.
  void ConvertDropped(const std::vector<std::string>& files);
  // The detection button: selects the format the detection finds for the loaded input.
  void Detect();
  // The same for a reading given from outside (a command line run in the window).
  void DetectFor(Reading reading);
  // Reads the loaded input with the selected format, in the reading it was loaded for.
  void Read();
  // Writes what was read to `target`, fills the preview with it, and reports what the
  // conversion has to say (repairs, encoding, moved cues, no cues).
  void Write(const std::string& target);
  // Sets the input's code page ("" detects) and decides the loaded file's encoding again.
  void ChooseEncoding(const std::string& name);

  // The input format's button became selected: by the detection while it selects, otherwise
  // by the user.
  void InputFormatSelected();
  // The user clicked an input format's button, also the one already selected.
  void InputFormatClicked();

  // The reading the loaded input was read with last.
  Reading LoadedReading() const { return reading_; }

  // A box with a warning, and one with the repair reading's report.
  void ReportWarning(std::string_view message);
  void ReportRepairs(const std::vector<std::string>& lines);

 private:
  // Loads a subtitle file into the converter for a reading and decides its encoding.
  void LoadInput(const std::string& path, Reading reading);
  // Loads the last loaded input again for the repair reading, asks for the language class when
  // the file has several, and reads it. False when the user cancelled the choice.
  bool RepairRead();
  // How one dropped file ended: Skipped when the user cancelled its save dialog, Stopped when
  // the user would not have its target replaced, which ends the batch.
  enum class DropOutcome { Converted, Failed, Skipped, Stopped };
  DropOutcome ConvertDroppedFile(const std::string& file);
  // Reports the failure being handled in the error box, or in the box that offers the repair
  // reading (true when the user chose it). Call it only inside a catch block.
  bool ReportCurrentFailure(bool offerRepair = false);
  // Runs a reading operation and reports its failure; when the input was loaded, the error box
  // offers the repair reading, and after it `then` runs (the rest of the operation). True
  // when the operation or its repair went through.
  bool ReadOrRepair(const std::function<void()>& operation, const std::function<void()>& then);
  // A file that detection did not recognise is read with the input format selected when the
  // user chose it (the way to convert such a file), but not with one that an earlier file's
  // detection left selected: that fails as the input's failure, so the box offers the repair
  // reading, whose detection by content may know the file.
  void RefuseLeftoverFormat() const;
  // Refuses in the error box what no input can mend (MicroDVD output without an output frame
  // rate) before the user is asked for a target; false then.
  bool OutputSettingsUsable();
  // The note after a conversion to UTF-8 on how the source's encoding was decided, in the
  // window's language.
  std::string EncodingNote() const;
  // The overwrite question for a target that is the input file itself; No is its default.
  MessageAnswer AskOverwriteSource(const std::string& target);
  // The save dialog of Convert and drops; the name it gives has the chosen filter's extension.
  // For a dropped file it proposes that file's name with the output format's extension, in
  // its folder, and names the file in its title.
  FileDialogResult AskTarget(const std::string& source = {});

  Platform& platform_;
  Converter& conv_;
  const UiTexts& uiTexts_;
  FileDialogFilters& filters_;
  ConversionView& view_;
  bool& busy_;
  // The dropped file being converted, whose name its failures' boxes begin with; empty outside
  // a drop. And the text of the failure reported last, for the list at the end of the drop.
  std::string droppedFile_;
  std::string failureShown_;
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
};

// The name a dropped file's save dialog proposes: the file's with the output format's
// extension, and when that is the dropped file itself, "film (2).srt" (the first number free).
std::string ProposedTarget(const std::string& source, FormatCode outputFormat);

}  // namespace velmora
