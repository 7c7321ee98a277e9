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

namespace agg {
struct trans_affine;  // Anti-Grain Geometry's affine transform (drawing_canvas.cpp)
}

// The see-through border a needle's bitmap is given before it is turned. The resampler does not
// look beyond a bitmap's edge, so a shape that fills the bitmap to its edge (the temperature
// needle's bar does) would keep a hard, jagged outline there; with the border every outline is
// blended.
constexpr int kTurnBorder = 2;

// `bitmap` with a see-through border `border` pixels wide all round.
KeyedBitmap WithBorder(const KeyedBitmap& bitmap, int border);

// Premultiplied pixels to lay on a canvas again and again (a face drawn once at another size): the
// opaque ones as runs to copy, the rest to blend.
struct CanvasLayer {
    int width = 0, height = 0;        // of the canvas it was taken from
    std::vector<uint32_t> pixels;     // premultiplied, that canvas's size
    std::vector<OpaqueRun> runs;      // of the opaque pixels
    std::vector<uint32_t> blended;    // indices of the pixels neither opaque nor see-through
    RECT blended_bounds = {0, 0, 0, 0};
};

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
    // Scaled by (scale_x, scale_y) as a whole gauge is: canvas point = gauge point times the scale.
    void DrawTurned(const KeyedBitmap& bordered, PixelPair pivot, PixelPair position, double degrees,
                    double scale_x = 1.0, double scale_y = 1.0);
    // Premultiplied `pixels` (`width` x `height`, top row first) scaled by (scale_x, scale_y), their
    // top-left corner at canvas point (x, y), blended over what is there; resampled bilinearly.
    void DrawScaled(const uint32_t* pixels, int width, int height, double x, double y, double scale_x,
                    double scale_y);
    // A layer taken from a canvas of this one's size, laid over what is there.
    void DrawLayer(const CanvasLayer& layer);
    // What is drawn, as a layer.
    CanvasLayer Layer() const;
    // A text box: filled with back_color, `text` drawn in fore_color in `font` with the record's
    // DrawText flags, clipped to the box.
    // `offset` is subtracted from the record's position: a box drawn alone on a canvas of its own.
    void DrawTextBox(const StringElement& record, const char* text, HFONT font, PixelPair offset = {0, 0});
    const uint32_t* bits() const { return bits_; }

    HDC dc() const { return dc_; }
    // What is drawn, with straight alpha.
    Picture picture() const;
    // The same into `picture`, whose storage is kept when its size is already the canvas's.
    void ReadInto(Picture& picture) const;

private:
    struct Turner;  // the needles' rasterizer and span buffers, kept from needle to needle

    // `pixels` resampled onto the canvas through `to_source` (canvas point to source point), over the
    // area `to_canvas` puts the source's rectangle on.
    void Resample(const uint32_t* pixels, int width, int height, const agg::trans_affine& to_canvas,
                  const agg::trans_affine& to_source);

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
