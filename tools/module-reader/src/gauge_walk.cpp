/*
 * Reads one gauge: its header, then the elements reachable from the header's top list, with the
 * point tables and condition lists they link to. walk_gauge reads the header and hands it to
 * GaugeWalk, which goes depth first with its own stack of frames: visit records an element, and
 * read_element_fields may push a frame for the list that element links to. Links are kept as
 * indices into the Gauge's vectors, because those grow during the walk. An element may be reached
 * only once, which keeps the walk from going round for ever.
 */
#include "gauge_walk.h"

#include <map>

namespace inspect {
namespace {

const RecordLayout* layout_for_kind(uint32_t kind) {
  switch (kind) {
    case kStaticImageKind: return &kStaticImageElement;
    case kNeedleKind: return &kNeedleElement;
    case kStringKind: return &kStringElement;
  }
  return nullptr;
}

// Fills a Gauge whose header has already been read; gauge and warnings stay the caller's and must
// outlive the walk. index_at_ and inside_ grow together with gauge_.elements.
class GaugeWalk {
 public:
  GaugeWalk(const PeImage& image, Gauge& gauge, std::vector<Warning>& warnings) : image_(image), gauge_(gauge), warnings_(warnings) {}

  // With a top list of A and B, and A linking to a list of C, elements becomes A, C, B with depths
  // 0, 1, 0. The stack is a vector, so a long chain of lists does not deepen the call stack.
  void walk_elements() {
    Record& header = gauge_.header;
    uint32_t top = header.word("top_elements");
    if (top == 0) {
      warnings_.push_back({header.field("top_elements").file_offset, header.label + " has top_elements 0: no elements"});
      return;
    }
    size_t top_list = add_list(top, header.reference("top_elements"), "top list");
    header.field("top_elements").target = "ElementList " + gauge_.lists[top_list].label;
    frames_.push_back({top_list, 0, -1, 0});
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      const ElementList& list = gauge_.lists[frame.list];
      // A finished list, or one with no members, ends here. Its parent is then no longer being
      // walked, so meeting that element later counts as a second link and not as a loop.
      if (frame.next_member == list.members.size()) {
        if (frame.parent >= 0) inside_[static_cast<size_t>(frame.parent)] = false;
        frames_.pop_back();
        continue;
      }
      // Advanced before visit, which may grow frames_ and gauge_.lists and leave frame and list
      // dangling. The next round fetches both afresh.
      size_t member = frame.next_member++;
      visit(frame.list, member, frame.parent, frame.depth);
    }
  }

 private:
  // One list being walked: next_member is the index still to visit, and parent is the element
  // whose next_list opened it, or -1 for the top list.
  struct Frame {
    size_t list;
    size_t next_member;
    int parent;
    unsigned depth;
  };

  // Returns an index, since a reference into gauge_.lists may not survive the next push_back. A
  // list address met twice is read twice; its members are what visit then refuses.
  size_t add_list(uint32_t va, const Reference& from, std::string label) {
    ElementList list;
    list.va = va;
    list.label = std::move(label);
    list.members = read_address_list(image_, va, from, "ElementList", kMaxListLength, list.file_offset);
    gauge_.lists.push_back(std::move(list));
    return gauge_.lists.size() - 1;
  }

