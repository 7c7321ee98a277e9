/*
 * Builds the error text once, at construction, and keeps the offset and bare message beside it.
 */
#include "read_error.h"

#include <cstdio>

namespace inspect {

InspectError::InspectError(uint64_t file_offset, const std::string& message)
    : std::runtime_error("file offset " + hex(file_offset) + ": " + message),
      file_offset_(file_offset),
      detail_(message) {}

std::string hex(uint64_t value) {
  // Enough for "0x", 16 digits and the ending zero.
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

}  // namespace inspect
