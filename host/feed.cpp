/*
 * Turns received datagrams into a map of current values and counts what was refused. TakeDatagram
 * splits the bytes into lines, and TakeLine parses each, checks its time against the newest
 * applied, filters its values and stores the rest. CheckStale has to be called regularly, because
 * only it marks a silence, and that mark lets TakeLine accept an earlier time again. Callers pass
 * `now` from one steady clock, which is separate from the times written in the lines.
 */
#include "feed.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A refused line as shown in the status: short, and only printable bytes, whatever was sent.
std::string Shown(const std::string& text) {
    constexpr size_t kShown = 48;
    std::string shown;
    // Bytes from 0x80 up become '?' whether char is signed or not: they are either negative or
    // above 0x7F.
    for (char c : text.substr(0, kShown)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (text.size() > kShown) shown += "...";
    return shown;
}

}  // namespace

FeedState::FeedState(TokenFilter is_read) : is_read_(std::move(is_read)) {}

void FeedState::TakeDatagram(std::string_view bytes, double now) {
    // Returns before the datagram is counted, as TakeOversized counts it itself.
    if (bytes.size() > kMaxDatagramBytes) return TakeOversized(now);
    ++counts_.datagrams;
    size_t start = 0;
    while (start < bytes.size()) {
        // Lines are applied as they are found, so whole lines ahead of a cut one still take
        // effect.
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            // The sender ends every line; one without its end was cut short on the way.
            ++counts_.cut_short;
            last_problem_ = "a datagram cut short: '" + Shown(std::string(bytes.substr(start))) + "'";
            return;
        }
        TakeLine(std::string(bytes.substr(start, end - start)), now);
        start = end + 1;
    }
}

void FeedState::TakeOversized(double) {
    ++counts_.datagrams;
    ++counts_.oversized;
    last_problem_ = "a datagram over " + std::to_string(kMaxDatagramBytes) + " bytes, dropped";
}

void FeedState::Refuse(uint64_t& count, const std::string& text, const std::string& why) {
    ++count;
    last_problem_ = "'" + Shown(text) + "': " + why;
}

void FeedState::TakeLine(const std::string& text, double now) {
    ScenarioLine line;
    std::string why;
    switch (ParseScenarioLine(text, line, why)) {
        case LineParse::kBlank:
            return;
        case LineParse::kBad:
            return Refuse(counts_.bad_lines, text, why);
        case LineParse::kBeyondRange:
            return Refuse(counts_.beyond_range, text, why);
        case LineParse::kLine:
            break;
    }
    // An equal time is refused too, so a datagram delivered twice is applied once. With 12.5 as
    // the newest, 12.5 and 12.4 are refused and 12.6 passes.
    if (started_ && !(line.seconds > newest_)) {
        if (!stale_) {
            char what[96];
            std::snprintf(what, sizeof what, "not after %.17g, the newest applied", newest_);
            return Refuse(counts_.out_of_order, text, what);
        }
        // Counted only when the time is not later; a sender that resumes after a silence with a
        // later time simply carries on.
        ++counts_.restarts;  // the sender was silent and starts again, its clock set back
    }
    ScenarioLine kept;
    kept.seconds = line.seconds;
    for (const auto& [token, value] : line.settings) {
        if (!std::isfinite(value)) {
            Refuse(counts_.not_finite, text, "token " + std::to_string(token) + " is not finite");
            continue;
        }
        if (is_read_ && !is_read_(token)) {
            ++counts_.unread_tokens;  // not a fault: a simulator sends what every gauge may read
            continue;
        }
        kept.settings.emplace(token, value);
    }
    // Reached even if every value was dropped: the line still counts as applied, moves the newest
    // time on and ends a stale spell.
    started_ = true;
    stale_ = false;
    newest_ = line.seconds;
    last_line_at_ = now;
    ++counts_.lines;
    for (const auto& [token, value] : kept.settings) {
        auto [at, added] = values_.emplace(token, value);
        // 0.0 and -0.0 compare equal, so the sign is compared as well and a switch between them is
        // a change. NaN cannot get here, having been dropped above.
        if (!added && !(at->second == value && std::signbit(at->second) == std::signbit(value)))
            at->second = value, changed_ = true;
        changed_ |= added;
    }
    // Called last, so that the callback finds values() and newest_time() already up to date.
    if (on_line) on_line(kept);
}

// True once for each silence, and not before a first line. Refused lines do not reset the clock,
// so a sender of nothing but bad lines goes stale as well.
bool FeedState::CheckStale(double now) {
    if (!started_ || stale_ || now - last_line_at_ < kStaleSeconds) return false;
    stale_ = true;
    ++counts_.stale;
    return true;
}

// Reading clears the flag, so only one caller can rely on it.
bool FeedState::TakeChanged() {
    bool changed = changed_;
    changed_ = false;
    return changed;
}

std::string FeedStatusText(const std::string& source, const FeedState& feed) {
    const FeedCounts& c = feed.counts();
    std::string text = "feed " + source + ": ";
    if (!feed.started()) {
        text += "waiting for the first line";
        if (c.datagrams) text += " (" + std::to_string(c.datagrams) + " datagrams refused)";
    } else {
        text += std::to_string(c.lines) + " lines applied";
    }
    struct Kind {
        uint64_t count;
        const char* what;
    };
    const Kind kinds[] = {
        {c.bad_lines, "bad"},           {c.beyond_range, "beyond range"},
        {c.not_finite, "not finite"},   {c.unread_tokens, "unread tokens"},
        {c.cut_short, "cut short"},     {c.oversized, "oversized"},
        {c.out_of_order, "out of order"}, {c.bursts, "bursts"},
        {c.stale, "silences"},          {c.restarts, "restarts"},
    };
    for (const Kind& kind : kinds)
        if (kind.count) text += ", " + std::to_string(kind.count) + " " + kind.what;
    if (feed.stale()) text += "; STALE: values held";
    return text;
}
