/*
 * Walks a module's three-level resource tree and decodes the bitmaps and version records found at
 * its leaves. read_resources starts the walk at the root directory; each leaf is added to the
 * plain entry list first, and those of the two known types then go to decode_dib or
 * decode_version. Structural damage throws InspectError and ends the whole read, while a bitmap in
 * a format that is not decoded stays in the result with a note. The version decoder works on
 * nested blocks whose positions are all offsets from the start of the record.
 */
#include "resources.h"

#include <set>

#include "text_util.h"

namespace inspect {
namespace {

constexpr uint32_t kDirectoryHeaderSize = 16;
constexpr uint32_t kDirectoryEntrySize = 8;
constexpr uint32_t kDataEntrySize = 16;
// The same top bit has two meanings: in an entry's second word it marks a subdirectory, in its
// first word a name string. It must be stripped before the rest is used as an offset.
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr uint32_t kNamedBit = 0x80000000u;
constexpr size_t kMaxResources = 4096;  // far more than a module carries; a bound for broken trees
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kFixedInfoSignature = 0xfeef04bd;
constexpr uint32_t kFixedInfoSize = 52;
constexpr uint64_t kMaxDecodedPixels = 4096ull * 4096;  // larger bitmaps are described, not decoded

uint32_t align4(uint32_t at) { return (at + 3u) & ~3u; }

// A directory name: a 16-bit length and that many UTF-16 units.
std::string directory_name(const ByteView& section, uint32_t offset, uint64_t entry_offset) {
  // Checked before the read so that the error points at the directory entry holding the bad
  // offset, not at the offset itself.
  if (!section.has(offset, 2)) throw InspectError(entry_offset, "resource name at +" + hex(offset) + " lies outside the resource section");
  uint16_t length = section.u16(offset, "resource name");
  ByteView chars = section.sub(offset + 2ull, length * 2ull, "resource name");
  std::vector<uint16_t> units;
  for (uint32_t i = 0; i < length; ++i) units.push_back(chars.u16(i * 2ull, "resource name"));
  return utf16_to_utf8(units);
}

class DirectoryWalk {
 public:
  DirectoryWalk(const PeImage& image, const ByteView& section, Resources& out) : image_(image), section_(section), out_(out) {}

  // Level 0 holds types, level 1 names or numbers, level 2 languages, whose entries lead to data.
  void walk(uint32_t offset, unsigned level, ResourceEntry path, uint64_t from_offset) {
    // The offset is recorded before descending, so a directory that leads back to itself or to an
    // ancestor is caught, as is one reached from two parents.
    if (!visited_.insert(offset).second)
      throw InspectError(from_offset, "resource directory at +" + hex(offset) + " is reached a second time: the resource directories loop or share a branch");
    ByteView header = section_.sub(offset, kDirectoryHeaderSize, "resource directory");
    // Named and numbered entries are counted separately but stored in one run. Widening before the
    // addition keeps two large 16-bit counts from wrapping.
    uint32_t count = static_cast<uint32_t>(header.u16(12, "resource directory")) + header.u16(14, "resource directory");
    ByteView entries = section_.sub(offset + static_cast<uint64_t>(kDirectoryHeaderSize), static_cast<uint64_t>(count) * kDirectoryEntrySize,
                                    "resource directory of " + std::to_string(count) + " entries");
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t at = i * static_cast<uint64_t>(kDirectoryEntrySize);
      const uint64_t entry_offset = entries.file_offset() + at;
      uint32_t name = entries.u32(at, "resource directory entry");
      uint32_t target = entries.u32(at + 4, "resource directory entry");
      // Each entry extends its own copy of the path, so a type or name set for one does not leak
      // into its siblings.
      ResourceEntry next = path;
      std::string label = (name & kNamedBit) ? directory_name(section_, name & ~kNamedBit, entry_offset) : std::string();
      uint32_t number = label.empty() ? name : 0;
      if (level == 0) next.type = number, next.type_name = label;
      if (level == 1) next.id = number, next.name = label;
      if (level == 2) next.language = number;
      bool subdirectory = (target & kSubdirectoryBit) != 0;
      // This check and the next allow leaves at level 2 only, which also limits the recursion to
      // three nested calls.
      if (level < 2 && !subdirectory)
        throw InspectError(entry_offset + 4, "resource directory entry at level " + std::to_string(level + 1) + " leads to data; only the third level (languages) may");
      if (level == 2 && subdirectory)
        throw InspectError(entry_offset + 4, "resource directory entry at the language level leads to a fourth directory level");
      if (subdirectory) {
        // Directory and data entry offsets count from the start of the resource section, unlike
        // the RVA inside a data entry, which counts from the image base.
        walk(target & ~kSubdirectoryBit, level + 1, next, entry_offset + 4);
      } else {
        read_data_entry(target, next, entry_offset + 4);
      }
    }
  }

