#pragma once

// Helpers shared by the format tests: drive one Converter in-process.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/converter.h"
#include "tests/support.h"

namespace velmora::testing {

inline std::vector<std::string> Lines(const LineBuffer& buffer) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < buffer.Count(); ++i) lines.emplace_back(buffer[i]);
  return lines;
}

// Joins lines with CR LF after every line, as a saved file holds them.
inline std::string FileText(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (auto line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

// The text with CR LF for every lone LF.
inline std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

// Reads `input` (the whole file text) as `format` and returns the cue list.
inline std::vector<std::string> ReadCues(Converter& c, FormatCode format, std::string_view input) {
  c.indata.SetText(input);
  c.settings.inputFormat = format;
  c.LiesDatei();
  return Lines(c.outdata);
}

// Writes a cue list (start, end, text per cue) as `format` and returns the output lines.
inline std::vector<std::string> WriteCues(Converter& c, FormatCode format,
                                          const std::vector<std::string>& cueList) {
  c.outdata.Clear();
  for (const auto& line : cueList) c.outdata.AppendLine(line);
  c.settings.outputFormat = format;
  c.BuildOutput();
  return Lines(c.outdata);
}

}  // namespace velmora::testing
