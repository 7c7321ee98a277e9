// FlightGear's property server (its --telnet interface) as the flight test talks to it: a TCP
// connection on 127.0.0.1 in its "data" mode, where each get is answered by one line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PropertyClient {
public:
    PropertyClient() = default;
    ~PropertyClient();
    PropertyClient(const PropertyClient&) = delete;
    PropertyClient& operator=(const PropertyClient&) = delete;

    // Connects, trying again until `seconds` have passed (FlightGear takes a while to start).
    bool Connect(uint16_t port, double seconds);
    // The property's value as FlightGear writes it; "" when it answered nothing in time.
    std::string Get(const std::string& path);
    double Number(const std::string& path);
    // Several properties asked for in one request, so that FlightGear answers them all from one
    // frame; NaN for any it did not answer.
    std::vector<double> Numbers(const std::vector<std::string>& paths);
    void Set(const std::string& path, const std::string& value);

private:
    bool ReadLine(std::string& line);
    uintptr_t socket_ = ~uintptr_t(0);
    uint16_t port_ = 0;
    std::string pending_;
};
