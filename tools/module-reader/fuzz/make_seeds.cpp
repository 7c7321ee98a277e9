// Writes the hand-made seeds of the fuzz corpus: the well-formed synthetic module and variants of it
// broken in one place each (cut short, counts too large, links that loop, addresses that lead out),
// and variants that read with a warning of what a host would do wrong. The README's tables of
// error messages and warnings are what gauge-inspect prints for them (scripts/docs-samples.sh).
//   inspect_make_seeds DIR

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pe_image.h"
#include "synthetic_module.h"

namespace {

using synthetic::ModuleBuilder;
namespace at = synthetic::at;
namespace field = synthetic::field;

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t data(uint32_t data_offset) { return ModuleBuilder::data_va(data_offset); }

// Where a section's bytes start in the file.
uint32_t section_file_offset(const std::vector<uint8_t>& file, const std::string& name) {
  for (const inspect::Section& section : inspect::PeImage::parse(file).sections)
    if (section.name == name) return section.raw_offset;
  throw std::logic_error("no section " + name);
}

struct Seed {
  const char* name;
  std::function<void(ModuleBuilder&)> change_records;
  std::function<void(std::vector<uint8_t>&)> change_bytes;
};

const Seed kSeeds[] = {
    {"well-formed", nullptr, nullptr},
    {"cut-in-section-table", nullptr, [](auto& f) { f.resize(0x16a); }},
    {"cut-in-data", nullptr, [](auto& f) { f.resize(0x700); }},
    {"point-count-huge", [](auto& m) { m.word(at::kNeedle + field::kPointCount, 0x10000000); }, nullptr},
    {"section-count-huge", nullptr, [](auto& f) { f[0x46] = 0xff, f[0x47] = 0xff; }},
    {"chain-loops-to-top", [](auto& m) { m.address(at::kString + field::kNextList, ModuleBuilder::data_va(at::kTopList)); }, nullptr},
    {"list-holds-itself", [](auto& m) { m.address(at::kTopList, ModuleBuilder::data_va(at::kTopList)); }, nullptr},
    {"element-in-two-lists", [](auto& m) { m.address(at::kTopList + 4, ModuleBuilder::data_va(at::kNeedle)); }, nullptr},
    {"top-elements-outside", [](auto& m) { m.address(at::kHeader + field::kTopElements, 0x7fff0000); }, nullptr},
    {"header-cut-by-section", [](auto& m) { m.address(at::kLinkage + 24, ModuleBuilder::data_va(synthetic::kDataSize - 40)); }, nullptr},
    {"mouse-region-open", [](auto& m) { m.word(at::kMouseRects + 44 * 3, 0); }, nullptr},
    {"relocation-block-huge", nullptr, [](auto& f) {
       // The relocation table is the last section: its first block's size word.
       const size_t reloc = f.size() - 0x200;
       put32(f, reloc + 4, 0x7ffffff0);
     }},
    {"gauge-name-between-sections", [](auto& m) { m.address(at::kHeader + field::kGaugeName, data(0x700)); }, nullptr},
    {"element-list-without-end",
     [](auto& m) {
       m.address(synthetic::kDataSize - 4, data(at::kString));
       m.address(at::kNeedle + field::kNextList, data(synthetic::kDataSize - 4));
     },
     nullptr},
    {"resource-directories-loop", nullptr, [](auto& f) { put32(f, section_file_offset(f, ".rsrc") + 20, 0x80000000u); }},
    // Read with a warning.
    {"bitmap-missing", [](auto& m) { m.word(at::kNeedle + 4, 8193); }, nullptr},
    {"needle-kind-left-out", [](auto& m) { m.word(at::kNeedle, 0); }, nullptr},
    {"kind-past-the-record", [](auto& m) { m.word(at::kNeedle, 2); }, nullptr},
    {"mouse-list-without-end", [](auto& m) { m.word(at::kMouseRects + 44 * 4, 7); }, nullptr},
    {"variable-with-value", [](auto& m) { m.number(at::kUnitsVar + 12, 2.0); }, nullptr},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: inspect_make_seeds DIR\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  for (const Seed& seed : kSeeds) {
    ModuleBuilder module = synthetic::well_formed_gauge();
    if (seed.change_records) seed.change_records(module);
    std::vector<uint8_t> bytes = module.build();
    if (seed.change_bytes) seed.change_bytes(bytes);
    std::ofstream out(std::filesystem::path(argv[1]) / (std::string(seed.name) + ".gau"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return 0;
}
