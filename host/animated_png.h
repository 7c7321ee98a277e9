// Animated PNG (APNG): full colour with alpha, looping forever. Browsers and repository pages play
// it; a viewer that knows only PNG shows its first frame. Frames after the first are stored as the
// smallest rectangle that changed since the frame before, replacing what was there (dispose NONE,
// blend SOURCE), so that a gauge whose hands move is a small file. Compression and checksums are
// zlib's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drawing_picture.h"
#include "gauge_module.h"
#include "scenario.h"

// Frame i shows for delay_num/delay_den seconds: a fraction, so that 1/fps is exact.
struct AnimationFrame {
    Picture picture;
    uint16_t delay_num = 1;
    uint16_t delay_den = 10;
};

// Writes `frames` (at least one, every picture the same size) to `path` so that the file appears
// whole or not at all: to a temporary file beside it first, renamed over it once complete. On
// failure returns false, says why in `error`, and leaves no temporary file and any old `path`.
bool SaveAnimatedPngAtomically(const std::vector<AnimationFrame>& frames, const std::string& path,
                               std::string& error);

// The same writer a frame at a time, so that a long animation never holds more than two pictures.
class AnimatedPngFile {
public:
    AnimatedPngFile();
    ~AnimatedPngFile();  // a file not committed is removed
    AnimatedPngFile(const AnimatedPngFile&) = delete;
    AnimatedPngFile& operator=(const AnimatedPngFile&) = delete;

    // Starts the temporary file for `frame_count` frames of `width` x `height`.
    bool Begin(const std::string& path, int width, int height, uint32_t frame_count,
               std::string& error);
    bool Add(const AnimationFrame& frame, std::string& error);
    // Once every frame is added: completes the file and renames it into place.
    bool Commit(std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The frame delays of a scenario drawn at `fps`: frame k shows until frame k + 1's time, and the
// last frame (the scenario's end) for one second, so that the end state can be read before the
// animation starts over.
std::vector<std::pair<uint16_t, uint16_t>> FrameDelays(const std::vector<double>& times, int fps);

// Draws the scenario with the drawing host: one frame per FrameTimes() entry, each the picture
// gauge-preview draws for ValuesAt(t) (base values from --set first, the scenario's on top), laid
// over `panel` (0xRRGGBB) when given. `progress` may be null. On failure (the gauge cannot be
// drawn, or it faulted) returns false with `error` saying why.
bool DrawScenario(const GaugeModule& module, const GaugeHeader& gauge, const Scenario& scenario,
                  int fps, const std::map<uint32_t, double>& base_values,
                  std::optional<uint32_t> panel, std::vector<AnimationFrame>& frames,
                  std::string& error, const std::function<void(size_t done, size_t total)>& progress);

// The same, handing each frame to `sink` as soon as it is drawn; a sink that returns false stops
// the drawing (its own message in `error`).
bool DrawScenario(const GaugeModule& module, const GaugeHeader& gauge, const Scenario& scenario,
                  int fps, const std::map<uint32_t, double>& base_values,
                  std::optional<uint32_t> panel,
                  const std::function<bool(const AnimationFrame& frame, std::string& error)>& sink,
                  std::string& error, const std::function<void(size_t done, size_t total)>& progress);