 private:
  void read_data_entry(uint32_t offset, ResourceEntry entry, uint64_t from_offset) {
    if (out_.entries.size() == kMaxResources) throw InspectError(from_offset, "more than " + std::to_string(kMaxResources) + " resources");
    if (!section_.has(offset, kDataEntrySize)) throw InspectError(from_offset, "resource data entry at +" + hex(offset) + " lies outside the resource section");
    if (!visited_data_.insert(offset).second) throw InspectError(from_offset, "resource data entry at +" + hex(offset) + " is reached a second time: two resources share it");
    ByteView data_entry = section_.sub(offset, kDataEntrySize, "resource data entry");
    // The entry arrives with type, name and language already set by the walk; the location and
    // size are filled in here, before it is copied into the result lists.
    entry.entry_offset = static_cast<uint32_t>(data_entry.file_offset());
    entry.data_rva = data_entry.u32(0, "resource data entry");
    entry.size = data_entry.u32(4, "resource data entry");
    entry.code_page = data_entry.u32(8, "resource data entry");
    ByteView data = image_.read_rva(entry.data_rva, entry.size, {entry.entry_offset, "resource data entry"}, "resource data");
    entry.data_offset = static_cast<uint32_t>(data.file_offset());
    out_.entries.push_back(entry);
    if (entry.type == kBitmapType && entry.type_name.empty()) {
      BitmapResource bitmap{entry, std::nullopt, {}};
      // An undecoded bitmap leaves the optional empty and puts the reason in the note; it is still
      // listed below.
      bitmap.bitmap = decode_dib(data, bitmap.note);
      out_.bitmaps.push_back(std::move(bitmap));
    } else if (entry.type == kVersionType && entry.type_name.empty()) {
      out_.versions.push_back(decode_version(data, entry));
    }
  }

