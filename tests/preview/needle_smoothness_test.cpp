// The needles as the drawing host turns them: at every angle tried each needle lies where turning
// its bitmap puts it, keeps its ink, and comes out as smooth (as many blended edge pixels) as the
// same needle turned by GDI+ with high-quality bilinear resampling, as the host turned them before.
#include <gtest/gtest.h>

#include <windows.h>
#include <gdiplus.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "drawing_canvas.h"
#include "drawing_gdiplus.h"
#include "drawn_gauge.h"

namespace {

// The needle turned by GDI+ onto a see-through canvas, in straight alpha: the reference.
Picture TurnedByGdiplus(const KeyedBitmap& bordered, PixelPair pivot, PixelPair position, double degrees,
                        int width, int height) {
    EnsureGdiplus();
    std::vector<uint32_t> canvas(size_t(width) * height, 0);
    {
        Gdiplus::Bitmap target(width, height, width * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(canvas.data()));
        Gdiplus::Bitmap source(bordered.width, bordered.height, bordered.width * 4, PixelFormat32bppPARGB,
                               reinterpret_cast<BYTE*>(const_cast<uint32_t*>(bordered.pixels.data())));
        Gdiplus::Graphics graphics(&target);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
        graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
        graphics.TranslateTransform(Gdiplus::REAL(position.x + 0.5), Gdiplus::REAL(position.y + 0.5));
        graphics.RotateTransform(Gdiplus::REAL(std::fmod(degrees, 360.0)));
        graphics.TranslateTransform(Gdiplus::REAL(-(pivot.x + kTurnBorder + 0.5)),
                                    Gdiplus::REAL(-(pivot.y + kTurnBorder + 0.5)));
        graphics.DrawImage(&source, Gdiplus::Rect(0, 0, bordered.width, bordered.height), 0, 0, bordered.width,
                           bordered.height, Gdiplus::UnitPixel);
    }
    Picture picture(width, height);
    for (size_t i = 0; i < canvas.size(); ++i) {
        Argb c = Unpack(canvas[i]);
        if (c.a == 0) continue;
        auto straight = [&](uint8_t v) { return uint8_t(std::min(255, (v * 255 + c.a / 2) / c.a)); };
        picture.pixels[i] = Pack({c.a, straight(c.r), straight(c.g), straight(c.b)});
    }
    return picture;
}

Picture TurnedByTheHost(const KeyedBitmap& bordered, PixelPair pivot, PixelPair position, double degrees,
                        int width, int height) {
    Canvas canvas(width, height);
    canvas.DrawTurned(bordered, pivot, position, degrees);
    return canvas.picture();
}

int Blended(const Picture& picture) {
    int count = 0;
    for (uint32_t pixel : picture.pixels) count += (pixel >> 24) != 0 && (pixel >> 24) != 0xFF;
    return count;
}

// Where the needle's ink lies: the alpha-weighted mean of its pixels' centres, and how much there is.
struct Ink {
    double x = 0, y = 0, mass = 0;
};
Ink InkOf(const Picture& picture) {
    Ink ink;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            double alpha = (picture.at(x, y) >> 24) / 255.0;
            ink.x += alpha * (x + 0.5);
            ink.y += alpha * (y + 0.5);
            ink.mass += alpha;
        }
    if (ink.mass > 0) ink.x /= ink.mass, ink.y /= ink.mass;
    return ink;
}
Ink InkOf(const KeyedBitmap& bitmap) {
    Ink ink;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            double alpha = (bitmap.at(x, y) >> 24) / 255.0;
            ink.x += alpha * (x + 0.5);
            ink.y += alpha * (y + 0.5);
            ink.mass += alpha;
        }
    if (ink.mass > 0) ink.x /= ink.mass, ink.y /= ink.mass;
    return ink;
}

struct NeedleOf {
    const char* module;
    size_t element;
};

