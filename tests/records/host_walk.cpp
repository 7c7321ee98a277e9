/*
 * Follows a gauge's linked records by raw words and calls two of its routines to learn the
 * addresses that no link gives. The walkers do not fail a test themselves: they return what they
 * gathered up to the first fault, with that fault in words. WalkChain checks ranges against the
 * image before it reads, while ReadMouseList relies on its caller for a limit that stays inside
 * readable memory.
 */
#include "host_walk.h"

#include "raw_call.h"
#include "recording_panel.h"

ElementChain WalkChain(const ModuleImage& image, uint32_t header, size_t limit) {
    ElementChain chain;
    if (!image.contains(header, 12)) {
        chain.problem = "the header " + image.describe(header) + " is not in the module";
        return chain;
    }
    uint32_t list = WordAt(header + 8);
    while (list != 0) {
        // Stops a chain that loops back on itself. Exactly limit elements followed by a null link
        // still pass, since the test is made only when another list follows.
        if (chain.elements.size() == limit) {
            chain.problem = "the chain goes on past " + std::to_string(limit) + " elements";
            return chain;
        }
        // Only the first word is read here, but the range takes in the second, which should end
        // the list.
        if (!image.contains(list, 8)) {
            chain.problem = "a list at " + image.describe(list) + " is not in the module";
            return chain;
        }
        uint32_t element = WordAt(list);
        // The chain ends by a null link in the last element, never by a list without an element.
        if (element == 0) {
            chain.problem = "the list at " + image.describe(list) + " is empty";
            return chain;
        }
        if (!image.contains(element, 60)) {
            chain.problem = "an element at " + image.describe(element) + " is not in the module";
            return chain;
        }
        chain.lists.push_back(list);
        chain.elements.push_back(element);
        list = WordAt(element + 40);
        // Zero after a complete walk; after an early stop it still holds the link that could not
        // be followed.
        chain.last_next_list = list;
    }
    return chain;
}

MouseListShape ReadMouseList(const unsigned char* first, size_t max_records) {
    MouseListShape shape;
    // A count is enough as the stack, since regions are all of one sort: {1, 1, 3, 0} goes 1, 2, 1
    // and fails at record 4.
    size_t open_regions = 0;
    for (size_t i = 0; i < max_records; ++i) {
        uint32_t kind = WordIn(first, static_cast<uint32_t>(i * 44));
        // Stored before it is judged, so a faulty kind is also the last entry.
        shape.kinds.push_back(kind);
        std::string record = "record " + std::to_string(i + 1);
        switch (kind) {
        case 1:
            ++open_regions;
            break;
        case 3:
            if (open_regions == 0) {
                shape.problem = record + " ends a region, but none is open";
                return shape;
            }
            --open_regions;
            break;
        case 0:
            if (open_regions != 0)
                shape.problem = record + " ends the list with " + std::to_string(open_regions) +
                                " region(s) still open";
            return shape;
        default:
            shape.problem = record + " has kind " + std::to_string(kind) + ", expected 1, 3 or 0";
            return shape;
        }
    }
    shape.problem = "no end of list within " + std::to_string(max_records) + " records";
    return shape;
}

HandedOver CallKillAndInitialize(const ModuleImage& image, uint32_t import_table, uint32_t header) {
    HandedOver handed;
    // On a bad address the result stays empty, with mouse_list zero, and neither routine is
    // called.
    if (!image.contains(import_table, 16) || !image.contains(header, 88)) return handed;
    uint32_t kill = WordAt(header + 36);
    uint32_t initialize = WordAt(header + 20);
    if (!image.in_code(kill) || !image.in_code(initialize)) return handed;

    RecordingPanel panel;
    // Bound before the calls so that they land in the panel, and cleared while the panel still
    // exists so that the module keeps no pointer to it.
    auto* services_word = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(import_table + 4));
    *services_word = Address(panel.services());
    CallRoutine(kill);
    CallRoutine(initialize);
    *services_word = 0;

    for (const ServiceCall& call : panel.calls) {
        // Only the first such call counts; variables are gathered from all their calls.
        if (call.service == Service::UnregisterMouseRects && handed.mouse_list == 0) {
            handed.mouse_list = call.args.at(0);
            handed.mouse_list_header = call.args.at(1);
        }
        if (call.service == Service::InitializeVariable) handed.variables.push_back(call.args.at(0));
    }
    handed.calls = Describe(panel.calls);
    return handed;
}
