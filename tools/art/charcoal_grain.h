// The fine speckle of the temperature dial's charcoal part: most pixels the plain charcoal, the
// rest lighter or darker shades of it, lightness steps near zero far more common than large ones.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "indexed_bitmap.h"

namespace art {

class CharcoalSpeckle {
 public:
  // `count` shades, the plain colour first, none of the others equal to a colour for which
  // `taken` holds (those already have palette entries of their own).
  CharcoalSpeckle(Rgb plain, std::size_t count, const std::function<bool(const Rgb&)>& taken);

  // The shade of pixel (x, y): the same every run, whatever order pixels are asked in.
  Rgb at(int x, int y) const;

  const std::vector<Rgb>& shades() const { return shades_; }

 private:
  struct Bucket {  // the shades at one lightness step
    int step;
    double weight;
    std::vector<Rgb> shades;
  };
  Rgb plain_;
  std::vector<Rgb> shades_;
  std::vector<Bucket> buckets_;
  double total_weight_ = 0;
};

}  // namespace art
