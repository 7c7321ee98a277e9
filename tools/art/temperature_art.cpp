#include "temperature_art.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "charcoal_grain.h"
#include "grain_noise.h"
#include "temperature_geometry.h"

namespace art::temperature {
namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;

// Coverage of the white marks is kept in this many steps; the steps that occur on each tone
// become palette entries, and the speckle shades take the rest of the palette.
constexpr int kCoverageLevels = 64;

// The ragged tone line wanders about the straight line between its two rim points: a slow wave
// and a quick one, each this many pixels at most, over about this many pixels of the line.
constexpr double kSlowWaveAmplitude = 2.6, kSlowWaveLength = 11.0;
constexpr double kQuickWaveAmplitude = 1.3, kQuickWaveLength = 3.0;

constexpr std::uint64_t kSlowWaveSeed = 0x7e3a1, kQuickWaveSeed = 0x51c07;

enum class Tone { kOutside, kCharcoal, kSlate };

Tone tone_at(int x, int y) {
  if (std::hypot(x - kDiscCentreX, y - kDiscCentreY) > kDiscRadius) return Tone::kOutside;
  const double lx = kToneLineEndX - kToneLineStartX, ly = kToneLineEndY - kToneLineStartY;
  const double length = std::hypot(lx, ly);
  const double ux = lx / length, uy = ly / length;  // along the line
  const double nx = uy, ny = -ux;                   // across it, towards the top left
  const double px = x - kToneLineStartX, py = y - kToneLineStartY;
  const double along = px * ux + py * uy;
  const double across = px * nx + py * ny;
  const double ragged = kSlowWaveAmplitude * value_noise(along / kSlowWaveLength, kSlowWaveSeed) +
                        kQuickWaveAmplitude * value_noise(along / kQuickWaveLength, kQuickWaveSeed);
  return across > ragged ? Tone::kCharcoal : Tone::kSlate;
}

// Ticks, numerals and legend as coverage, 0 to kCoverageLevels per pixel.
std::vector<int> mark_levels(const Typeface& typeface) {
  CoverageCanvas canvas(kFaceWidth, kFaceHeight);
  cairo_t* cr = canvas.context();
  for (int i = 0; i < kTickCount; ++i) {
    cairo_save(cr);
    cairo_translate(cr, kDiscCentreX, kDiscCentreY);
    cairo_rotate(cr, (kFirstTickDegrees + i * kTickStepDegrees) * kDegrees);
    cairo_rectangle(cr, kTickInnerRadius, -kTickWidth / 2, kTickOuterRadius - kTickInnerRadius,
                    kTickWidth);
    cairo_restore(cr);
  }
  for (const Numeral& numeral : kNumerals) {
    add_text_filling(cr, typeface, std::string(numeral.text),
                     {numeral.cx - kNumeralWidth / 2, numeral.cy - kNumeralHeight / 2,
                      numeral.cx + kNumeralWidth / 2, numeral.cy + kNumeralHeight / 2});
  }
  add_text_filling(cr, typeface, std::string(kLegend),
                   pixel_span_box(kLegendX0, kLegendY0, kLegendX1, kLegendY1));
  cairo_fill(cr);
  std::vector<int> levels;
  for (float c : canvas.coverage())
    levels.push_back(static_cast<int>(std::lround(c * kCoverageLevels)));
  return levels;
}

Rgb blend(Rgb base, Rgb top, int level) {
  auto channel = [level](int b, int t) {
    return static_cast<std::uint8_t>(std::lround(b + double(t - b) * level / kCoverageLevels));
  };
  return {channel(base.red, top.red), channel(base.green, top.green), channel(base.blue, top.blue)};
}

bool less_bright(const Rgb& a, const Rgb& b) {
  const int la = 299 * a.red + 587 * a.green + 114 * a.blue;
  const int lb = 299 * b.red + 587 * b.green + 114 * b.blue;
  if (la != lb) return la < lb;
  return std::tie(a.red, a.green, a.blue) < std::tie(b.red, b.green, b.blue);
}

struct RgbOrder {
  bool operator()(const Rgb& a, const Rgb& b) const {
    return std::tie(a.red, a.green, a.blue) < std::tie(b.red, b.green, b.blue);
  }
};

}  // namespace

