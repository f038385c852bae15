// The conversion flow of the window: Open, Convert, the drop batch, and the repair reading with
// its class chooser and its reports.

#include "gui/conversionflow.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "core/detect.h"
#include "core/failure.h"
#include "core/formattable.h"
#include "core/repair.h"
#include "core/text.h"

namespace velmora {

namespace {

// Whether two names reach the same file: the same name, or two names (links) of one file.
bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal()) {
    return true;
  }
  return fs::equivalent(a, b, ec) && !ec;
}

// A language line's text with "%s" replaced by a file name as messages show one (escaped, cut).
std::string WithFileName(std::string_view text, const std::string& path) {
  return ReplaceAllText(ToUtf8ForDisplay(text), "%s", QuoteForMessage(path));
}

// "name - Velmora": the window's title for an opened file, the name escaped as it shows there.
std::string FileTitle(const std::string& path, std::string_view title) {
  const size_t slash = path.find_last_of('/');
  return ToUtf8ForDisplay(
             EscapeControls(slash == std::string::npos ? path : path.substr(slash + 1))) +
         " - " + ToUtf8ForDisplay(title);
}

// Captions the boxes of a scope with another title, and gives the old one back after it.
class TitleScope {
 public:
  TitleScope(Platform& platform, std::string title)
      : platform_(platform), before_(platform.ApplicationTitle()) {
    platform_.SetApplicationTitle(std::move(title));
  }
  ~TitleScope() { platform_.SetApplicationTitle(std::move(before_)); }
  TitleScope(const TitleScope&) = delete;
  TitleScope& operator=(const TitleScope&) = delete;

 private:
  Platform& platform_;
  std::string before_;
};

// A dropped file's name as its boxes begin with it: without its folder, as the save dialog's
// title names it, so that a long folder cannot push the name out of the quoted part.
std::string DroppedName(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return QuoteForMessage(name.empty() ? path : name);
}

// The input line the failure being handled was read from, where its message does not say it;
// 0 when that is unknown or said. Call it only inside a catch block.
size_t LineOfCurrentException() {
  try {
    throw;
  } catch (const Failure& failure) {
    return failure.Line();
  } catch (...) {
    return 0;
  }
}

}  // namespace

ConversionFlow::ConversionFlow(Platform& platform, Converter& conv, const UiTexts& uiTexts,
                               FileDialogFilters& filters, ConversionView& view, bool& busy)
    : platform_(platform),
      conv_(conv),
      uiTexts_(uiTexts),
      filters_(filters),
      view_(view),
      busy_(busy) {
  // The window reads a file with the format its row shows and says what that reader says.
  conv_.readOptions.namesUnrecognisedFormat = false;
}

void ConversionFlow::Open() {
  if (busy_) return;
  BusyScope busy(busy_);
  FileDialogResult chosen =
      platform_.OpenDialog({filters_.odFilter, filters_.odFilterIndex, "srt", ""});
  if (!chosen.accepted) return;
  filters_.odFilterIndex = chosen.filterIndex;
  OpenFile(chosen.fileName);
}

void ConversionFlow::OpenFile(const std::string& path) {
  view_.ResetProgress();
  platform_.Guarded([&] {
    // A newly opened file is read strictly until the user asks for the repair reading.
    LoadInput(path, Reading::Strict);
    view_.ShowInPreview(conv_.indata, uiTexts_.txtPreviewOpened, conv_.InputEncoding(),
                        ConversionView::Preview::Show);
    view_.FileOpened(path);
    view_.InputReady();
    Detect();
  });
}

void ConversionFlow::Convert() {
  if (busy_) return;
  BusyScope busy(busy_);
  if (!OutputSettingsUsable()) return;
  FileDialogResult chosen = AskTarget();
  if (!chosen.accepted) return;
  if (FileExists(chosen.fileName)) {
    const MessageAnswer answer =
        !repairablePath_.empty() && SameFile(chosen.fileName, repairablePath_)
            ? AskOverwriteSource(chosen.fileName)
            : platform_.MessageBox(ToUtf8ForDisplay(uiTexts_.txtOverwrite),
                                   ToUtf8ForDisplay(uiTexts_.txtAttention), MessageIcon::Warning,
                                   MessageButtons::YesNo);
    if (answer != MessageAnswer::Yes) return;
  }
  const bool done = ReadOrRepair(
      [&] {
        RefuseLeftoverFormat();
        Read();
        platform_.ProcessPendingEvents();
        Write(chosen.fileName);
      },
      [&] { Write(chosen.fileName); });
  if (done) view_.Converted();
}

