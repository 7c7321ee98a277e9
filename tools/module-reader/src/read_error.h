#pragma once
// The one way a broken file is reported: what is wrong, and the file offset of the bytes that say so.
// Every check on the file's contents throws this; nothing else is thrown for bad input.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace inspect {

class InspectError : public std::runtime_error {
 public:
  InspectError(uint64_t file_offset, const std::string& message);
  uint64_t file_offset() const { return file_offset_; }
  // The message without the leading "file offset 0x..: ".
  const std::string& detail() const { return detail_; }

 private:
  uint64_t file_offset_;
  std::string detail_;
};

// "0x1a2b": offsets, sizes and counts in messages.
std::string hex(uint64_t value);
// "0x0000001a": 32-bit words and addresses, fixed width so that columns line up.
std::string hex8(uint32_t value);

}  // namespace inspect
