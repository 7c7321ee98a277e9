/*
 * Keeps a full-colour pixel array beside a see-through flag per pixel, and turns the two into an
 * indexed bitmap at the end. Base pixels are set first, since laying a colour over the picture
 * changes only shown pixels. Each layer blends into the result of the one before, so the order of
 * layers matters.
 */
#include "painted_picture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

namespace art {
namespace {

// Coverage is kept in this many steps: smooth to the eye, and few enough colours for a palette.
constexpr int kCoverageSteps = 16;

// The tie-break on channels matters: a map treats keys that compare equal as one, so distinct
// colours of the same lightness would otherwise share an entry.
struct RgbOrder {
  bool operator()(const Rgb& a, const Rgb& b) const {
    const int la = 299 * a.red + 587 * a.green + 114 * a.blue;
    const int lb = 299 * b.red + 587 * b.green + 114 * b.blue;
    if (la != lb) return la < lb;
    return std::tie(a.red, a.green, a.blue) < std::tie(b.red, b.green, b.blue);
  }
};

}  // namespace

PaintedPicture::PaintedPicture(int width, int height)
    : width_(width),
      height_(height),
      colours_(static_cast<std::size_t>(width) * height, kKeyBlack),
      see_through_(static_cast<std::size_t>(width) * height, true) {}

void PaintedPicture::set(int x, int y, Rgb colour) {
  colours_[index(x, y)] = colour;
  see_through_[index(x, y)] = false;
}

// Needs one coverage value for each pixel, so the canvas must have the picture's size.
void PaintedPicture::lay_over(const std::vector<float>& coverage, Rgb colour) {
  for (std::size_t i = 0; i < colours_.size(); ++i) {
    if (see_through_[i]) continue;
    // Coverage 0.4 becomes step 6 of 16, so a channel of 100 under a top of 200 turns into 137.5,
    // rounded to 138. Coverage below 1/32 leaves the pixel as it was.
    const int step = static_cast<int>(std::lround(std::clamp(coverage[i], 0.0f, 1.0f) * kCoverageSteps));
    if (step == 0) continue;
    auto channel = [step](int base, int top) {
      return static_cast<std::uint8_t>(std::lround(base + double(top - base) * step / kCoverageSteps));
    };
    const Rgb base = colours_[i];
    colours_[i] = {channel(base.red, colour.red), channel(base.green, colour.green),
                   channel(base.blue, colour.blue)};
  }
}

// Gathers the shown colours, numbers them in sorted order, then looks up each pixel's number.
IndexedBitmap PaintedPicture::palettised() const {
  std::map<Rgb, int, RgbOrder> entries;
  for (std::size_t i = 0; i < colours_.size(); ++i) {
    if (see_through_[i]) continue;
    if (colours_[i] == kKeyBlack)
      throw std::logic_error("pixel (" + std::to_string(i % width_) + ", " +
                             std::to_string(i / width_) +
                             ") is pure black but shown: the host would key it out");
    entries[colours_[i]] = 0;
  }
  // Entry 0 belongs to the key, which leaves 1 to 255 and lets each number fit a byte.
  if (entries.size() > 255)
    throw std::logic_error(std::to_string(entries.size()) + " colours in use: a palette holds 255 besides the key");
  IndexedBitmap bitmap(width_, height_);
  int next = 1;
  for (auto& [colour, entry] : entries) {
    entry = next;
    bitmap.palette[next++] = colour;
  }
  // Unused entries repeat the lightest colour: black stays the key's alone, whichever way a host
  // keys (by entry 0 or by the colour).
  for (int unused = next; unused < 256; ++unused)
    bitmap.palette[unused] = next > 1 ? bitmap.palette[next - 1] : Rgb{255, 255, 255};
  // The flag is tested first because a cleared pixel keeps its old colour, which may have no
  // entry.
  for (std::size_t i = 0; i < colours_.size(); ++i)
    bitmap.pixels[i] = see_through_[i] ? 0 : static_cast<std::uint8_t>(entries[colours_[i]]);
  return bitmap;
}

}  // namespace art
