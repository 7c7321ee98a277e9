#include "charcoal_grain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "grain_noise.h"

namespace art {
namespace {

// Share of pixels in the plain colour.
constexpr double kPlainShare = 0.55;
// Lightness steps from the plain colour, and how quickly large steps grow rare.
constexpr int kDarkestStep = -8, kLightestStep = 10;
constexpr double kStepSpread = 4.0;
// Small tints laid over a lightness step, so that neighbouring shades differ in hue a little too.
constexpr int kTints[][3] = {{0, 0, 0},   {0, 1, 0},   {1, 0, 0},   {0, 0, 1},  {0, -1, 0},
                             {-1, 0, 0},  {0, 0, -1},  {1, 1, 0},   {0, 1, 1},  {1, 0, 1},
                             {-1, -1, 0}, {0, -1, -1}, {-1, 0, -1}, {1, -1, 0}, {-1, 1, 0}};
constexpr std::uint64_t kPlainSeed = 0xc4a2c0a1, kStepSeed = 0x5eed5eed, kTintSeed = 0x7a1d7a1d;

std::uint8_t channel(int base, int offset) {
  return static_cast<std::uint8_t>(std::clamp(base + offset, 1, 255));
}

}  // namespace

CharcoalSpeckle::CharcoalSpeckle(Rgb plain, std::size_t count,
                                 const std::function<bool(const Rgb&)>& taken)
    : plain_(plain) {
  shades_.push_back(plain);
  for (int step = kDarkestStep; step <= kLightestStep; ++step)
    buckets_.push_back({step, std::exp(-0.5 * (step / kStepSpread) * (step / kStepSpread)), {}});
  // Fill the buckets tint by tint, so every lightness step gets shades before any gets many.
  for (const auto& tint : kTints) {
    for (int distance = 0; distance <= std::max(-kDarkestStep, kLightestStep); ++distance) {
      for (const int step : {distance, -distance}) {
        if (shades_.size() == count) break;
        if (step < kDarkestStep || step > kLightestStep) continue;
        const Rgb shade{channel(plain.red, step + tint[0]), channel(plain.green, step + tint[1]),
                        channel(plain.blue, step + tint[2])};
        // A shade already listed (the plain colour, or step 0 met twice) or owned elsewhere.
        if (std::find(shades_.begin(), shades_.end(), shade) != shades_.end() || taken(shade))
          continue;
        shades_.push_back(shade);
        buckets_[step - kDarkestStep].shades.push_back(shade);
      }
    }
  }
  if (shades_.size() != count) throw std::logic_error("charcoal speckle: not enough shades");
  std::erase_if(buckets_, [](const Bucket& b) { return b.shades.empty(); });
  for (const Bucket& b : buckets_) total_weight_ += b.weight;
}

Rgb CharcoalSpeckle::at(int x, int y) const {
  if (unit_hash(x, y, kPlainSeed) < kPlainShare || buckets_.empty()) return plain_;
  double pick = unit_hash(x, y, kStepSeed) * total_weight_;
  const Bucket* bucket = &buckets_.back();
  for (const Bucket& b : buckets_) {
    if (pick < b.weight) {
      bucket = &b;
      break;
    }
    pick -= b.weight;
  }
  const auto tint = static_cast<std::size_t>(unit_hash(x, y, kTintSeed) * bucket->shades.size());
  return bucket->shades[std::min(tint, bucket->shades.size() - 1)];
}

}  // namespace art
