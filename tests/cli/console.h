#pragma once

// Runs the console program in-process, as the tests of its behaviour need it.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/tirelocmd.h"
#include "tests/support.h"

namespace velmora::testing {

struct CmdResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline CmdResult RunCmd(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  CmdResult r;
  r.status = RunTireloCmd(args, out, err, "/usr/bin/TireloCmd");
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The same inside dir, so that relative names resolve there.
inline CmdResult RunCmdIn(const TempDir& dir, const std::vector<std::string>& args) {
  std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path);
  CmdResult r = RunCmd(args);
  std::filesystem::current_path(cwd);
  return r;
}

}  // namespace velmora::testing
