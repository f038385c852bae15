#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velmora {

// Exit statuses of the console program.
enum TireloCmdStatus : int {
  kStatusOk = 0,             // converted, or only printed the usage text
  kStatusFailed = 1,         // a conversion failed and was reported
  kStatusSourceMissing = 2,  // the source file does not exist
};

// One run of the console program: args without the program's own name, programPath as in
// argv[0] (it names the error reports). Writes the usage text and the SAMI report to out,
// errors and warnings to err, one line each.
int RunTireloCmd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::string& programPath = "TireloCmd");

}  // namespace velmora
