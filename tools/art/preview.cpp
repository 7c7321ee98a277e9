// gauge-art-preview: renders the committed bitmaps as PNG pictures for a person to look at.
//
//   gauge-art-preview SOURCE_ROOT OUTPUT_DIR
//
// For each bitmap it writes a copy enlarged three times (key-colour pixels shown as a magenta
// panel, so holes show), and for each gauge a few composites of the hands over the face, turned
// as the host turns them, over a grey panel.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <numbers>
#include <string>

#include "bmp_reader.h"

namespace fs = std::filesystem;

namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;

// A picture of the bitmap in which entry 0 is transparent.
cairo_surface_t* to_surface(const art::IndexedBitmap& bitmap) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < bitmap.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < bitmap.width; ++x) {
      const std::uint8_t entry = bitmap.at(x, y);
      const art::Rgb c = bitmap.palette[entry];
      row[x] = entry == 0 ? 0u : 0xFF000000u | c.red << 16 | c.green << 8 | c.blue;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

void write_png(cairo_surface_t* s, const fs::path& path) {
  if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + path.string());
  std::printf("%s\n", path.c_str());
}

struct Region {
  int x, y, width, height;  // 0 width: the whole bitmap
};

void enlarged(const fs::path& bmp, const fs::path& png, int zoom, Region region = {}) {
  const art::BmpFile file = art::read_bmp(bmp);
  if (region.width == 0) region = {0, 0, file.bitmap.width, file.bitmap.height};
  cairo_surface_t* picture = to_surface(file.bitmap);
  cairo_surface_t* out =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, region.width * zoom, region.height * zoom);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_rgb(cr, 1, 0, 1);
  cairo_paint(cr);
  cairo_scale(cr, zoom, zoom);
  cairo_set_source_surface(cr, picture, -region.x, -region.y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_destroy(cr);
  write_png(out, png);
  cairo_surface_destroy(out);
  cairo_surface_destroy(picture);
}

struct Needle {
  fs::path bitmap;
  double position_x, position_y, pivot_x, pivot_y, angle_degrees;
};

void composite(const fs::path& face_bmp, std::initializer_list<Needle> needles, const fs::path& png,
               int zoom) {
  const art::BmpFile face = art::read_bmp(face_bmp);
  cairo_surface_t* face_picture = to_surface(face.bitmap);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, face.bitmap.width * zoom,
                                                    face.bitmap.height * zoom);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_rgb(cr, 0.45, 0.47, 0.45);  // panel
  cairo_paint(cr);
  cairo_scale(cr, zoom, zoom);
  cairo_set_source_surface(cr, face_picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  for (const Needle& n : needles) {
    const art::BmpFile needle = art::read_bmp(n.bitmap);
    cairo_surface_t* picture = to_surface(needle.bitmap);
    cairo_save(cr);
    cairo_translate(cr, n.position_x + 0.5, n.position_y + 0.5);
    cairo_rotate(cr, n.angle_degrees * kDegrees);
    cairo_translate(cr, -n.pivot_x - 0.5, -n.pivot_y - 0.5);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(picture);
  }
  cairo_destroy(cr);
  write_png(out, png);
  cairo_surface_destroy(out);
  cairo_surface_destroy(face_picture);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE_ROOT OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  try {
    const fs::path root = argv[1], out = argv[2];
    fs::create_directories(out);
    const fs::path alt = root / "altimeter" / "art", tmp = root / "temperature" / "art";
    for (const char* name : {"face", "short_hand", "long_hand"})
      enlarged(alt / (std::string(name) + ".bmp"),
               out / ("altimeter_" + std::string(name) + ".png"),
               std::string(name) == "face" ? 3 : 8);
    for (const char* name : {"face", "main_needle", "second_needle"})
      enlarged(tmp / (std::string(name) + ".bmp"),
               out / ("temperature_" + std::string(name) + ".png"),
               std::string(name) == "face" ? 2 : 6);
    // Close-ups of the lettering and the finer marks.
    enlarged(alt / "face.bmp", out / "altimeter_face_upper_left.png", 6, {40, 40, 130, 130});
    enlarged(alt / "face.bmp", out / "altimeter_face_lower_right.png", 6, {150, 140, 150, 150});
    enlarged(tmp / "face.bmp", out / "temperature_face_upper_left.png", 5, {70, 60, 180, 170});
    enlarged(tmp / "face.bmp", out / "temperature_face_legend.png", 5, {150, 230, 180, 100});
    // Hand angles as the altimeter's callbacks give them: metres x 0.036 - 90 and x 0.36 - 90.
    for (const double metres : {0.0, 2870.0, 7415.0}) {
      composite(alt / "face.bmp",
                {{alt / "short_hand.bmp", 154, 154, 12, 12, metres * 0.036 - 90},
                 {alt / "long_hand.bmp", 154, 154, 12, 12, metres * 0.36 - 90}},
                out / ("altimeter_at_" + std::to_string(int(metres)) + "m.png"), 2);
    }
    // The main needle between its two table directions, clockwise over the top of the dial.
    for (const double celsius : {0.0, 450.0, 1200.0}) {
      const double direction = 135.6 + 269.4 * celsius / 1200.0;
      composite(tmp / "face.bmp", {{tmp / "main_needle.bmp", 212, 210, 26, 7, direction}},
                out / ("temperature_at_" + std::to_string(int(celsius)) + "C.png"), 2);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gauge-art-preview: %s\n", e.what());
    return 1;
  }
  return 0;
}