  const PeImage& image_;
  // The walk holds references only, so the image, section view and result must outlive it. It runs
  // as a temporary inside read_resources, where all three do.
  const ByteView& section_;
  Resources& out_;
  // Directories and data entries have separate sets, so each kind is checked for repeats only
  // against its own.
  std::set<uint32_t> visited_;
  std::set<uint32_t> visited_data_;
};

// One block of a version record: a length, a value length, a type, a UTF-16 key, then its value and
// its child blocks, each part starting on a 4-byte boundary from the start of the record.
struct VersionBlock {
  std::string key;
  // Counted in UTF-16 units when type is 1, otherwise in bytes.
  uint16_t value_length = 0;
  uint16_t type = 0;
  // This and the next two are offsets from the start of the version record, not from the block.
  // The first two are held at or below the block's end.
  uint32_t value_at = 0;
  uint32_t children_at = 0;
  uint32_t end = 0;
};

// Reads one block header and works out where its parts lie. The limit is the end of the parent
// block, so a child cannot reach into its parent's siblings.
VersionBlock read_block(const ByteView& bytes, uint32_t at, uint32_t limit) {
  uint16_t length = bytes.u16(at, "version block");
  // Six bytes cover the three 16-bit header words. The minimum also guarantees that children_of
  // moves forward on every step, since a zero length would leave it in place.
  if (length < 6 || at + static_cast<uint64_t>(length) > limit)
    throw InspectError(bytes.file_offset() + at, "version block of " + std::to_string(length) + " bytes does not fit in the " + std::to_string(limit - at) + " bytes its parent leaves");
  VersionBlock block;
  block.end = at + length;
  block.value_length = bytes.u16(at + 2ull, "version block");
  block.type = bytes.u16(at + 4ull, "version block");
  std::vector<uint16_t> key;
  uint32_t p = at + 6;
  for (;; p += 2) {
    if (p + 2 > block.end) throw InspectError(bytes.file_offset() + at, "version block key has no zero end within the block");
    uint16_t unit = bytes.u16(p, "version block key");
    if (unit == 0) break;
    key.push_back(unit);
  }
  block.key = utf16_to_utf8(key);
  // For a root block at 0 with the 15-unit key VS_VERSION_INFO, the key's zero is at 36, so the
  // value starts at align4(38) = 40; with 52 value bytes the children start at 92.
  block.value_at = align4(p + 2);
  uint32_t value_bytes = block.type == 1 ? block.value_length * 2u : block.value_length;
  block.children_at = align4(block.value_at + value_bytes);
  // Rounding up can pass the end of a block that has no value or children. Clamping turns the
  // missing part into an empty range instead of one that runs into the next block.
  if (block.value_at > block.end) block.value_at = block.end;
  if (block.children_at > block.end) block.children_at = block.end;
  return block;
}

std::vector<VersionBlock> children_of(const ByteView& bytes, const VersionBlock& parent) {
  std::vector<VersionBlock> children;
  // Fewer than six bytes left cannot hold a header and are ignored as padding. A block's length
  // need not include the padding after it, so the next start is rounded up.
  for (uint32_t at = parent.children_at; at + 6 <= parent.end;) {
    children.push_back(read_block(bytes, at, parent.end));
    at = align4(children.back().end);
  }
  return children;
}

// Takes text up to the first zero unit or the block's end, without consulting value_length. A
// block with no value starts at its end and gives an empty string.
std::string block_text(const ByteView& bytes, const VersionBlock& block) {
  std::vector<uint16_t> units;
  for (uint32_t p = block.value_at; p + 2 <= block.end; p += 2) {
    uint16_t unit = bytes.u16(p, "version text");
    if (unit == 0) break;
    units.push_back(unit);
  }
  return utf16_to_utf8(units);
}

}  // namespace

// Each word packs two parts, high half first: 0x00150003 and 0x00000063 give 21.3.0.99.
std::string version_text(uint32_t most, uint32_t least) {
  return std::to_string(most >> 16) + "." + std::to_string(most & 0xffff) + "." + std::to_string(least >> 16) + "." + std::to_string(least & 0xffff);
}

Resources read_resources(const PeImage& image) {
  Resources resources;
  const DataDirectory* dir = image.directory(kResourceDirectory);
  if (dir == nullptr) return resources;
  // Offsets in the tree count from the start of this view, which is why the walk begins at offset
  // 0 for the root.
  ByteView section = image.rest_of_section(dir->rva, {dir->entry_offset, "resource directory"}, "resource directory");
  DirectoryWalk(image, section, resources).walk(0, 0, {}, dir->entry_offset);
  return resources;
}

