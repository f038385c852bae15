// The conversion flow without a window: what it asks through the platform, what it writes, the
// boxes it shows, and what the user sees of it in the window.
#include "gui/conversionflow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/fileload.h"
#include "core/filesave.h"
#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/subviewer.h"
#include "core/formattable.h"
#include "tests/flow/inputs.h"
#include "tests/flow/scripted_answers.h"
#include "tests/support.h"

namespace velmora {
namespace {

constexpr const char* kOneCue = "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n\r\n";

// One good cue, then a time line that the strict reading fails on.
constexpr const char* kShortField =
    "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,5 \r\nB\r\n";
constexpr const char* kShortFieldRepaired =
    "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n"
    "2\r\n00:00:03,000 --> 00:00:04,005\r\nB\r\n\r\n";

constexpr const char* kTwoClasses =
    "<SAMI><HEAD><STYLE>.ENCC {lang:en-US;} .KRCC {lang:ko-KR;}</STYLE></HEAD>\r\n<BODY>\r\n"
    "<SYNC Start=1000><P Class=ENCC>Hello\r\n<SYNC Start=1000><P Class=KRCC>Annyeong\r\n"
    "<SYNC Start=2000><P Class=ENCC>&nbsp;\r\n<SYNC Start=2000><P Class=KRCC>&nbsp;\r\n"
    "</BODY></SAMI>\r\n";

std::string Sample(FormatCode code) {
  return std::string(FindFormat(code)->identity.sample);
}

std::vector<FormatCode> EveryFormat() {
  std::vector<FormatCode> codes;
  for (const FormatInfo& f : Formats()) codes.push_back(f.code);
  return codes;
}

// What the user sees of the flow in the window.
struct Seen {
  struct PreviewWindow {
    bool shown = false;
    std::string caption;
    std::string encoding;
    std::string text;  // CR LF after every line, as the file holds it
    bool operator==(const PreviewWindow&) const = default;
  };
  std::string title;           // the file opened with the open button
  bool enterConverts = false;  // the default button: convert, else open
  bool canDetect = false;      // the detection button
  int progress = 55;           // the bar, as an earlier conversion left it
  std::string headerEncoding;  // the header editor's, which follows the input's
  PreviewWindow preview;
  bool operator==(const Seen&) const = default;
};

// A window reduced to what its user sees. Its format buttons are those of `buttons`; selecting
// one does what the window's radio button does, which runs its handler only when it changes.
class SeenWindow : public ConversionView {
 public:
  SeenWindow(Converter& conv, std::vector<FormatCode> buttons)
      : conv_(conv), buttons_(std::move(buttons)) {}

  ConversionFlow* flow = nullptr;
  Seen seen;

  bool SelectInputFormat(FormatCode code) override {
    if (std::find(buttons_.begin(), buttons_.end(), code) == buttons_.end()) return false;
    if (conv_.settings.inputFormat != code) {
      conv_.settings.inputFormat = code;
      flow->InputFormatSelected();
    }
    return true;
  }
  void FileOpened(const std::string& path) override {
    seen.title = path;
    seen.enterConverts = true;
  }
  void InputReady() override { seen.canDetect = true; }
  void EncodingDecided() override { seen.headerEncoding = conv_.InputEncoding().DisplayName(); }
  void ShowInPreview(const LineBuffer& lines, std::string_view caption, const Encoding& encoding,
                     Preview how) override {
    if (how == Preview::RefreshIfShown && !seen.preview.shown) return;
    seen.preview.caption = caption;
    seen.preview.encoding = encoding.DisplayName();
    seen.preview.text.clear();
    for (size_t i = 0; i < lines.Count(); ++i) seen.preview.text.append(lines[i]).append("\r\n");
    if (how == Preview::Show) seen.preview.shown = true;
  }
  void Converted() override { seen.enterConverts = false; }
  void ResetProgress() override { seen.progress = 0; }

 private:
  Converter& conv_;
  std::vector<FormatCode> buttons_;
};

class ConversionFlowTest : public ::testing::Test {
 protected:
  explicit ConversionFlowTest(std::vector<FormatCode> buttons = EveryFormat())
      : window(conv, std::move(buttons)),
        filters{std::string(OpenFilter())},
        flow(platform, conv, texts, filters, window, busy) {
    window.flow = &flow;
    conv.neverWaitForReader = true;
    ChooseOutputFormat(conv.settings, kSubRip);
  }

