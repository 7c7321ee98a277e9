// What the workbench lays a gauge's picture over, so that its see-through pixels show: a panel
// colour, exactly as gauge-preview --panel does, or a checkerboard that makes them stand out.
#pragma once

#include <cstdint>

#include "drawing_picture.h"

// Grey squares of `cell` pixels, light and dark, starting light at the top-left corner.
constexpr int kCheckerCell = 8;
constexpr uint32_t kCheckerLight = 0xFFCCCCCC;
constexpr uint32_t kCheckerDark = 0xFF999999;

Picture OnCheckerboard(const Picture& picture, int cell = kCheckerCell);
