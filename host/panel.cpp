/*
 * Builds a panel from a panel file or from one module, runs its gauges and composes each window's
 * picture. Open goes in stages: backgrounds and modules are loaded, each gauge is given a place,
 * and only then does StartGauges make their drawings and lives. After that Draw shows new values
 * in the gauges still running and composes every window again. modules_ owns the loaded modules
 * while each gauge holds bare pointers into them, so gauges must go before modules.
 */
#include "panel.h"

#include <algorithm>
#include <cmath>

#include "drawing_bitmap.h"
#include "drawing_layout_check.h"

namespace {

constexpr uint32_t kStoppedRed = 0xFFD02020u;
constexpr int kStoppedFrame = 3;     // pixels of red round a stopped gauge
constexpr int kStoppedHatch = 14;    // pixels between the red hatch's stripes
constexpr uint32_t kGapGrey = 0xFF303030u;

std::string Folder(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    // A bare file name gives ".", so that joining it with a separator still names the current
    // folder.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool IsFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string At(const std::string& path, int line) { return path + ":" + std::to_string(line) + ": "; }

std::string Size(const RECT& r) {
    return std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top);
}

}  // namespace

std::unique_ptr<GaugeModule> LoadModuleAsIs(const std::string& path, std::string& error) {
    // Asked before LoadLibrary, which would already run the module's entry point. The full path is
    // what gets loaded, while the layout message names the path as given.
    if (std::string problem = ModuleFileProblem(path); !problem.empty()) {
        error = problem;
        return nullptr;
    }
    return LoadCheckedModule(FullPath(path), path, error);
}

std::unique_ptr<GaugeModule> LoadCheckedModule(const std::string& load, const std::string& named, std::string& error) {
    auto module = std::make_unique<GaugeModule>(load);
    if (!module->loaded()) {
        error = module->error();
        return nullptr;
    }
    // A module that loads but fails the layout check is freed on return, when the unique_ptr goes.
    if (std::string problem = GaugeLayoutProblem(*module); !problem.empty()) {
        error = named + " is not a gauge module this host can draw: " + problem;
        return nullptr;
    }
    return module;
}

std::string FindPanelModule(const std::string& module, const std::string& panel_path,
                            const std::vector<std::string>& folders, std::string& looked) {
    std::string file = module + ".gau";
    std::vector<std::string> places;
    // The order is the preference: the given folders in turn, the panel file's own folder, then
    // the modules folder. The first file found wins, and `looked` lists the places tried without
    // success, for the caller's message.
    for (const std::string& folder : folders) places.push_back(folder + "\\" + file);
    places.push_back(Folder(panel_path) + "\\" + file);
    places.push_back(ModulePath(file.c_str()));
    looked.clear();
    for (const std::string& place : places) {
        if (IsFile(place)) return place;
        looked += (looked.empty() ? "" : ", ") + place;
    }
    return "";
}

std::string GaugeNameOf(const GaugeHeader& header) {
    std::string name;
    // Stops at 64 characters, so a name without an end cannot run on; a null name gives an empty
    // one. A longer name in a panel file can therefore match no gauge.
    for (const char* c = header.gauge_name; c && *c && name.size() < 64; ++c) name += *c;
    return name;
}

const GaugeHeader* FindGaugeNamed(const GaugeModule& module, const std::string& name, size_t& index,
                                  std::string& error) {
    std::vector<GaugeHeader*> gauges = module.gauges();
    std::string listed;
    for (size_t i = 0; i < gauges.size(); ++i) {
        std::string own = GaugeNameOf(*gauges[i]);
        // An exact match, and the first of equal names wins. `index` is written only here, `error`
        // only when nothing matches.
        if (own == name) {
            index = i;
            return gauges[i];
        }
        listed += (listed.empty() ? "\"" : ", \"") + own + "\"";
    }
    error = "its Linkage lists no gauge named \"" + name + "\"; it lists " +
            (gauges.size() == 1 ? "only " : "") + listed + " (the names are case-sensitive)";
    return nullptr;
}

