/*
 * Converts text and numbers to strings for output: UTF-16 to UTF-8, raw bytes to escaped ASCII,
 * doubles to decimal. Malformed text is replaced or escaped, never rejected, and no state is kept.
 */
#include "text_util.h"

#include <charconv>
#include <cstdio>

namespace inspect {
namespace {

// Picks one to four bytes by size: 0xe9 becomes c3 a9. Codes must not exceed 0x10ffff, the highest
// a surrogate pair can give.
void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xc0 | code >> 6));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | code >> 12));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | code >> 18));
    out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}

}  // namespace

std::string utf16_to_utf8(const std::vector<uint16_t>& units) {
  constexpr uint32_t kReplacement = 0xfffd;
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t unit = units[i];
    if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < units.size() && units[i + 1] >= 0xdc00 && units[i + 1] < 0xe000) {
      // Each half carries ten bits: d83d de00 gives 0x10000 + 0xf400 + 0x200 = 0x1f600.
      append_utf8(out, 0x10000 + ((unit - 0xd800) << 10) + (units[i + 1] - 0xdc00));
      // Skips the low half, which would otherwise count as unpaired.
      ++i;
    } else if (unit >= 0xd800 && unit < 0xe000) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

std::string printable(std::string_view text) {
  std::string out;
  // Unsigned, so bytes from 0x80 up do not turn negative and print as \xffffff80.
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7f) {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  return out;
}

}  // namespace inspect

namespace inspect {

std::string shortest_double(double value) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating zero, so result.ptr marks the end.
  return std::string(text, result.ptr);
}

}  // namespace inspect