FileDialogResult ConversionFlow::AskTarget(const std::string& source) {
  FileDialogRequest request{std::string(SaveFilter()), filters_.sdFilterIndex, "", ""};
  if (!source.empty()) {
    const std::filesystem::path dropped = std::filesystem::absolute(source);
    request.fileName = ProposedTarget(dropped.string(), conv_.settings.outputFormat);
    request.folder = dropped.parent_path().string();
    request.about = source;
  }
  FileDialogResult chosen = platform_.SaveDialog(request);
  if (chosen.accepted) {
    filters_.sdFilterIndex = chosen.filterIndex;
    chosen.fileName = WithFilterExtension(chosen.fileName, SaveFilter(), chosen.filterIndex);
  }
  return chosen;
}

void ConversionFlow::Detect() {
  std::optional<FormatCode> code = conv_.DetectedFormat(reading_);
  if (!code) return;
  detecting_ = true;
  const bool selected = view_.SelectInputFormat(*code);
  detecting_ = false;
  if (!selected) return;
  // Also when the format was selected already: it is this file's now.
  inputFormatDetected_ = true;
  inputDetectedNow_ = true;
}

void ConversionFlow::DetectFor(Reading reading) {
  reading_ = reading;
  Detect();
}

void ConversionFlow::InputFormatSelected() {
  // Selected by the detection, or by the user (who may choose it for a file the detection
  // does not know).
  inputFormatDetected_ = detecting_;
}

void ConversionFlow::InputFormatClicked() {
  // A click on the input format already selected selects nothing, but it is the user's
  // choice of that format all the same.
  inputFormatDetected_ = false;
}

void ConversionFlow::ChooseEncoding(const std::string& name) {
  conv_.readOptions.encoding = name;
  conv_.ReconsiderEncoding();
  // A file already open is shown and its header kept in the encoding just chosen.
  if (repairablePath_.empty()) return;
  (void)conv_.InputEncoding();
  view_.EncodingDecided();
  view_.ShowInPreview(conv_.indata, uiTexts_.txtPreviewOpened, conv_.InputEncoding(),
                      ConversionView::Preview::RefreshIfShown);
}

void ConversionFlow::RefuseLeftoverFormat() const {
  if (inputFormatDetected_ && !inputDetectedNow_ && reading_ == Reading::Strict) {
    throw Failure(WithFileName(uiTexts_.txtUnknownFormat, conv_.inputPath), FailureSide::Input);
  }
}

bool ConversionFlow::OutputSettingsUsable() {
  try {
    conv_.CheckOutputFrameRate();
    return true;
  } catch (const Failure& failure) {
    platform_.ReportFailure(failure.Message());
    return false;
  }
}

MessageAnswer ConversionFlow::AskOverwriteSource(const std::string& target) {
  return platform_.MessageBox(WithFileName(uiTexts_.txtOverwriteSource, target),
                              ToUtf8ForDisplay(uiTexts_.txtAttention), MessageIcon::Warning,
                              MessageButtons::YesNoDefaultNo);
}

void ConversionFlow::ConvertDropped(const std::vector<std::string>& files) {
  if (busy_) return;
  BusyScope busy(busy_);
  // The same for every file of the batch: said once, before the first is read.
  if (!OutputSettingsUsable()) return;
  // One line per file not converted, in the order dropped.
  std::vector<std::string> notConverted;
  bool failed = false;
  for (size_t i = 0; i < files.size(); ++i) {
    droppedFile_ = files[i];
    DropOutcome outcome;
    {
      // The boxes about this file (its failure, the encoding note, warnings) name it in their
      // caption as the window's title names an opened file: in a batch the box comes long
      // after the drop, and the window's title names another file or none.
      const TitleScope titled(platform_, FileTitle(files[i], uiTexts_.txtTitle));
      outcome = ConvertDroppedFile(files[i]);
    }
    droppedFile_.clear();
    const std::string name = DroppedName(files[i]);
    if (outcome == DropOutcome::Failed) {
      failed = true;
      notConverted.push_back(WithFullStop(failureShown_));
    } else if (outcome != DropOutcome::Converted) {
      notConverted.push_back(name + ": " + ToUtf8ForDisplay(uiTexts_.txtSkipped));
    }
    if (outcome != DropOutcome::Stopped) continue;
    for (size_t rest = i + 1; rest < files.size(); ++rest) {
      notConverted.push_back(DroppedName(files[rest]) + ": " +
                             ToUtf8ForDisplay(uiTexts_.txtNotProcessed));
    }
    break;
  }
  // A failure's own box named the file already; the list is for the batch whose boxes the
  // user may have clicked through, so that nothing left behind goes unnoticed. Files passed
  // over by the user alone are no news to them.
  if (!failed || files.size() < 2) return;
  std::string text = ToUtf8ForDisplay(uiTexts_.txtNotConverted);
  for (const std::string& line : notConverted) text.append("\r\n").append(line);
  platform_.MessageBox(text, ToUtf8ForDisplay(platform_.ApplicationTitle()), MessageIcon::Warning,
                       MessageButtons::Ok);
}