  void Open(const std::string& path) {
    platform.ChooseFile(path, 1);
    flow.Open();
  }
  void ConvertTo(const std::string& target) {
    platform.ChooseFile(target, 1);
    flow.Convert();
  }
  // Opens input and converts it to target, as a user does with the two buttons.
  void OpenAndConvert(const std::string& input, const std::string& target) {
    Open(input);
    ConvertTo(target);
  }

  ScriptedAnswers platform;
  Converter conv;
  UiTexts texts;
  SeenWindow window;
  FileDialogFilters filters;
  bool busy = false;
  ConversionFlow flow;
  TempDir dir;
};

TEST_F(ConversionFlowTest, OpenAndConvertShowTheUserWhatTheyDid) {
  const std::string input = dir.Write("in.srt", kOneCue);
  conv.settings.inputFormat = kSami;  // as an earlier file left it
  Open(input);
  EXPECT_EQ(conv.settings.inputFormat, kSubRip);  // detected
  EXPECT_EQ(window.seen.title, input);
  EXPECT_TRUE(window.seen.enterConverts);
  EXPECT_TRUE(window.seen.canDetect);
  EXPECT_EQ(window.seen.progress, 0);
  EXPECT_EQ(window.seen.headerEncoding, "UTF-8");
  EXPECT_EQ(window.seen.preview,
            (Seen::PreviewWindow{true, "Vorschau der geöffneten Datei", "UTF-8", kOneCue}));

  // The user closes the preview: the saved file fills it, but it stays closed.
  window.seen.preview.shown = false;
  ConvertTo(dir.Path("out"));
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), kOneCue);
  EXPECT_EQ(filters.sdFilterIndex, 1);
  EXPECT_FALSE(window.seen.enterConverts);
  EXPECT_EQ(window.seen.preview,
            (Seen::PreviewWindow{false, "Vorschau der gespeicherten Datei", "UTF-8", kOneCue}));

  // A code page chosen while the file is open decides its encoding again; the header editor
  // follows, and the preview only where it is shown.
  flow.ChooseEncoding("windows-1251");
  EXPECT_EQ(window.seen.headerEncoding, "windows-1251");
  EXPECT_EQ(window.seen.preview.caption, "Vorschau der gespeicherten Datei");
  window.seen.preview.shown = true;
  flow.ChooseEncoding("windows-1250");
  EXPECT_EQ(window.seen.preview,
            (Seen::PreviewWindow{true, "Vorschau der geöffneten Datei", "windows-1250", kOneCue}));

  // While the window is busy with another question, the buttons do nothing.
  const Seen before = window.seen;
  busy = true;
  flow.Open();
  flow.Convert();
  EXPECT_EQ(window.seen, before);
  EXPECT_EQ(platform.dialogs.size(), 2u);
}

// An offset larger than the first cue's time: the file is saved as always (the cue at 0), and a
// box after the save says how many cues were moved there.
TEST_F(ConversionFlowTest, CuesMovedToZeroAreReportedInABoxAfterTheSave) {
  conv.settings.offsetSeconds = -2;
  OpenAndConvert(dir.Write("in.srt", kTenLineSubRip), dir.Path("out.srt"));
  EXPECT_EQ(ReadFile(dir.Path("out.srt")),
            "1\r\n00:00:00,000 --> 00:00:00,000\r\nOne\r\nline two\r\n\r\n"
            "2\r\n00:00:01,000 --> 00:00:02,500\r\nTwo\r\nline two\r\n\r\n");
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text,
            "Warnung: 1 Untertitel beginnt vor dem Zeitpunkt 0 und wurde auf 0 gesetzt.");
  EXPECT_EQ(platform.messages[0].icon, MessageIcon::Warning);
}

