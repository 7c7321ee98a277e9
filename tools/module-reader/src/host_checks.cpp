/*
 * Checks a module that has already been read for things a host would get wrong, and appends what
 * it finds to the report's warnings. The library name is held against the file name, then
 * elements' bitmap numbers against the resources, then each element's kind against its
 * surroundings. That last check first lays out the known records as address ranges, then tests an
 * element's own range for overlaps and the words just past it for code addresses. Apart from the
 * warnings, the report is only read.
 */
#include "host_checks.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace inspect {
namespace {

// The inner cast is needed because std::tolower is undefined for negative values, which a plain
// char may hold for bytes from 0x80 up.
std::string lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Case is ignored, as Windows file names ignore it: "Fuel.GAU" and "fuel.gau" match. Without a
// file name or an export table there is nothing to compare.
void check_export_name(ModuleReport& report, std::string_view file_name) {
  if (file_name.empty() || !report.exports.present) return;
  if (lowercase(report.exports.library_name) == lowercase(file_name)) return;
  const DataDirectory* dir = report.image.directory(kExportDirectory);
  // Byte 12 of an export directory holds the address of the library name, so the warning points at
  // that field and not at the text.
  report.warnings.push_back({report.image.file_offset_of_rva(dir->rva + 12),
                             "the export table names the library \"" + report.exports.library_name + "\", but this file is \"" + std::string(file_name) +
                                 "\": a host or tool that goes by the export table's name takes the module for another one"});
}

void check_bitmaps(ModuleReport& report) {
  std::set<uint32_t> bitmaps;
  // A bitmap resource goes by a number or by a name. Elements refer to theirs by number, so named
  // ones stay out of the set.
  for (const BitmapResource& resource : report.resources.bitmaps)
    if (resource.entry.name.empty()) bitmaps.insert(resource.entry.id);
  for (const Gauge& gauge : report.gauges)
    for (const Element& element : gauge.elements) {
      const Record& record = element.record;
      // Layouts are compared by address, which works only while records point at the one shared
      // layout object.
      if (record.layout == &kStringElement) continue;  // a string shows no bitmap
      const uint32_t id = record.word("resource_id");
      if (bitmaps.count(id)) continue;
      report.warnings.push_back({record.field("resource_id").file_offset,
                                 record.label + " " + std::string(record.layout->name) + ".resource_id names bitmap " + std::to_string(id) +
                                     ", which the module's resources do not hold: the host finds nothing to draw for it"});
    }
}

// A record's place in the image, for telling which records an element's bytes run into.
struct Place {
  // Virtual addresses with the image base included; end is the first byte after the record.
  uint32_t begin, end;
  std::string what;
};

// The order of the additions matters a little: a search through the places returns the first
// match, which is the one a warning names.
std::vector<Place> places_of_records(const ModuleReport& report) {
  std::vector<Place> places;
  auto add = [&](uint32_t begin, uint64_t size, std::string what) {
    places.push_back({begin, static_cast<uint32_t>(begin + size), std::move(what)});
  };
  if (!report.import_table.empty()) add(report.import_table_va, report.import_table.size() * 8ull, "ImportTable");
  add(report.linkage.va, kLinkageGaugesOffset + (report.gauge_pointers.size() + 1) * 4ull, "Linkage");
  for (const Gauge& gauge : report.gauges) {
    add(gauge.header.va, gauge.header.layout->size, gauge.header.label + " GaugeHeader");
    // The added byte is the zero that ends the name.
    if (uint32_t name = gauge.header.word("gauge_name"); name != 0) add(name, gauge.name.size() + 1, gauge.header.label + "'s name");
    for (const ElementList& list : gauge.lists) add(list.va, (list.members.size() + 1) * 4ull, "ElementList " + list.label);
    for (const Element& element : gauge.elements)
      add(element.record.va, element.record.layout->size, element.record.label + " (" + std::string(element.record.layout->name) + ")");
    // A table without entries is left out, because an empty range inside an element would still
    // pass the overlap test.
    for (size_t t = 0; t < gauge.point_tables.size(); ++t)
      if (!gauge.point_tables[t].entries.empty())
        add(gauge.point_tables[t].va, gauge.point_tables[t].entries.size() * 24ull, "PointTable " + std::to_string(t + 1));
    for (size_t c = 0; c < gauge.condition_lists.size(); ++c)
      add(gauge.condition_lists[c].va, gauge.condition_lists[c].entries.size() * 8ull, "ConditionList " + std::to_string(c + 1));
  }
  for (size_t m = 0; m < report.mouse_lists.size(); ++m)
    add(report.mouse_lists[m].va, report.mouse_lists[m].rects.size() * 44ull, "mouse list " + std::to_string(m + 1));
  for (const StandaloneVariable& variable : report.variables) add(variable.record.va, 28, variable.record.label + " (HostVariable)");
  return places;
}

// Where a bigger kind of element keeps a routine: a needle its value_fn, a string its text_fn.
struct RoutineSlot {
  // Counted from the start of the record. The slot is a 32-bit word, so offset 88 covers bytes 88
  // to 91.
  uint32_t offset;
  const char* kind;
  const char* field;
  const char* host_does;
};
// Keep the rows in rising offset: the search stops at the first slot that another record blocks,
// since later slots lie further on.
constexpr RoutineSlot kRoutineSlots[] = {
    {88, "NeedleElement", "value_fn", "draws it as a static image and never turns it"},
    {168, "StringElement", "text_fn", "draws it as a smaller element and never asks it for text"},
};

void check_element_kinds(ModuleReport& report) {
  const PeImage& image = report.image;
  const std::vector<Place> places = places_of_records(report);
  // Ranges that only touch do not overlap: an element from 0x1000 to 0x1060 meets a place that
  // begins at 0x1058, but not one that begins at 0x1060. A place starting at `own` is passed over,
  // which keeps an element from matching itself.
  auto overlapping = [&](uint32_t begin, uint32_t end, uint32_t own) -> const Place* {
    for (const Place& place : places)
      if (place.begin != own && place.begin < end && begin < place.end) return &place;
    return nullptr;
  };
  for (const Gauge& gauge : report.gauges)
    for (const Element& element : gauge.elements) {
      const Record& record = element.record;
      const std::string name = record.label + " is a " + std::string(record.layout->name) + " (kind " + std::to_string(record.word("kind")) + ", " +
                               std::to_string(record.layout->size) + " bytes)";
      // Its kind's size runs into a record that the links or the code reach.
      if (const Place* other = overlapping(record.va, record.end_va(), record.va)) {
        // The other record may begin before this element and reach into it. The max then gives
        // byte 0, where a plain subtraction would wrap.
        report.warnings.push_back({record.field("kind").file_offset,
                                   name + ", but " + other->what + " starts at its byte " + std::to_string(std::max(other->begin, record.va) - record.va) +
                                       ": its kind says more bytes than the record has, and a host reads the other record's words as its own"});
        continue;
      }
      // Beyond its kind's size, the words of a bigger kind: a routine where that kind keeps one.
      for (const RoutineSlot& slot : kRoutineSlots) {
        // A slot within the element's own size is one of its own fields and says nothing about a
        // bigger kind.
        if (slot.offset < record.layout->size) continue;
        const uint32_t at = record.va + slot.offset;
        // The whole stretch from the element's end to the slot's end must be free, or the word
        // belongs to a neighbour.
        if (overlapping(record.end_va(), at + 4, record.va) != nullptr) break;  // another record follows at once
        const uint32_t rva = at - image.image_base;
        // The loader adjusts only words listed in the relocations, so an unlisted word is a plain
        // number, even if it looks like an address.
        if (!image.relocated_rva(rva)) continue;
        const Section* home = image.section_of_rva(rva);
        // The word must be stored in the file in full; 4ull makes the sum 64 bits wide, so it
        // cannot wrap.
        if (home == nullptr || rva - home->rva + 4ull > home->stored_size()) continue;
        const uint32_t word = ByteView(image.file().subspan(home->raw_offset + (rva - home->rva), 4), 0).u32(0, "word");
        const Section* target = image.section_of_va(word);
        if (target == nullptr || !target->executable()) continue;
        report.warnings.push_back({record.field("kind").file_offset,
                                   name + ", but its byte " + std::to_string(slot.offset) + " holds the address of code, where a " + slot.kind + " keeps its " +
                                       slot.field + ": if it is a " + slot.kind + " whose kind was left out, a host " + slot.host_does});
        // One warning for an element is enough, so the remaining slots are not tried.
        break;
      }
    }
}

}  // namespace

// The calls set the order of the new warnings, which follow those already in the report.
void check_what_a_host_reads(ModuleReport& report, std::string_view file_name) {
  check_export_name(report, file_name);
  check_bitmaps(report);
  check_element_kinds(report);
}

}  // namespace inspect
