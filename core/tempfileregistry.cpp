#include "core/tempfileregistry.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace velmora {

namespace {

// A slot is claimed by one thread (Writing), filled, then published (Armed). The handler only
// reads Armed slots; the atomics are lock-free, so it may read them, and nothing here blocks.
enum SlotState : int { kFree = 0, kWriting = 1, kArmed = 2 };

struct TempSlot {
  std::atomic<int> state{kFree};
  int dirFd = -1;
  char name[16] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);

TempSlot gSlots[kTempFileSlots];

void RemoveTempAndDie(int sig) {
  for (TempSlot& slot : gSlots) {
    if (slot.state.load(std::memory_order_acquire) == kArmed) {
      ::unlinkat(slot.dirFd, slot.name, 0);
    }
  }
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

int RegisterTempFile(int dirFd, const std::string& name) {
  for (int i = 0; i < kTempFileSlots; ++i) {
    TempSlot& slot = gSlots[i];
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kWriting, std::memory_order_acquire)) {
      continue;
    }
    slot.dirFd = dirFd;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.state.store(kArmed, std::memory_order_release);
    return i;
  }
  return -1;
}

void ForgetTempFile(int slot) {
  if (slot < 0 || slot >= kTempFileSlots) return;
  gSlots[slot].state.store(kFree, std::memory_order_release);
}

SignalsHeld::SignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  ::pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SignalsHeld::~SignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace velmora