void LayGauge(const PanelGauge& gauge, Picture& window) {
    if (!gauge.drawing) return;
    int width = gauge.place.right - gauge.place.left, height = gauge.place.bottom - gauge.place.top;
    // A gauge draws at its place's size (DrawAtSize); one that faulted before it drew anything has
    // no picture, and its place is marked alone.
    if (!gauge.picture().pixels.empty()) LayOver(gauge.picture(), window, gauge.place.left, gauge.place.top);
    if (!gauge.stopped()) return;
    // Stopped: its last picture under a red frame and a red hatch, so that nobody reads it as live.
    for (int y = std::max<LONG>(gauge.place.top, 0); y < std::min<LONG>(gauge.place.bottom, window.height); ++y)
        for (int x = std::max<LONG>(gauge.place.left, 0); x < std::min<LONG>(gauge.place.right, window.width); ++x) {
            // Measured from the gauge's own corner, not the window's, so clipping at a window edge
            // moves neither frame nor hatch.
            int dx = x - gauge.place.left, dy = y - gauge.place.top;
            // In a place 100 pixels wide, columns 0 to 2 and 97 to 99 are frame (100 - 97 = 3).
            bool frame = dx < kStoppedFrame || dy < kStoppedFrame || width - dx <= kStoppedFrame ||
                         height - dy <= kStoppedFrame;
            // Diagonal stripes two pixels across: the top row has columns 0, 1, 14, 15 and so on,
            // and each row below shifts them one pixel left.
            bool hatch = (dx + dy) % kStoppedHatch < 2;
            if (frame || hatch) window.at(x, y) = kStoppedRed;
        }
}

namespace {

// A gauge's own size, from its records before anything of it runs: its canvas as the drawing host
// makes it, from the static images' bitmaps and the text boxes of its chain.
SIZE OwnSize(const GaugeModule& module, const GaugeHeader& header) {
    // Starts at 1 x 1 so that PlaceOf, which divides by the width, cannot divide by zero. The size
    // runs from the gauge's origin to the farthest right and bottom edge: a bitmap 100 wide at x
    // 20 makes it at least 120. header.top_elements must not be null.
    SIZE size = {1, 1};
    for (ElementHeader* element : ChainFrom(header.top_elements->element)) {
        PixelPair extent = {0, 0};
        KeyedBitmap bitmap;
        std::string error;
        // A bitmap that does not load counts by its position alone, and its error is dropped here.
        if (element->kind == kStaticImage && LoadKeyedBitmap(module.handle(), element->resource_id, bitmap, error))
            extent = {bitmap.width, bitmap.height};
        if (element->kind == kString) {
            // The cast holds only after the kind test: the box belongs to the string record, not
            // to the common header.
            const BoxSize& box = reinterpret_cast<const StringElement*>(element)->box;
            extent = {box.width, box.height};
        }
        size.cx = std::max<LONG>(size.cx, element->position.x + extent.x);
        size.cy = std::max<LONG>(size.cy, element->position.y + extent.y);
    }
    return size;
}

// Where a gauge line puts a gauge of `own` size: at X, Y, its own size unless the line gives a width
// (and perhaps a height).
RECT PlaceOf(const PanelGaugeLine& line, SIZE own) {
    int width = own.cx, height = own.cy;
    if (line.width > 0) {
        // A width alone keeps the proportions: own size 200 x 100 at width 150 gives 100 * 150 /
        // 200 = 75. The floor of 1 matters for flat gauges: 400 x 1 at width 100 would round to 0.
        // The height comes first because it needs the old width.
        height = line.height > 0 ? line.height : std::max(1, int(std::lround(double(height) * line.width / width)));
        width = line.width;
    }
    return {line.x, line.y, line.x + width, line.y + height};
}

}  // namespace

Panel::Panel() = default;
Panel::~Panel() { Close(); }

void Panel::Close() {
    // The lives end (GaugeKill, ModuleStop) before their modules are freed.
    gauges_.clear();
    modules_.clear();
    windows_.clear();
    warnings_.clear();
}