TEST_F(ConversionFlowTest, InputWithoutAnyCueIsSavedThenReportedInAWarningBox) {
  // Every paragraph has a class, which the SAMI reader skips: nothing is left to convert.
  const std::string input =
      dir.Write("classes.smi",
                "<SAMI><BODY>\r\n<SYNC Start=1000><P Class=ENUSCC>A\r\n"
                "<SYNC Start=2000><P Class=ENUSCC>&nbsp;\r\n</BODY></SAMI>\r\n");
  OpenAndConvert(input, dir.Path("out.srt"));
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), "");
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Warnung: " + input + " enthält keine Untertitel.");
  EXPECT_EQ(platform.messages[0].caption, platform.ApplicationTitle());
  EXPECT_EQ(platform.messages[0].icon, MessageIcon::Warning);
}

// Chosen all the same, the source gets a question of its own whose default is No, from a drop
// and from the save dialog of the convert button.
TEST_F(ConversionFlowTest, ChoosingTheSourceAsTargetAsksWhetherToReplaceTheFileBeingConverted) {
  const std::string film = dir.Write("film.srt", kTenLineSubRip);
  const std::string question =
      film + " ist die Datei, die gerade umgewandelt wird. Mit dem Ergebnis überschreiben?";
  // Doubled times, so that a replaced source shows.
  conv.settings.timeFactor = 2;

  platform.ChooseFile(film, 1);
  platform.messageAnswers.push_back(MessageAnswer::No);
  flow.ConvertDropped({film});
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, question);
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::YesNoDefaultNo);
  EXPECT_EQ(ReadFile(film), kTenLineSubRip);

  platform.messages.clear();
  Open(film);
  platform.messageAnswers.push_back(MessageAnswer::Yes);
  ConvertTo(film);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, question);
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::YesNoDefaultNo);
  EXPECT_NE(ReadFile(film), kTenLineSubRip);

  // Another existing file gets the usual question.
  platform.messages.clear();
  platform.messageAnswers.push_back(MessageAnswer::No);
  ConvertTo(dir.Write("other.srt", ""));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Überschreiben?");
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::YesNo);
}

// The drop batch: one target asked for each file, in order.
class DropBatchTest : public ConversionFlowTest {
 protected:
  void SetUp() override {
    ChooseOutputFormat(conv.settings, kSami);
    files = {dir.Write("a.srt", kTenLineSubRip), dir.Write("b.sub", Sample(kSubViewer)),
             dir.Write("c.txt", Sample(kMicroDvd))};
  }
  std::vector<std::string> files;
};

TEST_F(DropBatchTest, NoAtTheOverwriteQuestionEndsTheBatch) {
  platform.ChooseFile(dir.Path("a.smi"), 4);
  platform.ChooseFile(dir.Write("b.smi", "old"), 4);
  platform.messageAnswers.push_back(MessageAnswer::No);
  flow.ConvertDropped(files);
  EXPECT_EQ(platform.dialogs.size(), 2u);
  EXPECT_FALSE(ReadFile(dir.Path("a.smi")).empty());
  EXPECT_EQ(ReadFile(dir.Path("b.smi")), "old");
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Überschreiben?");
  EXPECT_EQ(platform.messages[0].caption, "Achtung");
}

TEST_F(DropBatchTest, FixedGermanQuestionWhateverTheUiTexts) {
  texts.txtOverwrite = "Overwrite?";
  texts.txtAttention = "Attention";
  platform.ChooseFile(dir.Write("a.smi", "old"), 4);
  platform.messageAnswers.push_back(MessageAnswer::Yes);
  flow.ConvertDropped({files[0]});
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Überschreiben?");
  EXPECT_EQ(platform.messages[0].caption, "Achtung");
  EXPECT_NE(ReadFile(dir.Path("a.smi")), "old");
}

TEST_F(DropBatchTest, DropNeverProposesTheDroppedFileItself) {
  const std::string film = dir.Write("film.srt", kTenLineSubRip);
  ChooseOutputFormat(conv.settings, kSubRip);
  platform.CancelDialog();
  flow.ConvertDropped({film});
  EXPECT_EQ(platform.dialogs.back().request.fileName, dir.Path("film (2).srt"));
  // The first number that is free.
  dir.Write("film (2).srt", "");
  platform.CancelDialog();
  flow.ConvertDropped({film});
  EXPECT_EQ(platform.dialogs.back().request.fileName, dir.Path("film (3).srt"));
  // Another output format proposes the file's name with its extension, as before.
  ChooseOutputFormat(conv.settings, kSami);
  platform.CancelDialog();
  flow.ConvertDropped({film});
  EXPECT_EQ(platform.dialogs.back().request.fileName, dir.Path("film.smi"));
}

