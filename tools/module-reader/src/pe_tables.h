#pragma once
// The module's export and import tables, read from their data directories.

#include <cstdint>
#include <string>
#include <vector>

#include "pe_image.h"

namespace inspect {

struct Export {
  uint32_t ordinal = 0;
  std::string name;          // empty for an export by ordinal only
  uint32_t rva = 0;
  uint32_t address_offset = 0;  // file offset of its word in the export address table
  bool forwarder = false;    // the address leads into the export table: a "DLL.name" text
  std::string forwarded_to;
};

struct Exports {
  bool present = false;
  std::string library_name;
  uint32_t ordinal_base = 0;
  uint32_t address_slots = 0;   // the address table's length, empty slots included
  uint32_t timestamp = 0;
  std::vector<Export> entries;  // in ordinal order; unused slots of the address table are left out
  const Export* find(std::string_view name) const;
};

struct ImportedRoutine {
  std::string name;     // empty when imported by ordinal
  uint16_t hint = 0;
  uint32_t ordinal = 0;
};

struct ImportedLibrary {
  std::string name;
  std::vector<ImportedRoutine> routines;
};

Exports read_exports(const PeImage& image);
std::vector<ImportedLibrary> read_imports(const PeImage& image);

}  // namespace inspect
