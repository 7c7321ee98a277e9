#include "reference_scan.h"

#include <algorithm>
#include <map>
#include <optional>

#include "gauge_walk.h"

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

// The records at `va` as a MouseRect list, or the reason they are not one.
// The most mouse records the whole scan examines: candidates that almost form a list cost a read
// each, and a broken file can hold many of them.
constexpr size_t kMaxExaminedRects = 65536;

std::optional<MouseList> read_mouse_list(const PeImage& image, uint32_t va, std::string& why_not, size_t& budget) {
  const uint64_t stored = stored_bytes_from(image, va);
  MouseList list;
  list.va = va;
  int open_regions = 0;
  for (uint32_t i = 0;; ++i) {
    if ((i + 1ull) * kMouseRect.size > stored) {
      if (i > 0) why_not = "record " + std::to_string(i + 1) + " would run past the end of its section";
      return std::nullopt;
    }
    if (budget == 0) {
      why_not = "not examined further: the scan has read its " + std::to_string(kMaxExaminedRects) + " records";
      return std::nullopt;
    }
    --budget;
    if (i == kMaxMouseRects) {
      why_not = "no end of list within " + std::to_string(kMaxMouseRects) + " records";
      return std::nullopt;
    }
    const uint32_t at = va + i * kMouseRect.size;
    Record rect = read_record(image, kMouseRect, at, {image.file_offset_of_rva(at - image.image_base), "mouse list"}, "mouse rect " + std::to_string(i + 1));
    const uint32_t kind = rect.word("kind");
    const std::string which = "record " + std::to_string(i + 1);
    if (kind != kMouseRegion && kind != kMouseEndOfRegion && kind != kMouseEndOfList) {
      if (i > 0) why_not = which + " has kind " + std::to_string(kind);
      return std::nullopt;
    }
    if (i == 0 && kind != kMouseRegion) {
      why_not.clear();  // does not even start like a mouse list: nothing worth saying
      return std::nullopt;
    }
    if (rect.signed_word("cursor_code") != -1) {
      why_not = which + " has cursor_code " + std::to_string(rect.signed_word("cursor_code")) + ", not -1";
      return std::nullopt;
    }
    if (!rect.field("reserved_28").zero) {
      why_not = which + " has reserved bytes 28 to 43 that are not zero";
      return std::nullopt;
    }
    if (kind != kMouseRegion)
      for (std::string_view name : {"box_x", "box_y", "box_w", "box_h", "help_code"})
        if (rect.word(name) != 0) {
          why_not = which + " ends a " + (kind == kMouseEndOfList ? "list" : "region") + " but has " + std::string(name) + " " + std::to_string(rect.word(name));
          return std::nullopt;
        }
    list.rects.push_back(std::move(rect));
    if (kind == kMouseRegion) ++open_regions;
    if (kind == kMouseEndOfRegion && --open_regions < 0) {
      why_not = which + " closes a region that is not open";
      return std::nullopt;
    }
    if (kind == kMouseEndOfList) {
      if (open_regions != 0) {
        why_not = "the list ends with " + std::to_string(open_regions) + " region(s) still open";
        return std::nullopt;
      }
      return list;
    }
  }
}

std::optional<StandaloneVariable> read_variable(const PeImage& image, uint32_t va) {
  if (stored_bytes_from(image, va) < kHostVariable.size) return std::nullopt;
  Record record = read_record(image, kHostVariable, va, {image.file_offset_of_rva(va - image.image_base), "code reference"}, "variable");
  const uint32_t token = record.word("token");
  if (token_meaning(token).empty()) return std::nullopt;
  for (const Field& field : record.fields)
    if (field.def->name != "token" && !field.zero) return std::nullopt;
  return StandaloneVariable{std::move(record), std::string(token_meaning(token)), {}};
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
    std::string why_not;
    if (auto list = read_mouse_list(image, target, why_not, budget)) {
      list->referenced_from = from;
      found_until = static_cast<uint64_t>(target) + list->rects.size() * kMouseRect.size;
      report.mouse_lists.push_back(std::move(*list));
    } else if (auto variable = read_variable(image, target)) {
      variable->referenced_from = from;
      variable->record.label = "variable " + std::to_string(report.variables.size() + 1);
      found_until = static_cast<uint64_t>(target) + kHostVariable.size;
      report.variables.push_back(std::move(*variable));
    } else {
      report.unexplained_references.push_back({target, from, why_not.empty() ? "" : "not a MouseRect list: " + why_not});
    }
  }
}

}  // namespace inspect
