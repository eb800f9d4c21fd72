#include "common/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "common/platform.h"

namespace {

// A signal handler cannot reach the run's state, so the names it removes are
// kept here, copied in advance. Whoever takes a name out of its slot (the
// handler, or the run when it no longer guards the file) takes it with an
// exchange, so exactly one of them has it.
constexpr int kSlots = 64;
std::atomic<char*> g_slots[kSlots];
static_assert(std::atomic<char*>::is_always_lock_free, "the handler reads the slots without a lock");
volatile std::sig_atomic_t g_holds = 0;
volatile std::sig_atomic_t g_deferredSignal = 0;

void RemoveGuardedFiles() {
  for (auto& slot : g_slots) {
    const char* name = slot.exchange(nullptr);
    if (name != nullptr) RemoveFile(name);  // not freed: the process ends
  }
}

extern "C" void OnInterrupt(int signal) {
  if (g_holds > 0) {
    g_deferredSignal = signal;
    return;
  }
  RemoveGuardedFiles();
  RaiseDefaultSignal(signal);
}

}  // namespace

void BeginGuardedRun() {
  g_holds = 0;
  g_deferredSignal = 0;
  InstallRunSignals(OnInterrupt);
}

void EndGuardedRun() {
  RestoreRunSignals();
  for (auto& slot : g_slots) std::free(slot.exchange(nullptr));
}

int GuardFile(const std::string& name) {
  char* copy = static_cast<char*>(std::malloc(name.size() + 1));
  if (copy == nullptr) return -1;
  std::memcpy(copy, name.c_str(), name.size() + 1);
  for (int i = 0; i < kSlots; ++i) {
    char* empty = nullptr;
    if (g_slots[i].compare_exchange_strong(empty, copy)) return i;
  }
  std::free(copy);
  return -1;
}

void UnguardFile(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  std::free(g_slots[slot].exchange(nullptr));
}

void HoldInterrupts() { g_holds = g_holds + 1; }

void ReleaseInterrupts() {
  if (g_holds > 1) {
    g_holds = g_holds - 1;
    return;
  }
  g_holds = 0;
  int signal = g_deferredSignal;
  if (signal != 0) {
    RemoveGuardedFiles();
    RaiseDefaultSignal(signal);
  }
}
