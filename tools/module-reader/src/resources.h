#pragma once
// The module's resources: the directory tree (type, number, language), its bitmaps decoded from
// their device-independent form, and its version record.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pe_image.h"

namespace inspect {

inline constexpr uint32_t kBitmapType = 2;
inline constexpr uint32_t kVersionType = 16;

struct ResourceEntry {
  uint32_t type = 0;
  std::string type_name;  // named types and names are rare; kept when present
  uint32_t id = 0;
  std::string name;
  uint32_t language = 0;
  uint32_t data_rva = 0;
  uint32_t size = 0;
  uint32_t code_page = 0;
  uint32_t entry_offset = 0;  // file offset of the data entry that gives the bytes
  uint32_t data_offset = 0;   // file offset of the bytes themselves
};

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

// A bitmap resource as stored: a 40-byte (or longer) information header, the palette, the rows.
struct DibBitmap {
  uint32_t header_size = 0;
  int32_t width = 0;
  int32_t height = 0;  // as stored: positive for rows stored bottom-up
  uint16_t planes = 0;
  uint16_t bit_count = 0;
  uint32_t compression = 0;
  uint32_t image_size = 0;
  int32_t x_pixels_per_metre = 0;
  int32_t y_pixels_per_metre = 0;
  uint32_t colours_used = 0;
  uint32_t colours_important = 0;
  std::vector<Rgb> palette;
  // Decoded pixels, top row first: palette indices for 1, 4 and 8 bits per pixel, else empty.
  std::vector<uint8_t> indices;
  // Colours of every pixel, top row first.
  std::vector<Rgb> pixels;
  bool bottom_up() const { return height > 0; }
  uint32_t rows() const { return static_cast<uint32_t>(height < 0 ? -static_cast<int64_t>(height) : height); }
};

struct BitmapResource {
  ResourceEntry entry;
  std::optional<DibBitmap> bitmap;  // empty when the format is not one this program decodes
  std::string note;                  // why it was not decoded
};

struct VersionString {
  std::string key;
  std::string value;  // UTF-8
};

struct VersionStringTable {
  std::string key;  // language and code page, e.g. "040904b0"
  std::vector<VersionString> strings;
};

struct VersionResource {
  ResourceEntry entry;
  bool has_fixed = false;
  uint32_t file_version_ms = 0, file_version_ls = 0;
  uint32_t product_version_ms = 0, product_version_ls = 0;
  uint32_t flags_mask = 0, flags = 0, os = 0, file_type = 0, file_subtype = 0;
  std::vector<VersionStringTable> string_tables;
  std::vector<uint32_t> translations;  // language in the low half, code page in the high half
};

std::string version_text(uint32_t most, uint32_t least);  // "21.3.0.99"

struct Resources {
  std::vector<ResourceEntry> entries;
  std::vector<BitmapResource> bitmaps;
  std::vector<VersionResource> versions;
};

Resources read_resources(const PeImage& image);
// Decodes a bitmap resource's bytes. Throws InspectError for a bitmap whose header or data is
// inconsistent; returns an empty value, with `note` set, for valid formats it does not decode.
std::optional<DibBitmap> decode_dib(const ByteView& bytes, std::string& note);
VersionResource decode_version(const ByteView& bytes, const ResourceEntry& entry);

}  // namespace inspect
