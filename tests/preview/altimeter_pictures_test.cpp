// The altimeter as the drawing host draws it, checked where the face's geometry says: the hands'
// tips by the numerals they must point at, the readout windows by the characters the callbacks
// wrote, the face by its own bitmap with palette entry 0 see-through.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "drawn_gauge.h"

namespace {

constexpr uint32_t kAltitude = 74, kUnits = 335, kPressure = 342;
constexpr double kMetres = 2.0, kFeet = 0.0;
// The chain, in link order.
constexpr size_t kFace = 0, kAltitudeReadout = 1, kPressureReadout = 2, kShortHand = 3, kLongHand = 4;
constexpr PixelPair kDialCentre = {154, 154};
// How far each hand reaches from the centre: to just short of the numerals, and into the ticks.
constexpr double kShortReach = 81, kLongReach = 118, kReachTolerance = 3;
constexpr double kAngleTolerance = 1.5;

// The screen angle (clockwise from 3 o'clock) of numeral n of the dial: 0 at 12 o'clock, 36° apart.
constexpr double Numeral(double n) { return -90.0 + 36.0 * n; }

class AltimeterPictures : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gauge.problem(), "");
        ASSERT_EQ(gauge.element(kShortHand)->kind, kNeedle);
        ASSERT_EQ(gauge.element(kLongHand)->kind, kNeedle);
        ASSERT_EQ(gauge.element(kPressureReadout)->kind, kString);
    }
    DrawnGauge gauge{"tarvik.gau"};
};

struct HandCase {
    const char* name;
    double altitude;
    double units;
    double short_hand;  // where the tip must point: a screen angle
    double long_hand;
};

const HandCase kHandCases[] = {
    {"0 m: both tips over the numeral 0", 0, kMetres, Numeral(0), Numeral(0)},
    {"2500 m: short hand at 3 o'clock, long at 6", 2500, kMetres, 0.0, 90.0},
    {"500 m: short hand halfway to the 1, long hand on the 5", 500, kMetres, Numeral(0.5), Numeral(5)},
    {"10000 m: one full turn of the short hand, ten of the long", 10000, kMetres, Numeral(0), Numeral(0)},
    {"-100 m: long hand back on the 9", -100, kMetres, Numeral(-0.1), Numeral(9)},
    {"10000 ft = 3048 m in feet mode", 10000, kFeet, Numeral(3.048), Numeral(0.48)},
};

TEST_F(AltimeterPictures, EachHandsTipPointsWhereTheAltitudeSays) {
    for (const HandCase& c : kHandCases) {
        std::map<uint32_t, double> values = {{kAltitude, c.altitude}, {kUnits, c.units}};
        struct Hand {
            const char* name;
            size_t index;
            double expected;
            double reach;
        } hands[] = {{"short hand", kShortHand, c.short_hand, kShortReach},
                     {"long hand", kLongHand, c.long_hand, kLongReach}};
        for (const Hand& hand : hands) {
            Tip tip = FarthestOpaquePixel(gauge.ShowOnly(hand.index, values), kDialCentre);
            EXPECT_LE(AngleGap(tip.degrees, hand.expected), kAngleTolerance)
                << c.name << ", " << hand.name << ": expected the tip at " << hand.expected
                << "°, got " << tip.degrees << "° (pixel " << tip.x << ", " << tip.y << ")";
            EXPECT_NEAR(tip.distance, hand.reach, kReachTolerance)
                << c.name << ", " << hand.name << ": the tip's distance from the centre";
        }
    }
}

TEST_F(AltimeterPictures, AtZeroTheLongHandCoversTheNumeralZeroInTheWholePicture) {
    std::map<uint32_t, double> values = {{kAltitude, 0}, {kUnits, kMetres}};
    Picture whole = gauge.Show(values);
    Picture long_hand = gauge.ShowOnly(kLongHand, values);
    // The numeral 0 stands 97 px above the centre; the long hand runs over it to the ticks.
    int covered = 0, differs = 0;
    for (int y = 154 - 97 - 11; y <= 154 - 97 + 11; ++y) {
        if (long_hand.argb(154, y).a != 255) continue;
        ++covered;
        differs += whole.at(154, y) != long_hand.at(154, y);
    }
    EXPECT_GE(covered, 20) << "expected the long hand to cover the numeral 0's column";
    EXPECT_EQ(differs, 0) << "the whole picture must show the long hand on top of the numeral";
}

