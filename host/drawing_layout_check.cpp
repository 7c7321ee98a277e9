/*
 * Establishes step by step that a loaded library's records can be followed before a pointer in
 * them is used. GaugeLayoutProblem starts from the import table and the linkage and hands each
 * listed gauge to CheckGauge, which walks the elements through CheckElement; all three ask Image
 * whether an address range lies inside the library. The order matters, since a record's fields are
 * read only after its extent has been checked. The first failure ends the check with its message,
 * and an empty string means none. ModuleFileProblem stands apart and works on the file on disk.
 */
#include "drawing_layout_check.h"

#include <cstdint>

#include "drawing_panel.h"

namespace {

// Address range of the loaded library, taken from its own headers: a module handle is its base
// address, and SizeOfImage is the size in memory, not on disk. The handle must be that of a loaded
// module.
class Image {
public:
    explicit Image(HMODULE handle) : base_(reinterpret_cast<uintptr_t>(handle)) {
        auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(handle);
        auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base_ + dos->e_lfanew);
        size_ = nt->OptionalHeader.SizeOfImage;
    }
    // The `bytes` bytes at `address` lie wholly inside the image.
    bool holds(const void* address, size_t bytes) const {
        // Subtracts rather than adds, so no sum can overflow, and tests bytes <= size_ first so
        // that size_ - bytes cannot wrap. In a 0x1000-byte image, 16 bytes at offset 0xFF0 just
        // fit, while at 0xFF8 they are refused since 0xFF8 > 0xFF0.
        auto start = reinterpret_cast<uintptr_t>(address);
        return address && start >= base_ && bytes <= size_ && start - base_ <= size_ - bytes;
    }

private:
    uintptr_t base_;
    size_t size_;
};

// Checks the common header first, because kind decides how large the whole record is. The number
// is the 1-based order of the visit and serves the message only.
std::string CheckElement(const Image& image, const ElementHeader* element, size_t number) {
    std::string which = "element " + std::to_string(number);
    if (!image.holds(element, sizeof(ElementHeader)))
        return which + " lies outside the module";
    switch (element->kind) {
        case kStaticImage:
            if (!image.holds(element, sizeof(StaticImageElement)))
                return which + " (static image) runs past the end of the module";
            break;
        case kNeedle: {
            auto* needle = reinterpret_cast<const NeedleElement*>(element);
            if (!image.holds(element, sizeof(NeedleElement)))
                return which + " (needle) runs past the end of the module";
            // Asks for one byte, since the length of a routine is not known here; a null callback
            // fails too.
            if (!image.holds(reinterpret_cast<const void*>(needle->value_fn), 1))
                return which + " (needle) has no value callback in the module";
            if (needle->point_count > 0 &&
                !image.holds(needle->points, size_t(needle->point_count) * sizeof(PointTableEntry)))
                return which + " (needle) has a point table outside the module";
            break;
        }
        case kString: {
            auto* string = reinterpret_cast<const StringElement*>(element);
            if (!image.holds(element, sizeof(StringElement)))
                return which + " (string) runs past the end of the module";
            if (!image.holds(reinterpret_cast<const void*>(string->text_fn), 1))
                return which + " (string) has no text callback in the module";
            break;
        }
        default:
            return which + " has kind " + std::to_string(element->kind) +
                   ", not a static image, needle or string";
    }
    // A null next_list ends the chain here. Otherwise only the fixed part of the list is checked;
    // CheckGauge tests the further entries as it reads them.
    if (element->next_list && !image.holds(element->next_list, sizeof(ElementList)))
        return which + " links to a list outside the module";
    return {};
}

