/*
 * Builds a small 32-bit Windows DLL in memory, byte by byte, for the tests to read. A
 * ModuleBuilder gathers data words, code bytes, exports, resources and the places of relocated
 * addresses, and build() lays them out as sections without changing the builder. Tables that hold
 * their own addresses are made only once their section has its place. The write methods take
 * offsets inside .data, while the addresses they store are virtual ones. well_formed_gauge() fills
 * a builder with a linked set of records, which a caller can alter before calling build().
 */
#include "synthetic_module.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace synthetic {
namespace {

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
constexpr uint32_t kHeadersSize = 0x400;
constexpr uint32_t kCode = 0x60000020, kData = 0xc0000040, kReadOnlyData = 0x40000040;

uint32_t align(uint32_t value, uint32_t to) { return (value + to - 1) / to * to; }

// Little-endian write that grows the buffer with zeros when needed, so the same call patches a
// reserved field or appends at the end. Bits above the low 16 are dropped.
void put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2);
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  put16(bytes, at, value & 0xffff);
  put16(bytes, at + 2, value >> 16);
}
void append16(std::vector<uint8_t>& bytes, uint32_t value) { put16(bytes, bytes.size(), value); }
void append32(std::vector<uint8_t>& bytes, uint32_t value) { put32(bytes, bytes.size(), value); }
void pad4(std::vector<uint8_t>& bytes) { bytes.resize(align(static_cast<uint32_t>(bytes.size()), 4)); }

struct SectionImage {
  std::string name;
  uint32_t characteristics;
  std::vector<uint8_t> bytes;
  uint32_t rva = 0;
};

std::vector<uint8_t> export_section(uint32_t rva, std::vector<std::pair<std::string, uint32_t>> exports) {
  // Ordinals follow the order the exports were added; names are listed sorted, as loaders expect.
  const uint32_t count = static_cast<uint32_t>(exports.size());
  std::vector<uint8_t> bytes(40);
  // The address, name and ordinal arrays follow the 40-byte directory. With the two exports of
  // well_formed_gauge() they start at 40, 48 and 56, and the strings at 60.
  const uint32_t functions = 40, names = functions + 4 * count, ordinals = names + 4 * count;
  bytes.resize(ordinals + 2 * count);
  std::vector<size_t> by_name(count);
  for (size_t i = 0; i < count; ++i) by_name[i] = i;
  std::sort(by_name.begin(), by_name.end(), [&](size_t a, size_t b) { return exports[a].first < exports[b].first; });
  const uint32_t library = static_cast<uint32_t>(bytes.size());
  for (char c : std::string("synthetic.gau")) bytes.push_back(static_cast<uint8_t>(c));
  bytes.push_back(0);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t which = by_name[i];
    // The address array goes by the order of adding, the name array by sorted position, and the
    // ordinal array links position i to index which. Using one index for both would pair names
    // with the wrong addresses.
    put32(bytes, functions + 4 * which, kDataRva + exports[which].second);
    put32(bytes, names + 4 * i, rva + static_cast<uint32_t>(bytes.size()));
    put16(bytes, ordinals + 2 * i, static_cast<uint32_t>(which));
    for (char c : exports[which].first) bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
  }
  put32(bytes, 12, rva + library);
  put32(bytes, 16, 1);
  put32(bytes, 20, count);
  put32(bytes, 24, count);
  put32(bytes, 28, rva + functions);
  put32(bytes, 32, rva + names);
  put32(bytes, 36, rva + ordinals);
  return bytes;
}

