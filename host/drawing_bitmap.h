// A module's bitmap resource as the drawing host uses it: 32-bit pixels, top row first, with the
// key colour already turned see-through.
//
// Key rule: in a palettised bitmap the pixels of palette entry 0 are see-through, whatever colour
// that entry holds, and no other entry is (a black in another entry stays a visible black). A
// bitmap without a palette keys on the colour black (0, 0, 0) instead.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct KeyedBitmap {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;       // as stored in the module
    std::vector<uint32_t> pixels; // premultiplied 0xAARRGGBB: opaque, or 0 where keyed out
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A BMP file read whole as an opaque picture (a panel's background: every pixel shows). False, with
// `error` saying why, when it is not there or is not a bitmap Windows can read.
struct Picture;
bool LoadBitmapFile(const std::string& path, Picture& picture, std::string& error);
// `picture` written as a 24-bit BMP file (its alpha dropped), for a panel's background.
bool SaveBitmapFile(const Picture& picture, const std::string& path, std::string& error);

// The opaque pixels of a keyed bitmap as runs along its rows, so that laying it over a canvas is a
// copy of each run: a face is a few long runs a row.
struct OpaqueRun {
    int y, x, length;
};
std::vector<OpaqueRun> OpaqueRuns(const KeyedBitmap& bitmap);

// Loads bitmap resource `resource_id` of `module` with LoadImage. False, with `error` saying why,
// when the module has no such bitmap or its format cannot be read.
bool LoadKeyedBitmap(HMODULE module, uint32_t resource_id, KeyedBitmap& bitmap,
                     std::string& error);