Palette needle_palette() {
  Palette palette;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    palette[i] = {v, v, v};
  }
  palette[kCounterweightEntry] = {16, 0, 8};
  return palette;
}

IndexedBitmap draw_face(const Typeface& typeface) {
  const std::vector<int> levels = mark_levels(typeface);
  std::vector<Tone> tones;
  for (int y = 0; y < kFaceHeight; ++y)
    for (int x = 0; x < kFaceWidth; ++x) tones.push_back(tone_at(x, y));

  // Every colour but the speckle, with the marks blended over the plain tone beneath them.
  std::vector<Rgb> colours(tones.size(), kKeyBlack);
  std::vector<std::size_t> speckled;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    if (tones[i] == Tone::kOutside) continue;
    const Rgb base = tones[i] == Tone::kCharcoal ? kCharcoal : kSlate;
    if (tones[i] == Tone::kCharcoal && levels[i] == 0) speckled.push_back(i);
    colours[i] = blend(base, kMarkWhite, levels[i]);
  }
  std::map<Rgb, int, RgbOrder> in_use;
  for (std::size_t i = 0; i < colours.size(); ++i)
    if (!(tones[i] == Tone::kCharcoal && levels[i] == 0)) in_use[colours[i]] = 0;

  // The speckle fills the palette up to 256 entries.
  if (in_use.size() >= 256) throw std::logic_error("temperature face: too many mark colours");
  const CharcoalSpeckle speckle(kCharcoal, 256 - in_use.size(),
                                [&](const Rgb& c) { return in_use.contains(c); });
  for (std::size_t i : speckled) {
    colours[i] = speckle.at(static_cast<int>(i % kFaceWidth), static_cast<int>(i / kFaceWidth));
    in_use[colours[i]] = 0;
  }
  if (in_use.size() != 256)
    throw std::logic_error("temperature face: " + std::to_string(in_use.size()) +
                           " colours in use, the palette needs all 256");

  // Pure black first, the rest from dark to light, so the mark white comes last.
  std::vector<Rgb> order;
  for (const auto& [colour, unused] : in_use) order.push_back(colour);
  std::sort(order.begin(), order.end(), less_bright);
  if (!(order.front() == kKeyBlack) || !(order.back() == kMarkWhite))
    throw std::logic_error("temperature face: palette must run from black to the mark white");

  IndexedBitmap face(kFaceWidth, kFaceHeight);
  for (std::size_t entry = 0; entry < order.size(); ++entry) {
    face.palette[entry] = order[entry];
    in_use[order[entry]] = static_cast<int>(entry);
  }
  for (std::size_t i = 0; i < colours.size(); ++i)
    face.pixels[i] = static_cast<std::uint8_t>(in_use[colours[i]]);
  return face;
}

IndexedBitmap draw_main_needle() {
  IndexedBitmap needle(kMainNeedleWidth, kMainNeedleHeight, kNeedleKeyEntry);
  needle.palette = needle_palette();
  const int last_row = kMainNeedleHeight - 1;
  for (int y = 0; y < kMainNeedleHeight; ++y) {
    // The point: straight edges from the tip back to the first and last rows' ends.
    int end = kTipColumn;
    if (y < kMainNeedleMiddleRow)
      end = static_cast<int>(
          std::lround(kTopRowEnd + double(kTipColumn - kTopRowEnd) * y / kMainNeedleMiddleRow));
    else if (y > kMainNeedleMiddleRow)
      end = static_cast<int>(
          std::lround(kBottomRowEnd + double(kTipColumn - kBottomRowEnd) * (last_row - y) /
                                          (last_row - kMainNeedleMiddleRow)));
    for (int x = 0; x <= end; ++x)
      needle.at(x, y) = x <= kCounterweightEnd ? kCounterweightEntry : kPointerEntry;
  }
  return needle;
}

IndexedBitmap draw_second_needle() {
  IndexedBitmap needle(kSecondNeedleWidth, kSecondNeedleHeight, kNeedleKeyEntry);
  needle.palette = needle_palette();
  return needle;
}

}  // namespace art::temperature
