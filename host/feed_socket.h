// The feed's socket: a UDP port listened on with Winsock, polled without blocking, each datagram
// handed to a FeedState (feed.h). It listens on 127.0.0.1 unless another address is named, so that
// nothing off this machine can reach the gauges by default.
#pragma once

#include <cstdint>
#include <string>

#include "feed.h"

// Where a feed listens: "udp:PORT" (on 127.0.0.1) or "udp:ADDRESS:PORT", ADDRESS an IPv4 address
// in dotted form or "localhost".
struct FeedAddress {
    std::string address = "127.0.0.1";
    uint16_t port = 0;
    std::string Text() const;  // "udp:127.0.0.1:5500"
};
bool ParseFeedAddress(const std::string& text, FeedAddress& address, std::string& error);

// At most this many datagrams are taken in one poll, so that a burst of thousands costs a window
// only a bounded time per poll; what is left waits in the socket's buffer for the next poll.
constexpr int kDatagramsPerPoll = 200;

class FeedSocket {
public:
    FeedSocket() = default;
    ~FeedSocket();
    FeedSocket(const FeedSocket&) = delete;
    FeedSocket& operator=(const FeedSocket&) = delete;

    // Binds the port; false with `error` naming the address and why (in use, not this machine's).
    bool Open(const FeedAddress& address, std::string& error);
    bool open() const;
    // Has Windows post `message` to `window` whenever a datagram arrives, so that the window can
    // poll at once rather than at its timer's next tick (which Windows may round up to 10-16 ms).
    bool NotifyOnArrival(void* window, unsigned message);
    // Takes what has arrived, at most kDatagramsPerPoll datagrams, into `feed`; `now` is the time
    // given to each. Returns how many it took.
    int Poll(FeedState& feed, double now);

private:
    uintptr_t socket_ = ~uintptr_t(0);
    bool started_ = false;  // Winsock started, to be cleaned up
};
