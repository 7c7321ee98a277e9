// A contact sheet: several pictures of one gauge side by side on a panel colour, each captioned.
#pragma once

#include <string>
#include <vector>

#include "drawing_picture.h"

struct SheetFrame {
    Picture picture;
    std::string caption;
};

// The frames left to right and top to bottom in `columns` columns, each cut down to the area that
// shows in any of them (see-through margins dropped, the same area for all), its caption centred
// below it; `title`, if given, across the top.
// See-through pixels show `panel` (0xRRGGBB). The sheet is opaque.
Picture ContactSheet(const std::vector<SheetFrame>& frames, int columns, uint32_t panel,
                     const std::string& title);
