/*
 * Blends hashed values at the two whole numbers around t by a smoothstep, whose level ends let
 * neighbouring cells join without a kink.
 */
#include "grain_noise.h"

#include <cmath>

namespace art {

double value_noise(double t, std::uint64_t seed) {
  // Floor rather than truncation keeps f in range below zero: t = -0.25 gives cell -1 and f =
  // 0.75.
  const double cell = std::floor(t);
  const double f = t - cell;
  const double ease = f * f * (3.0 - 2.0 * f);
  const auto i = static_cast<std::int64_t>(cell);
  const double a = 2.0 * unit_hash(i, 0, seed) - 1.0;
  const double b = 2.0 * unit_hash(i + 1, 0, seed) - 1.0;
  return a + (b - a) * ease;
}

}  // namespace art
