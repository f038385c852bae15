// Our reading of SubStation scripts against the reference renderer's own parser, event by
// event, before any of our filtering: what players draw is what we convert. Our own small
// scripts hold the oddities the comparison is about, so it runs in every checkout; the
// corpus's scripts, where the corpus lies beside the checkout, add what the wild has.

#include <ass/ass.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/converter.h"
#include "core/encoding.h"
#include "core/formats/substation.h"

namespace velmora {
namespace {

struct Event {
  long long start;
  long long end;
  std::string text;
  std::string style;
  bool operator==(const Event&) const = default;
};
void PrintTo(const Event& e, std::ostream* os) {
  *os << e.start << "-" << e.end << " [" << e.style << "] " << e.text;
}

std::vector<Event> RendererEvents(std::string bytes, const std::string& codepage) {
  std::unique_ptr<ASS_Library, void (*)(ASS_Library*)> library(ass_library_init(),
                                                               ass_library_done);
  // Its notes on the scripts' oddities would only crowd the test's output.
  ass_set_message_cb(
      library.get(), [](int, const char*, va_list, void*) {}, nullptr);
  std::string page = codepage;
  std::unique_ptr<ASS_Track, void (*)(ASS_Track*)> track(
      ass_read_memory(library.get(), bytes.data(), bytes.size(),
                      page.empty() ? nullptr : page.data()),
      ass_free_track);
  std::vector<Event> events;
  if (!track) return events;
  for (int i = 0; i < track->n_events; ++i) {
    const ASS_Event& e = track->events[i];
    const int style = e.Style >= 0 && e.Style < track->n_styles ? e.Style : 0;
    events.push_back({e.Start, e.Start + e.Duration, e.Text ? e.Text : "",
                      track->n_styles > 0 ? track->styles[style].Name : "Default"});
  }
  return events;
}

std::vector<Event> OurEvents(const Converter& c) {
  const SubStationScript script = ParseSubStationScript(c.indata);
  const Encoding& encoding = c.InputEncoding();
  std::unique_ptr<TextRecoder> recoder;
  if (!encoding.IsUtf8()) recoder = std::make_unique<TextRecoder>(encoding.name, "UTF-8");
  auto utf8 = [&](std::string_view text) {
    return recoder ? recoder->Convert(text) : std::string(text);
  };
  std::vector<Event> events;
  for (const SubStationEvent& e : script.events) {
    if (!e.dialogue) continue;
    // The renderer takes a time it cannot read for 0.
    events.push_back({ParseSubStationTime(e.start).value_or(0),
                      ParseSubStationTime(e.end).value_or(0), utf8(e.text),
                      utf8(script.ResolvedStyle(e.style))});
  }
  return events;
}

// Loads a script as the reader does and compares its events with the renderer's.
void ExpectReadAsTheRendererReads(const std::filesystem::path& script) {
  Converter c;
  c.LoadInput(script.string(), Reading::Repair);
  std::string bytes;
  for (size_t i = 0; i < c.indata.Count(); ++i) {
    bytes.append(c.indata[i]);
    bytes.push_back('\n');
  }
  const Encoding& encoding = c.InputEncoding();
  const std::vector<Event> ours = OurEvents(c);
  const std::vector<Event> theirs = RendererEvents(bytes, encoding.IsUtf8() ? "" : encoding.name);
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << "event " << i;
}

// Compares the scripts of a folder (every file, or those named as scripts where the folder
// holds other formats' files too); the number compared.
size_t CompareScriptsIn(const std::filesystem::path& folder, bool everyFile) {
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (!everyFile && extension != ".ass" && extension != ".ssa") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ExpectReadAsTheRendererReads(entry.path());
    ++files;
  }
  return files;
}

// Format lines in another order, SSA v4 with Marked, comments, layered copies, styles named
// with "*", time fields with blanks, signs, short and long fractions and trailing text.
TEST(ReferenceRenderer, ReadsOurFixtureScriptsAsWeDo) {
  EXPECT_GT(CompareScriptsIn(VELMORA_FIXTURES, false), 0u);
}

TEST(ReferenceRenderer, ReadsEveryCorpusScriptAsWeDo) {
  const std::filesystem::path folder = VELMORA_SHARED_CORPUS "/ass";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
  EXPECT_GT(CompareScriptsIn(folder, true), 0u);
}

}  // namespace
}  // namespace velmora
