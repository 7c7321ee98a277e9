#pragma once
// Byte layouts of the records a gauge module hands its host, one table per record: every field with
// its offset, width and kind, reserved and host-owned words included, so that each table reads as the
// record's format and a record is decoded field by field from the file's bytes.
// The tables are checked at compile time: each must tile its record exactly, with no gap or overlap.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace inspect {

enum class FieldKind {
  Unsigned,        // 32-bit unsigned number
  Signed,          // 32-bit signed number: coordinates, sizes, parameters
  Hex,             // 32-bit word best read in hexadecimal: colours, flags, codes
  ResourceId,      // 32-bit bitmap resource number, 0xFFFFFFFF for none
  RecordAddress,   // 32-bit address of another record, 0 for none
  CodeAddress,     // 32-bit address of a routine
  StringAddress,   // 32-bit address of a zero-ended text
  Double,          // IEEE 754 64-bit float
  Characters,      // fixed-size text, zero-filled
  HostWord,        // words the host writes: zero in the file
  Reserved,        // words nobody in the module uses: zero in the file
};

struct FieldDef {
  std::string_view name;
  uint32_t offset = 0;
  uint32_t width = 0;
  FieldKind kind = FieldKind::Reserved;
};

struct RecordLayout {
  std::string_view name;
  uint32_t size = 0;
  std::span<const FieldDef> fields;
};

constexpr bool is_word(FieldKind kind) {
  return kind != FieldKind::Double && kind != FieldKind::Characters && kind != FieldKind::HostWord && kind != FieldKind::Reserved;
}
constexpr bool is_address(FieldKind kind) {
  return kind == FieldKind::RecordAddress || kind == FieldKind::CodeAddress || kind == FieldKind::StringAddress;
}
constexpr bool must_be_zero(FieldKind kind) { return kind == FieldKind::HostWord || kind == FieldKind::Reserved; }

// A layout is well formed when its fields follow one another from byte 0 to the record's end and
// every word-sized kind is 4 bytes wide and every double 8.
constexpr bool tiles_exactly(const RecordLayout& layout) {
  uint32_t at = 0;
  for (const FieldDef& field : layout.fields) {
    if (field.offset != at || field.width == 0) return false;
    if (is_word(field.kind) && field.width != 4) return false;
    if (field.kind == FieldKind::Double && field.width != 8) return false;
    at += field.width;
  }
  return at == layout.size;
}

constexpr uint32_t offset_of(const RecordLayout& layout, std::string_view name) {
  for (const FieldDef& field : layout.fields)
    if (field.name == name) return field.offset;
  return UINT32_MAX;
}

template <size_t A, size_t B>
constexpr std::array<FieldDef, A + B> join(const std::array<FieldDef, A>& head, const std::array<FieldDef, B>& tail) {
  std::array<FieldDef, A + B> all{};
  for (size_t i = 0; i < A; ++i) all[i] = head[i];
  for (size_t i = 0; i < B; ++i) all[A + i] = tail[i];
  return all;
}

using K = FieldKind;

// A host variable: the module sets the token, the host everything else.
inline constexpr std::array<FieldDef, 5> kHostVariableFields{{
    {"token", 0, 4, K::Unsigned},
    {"host_4", 4, 4, K::HostWord},
    {"host_8", 8, 4, K::HostWord},
    {"value", 12, 8, K::Double},
    {"host_20", 20, 8, K::HostWord},
}};
inline constexpr RecordLayout kHostVariable{"HostVariable", 28, kHostVariableFields};

// The module's exported list of gauges. The gauge pointers that follow byte 24 are read as a list.
inline constexpr std::array<FieldDef, 4> kLinkageFields{{
    {"module_tag", 0, 4, K::Unsigned},
    {"ModuleStart", 4, 4, K::CodeAddress},
    {"ModuleStop", 8, 4, K::CodeAddress},
    {"reserved_12", 12, 12, K::Reserved},
}};
inline constexpr RecordLayout kLinkage{"Linkage", 24, kLinkageFields};
inline constexpr uint32_t kLinkageGaugesOffset = 24;

