/*
 * Turns the bytes of a module into a ModuleReport. inspect_module parses the image, finds Linkage
 * and ImportTable among the exports, follows Linkage's list to each gauge through walk_gauge, and
 * only then checks format rules over the records collected. Data that cannot be followed throws
 * InspectError and no report comes back; a broken rule that leaves the data readable adds a
 * warning and reading goes on. The checks append to the report's warnings and count address fields
 * in it, so they have to run after the steps that fill it.
 */
#include "gauge_module.h"

#include <algorithm>

#include "gauge_walk.h"
#include "host_checks.h"
#include "reference_scan.h"

namespace inspect {
namespace {

std::vector<Record> read_import_table(const PeImage& image, const Export& entry) {
  std::vector<Record> table;
  const uint32_t va = image.image_base + entry.rva;
  const Reference from{entry.address_offset, "export ImportTable"};
  // The bytes returned are dropped; the call is there to reject an address that cannot be read,
  // before section_of_va(va) is dereferenced for the messages below.
  image.read_va(va, kImportEntry.size, from, "ImportTable");
  const uint64_t stored = stored_bytes_from(image, va);
  for (uint32_t i = 0;; ++i) {
    // The room is tested before the read, in 64 bits so that the product cannot wrap. If the
    // section stores two and a half entries from here, i = 2 needs three and throws.
    if ((i + 1ull) * kImportEntry.size > stored)
      throw InspectError(from.file_offset, from.what + " = " + hex8(va) + ": the ImportTable there has no all-zero end before section " + image.section_of_va(va)->name + " ends");
    // The end entry counts towards the limit: indices 0 to 63 are read, so at most 63 entries can
    // stand before it.
    if (i == kMaxImportEntries)
      throw InspectError(from.file_offset, from.what + " = " + hex8(va) + ": the ImportTable there has no all-zero end within " + std::to_string(kMaxImportEntries) + " entries");
    table.push_back(read_record(image, kImportEntry, va + i * kImportEntry.size, from, "entry " + std::to_string(i)));
    if (table.back().word("import_id") == 0 && table.back().word("services") == 0) return table;
  }
}

// Format rules that hold for every record whatever its values: the words marked zero are zero, a
// text field is ended and filled with zero bytes, and base relocations cover exactly the non-zero
// address fields.
void check_record(const PeImage& image, const Record& record, ModuleReport& report) {
  const std::string name = record.label + " " + std::string(record.layout->name);
  const uint32_t rva = record.va - image.image_base;
  for (const Field& field : record.fields) {
    const FieldDef& def = *field.def;
    const std::string where = name + "." + std::string(def.name);
    if (must_be_zero(def.kind) && !field.zero)
      report.warnings.push_back({field.file_offset, where + " (bytes " + std::to_string(def.offset) + " to " + std::to_string(def.offset + def.width - 1) +
                                                        ") is not zero, as it must be in the file"});
    if (def.kind == FieldKind::Characters) {
      ByteView bytes = image.read_va(record.va + def.offset, def.width, {field.file_offset, where}, "text");
      // Text as long as the field means that no zero byte ended it. Otherwise the rest is checked,
      // the ending zero included: with width 8 and text "ABC", bytes 3 to 7 must be zero.
      if (field.text.size() == def.width) {
        report.warnings.push_back({field.file_offset, where + " has no zero byte in its " + std::to_string(def.width) + " bytes"});
      } else if (!bytes.all_zero(field.text.size(), def.width - field.text.size(), "text")) {
        report.warnings.push_back({field.file_offset, where + " is not filled with zero bytes after its text"});
      }
    }
    if (is_address(def.kind) && field.word != 0) {
      ++report.address_fields;
      if (field.relocated) {
        ++report.address_fields_relocated;
      } else {
        report.warnings.push_back({field.file_offset, where + " holds the address " + hex8(field.word) + " but no base relocation covers it"});
      }
    }
  }
  const auto& relocated = image.relocated_words();
  // The binary search needs relocated_words() in ascending order. The loop visits relocations that
  // start inside the record: for one at rva 0x2000 of size 16, those from 0x2000 to 0x200f.
  for (auto it = std::lower_bound(relocated.begin(), relocated.end(), rva); it != relocated.end() && *it < rva + record.layout->size; ++it) {
    const uint32_t at = *it - rva;
    const FieldDef* def = nullptr;
    for (const Field& field : record.fields)
      if (at >= field.def->offset && at < field.def->offset + field.def->width) def = field.def;
    // A relocation must start on the first byte of its address field: for a field at offset 4, one
    // at byte 6 is warned of too. The null test comes first because the later ones use def.
    if (def == nullptr || !is_address(def->kind) || def->offset != at || record.field(def->name).word == 0)
      report.warnings.push_back({image.file_offset_of_rva(*it), "a base relocation covers byte " + std::to_string(at) + " of " + name +
                                                                     (def ? " (in " + std::string(def->name) + ")" : "") + ", which is not a non-zero address field"});
  }
}

// Does for one word of an address list what check_record does for an address field. The value is
// not tested for zero, since the lists come from read_address_list, which leaves out the zero end.
void check_address_word(const PeImage& image, uint32_t va_of_word, uint32_t value, const std::string& what, ModuleReport& report) {
  ++report.address_fields;
  if (image.relocated_rva(va_of_word - image.image_base)) {
    ++report.address_fields_relocated;
  } else {
    report.warnings.push_back({image.file_offset_of_rva(va_of_word - image.image_base), what + " holds the address " + hex8(value) + " but no base relocation covers it"});
  }
}

void check_all_records(ModuleReport& report) {
  const PeImage& image = report.image;
  for (const Record& entry : report.import_table) check_record(image, entry, report);
  check_record(image, report.linkage, report);
  for (size_t i = 0; i < report.gauge_pointers.size(); ++i)
    check_address_word(image, report.linkage.va + kLinkageGaugesOffset + static_cast<uint32_t>(i) * 4, report.gauge_pointers[i], "Linkage.gauges[" + std::to_string(i) + "]", report);
  for (const Gauge& gauge : report.gauges) {
    check_record(image, gauge.header, report);
    for (const ElementList& list : gauge.lists)
      for (size_t i = 0; i < list.members.size(); ++i)
        check_address_word(image, list.va + static_cast<uint32_t>(i) * 4, list.members[i], "ElementList " + list.label + "[" + std::to_string(i) + "]", report);
    for (const Element& element : gauge.elements) check_record(image, element.record, report);
    for (const PointTable& table : gauge.point_tables)
      for (const Record& entry : table.entries) check_record(image, entry, report);
    for (const ConditionList& list : gauge.condition_lists)
      for (const Record& entry : list.entries) check_record(image, entry, report);
  }
  for (const MouseList& list : report.mouse_lists)
    for (const Record& rect : list.rects) check_record(image, rect, report);
  for (const StandaloneVariable& variable : report.variables) check_record(image, variable.record, report);
}

}  // namespace

ModuleReport inspect_module(std::span<const uint8_t> file, std::string_view file_name) {
  ModuleReport report;
  report.file_size = file.size();
  report.image = PeImage::parse(file);
  const PeImage& image = report.image;
  report.exports = read_exports(image);
  report.imports = read_imports(image);

  // Later lines dereference directory(kExportDirectory) without a test, and rely on this throw for
  // a module without exports.
  if (!report.exports.present) throw InspectError(image.pe_offset, "the module has no export table, so no Linkage for a host to find");
  const Export* linkage = report.exports.find("Linkage");
  if (linkage == nullptr) throw InspectError(image.directory(kExportDirectory)->entry_offset, "the module exports no \"Linkage\"");
  if (const Export* imports = report.exports.find("ImportTable")) {
    report.import_table_va = image.image_base + imports->rva;
    report.import_table = read_import_table(image, *imports);
  } else {
    report.warnings.push_back({image.directory(kExportDirectory)->entry_offset, "the module exports no \"ImportTable\": the host has nowhere to write its service table"});
  }

  report.linkage = read_record(image, kLinkage, image.image_base + linkage->rva, {linkage->address_offset, "export Linkage"}, "module");
  check_code_address(image, report.linkage, "ModuleStart", report.warnings);
  check_code_address(image, report.linkage, "ModuleStop", report.warnings);
  // read_address_list sets this to the file offset of the list's first word, so pointer i lies at
  // gauges_offset + 4 * i: with 0x640, pointer 2 is at 0x648.
  uint32_t gauges_offset = 0;
  report.gauge_pointers = read_address_list(image, report.linkage.va + kLinkageGaugesOffset, {linkage->address_offset, "export Linkage"},
                                            "Linkage gauge list", kMaxGauges, gauges_offset);
  for (size_t i = 0; i < report.gauge_pointers.size(); ++i)
    report.gauges.push_back(walk_gauge(image, report.gauge_pointers[i], {gauges_offset + i * 4ull, "Linkage.gauges[" + std::to_string(i) + "]"}, i, report.warnings));

  // Has to run before check_all_records, which also goes through the mouse lists and variables;
  // both are still empty at this point.
  scan_code_references(report);
  report.resources = read_resources(image);
  check_all_records(report);
  check_what_a_host_reads(report, file_name);
  return report;
}

}  // namespace inspect
