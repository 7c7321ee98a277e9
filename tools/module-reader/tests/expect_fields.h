/*
 * Tests write a record's expected contents as a list of Value entries and pass it to fields(),
 * which makes two passes. The first looks up each listed name and judges it with matches(); the
 * second walks the record itself to catch fields the list leaves out. Failures are non-fatal, so
 * one call reports every wrong field.
 */
#pragma once
// Compares a decoded record with a table of expected field values. Every field the table does not
// name must be zero, unless the caller checks it separately (addresses, whose values depend on where
// the linker put things), so a record is checked in full.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "records.h"
#include "text_report.h"

namespace expect {

// The constructor chosen by the literal fixes how the field is compared: 144 is held as an
// integer, 1200.0 as a double, quoted text as a string. The name is only a view, so its characters
// must outlive the Value.
struct Value {
  Value(std::string_view name, int value) : field(name), expected(static_cast<long long>(value)) {}
  Value(std::string_view name, unsigned value) : field(name), expected(static_cast<long long>(value)) {}
  Value(std::string_view name, double value) : field(name), expected(value) {}
  Value(std::string_view name, const char* value) : field(name), expected(std::string(value)) {}
  std::string_view field;
  std::variant<long long, double, std::string> expected;
};

inline std::string expected_text(const Value& value) {
  if (auto* number = std::get_if<long long>(&value.expected)) return std::to_string(*number);
  if (auto* real = std::get_if<double>(&value.expected)) return std::to_string(*real);
  return "\"" + std::get<std::string>(value.expected) + "\"";
}

// The kind of literal must suit the field as well as its value. An integer fits a signed or
// four-byte field, so a Double field needs 0.0, not 0.
inline bool matches(const inspect::Field& field, const Value& value) {
  using inspect::FieldKind;
  if (auto* number = std::get_if<long long>(&value.expected)) {
    // Signed words are reinterpreted before comparing, so 0xFFFFFFFF matches -1.
    if (field.def->kind == FieldKind::Signed) return static_cast<int32_t>(field.word) == *number;
    return field.def->width == 4 && field.word == static_cast<uint32_t>(*number);
  }
  if (auto* real = std::get_if<double>(&value.expected)) return field.def->kind == FieldKind::Double && field.number == *real;
  return field.def->kind == FieldKind::Characters && field.text == std::get<std::string>(value.expected);
}

// `where` names the record in messages, e.g. "tarvik.gau AltitudeReadout".
inline void fields(const inspect::Record& record, const std::vector<Value>& expected, std::initializer_list<std::string_view> checked_elsewhere,
                   const std::string& where) {
  for (const Value& value : expected) {
    auto found = std::find_if(record.fields.begin(), record.fields.end(), [&](const inspect::Field& f) { return f.def->name == value.field; });
    if (found == record.fields.end()) {
      ADD_FAILURE() << where << ": " << record.layout->name << " has no field " << value.field;
      continue;
    }
    EXPECT_TRUE(matches(*found, value)) << where << " " << record.layout->name << "." << value.field << ": expected " << expected_text(value) << ", got "
                                        << inspect::field_text(*found);
  }
  // Names in checked_elsewhere are excused from the zero check only; listing one in the table
  // still compares it above.
  for (const inspect::Field& field : record.fields) {
    const std::string_view name = field.def->name;
    if (std::any_of(expected.begin(), expected.end(), [&](const Value& v) { return v.field == name; })) continue;
    if (std::find(checked_elsewhere.begin(), checked_elsewhere.end(), name) != checked_elsewhere.end()) continue;
    EXPECT_TRUE(field.zero) << where << " " << record.layout->name << "." << name << " (byte " << field.def->offset << "): expected zero, got "
                            << inspect::field_text(field);
  }
}

}  // namespace expect
