/*
 * Writes a finished ModuleReport to a stream as indented plain text: PE facts first, then
 * ImportTable, Linkage, the gauges, what was found through code addresses, resources and warnings.
 * write_text_report drives the writers above it in that order, and write_record with field_text is
 * the shared path that turns a record into one line per field. The writers only read the report
 * and keep no state between calls. They follow the indexes and pointers it holds (an element's
 * list, point table and condition list, a field's definition) without a range check, so the report
 * must be consistent.
 */
#include "text_report.h"

#include <algorithm>
#include <cstdio>

#include "reference_scan.h"
#include "text_util.h"

namespace inspect {
namespace {

// Pads on the right and never cuts: at width 6, "+24" gains three spaces, while a text of six or
// more characters is returned as it is and pushes the next column along.
std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string offsets_text(const std::vector<uint32_t>& offsets) {
  std::string text;
  // The separator depends on what has been written so far, so one offset gets no comma and an
  // empty vector gives an empty string.
  for (uint32_t offset : offsets) text += (text.empty() ? "" : ", ") + hex(offset);
  return text;
}

// Names six characteristic bits and ignores the rest, so a section with none of the six gets an
// empty flags column.
std::string section_flags(const Section& section) {
  std::string flags;
  auto add = [&](bool on, const char* name) {
    // The std::string around name is needed, since + cannot join two char pointers.
    if (on) flags += (flags.empty() ? "" : ", ") + std::string(name);
  };
  add(section.characteristics & Section::kCode, "code");
  add(section.characteristics & Section::kInitialisedData, "data");
  add(section.characteristics & Section::kUninitialisedData, "zero data");
  add(section.characteristics & Section::kExecute, "execute");
  add(section.characteristics & Section::kRead, "read");
  add(section.characteristics & Section::kWrite, "write");
  return flags;
}

// The heading goes before the layout name on the first line; callers pass "" when they have
// already printed a title. Field offsets are decimal and count from the start of the record, while
// the first line gives its place in memory and in the file. record.layout and each field.def are
// dereferenced unchecked.
void write_record(std::ostream& out, const Record& record, const std::string& indent, const std::string& heading) {
  out << indent << heading << record.layout->name << " at " << hex8(record.va) << " (file offset " << hex(record.file_offset) << ", " << record.layout->size << " bytes)\n";
  for (const Field& field : record.fields)
    out << indent << "  " << padded("+" + std::to_string(field.def->offset), 6) << padded(std::string(field.def->name), 18) << field_text(field) << "\n";
}

void write_pe(std::ostream& out, const ModuleReport& report, const std::string& file_name) {
  const PeImage& image = report.image;
  out << printable(file_name) << ": 32-bit PE " << (image.is_dll() ? "DLL" : "executable") << " for i386, " << report.file_size << " bytes\n";
  // An entry RVA of 0 means the module has no entry point; without the test it would be described
  // as the image base. describe_va takes a virtual address, so RVAs get the image base added here
  // and below.
  out << "  image base " << hex8(image.image_base) << ", size of image " << hex(image.size_of_image) << ", entry point "
      << (image.entry_rva ? image.describe_va(image.image_base + image.entry_rva) : std::string("none")) << ", time stamp " << image.timestamp << "\n";
  out << "  sections:\n    " << padded("name", 10) << padded("address", 12) << padded("in memory", 11) << padded("file at", 10) << padded("stored", 10) << "flags\n";
  for (const Section& section : image.sections)
    out << "    " << padded(printable(section.name), 10) << padded(hex8(image.image_base + section.rva), 12) << padded(hex(section.memory_size()), 11)
        << padded(hex(section.raw_offset), 10) << padded(hex(section.stored_size()), 10) << section_flags(section) << "\n";
  if (image.relocations.present)
    out << "  base relocations: " << image.relocations.highlow << " address words in " << image.relocations.blocks << " blocks\n";
  else
    out << "  base relocations: none (a host that loads the module elsewhere cannot fix its addresses)\n";
  // If the second number is lower than the first, some address word would keep its old value when
  // the module is loaded away from its image base.
  out << "  record address fields: " << report.address_fields << " non-zero, " << report.address_fields_relocated << " of them covered by base relocations\n";

  const Exports& exports = report.exports;
  // An export address table can have empty slots, so address_slots may be larger than the number
  // of entries listed below it.
  out << "\nexports (library \"" << printable(exports.library_name) << "\", ordinal base " << exports.ordinal_base << ", "
      << exports.address_slots << (exports.address_slots == 1 ? " address slot" : " address slots") << "):\n";
  for (const Export& entry : exports.entries) {
    out << "  @" << padded(std::to_string(entry.ordinal), 4) << padded(entry.name.empty() ? "(no name)" : printable(entry.name), 14);
    // A forwarded export names a routine in another library, so the text is shown and the entry's
    // RVA is not described as a place in this image.
    if (entry.forwarder)
      out << "forwarded to " << printable(entry.forwarded_to) << "\n";
    else
      out << image.describe_va(image.image_base + entry.rva) << "\n";
  }
  out << "imports:" << (report.imports.empty() ? " none\n" : "\n");
  for (const ImportedLibrary& library : report.imports) {
    out << "  " << printable(library.name) << ":";
    // A routine imported by ordinal has no name and appears as "#" and its number.
    for (const ImportedRoutine& routine : library.routines)
      out << " " << (routine.name.empty() ? "#" + std::to_string(routine.ordinal) : printable(routine.name));
    out << "\n";
  }
}

void write_gauge(std::ostream& out, const Gauge& gauge) {
  out << "\n" << gauge.header.label << ": \"" << printable(gauge.name) << "\"\n";
  write_record(out, gauge.header, "  ", "");
  out << "\n  element tree (" << gauge.elements.size() << " elements, " << gauge.lists.size() << " element lists):\n";
  for (const ElementList& list : gauge.lists) {
    out << "    ElementList " << list.label << " at " << hex8(list.va) << " (file offset " << hex(list.file_offset) << "):";
    // The members exclude the zero word that ends the list in the module, so that word is written
    // as a literal after the loop.
    for (uint32_t member : list.members) out << " " << hex8(member);
    out << " 0\n";
  }
  // Elements can share a condition list. One flag per list makes its entries appear only under the
  // first element that uses it; later ones show just the address among their fields.
  std::vector<bool> conditions_shown(gauge.condition_lists.size());
  // Each element prints its record, then its point table, then its condition list. The indent
  // grows by two from 4: depth 0 gives 4 spaces, depth 3 gives 10, depth 16 and deeper 36.
  for (const Element& element : gauge.elements) {
    // Deep chains would push the text off the page; past 16 levels the depth shows only in the labels.
    const std::string indent(4 + 2 * std::min(element.depth, 16u), ' ');
    // This is the list that holds the element, not the one its next_list leads to.
    const ElementList& list = gauge.lists[element.list];
    out << "\n";
    write_record(out, element.record, indent, element.record.label + " (in ElementList " + list.label + "): ");
    // A negative index means no table. The test has to come before the cast, which would turn -1
    // into a huge index. Printed table numbers count from 1.
    if (element.point_table >= 0) {
      const PointTable& table = gauge.point_tables[static_cast<size_t>(element.point_table)];
      out << indent << "  PointTable " << element.point_table + 1 << " at " << hex8(table.va) << ", " << table.entries.size() << " entries:\n";
      for (const Record& entry : table.entries)
        out << indent << "    x " << entry.signed_word("x") << ", y " << entry.signed_word("y") << ", value " << shortest_double(entry.number("value"))
            << ", host_16 " << field_text(entry.field("host_16")) << "\n";
    }
    // The sign test comes first, so a negative index never reaches conditions_shown.
    if (element.condition_list >= 0 && !conditions_shown[static_cast<size_t>(element.condition_list)]) {
      conditions_shown[static_cast<size_t>(element.condition_list)] = true;
      // Hides the ElementList of the same name from here to the end of the block.
      const ConditionList& list = gauge.condition_lists[static_cast<size_t>(element.condition_list)];
      out << indent << "  ConditionList " << element.condition_list + 1 << " at " << hex8(list.va) << " (used by";
      // used_by holds zero-based indexes into gauge.elements, not addresses.
      for (size_t u = 0; u < list.used_by.size(); ++u) out << (u ? ", " : " ") << gauge.elements[list.used_by[u]].record.label;
      out << "):";
      // The entries include the one that ends the list, so a single condition (1, 3) prints as "
      // (1, 3) (0, 0)".
      for (const Record& entry : list.entries)
        out << " (" << entry.word("condition_code") << ", " << entry.word("response_code") << ")";
      out << "\n";
    }
  }
}

// Mouse lists and variables say "none found" when empty; the group of other addresses is left out
// altogether.
void write_found_by_references(std::ostream& out, const ModuleReport& report) {
  out << "\nrecords found through addresses in the code (no record points to them; the rule is in the README):\n";
  if (report.mouse_lists.empty()) out << "  mouse lists: none found\n";
  for (size_t i = 0; i < report.mouse_lists.size(); ++i) {
    const MouseList& list = report.mouse_lists[i];
    out << "  mouse list " << i + 1 << " at " << hex8(list.va) << ", " << list.rects.size() << " records, its address at file offsets " << offsets_text(list.referenced_from) << ":\n";
    for (const Record& rect : list.rects) {
      const uint32_t kind = rect.word("kind");
      // Any kind that is not one of the two region kinds is named "end of list", so the raw number
      // is printed beside the name.
      const char* kind_name = kind == kMouseRegion ? "region" : kind == kMouseEndOfRegion ? "end of region" : "end of list";
      out << "    " << rect.label << " (" << kind_name << "): kind " << kind << ", box (" << rect.signed_word("box_x") << ", " << rect.signed_word("box_y") << ", "
          << rect.signed_word("box_w") << ", " << rect.signed_word("box_h") << "), cursor_code " << rect.signed_word("cursor_code") << ", help_code "
          << hex8(rect.word("help_code")) << ", reserved_28 " << field_text(rect.field("reserved_28")) << "\n";
    }
  }
  if (report.variables.empty()) out << "  stand-alone variables: none found\n";
  for (const StandaloneVariable& variable : report.variables) {
    out << "  " << variable.record.label << " (" << variable.meaning << "), its address at file offsets " << offsets_text(variable.referenced_from) << ":\n";
    write_record(out, variable.record, "    ", "");
  }
  if (!report.unexplained_references.empty()) {
    out << "  other addresses in the code that lead into writable data (not records this program knows):\n";
    for (const DataReference& reference : report.unexplained_references)
      out << "    " << report.image.describe_va(reference.target) << " from file offsets " << offsets_text(reference.referenced_from)
          << (reference.note.empty() ? "" : " -- " + reference.note) << "\n";
  }
}

void write_resources(std::ostream& out, const Resources& resources) {
  out << "\nresources (" << resources.entries.size() << "):\n";
  for (const ResourceEntry& entry : resources.entries) {
    // These two types are decoded and printed by the loops below. The count in the heading still
    // includes them.
    if (entry.type == kBitmapType || entry.type == kVersionType) continue;
    // A resource type or name is either a number or a text; the text wins when it is not empty.
    out << "  type " << (entry.type_name.empty() ? std::to_string(entry.type) : printable(entry.type_name)) << ", " << (entry.name.empty() ? std::to_string(entry.id) : printable(entry.name))
        << ", language " << entry.language << ": " << entry.size << " bytes at file offset " << hex(entry.data_offset) << "\n";
  }
  for (const BitmapResource& resource : resources.bitmaps) {
    const ResourceEntry& entry = resource.entry;
    out << "  bitmap " << (entry.name.empty() ? std::to_string(entry.id) : printable(entry.name)) << ", language " << entry.language << ", " << entry.size
        << " bytes at file offset " << hex(entry.data_offset) << ": ";
    // An undecoded bitmap leaves the optional empty. The note then ends the line, and the continue
    // keeps the dereference below from being reached.
    if (!resource.bitmap) {
      out << resource.note << "\n";
      continue;
    }
    const DibBitmap& dib = *resource.bitmap;
    // The row count and the direction are printed apart, because a DIB stores a top-down bitmap
    // with a negative height.
    out << dib.width << " x " << dib.rows() << ", " << dib.bit_count << " bits per pixel, " << (dib.bottom_up() ? "bottom-up" : "top-down") << ", "
        << (dib.compression == 0 ? "no compression" : "compression " + std::to_string(dib.compression)) << ", header " << dib.header_size << " bytes, "
        << dib.palette.size() << "-entry palette (colours used " << dib.colours_used << ", important " << dib.colours_important << "), "
        << dib.x_pixels_per_metre << " x " << dib.y_pixels_per_metre << " pixels per metre";
    // The int casts make the stream write numbers, as it would write an 8-bit channel as a
    // character.
    if (!dib.palette.empty())
      out << ", entry 0 (" << int(dib.palette[0].red) << ", " << int(dib.palette[0].green) << ", " << int(dib.palette[0].blue) << ")";
    out << "\n";
  }
  for (const VersionResource& version : resources.versions) {
    out << "  version " << version.entry.id << ", language " << version.entry.language << ":";
    // Without the fixed part the line stops after its colon, but string tables and translations
    // are still listed.
    if (version.has_fixed)
      out << " file version " << version_text(version.file_version_ms, version.file_version_ls) << ", product version "
          << version_text(version.product_version_ms, version.product_version_ls) << ", flags " << hex(version.flags) << " of mask " << hex(version.flags_mask)
          << ", OS " << hex(version.os) << ", type " << version.file_type;
    out << "\n";
    for (const VersionStringTable& table : version.string_tables) {
      out << "    string table " << printable(table.key) << ":\n";
      for (const VersionString& text : table.strings) out << "      " << padded(printable(text.key), 18) << "\"" << printable(text.value) << "\"\n";
    }
    for (uint32_t translation : version.translations) {
      char text[64];
      // The low half is the language and the high half the code page: 0x04b00409 gives language
      // 0x0409, code page 1200. The longest line is 50 characters, so it fits the buffer.
      std::snprintf(text, sizeof text, "    translation: language 0x%04x, code page %u\n", translation & 0xffff, translation >> 16);
      out << text;
    }
  }
}

}  // namespace

// The kind in the field's definition picks the form, and the value only refines it. A kind without
// a case gives an empty string.
std::string field_text(const Field& field) {
  const FieldDef& def = *field.def;
  switch (def.kind) {
    case FieldKind::Unsigned: return std::to_string(field.word);
    // Rereads the same 32 bits as two's complement: 0xffffffff becomes -1.
    case FieldKind::Signed: return std::to_string(static_cast<int32_t>(field.word));
    case FieldKind::Hex: return hex8(field.word);
    case FieldKind::ResourceId: return field.word == 0xffffffffu ? std::string("0xffffffff (none)") : std::to_string(field.word);
    case FieldKind::RecordAddress:
    case FieldKind::CodeAddress:
    case FieldKind::StringAddress: {
      // A null address should stay null wherever the module is loaded. A base relocation on it
      // would add the load difference and make it non-zero, hence the remark.
      if (field.word == 0) return field.relocated ? "0 (none, but relocated)" : "0 (none)";
      // A non-zero address without a base relocation holds only at the preferred image base, so it
      // is marked in capitals.
      std::string text = hex8(field.word) + (field.relocated ? " [reloc]" : " [NOT RELOCATED]");
      if (!field.target.empty()) text += " -> " + field.target;
      return text;
    }
    case FieldKind::Double: return shortest_double(field.number);
    case FieldKind::Characters: return "\"" + printable(field.text) + "\"";
    case FieldKind::HostWord:
    case FieldKind::Reserved:
      // Only four-byte fields have their value shown through word; other widths report just
      // whether their bytes are zero, and how many there are.
      if (field.zero) return def.width == 4 ? std::string("0") : "zero (" + std::to_string(def.width) + " bytes)";
      return def.width == 4 ? hex8(field.word) + " (should be 0)" : "NOT ZERO (" + std::to_string(def.width) + " bytes)";
  }
  return {};
}

void write_text_report(std::ostream& out, const ModuleReport& report, const std::string& file_name) {
  write_pe(out, report, file_name);
  out << "\nImportTable at " << hex8(report.import_table_va) << ":\n";
  for (const Record& entry : report.import_table)
    out << "  " << entry.label << " (file offset " << hex(entry.file_offset) << "): import_id " << entry.word("import_id") << ", services " << field_text(entry.field("services")) << "\n";
  out << "\n";
  write_record(out, report.linkage, "", "");
  // The gauge addresses follow Linkage's fixed fields as an array of varying length, so they are
  // printed by hand in write_record's columns. Each takes 4 bytes: if gauges[0] is at +24,
  // gauges[1] is at +28. report.gauges must run parallel to gauge_pointers. relocated_rva wants an
  // RVA, so the image base is subtracted from the address first.
  for (size_t i = 0; i < report.gauge_pointers.size(); ++i)
    out << "  " << padded("+" + std::to_string(kLinkageGaugesOffset + 4 * i), 6) << padded("gauges[" + std::to_string(i) + "]", 18) << hex8(report.gauge_pointers[i])
        << (report.image.relocated_rva(report.linkage.va - report.image.image_base + kLinkageGaugesOffset + 4 * static_cast<uint32_t>(i)) ? " [reloc]" : " [NOT RELOCATED]")
        << " -> GaugeHeader " << report.gauges[i].header.label << "\n";
  // The zero that ends the array is not in gauge_pointers; its offset and index come from the
  // count.
  out << "  " << padded("+" + std::to_string(kLinkageGaugesOffset + 4 * report.gauge_pointers.size()), 6) << padded("gauges[" + std::to_string(report.gauge_pointers.size()) + "]", 18)
      << "0 (end of list)\n";
  for (const Gauge& gauge : report.gauges) write_gauge(out, gauge);
  write_found_by_references(out, report);
  write_resources(out, report.resources);
  out << "\nwarnings:" << (report.warnings.empty() ? " none\n" : "\n");
  for (const Warning& warning : report.warnings) out << "  file offset " << hex(warning.file_offset) << ": " << warning.message << "\n";
}

}  // namespace inspect
