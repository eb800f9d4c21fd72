// Unpredictable numbers, for what input must not be able to foresee: temporary names and the symbol hash key.
#pragma once

#include <cstdint>

// The next value of a generator seeded once per process from the operating
// system's random source (with the time mixed in, should that source fail).
uint64_t RandomValue();
