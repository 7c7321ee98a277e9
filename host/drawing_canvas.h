// The surface a gauge is drawn on: a 32-bit GDI DIB section. The static images are copied into it
// pixel for pixel, the needles turned into it by Anti-Grain Geometry (bilinear resampling, blended
// over what is there), and GDI draws the texts into it. It starts see-through everywhere, and the
// drawing host keeps one per live gauge, cleared for each frame rather than made anew.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "../framework/element_records.h"
#include "drawing_bitmap.h"
#include "drawing_picture.h"

// The see-through border a needle's bitmap is given before it is turned. The resampler does not
// look beyond a bitmap's edge, so a shape that fills the bitmap to its edge (the temperature
// needle's bar does) would keep a hard, jagged outline there; with the border every outline is
// blended.
constexpr int kTurnBorder = 2;

// `bitmap` with a see-through border `border` pixels wide all round.
KeyedBitmap WithBorder(const KeyedBitmap& bitmap, int border);

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // See-through everywhere again, for the next frame.
    void Clear();

    // The bitmap pixel for pixel, its top-left corner at `at`: its opaque pixels replace the
    // canvas's, its see-through ones leave them.
    void DrawImage(const KeyedBitmap& bitmap, PixelPair at);
    // The same, given the bitmap's OpaqueRuns: one copy per run.
    void DrawImage(const KeyedBitmap& bitmap, const std::vector<OpaqueRun>& runs, PixelPair at);
    // `bordered` (a needle's bitmap WithBorder kTurnBorder) turned `degrees` clockwise about the
    // centre of the needle's pixel `pivot` (counted in the bitmap without its border), which lands
    // on the centre of canvas pixel `position`; resampled bilinearly, so its edges come out smooth.
    // A turn that is not a finite number draws nothing: there is no direction to draw it in.
    void DrawTurned(const KeyedBitmap& bordered, PixelPair pivot, PixelPair position, double degrees);
    // A text box: filled with back_color, `text` drawn in fore_color in `font` with the record's
    // DrawText flags, clipped to the box.
    void DrawTextBox(const StringElement& record, const char* text, HFONT font);

    HDC dc() const { return dc_; }
    // What is drawn, with straight alpha.
    Picture picture() const;
    // The same into `picture`, whose storage is kept when its size is already the canvas's.
    void ReadInto(Picture& picture) const;

private:
    struct Turner;  // the needles' rasterizer and span buffers, kept from needle to needle

    int width_;
    int height_;
    std::unique_ptr<Turner> turner_;
    // Where a needle was turned since the last Clear: the only pixels that can be neither opaque nor
    // see-through, and so the only ones ReadInto must turn from premultiplied to straight alpha.
    RECT blended_ = {0, 0, 0, 0};
    HDC dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    uint32_t* bits_ = nullptr;  // premultiplied 0xAARRGGBB, top row first
};

// The font the host draws a text box in: the record's typeface, weight and character set, with
// the largest character-cell height up to the box's height at which `char_count` zeros (or the
// text itself, if char_count is 0) fit the box's width. Anti-aliased.
HFONT CreateBoxFont(HDC dc, const StringElement& record, const char* text);
