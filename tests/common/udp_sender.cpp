/*
 * Sends datagrams to a loopback port and finds a free port by trying to bind one. The constructor
 * and FreeUdpPort each start Winsock through a function-local static before they open a socket, so
 * repeated calls do not start it again and cleanup waits for program exit.
 */
#include "udp_sender.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return to;
}

struct Winsock {
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

}  // namespace

UdpSender::UdpSender(uint16_t port) : port_(port) {
    static Winsock winsock;
    socket_ = uintptr_t(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
}

UdpSender::~UdpSender() { closesocket(SOCKET(socket_)); }

void UdpSender::Send(const std::string& bytes) const {
    sockaddr_in to = Loopback(port_);
    sendto(SOCKET(socket_), bytes.data(), int(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to),
           sizeof to);
}

uint16_t FreeUdpPort(uint16_t first) {
    static Winsock winsock;
    // The 32-bit counter can pass 65535 without wrapping, so first = 65500 tries at most 36 ports
    // instead of 200.
    for (uint32_t port = first; port < first + 200u && port <= 65535; ++port) {
        SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in at = Loopback(uint16_t(port));
        bool free = bind(probe, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
        closesocket(probe);
        if (free) return uint16_t(port);
    }
    return 0;
}