// The picture of the whole gauge is its elements drawn one over the other in link order.
TEST_F(AltimeterPictures, WholePictureIsTheElementsLaidInLinkOrder) {
    std::map<uint32_t, double> values = {{kAltitude, 2500}, {kUnits, kMetres}, {kPressure, 16212}};
    Picture whole = gauge.Show(values);
    Picture laid = gauge.ShowOnly(kFace, values);
    for (size_t index : {kAltitudeReadout, kPressureReadout, kShortHand, kLongHand})
        laid = Over(gauge.ShowOnly(index, values), laid);
    int worst = 0, worst_x = 0, worst_y = 0;
    for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x < whole.width; ++x) {
            Argb a = whole.argb(x, y), b = laid.argb(x, y);
            int gap = std::max({std::abs(a.a - b.a), std::abs(a.r - b.r), std::abs(a.g - b.g),
                                std::abs(a.b - b.b)});
            if (gap > worst) worst = gap, worst_x = x, worst_y = y;
        }
    EXPECT_LE(worst, 2) << "largest difference at pixel (" << worst_x << ", " << worst_y
                        << "): whole 0x" << std::hex << whole.at(worst_x, worst_y) << ", laid 0x"
                        << laid.at(worst_x, worst_y);
}

// The face's bitmap, read from the module's resources without the host: its palette indices.
struct RawBitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> index;  // top row first
    RGBQUAD palette[256] = {};
};

RawBitmap ReadRawBitmap(HMODULE module, int id) {
    RawBitmap raw;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));  // RT_BITMAP
    if (!found) return raw;
    auto* info = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
    if (info->biBitCount != 8 || info->biCompression != BI_RGB) return raw;
    int colours = info->biClrUsed ? int(info->biClrUsed) : 256;
    auto* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const char*>(info) + info->biSize);
    std::copy(palette, palette + colours, raw.palette);
    auto* bits = reinterpret_cast<const uint8_t*>(palette + colours);
    raw.width = info->biWidth;
    raw.height = std::abs(info->biHeight);
    int stride = (raw.width + 3) & ~3;
    for (int y = 0; y < raw.height; ++y) {
        int stored = info->biHeight > 0 ? raw.height - 1 - y : y;
        raw.index.insert(raw.index.end(), bits + stored * stride, bits + stored * stride + raw.width);
    }
    return raw;
}

TEST_F(AltimeterPictures, FaceIsItsBitmapWithPaletteEntryZeroSeeThrough) {
    RawBitmap face = ReadRawBitmap(gauge.handle(), 4096);
    ASSERT_EQ(face.width, 308) << "expected the face as an 8-bit bitmap of 308 x 308";
    Picture drawn = gauge.ShowOnly(kFace, {});
    ASSERT_EQ(drawn.width, face.width);
    ASSERT_EQ(drawn.height, face.height);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < face.height; ++y)
        for (int x = 0; x < face.width; ++x) {
            uint8_t index = face.index[size_t(y) * face.width + x];
            const RGBQUAD& c = face.palette[index];
            uint32_t expected = index == 0 ? 0 : Pack({255, c.rgbRed, c.rgbGreen, c.rgbBlue});
            if (drawn.at(x, y) != expected && wrong++ == 0)
                first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") index " +
                        std::to_string(index);
        }
    EXPECT_EQ(wrong, 0) << "pixels drawn differently from the bitmap, the first at " << first;

    // The bezel is black by another palette entry: it must show, black, while the corners do not.
    int bezel = 0, bezel_black = 0;
    for (int degrees = 0; degrees < 360; degrees += 5) {
        double a = degrees * 3.14159265358979323846 / 180;
        int x = int(std::lround(154 + 146 * std::cos(a))), y = int(std::lround(154 + 146 * std::sin(a)));
        ++bezel;
        bezel_black += drawn.at(x, y) == 0xFF000000u;
    }
    EXPECT_EQ(bezel_black, bezel) << "expected the bezel ring 146 px out opaque black all round";
    EXPECT_EQ(drawn.argb(0, 0).a, 0) << "expected the corner outside the bezel see-through";
}

struct ReadoutCase {
    const char* name;
    double altitude;  // metres
    double pressure;  // sixteenths of a millibar
    const char* altitude_text;
    const char* pressure_text;
};

const ReadoutCase kReadoutCases[] = {
    {"0 m at 1013.25 mb", 0, 16212, "    0", "1013"},
    {"2500 m at 1013.5 mb", 2500, 16216, " 2500", "1014"},
    {"10000 m at 950 mb", 10000, 15200, "10000", " 950"},
    {"-100 m at 987.5 mb", -100, 15800, " -100", " 988"},
    {"36874 m at 1234.5 mb", 36874, 19752, "36874", "1235"},
};