std::optional<DibBitmap> decode_dib(const ByteView& bytes, std::string& note) {
  DibBitmap dib;
  dib.header_size = bytes.u32(0, "bitmap header");
  // This header's fields are laid out differently, so it must be turned away before the reads
  // below.
  if (dib.header_size == kCoreHeaderSize) {
    note = "12-byte OS/2 bitmap header: not decoded";
    return std::nullopt;
  }
  // At least 40 bytes are needed for the fixed fields read below, the last of which ends at byte
  // 40. A longer header is accepted, and its extra bytes are skipped because the palette is
  // located by header_size.
  if (dib.header_size < kInfoHeaderSize || dib.header_size > bytes.size())
    throw InspectError(bytes.file_offset(), "bitmap header size " + std::to_string(dib.header_size) + " is neither 40 or more nor within the resource's " + std::to_string(bytes.size()) + " bytes");
  dib.width = static_cast<int32_t>(bytes.u32(4, "bitmap header"));
  dib.height = static_cast<int32_t>(bytes.u32(8, "bitmap header"));
  dib.planes = bytes.u16(12, "bitmap header");
  dib.bit_count = bytes.u16(14, "bitmap header");
  dib.compression = bytes.u32(16, "bitmap header");
  dib.image_size = bytes.u32(20, "bitmap header");
  dib.x_pixels_per_metre = static_cast<int32_t>(bytes.u32(24, "bitmap header"));
  dib.y_pixels_per_metre = static_cast<int32_t>(bytes.u32(28, "bitmap header"));
  dib.colours_used = bytes.u32(32, "bitmap header");
  dib.colours_important = bytes.u32(36, "bitmap header");
  // A negative height is valid and means the rows are stored top-down; a negative width has no
  // such meaning.
  if (dib.width <= 0 || dib.height == 0)
    throw InspectError(bytes.file_offset() + 4, "bitmap of " + std::to_string(dib.width) + " x " + std::to_string(dib.height) + " pixels has no pixels");
  const uint16_t bits = dib.bit_count;
  const bool palettised = bits == 1 || bits == 4 || bits == 8;
  if (dib.compression != kCompressionNone) {
    note = "compression " + std::to_string(dib.compression) + ": not decoded";
    return std::nullopt;
  }
  if (!palettised && bits != 24 && bits != 32) {
    note = std::to_string(bits) + " bits per pixel: not decoded";
    return std::nullopt;
  }
  // For 24 and 32 bits the count is used as stored: pixels do not index such a palette, but its
  // bytes must still be stepped over to reach the rows.
  uint32_t palette_size = dib.colours_used;
  if (palettised) {
    // Zero stands for the full palette, for example 256 entries at 8 bits per pixel.
    if (palette_size == 0) palette_size = 1u << bits;
    if (palette_size > (1u << bits))
      throw InspectError(bytes.file_offset() + 32, "bitmap says it uses " + std::to_string(dib.colours_used) + " colours, more than " + std::to_string(1u << bits) + " bits per pixel can address");
  }
  // Each entry takes four bytes in the order blue, green, red, unused, hence the reversed indices
  // below.
  ByteView palette = bytes.sub(dib.header_size, palette_size * 4ull, "bitmap palette of " + std::to_string(palette_size) + " entries");
  for (uint32_t i = 0; i < palette_size; ++i)
    dib.palette.push_back({palette.u8(i * 4ull + 2, "palette"), palette.u8(i * 4ull + 1, "palette"), palette.u8(i * 4ull, "palette")});

  // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
  // = 4 words, so 16 bytes, the last one padding.
  const uint64_t stride = (static_cast<uint64_t>(dib.width) * bits + 31) / 32 * 4;
  const uint64_t rows = dib.rows();
  const uint64_t pixel_at = dib.header_size + palette_size * 4ull;
  // With at most 32 bits per pixel the product stays below 2^64 even for the largest width and
  // height. The unsigned subtraction relies on the palette, which ends at pixel_at, lying within
  // the resource.
  if (stride * rows > bytes.size() - pixel_at)
    throw InspectError(bytes.file_offset() + 4, "bitmap of " + std::to_string(dib.width) + " x " + std::to_string(rows) + " pixels needs " + std::to_string(stride * rows) +
                                                    " bytes of rows, the resource has " + std::to_string(bytes.size() - pixel_at) + " after its palette");
  // Tested after the size check, so a large bitmap with missing rows is still an error, and before
  // the reserves, so they stay bounded.
  if (static_cast<uint64_t>(dib.width) * rows > kMaxDecodedPixels) {
    note = std::to_string(dib.width) + " x " + std::to_string(rows) + " pixels: too large to decode";
    return std::nullopt;
  }
  ByteView pixels = bytes.sub(pixel_at, stride * rows, "bitmap rows");
  const uint64_t width = static_cast<uint64_t>(dib.width);
  dib.pixels.reserve(width * rows);
  if (palettised) dib.indices.reserve(width * rows);
  for (uint64_t y = 0; y < rows; ++y) {
    // Output is top row first: with 3 rows stored bottom-up, output row 0 comes from stored row 2.
    const uint64_t stored_row = dib.bottom_up() ? rows - 1 - y : y;
    const std::span<const uint8_t> row = pixels.bytes().subspan(stored_row * stride, stride);
    for (uint64_t x = 0; x < width; ++x) {
      if (palettised) {
        const unsigned per_byte = 8 / bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 reads byte 1 with shift 4
        // and x = 3 reads the same byte with shift 0.
        const unsigned shift = static_cast<unsigned>(8 - bits - (x % per_byte) * bits);
        const uint8_t index = static_cast<uint8_t>(row[x / per_byte] >> shift & ((1u << bits) - 1));
        // Possible when the header declares a short palette, such as 16 colours at 8 bits per
        // pixel; unchecked, the lookup below would read past the vector.
        if (index >= palette_size)
          throw InspectError(pixels.file_offset() + stored_row * stride + x * bits / 8,
                             "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") uses palette entry " + std::to_string(index) + " of a palette of " + std::to_string(palette_size));
        dib.indices.push_back(index);
        dib.pixels.push_back(dib.palette[index]);
      } else {
        // Pixels are stored blue, green, red; at 32 bits the fourth byte is skipped and not kept.
        const uint64_t at = x * (bits / 8);
        dib.pixels.push_back({row[at + 2], row[at + 1], row[at]});
      }
    }
  }
  return dib;
}

