/*
 * Reads, writes and detects two formats that exist only in the tests: ZL, a text list with one cue
 * per line, and ZB, binary records with little-endian times and lengths. Both readers feed each
 * cue through AppendCue into ctx.cues as three lines, retimed start, retimed end and text. Each
 * writer puts the signature through its head function, then one buffer line per cue. Detection
 * compares the signature: ZL against the first line, ZB against the raw loaded bytes, since a
 * binary file has no lines to go by.
 */
#include "tests/rows/extra_rows.h"

#include <cstdint>
#include <string>

#include "core/cuelist.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "core/text.h"

namespace velmora::extrarows {

namespace {

constexpr std::string_view kZlSignature = "ZL1";
constexpr std::string_view kZbSignature{"ZB\0\1\r\n", 6};

// Every cue takes three lines in this order, so readers must append start, end and text together.
void AppendCue(ReadContext& ctx, int64_t start, int64_t end, std::string_view text) {
  ctx.cues.AppendLine(IntToStr(ctx.retimer.Retime(start)));
  ctx.cues.AppendLine(IntToStr(ctx.retimer.Retime(end)));
  ctx.cues.AppendLine(text);
}

// Builds the value from the highest byte down; bytes 10 27 at width 2 give 0x2710, 10000.
uint32_t Little(std::string_view bytes, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t k = width; k-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
  return value;
}

// Lowest byte first, the inverse of Little; bits above width bytes are dropped.
void PutLittle(std::string& out, uint32_t value, size_t width) {
  for (size_t k = 0; k < width; ++k) out.push_back(static_cast<char>(value >> (8 * k) & 0xFF));
}

}  // namespace

ReadResult ReadZl(ReadContext& ctx) {
  for (size_t i = 1; i < ctx.lines.Count(); ++i) {
    const std::string_view line = ctx.lines[i];
    if (line.empty()) continue;
    const size_t a = line.find(' ');
    const size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    if (b == std::string_view::npos) throw Failure("Zeile " + std::to_string(i + 1) + " kaputt");
    AppendCue(ctx, StrToInt64(line.substr(0, a)), StrToInt64(line.substr(a + 1, b - a - 1)),
              ReplaceAllText(line.substr(b + 1), "|", "<br>"));
  }
  return {};
}

void WriteZlHead(const std::string& /*header*/, LineBuffer& out) {
  out.AppendLine(kZlSignature);
}

void WriteZlCue(WriteContext& c, LineBuffer& out, size_t /*k*/, const Cue& cue) {
  c.scratch.assign(cue.start);
  c.scratch.push_back(' ');
  c.scratch.append(cue.end);
  c.scratch.push_back(' ');
  c.scratch.append(ReplaceAllText(cue.text, "<br>", "|"));
  out.AppendLine(c.scratch);
}

bool DetectZl(const LineBuffer& lines) {
  return lines.Count() > 0 && lines[0] == kZlSignature;
}

bool DetectZlRepaired(const LineBuffer& lines, size_t first) {
  return lines[first] == kZlSignature;
}

// A record is a 10-byte head, the text, then two line-end bytes, 12 + length in all; the length
// field is read only once 10 bytes remain. The two bytes after the text are skipped unread.
ReadResult ReadZb(ReadContext& ctx) {
  const std::string_view bytes = ctx.lines.LoadedBytes();
  if (!bytes.starts_with(kZbSignature)) throw Failure("keine ZB-Datei");
  size_t at = kZbSignature.size();
  while (at < bytes.size()) {
    if (bytes.size() - at < 10) throw Failure("ZB-Datei abgeschnitten");
    const size_t length = Little(bytes, at + 8, 2);
    if (bytes.size() - at < 12 + length) throw Failure("ZB-Datei abgeschnitten");
    AppendCue(ctx, Little(bytes, at, 4), Little(bytes, at + 4, 4), bytes.substr(at + 10, length));
    at += 12 + length;
  }
  return {};
}

// Four signature bytes; the line end the buffer adds completes the six.
void WriteZbHead(const std::string& /*header*/, LineBuffer& out) {
  out.AppendLine(kZbSignature.substr(0, 4));
}

void WriteZbCue(WriteContext& c, LineBuffer& out, size_t /*k*/, const Cue& cue) {
  c.scratch.clear();
  PutLittle(c.scratch, static_cast<uint32_t>(StrToInt64(cue.start)), 4);
  PutLittle(c.scratch, static_cast<uint32_t>(StrToInt64(cue.end)), 4);
  PutLittle(c.scratch, static_cast<uint32_t>(cue.text.size()), 2);
  c.scratch.append(cue.text);
  // The line end the buffer writes after it is the record's CR LF.
  out.AppendLine(c.scratch);
}

bool DetectZb(const LineBuffer& lines) {
  return lines.LoadedBytes().starts_with(kZbSignature);
}

bool DetectZbRepaired(const LineBuffer& lines, size_t /*first*/) {
  return DetectZb(lines);
}

}  // namespace velmora::extrarows
