#include "core/detect.h"

#include "core/formats/webvtt.h"
#include "core/settings.h"
#include "core/text.h"

namespace velmora {

namespace {

// "00:00:03.83,00:00:06.83": only the separators are looked at.
// Not the reader's IsSubViewerTimeLine: detection checks more separators on purpose.
bool LooksLikeSubViewerTimeLine(std::string_view line) {
  return line.size() >= 23 && line[2] == ':' && line[5] == ':' && line[14] == ':' &&
         line[17] == ':' && line[8] == '.' && line[20] == '.';
}

}  // namespace

std::optional<FormatCode> DetectFormat(const LineBuffer& lines) {
  std::string_view l0 = lines[0];
  std::string_view l1 = lines[1];
  // Before the other rules: their first-line tests never match the signature line, so only
  // the search for a SubViewer time line below could have claimed such a file.
  if (l0.starts_with(kWebVttSignature)) return kWebVtt;
  if (l0.size() > 5 && l0[0] == '{') return kMicroDvd;
  if (l0.size() > 5 && StartsWithNoCase(Trim(l0), "<SAMI")) return kSami;
  // 29 is the length of "00:03:30,292 --> 00:03:31,771".
  if (!l0.empty() && l0[0] == '1' && l1.size() == 29) return kSubRip;
  const size_t count = lines.Count();
  for (size_t i = 0; i < count; ++i) {
    if (LooksLikeSubViewerTimeLine(lines[i])) return kSubViewer;
  }
  return std::nullopt;
}

}  // namespace velmora