// One entry of the exported import table; the list ends with an all-zero entry.
inline constexpr std::array<FieldDef, 2> kImportEntryFields{{
    {"import_id", 0, 4, K::Unsigned},
    {"services", 4, 4, K::HostWord},
}};
inline constexpr RecordLayout kImportEntry{"ImportTable entry", 8, kImportEntryFields};

inline constexpr std::array<FieldDef, 13> kGaugeHeaderFields{{
    {"layout_version", 0, 4, K::Unsigned},
    {"gauge_name", 4, 4, K::StringAddress},
    {"top_elements", 8, 4, K::RecordAddress},
    {"GaugeQuery", 12, 4, K::CodeAddress},
    {"GaugeInstall", 16, 4, K::CodeAddress},
    {"GaugeInitialize", 20, 4, K::CodeAddress},
    {"GaugeUpdate", 24, 4, K::CodeAddress},
    {"GaugeGenerate", 28, 4, K::CodeAddress},
    {"GaugeDraw", 32, 4, K::CodeAddress},
    {"GaugeKill", 36, 4, K::CodeAddress},
    {"reserved_40", 40, 4, K::Reserved},
    {"nominal_size", 44, 4, K::Unsigned},
    {"reserved_48", 48, 40, K::Reserved},
}};
inline constexpr RecordLayout kGaugeHeader{"GaugeHeader", 88, kGaugeHeaderFields};

// Bytes 0 to 59 of every element.
inline constexpr std::array<FieldDef, 13> kElementHeaderFields{{
    {"kind", 0, 4, K::Unsigned},
    {"resource_id", 4, 4, K::ResourceId},
    {"position_x", 8, 4, K::Signed},
    {"position_y", 12, 4, K::Signed},
    {"reserved_16", 16, 8, K::Reserved},
    {"pivot_x", 24, 4, K::Signed},
    {"pivot_y", 28, 4, K::Signed},
    {"gauge", 32, 4, K::RecordAddress},
    {"reserved_36", 36, 4, K::Reserved},
    {"next_list", 40, 4, K::RecordAddress},
    {"conditions", 44, 4, K::RecordAddress},
    {"draw_flags", 48, 4, K::Unsigned},
    {"reserved_52", 52, 8, K::Reserved},
}};
inline constexpr uint32_t kElementHeaderSize = 60;

inline constexpr auto kStaticImageFields = join(kElementHeaderFields, std::array<FieldDef, 2>{{
    {"image_ref", 60, 4, K::HostWord},
    {"reserved_64", 64, 16, K::Reserved},
}});
inline constexpr RecordLayout kStaticImageElement{"StaticImageElement", 80, kStaticImageFields};

inline constexpr auto kNeedleFields = join(kElementHeaderFields, std::array<FieldDef, 13>{{
    {"source.token", 60, 4, K::Unsigned},
    {"source.host_4", 64, 4, K::HostWord},
    {"source.host_8", 68, 4, K::HostWord},
    {"source.value", 72, 8, K::Double},
    {"source.host_20", 80, 8, K::HostWord},
    {"value_fn", 88, 4, K::CodeAddress},
    {"reserved_92", 92, 12, K::Reserved},
    {"param_x", 104, 4, K::Signed},
    {"param_y", 108, 4, K::Signed},
    {"points", 112, 4, K::RecordAddress},
    {"point_count", 116, 4, K::Unsigned},
    {"param_c", 120, 4, K::Unsigned},
    {"reserved_124", 124, 100, K::Reserved},
}});
inline constexpr RecordLayout kNeedleElement{"NeedleElement", 224, kNeedleFields};

