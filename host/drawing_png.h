// PNG files through GDI+'s own encoder and decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawing_picture.h"

// Writes `picture` to `path` so that the file appears whole or not at all: the PNG goes to a
// temporary file beside `path` first and is renamed over it only once complete. On failure
// returns false, says why in `error`, and leaves no temporary file and any old `path` unchanged.
bool SavePngAtomically(const Picture& picture, const std::string& path, std::string& error);

// A palettised picture: up to 256 colours, each 0xRRGGBB, and one palette index a pixel, top row
// first.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;  // width * height
};
// Writes `picture` as a palettised PNG that keeps its palette and every pixel's index, whole or
// not at all, as SavePngAtomically does.
bool SaveIndexedPngAtomically(const IndexedPicture& picture, const std::string& path,
                              std::string& error);

// Reads a PNG (or any image GDI+ decodes) into straight ARGB; false with `error` on failure.
bool LoadPicture(const std::string& path, Picture& picture, std::string& error);
