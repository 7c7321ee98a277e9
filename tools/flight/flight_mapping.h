// The one mapping from FlightGear's quantities to the host's tokens and units (mapping.txt): read,
// applied to property values, and turned into the FlightGear generic protocol file that makes
// FlightGear send exactly the feed's scenario lines. Plain C++, built for Linux (the protocol's
// generator and its tests) and for Windows (the flight test).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct MappedQuantity {
    uint32_t token = 0;
    std::string property;  // a FlightGear property path, or "" for a constant
    double factor = 1;     // value = property * factor + offset; a constant is its offset
    double offset = 0;
    int decimals = 4;
    std::string reason;    // why the factor is what it is
    int line = 0;          // in the file, from 1
};

struct FlightMapping {
    std::string time_property;
    int time_decimals = 3;
    std::vector<MappedQuantity> quantities;  // in the order of the file and of the line sent
};

// Parses the mapping's text; on failure `error` names the line ("mapping.txt:12: ...") and
// `mapping` is left empty.
bool ParseFlightMapping(const std::string& text, const std::string& name, FlightMapping& mapping,
                        std::string& error);
bool LoadFlightMapping(const std::string& path, FlightMapping& mapping, std::string& error);

// The host's values for FlightGear's property values (by path); a quantity whose property is not
// given is left out.
std::map<uint32_t, double> ApplyMapping(const FlightMapping& mapping,
                                        const std::map<std::string, double>& properties);

// The line FlightGear sends for these property values, byte for byte (the protocol's printf
// formats applied to the mapped values), its line end included.
std::string FeedLine(const FlightMapping& mapping, double seconds,
                     const std::map<std::string, double>& properties);

// FlightGear's generic protocol file for the mapping: its output sends FeedLine's lines.
std::string GenericProtocol(const FlightMapping& mapping);

// Every property the mapping reads, the time's first.
std::vector<std::string> MappedProperties(const FlightMapping& mapping);