  void visit(size_t list_index, size_t member, int parent, unsigned depth) {
    const ElementList& list = gauge_.lists[list_index];
    const uint32_t va = list.members[member];
    const Reference from{list.file_offset + member * 4ull, "ElementList " + list.label + "[" + std::to_string(member) + "]"};
    // Both cases throw; inside_ only picks the message. If A's next_list holds A, inside_[A] is
    // true and it is a loop; if the top list holds A twice, A's own list is finished by then and
    // it is a second link.
    if (auto seen = index_at_.find(va); seen != index_at_.end()) {
      const Element& earlier = gauge_.elements[seen->second];
      const std::string which = earlier.record.label + " (" + std::string(earlier.record.layout->name) + " at " + hex8(va) + ")";
      if (inside_[seen->second])
        throw InspectError(from.file_offset, from.what + " leads back to " + which + ", whose next_list the walk is in: the element links loop");
      throw InspectError(from.file_offset, from.what + " leads to " + which + " a second time: an element may be linked from one list only");
    }
    if (gauge_.elements.size() == kMaxElements) throw InspectError(from.file_offset, "more than " + std::to_string(kMaxElements) + " elements in one gauge");

    ByteView kind_word = image_.read_va(va, 4, from, "element");
    const uint32_t kind = kind_word.u32(0, "element kind");
    const RecordLayout* layout = layout_for_kind(kind);
    if (layout == nullptr)
      throw InspectError(kind_word.file_offset(), "element at " + hex8(va) + " (from " + from.what + ") has kind " + std::to_string(kind) +
                                                      ", not 0 (static image), 1 (needle) or 2 (string)");
    Element element;
    element.record = read_record(image_, *layout, va, from, "element " + std::to_string(gauge_.elements.size() + 1));
    element.depth = depth;
    element.list = list_index;
    element.parent = parent;
    const size_t index = gauge_.elements.size();
    gauge_.elements.push_back(std::move(element));
    index_at_[va] = index;
    inside_.push_back(false);
    // Comes last because it sets inside_[index], which must exist by then. It may also add to
    // gauge_.lists, after which list must not be used.
    read_element_fields(index);
  }

  void read_element_fields(size_t index) {
    // Stays valid to the end of the method: a linked list is only queued in frames_, so no element
    // is added here.
    Record& record = gauge_.elements[index].record;
    const uint32_t gauge = record.word("gauge");
    if (gauge == gauge_.header.va) {
      record.field("gauge").target = "GaugeHeader " + gauge_.header.label;
    } else {
      warnings_.push_back({record.field("gauge").file_offset, record.label + " has gauge " + image_.describe_va(gauge) + ", not its own header " + hex8(gauge_.header.va)});
    }
    if (uint32_t conditions = record.word("conditions"); conditions != 0) {
      gauge_.elements[index].condition_list = condition_list(conditions, record.reference("conditions"), index);
      record.field("conditions").target = "ConditionList " + std::to_string(gauge_.elements[index].condition_list + 1);
    }
    if (record.layout == &kNeedleElement) {
      check_code_address(image_, record, "value_fn", warnings_);
      read_points(index);
    }
    if (record.layout == &kStringElement) check_code_address(image_, record, "text_fn", warnings_);
    if (uint32_t next = record.word("next_list"); next != 0) {
      size_t list = add_list(next, record.reference("next_list"), std::to_string(gauge_.lists.size() + 1));
      gauge_.elements[index].next_list = static_cast<int>(list);
      gauge_.elements[index].record.field("next_list").target = "ElementList " + gauge_.lists[list].label;
      inside_[index] = true;
      frames_.push_back({list, 0, static_cast<int>(index), gauge_.elements[index].depth + 1});
    }
  }

  // Elements that give the same address share one ConditionList: it is read the first time, and
  // later users are only added to used_by. If elements 0 and 3 point to it, used_by is 0, 3.
  int condition_list(uint32_t va, const Reference& from, size_t user) {
    for (size_t i = 0; i < gauge_.condition_lists.size(); ++i)
      if (gauge_.condition_lists[i].va == va) {
        gauge_.condition_lists[i].used_by.push_back(user);
        return static_cast<int>(i);
      }
    ConditionList list;
    list.va = va;
    list.used_by.push_back(user);
    const std::string label = "condition list " + std::to_string(gauge_.condition_lists.size() + 1);
    image_.read_va(va, kConditionEntry.size, from, "ConditionList");
    const uint64_t stored = stored_bytes_from(image_, va);
    for (uint32_t i = 0;; ++i) {
      if ((i + 1ull) * kConditionEntry.size > stored)
        throw InspectError(from.file_offset, from.what + " = " + hex8(va) + ": the ConditionList there has no zero end before section " + image_.section_of_va(va)->name + " ends");
      // The ending entry is counted too, so it must come at index 1023 or earlier.
      if (i == kMaxConditions)
        throw InspectError(from.file_offset, from.what + " = " + hex8(va) + ": the ConditionList there has no zero end within " + std::to_string(kMaxConditions) + " entries");
      list.entries.push_back(read_record(image_, kConditionEntry, va + i * kConditionEntry.size, from, label + " entry " + std::to_string(i)));
      if (list.entries.back().word("condition_code") == 0) {
        if (uint32_t response = list.entries.back().word("response_code"); response != 0)
          warnings_.push_back({list.entries.back().field("response_code").file_offset, label + " ends with an entry whose response_code is " + std::to_string(response) + ", not 0"});
        break;
      }
    }
    gauge_.condition_lists.push_back(std::move(list));
    return static_cast<int>(gauge_.condition_lists.size() - 1);
  }

