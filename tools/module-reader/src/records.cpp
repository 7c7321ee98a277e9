/*
 * Turns the bytes at a virtual address into a record of named fields, driven by a layout table.
 * read_record decodes each field once, keeping its value, zero flag and file offset; later lookups
 * by name search those decoded fields and do not return to the image.
 */
#include "records.h"

namespace inspect {

const Field& Record::field(std::string_view name) const {
  for (const Field& f : fields)
    if (f.def->name == name) return f;
  // Field names are fixed in the program, never taken from the file: a miss is a programming error.
  throw std::logic_error("record " + std::string(layout->name) + " has no field " + std::string(name));
}

Field& Record::field(std::string_view name) { return const_cast<Field&>(static_cast<const Record&>(*this).field(name)); }

Reference Record::reference(std::string_view name) const {
  const Field& f = field(name);
  return {f.file_offset, label + " " + std::string(layout->name) + "." + std::string(name)};
}

Record read_record(const PeImage& image, const RecordLayout& layout, uint32_t va, const Reference& from, std::string label) {
  ByteView bytes = image.read_va(va, layout.size, from, std::string(layout.name));
  Record record;
  // The record and its fields keep pointers to the layout and its field definitions, so those must
  // outlive the record.
  record.layout = &layout;
  record.label = std::move(label);
  record.va = va;
  record.file_offset = static_cast<uint32_t>(bytes.file_offset());
  for (const FieldDef& def : layout.fields) {
    Field field;
    field.def = &def;
    field.file_offset = static_cast<uint32_t>(bytes.file_offset() + def.offset);
    field.zero = bytes.all_zero(def.offset, def.width, layout.name);
    if (is_word(def.kind)) field.word = bytes.u32(def.offset, layout.name);
    if (def.kind == FieldKind::Double) field.number = bytes.f64(def.offset, layout.name);
    if (def.kind == FieldKind::Characters)
      for (uint32_t i = 0; i < def.width && bytes.u8(def.offset + i, layout.name) != 0; ++i)
        field.text.push_back(static_cast<char>(bytes.u8(def.offset + i, layout.name)));
    // Relocations are looked up relative to the image base: base 0x10000000, va 0x10003000 and
    // offset 8 give 0x3008.
    if (def.width == 4) field.relocated = image.relocated_rva(va - image.image_base + def.offset);
    record.fields.push_back(std::move(field));
  }
  return record;
}

}  // namespace inspect