// A drop goes on past a file that cannot be read or written: its box names it (and the line the
// reading stopped at), and a batch of several files where one failed ends with one box that
// lists what was not converted and why. Cancel skips a file, No still ends the batch.
TEST_F(DropBatchTest, FailedFileIsNamedAndTheBatchGoesOnToTheList) {
  const std::string broken = dir.Write("broken.srt", kShortField);
  const std::string missing = dir.Path("missing.srt");
  const std::string brokenBox = "broken.srt: '5 ' ist kein gültiger Integerwert (Zeile 6)";
  const std::string list = "Diese Dateien wurden nicht umgewandelt:";
  const std::string noTarget = dir.Path("no such folder/b.smi");
  const struct {
    const char* name;
    std::vector<std::string> dropped;
    std::vector<const char*> targets;  // the save dialogs' answers, "" for Cancel
    std::vector<MessageAnswer> answers;
    std::vector<std::string> boxes;
    std::vector<const char*> written;
  } cases[] = {
      {"broken in the middle",
       {files[0], broken, files[2]},
       {"a.smi", "c.smi"},
       {},
       {brokenBox, list + "\r\n" + brokenBox},
       {"a.smi", "c.smi"}},
      {"cancel before a failure",
       {files[0], broken, files[2]},
       {"", "c.smi"},
       {},
       {brokenBox, list + "\r\na.srt: übersprungen\r\n" + brokenBox},
       {"c.smi"}},
      {"No after a failure ends the batch",
       {broken, files[0], files[2]},
       {"old.smi"},
       {MessageAnswer::No},
       {brokenBox, "Überschreiben?",
        list + "\r\n" + brokenBox + "\r\na.srt: übersprungen\r\nc.txt: nicht bearbeitet"},
       {}},
      {"unreadable file",
       {files[0], missing, files[2]},
       {"a.smi", "c.smi"},
       {},
       {"missing.srt: " + CannotOpenMessage(missing) + ".",
        list + "\r\nmissing.srt: " + CannotOpenMessage(missing) + "."},
       {"a.smi", "c.smi"}},
      {"target that cannot be made",
       {files[0], files[1], files[2]},
       {"a.smi", "no such folder/b.smi", "c.smi"},
       {},
       {"b.sub: " + CannotCreateMessage(noTarget) + ".",
        list + "\r\nb.sub: " + CannotCreateMessage(noTarget) + "."},
       {"a.smi", "c.smi"}},
      {"one file: its own box alone", {broken}, {}, {}, {brokenBox}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.messages.clear();
    platform.dialogs.clear();
    dir.Write("old.smi", "old");
    for (const char* target : c.targets) {
      if (*target == '\0') {
        platform.CancelDialog();
      } else {
        platform.ChooseFile(dir.Path(target), 4);
      }
    }
    for (MessageAnswer answer : c.answers) platform.messageAnswers.push_back(answer);
    flow.ConvertDropped(c.dropped);
    EXPECT_EQ(platform.dialogs.size(), c.targets.size());
    std::vector<std::string> boxes;
    for (const auto& m : platform.messages) boxes.push_back(m.text);
    EXPECT_EQ(boxes, c.boxes);
    for (const char* name : {"a.smi", "b.smi", "c.smi"}) {
      const bool expected = std::find_if(c.written.begin(), c.written.end(), [&](const char* w) {
                              return std::string(w) == name;
                            }) != c.written.end();
      EXPECT_EQ(std::filesystem::exists(dir.Path(name)), expected) << name;
      std::filesystem::remove(dir.Path(name));
    }
    EXPECT_EQ(ReadFile(dir.Path("old.smi")), "old");
    EXPECT_FALSE(busy);
  }
  // The list comes after the failures' own boxes, as a warning of the program.
  ASSERT_FALSE(platform.messages.empty());
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::OkRepair);
  platform.messages.clear();
  platform.ChooseFile(dir.Path("a.smi"), 4);
  flow.ConvertDropped({broken, files[0]});
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[1].icon, MessageIcon::Warning);
  EXPECT_EQ(platform.messages[1].buttons, MessageButtons::Ok);
  EXPECT_EQ(platform.messages[1].caption, platform.ApplicationTitle());
}

