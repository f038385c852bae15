#include <gtest/gtest.h>

#include <QTest>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/subviewer.h"
#include "core/formats/webvtt.h"
#include "core/numbers.h"
#include "gui/mainform.h"
#include "gui/syncform.h"
#include "tests/core/sync_cases.h"
#include "tests/gui/window_test.h"

namespace velmora {
namespace {

struct Timing {
  double inputFps, outputFps, offsetSeconds, timeFactor;
};

class SyncTest : public WindowTest {
 protected:
  Tsync& dlg() { return *form->sync; }

  // Opens the calculator with the sync button; `act` is what the user does inside it.
  void Sync(std::function<void()> act) {
    platform.modalActions.push_back(std::move(act));
    QTest::mouseClick(form->syncbtn, Qt::LeftButton);
    EXPECT_TRUE(platform.modalActions.empty()) << "the calculator did not open";
  }
  static void Type(QLineEdit* edit, const std::string& text) {
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  // Chooses both groups' modes and types the four times.
  void Enter(bool sourceHms, bool targetHms, const std::array<std::string, 4>& times) {
    QTest::mouseClick(sourceHms ? dlg().inhms : dlg().insec, Qt::LeftButton);
    QTest::mouseClick(targetHms ? dlg().ohms : dlg().osec, Qt::LeftButton);
    Type(dlg().int1, times[0]);
    Type(dlg().int2, times[1]);
    Type(dlg().ot1, times[2]);
    Type(dlg().ot2, times[3]);
  }
  std::array<std::string, 4> Labels() {
    return {Str(dlg().infps->text()), Str(dlg().ofps->text()), Str(dlg().oset->text()),
            Str(dlg().fkt->text())};
  }
  void ExpectTiming(const Timing& t) {
    const ConversionSettings& s = form->conv.settings;
    EXPECT_EQ(s.inputFps, t.inputFps);
    EXPECT_EQ(s.outputFps, t.outputFps);
    EXPECT_EQ(s.offsetSeconds, t.offsetSeconds);
    EXPECT_EQ(s.timeFactor, t.timeFactor);
  }
  void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // Source 10 s and 110 s belong at 12 s and 122 s: factor 1.1, offset 1.
  void SucceedWithFactor() {
    Enter(false, false, {"10", "110", "12", "122"});
    Click(dlg().berbtn);
    ASSERT_EQ(Labels()[3], "1.10000");
  }
};

// Placed where the texts fit rather than at a fixed place (FitTest).
const QRect kFitted(-1, -1, -1, -1);

TEST_F(SyncTest, CalculatorAsItFirstOpens) {
  Tsync* first = form->sync;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Str(dlg().windowTitle()), "Sync it!");
  // The German captions need more room than the layout's 305 pixels (FitTest checks that
  // every text shows whole); the height stays.
  EXPECT_GE(dlg().minimumSize().width(), 305);
  EXPECT_EQ(dlg().minimumSize(), dlg().maximumSize());
  EXPECT_EQ(dlg().minimumSize().height(), 225);
  const struct {
    QWidget* widget;
    const char* name;
    const char* caption;
    QRect place;
  } controls[] = {
      {dlg().Panel1, "Panel1", "", kFitted},
      {dlg().gb1, "gb1", "Quelle", kFitted},
      {dlg().inhms, "inhms", "hhmmss", {8, 16, 69, 17}},
      {dlg().insec, "insec", "Sekunden", {8, 32, 77, 17}},
      {dlg().Label1, "Label1", "Erste Zeit:", {8, 60, -1, -1}},
      {dlg().int1, "int1", "0", kFitted},
      {dlg().Label2, "Label2", "Zweite Zeit:", {8, 88, -1, -1}},
      {dlg().int2, "int2", "0", kFitted},
      {dlg().gb2, "gb2", "Ziel", kFitted},
      {dlg().ohms, "ohms", "hhmmss", {8, 16, 69, 17}},
      {dlg().osec, "osec", "Sekunden", {8, 32, 77, 17}},
      {dlg().Label4, "Label4", "Erste Zeit:", {8, 60, -1, -1}},
      {dlg().ot1, "ot1", "0", kFitted},
      {dlg().Label5, "Label5", "Zweite Zeit:", {8, 88, -1, -1}},
      {dlg().ot2, "ot2", "0", kFitted},
      {dlg().Label7, "Label7", "Quell-Framerate:", {12, 136, -1, -1}},
      {dlg().infps, "infps", "0 fps", kFitted},
      {dlg().Label8, "Label8", "Ziel-Framerate:", kFitted},
      {dlg().ofps, "ofps", "0 fps", kFitted},
      {dlg().Label9, "Label9", "Offset:", {12, 156, -1, -1}},
      {dlg().oset, "oset", "0 s", kFitted},
      {dlg().Label10, "Label10", "Faktor:", kFitted},
      {dlg().fkt, "fkt", "1", kFitted},
      {dlg().berbtn, "berbtn", "&Berechnen", {4, 196, 75, 25}},
      {dlg().okbtn, "okbtn", "&OK", kFitted},
      {dlg().clbtn, "clbtn", "&Abbrechen", kFitted},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    if (c.place == kFitted) continue;
    EXPECT_EQ(Str(c.widget->objectName()), c.name);
    std::string caption;
    if (auto* b = qobject_cast<QAbstractButton*>(c.widget)) caption = Str(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(c.widget)) caption = Str(g->title());
    if (auto* l = qobject_cast<QLabel*>(c.widget)) caption = Str(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(c.widget)) caption = Str(e->text());
    EXPECT_EQ(caption, c.caption);
    // Labels size themselves to their caption; only where they start is fixed.
    EXPECT_EQ(c.widget->pos(), c.place.topLeft());
    if (c.place.width() > 0) {
      EXPECT_EQ(c.widget->size(), c.place.size());
    }
  }
  EXPECT_TRUE(dlg().insec->isChecked());
  EXPECT_TRUE(dlg().osec->isChecked());
  EXPECT_TRUE(dlg().okbtn->isDefault());
  // Tab visits the controls that take focus in this order.
  // A radio group is one stop, at its selected button.
  const std::vector<QWidget*> tabOrder = {dlg().insec,  dlg().int1,  dlg().int2,
                                          dlg().osec,   dlg().ot1,   dlg().ot2,
                                          dlg().berbtn, dlg().okbtn, dlg().clbtn};
  std::vector<QWidget*> visited = {dlg().insec};
  for (QWidget* w = dlg().insec->nextInFocusChain(); w != dlg().insec; w = w->nextInFocusChain()) {
    if (w->focusPolicy() & Qt::TabFocus) visited.push_back(w);
  }
  EXPECT_EQ(visited, tabOrder);

