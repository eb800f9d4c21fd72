/*
 * Steps a 64-bit state by a fixed constant and returns it mixed; the state is seeded on the first
 * call.
 */
#include "common/random.h"

#include <chrono>
#include <random>

namespace {

uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t Seed() {
  uint64_t seed = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    for (int i = 0; i < 4; ++i) seed = Mix(seed ^ device()) + static_cast<uint64_t>(device());
  } catch (...) {
    // No random source: the clock alone, mixed.
  }
  return Mix(seed ^ reinterpret_cast<uintptr_t>(&seed));
}

}  // namespace

uint64_t RandomValue() {
  static uint64_t state = Seed();
  // The step is odd, so the state takes all 2^64 values before it repeats.
  state += 0x9E3779B97F4A7C15ull;
  return Mix(state);
}
