#pragma once
// Builds small 32-bit PE gauge modules in memory, so that tests can make a well-formed module and
// break it in one place. The layout is fixed: code, writable data (the records), exports, resources
// and base relocations, each section at a known address. Offsets of record fields are written here
// as plain numbers, apart from the inspector's own tables.

#include <cstdint>
#include <string>
#include <vector>

namespace synthetic {

inline constexpr uint32_t kImageBase = 0x10000000;
inline constexpr uint32_t kCodeRva = 0x1000;
inline constexpr uint32_t kDataRva = 0x2000;
inline constexpr uint32_t kDataSize = 0x600;  // stored in the file; the section is this long in memory too

struct Resource {
  uint32_t type = 0;
  uint32_t id = 0;
  uint32_t language = 1033;
  std::vector<uint8_t> bytes;
};

class ModuleBuilder {
 public:
  static uint32_t code_va(uint32_t offset) { return kImageBase + kCodeRva + offset; }
  static uint32_t data_va(uint32_t offset) { return kImageBase + kDataRva + offset; }
  // Where a byte of the data section lies in the built file (the code fits in one file block).
  static uint32_t data_file_offset(uint32_t offset) { return 0x600 + offset; }

  // Words of the data section; an address also gets a base relocation.
  void word(uint32_t offset, uint32_t value);
  void address(uint32_t offset, uint32_t va);
  void number(uint32_t offset, double value);
  void text(uint32_t offset, const std::string& value);  // with its zero byte
  // A "push imm32" in the code whose immediate is `va`, with its base relocation.
  void code_reference(uint32_t va);
  void export_data(const std::string& name, uint32_t data_offset);
  void resource(Resource resource) { resources_.push_back(std::move(resource)); }
  void drop_relocation(uint32_t data_offset);

  std::vector<uint8_t> build() const;

 private:
  std::vector<uint8_t> data_ = std::vector<uint8_t>(kDataSize);
  std::vector<uint8_t> code_ = std::vector<uint8_t>(16, 0xc3);  // 16 routines that only return
  std::vector<uint32_t> relocated_rvas_;
  std::vector<std::pair<std::string, uint32_t>> exports_;
  std::vector<Resource> resources_;
};

// Where the records of the gauge that `well_formed_gauge` builds lie in its data section.
namespace at {
inline constexpr uint32_t kImportTable = 0x000;
inline constexpr uint32_t kLinkage = 0x010;
inline constexpr uint32_t kHeader = 0x040;
inline constexpr uint32_t kName = 0x0a0;
inline constexpr uint32_t kTopList = 0x0b0;
inline constexpr uint32_t kNeedleList = 0x0b8;
inline constexpr uint32_t kStringList = 0x0c0;
inline constexpr uint32_t kConditions = 0x0c8;
inline constexpr uint32_t kPoints = 0x0e0;
inline constexpr uint32_t kBackground = 0x110;
inline constexpr uint32_t kNeedle = 0x160;
inline constexpr uint32_t kString = 0x240;
inline constexpr uint32_t kMouseRects = 0x378;
inline constexpr uint32_t kUnitsVar = 0x458;
}  // namespace at

// Offsets of the fields that tests change.
namespace field {
inline constexpr uint32_t kNextList = 40, kConditions = 44, kPoints = 112, kPointCount = 116, kValueFn = 88;
inline constexpr uint32_t kTopElements = 8, kGaugeName = 4;
}  // namespace field

// A module with one gauge: background, needle (with a two-entry point table and a condition list),
// string, a mouse list and a stand-alone variable that the code refers to, the bitmaps of the
// background and the needle and a version resource. The inspector reads it without a warning.
ModuleBuilder well_formed_gauge();

// A 2 x 2 bitmap of 8 bits per pixel with a 256-entry grey palette; pixel (x, y) has index 10 * y + x + 1.
std::vector<uint8_t> small_bitmap();
// A version record with file and product version 1.2.3.4 and one string table 040904b0.
std::vector<uint8_t> small_version_record();

}  // namespace synthetic
