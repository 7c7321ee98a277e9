// A live feed of host variable values: datagrams of scenario lines (scenario.h), "SECONDS
// TOKEN=VALUE [TOKEN=VALUE]...", each ended by a line end, sent by a simulator as it flies. A feed
// is a scenario that arrives as it happens, so it is read by the scenario's own line parser.
//
// Nothing a feed sends is trusted. What it does to the values, and what it is counted as:
//   a line that does not parse               refused whole                      bad_lines
//   a number beyond a double's range          refused whole                      beyond_range
//   a value that is NaN or an infinity        that value dropped, the rest kept  not_finite
//   a token no gauge reads                    that value dropped, the rest kept  unread_tokens
//   a datagram without a line end at its end  its unended last line dropped      cut_short
//   a datagram over kMaxDatagramBytes         dropped whole                      oversized
//   a line not after the newest one applied   refused whole                      out_of_order
//   a sender silent for kStaleSeconds         the values held, marked stale      stale
// After a stale spell the next line starts the order anew, so that a simulator that was restarted
// (its clock back at zero) is followed again. A poll of the socket takes a bounded number of
// datagrams (feed_socket.h); one that leaves some for the next poll is counted in bursts.
// This file is the feed's logic alone, with no socket, so that tests can hand it datagrams.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "scenario.h"

constexpr size_t kMaxDatagramBytes = 4096;
constexpr double kStaleSeconds = 1.0;

struct FeedCounts {
    uint64_t datagrams = 0;      // every datagram received, good or bad
    uint64_t lines = 0;          // lines applied
    uint64_t bad_lines = 0;
    uint64_t beyond_range = 0;
    uint64_t not_finite = 0;
    uint64_t unread_tokens = 0;
    uint64_t cut_short = 0;
    uint64_t oversized = 0;
    uint64_t out_of_order = 0;
    uint64_t bursts = 0;
    uint64_t stale = 0;          // times the feed fell silent
    uint64_t restarts = 0;       // times a line after a stale spell started the order anew

    bool operator==(const FeedCounts&) const = default;
};

class FeedState {
public:
    // `is_read` says whether a gauge reads a token; without it every token is kept.
    using TokenFilter = std::function<bool(uint32_t)>;
    explicit FeedState(TokenFilter is_read = {});
    void SetFilter(TokenFilter is_read) { is_read_ = std::move(is_read); }

    // One datagram's bytes, received at `now` (seconds on any steady clock).
    void TakeDatagram(std::string_view bytes, double now);
    // A datagram larger than kMaxDatagramBytes, whose bytes were not kept.
    void TakeOversized(double now);
    // A poll that left datagrams waiting for the next.
    void CountBurst() { ++counts_.bursts; }
    // Marks the feed stale once no line has been applied for kStaleSeconds; true when it became so.
    bool CheckStale(double now);

    bool stale() const { return stale_; }
    bool started() const { return started_; }
    double newest_time() const { return newest_; }
    const FeedCounts& counts() const { return counts_; }
    // The newest value of every token a line has set.
    const std::map<uint32_t, double>& values() const { return values_; }
    // Whether values() changed since the last call.
    bool TakeChanged();
    // The last line refused and why, for the status ("" before any).
    const std::string& last_problem() const { return last_problem_; }

    // Called with each line as applied: its time and the values kept from it.
    std::function<void(const ScenarioLine&)> on_line;

private:
    void TakeLine(const std::string& text, double now);
    void Refuse(uint64_t& count, const std::string& text, const std::string& why);

    TokenFilter is_read_;
    std::map<uint32_t, double> values_;
    FeedCounts counts_;
    bool started_ = false;   // a line has been applied
    bool stale_ = false;
    bool changed_ = false;
    double newest_ = 0;      // the time of the newest line applied
    double last_line_at_ = 0;
    std::string last_problem_;
};

// The feed's status in one line: where it listens, the lines applied, each kind of refusal that
// has happened with its count, and "stale" while it is.
std::string FeedStatusText(const std::string& source, const FeedState& feed);
