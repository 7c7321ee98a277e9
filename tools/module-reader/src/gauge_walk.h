#pragma once
// Follows a gauge's records from its header: name, routines, element lists and elements, point
// tables and condition lists. Every address is checked before it is followed.

#include <vector>

#include "gauge_module.h"

namespace inspect {

Gauge walk_gauge(const PeImage& image, uint32_t header_va, const Reference& from, size_t index, std::vector<Warning>& warnings);

// Checks a routine address: an error when it leads outside the image or into no section, a warning
// when it is zero or leads into a section that is not code. Notes where it leads in the field.
void check_code_address(const PeImage& image, Record& record, std::string_view field, std::vector<Warning>& warnings);

// An array of 32-bit addresses ended by a zero word, at most `max` long without its end; `file_offset`
// receives where it starts in the file.
std::vector<uint32_t> read_address_list(const PeImage& image, uint32_t va, const Reference& from, std::string_view what, size_t max, uint32_t& file_offset);

// Bytes stored in the file from an address to the end of its section; 0 for an address with none.
uint64_t stored_bytes_from(const PeImage& image, uint32_t va);

}  // namespace inspect
