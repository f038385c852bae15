// The conversion flow of the window: Open, Convert, the drop batch, and the repair reading with
// its class chooser and its reports.

#include <QFile>
#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "core/detect.h"
#include "core/failure.h"
#include "core/repair.h"
#include "core/text.h"
#include "gui/hdform.h"
#include "gui/mainform.h"
#include "gui/mainformkit.h"
#include "gui/previewform.h"
#include "gui/widgets.h"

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

}  // namespace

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

}  // namespace velmora
