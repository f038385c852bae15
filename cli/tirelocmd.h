#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/commandrun.h"

namespace velmora {

// One run of the console program: args without the program's own name, programPath as in
// argv[0] (it names the error reports). Writes the usage text and the SAMI report to out,
// errors and warnings to err, one line each; the batch form draws its progress line on err
// while errIsTerminal. Returns a CommandLineStatus.
int RunTireloCmd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::string& programPath = "TireloCmd", bool errIsTerminal = false);

}  // namespace velmora
