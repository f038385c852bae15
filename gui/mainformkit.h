#pragma once

// The small pieces the main window's files share.

#include <filesystem>
#include <string>

namespace velmora {

// Whether two names reach the same file: the same name, or two names (links) of one file.
inline bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal()) {
    return true;
  }
  return fs::equivalent(a, b, ec) && !ec;
}

// Marks the window busy for the length of an operation; nested starts are refused.
class BusyScope {
 public:
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
};

}  // namespace velmora