  // As first shown, with all entries 0: OK (by Enter) stops at the zero first time, and the
  // window gets frame rates 0, offset 0 and the factor reset to 1.
  Sync([&] {
    EXPECT_EQ(dlg().focusWidget(), dlg().int1);
    QTest::keyClick(dlg().int1, Qt::Key_Return);
  });
  ExpectTiming({0, 0, 0, 1});
  EXPECT_EQ(Labels(), (std::array<std::string, 4>{"0 fps", "0 fps", "0 s", "1"}));
  EXPECT_EQ(form->sync, first);
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(SyncTest, EachFormatCaseShowsItsLabelsAndOkHandsTheFullValuesOver) {
  struct Case {
    std::string name;
    int32_t in, out;
    bool sourceHms, targetHms;
    std::array<std::string, 4> times;
    std::array<std::string, 4> labels;
    SyncResults taken;
  };
  std::vector<Case> cases;
  for (const SyncFormatCase& c : kSyncFormatCases) {
    cases.push_back({c.name,
                     c.in,
                     c.out,
                     false,
                     false,
                     {c.times[0], c.times[1], c.times[2], c.times[3]},
                     {c.labels[0], c.labels[1], c.labels[2], c.labels[3]},
                     c.results});
  }
  // WebVTT counts time as SubRip does.
  cases.push_back({"D, WebVTT",
                   kWebVtt,
                   kWebVtt,
                   false,
                   false,
                   {"10", "110", "12", "122"},
                   {"0.000 fps", "0.000 fps", "1.0 s", "1.10000"},
                   {1, 0, 0, 1.1}});
  cases.push_back({"D, source hhmmss",
                   kSubRip,
                   kSubRip,
                   true,
                   false,
                   {"000010", "000150", "10", "110"},
                   {"0.000 fps", "0.000 fps", "0.0 s", "1.00000"},
                   {0, 0, 0, 1}});
  cases.push_back({"D, target hhmmss",
                   kSami,
                   kSubViewer,
                   false,
                   true,
                   {"10", "110", "013000.5", "013140,5"},
                   {"0.000 fps", "0.000 fps", "5390.5 s", "1.00000"},
                   {5390.5, 0, 0, 1}});
  QRadioButton* inputs[] = {form->sr1, form->sv1, form->md1, form->sa1, form->vt1};
  QRadioButton* outputs[] = {form->sr2, form->sv2, form->md2, form->sa2, form->vt2};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Click(inputs[c.in - 1]);
    Click(outputs[c.out - 1]);
    Sync([&] {
      Enter(c.sourceHms, c.targetHms, c.times);
      Click(dlg().berbtn);
      EXPECT_TRUE(dlg().isVisible());
      EXPECT_EQ(Labels(), c.labels);
      Click(dlg().okbtn);
    });
    const SyncResults& r = c.taken;
    ExpectTiming({r.resultInputFps, r.resultOutputFps, r.resultOffset, r.resultFactor});
  }
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(SyncTest, ShortHhmmssEntryStopsBeforeTheFactorReset) {
  // On the very first use the results are still all 0, and OK hands them over, factor too.
  Sync([&] {
    Enter(true, false, {"00001", "000150", "10", "110"});
    Click(dlg().okbtn);
  });
  ExpectTiming({0, 0, 0, 0});
  EXPECT_EQ(Labels()[3], "1");
}

TEST_F(SyncTest, ZeroFirstTimeKeepsResultsAndLabelsButResetsTheFactor) {
  Sync([&] {
    SucceedWithFactor();
    Type(dlg().ot1, "0");
    Click(dlg().berbtn);
    EXPECT_EQ(Labels(), (std::array<std::string, 4>{"0.000 fps", "0.000 fps", "1.0 s", "1.10000"}));
    Click(dlg().okbtn);
  });
  ExpectTiming({0, 0, 1, 1});
}

TEST_F(SyncTest, DivisionByZeroIsReportedAndOkStillClosesWithOk) {
  Sync([&] {
    SucceedWithFactor();
    Type(dlg().int2, "10");  // equal source times
    Click(dlg().berbtn);
    EXPECT_TRUE(dlg().isVisible());
    Type(dlg().ot2, "12");  // and equal target times: 0 / 0
    Click(dlg().berbtn);
    EXPECT_TRUE(dlg().isVisible());
    EXPECT_EQ(Labels()[3], "1.10000");
    Click(dlg().okbtn);
  });
  ASSERT_EQ(platform.messages.size(), 3u);
  const char* texts[] = {"Gleitkommadivision durch Null.", "Ungültige Gleitkommaoperation.",
                         "Ungültige Gleitkommaoperation."};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(platform.messages[i].text, texts[i]);
    EXPECT_EQ(platform.messages[i].caption, "Velmora von Kestrin");
    EXPECT_EQ(platform.messages[i].icon, MessageIcon::Error);
  }
  // The last calculation that succeeded, with the factor reset by the failed ones.
  ExpectTiming({0, 0, 1, 1});
}

TEST_F(SyncTest, CancelEscapeAndCloseBoxCopyNothingAndTheDialogKeepsItsState) {
  const Timing before{24, 30, 1.5, 1.02};
  form->conv.settings.inputFps = before.inputFps;
  form->conv.settings.outputFps = before.outputFps;
  form->conv.settings.offsetSeconds = before.offsetSeconds;
  form->conv.settings.timeFactor = before.timeFactor;
  const std::function<void()> closers[] = {
      [&] { Click(dlg().clbtn); },
      [&] { QTest::keyClick(dlg().int1, Qt::Key_Escape); },
      [&] { dlg().close(); },
  };
  for (const auto& close : closers) {
    Sync([&] {
      SucceedWithFactor();
      QTest::mouseClick(dlg().ohms, Qt::LeftButton);
      close();
    });
    ExpectTiming(before);
  }
  // The next opening shows what the last one left.
  Sync([&] {
    EXPECT_EQ(Str(dlg().int2->text()), "110");
    EXPECT_EQ(Str(dlg().ot2->text()), "122");
    EXPECT_TRUE(dlg().ohms->isChecked());
    EXPECT_EQ(Labels(), (std::array<std::string, 4>{"0.000 fps", "0.000 fps", "1.0 s", "1.10000"}));
    Click(dlg().clbtn);
  });
  ExpectTiming(before);
}

// A SubRip file of cues at the given times (start, end in ms).
std::string SubRip(const std::vector<std::pair<int, int>>& cues) {
  auto time = [](int ms) { return FormatSubRipTime(IntToStr(ms)); };
  std::string text;
  for (size_t i = 0; i < cues.size(); ++i) {
    text += std::to_string(i + 1) + "\r\n" + time(cues[i].first) + " --> " + time(cues[i].second) +
            "\r\nLine " + std::to_string(i + 1) + "\r\n\r\n";
  }
  return text;
}

class SyncEndToEnd : public SyncTest {
 protected:
  // Opens the file, chooses the output format, syncs and converts, all with the window's
  // own buttons; returns the written file.
  std::string Fix(const std::string& input, QRadioButton* output, bool sourceHms,
                  const std::array<std::string, 4>& times) {
    platform.ChooseFile(input, 1);
    Click(form->Button2);  // open
    Click(output);
    Sync([&] {
      Enter(sourceHms, false, times);
      Click(dlg().okbtn);
    });
    const std::string target = dir.Path("fixed.out");
    platform.ChooseFile(target, 1);
    Click(form->Button1);  // convert
    EXPECT_TRUE(platform.messages.empty());
    return ReadFile(target);
  }
};

TEST_F(SyncEndToEnd, SubRipRunningTwoPercentSlowAndThreeSecondsLateIsFixed) {
  // Where the cues belong, and the file that shows each 2 % later plus 3 s.
  const std::vector<std::pair<int, int>> film = {
      {10000, 12000}, {61250, 64000}, {254400, 256000}, {600000, 602500}, {1800000, 1803000}};
  std::vector<std::pair<int, int>> late;
  for (auto [start, end] : film) late.push_back({start * 102 / 100 + 3000, end * 102 / 100 + 3000});
  ASSERT_EQ(late[0].first, 13200);
  ASSERT_EQ(late[3].first, 615000);

  // Cue 1 shows at 13.2 s and belongs at 10 s, cue 4 at 10 min 15 s and belongs at 10 min.
  const std::string fixed = Fix(dir.Write("late.srt", SubRip(late)), form->sr2, true,
                                {"000013.2", "001015", "10", "600"});
  EXPECT_NE(fixed.find("1\r\n00:00:10,000 --> 00:00:12,000\r\n"), std::string::npos);
  EXPECT_NE(fixed.find("4\r\n00:10:00,000 --> 00:10:02,500\r\n"), std::string::npos);
  // Every other cue is back in place as well.
  EXPECT_EQ(fixed, Expected(dir.Write("film.srt", SubRip(film)), [] {
              ConversionSettings s;
              s.outputFormat = kSubRip;
              return s;
            }()));
}

TEST_F(SyncEndToEnd, SubRipCuesLandOnTheTargetFramesOfAMicroDvdOutput) {
  // Three seconds late; the film counts 23.976 frames a second, so the cue at 13 s belongs at
  // frame 240 and the one at 1 min 43 s at frame 2398.
  const std::string input =
      dir.Write("late.srt", SubRip({{13000, 15000}, {50000, 52000}, {103000, 105000}}));
  const std::string fixed = Fix(input, form->md2, false, {"13", "103", "240", "2398"});
  EXPECT_EQ(fixed.substr(0, 6), "{240}{");
  EXPECT_NE(fixed.find("\r\n{2398}{"), std::string::npos);
  EXPECT_EQ(form->conv.settings.inputFps, 0);
}

}  // namespace
}  // namespace velmora
