// The workbench's live feed (--feed udp:PORT): the socket polled on the window's timer and as datagrams arrive, the values
// it brings applied as a playing scenario's are, and one line of status with the feed's counts and
// "STALE" while the sender is silent. The window calls Poll() on its timer and shows StatusText().
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "feed.h"
#include "feed_socket.h"

class FeedLink {
public:
    // Listens at `address` (already checked by the options); a failure to listen is kept for the
    // status line, and the window goes on without a feed.
    explicit FeedLink(const FeedAddress& address);

    // `message` posted to `window` as datagrams arrive: the window polls then too.
    void NotifyOnArrival(void* window, unsigned message) { socket_.NotifyOnArrival(window, message); }
    // The tokens the gauge reads: values for any other are counted and dropped.
    void SetTokensRead(std::set<uint32_t> tokens) { tokens_ = std::move(tokens); }
    // Takes what has arrived (a bounded number of datagrams) and marks a silent feed stale. True
    // when the values changed, which are then copied into `values`.
    bool Poll(double now, std::map<uint32_t, double>& values);
    // Whether the status line should be shown anew: the state changed, or its counts did and a
    // quarter of a second has passed since it was last shown.
    bool StatusDue(double now);
    std::string StatusText() const;
    const FeedState& state() const { return state_; }

private:
    FeedAddress address_;
    FeedSocket socket_;
    FeedState state_;
    std::set<uint32_t> tokens_;
    std::string problem_;  // why it does not listen, or ""
    FeedCounts shown_counts_;
    bool shown_stale_ = false;
    double shown_at_ = -1;
};
