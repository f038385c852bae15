/*
 * Tests format detection on a LineBuffer filled by SetText. A table of texts shows which rule wins
 * when several could match and where each rule stops matching. A loop over the format table checks
 * that each entry's sample is detected as its own code, in the default reading and in the Repair
 * reading. A last test checks that the unknown-format message names every format.
 */
#include "core/detect.h"

#include <gtest/gtest.h>

#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/subviewer.h"
#include "core/formats/webvtt.h"
#include "core/formattable.h"
#include "core/settings.h"

namespace velmora {
namespace {

TEST(DetectFormat, RulesInOrder) {
  const std::string sr = "00:03:30,292 --> 00:03:31,771";
  const std::string sv = "00:00:03.83,00:00:06.83";
  std::string header;
  // Each header line ends in "\r\n", so the time line appended after the header starts a line of
  // its own, as the SubViewer lines do in the other cases.
  for (const char* l : {"[INFORMATION]", "[TITLE]Film", "[AUTHOR]", "[SOURCE]", "[PRG]",
                        "[FILEPATH]", "[DELAY]0", "[CD TRACK]0", "[COMMENT]", "[END INFORMATION]",
                        "[SUBTITLE]", "[COLF]&HFFFFFF,[STYLE]bd,[SIZE]18,[FONT]Arial"}) {
    header += std::string(l) + "\r\n";
  }
  struct Case {
    const char* name;
    std::string text;
    // std::nullopt means no format is detected for that text.
    std::optional<int32_t> format;
  } cases[] = {
      {"empty file", "", std::nullopt},
      {"MicroDVD", "{1}{25}Hallo", kMicroDvd},
      {"MicroDVD needs six characters", "{1}{2}", kMicroDvd},
      {"five characters are too few", "{1}{2", std::nullopt},
      {"a blank before the brace", " {1}{25}Hallo", std::nullopt},
      {"MicroDVD wins over SubViewer lines", "{1}{25}a\r\n" + sv, kMicroDvd},
      {"SAMI indented, lower case", "  <sami>", kSami},
      {"exactly <SAMI is too short", "<SAMI", std::nullopt},
      {"<SAMI with two blanks", "<SAMI  ", kSami},
      {"SubRip", "1\r\n" + sr, kSubRip},
      {"SubRip, first line 10", "10\r\n" + sr, kSubRip},
      {"SubRip time line with a trailing blank", "1\r\n" + sr + " ", std::nullopt},
      {"SubRip not starting at 1 with dots", "5\r\n00:03:30.292 --> 00:03:31.771\r\nA",
       std::nullopt},
      {"SubViewer after a header", header + "00:00:00.00,00:00:00.10\r\nA", kSubViewer},
      {"SubViewer on any line", "a\r\nb\r\nc\r\n" + sv, kSubViewer},
      {"short lines only", "a\r\nbb\r\n", std::nullopt},
      {"WebVTT", "WEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nA", kWebVtt},
      {"WebVTT with a title", "WEBVTT - Film", kWebVtt},
      {"WebVTT wins over SubViewer lines", "WEBVTT\r\n" + sv, kWebVtt},
      {"lower-case signature is none", "webvtt\r\n" + sv, kSubViewer},
      {"signature on the second line is none", "\r\nWEBVTT", std::nullopt},
  };
  // A fresh buffer for each case keeps the cases apart.
  for (const auto& c : cases) {
    LineBuffer b;
    b.SetText(c.text);
    EXPECT_EQ(DetectFormat(b), c.format) << c.name;
  }
}

// Each format of the table knows its own sample, in both readings, also behind blank lines
// for the repair reading, whatever the order of the rules.
TEST(DetectFormat, EveryFormatDetectsItsSample) {
  for (const FormatInfo& f : Formats()) {
    LineBuffer b;
    b.SetText(f.identity.sample);
    EXPECT_EQ(DetectFormat(b), f.code) << f.identity.key;
    EXPECT_EQ(DetectFormat(b, Reading::Repair), f.code) << f.identity.key;
    // Only the Repair reading is checked here; the sample now sits behind an empty line and a line
    // of blanks.
    b.SetText("\r\n  \r\n" + std::string(f.identity.sample));
    EXPECT_EQ(DetectFormat(b, Reading::Repair), f.code) << f.identity.key;
  }
}

TEST(DetectFormat, UnknownFormatMessageNamesEveryFormat) {
  const std::string message = UnknownFormatMessage("x.txt");
  for (const FormatInfo& f : Formats()) {
    EXPECT_NE(message.find(f.identity.name), std::string::npos) << f.identity.name;
  }
  // "Das Format der Datei x.txt ist nicht erkannt" is exactly 44 bytes, so the check holds
  // whatever follows the sentence.
  EXPECT_EQ(message.substr(0, 44), "Das Format der Datei x.txt ist nicht erkannt");
}

}  // namespace
}  // namespace velmora
