// A test sender on loopback: datagrams to a port of 127.0.0.1, as a simulator's feed sends them.
#pragma once

#include <cstdint>
#include <string>

class UdpSender {
public:
    explicit UdpSender(uint16_t port);
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    void Send(const std::string& bytes) const;

private:
    uintptr_t socket_;
    uint16_t port_;
};

// A UDP port of 127.0.0.1 that nothing listens on now, from `first` up; 0 when none is free.
uint16_t FreeUdpPort(uint16_t first);
