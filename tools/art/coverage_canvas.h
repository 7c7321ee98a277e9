// Anti-aliased shapes and text, reduced to a coverage value (0 to 1) for every pixel.
//
// Drawing goes through cairo at several times the target resolution; the coverage is the mean
// of each pixel's block. The user space of the context is in target pixels with pixel (x, y)
// centred on the point (x, y), so that geometry can be written in the pixel coordinates the
// gauge records use (a dial centre of (154, 154) is the middle of pixel 154).
#pragma once

#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

namespace art {

class CoverageCanvas {
 public:
  CoverageCanvas(int width, int height, int supersample = 4);
  ~CoverageCanvas();
  CoverageCanvas(const CoverageCanvas&) = delete;
  CoverageCanvas& operator=(const CoverageCanvas&) = delete;

  // Shapes filled on this context add to the coverage.
  cairo_t* context() { return cr_; }

  // Coverage per pixel, row by row from the top.
  std::vector<float> coverage();

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_, supersample_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// A typeface read from a font file with its outlines unhinted, so that text comes out the same
// at any size and the glyph shapes are the designer's, not the hinter's.
class Typeface {
 public:
  explicit Typeface(const std::filesystem::path& font_file);
  ~Typeface();
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

  cairo_font_face_t* face() const { return face_; }

 private:
  struct FreeTypeFace;
  FreeTypeFace* ft_;
  cairo_font_face_t* face_;
};

// A region in continuous pixel coordinates (pixel x spans x - 0.5 to x + 0.5).
struct Box {
  double left, top, right, bottom;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
};

// The box whose edges are the outer edges of the inclusive pixel span x0..x1, y0..y1.
constexpr Box pixel_span_box(int x0, int y0, int x1, int y1) {
  return {x0 - 0.5, y0 - 0.5, x1 + 0.5, y1 + 0.5};
}

// The ink extents of a line of text at font size 1, origin on the baseline.
Box ink_extents(const Typeface& typeface, const std::string& utf8);

// Adds the outline of a line of text to the current path, scaled so that its ink fills `box`.
void add_text_filling(cairo_t* cr, const Typeface& typeface, const std::string& utf8, Box box);

// Adds the outline of a line of text whose ink is `ink_height` tall, keeps the typeface's
// proportions (times `width_scale`) and is centred on (cx, cy).
void add_text_centred(cairo_t* cr, const Typeface& typeface, const std::string& utf8, double cx,
                      double cy, double ink_height, double width_scale = 1.0);

}  // namespace art