// Three directory levels (type, number, language), then data entries, then the data.
std::vector<uint8_t> resource_section(uint32_t rva, std::vector<Resource> resources) {
  std::sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) { return a.type != b.type ? a.type < b.type : a.id < b.id; });
  std::map<uint32_t, std::vector<size_t>> by_type;
  for (size_t i = 0; i < resources.size(); ++i) by_type[resources[i].type].push_back(i);
  std::vector<uint8_t> bytes;
  // Reserves a directory with room for its entries and returns its offset, not a pointer, since
  // the buffer may move as it grows. The count goes to byte 14, the field for entries identified
  // by number.
  auto directory = [&](uint32_t entries) {
    const uint32_t at = static_cast<uint32_t>(bytes.size());
    bytes.resize(at + 16 + 8 * entries);
    put16(bytes, at + 14, entries);
    return at;
  };
  const uint32_t root = directory(static_cast<uint32_t>(by_type.size()));
  // Offsets of the 16-byte data entries. The first pass reserves them, and the second fills them
  // in once the place of the data is known.
  std::vector<uint32_t> data_entries(resources.size());
  uint32_t type_index = 0;
  for (const auto& [type, members] : by_type) {
    const uint32_t type_dir = directory(static_cast<uint32_t>(members.size()));
    put32(bytes, root + 16 + 8 * type_index, type);
    // The high bit marks a subdirectory; the offset of a data entry is stored without it. Both
    // count from the start of the section. In well_formed_gauge() the root takes bytes 0 to 31,
    // the directory of type 2 bytes 32 to 63, its first language directory 64 to 87 and the data
    // entry 88 to 103.
    put32(bytes, root + 20 + 8 * type_index, 0x80000000u | type_dir);
    ++type_index;
    for (size_t m = 0; m < members.size(); ++m) {
      const Resource& resource = resources[members[m]];
      const uint32_t language_dir = directory(1);
      put32(bytes, type_dir + 16 + 8 * static_cast<uint32_t>(m), resource.id);
      put32(bytes, type_dir + 20 + 8 * static_cast<uint32_t>(m), 0x80000000u | language_dir);
      data_entries[members[m]] = static_cast<uint32_t>(bytes.size());
      put32(bytes, language_dir + 16, resource.language);
      put32(bytes, language_dir + 20, data_entries[members[m]]);
      bytes.resize(bytes.size() + 16);
    }
  }
  for (size_t i = 0; i < resources.size(); ++i) {
    pad4(bytes);
    put32(bytes, data_entries[i], rva + static_cast<uint32_t>(bytes.size()));
    put32(bytes, data_entries[i] + 4, static_cast<uint32_t>(resources[i].bytes.size()));
    bytes.insert(bytes.end(), resources[i].bytes.begin(), resources[i].bytes.end());
  }
  return bytes;
}

std::vector<uint8_t> relocation_section(std::vector<uint32_t> rvas) {
  std::sort(rvas.begin(), rvas.end());
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < rvas.size();) {
    const uint32_t page = rvas[i] & ~0xfffu;
    const size_t block = bytes.size();
    append32(bytes, page);
    append32(bytes, 0);
    // The top four bits are type 3, a full 32-bit address, and the low twelve are the place within
    // the page. The sort above keeps a page's addresses together, so it gets one block.
    for (; i < rvas.size() && (rvas[i] & ~0xfffu) == page; ++i) append16(bytes, 0x3000 | (rvas[i] & 0xfff));
    // A block must end on a 4-byte boundary, so an odd number of entries gets a filler of type 0.
    // Three entries make 8 + 6 = 14 bytes, filled to 16, and the block's size includes the filler.
    if (bytes.size() % 4) append16(bytes, 0);
    put32(bytes, block + 4, static_cast<uint32_t>(bytes.size() - block));
  }
  return bytes;
}