VersionResource decode_version(const ByteView& bytes, const ResourceEntry& entry) {
  VersionResource version;
  version.entry = entry;
  VersionBlock root = read_block(bytes, 0, static_cast<uint32_t>(bytes.size()));
  if (root.key != "VS_VERSION_INFO") throw InspectError(bytes.file_offset() + 6, "version record's key is \"" + printable(root.key) + "\", not \"VS_VERSION_INFO\"");
  // A shorter value is not an error: has_fixed stays false and the numbers stay zero, so check the
  // flag before using them.
  if (root.value_length >= kFixedInfoSize) {
    ByteView fixed = bytes.sub(root.value_at, kFixedInfoSize, "fixed version information");
    if (fixed.u32(0, "fixed version information") != kFixedInfoSignature)
      throw InspectError(fixed.file_offset(), "fixed version information has signature " + hex8(fixed.u32(0, "fixed version information")) + ", not 0xfeef04bd");
    version.has_fixed = true;
    version.file_version_ms = fixed.u32(8, "fixed version information");
    version.file_version_ls = fixed.u32(12, "fixed version information");
    version.product_version_ms = fixed.u32(16, "fixed version information");
    version.product_version_ls = fixed.u32(20, "fixed version information");
    version.flags_mask = fixed.u32(24, "fixed version information");
    version.flags = fixed.u32(28, "fixed version information");
    version.os = fixed.u32(32, "fixed version information");
    version.file_type = fixed.u32(36, "fixed version information");
    version.file_subtype = fixed.u32(40, "fixed version information");
  }
  // Strings lie three levels down: the info block, one table per language and code page, then one
  // block per string. Info blocks with other keys are passed over.
  for (const VersionBlock& info : children_of(bytes, root)) {
    if (info.key == "StringFileInfo") {
      for (const VersionBlock& table : children_of(bytes, info)) {
        VersionStringTable strings{table.key, {}};
        for (const VersionBlock& text : children_of(bytes, table)) strings.strings.push_back({text.key, block_text(bytes, text)});
        version.string_tables.push_back(std::move(strings));
      }
    } else if (info.key == "VarFileInfo") {
      // The value is a run of 4-byte pairs, language first: 0x0409 then 0x04b0 gives 0x04b00409.
      // Reading stops at the declared value length or the block's end, whichever comes first, and
      // an incomplete last pair is dropped.
      for (const VersionBlock& var : children_of(bytes, info))
        for (uint32_t p = var.value_at; var.key == "Translation" && p + 4 <= var.end && p + 4 <= var.value_at + var.value_length; p += 4)
          version.translations.push_back(bytes.u16(p, "translation") | static_cast<uint32_t>(bytes.u16(p + 2ull, "translation")) << 16);
    }
  }
  return version;
}

}  // namespace inspect
