#include "reference_scan.h"

#include <algorithm>
#include <map>
#include <optional>

#include "gauge_walk.h"
#include "text_util.h"

namespace inspect {
namespace {

// The address ranges of records already read, merged, for "is this address inside one?".
class Claims {
 public:
  void add(uint32_t begin, uint32_t size) { ranges_.push_back({begin, static_cast<uint64_t>(begin) + size}); }
  void add(const Record& record) { add(record.va, record.layout->size); }
  void merge() {
    std::sort(ranges_.begin(), ranges_.end());
    std::vector<std::pair<uint64_t, uint64_t>> merged;
    for (const auto& range : ranges_) {
      if (!merged.empty() && range.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, range.second);
      else
        merged.push_back(range);
    }
    ranges_ = std::move(merged);
  }
  // After merge(): whether an address lies in one of the ranges.
  bool covers(uint32_t va) const {
    auto after = std::upper_bound(ranges_.begin(), ranges_.end(), std::pair<uint64_t, uint64_t>{va, UINT64_MAX});
    return after != ranges_.begin() && va < std::prev(after)->second;
  }

 private:
  std::vector<std::pair<uint64_t, uint64_t>> ranges_;
};

Claims records_read_so_far(const ModuleReport& report) {
  Claims claims;
  for (const Record& entry : report.import_table) claims.add(entry);
  claims.add(report.linkage);
  claims.add(report.linkage.va + kLinkageGaugesOffset, static_cast<uint32_t>(report.gauge_pointers.size() + 1) * 4);
  for (const Gauge& gauge : report.gauges) {
    claims.add(gauge.header);
    if (gauge.header.word("gauge_name") != 0) claims.add(gauge.header.word("gauge_name"), static_cast<uint32_t>(gauge.name.size() + 1));
    for (const ElementList& list : gauge.lists) claims.add(list.va, static_cast<uint32_t>(list.members.size() + 1) * 4);
    for (const Element& element : gauge.elements) claims.add(element.record);
    for (const PointTable& table : gauge.point_tables)
      for (const Record& entry : table.entries) claims.add(entry);
    for (const ConditionList& list : gauge.condition_lists)
      for (const Record& entry : list.entries) claims.add(entry);
  }
  return claims;
}

// The most mouse records the whole scan examines: candidates that almost form a list cost a read
// each, and a broken file can hold many of them.
constexpr size_t kMaxExaminedRects = 65536;

// Why records at an address are not a whole MouseRect list. Once their first record is a
// well-formed region (or a lone end record) they begin a mouse list that a host would walk, and
// then `host_does` says what the host would do wrong with them.
struct NotAMouseList {
  std::string why;        // "" when the records do not even start like a mouse list
  std::string host_does;  // "" while they do not begin like one
};

constexpr const char* kReadsPastTheEnd = "a host walking the list reads on past its end into whatever follows it";

// The records at `va` as a MouseRect list, or the reason they are not one.
std::optional<MouseList> read_mouse_list(const PeImage& image, uint32_t va, NotAMouseList& not_one, size_t& budget) {
  const uint64_t stored = stored_bytes_from(image, va);
  MouseList list;
  list.va = va;
  int open_regions = 0;
  auto fail = [&](std::string why, const char* host_does) {
    not_one.why = std::move(why);
    not_one.host_does = list.rects.empty() ? "" : host_does;
    return std::nullopt;
  };
  for (uint32_t i = 0;; ++i) {
    if ((i + 1ull) * kMouseRect.size > stored) {
      if (i == 0) return std::nullopt;
      return fail("record " + std::to_string(i + 1) + " would run past the end of its section", kReadsPastTheEnd);
    }
    if (budget == 0) {
      not_one.why = "not examined further: the scan has read its " + std::to_string(kMaxExaminedRects) + " records";
      return std::nullopt;
    }
    --budget;
    if (i == kMaxMouseRects) return fail("no end of list within " + std::to_string(kMaxMouseRects) + " records", kReadsPastTheEnd);
    const uint32_t at = va + i * kMouseRect.size;
    Record rect = read_record(image, kMouseRect, at, {image.file_offset_of_rva(at - image.image_base), "mouse list"}, "mouse rect " + std::to_string(i + 1));
    const uint32_t kind = rect.word("kind");
    const std::string which = "record " + std::to_string(i + 1);
    if (kind != kMouseRegion && kind != kMouseEndOfRegion && kind != kMouseEndOfList) {
      if (i == 0) return std::nullopt;
      return fail(which + " has kind " + std::to_string(kind) + " where a list's next record or its end should be", kReadsPastTheEnd);
    }
    // A first record that is not a region starts a list only as its lone, well-formed end.
    const bool lone_end = i == 0 && kind == kMouseEndOfList;
    if (i == 0 && kind == kMouseEndOfRegion) return std::nullopt;
    std::string broken;
    if (rect.signed_word("cursor_code") != -1) {
      broken = which + " has cursor_code " + std::to_string(rect.signed_word("cursor_code")) + ", not -1";
    } else if (!rect.field("reserved_28").zero) {
      broken = which + " has reserved bytes 28 to 43 that are not zero";
    } else if (kind != kMouseRegion) {
      for (std::string_view name : {"box_x", "box_y", "box_w", "box_h", "help_code"})
        if (rect.word(name) != 0) {
          broken = which + " ends a " + (kind == kMouseEndOfList ? "list" : "region") + " but has " + std::string(name) + " " + std::to_string(rect.word(name));
          break;
        }
    }
    if (!broken.empty()) {
      if (lone_end) return std::nullopt;  // a zero word followed by other data: nothing worth saying
      return fail(broken, "a host reads that record as the list's, with a value no gauge gives it");
    }
    list.rects.push_back(std::move(rect));
    if (kind == kMouseRegion) ++open_regions;
    if (kind == kMouseEndOfRegion && --open_regions < 0)
      return fail(which + " closes a region that is not open", "a host closes a region that was never opened, and nests the areas after it wrongly");
    if (kind == kMouseEndOfList) {
      if (open_regions != 0)
        return fail("the list ends with " + std::to_string(open_regions) + " region(s) still open",
                    "a host reaches the list's end with regions still open, and takes what follows as inside them");
      return list;
    }
  }
}

// The record at `va` as a stand-alone HostVariable, found by one of two rules:
//  - by what it holds: a token this system's gauges use and zero in every other byte;
//  - by how the code reaches it, for any token: the code holds its address (which goes to the
//    variable services) and the address of its value's words, 12 or 16 bytes on (which it reads),
//    and the two host words between token and value are zero. Such a record is a variable even when
//    its value or last words are not zero, which its check then reports.
std::optional<StandaloneVariable> read_variable(const PeImage& image, uint32_t va, bool value_reached) {
  if (stored_bytes_from(image, va) < kHostVariable.size) return std::nullopt;
  Record record = read_record(image, kHostVariable, va, {image.file_offset_of_rva(va - image.image_base), "code reference"}, "variable");
  const uint32_t token = record.word("token");
  bool zero_but_token = true;
  for (const Field& field : record.fields)
    if (field.def->name != "token" && !field.zero) zero_but_token = false;
  const bool known = !token_meaning(token).empty();
  const bool shaped = token != 0 && record.field("host_4").zero && record.field("host_8").zero;
  if (!(known && zero_but_token) && !(value_reached && shaped)) return std::nullopt;
  std::string meaning = known ? std::string(token_meaning(token)) : "token " + std::to_string(token) + ", one this program has no name for";
  return StandaloneVariable{std::move(record), std::move(meaning), {}};
}

}  // namespace

std::string_view token_meaning(uint32_t token) {
  switch (token) {
    case 74: return "altitude";
    case 144: return "temperature";
    case 335: return "units selector";
    case 342: return "pressure setting";
  }
  return {};
}

void scan_code_references(ModuleReport& report) {
  const PeImage& image = report.image;
  std::map<uint32_t, std::vector<uint32_t>> referrers;  // target address -> file offsets of the words that hold it
  for (uint32_t rva : image.relocated_words()) {
    const Section* home = image.section_of_rva(rva);
    if (home == nullptr || !home->executable() || rva - home->rva + 4ull > home->stored_size()) continue;
    const uint32_t offset = home->raw_offset + (rva - home->rva);
    const ByteView word(image.file().subspan(offset, 4), offset);
    const uint32_t target = word.u32(0, "relocated word");
    const Section* into = image.section_of_va(target);
    if (into == nullptr || into->executable() || !into->writable()) continue;
    referrers[target].push_back(offset);
  }

  Claims claims = records_read_so_far(report);
  claims.merge();
  // Targets go in ascending order and each record found starts at its target, so a later target lies
  // in one of them exactly when it lies below the furthest end found so far.
  uint64_t found_until = 0;
  size_t budget = kMaxExaminedRects;
  for (auto& [target, from] : referrers) {
    if (claims.covers(target) || target < found_until) continue;
    NotAMouseList not_one;
    const std::string& why_not = not_one.why;
    const bool value_reached = referrers.count(target + 12) || referrers.count(target + 16);
    if (auto list = read_mouse_list(image, target, not_one, budget)) {
      list->referenced_from = from;
      found_until = static_cast<uint64_t>(target) + list->rects.size() * kMouseRect.size;
      report.mouse_lists.push_back(std::move(*list));
    } else if (!not_one.host_does.empty()) {
      report.warnings.push_back({image.file_offset_of_rva(target - image.image_base),
                                 "the records at " + hex8(target) + ", whose address the code holds, begin a MouseRect list, but " + why_not + ": " + not_one.host_does});
      report.unexplained_references.push_back({target, from, "not a MouseRect list: " + why_not});
    } else if (auto variable = read_variable(image, target, value_reached)) {
      variable->referenced_from = from;
      variable->record.label = "variable " + std::to_string(report.variables.size() + 1);
      if (const Field& value = variable->record.field("value"); !value.zero)
        report.warnings.push_back({value.file_offset, variable->record.label + " HostVariable.value is " + shortest_double(value.number) +
                                                          " in the file, not 0: the value is the host's to write, and a gauge that relies on it reads what no host gave"});
      found_until = static_cast<uint64_t>(target) + kHostVariable.size;
      report.variables.push_back(std::move(*variable));
    } else {
      report.unexplained_references.push_back({target, from, why_not.empty() ? "" : "not a MouseRect list: " + why_not});
    }
  }
}

}  // namespace inspect
