/*
 * Turns a parsed image's export and import directories into plain lists. Both readers return an
 * empty result when their directory is absent, and otherwise follow its addresses through
 * PeImage's read functions. Each of those reads carries a Reference to the word that supplied the
 * address, so an error can point at that word in the file.
 */
#include "pe_tables.h"

namespace inspect {
namespace {

constexpr uint32_t kExportDirectorySize = 40;
constexpr uint32_t kImportDescriptorSize = 20;
constexpr uint32_t kMaxImportedRoutines = 65536;  // in all; a module importing more is taken as broken
constexpr size_t kMaxNameLength = 512;

}  // namespace

// Linear search for an exact match. The pointer leads into `entries`, so it holds only while that
// vector is unchanged.
const Export* Exports::find(std::string_view name) const {
  for (const Export& entry : entries)
    if (entry.name == name) return &entry;
  return nullptr;
}

Exports read_exports(const PeImage& image) {
  Exports exports;
  const DataDirectory* dir = image.directory(kExportDirectory);
  if (dir == nullptr) return exports;
  const Reference from{dir->entry_offset, "export directory"};
  ByteView table = image.read_rva(dir->rva, kExportDirectorySize, from, "export directory");
  exports.present = true;
  exports.timestamp = table.u32(4, "export directory");
  uint32_t name_rva = table.u32(12, "export directory");
  exports.ordinal_base = table.u32(16, "export directory");
  uint32_t function_count = table.u32(20, "export directory");
  exports.address_slots = function_count;
  uint32_t name_count = table.u32(24, "export directory");
  uint32_t functions_rva = table.u32(28, "export directory");
  uint32_t names_rva = table.u32(32, "export directory");
  uint32_t ordinals_rva = table.u32(36, "export directory");
  const uint64_t at = table.file_offset();
  if (name_rva != 0) exports.library_name = image.c_string_at_rva(name_rva, {at + 12, "export directory name"}, "library name", kMaxNameLength);

  // The count comes from the file, so the product is taken in 64 bits: 0x40000000 slots times 4
  // would wrap to 0 in 32 bits.
  ByteView functions = function_count == 0 ? ByteView() : image.read_rva(functions_rva, function_count * 4ull, {at + 28, "export address table (" + std::to_string(function_count) + " entries)"}, "export address table");
  ByteView names = name_count == 0 ? ByteView() : image.read_rva(names_rva, name_count * 4ull, {at + 32, "export name table (" + std::to_string(name_count) + " entries)"}, "export name table");
  ByteView ordinals = name_count == 0 ? ByteView() : image.read_rva(ordinals_rva, name_count * 2ull, {at + 36, "export ordinal table (" + std::to_string(name_count) + " entries)"}, "export ordinal table");

  // Allocated only after the address table was read in full, so a count that the file cannot back
  // fails before this point.
  std::vector<std::string> name_of(function_count);
  for (uint32_t i = 0; i < name_count; ++i) {
    // These are slot indexes without the ordinal base: with base 5, index 2 names the export with
    // ordinal 7. If two names share a slot, the later one is kept.
    uint16_t index = ordinals.u16(i * 2ull, "export ordinal table");
    if (index >= function_count)
      throw InspectError(ordinals.file_offset() + i * 2ull, "export name " + std::to_string(i) + " refers to address slot " + std::to_string(index) + " of " + std::to_string(function_count));
    name_of[index] = image.c_string_at_rva(names.u32(i * 4ull, "export name table"), {names.file_offset() + i * 4ull, "export name pointer " + std::to_string(i)}, "export name", kMaxNameLength);
  }
  for (uint32_t i = 0; i < function_count; ++i) {
    uint32_t rva = functions.u32(i * 4ull, "export address table");
    if (rva == 0) continue;
    Export entry;
    entry.ordinal = exports.ordinal_base + i;
    entry.name = name_of[i];
    entry.rva = rva;
    entry.address_offset = static_cast<uint32_t>(functions.file_offset() + i * 4ull);
    // An address within the directory's own range is text: for a directory at 0x5000 of size
    // 0x200, 0x5100 is a forwarder and 0x5200 is not.
    entry.forwarder = rva >= dir->rva && rva - dir->rva < dir->size;
    if (entry.forwarder) entry.forwarded_to = image.c_string_at_rva(rva, {entry.address_offset, "forwarded export " + std::to_string(entry.ordinal)}, "forwarder name", kMaxNameLength);
    exports.entries.push_back(entry);
  }
  return exports;
}

std::vector<ImportedLibrary> read_imports(const PeImage& image) {
  std::vector<ImportedLibrary> libraries;
  const DataDirectory* dir = image.directory(kImportDirectory);
  if (dir == nullptr) return libraries;
  // The directory's size is not used; the list runs until an all-zero descriptor.
  ByteView rest = image.rest_of_section(dir->rva, {dir->entry_offset, "import directory"}, "import descriptor");
  uint32_t routines = 0;
  for (uint64_t at = 0;; at += kImportDescriptorSize) {
    ByteView descriptor = rest.sub(at, kImportDescriptorSize, "import descriptor list (no all-zero end entry before its section ends)");
    if (descriptor.all_zero(0, kImportDescriptorSize, "import descriptor")) break;
    uint32_t lookup_rva = descriptor.u32(0, "import descriptor");
    uint32_t name_rva = descriptor.u32(12, "import descriptor");
    uint32_t thunk_rva = descriptor.u32(16, "import descriptor");
    ImportedLibrary library;
    library.name = image.c_string_at_rva(name_rva, {descriptor.file_offset() + 12, "import descriptor name"}, "library name", kMaxNameLength);
    // The lookup table is preferred because the thunk table may already hold bound addresses in
    // the file instead of names. `list_from` follows the same choice, citing byte 0 or 16 of the
    // descriptor.
    uint32_t list_rva = lookup_rva != 0 ? lookup_rva : thunk_rva;
    const Reference list_from{descriptor.file_offset() + (lookup_rva != 0 ? 0 : 16), "import lookup table of " + library.name};
    ByteView thunks = image.rest_of_section(list_rva, list_from, "import lookup table");
    for (uint64_t t = 0;; t += 4) {
      // The counter spans all libraries, so many descriptors that share one long list still reach
      // the limit.
      if (++routines > kMaxImportedRoutines)
        throw InspectError(thunks.file_offset() + t, "more than " + std::to_string(kMaxImportedRoutines) + " imported routines (at the import lookup table of " + library.name + ")");
      uint32_t thunk = thunks.u32(t, "import lookup table (no zero end before its section ends)");
      if (thunk == 0) break;
      ImportedRoutine routine;
      // The top bit marks an import by ordinal: 0x80000011 is ordinal 17. Otherwise the word is an
      // RVA: 0x3040 means a two-byte hint there and the name at 0x3042.
      if (thunk & 0x80000000u) {
        routine.ordinal = thunk & 0xffffu;
      } else {
        const Reference from{thunks.file_offset() + t, "import lookup entry of " + library.name};
        routine.hint = image.read_rva(thunk, 2, from, "import hint").u16(0, "import hint");
        routine.name = image.c_string_at_rva(thunk + 2, from, "imported name", kMaxNameLength);
      }
      library.routines.push_back(routine);
    }
    libraries.push_back(std::move(library));
  }
  return libraries;
}

}  // namespace inspect
