// Which frames the report lists take. A frame drawn for a change by hand, or while a scenario is
// paused or scrubbed, is listed at once, so that the lists always give the frame on screen. While a
// scenario plays, a frame is listed at most once a second: at 60 frames a second a 17-digit result
// would change faster than it can be read, and a result is of use only when it can be read whole.
#pragma once

class ReportPace {
public:
    static constexpr double kPlayingSeconds = 1.0;  // between two frames listed while playing

    // Whether the frame drawn at `now` (in seconds) goes to the lists; `playing` whether a
    // scenario is playing it.
    bool Take(double now, bool playing);

private:
    bool listed_ = false;  // a frame has been listed
    bool playing_ = false; // and it came from a scenario playing
    double last_ = 0;      // when
};
