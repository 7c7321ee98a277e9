/*
 * Flattens a decoded bitmap into byte buffers and hands them to libpng's simplified write API,
 * which creates the file in one call; a failure comes back as libpng's own message.
 */
#include "png_export.h"

#include <cstring>
#include <vector>

#include <png.h>

namespace inspect {

std::string write_png(const DibBitmap& bitmap, const std::string& path) {
  png_image image;
  // libpng requires the control structure to be cleared before use, its opaque pointer included.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.width);
  image.height = bitmap.rows();
  std::vector<uint8_t> buffer;
  std::vector<uint8_t> colour_map;
  if (!bitmap.indices.empty()) {
    // PNG palettes hold up to 256 entries, exactly what a bitmap of up to 8 bits per pixel can have.
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(bitmap.palette.size());
    for (const Rgb& colour : bitmap.palette) colour_map.insert(colour_map.end(), {colour.red, colour.green, colour.blue});
    buffer = bitmap.indices;
  } else {
    image.format = PNG_FORMAT_RGB;
    for (const Rgb& colour : bitmap.pixels) buffer.insert(buffer.end(), {colour.red, colour.green, colour.blue});
  }
  // A row stride of 0 means tightly packed rows: 10 pixels take 10 index bytes or 30 RGB bytes,
  // without padding.
  if (!png_image_write_to_file(&image, path.c_str(), 0, buffer.data(), 0, colour_map.empty() ? nullptr : colour_map.data())) {
    std::string message = image.message;
    png_image_free(&image);
    return message;
  }
  return {};
}

}  // namespace inspect