ConversionFlow::DropOutcome ConversionFlow::ConvertDroppedFile(const std::string& file) {
  failureShown_.clear();
  const bool read = ReadOrRepair(
      [&] {
        LoadInput(file, Reading::Strict);
        view_.InputReady();
        Detect();
        RefuseLeftoverFormat();
        Read();
      },
      [] {});
  if (!read) return DropOutcome::Failed;
  try {
    FileDialogResult chosen = AskTarget(file);
    if (!chosen.accepted) return DropOutcome::Skipped;
    // Drops always ask in German: the question is not part of the language files. The
    // question about replacing the dropped file itself is, and waits for a deliberate Yes.
    if (FileExists(chosen.fileName) &&
        (SameFile(chosen.fileName, file)
             ? AskOverwriteSource(chosen.fileName)
             : platform_.MessageBox("Überschreiben?", "Achtung", MessageIcon::Warning,
                                    MessageButtons::YesNo)) != MessageAnswer::Yes) {
      return DropOutcome::Stopped;
    }
    Write(chosen.fileName);
    return DropOutcome::Converted;
  } catch (const std::exception&) {
    ReportCurrentFailure();
    return DropOutcome::Failed;
  }
}

bool ConversionFlow::ReportCurrentFailure(bool offerRepair) {
  std::string message = MessageOfCurrentException();
  if (!droppedFile_.empty()) {
    if (const size_t line = LineOfCurrentException(); line != 0) {
      message += " (Zeile " + std::to_string(line) + ")";
    }
    message = DroppedName(droppedFile_) + ": " + message;
  }
  failureShown_ = message;
  if (offerRepair) return platform_.ReportFailureOfferingRepair(message);
  platform_.ReportFailure(message);
  return false;
}

void ConversionFlow::LoadInput(const std::string& path, Reading reading) {
  repairablePath_.clear();
  reading_ = reading;
  inputDetectedNow_ = false;
  conv_.LoadInput(path, reading, FileKinds::RegularOnly);
  repairablePath_ = path;
  // Decided now, on the whole file: the previews and the header editor follow it.
  (void)conv_.InputEncoding();
  view_.EncodingDecided();
}

void ConversionFlow::Read() {
  conv_.LiesDatei(reading_);
}

void ConversionFlow::Write(const std::string& target) {
  const std::string noCues = conv_.NoCuesWarning();
  // A file whose every paragraph belongs to a language class gives no cue in the strict
  // reading: the repair reading reads one class.
  const FormatInfo* input = FindFormat(conv_.settings.inputFormat);
  const bool classesOnly = !noCues.empty() && reading_ == Reading::Strict &&
                           !repairablePath_.empty() && input != nullptr &&
                           input->reading.languageClasses != nullptr &&
                           !input->reading.languageClasses(conv_.indata).empty();
  conv_.schreibdatei(target);
  view_.ShowInPreview(conv_.outdata, uiTexts_.txtPreviewSaved,
                      conv_.ConvertsToUtf8() ? Encoding() : conv_.InputEncoding(),
                      ConversionView::Preview::Refresh);
  if (reading_ == Reading::Repair && !conv_.Report().Empty()) {
    ReportRepairs(conv_.RepairReportLines());
  }
  // Text converted to UTF-8 says from what, as the console does; the repair reading's report
  // said it already.
  if (reading_ == Reading::Strict && !conv_.EncodingNote().empty()) {
    platform_.MessageBox(EncodingNote(), ToUtf8ForDisplay(platform_.ApplicationTitle()),
                         MessageIcon::Information, MessageButtons::Ok);
  }
  // Cues stacked up at the start are saved as the formats write them; the box says how many.
  if (const std::string moved = conv_.MovedToZeroWarning(); !moved.empty()) ReportWarning(moved);
  if (const std::string replaced = conv_.ReplacedCharactersWarning(); !replaced.empty()) {
    ReportWarning(replaced);
  }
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
  if (RepairRead()) Write(target);
}