// What a text box shows: its pixels relative to the box, and which of them are ink.
struct BoxPixels {
    int width, height;
    std::vector<uint32_t> pixels;
    std::vector<bool> ink;  // differs from the back colour
};

// Whether `boxes`, each showing the matching text in a fixed-pitch font, can be cut into
// equal character cells (pitch `pitch`, starting at column `left`) such that: no ink lies outside
// the cells; a space's cell is blank and any other character's is not; and each character looks
// the same in every cell of every box it is in, and different from every other character.
bool ReadsAs(const std::vector<BoxPixels>& boxes, const std::vector<std::string>& texts, int pitch,
             int left) {
    std::map<char, std::vector<uint32_t>> looks;
    for (size_t b = 0; b < boxes.size(); ++b) {
        const BoxPixels& box = boxes[b];
        const std::string& text = texts[b];
        int right = left + pitch * int(text.size());
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x)
                if (box.ink[size_t(y) * box.width + x] && (x < left || x >= right)) return false;
        for (size_t i = 0; i < text.size(); ++i) {
            std::vector<uint32_t> cell;
            bool inked = false;
            for (int y = 0; y < box.height; ++y)
                for (int x = left + int(i) * pitch; x < left + int(i + 1) * pitch; ++x) {
                    cell.push_back(box.pixels[size_t(y) * box.width + x]);
                    inked = inked || box.ink[size_t(y) * box.width + x];
                }
            if (inked != (text[i] != ' ')) return false;
            auto [seen, fresh] = looks.emplace(text[i], cell);
            if (!fresh && seen->second != cell) return false;
        }
    }
    for (auto a = looks.begin(); a != looks.end(); ++a)
        for (auto b = std::next(a); b != looks.end(); ++b)
            if (a->second == b->second) return false;
    return true;
}

TEST_F(AltimeterPictures, ReadoutWindowsShowTheCharactersTheCallbacksWrote) {
    for (size_t readout : {kAltitudeReadout, kPressureReadout}) {
        const auto& record = *reinterpret_cast<const StringElement*>(gauge.element(readout));
        const char* which = readout == kAltitudeReadout ? "altitude readout" : "pressure readout";
        const PixelPair at = record.header.position, size = {record.box.width, record.box.height};
        const uint32_t back = OpaqueFromColorRef(record.back_color);
        const uint32_t fore = OpaqueFromColorRef(record.fore_color);
        std::vector<BoxPixels> boxes;
        std::vector<std::string> texts;
        for (const ReadoutCase& c : kReadoutCases) {
            std::map<uint32_t, double> values = {
                {kAltitude, c.altitude}, {kUnits, kMetres}, {kPressure, c.pressure}};
            Picture drawn = gauge.ShowOnly(readout, values);
            std::string wrote = gauge.state(readout).text.data();
            std::string expected = readout == kAltitudeReadout ? c.altitude_text : c.pressure_text;
            ASSERT_EQ(wrote, expected) << c.name << ": the " << which << "'s callback wrote";

            BoxPixels box = {size.x, size.y, {}, {}};
            bool has_fore = false;
            int outside_box = 0;
            for (int y = 0; y < drawn.height; ++y)
                for (int x = 0; x < drawn.width; ++x) {
                    bool inside = x >= at.x && x < at.x + size.x && y >= at.y && y < at.y + size.y;
                    if (!inside) {
                        outside_box += drawn.argb(x, y).a != 0;
                        continue;
                    }
                    box.pixels.push_back(drawn.at(x, y));
                    box.ink.push_back(drawn.at(x, y) != back);
                    has_fore = has_fore || drawn.at(x, y) == fore;
                }
            EXPECT_EQ(outside_box, 0) << c.name << ": the " << which << " drew outside its box";
            EXPECT_TRUE(has_fore) << c.name << ": no pixel of the " << which
                                  << " has the fore colour";
            for (size_t i = 0; i < box.pixels.size(); ++i)
                if (!box.ink[i]) ASSERT_EQ(box.pixels[i] >> 24, 0xFFu) << which << ": box not opaque";
            boxes.push_back(std::move(box));
            texts.push_back(expected);
        }
        int count = int(record.char_count);
        bool reads = false;
        for (int pitch = 2; pitch * count <= size.x && !reads; ++pitch)
            for (int left = 0; left + pitch * count <= size.x && !reads; ++left)
                reads = ReadsAs(boxes, texts, pitch, left);
        std::string all;
        for (const std::string& text : texts) all += "\"" + text + "\" ";
        EXPECT_TRUE(reads) << "the " << which << " pictures cannot be read as " << all
                           << "in one row of fixed-pitch cells";
    }
}

}  // namespace
