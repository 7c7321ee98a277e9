/*
 * Keeps a position between a scenario's start and end. Play notes a position and a clock reading,
 * and Tick works out the new position from those two, not from the Tick before, so rounding errors
 * do not add up.
 */
#include "scenario_player.h"

#include <algorithm>

bool ScenarioPlayer::Open(const std::string& path, std::string& error) {
    Scenario scenario;
    if (!LoadScenario(path, scenario, error)) return false;
    scenario_ = std::move(scenario);
    path_ = path;
    playing_ = false;
    position_ = scenario_.start();
    return true;
}

void ScenarioPlayer::Play(double now) {
    if (!open()) return;
    if (position_ >= scenario_.end()) position_ = scenario_.start();
    playing_ = true;
    played_from_ = position_;
    clock_from_ = now;
}

void ScenarioPlayer::Pause() { playing_ = false; }

void ScenarioPlayer::Seek(double seconds) {
    if (!open()) return;
    position_ = std::clamp(seconds, scenario_.start(), scenario_.end());
    played_from_ = position_;
}

bool ScenarioPlayer::Tick(double now) {
    if (!playing_) return false;
    double was = position_;
    // Played from 2 at clock 10, a Tick at 13.5 gives 5.5, or the end if that is less.
    position_ = std::min(played_from_ + (now - clock_from_), scenario_.end());
    if (position_ >= scenario_.end()) playing_ = false;
    return position_ != was;
}