// Without an output frame rate (the sync calculator leaves none when it ran for an output
// that counts no frames) every MicroDVD time would be frame 0: Convert and a drop refuse
// before they ask for a target, and write nothing.
TEST_F(ConversionFlowTest, MicroDvdOutputWithoutAFrameRateIsRefusedBeforeTheSaveDialog) {
  const std::string input = dir.Write("in.srt", kOneCue);
  Open(input);
  ChooseOutputFormat(conv.settings, kMicroDvd);
  const std::function<void()> runs[] = {[&] { flow.Convert(); },
                                        [&] { flow.ConvertDropped({input}); }};
  for (const auto& run : runs) {
    conv.settings.outputFpsGiven = false;
    platform.messages.clear();
    const size_t dialogs = platform.dialogs.size();
    run();
    EXPECT_EQ(platform.dialogs.size(), dialogs);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text,
              "Die Ausgangsframerate fehlt: MicroDVD zählt in Bildern, ohne sie stünde jede Zeit "
              "auf Bild 0.");
    EXPECT_EQ(platform.messages[0].buttons, MessageButtons::Ok);
    EXPECT_FALSE(busy);
    // A rate given, by the prompt or the sync calculator for a MicroDVD output, converts.
    conv.settings.outputFpsGiven = true;
    platform.messages.clear();
    platform.ChooseFile(dir.Path("out.sub"), 3);
    run();
    EXPECT_EQ(ReadFile(dir.Path("out.sub")), "{25}{50}Hello\r\n");
    std::filesystem::remove(dir.Path("out.sub"));
  }
}

// Reading the input again can mend what went wrong reading it, never a target that cannot be
// made: only the first kind of failure offers "Reparieren".
TEST_F(ConversionFlowTest, RepairIsOfferedForTheInputsFailuresOnly) {
  const struct {
    const char* input;
    const char* target;
    MessageButtons buttons;
    const char* says;
  } cases[] = {
      {kShortField, "out.srt", MessageButtons::OkRepair, "kein gültiger Integerwert"},
      {kTenLineSubRip, "no such folder/out.srt", MessageButtons::Ok, "kann nicht erstellt"},
      {kShortField, "no such folder/out.srt", MessageButtons::OkRepair, "kein gültiger"},
  };
  for (const auto& c : cases) {
    platform.messages.clear();
    OpenAndConvert(dir.Write("in.srt", c.input), dir.Path(c.target));
    ASSERT_EQ(platform.messages.size(), 1u) << c.target;
    EXPECT_EQ(platform.messages[0].buttons, c.buttons) << c.target;
    EXPECT_NE(platform.messages[0].text.find(c.says), std::string::npos)
        << platform.messages[0].text;
  }
  // A dropped file whose target cannot be made: the same plain failure box.
  platform.messages.clear();
  platform.ChooseFile(dir.Path("no such folder/out.srt"), 1);
  flow.ConvertDropped({dir.Write("good.srt", kTenLineSubRip)});
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::Ok);
}

TEST_F(ConversionFlowTest, FailureBoxOffersRepairAndOkKeepsTheFailure) {
  OpenAndConvert(dir.Write("short.srt", kShortField), dir.Path("out.srt"));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "'5 ' ist kein gültiger Integerwert.");
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::OkRepair);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.srt")));
}

TEST_F(ConversionFlowTest, RepairInTheFailureBoxConvertsAndReportsAfterTheSave) {
  const std::string input = dir.Write("short.srt", kShortField);
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  OpenAndConvert(input, dir.Path("out.srt"));
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), kShortFieldRepaired);
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[1].text,
            "'" + input +
                "', Zeile 6: Zeitzeile '00:00:03,000 --> 00:00:04,5' gelesen als 00:00:03,000 "
                "--> 00:00:04,005.");
  EXPECT_EQ(platform.messages[1].icon, MessageIcon::Warning);
}