inline constexpr std::array<FieldDef, 4> kPointFields{{
    {"x", 0, 4, K::Signed},
    {"y", 4, 4, K::Signed},
    {"value", 8, 8, K::Double},
    {"host_16", 16, 8, K::HostWord},
}};
inline constexpr RecordLayout kPointEntry{"PointTable entry", 24, kPointFields};

inline constexpr auto kStringFields = join(kElementHeaderFields, std::array<FieldDef, 18>{{
    {"reserved_60", 60, 108, K::Reserved},
    {"text_fn", 168, 4, K::CodeAddress},
    {"reserved_172", 172, 12, K::Reserved},
    {"text", 184, 4, K::HostWord},
    {"reserved_188", 188, 4, K::Reserved},
    {"box_width", 192, 4, K::Signed},
    {"box_height", 196, 4, K::Signed},
    {"reserved_200", 200, 8, K::Reserved},
    {"fore_color", 208, 4, K::Hex},
    {"back_color", 212, 4, K::Hex},
    {"highlight_color", 216, 4, K::Hex},
    {"reserved_220", 220, 28, K::Reserved},
    {"font_face", 248, 32, K::Characters},
    {"font_weight", 280, 4, K::Unsigned},
    {"font_charset", 284, 4, K::Unsigned},
    {"text_format", 288, 4, K::Hex},
    {"char_count", 292, 4, K::Unsigned},
    {"reserved_296", 296, 16, K::Reserved},
}});
inline constexpr RecordLayout kStringElement{"StringElement", 312, kStringFields};

inline constexpr std::array<FieldDef, 8> kMouseRectFields{{
    {"kind", 0, 4, K::Unsigned},
    {"box_x", 4, 4, K::Signed},
    {"box_y", 8, 4, K::Signed},
    {"box_w", 12, 4, K::Signed},
    {"box_h", 16, 4, K::Signed},
    {"cursor_code", 20, 4, K::Signed},
    {"help_code", 24, 4, K::Hex},
    {"reserved_28", 28, 16, K::Reserved},
}};
inline constexpr RecordLayout kMouseRect{"MouseRect", 44, kMouseRectFields};

inline constexpr std::array<FieldDef, 2> kConditionFields{{
    {"condition_code", 0, 4, K::Unsigned},
    {"response_code", 4, 4, K::Unsigned},
}};
inline constexpr RecordLayout kConditionEntry{"ConditionList entry", 8, kConditionFields};

// Element kinds, mouse-record kinds.
inline constexpr uint32_t kStaticImageKind = 0, kNeedleKind = 1, kStringKind = 2;
inline constexpr uint32_t kMouseRegion = 1, kMouseEndOfRegion = 3, kMouseEndOfList = 0;

static_assert(tiles_exactly(kHostVariable) && tiles_exactly(kLinkage) && tiles_exactly(kImportEntry));
static_assert(tiles_exactly(kGaugeHeader) && tiles_exactly(kStaticImageElement) && tiles_exactly(kNeedleElement));
static_assert(tiles_exactly(kPointEntry) && tiles_exactly(kStringElement) && tiles_exactly(kMouseRect) && tiles_exactly(kConditionEntry));
// The offsets a host relies on most; a table edited by mistake fails here rather than in a test.
static_assert(offset_of(kHostVariable, "value") == 12);
static_assert(offset_of(kNeedleElement, "source.token") == 60 && offset_of(kNeedleElement, "source.value") == 72);
static_assert(offset_of(kNeedleElement, "value_fn") == 88 && offset_of(kNeedleElement, "points") == 112);
static_assert(offset_of(kStringElement, "text_fn") == 168 && offset_of(kStringElement, "text") == 184);
static_assert(offset_of(kStringElement, "font_face") == 248 && offset_of(kStringElement, "char_count") == 292);
static_assert(offset_of(kGaugeHeader, "nominal_size") == 44 && offset_of(kStaticImageElement, "image_ref") == 60);

}  // namespace inspect