bool Panel::Open(const std::string& path, const std::vector<std::string>& gauge_folders,
                 const ModuleLoader& loader, std::string& error) {
    Close();
    path_ = path;
    // Open sets this when the loader refuses a module, and StartGauges when a gauge cannot be
    // drawn. An unreadable panel file, a missing module or an unknown gauge name leaves it false.
    // Close does not touch it, so it can be read after a failure.
    module_at_fault_ = false;
    PanelFile file;
    if (!ReadPanelFile(path, file, error)) return false;
    // Whatever was already opened is closed again, so a failed Open leaves no half-built panel.
    auto fail = [&](const std::string& why) {
        error = why;
        Close();
        return false;
    };
    // Every window's background, and every gauge line's module, found and loaded before anything
    // of any gauge is called.
    std::map<std::string, int> gauge_on;  // "path|gauge": the line it stands on already
    for (size_t w = 0; w < file.windows.size(); ++w) {
        const PanelWindowSection& section = file.windows[w];
        PanelWindow window;
        window.name = section.section;
        std::string background = Folder(path) + "\\" + section.background, why;
        if (!LoadBitmapFile(background, window.background, why))
            return fail(At(path, section.background_line) + "the background bitmap " + section.background +
                        " of [" + section.section + "]: " + why);
        // The background sets the window's size, and the gauges' places are checked against it
        // below.
        window.width = window.background.width;
        window.height = window.background.height;
        windows_.push_back(std::move(window));
        for (const PanelGaugeLine& line : section.gauges) {
            std::string looked;
            std::string found = FindPanelModule(line.module, path, gauge_folders, looked);
            if (found.empty())
                return fail(At(path, line.line) + "there is no gauge module " + line.module +
                            ".gau: looked for " + looked);
            // Keyed by full path, so a relative and an absolute spelling of one file share one
            // loaded module.
            std::string key = FullPath(found);
            if (!modules_.count(key)) {
                std::unique_ptr<GaugeModule> module = loader(found, why);
                if (!module) {
                    module_at_fault_ = true;
                    return fail(At(path, line.line) + why);
                }
                modules_[key] = std::move(module);
            }
            PanelGauge gauge;
            gauge.line = line;
            gauge.window = w;
            gauge.module_path = found;
            // Only borrowed: modules_ keeps the ownership, and the module itself stays put as the
            // map grows.
            gauge.module = modules_[key].get();
            gauge.header = FindGaugeNamed(*gauge.module, line.gauge, gauge.gauge_index, why);
            if (!gauge.header) return fail(At(path, line.line) + line.module + ".gau: " + why);
            gauge.label = line.name() + " (" + path.substr(path.find_last_of("\\/") + 1) + ":" +
                          std::to_string(line.line) + ")";
            // A gauge's records live in its module's own data: a second copy of the same gauge would
            // be the same records, installed twice.
            auto [first, fresh] = gauge_on.emplace(key + "|" + line.gauge, line.line);
            // emplace leaves an existing entry alone, so `first` still holds the earlier line for
            // the message. No Windows file name can contain the key's "|", so path and gauge name
            // cannot run together.
            if (!fresh)
                return fail(At(path, line.line) + line.name() + " is on this panel already (line " +
                            std::to_string(first->second) + "): its records live in " + line.module +
                            ".gau's own data, so the module can show that gauge once; "
                            "to show two, copy the module to a file of another name");
            gauges_.push_back(std::move(gauge));
        }
    }
    // Each gauge within its window's background, before any of them runs; overlaps drawn in number
    // order, with a warning.
    for (size_t i = 0; i < gauges_.size(); ++i) {
        PanelGauge& gauge = gauges_[i];
        gauge.place = PlaceOf(gauge.line, OwnSize(*gauge.module, *gauge.header));
        const PanelWindow& window = windows_[gauge.window];
        // Right and bottom are exclusive: a gauge at x 300, 100 wide, just fits a background of
        // 400, and its last column is 399, hence the - 1 in the message.
        if (gauge.place.left < 0 || gauge.place.top < 0 || gauge.place.right > window.width ||
            gauge.place.bottom > window.height)
            return fail(At(path, gauge.line.line) + gauge.line.name() + " at " + std::to_string(gauge.line.x) +
                        ", " + std::to_string(gauge.line.y) + ", " + Size(gauge.place) +
                        ", falls outside [" + window.name + "]'s background (" +
                        std::to_string(window.width) + " x " + std::to_string(window.height) +
                        "): it spans x " + std::to_string(gauge.place.left) + " to " +
                        std::to_string(gauge.place.right - 1) + ", y " + std::to_string(gauge.place.top) +
                        " to " + std::to_string(gauge.place.bottom - 1));
        // Compares with earlier gauges only, so each pair is seen once and the later one, which
        // Compose lays on top, gets the warning. Places that merely share an edge do not
        // intersect.
        for (size_t j = 0; j < i; ++j) {
            RECT common;
            if (gauges_[j].window == gauge.window && IntersectRect(&common, &gauges_[j].place, &gauge.place))
                warnings_.push_back(At(path, gauge.line.line) + "warning: " + gauge.line.name() +
                                    " overlaps " + gauges_[j].line.name() + " (line " +
                                    std::to_string(gauges_[j].line.line) + ") over " + Size(common) +
                                    " pixels; it is drawn over it");
        }
    }
    if (!StartGauges(error)) return fail(error);
    // Gives each window a picture before the first Draw.
    for (size_t w = 0; w < windows_.size(); ++w) Compose(windows_[w], w);
    return true;
}

