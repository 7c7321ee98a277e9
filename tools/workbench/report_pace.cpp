#include "report_pace.h"

bool ReportPace::Take(double now, bool playing) {
    // The first frame of a playing stretch is listed at once: what was listed before came from
    // another state (a value set by hand, the paused position).
    bool take = !playing || !listed_ || !playing_ || now - last_ >= kPlayingSeconds;
    if (take) {
        listed_ = true;
        playing_ = playing;
        last_ = now;
    }
    return take;
}
