// PNG files through GDI+'s own encoder and decoder.
#pragma once

#include <string>

#include "drawing_picture.h"

// Writes `picture` to `path` so that the file appears whole or not at all: the PNG goes to a
// temporary file beside `path` first and is renamed over it only once complete. On failure
// returns false, says why in `error`, and leaves no temporary file and any old `path` unchanged.
bool SavePngAtomically(const Picture& picture, const std::string& path, std::string& error);

// Reads a PNG (or any image GDI+ decodes) into straight ARGB; false with `error` on failure.
bool LoadPicture(const std::string& path, Picture& picture, std::string& error);
