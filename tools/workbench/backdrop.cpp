/*
 * Builds an opaque two-grey board the size of the picture and lays the picture over it.
 */
#include "backdrop.h"

Picture OnCheckerboard(const Picture& picture, int cell) {
    Picture board(picture.width, picture.height);
    // With cell 8, pixel (8, 0) sums to 1 and is dark; (8, 8) sums to 2, light.
    for (int y = 0; y < board.height; ++y)
        for (int x = 0; x < board.width; ++x)
            board.at(x, y) = (x / cell + y / cell) % 2 ? kCheckerDark : kCheckerLight;
    return Over(picture, board);
}
