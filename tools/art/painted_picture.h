// A picture painted in full colour and made palettised at the end, for faces and needles whose
// marks are smooth: shapes are laid over a base colour by their coverage (kept in a few steps, so
// that the colours fit a palette), and the pixels marked see-through become palette entry 0.
#pragma once

#include <vector>

#include "indexed_bitmap.h"

namespace art {

class PaintedPicture {
 public:
  // Every pixel see-through to begin with.
  PaintedPicture(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool see_through(int x, int y) const { return see_through_[index(x, y)]; }
  Rgb colour(int x, int y) const { return colours_[index(x, y)]; }

  // Sets a pixel to a plain colour, shown.
  void set(int x, int y, Rgb colour);
  // Makes a pixel see-through.
  void clear(int x, int y) { see_through_[index(x, y)] = true; }
  // Lays `colour` over every shown pixel in proportion to its coverage (0 to 1, one value per pixel,
  // row by row from the top). See-through pixels stay see-through: a mark never blends into the key.
  void lay_over(const std::vector<float>& coverage, Rgb colour);

  // The palettised picture: see-through pixels entry 0 (pure black), every colour in use an entry
  // of its own from dark to light, the unused entries the lightest again. Throws std::logic_error
  // when more than 255 colours are in use, or when a shown pixel is pure black (the host would key
  // it out).
  IndexedBitmap palettised() const;

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }
  int width_, height_;
  std::vector<Rgb> colours_;
  std::vector<bool> see_through_;
};

}  // namespace art
