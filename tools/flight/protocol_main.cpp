// flight-protocol: writes FlightGear's generic protocol file for the gauges' feed, made from the
// mapping (tools/flight/mapping.txt), so that FlightGear sends exactly the feed's scenario lines.
//
//   flight-protocol MAPPING.txt [-o PROTOCOL.xml]     (without -o: to standard output)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "flight_mapping.h"

int main(int argc, char** argv) {
    std::string mapping_path, output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) output = argv[++i];
        else if (mapping_path.empty() && !arg.empty() && arg[0] != '-') mapping_path = arg;
        else {
            std::cerr << "usage: flight-protocol MAPPING.txt [-o PROTOCOL.xml]\n";
            return 2;
        }
    }
    if (mapping_path.empty()) {
        std::cerr << "usage: flight-protocol MAPPING.txt [-o PROTOCOL.xml]\n";
        return 2;
    }
    FlightMapping mapping;
    std::string error;
    if (!LoadFlightMapping(mapping_path, mapping, error)) {
        std::cerr << "flight-protocol: " << error << "\n";
        return 2;
    }
    std::string xml = GenericProtocol(mapping);
    if (output.empty()) {
        std::cout << xml;
        return 0;
    }
    // Written whole or not at all.
    std::string partial = output + ".part";
    {
        std::ofstream file(partial, std::ios::binary);
        file << xml;
        if (!file.flush()) {
            std::cerr << "flight-protocol: cannot write " << output << "\n";
            std::remove(partial.c_str());
            return 1;
        }
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::cerr << "flight-protocol: cannot write " << output << "\n";
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
