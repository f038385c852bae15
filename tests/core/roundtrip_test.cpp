// Every format written by the program reads back to the cue list it was written from; only
// MicroDVD's frames and SubViewer's hundredths lose precision.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/formats/microdvd.h"
#include "core/formats/sami.h"
#include "core/formats/subrip.h"
#include "core/formats/subviewer.h"
#include "core/formats/webvtt.h"
#include "core/settings.h"
#include "tests/core/format_test_util.h"

namespace velmora {
namespace {

using Cues = std::vector<std::string>;

// The fps serves for both writing and reading, so MicroDVD frames are turned back into
// milliseconds at the rate they were made with. toleranceMs bounds the absolute difference of each
// time.
struct RoundTrip {
  const char* name;
  FormatCode format;
  double fps;
  std::string header;
  int64_t toleranceMs;  // how far a time may move
};
// gtest prints only this name when a parameterised case fails.
void PrintTo(const RoundTrip& r, std::ostream* os) {
  *os << r.name;
}

class RoundTripTable : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTable, ReadsBackTheWrittenCues) {
  const RoundTrip& r = GetParam();
  // Flat triples of start, end and text in milliseconds. They cover zero, a 10 ms cue shorter than
  // one 25 fps frame, an empty text, a time just under an hour, one millisecond under a day, and
  // texts with umlauts, <br>, italics and braces.
  const Cues cueList = {"0",        "1000",     "a",                    //
                        "1234",     "5678",     "Zwei<br>Zeilen",       //
                        "6000",     "6010",     "",                     //
                        "3599990",  "3600000",  "Grüße <i>kursiv</i>",  //
                        "86399999", "90000000", "[spät] {Y:i}<br>x"};
  Converter c;
  c.settings.outputFps = r.fps;
  c.settings.inputFps = r.fps;
  c.settings.outputHeader = r.header;
  c.settings.outputFormat = r.format;
  testing::WriteCues(c, r.format, cueList);

  // The written file, as a front end would load it again.
  Converter back;
  back.settings.inputFps = r.fps;
  Cues read = testing::ReadCues(back, r.format, c.outdata.Text());

  // ASSERT, so the loop below never indexes past a shorter read list.
  ASSERT_EQ(read.size(), cueList.size()) << c.outdata.Text();
  for (size_t i = 0; i < cueList.size(); ++i) {
    // Every third entry is text and must match exactly; the others are times, compared as integers
    // within the tolerance.
    if (i % 3 == 2) {
      EXPECT_EQ(read[i], cueList[i]) << "text of cue " << i / 3 + 1;
    } else {
      int64_t diff = std::atoll(read[i].c_str()) - std::atoll(cueList[i].c_str());
      EXPECT_LE(std::llabs(diff), r.toleranceMs)
          << "line " << i << ": " << cueList[i] << " read back as " << read[i];
    }
  }
}

// Tolerances follow each format's unit: SubViewer's hundredths lose up to 9 ms. A 25 fps frame is
// 40 ms, so half a frame is 20. At 23.976 fps a frame is about 41.7 ms, so half of it needs 21. At
// 1000 fps a frame is 1 ms and nothing is lost.
INSTANTIATE_TEST_SUITE_P(
    Formats, RoundTripTable,
    ::testing::Values(
        RoundTrip{"SubRip", kSubRip, 25, "", 0}, RoundTrip{"SubViewer", kSubViewer, 25, "", 9},
        RoundTrip{"SubViewerWithHeader", kSubViewer, 25,
                  "[INFORMATION]\r\n[TITLE]Test\r\n[END INFORMATION]\r\n[SUBTITLE]", 9},
        RoundTrip{"MicroDvd25", kMicroDvd, 25, "", 20},
        RoundTrip{"MicroDvd23976", kMicroDvd, 23.976, "", 21},
        RoundTrip{"MicroDvd1000", kMicroDvd, 1000, "", 0},
        RoundTrip{"Sami", kSami, 25, std::string(defaultSamiHeader), 0},
        RoundTrip{"WebVtt", kWebVtt, 25, "", 0},
        RoundTrip{"WebVttWithHeader", kWebVtt, 25, "Kind: captions\r\nLanguage: de", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