// The frame rate a MicroDVD file declares counts for that file: the next file is read at the
// window's rate again.
TEST_F(ConversionFlowTest, FrameRateOfARepairedFileStaysWithThatFile) {
  const std::string declared =
      dir.Write("declared.sub", "{1}{1}23.976\r\n{24}{48}A\r\n{x}{y}bad\r\n");
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  OpenAndConvert(declared, dir.Path("declared.srt"));
  EXPECT_EQ(ReadFile(dir.Path("declared.srt")), "1\r\n00:00:01,001 --> 00:00:02,002\r\nA\r\n\r\n");
  platform.messages.clear();
  OpenAndConvert(dir.Write("plain.sub", "{24}{48}B\r\n"), dir.Path("plain.srt"));
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(ReadFile(dir.Path("plain.srt")), "1\r\n00:00:00,960 --> 00:00:01,920\r\nB\r\n\r\n");
}

TEST_F(ConversionFlowTest, DroppedFileIsRepairedAndTheBatchGoesOn) {
  const std::string bad = dir.Write("short.srt", kShortField);
  const std::string good = dir.Write("good.srt", kTenLineSubRip);
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  platform.ChooseFile(dir.Path("a.srt"), 1);
  platform.ChooseFile(dir.Path("b.srt"), 1);
  flow.ConvertDropped({bad, good});
  EXPECT_EQ(ReadFile(dir.Path("a.srt")), kShortFieldRepaired);
  // The next file is read strictly again.
  EXPECT_EQ(ReadFile(dir.Path("b.srt")), kTenLineSubRip);
  EXPECT_EQ(flow.LoadedReading(), Reading::Strict);
}

TEST_F(ConversionFlowTest, NoCueBoxOfAClassFileOffersRepairAndTheUserPicksTheClass) {
  const std::string input = dir.Write("classes.smi", kTwoClasses);
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  platform.itemAnswers.push_back("KRCC");
  OpenAndConvert(input, dir.Path("out.srt"));
  ASSERT_EQ(platform.itemLists.size(), 1u);
  EXPECT_EQ(platform.itemLists[0], (std::vector<std::string>{"ENCC", "KRCC"}));
  EXPECT_EQ(ReadFile(dir.Path("out.srt")),
            "1\r\n00:00:01,000 --> 00:00:02,000\r\nAnnyeong\r\n\r\n");
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[0].text, "Warnung: " + input + " enthält keine Untertitel.");
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::OkRepair);
  EXPECT_EQ(platform.messages[1].text,
            "'" + input +
                "', Zeile 3: 2 Absätze der Klasse ENCC nicht gelesen, gelesen ist die "
                "Klasse KRCC.");
}

// Class names come from the file: the chooser shows them as messages quote them, long ones cut
// with "…" and control bytes escaped, and still reads the class picked.
TEST_F(ConversionFlowTest, ChooserShowsLongAndControlNamesCutAndEscaped) {
  const std::string longA = std::string(300, 'L') + "A";
  const std::string longB = std::string(300, 'L') + "B";
  const std::string input =
      dir.Write("classes.smi",
                "<SAMI><BODY>\r\n<SYNC Start=1000><P Class=\"E\x1B[2JN\">Escaped\r\n"
                "<SYNC Start=1000><P Class=" +
                    longA +
                    ">First\r\n"
                    "<SYNC Start=1000><P Class=" +
                    longB +
                    ">Second\r\n"
                    "<SYNC Start=2000><P Class=" +
                    longA + ">&nbsp;\r\n</BODY></SAMI>\r\n");
  const std::string shownLong = std::string(79, 'L') + "…";
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  platform.itemAnswers.push_back(shownLong + " (3)");
  OpenAndConvert(input, dir.Path("out.srt"));
  ASSERT_EQ(platform.itemLists.size(), 1u);
  EXPECT_EQ(platform.itemLists[0],
            (std::vector<std::string>{"E\\x1B[2JN", shownLong, shownLong + " (3)"}));
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), "1\r\n00:00:01,000 --> 00:00:06,000\r\nSecond\r\n\r\n");
}

TEST_F(ConversionFlowTest, CancelledClassChoiceLeavesTheSavedFile) {
  const std::string input = dir.Write("classes.smi", kTwoClasses);
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  platform.itemAnswers.push_back(std::nullopt);
  OpenAndConvert(input, dir.Path("out.srt"));
  EXPECT_EQ(ReadFile(dir.Path("out.srt")), "");
  EXPECT_EQ(platform.messages.size(), 1u);
}