  // Leaves point_table at -1 when the address or the count is 0. The count is held against the
  // stored bytes and the limits before the loop, so a huge one fails before an entry is read.
  void read_points(size_t index) {
    Record& record = gauge_.elements[index].record;
    const uint32_t points = record.word("points");
    const uint32_t count = record.word("point_count");
    const Field& count_field = record.field("point_count");
    if (points == 0) {
      if (count != 0) warnings_.push_back({count_field.file_offset, record.label + " has point_count " + std::to_string(count) + " but no PointTable"});
      return;
    }
    if (count == 0) {
      warnings_.push_back({count_field.file_offset, record.label + " has a PointTable at " + hex8(points) + " but point_count 0"});
      return;
    }
    image_.read_va(points, 1, record.reference("points"), "PointTable");  // the address itself must lead somewhere
    // Widened because the count comes straight from the file: for 16-byte entries, say, 0x10000000
    // of them would come to 2^32, which is 0 in 32 bits and would pass the test below.
    const uint64_t needed = static_cast<uint64_t>(count) * kPointEntry.size;
    const uint64_t stored = stored_bytes_from(image_, points);
    if (needed > stored)
      throw InspectError(count_field.file_offset, record.label + " NeedleElement.point_count = " + std::to_string(count) + " asks for " + std::to_string(needed) +
                                                      " bytes of PointTable at " + hex8(points) + ", but the file stores only " + std::to_string(stored) +
                                                      " from there to the end of section " + image_.section_of_va(points)->name);
    if (count > kMaxPoints)
      throw InspectError(count_field.file_offset, record.label + " NeedleElement.point_count = " + std::to_string(count) + " is more than the " + std::to_string(kMaxPoints) + " entries a table may hold");
    // Tables are not shared by address, so one used by two needles counts twice. Four tables of
    // 1024 reach the limit of 4096 exactly and pass; a fifth of one entry throws.
    size_t points_so_far = 0;
    for (const PointTable& earlier : gauge_.point_tables) points_so_far += earlier.entries.size();
    if (points_so_far + count > kMaxGaugePoints)
      throw InspectError(count_field.file_offset, record.label + " NeedleElement.point_count = " + std::to_string(count) + " brings the gauge's point tables past " +
                                                      std::to_string(kMaxGaugePoints) + " entries");
    PointTable table;
    table.va = points;
    const std::string label = "point table " + std::to_string(gauge_.point_tables.size() + 1);
    for (uint32_t i = 0; i < count; ++i) {
      table.entries.push_back(read_record(image_, kPointEntry, points + i * kPointEntry.size, record.reference("points"), label + " entry " + std::to_string(i)));
      // Written as a negated > so that equal values, and a NaN on either side, also give the
      // warning.
      if (i > 0 && !(table.entries[i].number("value") > table.entries[i - 1].number("value")))
        warnings_.push_back({table.entries[i].file_offset, label + " entry " + std::to_string(i) + " does not have a larger value than the entry before it"});
    }
    gauge_.point_tables.push_back(std::move(table));
    gauge_.elements[index].point_table = static_cast<int>(gauge_.point_tables.size() - 1);
    record.field("points").target = "PointTable " + std::to_string(gauge_.point_tables.size());
  }

  const PeImage& image_;
  Gauge& gauge_;
  std::vector<Warning>& warnings_;
  std::vector<Frame> frames_;
  std::map<uint32_t, size_t> index_at_;
  std::vector<bool> inside_;  // per element: the walk is inside its next_list
};

}  // namespace

