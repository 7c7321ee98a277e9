// A scenario's place in time as the workbench plays it: open, play, pause, and scrub. Playing runs
// on the wall clock, so a slow frame makes the picture skip rather than the scenario slow down.
#pragma once

#include <string>

#include "scenario.h"

class ScenarioPlayer {
public:
    // Opens the file; on failure `error` names its line and what is wrong, and the scenario that
    // was open, if any, stays.
    bool Open(const std::string& path, std::string& error);

    bool open() const { return !scenario_.lines.empty(); }
    const Scenario& scenario() const { return scenario_; }
    const std::string& path() const { return path_; }

    double position() const { return position_; }
    bool playing() const { return playing_; }

    // `now` is the wall clock in seconds. Playing from the end starts again from the beginning.
    void Play(double now);
    void Pause();
    // Moves to `seconds`, held to the scenario's start and end.
    void Seek(double seconds);
    // While playing: moves to where the clock says and pauses at the end. True when it moved.
    bool Tick(double now);

private:
    Scenario scenario_;
    std::string path_;
    double position_ = 0;
    bool playing_ = false;
    double played_from_ = 0;  // the position when Play was pressed
    double clock_from_ = 0;   // and the clock then
};
