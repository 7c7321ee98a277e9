/*
 * Turns a finished module report into one ordered JSON document, and that document into text.
 * Records of different types share one path: a field becomes an object, a record becomes an object
 * holding its fields, and gauges, import table, linkage, mouse lists and variables are built on
 * that. Subtrees are completed first and then put into their parent, so a member's place in the
 * output is decided by where it is assigned. The report is only read, and links inside a gauge are
 * written as labels, numbers or null.
 */
#include "json_report.h"

#include <cmath>

#include "text_util.h"

namespace inspect {
namespace {

using Json = nlohmann::ordered_json;

// These names are part of the output that other tools read, so changing one changes the format.
// The switch has no default, which lets a compiler warn about an enumerator without a name.
const char* kind_name(FieldKind kind) {
  switch (kind) {
    case FieldKind::Unsigned: return "unsigned";
    case FieldKind::Signed: return "signed";
    case FieldKind::Hex: return "hex";
    case FieldKind::ResourceId: return "resource_id";
    case FieldKind::RecordAddress: return "record_address";
    case FieldKind::CodeAddress: return "code_address";
    case FieldKind::StringAddress: return "string_address";
    case FieldKind::Double: return "double";
    case FieldKind::Characters: return "characters";
    case FieldKind::HostWord: return "host";
    case FieldKind::Reserved: return "reserved";
  }
  // Reached by a value that has no case above.
  return "";
}

// An object with room for `members` members. ordered_json keeps an object's members in a vector of
// pairs whose keys are const, so that growing the vector copies every member, subtrees and all,
// instead of moving it: a gauge's elements were copied over and over as its object grew. Each object
// below is made with room for the members it gets.
Json object_with_room(size_t members) {
  // It must be an object before get_ref is called, which throws when the type does not match. The
  // room is no limit: further members still fit, at the price of the copying.
  Json object = Json::object();
  object.get_ref<Json::object_t&>().reserve(members);
  return object;
}

// Starting from an explicit array makes an empty input come out as [], where a default Json would
// come out as null.
Json offsets(const std::vector<uint32_t>& values) {
  Json list = Json::array();
  for (uint32_t value : values) list.push_back(value);
  return list;
}

Json field_json(const Field& field) {
  const FieldDef& def = *field.def;
  // Nine is the count with every optional member present: zero, value, relocated and target
  // besides the five that are set in any case.
  Json out = object_with_room(9);
  out["name"] = def.name;
  out["offset"] = def.offset;
  out["width"] = def.width;
  out["kind"] = kind_name(def.kind);
  switch (def.kind) {
    // The word is held unsigned, so 0xffffffff has to be converted to go out as -1.
    case FieldKind::Signed: out["value"] = static_cast<int32_t>(field.word); break;
    case FieldKind::Double:
      // JSON has no infinities or NaN; such a value goes as its text.
      if (std::isfinite(field.number)) out["value"] = field.number; else out["value"] = shortest_double(field.number);
      break;
    case FieldKind::Characters: out["value"] = field.text; break;
    case FieldKind::HostWord:
    case FieldKind::Reserved:
      // What matters for these fields is whether they are zero. The value is added only at a width
      // of 4, where a single word holds the whole field.
      out["zero"] = field.zero;
      if (def.width == 4) out["value"] = field.word;
      break;
    // Addresses and hex fields go out as plain numbers too, since JSON has no hexadecimal form:
    // 0x10 is written as 16.
    default: out["value"] = field.word; break;
  }
  // The relocations looked up here are for whole 32-bit words, so the question has no meaning at
  // other widths.
  if (def.width == 4) out["relocated"] = field.relocated;
  // A missing target means that no description was noted for the address, so readers must not
  // count on the member.
  if (is_address(def.kind) && !field.target.empty()) out["target"] = field.target;
  out["file_offset"] = field.file_offset;
  return out;
}

Json record_json(const Record& record) {
  // Six members are set here; the seventh place is for the gauge addresses that json_report adds
  // to the linkage record.
  Json out = object_with_room(7);
  out["label"] = record.label;
  out["type"] = record.layout->name;
  out["address"] = record.va;
  out["file_offset"] = record.file_offset;
  out["size"] = record.layout->size;
  Json fields = Json::array();
  for (const Field& field : record.fields) fields.push_back(field_json(field));
  // Moving hands over the finished subtree; assigning it plainly would copy each field object
  // again.
  out["fields"] = std::move(fields);
  return out;
}

Json records_json(const std::vector<Record>& records) {
  Json list = Json::array();
  for (const Record& record : records) list.push_back(record_json(record));
  return list;
}

Json pe_json(const ModuleReport& report) {
  const PeImage& image = report.image;
  Json pe = object_with_room(10);
  pe["dll"] = image.is_dll();
  pe["machine"] = image.machine;
  pe["image_base"] = image.image_base;
  pe["size_of_image"] = image.size_of_image;
  pe["entry_point_rva"] = image.entry_rva;
  pe["timestamp"] = image.timestamp;
  Json sections = Json::array();
  // A braced list of pairs that begin with a string becomes an object. The two sizes are the
  // computed ones that address checks use, not the raw header fields.
  for (const Section& section : image.sections)
    sections.push_back({{"name", section.name}, {"rva", section.rva}, {"memory_size", section.memory_size()}, {"file_offset", section.raw_offset},
                        {"stored_size", section.stored_size()}, {"characteristics", section.characteristics}, {"executable", section.executable()},
                        {"writable", section.writable()}});
  pe["sections"] = std::move(sections);
  // The address words are counted as the table lists them, so an address listed twice counts twice
  // here.
  pe["relocations"] = {{"present", image.relocations.present}, {"blocks", image.relocations.blocks}, {"address_words", image.relocations.highlow}};
  pe["record_address_fields"] = report.address_fields;
  pe["record_address_fields_relocated"] = report.address_fields_relocated;
  return pe;
}

Json gauge_json(const Gauge& gauge) {
  Json out = object_with_room(6);
  out["name"] = gauge.name;
  out["header"] = record_json(gauge.header);
  Json lists = Json::array();
  for (const ElementList& list : gauge.lists) lists.push_back({{"label", list.label}, {"address", list.va}, {"file_offset", list.file_offset}, {"members", list.members}});
  out["element_lists"] = std::move(lists);
  Json elements = Json::array();
  for (const Element& element : gauge.elements) {
    Json item = object_with_room(6);
    item["depth"] = element.depth;
    // Unlike the links below, the list index has no value for "none": it must be a valid position
    // in gauge.lists.
    item["in_list"] = gauge.lists[element.list].label;
    // A negative index means no parent and becomes null, so the member is present either way. Both
    // branches are wrapped in Json because the conditional operator needs one common type.
    item["parent"] = element.parent < 0 ? Json(nullptr) : Json(gauge.elements[static_cast<size_t>(element.parent)].record.label);
    // Written as the number the element holds, whereas list and parent are written as labels.
    item["point_table"] = element.point_table < 0 ? Json(nullptr) : Json(element.point_table);
    item["condition_list"] = element.condition_list < 0 ? Json(nullptr) : Json(element.condition_list);
    item["record"] = record_json(element.record);
    elements.push_back(std::move(item));
  }
  out["elements"] = std::move(elements);
  Json tables = Json::array();
  for (const PointTable& table : gauge.point_tables) tables.push_back({{"address", table.va}, {"entries", records_json(table.entries)}});
  out["point_tables"] = std::move(tables);
  Json conditions = Json::array();
  for (const ConditionList& list : gauge.condition_lists) {
    Json users = Json::array();
    // used_by holds positions in gauge.elements; they are written as labels, so a reader can find
    // the elements without counting.
    for (size_t user : list.used_by) users.push_back(gauge.elements[user].record.label);
    conditions.push_back({{"address", list.va}, {"used_by", users}, {"entries", records_json(list.entries)}});
  }
  out["condition_lists"] = std::move(conditions);
  return out;
}

Json resource_entry_json(const ResourceEntry& entry) {
  // Twenty is what a decoded bitmap comes to: up to seven members here and thirteen that
  // resources_json adds to the same object.
  Json out = object_with_room(20);
  out["type"] = entry.type;
  // An empty type name or name is left out, while the id is written in both cases. A reader should
  // test for the name before relying on the id.
  if (!entry.type_name.empty()) out["type_name"] = entry.type_name;
  out["id"] = entry.id;
  if (!entry.name.empty()) out["name"] = entry.name;
  out["language"] = entry.language;
  out["size"] = entry.size;
  out["file_offset"] = entry.data_offset;
  return out;
}

Json resources_json(const Resources& resources) {
  Json out = object_with_room(3);
  Json entries = Json::array();
  for (const ResourceEntry& entry : resources.entries) entries.push_back(resource_entry_json(entry));
  out["entries"] = std::move(entries);
  Json bitmaps = Json::array();
  for (const BitmapResource& resource : resources.bitmaps) {
    Json item = resource_entry_json(resource.entry);
    // A bitmap that could not be decoded keeps its entry and gets not_decoded with the reason in
    // place of the picture's members.
    if (resource.bitmap) {
      const DibBitmap& dib = *resource.bitmap;
      item["width"] = dib.width;
      // A DIB header gives the row order by the sign of its height, so the count of rows and the
      // order are written as two members.
      item["height"] = dib.rows();
      item["bottom_up"] = dib.bottom_up();
      item["header_size"] = dib.header_size;
      item["planes"] = dib.planes;
      item["bit_count"] = dib.bit_count;
      item["compression"] = dib.compression;
      item["image_size"] = dib.image_size;
      item["x_pixels_per_metre"] = dib.x_pixels_per_metre;
      item["y_pixels_per_metre"] = dib.y_pixels_per_metre;
      item["colours_used"] = dib.colours_used;
      item["colours_important"] = dib.colours_important;
      Json palette = Json::array();
      // Three plain numbers in braces become an array, so pure red is [255,0,0].
      for (const Rgb& colour : dib.palette) palette.push_back({colour.red, colour.green, colour.blue});
      item["palette"] = std::move(palette);
    } else {
      item["not_decoded"] = resource.note;
    }
    bitmaps.push_back(std::move(item));
  }
  out["bitmaps"] = std::move(bitmaps);
  Json versions = Json::array();
  for (const VersionResource& version : resources.versions) {
    Json item = resource_entry_json(version.entry);
    // The fixed block of numbers may be absent from a version resource; its members are then left
    // out, but the strings and translations below are still written.
    if (version.has_fixed) {
      item["file_version"] = version_text(version.file_version_ms, version.file_version_ls);
      item["product_version"] = version_text(version.product_version_ms, version.product_version_ls);
      item["flags_mask"] = version.flags_mask;
      item["flags"] = version.flags;
      item["os"] = version.os;
      item["file_type"] = version.file_type;
      item["file_subtype"] = version.file_subtype;
    }
    Json tables = Json::array();
    for (const VersionStringTable& table : version.string_tables) {
      Json strings = Json::object();
      // A key that occurs twice in a table keeps its first position and its last value.
      for (const VersionString& text : table.strings) strings[text.key] = text.value;
      tables.push_back({{"key", table.key}, {"strings", strings}});
    }
    item["string_tables"] = std::move(tables);
    Json translations = Json::array();
    // The low half is the language and the high half the code page: 0x04b00409 gives language 1033
    // and code page 1200.
    for (uint32_t translation : version.translations) translations.push_back({{"language", translation & 0xffff}, {"code_page", translation >> 16}});
    item["translations"] = std::move(translations);
    versions.push_back(std::move(item));
  }
  out["versions"] = std::move(versions);
  return out;
}

}  // namespace

Json json_report(const ModuleReport& report, const std::string& file_name) {
  // Room for the twelve members set below, whose order is the order in the output.
  Json out = object_with_room(12);
  out["file"] = {{"name", file_name}, {"size", report.file_size}};
  out["pe"] = pe_json(report);
  Json exports = Json::array();
  for (const Export& entry : report.exports.entries) {
    Json item = {{"ordinal", entry.ordinal}, {"name", entry.name}, {"rva", entry.rva}};
    // A forwarder's rva leads to the text that names another library's routine, not to code, so
    // that text is given as well.
    if (entry.forwarder) item["forwarded_to"] = entry.forwarded_to;
    exports.push_back(std::move(item));
  }
  out["exports"] = {{"library", report.exports.library_name}, {"ordinal_base", report.exports.ordinal_base}, {"address_slots", report.exports.address_slots}, {"entries", exports}};
  Json imports = Json::array();
  for (const ImportedLibrary& library : report.imports) {
    // A routine imported by ordinal has no name, so its object holds the ordinal alone; the others
    // hold name and hint.
    Json routines = Json::array();
    for (const ImportedRoutine& routine : library.routines)
      routines.push_back(routine.name.empty() ? Json({{"ordinal", routine.ordinal}}) : Json({{"name", routine.name}, {"hint", routine.hint}}));
    imports.push_back({{"library", library.name}, {"routines", routines}});
  }
  out["imports"] = std::move(imports);
  out["import_table"] = {{"address", report.import_table_va}, {"entries", records_json(report.import_table)}};
  Json linkage = record_json(report.linkage);
  // These are the addresses alone; the gauges they lead to are written in full under the member
  // "gauges" of the document.
  linkage["gauges"] = report.gauge_pointers;
  out["linkage"] = std::move(linkage);
  Json gauges = Json::array();
  for (const Gauge& gauge : report.gauges) gauges.push_back(gauge_json(gauge));
  out["gauges"] = std::move(gauges);
  Json mouse_lists = Json::array();
  for (const MouseList& list : report.mouse_lists) mouse_lists.push_back({{"address", list.va}, {"referenced_from", offsets(list.referenced_from)}, {"rects", records_json(list.rects)}});
  out["mouse_lists"] = std::move(mouse_lists);
  Json variables = Json::array();
  for (const StandaloneVariable& variable : report.variables)
    variables.push_back({{"meaning", variable.meaning}, {"referenced_from", offsets(variable.referenced_from)}, {"record", record_json(variable.record)}});
  out["standalone_variables"] = std::move(variables);
  Json unexplained = Json::array();
  for (const DataReference& reference : report.unexplained_references) {
    Json item = {{"address", reference.target}, {"referenced_from", offsets(reference.referenced_from)}};
    // The note is optional and is left out when empty.
    if (!reference.note.empty()) item["note"] = reference.note;
    unexplained.push_back(std::move(item));
  }
  out["unexplained_code_references"] = std::move(unexplained);
  out["resources"] = resources_json(report.resources);
  Json warnings = Json::array();
  for (const Warning& warning : report.warnings) warnings.push_back({{"file_offset", warning.file_offset}, {"message", warning.message}});
  out["warnings"] = std::move(warnings);
  return out;
}

// Two spaces of indent, and characters outside ASCII are written as they are. The replace handler
// matters because texts from a module may be in any code page: a byte that is not valid UTF-8
// becomes U+FFFD, where the default handler would throw.
std::string json_text(const nlohmann::ordered_json& document) { return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace); }

}  // namespace inspect