// Collects words up to the zero end; a zero first word gives an empty list. file_offset is set to
// where the first word lies in the file, so callers can place member i at file_offset + 4 * i.
std::vector<uint32_t> read_address_list(const PeImage& image, uint32_t va, const Reference& from, std::string_view what, size_t max, uint32_t& file_offset) {
  ByteView first = image.read_va(va, 4, from, what);
  file_offset = static_cast<uint32_t>(first.file_offset());
  ByteView rest = image.rest_of_section(va - image.image_base, from, what);
  std::vector<uint32_t> members;
  for (uint64_t at = 0;; at += 4) {
    if (!rest.has(at, 4))
      throw InspectError(from.file_offset, from.what + " = " + hex8(va) + ": the " + std::string(what) + " there has no zero end before section " +
                                               image.section_of_va(va)->name + " ends");
    uint32_t word = rest.u32(at, what);
    // Tested before the limit, so exactly max members followed by a zero are accepted.
    if (word == 0) return members;
    if (members.size() == max)
      throw InspectError(from.file_offset, from.what + " = " + hex8(va) + ": the " + std::string(what) + " there has no zero end within " + std::to_string(max) + " entries");
    members.push_back(word);
  }
}

// Gives 0 for an address in no section or past the stored part of one. For a section at rva 0x2000
// with 0x600 bytes stored, rva 0x2500 gives 0x100 and rva 0x2700 gives 0.
uint64_t stored_bytes_from(const PeImage& image, uint32_t va) {
  const Section* section = image.section_of_va(va);
  if (section == nullptr) return 0;
  uint32_t into = va - image.image_base - section->rva;
  return into < section->stored_size() ? section->stored_size() - into : 0;
}

// An address of 0, or one in a section that is not code, gives a warning; one outside the image or
// in no section throws. Otherwise field.target is set to name the section it leads to.
void check_code_address(const PeImage& image, Record& record, std::string_view name, std::vector<Warning>& warnings) {
  Field& field = record.field(name);
  if (field.word == 0) {
    warnings.push_back({field.file_offset, record.label + " " + std::string(record.layout->name) + "." + std::string(name) + " is 0: no routine"});
    return;
  }
  const Reference from = record.reference(name);
  if (!image.in_image(field.word))
    throw InspectError(from.file_offset, from.what + " = " + hex8(field.word) + " leads outside the image (" + hex8(image.image_base) + " to " +
                                             hex8(image.image_base + image.size_of_image - 1) + "), where a routine should be");
  const Section* section = image.section_of_va(field.word);
  if (section == nullptr) throw InspectError(from.file_offset, from.what + " = " + hex8(field.word) + " falls in no section of the image, where a routine should be");
  field.target = "code in " + section->name;
  if (!section->executable()) {
    field.target = "section " + section->name + ", which is not code";
    warnings.push_back({field.file_offset, from.what + " = " + hex8(field.word) + " leads into section " + section->name + ", which is not code"});
  }
}

Gauge walk_gauge(const PeImage& image, uint32_t header_va, const Reference& from, size_t index, std::vector<Warning>& warnings) {
  Gauge gauge;
  gauge.header = read_record(image, kGaugeHeader, header_va, from, "gauge " + std::to_string(index + 1));
  Record& header = gauge.header;
  if (uint32_t name = header.word("gauge_name"); name == 0) {
    warnings.push_back({header.field("gauge_name").file_offset, header.label + " has gauge_name 0: no name"});
  } else {
    // Checks the address before image_base is subtracted, as a name below image_base would wrap to
    // a large rva. The byte itself is not needed.
    ByteView first = image.read_va(name, 1, header.reference("gauge_name"), "gauge name");
    (void)first;
    gauge.name = image.c_string_at_rva(name - image.image_base, header.reference("gauge_name"), "gauge name");
    header.field("gauge_name").target = "text";
  }
  for (std::string_view routine : {"GaugeQuery", "GaugeInstall", "GaugeInitialize", "GaugeUpdate", "GaugeGenerate", "GaugeDraw", "GaugeKill"})
    check_code_address(image, header, routine, warnings);
  // Needs the header in place, since each element's gauge word is compared with header.va.
  GaugeWalk(image, gauge, warnings).walk_elements();
  return gauge;
}

}  // namespace inspect
