#include "core/formats/sami.h"

#include "core/converter.h"
#include "core/cuelist.h"
#include "core/numbers.h"
#include "core/text.h"

namespace velmora {

namespace {

bool StartsWithSync(std::string_view line) {
  return StartsWithNoCase(line, "<SYNC");
}

// Positions the body text of a SAMI input: after the ">" that ends the BODY start tag.
// Returns false when the input has no "<BODY" at all.
bool KeepBodyText(Converter& c) {
  LineBuffer& in = c.indata;
  const size_t count = in.Count();
  size_t line = 0;
  size_t at = std::string_view::npos;
  for (; line < count; ++line) {
    at = FindNoCase(in[line], "<BODY");
    if (at != std::string_view::npos) break;
  }
  if (line == count) return false;

  // The tag may end on a later line; without any ">" the body is empty.
  size_t close = in[line].find('>', at);
  size_t closeLine = line;
  while (close == std::string_view::npos && ++closeLine < count) close = in[closeLine].find('>');

  std::string& preamble = c.settings.inputPreamble;
  for (size_t i = 0; i < line; ++i) {
    preamble.append(in[i]);
    preamble.append("\r\n");
  }
  preamble.append(in[line].substr(0, at));

  if (close == std::string_view::npos) {
    in.Clear();
    return true;
  }
  // Dropping the lines first and then cutting the new first line keeps the input's compact
  // index (see LineBuffer::ReplaceLine).
  const std::string_view body = in[closeLine].substr(close + 1);
  in.DeleteFirst(closeLine);
  in.ReplaceLine(0, body);
  return true;
}

}  // namespace

bool IsSamiCueLine(std::string_view line) {
  std::string_view t = Trim(line);
  return t.size() > 5 && StartsWithSync(t) &&
         FindNoCase(line, "<p class") == std::string_view::npos;
}

std::string SamiSyncTime(const Converter& c, std::string_view t) {
  const int64_t e = FindTextFrom(t, "=", 1);
  const int64_t g = FindTextFrom(t, ">", e);
  const int64_t length = g - e - 1;
  std::string_view digits = length > 0
                                ? t.substr(static_cast<size_t>(e), static_cast<size_t>(length))
                                : std::string_view{};
  return IntToStr(c.Retime(StrToInt(digits)));
}

std::string_view SamiTextAfterP(std::string_view t) {
  const int64_t a = FindTextFrom(t, "<p>", 1);
  size_t from = static_cast<size_t>(a) + 2;  // 1-based a + 3 as a 0-based index
  return from < t.size() ? t.substr(from) : std::string_view{};
}

void ReadSami(Converter& c) {
  if (!KeepBodyText(c)) {
    c.missingSamiBody = true;
    if (c.observer) c.observer->ReportMissingSamiBody();
    return;
  }
  LineBuffer& in = c.indata;
  LineBuffer& out = c.outdata;
  size_t leading = 0;
  while (leading < in.Count() && in[leading].empty()) ++leading;
  in.DeleteFirst(leading);

  const int64_t count = static_cast<int64_t>(in.Count());
  out.Reserve(in.Count() * 3 / 2);
  int64_t k = 0;
  do {
    c.ShowReadProgress(k);
    std::string_view line = in[static_cast<size_t>(k)];
    if (IsSamiCueLine(line)) {
      std::string_view t = Trim(line);
      out.AppendLine(SamiSyncTime(c, t));
      std::string_view text = SamiTextAfterP(t);
      if (k < count - 1) {
        std::string_view next = in[static_cast<size_t>(k + 1)];
        std::string_view nextTrimmed = Trim(next);
        std::string_view nextText = SamiTextAfterP(nextTrimmed);
        // An end time only comes from a line that is a SYNC tag itself.
        if (StartsWithSync(next)) out.AppendLine(SamiSyncTime(c, nextTrimmed));
        // An empty paragraph (or a lone <br>) only ends the cue; anything else is the next cue.
        if (nextText.empty() || EqualsNoCase(nextText, "<br>")) ++k;
      }
      out.AppendLine(text);
    }
    ++k;
    // The last line is never read as a cue: it is where "</BODY>" stands.
  } while (k < count - 1);
}

void WriteSamiCue(Converter& /*c*/, LineBuffer& out, size_t /*k*/, const Cue& cue) {
  out.AppendJoined({"<SYNC start=", cue.start, "><P>", cue.text});
  out.AppendJoined({"<SYNC start=", cue.end, "><P><br>"});
}

void WriteSamiTail(LineBuffer& out) {
  out.AppendLine("</BODY>");
  out.AppendLine("</SAMI>");
}

std::string SamiOutputHeader(const std::string& current) {
  return current.empty() || current[0] != '<' ? std::string(defaultSamiHeader) : current;
}

}  // namespace velmora
