#pragma once

// Helpers shared by the format tests: drive one Converter in-process, and run TireloCmd in a
// scratch folder of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/tirelocmd.h"
#include "core/converter.h"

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

inline std::string Fixture(const std::string& name) {
  return std::string(VELMORA_FIXTURES) + "/" + name;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads `input` (the whole file text) as `format` and returns the cue list.
inline std::vector<std::string> ReadCues(Converter& c, int32_t format, std::string_view input) {
  c.indata.SetText(input);
  c.settings.inputFormat = format;
  c.LiesDatei();
  return Lines(c.outdata);
}

// Writes a cue list (start, end, text per cue) as `format` and returns the output lines.
inline std::vector<std::string> WriteCues(Converter& c, int32_t format,
                                          const std::vector<std::string>& cueList) {
  c.outdata.Clear();
  for (const auto& line : cueList) c.outdata.AppendLine(line);
  c.settings.outputFormat = format;
  c.BuildOutput();
  return Lines(c.outdata);
}

struct CmdResult {
  int status = -1;
  std::string out;
  std::string err;
};

// A folder of its own per test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("velmora-") + info->test_suite_name() + "-" + info->name();
    for (char& ch : name) {
      if (ch == '/') ch = '_';
    }
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline CmdResult RunCmd(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  CmdResult r;
  r.status = RunTireloCmd(args, out, err, "TireloCmd");
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace velmora::testing
