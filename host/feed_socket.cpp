/*
 * Turns a text such as udp:5500 into an IPv4 address and port, binds a UDP socket there and drains
 * its datagrams into a FeedState. ParseFeedAddress fills the FeedAddress that Open binds; Poll
 * then passes on what has arrived and returns without waiting for more. Until Open succeeds,
 * socket_ equals INVALID_SOCKET, so NotifyOnArrival returns false and Poll returns 0.
 */
#include "feed_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <vector>

#include "variable_setting.h"

std::string FeedAddress::Text() const { return "udp:" + address + ":" + std::to_string(port); }

bool ParseFeedAddress(const std::string& text, FeedAddress& address, std::string& error) {
    // Back to the defaults first, so a text that gives only a port keeps 127.0.0.1. A failed parse
    // may leave `address` changed.
    address = {};
    const std::string prefix = "udp:";
    if (text.compare(0, prefix.size(), prefix) != 0) {
        error = "'" + text + "': expected udp:PORT or udp:ADDRESS:PORT";
        return false;
    }
    std::string rest = text.substr(prefix.size());
    size_t colon = rest.rfind(':');
    std::string port_text = colon == std::string::npos ? rest : rest.substr(colon + 1);
    if (colon != std::string::npos) {
        address.address = rest.substr(0, colon);
        // inet_pton reads dotted numbers and looks up no names, so this one name is replaced
        // before the check.
        if (address.address == "localhost") address.address = "127.0.0.1";
        in_addr parsed{};
        if (inet_pton(AF_INET, address.address.c_str(), &parsed) != 1) {
            error = "'" + text + "': '" + address.address +
                    "' is not an IPv4 address (write e.g. 127.0.0.1)";
            return false;
        }
    }
    uint32_t port = 0;
    if (!ParseToken(port_text, port) || port < 1 || port > 65535) {
        error = "'" + text + "': the port must be a whole number from 1 to 65535";
        return false;
    }
    // Narrowed only after the range check; otherwise 65537 would wrap to port 1.
    address.port = uint16_t(port);
    return true;
}

namespace {

std::string SocketError(int code) {
    switch (code) {
        case WSAEADDRINUSE: return "the port is in use by another program";
        case WSAEADDRNOTAVAIL: return "the address is not one of this machine's";
        case WSAEACCES: return "access to the port was refused";
        default: return "Winsock error " + std::to_string(code);
    }
}

}  // namespace

FeedSocket::~FeedSocket() {
    if (socket_ != uintptr_t(INVALID_SOCKET)) closesocket(SOCKET(socket_));
    if (started_) WSACleanup();
}

bool FeedSocket::open() const { return socket_ != uintptr_t(INVALID_SOCKET); }

bool FeedSocket::Open(const FeedAddress& address, std::string& error) {
    if (!started_) {
        WSADATA data;
        // WSAStartup returns its error code itself; WSAGetLastError cannot be asked before Winsock
        // has started.
        if (int code = WSAStartup(MAKEWORD(2, 2), &data)) {
            error = "cannot start Winsock: " + SocketError(code);
            return false;
        }
        // Stays set if a later step fails, so another Open does not start Winsock twice and the
        // destructor's one WSACleanup balances it.
        started_ = true;
    }
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        error = "cannot make a UDP socket: " + SocketError(WSAGetLastError());
        return false;
    }
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(address.port);
    inet_pton(AF_INET, address.address.c_str(), &where.sin_addr);
    // Room for a burst: what one poll leaves waits here rather than being lost.
    int buffer = 1 << 20;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
    u_long nonblocking = 1;
    if (bind(s, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
        ioctlsocket(s, FIONBIO, &nonblocking) != 0) {
        // The message is built before closesocket, which could replace the last error.
        error = "cannot listen on " + address.Text() + ": " + SocketError(WSAGetLastError());
        closesocket(s);
        return false;
    }
    socket_ = uintptr_t(s);
    return true;
}

bool FeedSocket::NotifyOnArrival(void* window, unsigned message) {
    // After posting FD_READ, Winsock posts no other until recv is called, so the window must
    // answer the message with a Poll.
    return open() && WSAAsyncSelect(SOCKET(socket_), HWND(window), message, FD_READ) == 0;
}

int FeedSocket::Poll(FeedState& feed, double now) {
    if (!open()) return 0;
    // One byte more than a datagram may hold: a datagram that fills it is oversized.
    static thread_local std::vector<char> buffer(kMaxDatagramBytes + 1);
    int taken = 0;
    // Oversized datagrams and connection resets use up a turn too, which bounds the loop and puts
    // them in the returned count.
    for (; taken < kDatagramsPerPoll; ++taken) {
        int size = recv(SOCKET(socket_), buffer.data(), int(buffer.size()), 0);
        if (size == SOCKET_ERROR) {
            int code = WSAGetLastError();
            if (code == WSAEMSGSIZE) {  // larger than the buffer: the rest of it is discarded
                feed.TakeOversized(now);
                continue;
            }
            // WSAEWOULDBLOCK: nothing more has arrived. WSAECONNRESET: an earlier send from this
            // port was refused somewhere; neither ends the feed.
            if (code == WSAECONNRESET) continue;
            break;
        }
        // A size of 0 is an empty datagram, not an end of stream. The view points into the reused
        // buffer, so its bytes last only until the next recv.
        feed.TakeDatagram(std::string_view(buffer.data(), size_t(size)), now);
    }
    if (taken == kDatagramsPerPoll) {
        // Whether more is waiting, without taking it.
        u_long waiting = 0;
        if (ioctlsocket(SOCKET(socket_), FIONREAD, &waiting) == 0 && waiting > 0) feed.CountBurst();
    }
    return taken;
}
