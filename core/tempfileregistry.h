#pragma once

#include <signal.h>

#include <string>

namespace velmora {

// The one named temporary file of a save that may exist at a time, known to the signal
// handlers so that an interrupted program leaves none behind. This is process state, not
// conversion state: a program writes one file at a time.

// For the programs' main(): INT, TERM and HUP remove a temporary file being written before
// the program ends with the signal, and a file-size limit (ulimit -f) makes a write fail
// instead of killing the program.
void InstallSaveSignalHandlers();

// Names the temporary file the handlers remove (a name of at most 15 bytes); call it while
// SignalsHeld is in force.
void RegisterTempFile(int dirFd, const std::string& name);
// The file is gone or has its final name: the handlers leave it alone.
void ForgetTempFile();

// Blocks the signals that remove the temporary file while its name changes hands, so the
// handler never sees half an update.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace velmora
