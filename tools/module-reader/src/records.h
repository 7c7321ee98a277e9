#pragma once
// A record decoded from the file by its layout: every field with its value, where it sits, and
// whether a base relocation covers it (which confirms that the word is an address).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pe_image.h"
#include "record_layouts.h"

namespace inspect {

struct Field {
  const FieldDef* def = nullptr;
  uint32_t file_offset = 0;
  uint32_t word = 0;       // the 32-bit value of word-sized kinds
  double number = 0.0;     // doubles
  std::string text;        // Characters: up to the first zero byte
  bool zero = true;        // every byte of the field is zero
  bool relocated = false;  // a base relocation fixes up this word
  std::string target;      // addresses: what the word leads to, filled in as the records are walked
};

struct Record {
  const RecordLayout* layout = nullptr;
  std::string label;  // "element 2", "mouse rect 1", ...
  uint32_t va = 0;
  uint32_t file_offset = 0;
  std::vector<Field> fields;

  const Field& field(std::string_view name) const;
  Field& field(std::string_view name);
  uint32_t word(std::string_view name) const { return field(name).word; }
  int32_t signed_word(std::string_view name) const { return static_cast<int32_t>(field(name).word); }
  double number(std::string_view name) const { return field(name).number; }
  // The reference that names this record's field, for messages about where it leads.
  Reference reference(std::string_view name) const;
  uint32_t end_va() const { return va + layout->size; }
};

// Decodes the record at `va`; `from` is the word that led there.
Record read_record(const PeImage& image, const RecordLayout& layout, uint32_t va, const Reference& from, std::string label);

}  // namespace inspect