// A UTF-16 SubRip file after a SAMI or MicroDVD file: the detection knows none, and the format
// the earlier file's detection left selected must not read it into an empty output.
TEST_F(ConversionFlowTest, UndetectedFileIsNotReadWithTheFormatAnEarlierFileLeft) {
  const std::string unknown = dir.Write("unicode.srt", Utf16SubRip());
  const std::string expectedBox = "Das Format der Datei " + unknown + " wurde nicht erkannt.";
  for (FormatCode earlier : {kSami, kMicroDvd}) {
    platform.messages.clear();
    std::filesystem::remove(dir.Path("out.srt"));
    Open(dir.Write("earlier.txt", Sample(earlier)));
    ASSERT_EQ(conv.settings.inputFormat, earlier);
    OpenAndConvert(unknown, dir.Path("out.srt"));
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, expectedBox);
    EXPECT_EQ(platform.messages[0].buttons, MessageButtons::OkRepair);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.srt")));
  }

  // "Reparieren" reads it by its content and writes it.
  platform.messages.clear();
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  ConvertTo(dir.Path("out.srt"));
  EXPECT_NE(ReadFile(dir.Path("out.srt")).find("line two"), std::string::npos);
}

TEST_F(ConversionFlowTest, UndetectedFileInADropBatchGetsTheRepairOfferAndTheBatchGoesOn) {
  const std::string sami = dir.Write("first.smi", Sample(kSami));
  const std::string unknown = dir.Write("unicode.srt", Utf16SubRip());
  const std::string after = dir.Write("after.srt", kTenLineSubRip);
  const std::string box = "unicode.srt: Das Format der Datei " + unknown + " wurde nicht erkannt.";
  platform.ChooseFile(dir.Path("a.srt"), 1);
  platform.ChooseFile(dir.Path("c.srt"), 1);
  flow.ConvertDropped({sami, unknown, after});
  EXPECT_TRUE(std::filesystem::exists(dir.Path("a.srt")));
  EXPECT_EQ(ReadFile(dir.Path("c.srt")), kTenLineSubRip);
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[0].text, box);
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::OkRepair);
  EXPECT_EQ(platform.messages[1].text, "Diese Dateien wurden nicht umgewandelt:\r\n" + box);
  EXPECT_EQ(platform.dialogs.size(), 2u);

  // With "Reparieren" the file is read by its content and converted like the others.
  platform.messages.clear();
  platform.repairAnswers.push_back(MessageAnswer::Repair);
  platform.ChooseFile(dir.Path("a.srt"), 1);
  platform.messageAnswers.push_back(MessageAnswer::Yes);  // replace the first a.srt
  platform.ChooseFile(dir.Path("b.srt"), 1);
  platform.ChooseFile(dir.Path("c2.srt"), 1);
  flow.ConvertDropped({sami, unknown, after});
  EXPECT_NE(ReadFile(dir.Path("b.srt")).find("line two"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.Path("c2.srt")), kTenLineSubRip);
  for (const auto& m : platform.messages) {
    EXPECT_EQ(m.text.find("nicht umgewandelt"), std::string::npos) << m.text;
  }
}

// A window without a button for the format the detection found cannot select it: the file
// counts as undetected, so the format an earlier file's detection left is refused for it and
// the repair reading is offered.
class FewerButtonsTest : public ConversionFlowTest {
 protected:
  FewerButtonsTest() : ConversionFlowTest({kSubRip, kSami}) {}
};

TEST_F(FewerButtonsTest, FormatWithoutAButtonIsNotReadWithTheOneLeftSelected) {
  Open(dir.Write("first.srt", kOneCue));
  const std::string webvtt = dir.Write("in.vtt", "WEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nHi\r\n");
  Open(webvtt);
  EXPECT_EQ(conv.settings.inputFormat, kSubRip);  // no button to show WebVTT with

  ConvertTo(dir.Path("out.srt"));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Das Format der Datei " + webvtt + " wurde nicht erkannt.");
  EXPECT_EQ(platform.messages[0].buttons, MessageButtons::OkRepair);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("out.srt")));
}

}  // namespace
}  // namespace velmora
