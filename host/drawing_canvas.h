// The surface a gauge is drawn on: a 32-bit GDI DIB section that GDI+ draws the bitmaps into and
// GDI draws the texts into. It starts see-through everywhere.
#pragma once

#include <windows.h>

#include "../framework/element_records.h"
#include "drawing_bitmap.h"
#include "drawing_picture.h"

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The bitmap pixel for pixel, its top-left corner at `at`: its opaque pixels replace the
    // canvas's, its see-through ones leave them.
    void DrawImage(const KeyedBitmap& bitmap, PixelPair at);
    // The bitmap turned `degrees` clockwise about the centre of its pixel `pivot`, which lands on
    // the centre of canvas pixel `position`; resampled bilinearly, so its edges come out smooth.
    void DrawTurned(const KeyedBitmap& bitmap, PixelPair pivot, PixelPair position, double degrees);
    // A text box: filled with back_color, `text` drawn in fore_color with the record's font,
    // weight, character set and DrawText flags, clipped to the box.
    void DrawTextBox(const StringElement& record, const char* text);

    Picture picture() const;

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    uint32_t* bits_ = nullptr;  // premultiplied 0xAARRGGBB, top row first
};

// The font the host draws a text box in: the record's typeface, weight and character set, with
// the largest character-cell height up to the box's height at which `char_count` zeros (or the
// text itself, if char_count is 0) fit the box's width. Anti-aliased.
HFONT CreateBoxFont(HDC dc, const StringElement& record, const char* text);