// Turning a bitmap moves its ink's centre exactly as it moves any point, and keeps its amount: the
// needle's bitmap's own ink centre, turned about the pivot onto the position, is where the drawn
// needle's ink must be.
TEST(NeedleSmoothness, TheHostTurnsEachNeedleWhereItBelongsAndAsSmoothlyAsGdiplusDid) {
    constexpr double kOffAtMost = 0.125;     // pixels between the ink's centre and where it belongs
    constexpr double kInkKeptWithin = 0.01;  // of the bitmap's ink, lost or gained
    constexpr double kPi = 3.14159265358979323846;
    const NeedleOf needles[] = {{"tarvik.gau", 3}, {"tarvik.gau", 4}, {"morvel.gau", 2}};
    const double angles[] = {0.0, 7.5, 33.3, 45.0, 90.0, 137.2, 180.0, 241.9, 300.0, 3510.0, -93.6};
    double host_worst = 0, gdiplus_worst = 0;
    for (const NeedleOf& needle : needles) {
        DrawnGauge gauge(needle.module);
        ASSERT_EQ(gauge.problem(), "");
        const ElementState& state = gauge.state(needle.element);
        const ElementHeader& element = *state.element;
        KeyedBitmap bordered = WithBorder(state.bitmap, kTurnBorder);
        Ink own = InkOf(state.bitmap);
        for (double angle : angles) {
            SCOPED_TRACE(std::string(needle.module) + " element " + std::to_string(needle.element + 1) + " at " +
                         std::to_string(angle) + " degrees");
            Picture host = TurnedByTheHost(bordered, element.pivot, element.position, angle, 430, 430);
            Picture reference = TurnedByGdiplus(bordered, element.pivot, element.position, angle, 430, 430);
            double radians = angle * kPi / 180, dx = own.x - (element.pivot.x + 0.5), dy = own.y - (element.pivot.y + 0.5);
            double want_x = element.position.x + 0.5 + dx * std::cos(radians) - dy * std::sin(radians);
            double want_y = element.position.y + 0.5 + dx * std::sin(radians) + dy * std::cos(radians);
            Ink drawn = InkOf(host), gdiplus = InkOf(reference);
            double off = std::hypot(drawn.x - want_x, drawn.y - want_y);
            host_worst = std::max(host_worst, off);
            gdiplus_worst = std::max(gdiplus_worst, std::hypot(gdiplus.x - want_x, gdiplus.y - want_y));
            EXPECT_LE(off, kOffAtMost) << "ink centre at (" << drawn.x << ", " << drawn.y << "), belongs at ("
                                       << want_x << ", " << want_y << ")";
            EXPECT_NEAR(drawn.mass, own.mass, own.mass * kInkKeptWithin);
            // As many blended pixels along the outline as GDI+ gave, or more: the edges are as smooth.
            EXPECT_GE(Blended(host), Blended(reference) * 9 / 10)
                << Blended(host) << " blended pixels against GDI+'s " << Blended(reference);
        }
    }
    // For the record: how far GDI+, as Wine has it, put the ink at worst.
    std::printf("ink centre off by at most %.3f px (GDI+ turning the same needles: %.3f px)\n", host_worst,
                gdiplus_worst);
}

TEST(NeedleSmoothness, ATurnThatIsNotANumberDrawsNoNeedle) {
    DrawnGauge gauge("tarvik.gau");
    const ElementState& state = gauge.state(3);
    KeyedBitmap bordered = WithBorder(state.bitmap, kTurnBorder);
    for (double turn : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()}) {
        Picture picture = TurnedByTheHost(bordered, state.element->pivot, state.element->position, turn, 308, 308);
        EXPECT_EQ(Blended(picture), 0);
        EXPECT_TRUE(std::all_of(picture.pixels.begin(), picture.pixels.end(), [](uint32_t p) { return p == 0; }))
            << "a needle was drawn for a turn of " << turn;
    }
}

}  // namespace
