/*
 * Turns the state a panel was left in by its last frame into plain records, and those records into
 * text. ReportFrame walks the elements and keeps the ones with a callback result, pairing each
 * with its result under the reference word. ReportText then prints them without needing the panel
 * any more. Doubles are compared and printed by their bit patterns, so a difference in the last
 * bit is not lost to rounding.
 */
#include "frame_report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {
// Compared as bits, 0.0 and -0.0 differ while a NaN equals an identical NaN, the reverse of what
// == gives.
uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The element's place without the gauge's name: what follows "gauge \"...\": ".
std::string Place(const std::string& where) {
    // Skips the quote, colon and space; text without that mark is returned whole.
    size_t colon = where.find("\": ");
    return colon == std::string::npos ? where : where.substr(colon + 3);
}
}  // namespace

// False when there is no reference result, so a true answer also means the optional can be
// dereferenced, as ReportText does.
bool CallbackReport::differs() const {
    return under_double_precision && Bits(*under_double_precision) != Bits(result);
}

std::string ResultText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string BitsText(double value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, Bits(value));
    return text;
}

std::string WordText(uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", word);
    return text;
}

std::string QuotedText(const std::string& text) { return "'" + text + "'"; }

FrameReport ReportFrame(const DrawingPanel& panel, uint16_t word,
                        const std::optional<std::vector<std::optional<double>>>& reference) {
    FrameReport report;
    report.word = word;
    const std::vector<ElementState>& elements = panel.elements();
    for (size_t i = 0; i < elements.size(); ++i) {
        const ElementState& state = elements[i];
        uint32_t kind = state.element->kind;
        // Other kinds are left out, so a callback's index in the report can be lower than its
        // element's index.
        if (kind != kNeedle && kind != kString) continue;
        CallbackReport callback;
        callback.element = Place(state.where);
        callback.text_callback = kind == kString;
        callback.result = state.value;
        callback.word_given = word;
        callback.word_left = state.word_after;
        // The reference is indexed by element, not by callback: with a needle at element 3 as the
        // first callback, its reference is entry 3, not entry 0.
        if (reference && i < reference->size()) callback.under_double_precision = (*reference)[i];
        if (callback.text_callback) {
            callback.text = state.text.data();
            // The cast holds only because kind was found to be kString.
            callback.char_count = reinterpret_cast<const StringElement*>(state.element)->char_count;
        }
        report.callbacks.push_back(callback);
    }
    for (const auto& [service, count] : panel.service_counts())
        report.services.emplace_back(ServiceName(service), count);
    return report;
}

std::string ReportText(const FrameReport& report) {
    std::string text = "callbacks called under x87 control word " + WordText(report.word) + ":\n";
    for (const CallbackReport& callback : report.callbacks) {
        text += "  " + callback.element + (callback.text_callback ? ": text " : ": value ") +
                ResultText(callback.result) + " " + BitsText(callback.result);
        if (callback.text_callback)
            text += " text " + QuotedText(callback.text) + " char_count " +
                    std::to_string(callback.char_count);
        if (callback.differs())
            text += " DIFFERS from " + ResultText(*callback.under_double_precision) + " " +
                    BitsText(*callback.under_double_precision) + " under 0x027F";
        if (callback.changed_word()) text += " LEFT the control word at " + WordText(callback.word_left);
        text += "\n";
    }
    text += "services called in the frame:\n";
    for (const auto& [service, count] : report.services)
        text += "  " + service + " " + std::to_string(count) + "\n";
    return text;
}
