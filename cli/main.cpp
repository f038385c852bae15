/*
 * Console entry point: installs the save signal handlers, passes the arguments after the program
 * name to RunTireloCmd, and tells it whether stderr is a terminal.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/tirelocmd.h"
#include "core/tempfileregistry.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  velmora::InstallSaveSignalHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  return velmora::RunTireloCmd(args, std::cout, std::cerr, argc > 0 ? argv[0] : "TireloCmd",
                               ::isatty(STDERR_FILENO) == 1);
}