// A version block: length, value length, type, key, value, children, each on a 4-byte boundary.
std::vector<uint8_t> version_block(const std::string& key, uint16_t type, const std::vector<uint8_t>& value, uint16_t value_length,
                                   const std::vector<std::vector<uint8_t>>& children) {
  std::vector<uint8_t> bytes(6);
  // Counts bytes for a binary value but characters for text, so the caller gives it instead of
  // value.size().
  put16(bytes, 2, value_length);
  put16(bytes, 4, type);
  for (char c : key) append16(bytes, static_cast<uint8_t>(c));
  append16(bytes, 0);
  pad4(bytes);
  bytes.insert(bytes.end(), value.begin(), value.end());
  for (const auto& child : children) {
    pad4(bytes);
    bytes.insert(bytes.end(), child.begin(), child.end());
  }
  // Written last because it covers the children. Padding goes before a child and not after the
  // last one, so the length ends with the content.
  put16(bytes, 0, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

std::vector<uint8_t> version_string(const std::string& key, const std::string& value) {
  std::vector<uint8_t> text;
  for (char c : value) append16(text, static_cast<uint8_t>(c));
  append16(text, 0);
  // The length is in 16-bit characters with the terminator: "1.2.3" counts as 6, though it takes
  // 12 bytes.
  return version_block(key, 1, text, static_cast<uint16_t>(value.size() + 1), {});
}

}  // namespace

void ModuleBuilder::word(uint32_t offset, uint32_t value) {
  // Without this check put32 would enlarge .data, and the sections behind it could move away from
  // the file offsets the tests expect.
  if (offset + 4 > data_.size()) throw std::out_of_range("synthetic data offset");
  put32(data_, offset, value);
}

// Stores an address and notes its place for the .reloc section. Plain numbers go through word(),
// because the reader warns about a relocation on a number as well as an address without one.
void ModuleBuilder::address(uint32_t offset, uint32_t va) {
  word(offset, va);
  relocated_rvas_.push_back(kDataRva + offset);
}

void ModuleBuilder::number(uint32_t offset, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  word(offset, static_cast<uint32_t>(bits));
  word(offset + 4, static_cast<uint32_t>(bits >> 32));
}

void ModuleBuilder::text(uint32_t offset, const std::string& value) {
  if (offset + value.size() + 1 > data_.size()) throw std::out_of_range("synthetic data offset");
  std::memcpy(data_.data() + offset, value.c_str(), value.size() + 1);
}

void ModuleBuilder::code_reference(uint32_t va) {
  code_.push_back(0x68);  // push imm32
  // Taken after the opcode is appended and before the operand, so it points at the four address
  // bytes and not at the 0x68.
  relocated_rvas_.push_back(kCodeRva + static_cast<uint32_t>(code_.size()));
  append32(code_, va);
}

void ModuleBuilder::export_data(const std::string& name, uint32_t data_offset) { exports_.push_back({name, data_offset}); }

// word() leaves a relocation in place, so overwriting an address with zero needs this call as
// well.
void ModuleBuilder::drop_relocation(uint32_t data_offset) {
  relocated_rvas_.erase(std::remove(relocated_rvas_.begin(), relocated_rvas_.end(), kDataRva + data_offset), relocated_rvas_.end());
}

std::vector<uint8_t> ModuleBuilder::build() const {
  // One block of 0x200 after the 0x400 header bytes puts .data at file offset 0x600. Longer code
  // would move it, and with it the offsets the tests compare.
  if (code_.size() > kFileAlignment) throw std::length_error("synthetic code no longer fits in one file block");
  std::vector<SectionImage> sections;
  sections.push_back({".text", kCode, code_, kCodeRva});
  sections.push_back({".data", kData, data_, kDataRva});
  uint32_t next_rva = align(kDataRva + kDataSize, kSectionAlignment);
  // Gives a section the next free RVA before its bytes are made, since most of the tables hold
  // their own addresses. Only then is its size known, which decides where the next one goes.
  auto place = [&](const std::string& name, uint32_t characteristics, auto make) {
    SectionImage section{name, characteristics, {}, next_rva};
    section.bytes = make(next_rva);
    next_rva = align(next_rva + static_cast<uint32_t>(section.bytes.size()), kSectionAlignment);
    sections.push_back(std::move(section));
  };
  place(".edata", kReadOnlyData, [&](uint32_t rva) { return export_section(rva, exports_); });
  if (!resources_.empty()) place(".rsrc", kReadOnlyData, [&](uint32_t rva) { return resource_section(rva, resources_); });
  place(".reloc", kReadOnlyData, [&](uint32_t) { return relocation_section(relocated_rvas_); });

  std::vector<uint8_t> file(kHeadersSize);
  put16(file, 0, 0x5a4d);
  put32(file, 0x3c, 0x40);
  put32(file, 0x40, 0x00004550);
  const uint32_t coff = 0x44, optional = coff + 20, table = optional + 224;
  put16(file, coff, 0x014c);
  put16(file, coff + 2, static_cast<uint32_t>(sections.size()));
  put16(file, coff + 16, 224);
  put16(file, coff + 18, 0x2102);  // DLL, 32-bit, executable image
  put16(file, optional, 0x010b);
  put32(file, optional + 28, kImageBase);
  put32(file, optional + 32, kSectionAlignment);
  put32(file, optional + 36, kFileAlignment);
  put16(file, optional + 40, 4);
  put16(file, optional + 48, 4);
  put32(file, optional + 56, next_rva);
  put32(file, optional + 60, kHeadersSize);
  put16(file, optional + 68, 2);
  put32(file, optional + 92, 16);
  for (size_t i = 0; i < sections.size(); ++i) {
    SectionImage& section = sections[i];
    const uint32_t raw_offset = static_cast<uint32_t>(file.size());
    const uint32_t size = static_cast<uint32_t>(section.bytes.size());
    const uint32_t header = table + 40 * static_cast<uint32_t>(i);
    std::memcpy(file.data() + header, section.name.c_str(), std::min<size_t>(8, section.name.size()));
    put32(file, header + 8, size);
    put32(file, header + 12, section.rva);
    put32(file, header + 16, align(size, kFileAlignment));
    put32(file, header + 20, raw_offset);
    put32(file, header + 36, section.characteristics);
    file.insert(file.end(), section.bytes.begin(), section.bytes.end());
    file.resize(raw_offset + align(size, kFileAlignment));
    // Slots in the directory table: 0 for exports, 2 for resources, 5 for base relocations.
    // Without resources no .rsrc is placed and slot 2 stays zero.
    const int directory = section.name == ".edata" ? 0 : section.name == ".rsrc" ? 2 : section.name == ".reloc" ? 5 : -1;
    if (directory >= 0) {
      put32(file, optional + 96 + 8 * static_cast<uint32_t>(directory), section.rva);
      put32(file, optional + 100 + 8 * static_cast<uint32_t>(directory), size);
    }
  }
  return file;
}

std::vector<uint8_t> small_bitmap() {
  std::vector<uint8_t> bytes(40);
  put32(bytes, 0, 40);
  put32(bytes, 4, 2);
  put32(bytes, 8, 2);  // bottom-up
  put16(bytes, 12, 1);
  put16(bytes, 14, 8);
  put32(bytes, 24, 11810);
  put32(bytes, 28, 11810);
  put32(bytes, 32, 256);
  put32(bytes, 36, 256);
  for (uint32_t i = 0; i < 256; ++i) append32(bytes, i * 0x010101u);
  // Rows of 4 bytes; the bottom row (y = 1) comes first.
  for (uint8_t index : {11, 12, 0, 0, 1, 2, 0, 0}) bytes.push_back(index);
  return bytes;
}

std::vector<uint8_t> small_version_record() {
  std::vector<uint8_t> fixed(52);
  put32(fixed, 0, 0xfeef04bd);
  put32(fixed, 4, 0x00010000);
  put32(fixed, 8, 0x00010002);
  put32(fixed, 12, 0x00030004);
  put32(fixed, 16, 0x00010002);
  put32(fixed, 20, 0x00030004);
  put32(fixed, 24, 0x3f);
  put32(fixed, 32, 0x4);
  put32(fixed, 36, 0x2);
  // Built from the inside out, because version_block() copies finished children and takes its
  // length from them.
  auto strings = version_block("040904b0", 1, {}, 0, {version_string("FileVersion", "1.2.3"), version_string("ProductName", "Synthetic")});
  auto string_info = version_block("StringFileInfo", 1, {}, 0, {strings});
  std::vector<uint8_t> translation;
  append16(translation, 0x0409);
  append16(translation, 1200);
  auto var_info = version_block("VarFileInfo", 1, {}, 0, {version_block("Translation", 0, translation, 4, {})});
  return version_block("VS_VERSION_INFO", 0, fixed, 52, {string_info, var_info});
}

// Links the records from Linkage to the header and on through the element lists. Places that must
// be zero, such as the end of the condition list and the reserved bytes, are not written here, so
// this depends on .data starting out as zeros.
ModuleBuilder well_formed_gauge() {
  using namespace at;
  ModuleBuilder m;
  auto data = ModuleBuilder::data_va;
  auto code = ModuleBuilder::code_va;
  m.export_data("ImportTable", kImportTable);
  m.export_data("Linkage", kLinkage);
  m.word(kImportTable, 15);

  m.word(kLinkage, 19);
  m.address(kLinkage + 4, code(0));
  m.address(kLinkage + 8, code(1));
  m.address(kLinkage + 24, data(kHeader));

  m.word(kHeader, 610);
  m.address(kHeader + 4, data(kName));
  m.address(kHeader + 8, data(kTopList));
  for (uint32_t i = 0; i < 7; ++i) m.address(kHeader + 12 + 4 * i, code(2 + i));
  m.word(kHeader + 44, 80);
  m.text(kName, "Synthetic");

  m.address(kTopList, data(kBackground));
  m.address(kNeedleList, data(kNeedle));
  m.address(kStringList, data(kString));
  m.word(kConditions, 1);
  m.word(kConditions + 4, 3);
  m.word(kPoints, 120);
  m.word(kPoints + 4, 300);
  m.number(kPoints + 8, 0.0);
  m.word(kPoints + 24, 302);
  m.word(kPoints + 28, 300);
  m.number(kPoints + 32, 1200.0);

  m.word(kBackground, 0);
  m.word(kBackground + 4, 4096);
  m.address(kBackground + 32, data(kHeader));
  // Byte 40 of an element holds the next list, so background, needle and string form a chain,
  // while byte 32 leads back to the header.
  m.address(kBackground + 40, data(kNeedleList));
  m.word(kBackground + 48, 5);

  m.word(kNeedle, 1);
  m.word(kNeedle + 4, 8192);
  m.word(kNeedle + 8, 212);
  m.word(kNeedle + 12, 210);
  m.word(kNeedle + 24, 26);
  m.word(kNeedle + 28, 7);
  m.address(kNeedle + 32, data(kHeader));
  m.address(kNeedle + 40, data(kStringList));
  m.address(kNeedle + 44, data(kConditions));
  m.word(kNeedle + 48, 7);
  m.word(kNeedle + 60, 144);
  m.address(kNeedle + 88, code(9));
  m.address(kNeedle + 112, data(kPoints));
  m.word(kNeedle + 116, 2);
  m.word(kNeedle + 120, 6);

  m.word(kString, 2);
  m.word(kString + 4, 0xffffffff);
  m.word(kString + 8, 84);
  m.word(kString + 12, 88);
  m.address(kString + 32, data(kHeader));
  m.word(kString + 48, 6);
  m.address(kString + 168, code(10));
  m.word(kString + 192, 135);
  m.word(kString + 196, 40);
  m.word(kString + 208, 0x00ffffff);
  m.word(kString + 212, 0x00282828);
  m.word(kString + 216, 0x00ffffff);
  m.text(kString + 248, "Courier New");
  m.word(kString + 280, 400);
  m.word(kString + 284, 1);
  m.word(kString + 288, 0x25);
  m.word(kString + 292, 5);

  // One region holding a nested one: region, region, end, end, end of list.
  const uint32_t kinds[] = {1, 1, 3, 3, 0};
  for (uint32_t i = 0; i < 5; ++i) {
    const uint32_t rect = kMouseRects + 44 * i;
    m.word(rect, kinds[i]);
    m.word(rect + 20, 0xffffffff);
  }
  m.word(kMouseRects + 44 + 12, 380);
  m.word(kMouseRects + 44 + 16, 370);
  m.word(kMouseRects + 44 + 24, 0xa411);
  m.word(kUnitsVar, 335);

  m.code_reference(data(kMouseRects));
  m.code_reference(data(kHeader));
  m.code_reference(data(kImportTable + 4));
  m.code_reference(data(kBackground + 60));
  // The variable's own address and that of its value are both pushed. The second lets the reader
  // recognise it even when its token is unknown.
  m.code_reference(data(kUnitsVar));
  m.code_reference(data(kUnitsVar + 12));

  // The bitmap ids must match the words at byte 4 of the background and the needle, or the reader
  // warns that the host finds nothing to draw.
  m.resource({2, 4096, 1033, small_bitmap()});
  m.resource({2, 8192, 1033, small_bitmap()});
  m.resource({16, 1, 1033, small_version_record()});
  return m;
}

}  // namespace synthetic
