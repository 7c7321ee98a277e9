#pragma once
// Bounds-checked little-endian reads from a run of file bytes that knows where it sits in the file,
// so that a read past its end names the file offset at which the data ran out.

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "read_error.h"

namespace inspect {

class ByteView {
 public:
  ByteView() = default;
  ByteView(std::span<const uint8_t> bytes, uint64_t file_offset) : bytes_(bytes), file_offset_(file_offset) {}

  size_t size() const { return bytes_.size(); }
  uint64_t file_offset() const { return file_offset_; }
  std::span<const uint8_t> bytes() const { return bytes_; }
  bool has(uint64_t at, uint64_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }

  // A part of this view; `what` names it in the error when the view is too short.
  ByteView sub(uint64_t at, uint64_t count, std::string_view what) const {
    need(at, count, what);
    return ByteView(bytes_.subspan(at, count), file_offset_ + at);
  }
  uint8_t u8(uint64_t at, std::string_view what) const {
    need(at, 1, what);
    return bytes_[at];
  }
  uint16_t u16(uint64_t at, std::string_view what) const {
    need(at, 2, what);
    return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  }
  uint32_t u32(uint64_t at, std::string_view what) const {
    need(at, 4, what);
    return static_cast<uint32_t>(bytes_[at]) | static_cast<uint32_t>(bytes_[at + 1]) << 8 |
           static_cast<uint32_t>(bytes_[at + 2]) << 16 | static_cast<uint32_t>(bytes_[at + 3]) << 24;
  }
  double f64(uint64_t at, std::string_view what) const {
    uint64_t bits = u32(at, what) | static_cast<uint64_t>(u32(at + 4, what)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  bool all_zero(uint64_t at, uint64_t count, std::string_view what) const {
    need(at, count, what);
    for (uint64_t i = 0; i < count; ++i)
      if (bytes_[at + i] != 0) return false;
    return true;
  }

 private:
  void need(uint64_t at, uint64_t count, std::string_view what) const {
    if (!has(at, count)) {
      uint64_t left = at <= bytes_.size() ? bytes_.size() - at : 0;
      throw InspectError(file_offset_ + (at <= bytes_.size() ? at : bytes_.size()),
                         std::string(what) + " is cut short: needs " + std::to_string(count) +
                             " bytes, only " + std::to_string(left) + " left");
    }
  }

  std::span<const uint8_t> bytes_;
  uint64_t file_offset_ = 0;
};

}  // namespace inspect