bool Panel::OpenOne(const std::string& path, size_t index, const ModuleLoader& loader, std::string& error) {
    Close();
    path_ = path;
    module_at_fault_ = true;  // nothing but the module can stop a panel of one
    std::unique_ptr<GaugeModule> module = loader(path, error);
    if (!module) return false;
    std::vector<GaugeHeader*> headers = module->gauges();
    PanelGauge gauge;
    gauge.module_path = path;
    // An index past the end falls back to the first gauge. The loader must accept only modules
    // that list at least one, as headers[0] is read without a test.
    gauge.gauge_index = index < headers.size() ? index : 0;
    gauge.module = module.get();
    gauge.header = headers[gauge.gauge_index];
    gauge.label = GaugeNameOf(*gauge.header);
    gauge.place = PlaceOf(gauge.line, OwnSize(*gauge.module, *gauge.header));
    // The pointers taken above stay good, since only the ownership moves into the map.
    modules_[FullPath(path)] = std::move(module);
    gauges_.push_back(std::move(gauge));
    windows_.push_back({});
    if (!StartGauges(error)) {
        Close();
        return false;
    }
    // The window has no background to size it, so it reaches from the origin to the gauge's right
    // and bottom edges.
    windows_[0].width = gauges_[0].place.right;
    windows_[0].height = gauges_[0].place.bottom;
    Compose(windows_[0], 0);
    return true;
}


bool Panel::SwitchGauge(size_t index, std::string& error) {
    // Only for a panel of one gauge that has no panel-file line, as OpenOne makes it. This refusal
    // and the one for an index out of range leave the panel and `error` as they were.
    if (gauges_.size() != 1 || gauges_[0].line.line) return false;
    PanelGauge& gauge = gauges_[0];
    std::vector<GaugeHeader*> headers = gauge.module->gauges();
    if (index >= headers.size()) return false;
    // The life was made on the drawing, so it ends first, and both are gone before the next gauge
    // of the same module starts.
    gauge.life.reset();
    gauge.drawing.reset();
    gauge.gauge_index = index;
    gauge.header = headers[index];
    gauge.label = GaugeNameOf(*gauge.header);
    gauge.place = PlaceOf(gauge.line, OwnSize(*gauge.module, *gauge.header));
    if (!StartGauges(error)) return false;
    windows_[0].width = gauge.place.right;
    windows_[0].height = gauge.place.bottom;
    // Nothing is composed here: the picture stays empty until the next Draw.
    windows_[0].picture = {};
    return true;
}

bool Panel::StartGauges(std::string& error) {
    // Assumed true while gauges start and cleared after the last one, so an early return leaves
    // the blame on the module.
    module_at_fault_ = true;
    for (PanelGauge& gauge : gauges_) {
        gauge.drawing = std::make_unique<DrawingPanel>(*gauge.module);
        // Set before the GaugeLife is made, so that a callback run from then on finds it in place.
        gauge.drawing->callback_control_word = control_word_;
        gauge.life = std::make_unique<GaugeLife>(*gauge.module, *gauge.drawing, *gauge.header);
        // A gauge that faults, now or later, stops alone. One that cannot be drawn at all (a bitmap
        // missing) is the module's fault, and the panel is not shown.
        if (!gauge.drawing->fault() && !gauge.drawing->problems().empty()) {
            error = gauge.line.line ? At(path_, gauge.line.line) + gauge.line.name() + ": the gauge cannot be drawn:"
                                    : std::string("its gauge cannot be drawn:");
            for (const std::string& problem : gauge.drawing->problems())
                error += (gauge.line.line ? "\n  " : "\n") + problem;
            return false;
        }
        // Drawn at its place's size where that is not its own.
        SIZE own = gauge.drawing->elements().empty() ? OwnSize(*gauge.module, *gauge.header) : gauge.drawing->own_size();
        // A drawing without elements is measured from the records by OwnSize, as its place was.
        // Scaling is asked for only when the width or height differs, as for a gauge of 200 x 100
        // placed at 150 x 75.
        if (gauge.place.right - gauge.place.left != own.cx || gauge.place.bottom - gauge.place.top != own.cy)
            gauge.drawing->DrawAtSize({gauge.place.right - gauge.place.left, gauge.place.bottom - gauge.place.top});
    }
    module_at_fault_ = false;
    return true;
}