// The checks on one gauge of the Linkage's list, the `index`th counted from 0. The first gauge's
// messages say "its gauge header", "its element chain"; another's name it by number ("its gauge 2
// header", "gauge 2's element chain").
std::string CheckGauge(const Image& image, const GaugeHeader* header, size_t index) {
    std::string gauge = "gauge " + std::to_string(index + 1);
    std::string its_header = index == 0 ? std::string("its gauge header") : "its " + gauge + " header";
    std::string its = index == 0 ? std::string("its") : gauge + "'s";
    std::string in_gauge = index == 0 ? std::string() : "in " + gauge + ", ";
    if (!image.holds(header, sizeof(GaugeHeader)))
        return "its Linkage names " + gauge + " outside the module";
    if (!image.holds(header->gauge_name, 1))
        return its_header + " has no name inside the module";
    if (header->layout_version != kGaugeLayoutVersion)
        return its_header + " has layout version " + std::to_string(header->layout_version) +
               ", not " + std::to_string(kGaugeLayoutVersion);
    // The five routines called without arguments share a type and fit one array; the other two
    // take an argument and are cast one by one below.
    const GaugeRoutine routines[] = {header->GaugeQuery, header->GaugeInitialize, header->GaugeUpdate,
                                     header->GaugeDraw, header->GaugeKill};
    for (GaugeRoutine routine : routines)
        if (!image.holds(reinterpret_cast<const void*>(routine), 1))
            return its_header + " lacks one of the seven lifecycle routines";
    if (!image.holds(reinterpret_cast<const void*>(header->GaugeInstall), 1) ||
        !image.holds(reinterpret_cast<const void*>(header->GaugeGenerate), 1))
        return its_header + " lacks one of the seven lifecycle routines";
    // An empty list is refused as well, so the walk has a first element to start from.
    if (!image.holds(header->top_elements, sizeof(ElementList)) || !header->top_elements->element)
        return its_header + " has no top-level element list";

    // The same walk the panel does, checking every step before taking it.
    constexpr size_t kLimit = 64;
    std::vector<const ElementHeader*> pending = {header->top_elements->element};
    size_t visited = 0;
    while (!pending.empty()) {
        const ElementHeader* element = pending.back();
        pending.pop_back();
        // Visited elements are not remembered, so a chain that loops back is caught by this count:
        // the 65th visit ends it. An element reached through two lists counts twice.
        if (++visited > kLimit) return its + " element chain has more than 64 elements";
        if (std::string problem = CheckElement(image, element, visited); !problem.empty())
            return in_gauge + problem;
        if (element->next_list) {
            // A list is addresses ended by a null; every word read must be in the image.
            std::vector<const ElementHeader*> following;
            for (ElementHeader* const* entry = &element->next_list->element;; ++entry) {
                if (!image.holds(entry, sizeof *entry))
                    return in_gauge + "a list after element " + std::to_string(visited) + " has no end";
                if (!*entry) break;
                following.push_back(*entry);
                if (following.size() > kLimit) return in_gauge + "a list holds more than 64 elements";
            }
            // Pushed in reverse so that the first entry is popped next: for a list A, B the stack
            // ends in B, A, and all that follows A is visited before B.
            pending.insert(pending.end(), following.rbegin(), following.rend());
        }
    }
    const ElementHeader* first = header->top_elements->element;
    if (first->kind != kStaticImage)
        return its + " first element is not the background image";
    return {};
}

}  // namespace

std::string GaugeLayoutProblem(const GaugeModule& module) {
    if (!module.loaded()) return module.error();
    Image image(module.handle());
    const ImportTableRecord& imports = *module.import_table();
    if (!image.holds(&imports, sizeof imports) || imports.panel.import_id != kPanelServicesImport)
        return "its ImportTable does not ask for the panel services (import " +
               std::to_string(kPanelServicesImport) + ")";
    const LinkageRecord& linkage = *module.linkage();
    if (!image.holds(&linkage, sizeof linkage) || linkage.module_tag != kModuleTag)
        return "its Linkage does not carry the module tag " + std::to_string(kModuleTag);
    if (!image.holds(reinterpret_cast<const void*>(linkage.ModuleStart), 1) ||
        !image.holds(reinterpret_cast<const void*>(linkage.ModuleStop), 1))
        return "its Linkage lacks the module's start or stop routine";
    // A null first entry is refused by holds, so an empty list is reported here; the loop below
    // would take it for a list that simply ends.
    if (!image.holds(&linkage.gauges[0], sizeof linkage.gauges[0]) ||
        !image.holds(linkage.gauges[0], sizeof(GaugeHeader)))
        return "its Linkage names no gauge header inside the module";
    // Every gauge the list names, up to its null end: a host may be asked for any of them.
    for (size_t i = 0;; ++i) {
        GaugeHeader* const* entry = &linkage.gauges[i];
        if (!image.holds(entry, sizeof *entry))
            return "its Linkage's list of gauges has no end inside the module";
        if (!*entry) break;
        // Comes after the null test, so exactly kMostGauges gauges followed by the end mark still
        // pass.
        if (i == GaugeModule::kMostGauges)
            return "its Linkage lists more than " + std::to_string(GaugeModule::kMostGauges) +
                   " gauges";
        std::string problem = CheckGauge(image, *entry, i);
        if (!problem.empty()) return problem;
    }
    return {};
}

std::string ModuleFileProblem(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return path + ": no such file";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return path + " is a folder, not a gauge module";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path + " cannot be opened for reading";
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS32 nt{};
    DWORD got = 0;
    // Follows the DOS header's e_lfanew to the NT headers. A short second read is accepted once it
    // covers the signature and file header, 4 + 20 = 24 bytes, because nothing past them is used
    // below.
    bool is_pe = ReadFile(file, &dos, sizeof dos, &got, nullptr) && got == sizeof dos &&
                 dos.e_magic == IMAGE_DOS_SIGNATURE && dos.e_lfanew > 0 &&
                 SetFilePointer(file, dos.e_lfanew, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                 ReadFile(file, &nt, sizeof nt, &got, nullptr) && got >= sizeof nt.Signature +
                 sizeof nt.FileHeader && nt.Signature == IMAGE_NT_SIGNATURE;
    CloseHandle(file);
    std::string not_module = path + " is not a gauge module: ";
    if (!is_pe) return not_module + "it is not a Windows program or library at all";
    // Machine sits before the optional header, so it reads correctly from a 64-bit file through
    // the 32-bit struct too.
    if (nt.FileHeader.Machine != IMAGE_FILE_MACHINE_I386)
        return not_module + "it is not built for 32-bit x86, as gauge modules are";
    if (!(nt.FileHeader.Characteristics & IMAGE_FILE_DLL))
        return not_module + "it is a Windows program, not a library";
    return {};
}
