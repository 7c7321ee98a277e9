/*
 * Turns filled vector shapes into per-pixel coverage and fits lettering by its ink rather than by
 * its font size. A caller adds paths to a canvas's context, fills them, then reads the coverage; a
 * path that is not filled leaves no mark. Text takes two steps: its ink box is measured at size 1,
 * then its outline joins the caller's path under a transform that maps this box onto the wanted
 * one.
 */
#include "coverage_canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

namespace art {

CoverageCanvas::CoverageCanvas(int width, int height, int supersample)
    : width_(width), height_(height), supersample_(supersample) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, width * supersample, height * supersample);
  cr_ = cairo_create(surface_);
  // The scale comes before the shift, so the half is in target pixels: at 4 samples, user
  // coordinate 154 lands on (154 + 0.5) * 4 = 618, the middle of samples 616 to 619.
  cairo_scale(cr_, supersample, supersample);
  cairo_translate(cr_, 0.5, 0.5);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_set_source_rgba(cr_, 0, 0, 0, 1);
}

CoverageCanvas::~CoverageCanvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

std::vector<float> CoverageCanvas::coverage() {
  // Cairo may hold drawing back, so it has to be flushed before the bytes are read directly.
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  // At 4 samples a full block sums to 16 * 255 = 4080, which scales to 1; a sum of 2040 gives 0.5.
  const float scale = 1.0f / (255.0f * supersample_ * supersample_);
  std::vector<float> out(static_cast<std::size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      unsigned sum = 0;
      for (int sy = 0; sy < supersample_; ++sy) {
        // Rows lie `stride` bytes apart, which can be more than the width because cairo pads them.
        const unsigned char* row = data + static_cast<std::size_t>(y * supersample_ + sy) * stride;
        for (int sx = 0; sx < supersample_; ++sx) sum += row[x * supersample_ + sx];
      }
      out[static_cast<std::size_t>(y) * width_ + x] = sum * scale;
    }
  }
  return out;
}

struct Typeface::FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

Typeface::Typeface(const std::filesystem::path& font_file) : ft_(new FreeTypeFace) {
  if (FT_Init_FreeType(&ft_->library) != 0 ||
      FT_New_Face(ft_->library, font_file.c_str(), 0, &ft_->face) != 0) {
    // The destructor does not run when a constructor throws, so whatever was acquired is released
    // here.
    if (ft_->library) FT_Done_FreeType(ft_->library);
    delete ft_;
    throw std::runtime_error("cannot read font " + font_file.string());
  }
  face_ = cairo_ft_font_face_create_for_ft_face(ft_->face, FT_LOAD_NO_HINTING);
}

Typeface::~Typeface() {
  cairo_font_face_destroy(face_);
  FT_Done_Face(ft_->face);
  FT_Done_FreeType(ft_->library);
  delete ft_;
}

namespace {

// A large size for the outline so that no rounding in the glyph loader shows; the path is
// scaled down afterwards.
constexpr double kOutlineSize = 1000.0;

void set_font(cairo_t* cr, const Typeface& typeface) {
  cairo_set_font_face(cr, typeface.face());
  cairo_set_font_size(cr, kOutlineSize);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// Adds the text outline with the ink box `ink` (at size 1) mapped onto `target`.
void add_text_mapped(cairo_t* cr, const Typeface& typeface, const std::string& utf8, Box ink,
                     Box target) {
  // Both divisions need ink with some width and height, so the text must not be blank.
  const double sx = target.width() / ink.width();
  const double sy = target.height() / ink.height();
  cairo_save(cr);
  // Puts the ink's corner, not the text origin, on the target's. Ink from 0.1 to 0.6 mapped onto
  // 20 to 30 gives sx = 20 and a shift of 18, so its edges land on 18 + 2 = 20 and 18 + 12 = 30.
  cairo_translate(cr, target.left - ink.left * sx, target.top - ink.top * sy);
  cairo_scale(cr, sx / kOutlineSize, sy / kOutlineSize);
  set_font(cr, typeface);
  cairo_move_to(cr, 0, 0);
  cairo_text_path(cr, utf8.c_str());
  // Restores the caller's transform and font; the path is not part of the saved state, so the
  // outline stays.
  cairo_restore(cr);
}

}  // namespace

Box ink_extents(const Typeface& typeface, const std::string& utf8) {
  // Fill extents ignore the surface's size, so one pixel is enough for measuring.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  set_font(cr, typeface);
  cairo_move_to(cr, 0, 0);
  cairo_text_path(cr, utf8.c_str());
  double x0, y0, x1, y1;
  cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return {x0 / kOutlineSize, y0 / kOutlineSize, x1 / kOutlineSize, y1 / kOutlineSize};
}

void add_text_filling(cairo_t* cr, const Typeface& typeface, const std::string& utf8, Box box) {
  add_text_mapped(cr, typeface, utf8, ink_extents(typeface, utf8), box);
}

void add_text_centred(cairo_t* cr, const Typeface& typeface, const std::string& utf8, double cx,
                      double cy, double ink_height, double width_scale) {
  const Box ink = ink_extents(typeface, utf8);
  // The height sets the scale and `width_scale` stretches only the width: ink 3 by 0.75 drawn 9
  // tall is 36 wide, or 18 at a `width_scale` of 0.5.
  const double width = ink.width() * ink_height / ink.height() * width_scale;
  add_text_mapped(cr, typeface, utf8, ink,
                  {cx - width / 2, cy - ink_height / 2, cx + width / 2, cy + ink_height / 2});
}

}  // namespace art