void Panel::SetControlWord(uint16_t word) {
    // Kept as well as passed on, because StartGauges gives it to drawings made later.
    control_word_ = word;
    for (PanelGauge& gauge : gauges_)
        if (gauge.drawing) gauge.drawing->callback_control_word = word;
}

void Panel::Draw(const std::map<uint32_t, double>& values) {
    // A stopped gauge gets no more values, but Compose still lays its last picture with the red
    // marks.
    for (PanelGauge& gauge : gauges_)
        if (gauge.life && !gauge.stopped()) gauge.life->Show(values);
    for (size_t w = 0; w < windows_.size(); ++w) Compose(windows_[w], w);
}

void Panel::Compose(PanelWindow& window, size_t index) {
    // A panel of one has nothing beneath its gauge: laid over nothing, a picture is itself.
    if (window.background.pixels.empty() && gauges_.size() == 1 && !gauges_[0].stopped() &&
        gauges_[0].place.left == 0 && gauges_[0].place.top == 0 &&
        gauges_[0].picture().width == window.width && gauges_[0].picture().height == window.height) {
        // Taken only when the picture fills the window exactly from its corner and the gauge runs;
        // a stopped one must go through LayGauge to get its marks.
        window.picture = gauges_[0].picture();
        return;
    }
    if (window.background.pixels.empty()) {
        window.picture.width = window.width;
        window.picture.height = window.height;
        // The cast makes the product a size_t, so a large window does not overflow int.
        window.picture.pixels.assign(size_t(window.width) * window.height, 0);
    } else {
        // A fresh copy each time, or a needle's earlier position would show through where the new
        // picture does not cover it.
        window.picture = window.background;
    }
    // Laid in the order of gauges_, so a later gauge covers an earlier one, as the overlap warning
    // says.
    for (const PanelGauge& gauge : gauges_)
        if (gauge.window == index) LayGauge(gauge, window.picture);
}

Picture Panel::Stacked() const {
    if (windows_.size() == 1) return windows_[0].picture;
    int width = 0, height = 0;
    for (const PanelWindow& window : windows_) {
        width = std::max(width, window.picture.width);
        // The gap is added only once there is height above: windows of 200 and 300 pixels give 200
        // + kWindowGap + 300, with no gap at the end.
        height += window.picture.height + (height ? kWindowGap : 0);
    }
    // Filled with grey first, which shows in the gaps and to the right of windows narrower than
    // the widest.
    Picture stacked(width, height, kGapGrey);
    int y = 0;
    for (const PanelWindow& window : windows_) {
        LayOver(window.picture, stacked, 0, y);
        y += window.picture.height + kWindowGap;
    }
    return stacked;
}

std::set<uint32_t> Panel::tokens_read() const {
    std::set<uint32_t> tokens;
    // Gauges without a drawing add nothing, and a token that several gauges use appears once.
    for (const PanelGauge& gauge : gauges_)
        if (gauge.drawing) tokens.insert(gauge.drawing->tokens_used().begin(), gauge.drawing->tokens_used().end());
    return tokens;
}

std::set<uint32_t> Panel::needle_tokens() const {
    std::set<uint32_t> tokens;
    // Read from the modules' records, not from the drawings, so a gauge that has stopped still
    // counts. The cast to NeedleElement is valid only after the kind test.
    for (const PanelGauge& gauge : gauges_)
        for (ElementHeader* element : ChainFrom(gauge.header->top_elements->element))
            if (element->kind == kNeedle) tokens.insert(reinterpret_cast<NeedleElement*>(element)->source.token);
    return tokens;
}
