#include "common/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/platform.h"

namespace {

// A signal handler cannot reach the run's state, so the names it removes are
// kept here, copied in advance; the handler only reads the slots.
constexpr int kSlots = 64;
std::atomic<const char*> g_slots[kSlots];
static_assert(std::atomic<const char*>::is_always_lock_free, "the handler reads the slots without a lock");
// Copies no longer guarded, freed when the run ends (never while a handler may read them).
std::vector<char*> g_retired;
volatile std::sig_atomic_t g_committing = 0;
volatile std::sig_atomic_t g_deferredSignal = 0;

void RemoveGuardedFiles() {
  for (auto& slot : g_slots) {
    const char* name = slot.exchange(nullptr);
    if (name != nullptr) RemoveFile(name);
  }
}

extern "C" void OnInterrupt(int signal) {
  if (g_committing) {
    g_deferredSignal = signal;
    return;
  }
  RemoveGuardedFiles();
  RaiseDefaultSignal(signal);
}

}  // namespace

void BeginGuardedRun() {
  g_committing = 0;
  g_deferredSignal = 0;
  InstallRunSignals(OnInterrupt);
}

void EndGuardedRun() {
  RestoreRunSignals();
  for (auto& slot : g_slots) {
    const char* name = slot.exchange(nullptr);
    if (name != nullptr) g_retired.push_back(const_cast<char*>(name));
  }
  for (char* name : g_retired) std::free(name);
  g_retired.clear();
}

int GuardFile(const std::string& name) {
  g_retired.reserve(g_retired.size() + 1);  // UnguardFile then needs no allocation
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].load() != nullptr) continue;
    char* copy = static_cast<char*>(std::malloc(name.size() + 1));
    if (copy == nullptr) return -1;
    std::memcpy(copy, name.c_str(), name.size() + 1);
    g_slots[i].store(copy);
    return i;
  }
  return -1;
}

void UnguardFile(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  const char* name = g_slots[slot].exchange(nullptr);
  if (name != nullptr) g_retired.push_back(const_cast<char*>(name));
}

void BeginCommit() { g_committing = 1; }

void EndCommit() {
  g_committing = 0;
  int signal = g_deferredSignal;
  if (signal != 0) {
    RemoveGuardedFiles();
    RaiseDefaultSignal(signal);
  }
}
