/*
 * Reads a 32-bit x86 PE file held in memory and turns its addresses into views of the stored
 * bytes. Parsing goes from the DOS header through the COFF header, optional header and section
 * table to the relocations, as each step gives the place or size of the next; a bad value ends it
 * with an InspectError at a file offset. The later reads rely on those checks: a section's stored
 * bytes are known to lie within the file, so a bound against the section is enough. The image
 * keeps a span and no copy, so the caller's bytes must outlive it.
 */
#include "pe_image.h"

#include <algorithm>

namespace inspect {
namespace {

constexpr uint16_t kMachineI386 = 0x014c;
constexpr uint16_t kMagicPe32 = 0x010b;
constexpr uint32_t kCoffHeaderSize = 20;
constexpr uint32_t kSectionHeaderSize = 40;
// Size of one COFF symbol record, needed only to step over the symbol table to the strings behind
// it.
constexpr uint32_t kSymbolSize = 18;
constexpr uint32_t kMaxSections = 96;  // the most a loader accepts
constexpr unsigned kRelocationPadding = 0;
constexpr unsigned kRelocationHighLow = 3;

// "a GaugeHeader", "an ElementList".
std::string a_or_an(std::string_view what) {
  // Goes by the first letter alone, in either case; an empty text gets "a ".
  const bool vowel = !what.empty() && std::string_view("AEIOUaeiou").find(what[0]) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(what);
}

// Section names longer than eight characters ("/4") are offsets into the COFF string table, which
// follows the symbol table. Any problem there leaves the short form: a name is only a label.
std::string section_name(const ByteView& file, const ByteView& header, uint32_t symbol_table, uint32_t symbols) {
  std::string name;
  // A name of exactly eight characters fills the field and has no zero byte, so the count has to
  // end the loop too.
  for (unsigned i = 0; i < 8; ++i) {
    uint8_t c = header.u8(i, "section name");
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  // A lone "/" has no digits to follow, and a symbol table offset of zero means there is no table.
  if (name.size() < 2 || name[0] != '/' || symbol_table == 0) return name;
  uint64_t offset = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return name;
    offset = offset * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  // With a symbol table at 4096 and 10 symbols, "/4" leads to 4096 + 180 + 4 = 4280. The string
  // table opens with its own 4-byte length, so 4 is the lowest offset a name can have. The cast
  // keeps the product from wrapping in 32 bits.
  uint64_t at = symbol_table + static_cast<uint64_t>(symbols) * kSymbolSize + offset;
  // Each byte is tested against the file's end before it is read, and 64 characters is the limit,
  // so a wrong offset cannot run away.
  std::string long_name;
  while (file.has(at, 1) && file.bytes()[at] != 0 && long_name.size() < 64) long_name.push_back(static_cast<char>(file.bytes()[at++]));
  return long_name.empty() ? name : long_name;
}

}  // namespace

PeImage PeImage::parse(std::span<const uint8_t> bytes) {
  PeImage image;
  image.file_ = bytes;
  ByteView file(bytes, 0);

  // 64 bytes also cover the PE header offset, which is the word at bytes 60 to 63.
  if (!file.has(0, 64)) throw InspectError(0, "file of " + std::to_string(bytes.size()) + " bytes is too short for a DOS header (64 bytes)");
  if (file.u16(0, "DOS header") != 0x5a4d) throw InspectError(0, "no \"MZ\" signature: not a Windows module");
  image.pe_offset = file.u32(0x3c, "DOS header");
  // Widened to 64 bits so that the sums below cannot wrap, even when the file gives 0xffffffff.
  const uint64_t pe = image.pe_offset;
  if (!file.has(pe, 4 + kCoffHeaderSize))
    throw InspectError(0x3c, "PE header offset " + hex(pe) + " lies past the end of the file (size " + hex(bytes.size()) + ")");
  if (file.u32(pe, "PE signature") != 0x00004550) throw InspectError(pe, "no \"PE\" signature at the offset the DOS header gives");

  ByteView coff = file.sub(pe + 4, kCoffHeaderSize, "COFF header");
  image.machine = coff.u16(0, "COFF header");
  uint16_t section_count = coff.u16(2, "COFF header");
  image.timestamp = coff.u32(4, "COFF header");
  image.symbol_table_offset = coff.u32(8, "COFF header");
  uint32_t symbol_count = coff.u32(12, "COFF header");
  uint16_t optional_size = coff.u16(16, "COFF header");
  image.coff_characteristics = coff.u16(18, "COFF header");
  // Tested before the optional header, because a 64-bit module lays that header out differently
  // and its fields would be misread.
  if (image.machine != kMachineI386)
    throw InspectError(pe + 4, "machine " + hex(image.machine) + " is not i386 (0x14c): not a 32-bit x86 module");

  const uint64_t optional_at = pe + 4 + kCoffHeaderSize;
  // The fixed fields take 96 bytes and the data directories follow them. The error points at the
  // field in the COFF header that gives the size.
  if (optional_size < 96) throw InspectError(pe + 20, "optional header of " + std::to_string(optional_size) + " bytes is shorter than the 96 a PE32 header needs");
  ByteView optional = file.sub(optional_at, optional_size, "optional header");
  image.optional_magic = optional.u16(0, "optional header");
  if (image.optional_magic != kMagicPe32)
    throw InspectError(optional_at, "optional header magic " + hex(image.optional_magic) + " is not PE32 (0x10b)");
  image.entry_rva = optional.u32(16, "optional header");
  image.image_base = optional.u32(28, "optional header");
  image.section_alignment = optional.u32(32, "optional header");
  image.file_alignment = optional.u32(36, "optional header");
  image.size_of_image = optional.u32(56, "optional header");
  image.size_of_headers = optional.u32(60, "optional header");
  image.checksum = optional.u32(64, "optional header");
  image.subsystem = optional.u16(68, "optional header");
  image.dll_characteristics = optional.u16(70, "optional header");
  uint32_t directory_count = optional.u32(92, "optional header");
  // Each directory takes 8 bytes, so the full 16 need an optional header of 96 + 128 = 224 bytes.
  if (directory_count > 16 || 96 + directory_count * 8ull > optional_size)
    throw InspectError(optional_at + 92, std::to_string(directory_count) + " data directories do not fit in the optional header");
  // An image may end exactly at 4 GiB but not beyond. This is what lets later code add the image
  // base to an RVA inside the image in 32 bits.
  if (static_cast<uint64_t>(image.image_base) + image.size_of_image > 0x100000000ull)
    throw InspectError(optional_at + 56, "image base " + hex8(image.image_base) + " plus size of image " + hex(image.size_of_image) + " passes 4 GiB");
  // The place of each entry in the file is kept, so that a later error about a directory can point
  // at it.
  for (uint32_t i = 0; i < directory_count; ++i)
    image.directories.push_back({optional.u32(96 + i * 8, "data directory"), optional.u32(100 + i * 8, "data directory"),
                                 static_cast<uint32_t>(optional_at + 96 + i * 8)});

  if (section_count > kMaxSections) throw InspectError(pe + 6, std::to_string(section_count) + " sections: more than the 96 a module may have");
  // The section table follows the optional header's stated size, which may leave space after the
  // last directory.
  const uint64_t table_at = optional_at + optional_size;
  for (uint32_t i = 0; i < section_count; ++i) {
    ByteView header = file.sub(table_at + i * kSectionHeaderSize, kSectionHeaderSize, "section table");
    Section section;
    section.header_offset = static_cast<uint32_t>(header.file_offset());
    section.name = section_name(file, header, image.symbol_table_offset, symbol_count);
    section.virtual_size = header.u32(8, "section header");
    section.rva = header.u32(12, "section header");
    section.raw_size = header.u32(16, "section header");
    section.raw_offset = header.u32(20, "section header");
    section.characteristics = header.u32(36, "section header");
    image.sections.push_back(section);
  }
  // Only once the whole table is there: a cut table is reported as that, not as missing data.
  for (const Section& section : image.sections) {
    // The sum is made in 64 bits, as both values come from the file and could wrap past the limit
    // in 32.
    if (static_cast<uint64_t>(section.rva) + section.memory_size() > image.size_of_image)
      throw InspectError(section.header_offset + 12, "section " + section.name + " (" + hex8(section.rva) + " + " + hex(section.memory_size()) +
                                                          ") reaches past the size of image " + hex(image.size_of_image));
    // A section that stores nothing may carry any file offset, so only sections with stored bytes
    // are tested. The reads by address depend on this when they cut a span out of the file.
    if (section.stored_size() != 0 && static_cast<uint64_t>(section.raw_offset) + section.stored_size() > bytes.size())
      throw InspectError(section.header_offset + 20, "section " + section.name + " stores " + hex(section.stored_size()) + " bytes at file offset " +
                                                          hex(section.raw_offset) + ", past the end of the file (size " + hex(bytes.size()) + ")");
  }
  // Has to come after the sections are filled and checked, since the table is itself found through
  // them.
  image.read_relocations();
  return image;
}

// An index past the stated count and an entry with address zero both mean "not there", and callers
// get nullptr for either.
const DataDirectory* PeImage::directory(unsigned index) const {
  if (index >= directories.size() || directories[index].rva == 0) return nullptr;
  return &directories[index];
}

// Searches in table order, so the first section that contains the address is the answer.
const Section* PeImage::section_of_rva(uint32_t rva) const {
  for (const Section& section : sections)
    if (section.contains(rva)) return &section;
  return nullptr;
}

// Gives a text for addresses that lead nowhere as well, where the read functions would throw. Zero
// is tested first, so that it reads as null and not as an address outside the image.
std::string PeImage::describe_va(uint32_t va) const {
  if (va == 0) return "null";
  if (!in_image(va)) return hex8(va) + " (outside the image)";
  const Section* section = section_of_va(va);
  return hex8(va) + " (" + (section ? section->name : std::string("in no section")) + ")";
}

// Errors are placed at the field the address came from, given by `from`, because the address
// itself may have no place in the file. The image test must precede the subtraction: with a base
// of 0x10000000, address 0x1000 would wrap to 0xf0001000.
ByteView PeImage::read_va(uint32_t va, uint64_t count, const Reference& from, std::string_view what) const {
  if (!in_image(va))
    throw InspectError(from.file_offset, from.what + " = " + hex8(va) + " leads outside the image (" + hex8(image_base) + " to " +
                                             hex8(image_base + size_of_image - (size_of_image ? 1 : 0)) + "), where " + a_or_an(what) + " should be");
  return read_rva(va - image_base, count, from, what);
}

ByteView PeImage::read_rva(uint32_t rva, uint64_t count, const Reference& from, std::string_view what) const {
  const uint32_t va = image_base + rva;
  const Section* section = section_of_rva(rva);
  if (section == nullptr)
    throw InspectError(from.file_offset, from.what + " = " + hex8(va) + " falls in no section of the image, where " + a_or_an(what) + " should be");
  const uint64_t into = rva - section->rva;
  // The first of two limits: the bytes must belong to the section as it is laid out in memory.
  if (into + count > section->memory_size())
    throw InspectError(from.file_offset, from.what + " = " + hex8(va) + ": the " + std::string(what) + " there needs " + std::to_string(count) +
                                             " bytes, but section " + section->name + " ends after " + std::to_string(section->memory_size() - into));
  // The second limit is what the file stores. With 0x2000 bytes in memory and 0x1000 stored, a
  // read of 0x20 bytes at 0xff0 passes the first test and fails here, as only 0x10 of them are
  // stored.
  if (into + count > section->stored_size())
    throw InspectError(from.file_offset, from.what + " = " + hex8(va) + ": the " + std::string(what) + " there needs " + std::to_string(count) +
                                             " bytes, but the file stores only " + std::to_string(into < section->stored_size() ? section->stored_size() - into : 0) +
                                             " of them (the rest of section " + section->name + " is uninitialised)");
  // The view carries its own file offset, so that errors found while reading it can name the place
  // in the file.
  return ByteView(file_.subspan(section->raw_offset + into, count), section->raw_offset + into);
}

ByteView PeImage::rest_of_section(uint32_t rva, const Reference& from, std::string_view what) const {
  const Section* section = section_of_rva(rva);
  // With no section or no stored bytes at the address, one byte is asked for, so that read_rva
  // throws with its usual message instead of an empty view coming back.
  uint64_t left = section && rva - section->rva < section->stored_size() ? section->stored_size() - (rva - section->rva) : 1;
  return read_rva(rva, left, from, what);
}

std::string PeImage::c_string_at_rva(uint32_t rva, const Reference& from, std::string_view what, size_t max_length) const {
  ByteView rest = rest_of_section(rva, from, what);
  std::string text;
  for (size_t i = 0; i < rest.size(); ++i) {
    uint8_t c = rest.bytes()[i];
    // The zero byte is looked for before the length is tested, so a text of exactly max_length
    // characters is accepted: with a limit of 4, "ABCD" passes and a fifth character throws.
    if (c == 0) return text;
    if (text.size() == max_length)
      throw InspectError(from.file_offset, from.what + " = " + hex8(image_base + rva) + ": the " + std::string(what) + " there has no zero byte within " +
                                               std::to_string(max_length) + " characters");
    text.push_back(static_cast<char>(c));
  }
  throw InspectError(from.file_offset, from.what + " = " + hex8(image_base + rva) + ": the " + std::string(what) + " there runs to the end of its section without a zero byte");
}

// Answers for the first byte of a relocated word only; an address in its middle is not found. The
// search needs the order that read_relocations leaves.
bool PeImage::relocated_rva(uint32_t rva) const { return std::binary_search(relocated_.begin(), relocated_.end(), rva); }

// Returns 0 for an address without stored bytes, so callers that must tell "none" apart have to
// test for it.
uint32_t PeImage::file_offset_of_rva(uint32_t rva) const {
  const Section* section = section_of_rva(rva);
  if (section == nullptr || rva - section->rva >= section->stored_size()) return 0;
  return section->raw_offset + (rva - section->rva);
}

void PeImage::read_relocations() {
  const DataDirectory* dir = directory(kRelocationDirectory);
  // A module without the directory is accepted: present stays false and no address counts as
  // relocated.
  if (dir == nullptr || dir->size == 0) return;
  ByteView table = read_rva(dir->rva, dir->size, {dir->entry_offset, "base relocation directory"}, "base relocation table");
  relocations.present = true;
  uint64_t at = 0;
  // A block header takes 8 bytes; fewer than that at the table's end are passed over.
  while (at + 8 <= table.size()) {
    uint32_t page = table.u32(at, "base relocation block");
    // The size counts the 8 header bytes. Requiring at least 8 also keeps the loop moving, since a
    // block of size zero would be read again forever.
    uint32_t block_size = table.u32(at + 4, "base relocation block");
    if (block_size < 8 || block_size > table.size() - at)
      throw InspectError(table.file_offset() + at + 4, "base relocation block of " + std::to_string(block_size) + " bytes does not fit between 8 and the " +
                                                           std::to_string(table.size() - at) + " bytes left in the table");
    ++relocations.blocks;
    // Entries are 2 bytes each, so a block of 12 bytes has two of them.
    for (uint64_t entry = at + 8; entry + 2 <= at + block_size; entry += 2) {
      uint16_t word = table.u16(entry, "base relocation entry");
      // The top four bits are the type and the low twelve the offset in the page: 0x3014 in the
      // page at 0x2000 is type 3 for the word at RVA 0x2014.
      unsigned type = word >> 12;
      if (type == kRelocationHighLow) {
        relocated_.push_back(page + (word & 0x0fffu));
        ++relocations.highlow;
      } else if (type == kRelocationPadding) {
        // Padding names no address and is only counted; it commonly fills a block up to a multiple
        // of four bytes.
        ++relocations.padding;
      } else {
        throw InspectError(table.file_offset() + entry, "base relocation of type " + std::to_string(type) + ": a 32-bit module uses only 3 (a whole word) and 0 (padding)");
      }
    }
    at += block_size;
  }
  // Blocks may come in any order, while both std::unique and the binary search in relocated_rva
  // need sorted values.
  std::sort(relocated_.begin(), relocated_.end());
  relocated_.erase(std::unique(relocated_.begin(), relocated_.end()), relocated_.end());
}

}  // namespace inspect
