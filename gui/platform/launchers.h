#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace velmora {

// A program that opens a file on the desktop, with the arguments before the file.
struct Launcher {
  std::string program;
  std::vector<std::string> arguments;
};

// The launchers for a file, in the order they are tried: the desktop's own (xdg-open, gio open,
// kde-open, kde-open5), then for a web page the browsers (sensible-browser, x-www-browser,
// and the commands of $BROWSER, a ":"-separated list whose "%s" stands for the file).
std::vector<Launcher> DesktopLaunchers(bool webPage);

enum class LaunchOutcome { Opened, Failed, Missing };

// Starts a launcher on a file and waits up to `patience` for its exit status, letting the
// window repaint meanwhile (input waits). Exit status 0 opened the file, any other failed;
// a launcher still running then counts as opened, as a browser started in the foreground
// runs until it is closed. It is left running and reaped when it ends.
LaunchOutcome RunLauncher(const Launcher& launcher, const std::string& file,
                          std::chrono::milliseconds patience);

// Tries the launchers in order until one opens the file; false when none did.
bool OpenWithFirstLauncher(const std::vector<Launcher>& launchers, const std::string& file,
                           std::chrono::milliseconds patience);

}  // namespace velmora
