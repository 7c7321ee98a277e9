/*
 * Pumps the socket into the feed state on each poll, and says when the values or the status line
 * need taking up again.
 */
#include "feed_link.h"

// The filter looks in tokens_ at each call, so a set given later applies without rebuilding
// state_.
FeedLink::FeedLink(const FeedAddress& address)
    : address_(address), state_([this](uint32_t token) { return tokens_.count(token) != 0; }) {
    if (!socket_.Open(address_, problem_)) problem_ = "not listening: " + problem_;
}

bool FeedLink::Poll(double now, std::map<uint32_t, double>& values) {
    socket_.Poll(state_, now);
    state_.CheckStale(now);
    if (!state_.TakeChanged()) return false;
    // Merged in: tokens the feed has not sent keep the caller's values.
    for (const auto& [token, value] : state_.values()) values[token] = value;
    return true;
}

bool FeedLink::StatusDue(double now) {
    // The negative start of shown_at_ makes the first call due.
    bool state_changed = shown_at_ < 0 || state_.stale() != shown_stale_;
    bool counts_changed = !(state_.counts() == shown_counts_);
    if (!state_changed && !(counts_changed && now - shown_at_ >= 0.25)) return false;
    shown_counts_ = state_.counts();
    shown_stale_ = state_.stale();
    shown_at_ = now;
    return true;
}

std::string FeedLink::StatusText() const {
    if (!problem_.empty()) return "feed " + address_.Text() + ": " + problem_;
    return FeedStatusText(address_.Text(), state_);
}
