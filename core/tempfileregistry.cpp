#include "core/tempfileregistry.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace velmora {

namespace {

volatile sig_atomic_t gTempArmed = 0;
int gTempDirFd = -1;
char gTempName[16];

void RemoveTempAndDie(int sig) {
  if (gTempArmed) ::unlinkat(gTempDirFd, gTempName, 0);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void InstallSaveSignalHandlers() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    // A program started with nohup or in the background keeps ignoring what it ignored.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTempAndDie;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
  }
  // Past the file-size limit write() then fails with EFBIG, which is reported.
  ::signal(SIGXFSZ, SIG_IGN);
}

void RegisterTempFile(int dirFd, const std::string& name) {
  gTempArmed = 0;
  gTempDirFd = dirFd;
  std::memcpy(gTempName, name.c_str(), name.size() + 1);
  gTempArmed = 1;
}

void ForgetTempFile() {
  gTempArmed = 0;
}

SignalsHeld::SignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  ::sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalsHeld::~SignalsHeld() {
  ::sigprocmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace velmora
