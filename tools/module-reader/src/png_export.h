#pragma once
// Writes decoded bitmaps as PNG files: a palettised bitmap keeps its palette and pixel indices.

#include <string>

#include "resources.h"

namespace inspect {

// Writes `path`; returns an empty string on success, else what went wrong.
std::string write_png(const DibBitmap& bitmap, const std::string& path);

}  // namespace inspect
