// --extract's PNG files on Windows: written by GDI+'s encoder through the drawing host's PNG files,
// as palettised PNGs for the bitmaps of up to 8 bits per pixel (palette and indices kept) and as
// full colour for the others, like the Linux build's.
#include "png_export.h"

#include "drawing_png.h"

namespace inspect {

std::string write_png(const DibBitmap& bitmap, const std::string& path) {
  std::string error;
  bool written = false;
  if (!bitmap.indices.empty()) {
    IndexedPicture picture;
    picture.width = bitmap.width;
    picture.height = int(bitmap.rows());
    for (const Rgb& colour : bitmap.palette)
      picture.palette.push_back(uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | colour.blue);
    picture.indices = bitmap.indices;
    written = SaveIndexedPngAtomically(picture, path, error);
  } else {
    Picture picture(bitmap.width, int(bitmap.rows()));
    for (size_t i = 0; i < bitmap.pixels.size(); ++i) {
      const Rgb& colour = bitmap.pixels[i];
      picture.pixels[i] = Pack({0xFF, colour.red, colour.green, colour.blue});
    }
    written = SavePngAtomically(picture, path, error);
  }
  return written ? std::string() : error;
}

}  // namespace inspect
