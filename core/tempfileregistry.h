#pragma once

#include <signal.h>

#include <string>

namespace velmora {

// The named temporary files of the saves in progress, known to the signal handlers so that an
// interrupted program leaves none behind. This is process state, not conversion state: a batch
// writes several files at once, one per worker, and each of them registers its own.

// For the programs' main(): INT, TERM and HUP remove the temporary files being written before
// the program ends with the signal, and a file-size limit (ulimit -f) makes a write fail
// instead of killing the program.
void InstallSaveSignalHandlers();

// How many temporary files the handlers can know at once; a save beyond that (more workers
// than any machine has cores) still works, its file is only not removed on a signal.
inline constexpr int kTempFileSlots = 64;

// Names a temporary file the handlers remove (a name of at most 15 bytes) and returns its
// slot, or -1 when every slot is taken. Safe on any thread: a handler running on another one
// sees a slot either whole or not at all.
int RegisterTempFile(int dirFd, const std::string& name);
// The file of the slot is gone or has its final name: the handlers leave it alone. -1 does
// nothing.
void ForgetTempFile(int slot);

// Blocks the signals that remove the temporary files on this thread while a name changes
// hands, so that this thread's handler never runs between the name's creation and its
// registration.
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
