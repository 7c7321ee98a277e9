#pragma once
// Everything the inspector reads from a gauge module file, and the one entry point that reads it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pe_image.h"
#include "pe_tables.h"
#include "records.h"
#include "resources.h"

namespace inspect {

// An array of element addresses ended by a zero address.
struct ElementList {
  uint32_t va = 0;
  uint32_t file_offset = 0;
  std::vector<uint32_t> members;  // without the zero end
  std::string label;              // "top list", "list 2"
};

struct PointTable {
  uint32_t va = 0;
  std::vector<Record> entries;
};

struct ConditionList {
  uint32_t va = 0;
  std::vector<Record> entries;  // up to and including the entry that ends the list
  std::vector<size_t> used_by;  // indices into Gauge::elements
};

struct Element {
  Record record;
  unsigned depth = 0;              // 0 for members of the top list
  size_t list = 0;                 // index into Gauge::lists of the list that holds it
  int parent = -1;                 // index into Gauge::elements of the element whose next_list holds it
  int point_table = -1;            // index into Gauge::point_tables
  int condition_list = -1;         // index into Gauge::condition_lists
  int next_list = -1;              // index into Gauge::lists
};

struct Gauge {
  Record header;
  std::string name;
  std::vector<ElementList> lists;  // the top list first, then in the order the walk meets them
  std::vector<Element> elements;   // in walk order: an element, then what its next_list holds
  std::vector<PointTable> point_tables;
  std::vector<ConditionList> condition_lists;
};

// A run of mouse records found through the code's references (see reference_scan.h).
struct MouseList {
  uint32_t va = 0;
  std::vector<Record> rects;
  std::vector<uint32_t> referenced_from;  // file offsets of the relocated words in code that hold its address
};

struct StandaloneVariable {
  Record record;
  std::string meaning;
  std::vector<uint32_t> referenced_from;
};

// An address that the code holds, into writable data, that no rule here explains.
struct DataReference {
  uint32_t target = 0;
  std::vector<uint32_t> referenced_from;
  std::string note;  // why records there that start like a mouse list are not one
};

struct Warning {
  uint32_t file_offset = 0;
  std::string message;
};

struct ModuleReport {
  size_t file_size = 0;
  PeImage image;
  Exports exports;
  std::vector<ImportedLibrary> imports;
  uint32_t import_table_va = 0;
  std::vector<Record> import_table;  // up to and including its all-zero end entry
  Record linkage;
  std::vector<uint32_t> gauge_pointers;  // Linkage's list after byte 24, without its zero end
  std::vector<Gauge> gauges;
  std::vector<MouseList> mouse_lists;
  std::vector<StandaloneVariable> variables;
  std::vector<DataReference> unexplained_references;
  Resources resources;
  uint32_t address_fields = 0;            // non-zero address fields met in the records
  uint32_t address_fields_relocated = 0;  // ... of which a base relocation covers
  std::vector<Warning> warnings;
};

// Reads a module from its bytes. Throws InspectError, naming the file offset, for a file that is not
// a 32-bit PE module or whose records cannot be followed; nothing else for any input. `file_name`,
// when given, is the name of the file it was read from, which its export table should name.
ModuleReport inspect_module(std::span<const uint8_t> file, std::string_view file_name = {});

// Bounds on what one module may hold; a file beyond them is reported as broken.
inline constexpr size_t kMaxElements = 1024;
inline constexpr size_t kMaxListLength = 1024;
inline constexpr size_t kMaxPoints = 1024;       // in one table
inline constexpr size_t kMaxGaugePoints = 4096;  // in all tables of one gauge
inline constexpr size_t kMaxConditions = 1024;
inline constexpr size_t kMaxGauges = 64;
inline constexpr size_t kMaxImportEntries = 64;
inline constexpr size_t kMaxMouseRects = 1024;

}  // namespace inspect
