// Repeatable pseudo-random values for texture: the same arguments always give the same value,
// whatever order pixels are visited in, on any machine.
#pragma once

#include <cstdint>

namespace art {

// A well-mixed 64-bit hash of three integers (the SplitMix64 finaliser).
constexpr std::uint64_t mix_hash(std::int64_t a, std::int64_t b, std::uint64_t seed) {
  std::uint64_t z =
      seed + 0x9E3779B97F4A7C15ull * (static_cast<std::uint64_t>(a) * 0x100000001B3ull +
                                      static_cast<std::uint64_t>(b) + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Uniform in [0, 1).
constexpr double unit_hash(std::int64_t a, std::int64_t b, std::uint64_t seed) {
  return static_cast<double>(mix_hash(a, b, seed) >> 11) * 0x1.0p-53;
}

// Smooth one-dimensional value noise in [-1, 1]: random values on whole numbers, eased between.
double value_noise(double t, std::uint64_t seed);

}  // namespace art