bool ConversionFlow::RepairRead() {
  const std::string path = repairablePath_;
  conv_.readOptions.languageClass.clear();
  LoadInput(path, Reading::Repair);
  if (conv_.DetectedFormat(reading_)) {
    Detect();
  } else {
    throw Failure(UnknownFormatMessage(path));
  }
  const FormatInfo* input = FindFormat(conv_.settings.inputFormat);
  if (input != nullptr && input->reading.languageClasses != nullptr) {
    const std::vector<std::string> classes = input->reading.languageClasses(conv_.indata);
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
          platform_.ChooseItem(ToUtf8ForDisplay(uiTexts_.txtSamiClassCaption),
                               ToUtf8ForDisplay(uiTexts_.txtSamiClassPrompt), shown);
      if (!chosen) return false;
      const auto it = std::find(shown.begin(), shown.end(), *chosen);
      if (it == shown.end()) return false;
      conv_.readOptions.languageClass = classes[static_cast<size_t>(it - shown.begin())];
    }
  }
  view_.ShowInPreview(conv_.indata, uiTexts_.txtPreviewOpened, conv_.InputEncoding(),
                      ConversionView::Preview::Refresh);
  Read();
  return true;
}

bool ConversionFlow::ReadOrRepair(const std::function<void()>& operation,
                                  const std::function<void()>& then) {
  try {
    operation();
    return true;
  } catch (const std::exception&) {
    // Reading again helps only what went wrong with the input: a target that cannot be created
    // or written fails the same way after a repair.
    const bool repairable = reading_ == Reading::Strict && !repairablePath_.empty() &&
                            SideOfCurrentException() == FailureSide::Input;
    if (!ReportCurrentFailure(repairable)) return false;
  }
  try {
    if (!RepairRead()) return false;
    then();
    return true;
  } catch (const std::exception&) {
    ReportCurrentFailure();
    return false;
  }
}

void ConversionFlow::ReportRepairs(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text.append("\r\n");
    text.append(WithFullStop(line));
  }
  platform_.MessageBox(text, ToUtf8ForDisplay(platform_.ApplicationTitle()), MessageIcon::Warning,
                       MessageButtons::Ok);
}

std::string ConversionFlow::EncodingNote() const {
  const Encoding& encoding = conv_.InputEncoding();
  const std::string* line = nullptr;
  switch (encoding.source) {
    case Encoding::Source::Detected:
      line = &uiTexts_.txtEncodingDetected;
      break;
    case Encoding::Source::Named:
      line = &uiTexts_.txtEncodingNamed;
      break;
    case Encoding::Source::Assumed:
      line = &uiTexts_.txtEncodingAssumed;
      break;
    case Encoding::Source::Declared:
      line = &uiTexts_.txtEncodingDeclared;
      break;
    case Encoding::Source::Mark:
      line = &uiTexts_.txtEncodingMarked;
      break;
    case Encoding::Source::Utf8:
      break;  // never converted from
  }
  if (line == nullptr) return conv_.EncodingNote();
  return ReplaceAllText(ToUtf8ForDisplay(*line), "%s", encoding.DisplayName());
}

void ConversionFlow::ReportWarning(std::string_view message) {
  platform_.MessageBox(std::string(message), ToUtf8ForDisplay(platform_.ApplicationTitle()),
                       MessageIcon::Warning, MessageButtons::Ok);
}

std::string ProposedTarget(const std::string& source, FormatCode outputFormat) {
  namespace fs = std::filesystem;
  const fs::path dropped(source);
  fs::path proposed = dropped;
  std::string extension;
  if (const FormatInfo* format = FindFormat(outputFormat)) {
    extension = "." + std::string(format->identity.extension);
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

}  // namespace velmora
