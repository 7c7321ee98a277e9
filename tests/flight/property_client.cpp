/*
 * Reads and sets FlightGear's properties over a TCP connection to its property server on loopback,
 * one text line per request and per answer. Answers carry no property name and are matched to
 * requests by order alone. So when one fails to come, the connection is dropped and a new one
 * opened, lest a late answer be taken for the next. Connect must have succeeded before anything
 * else is called.
 */
#include "property_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cmath>
#include <cstdlib>

PropertyClient::~PropertyClient() {
    if (socket_ != uintptr_t(INVALID_SOCKET)) closesocket(SOCKET(socket_));
}

bool PropertyClient::Connect(uint16_t port, double seconds) {
    // Winsock is started once per process, on the first call, and the result kept for all clients.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return false;
    port_ = port;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < DWORD(seconds * 1000)) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
            DWORD timeout = 20000;  // FlightGear may be busy loading scenery for a while
            setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
            socket_ = uintptr_t(s);
            // Bytes left from an earlier connection would be read as the answer to the first new
            // request.
            pending_.clear();
            // Data mode makes the server answer with the bare value, without prompt or property
            // name.
            std::string data = "data\r\n";
            send(s, data.data(), int(data.size()), 0);
            return true;
        }
        closesocket(s);
        Sleep(500);
    }
    return false;
}

// One recv may bring part of a line or several, so what follows the first line end waits in
// pending_ for the next call. False means a timeout, an error or a closed connection.
bool PropertyClient::ReadLine(std::string& line) {
    while (true) {
        size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pending_.erase(0, end + 1);
            return true;
        }
        char buffer[1024];
        int got = recv(SOCKET(socket_), buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        pending_.append(buffer, size_t(got));
    }
}

std::string PropertyClient::Get(const std::string& path) {
    std::string request = "get " + path + "\r\n", line;
    send(SOCKET(socket_), request.data(), int(request.size()), 0);
    if (ReadLine(line)) return line;
    // An answer that comes late would answer the next get: start a new connection instead.
    closesocket(SOCKET(socket_));
    // Marked invalid first, so that the destructor does not close the handle again if reconnecting
    // fails.
    socket_ = uintptr_t(INVALID_SOCKET);
    Connect(port_, 30);
    return "";
}

double PropertyClient::Number(const std::string& path) {
    std::string text = Get(path);
    // Text that is no number, such as "true", gives 0 and not NaN.
    return text.empty() ? std::nan("") : std::strtod(text.c_str(), nullptr);
}

std::vector<double> PropertyClient::Numbers(const std::vector<std::string>& paths) {
    std::string request;
    for (const std::string& path : paths) request += "get " + path + "\r\n";
    // All requests go out in one send, so that the values are read as close together as possible.
    send(SOCKET(socket_), request.data(), int(request.size()), 0);
    std::vector<double> values;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string line;
        if (!ReadLine(line)) {
            closesocket(SOCKET(socket_));
            socket_ = uintptr_t(INVALID_SOCKET);
            Connect(port_, 30);
            // The result keeps one entry per path: if the third of four answers fails, two values
            // and two NaN come back.
            values.resize(paths.size(), std::nan(""));
            return values;
        }
        values.push_back(line.empty() ? std::nan("") : std::strtod(line.c_str(), nullptr));
    }
    return values;
}

void PropertyClient::Set(const std::string& path, const std::string& value) {
    std::string request = "set " + path + " " + value + "\r\n";
    // No answer is read here; if one came, the next Get would take it for its own.
    send(SOCKET(socket_), request.data(), int(request.size()), 0);
}
