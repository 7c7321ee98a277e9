/*
 * Streams an animation into a PNG file one frame at a time. Begin opens a temporary file beside
 * the target and writes the opening chunks; Add stores the rectangle that differs from the picture
 * kept by the previous Add; Commit closes the stream and renames the file over the target. The
 * calls must come in that order, with exactly as many frames as Begin announced. A failure inside
 * an open animation discards the temporary file, after which Add and Commit refuse until the next
 * Begin. FrameDelays stands apart and only turns times into delay fractions.
 */
#include "animated_png.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kBytesPerPixel = 4;  // 8-bit RGBA, colour type 6
constexpr uint8_t kDisposeNone = 0;
constexpr uint8_t kBlendSource = 0;

// PNG stores its numbers high byte first, so 0x01020304 goes out as 01 02 03 04 whatever the
// machine's own byte order.
void PutWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(word >> shift));
}
void PutHalf(std::vector<uint8_t>& bytes, uint16_t half) {
    bytes.push_back(uint8_t(half >> 8));
    bytes.push_back(uint8_t(half));
}

// The part of a frame written to the file: the whole picture, or the rectangle that changed.
struct PixelArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel in which `now` differs from `before`; a single
// pixel when nothing changed, since every frame must carry some image data.
PixelArea ChangedArea(const Picture& before, const Picture& now) {
    // The bounds start inside out, so the first differing row sets all of them, and right stays -1
    // only if no row differs. Both pictures must have the same size. Differences at x = 3 in row 2
    // and x = 6 in row 5 give x 3, y 2, width 4, height 4.
    int left = now.width, right = -1, top = now.height, bottom = -1;
    for (int y = 0; y < now.height; ++y) {
        const uint32_t* a = &before.pixels[size_t(y) * now.width];
        const uint32_t* b = &now.pixels[size_t(y) * now.width];
        int first = 0;
        while (first < now.width && a[first] == b[first]) ++first;
        if (first == now.width) continue;
        // The scan from the right needs no bounds check: the row is known to differ at `first`, so
        // it stops there at the latest.
        int last = now.width - 1;
        while (a[last] == b[last]) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

// Picks whichever of left (a), up (b) and up-left (c) lies nearest to a + b - c. For 10, 20 and 12
// the estimate is 18, the distances are 8, 2 and 6, and the result is 20. Ties must go to a, then
// b, then c, because a decoder repeats the same choice.
uint8_t Paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The area's rows as PNG scanlines: each row as RGBA, filtered with whichever of the five
// filters gives the smallest sum of magnitudes (the usual rule of thumb for what deflates best).
std::vector<uint8_t> FilteredRows(const Picture& picture, const PixelArea& area) {
    size_t stride = size_t(area.width) * kBytesPerPixel;
    // The zeros stand for the row above the first one, as PNG defines it. Both rows hold
    // unfiltered bytes, since the filters predict from the original values.
    std::vector<uint8_t> previous(stride, 0), row(stride), out;
    out.reserve((stride + 1) * area.height);
    std::vector<uint8_t> candidate[5];
    for (auto& c : candidate) c.resize(stride);
    for (int y = 0; y < area.height; ++y) {
        const uint32_t* pixels = &picture.pixels[size_t(area.y + y) * picture.width + area.x];
        for (int x = 0; x < area.width; ++x) {
            uint32_t argb = pixels[x];
            // Reorders the packed pixel into PNG's byte order: 0xFF102030 becomes 10 20 30 FF.
            row[4 * x + 0] = uint8_t(argb >> 16);
            row[4 * x + 1] = uint8_t(argb >> 8);
            row[4 * x + 2] = uint8_t(argb);
            row[4 * x + 3] = uint8_t(argb >> 24);
        }
        for (size_t i = 0; i < stride; ++i) {
            // The left neighbour is the same channel of the pixel before, four bytes back, and
            // counts as zero at the start of a row.
            int left = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
            int up = previous[i];
            int up_left = i >= kBytesPerPixel ? previous[i - kBytesPerPixel] : 0;
            candidate[0][i] = row[i];
            // Differences wrap modulo 256 and the decoder's addition wraps back: 5 after 10 is
            // stored as 251.
            candidate[1][i] = uint8_t(row[i] - left);
            candidate[2][i] = uint8_t(row[i] - up);
            candidate[3][i] = uint8_t(row[i] - (left + up) / 2);
            candidate[4][i] = uint8_t(row[i] - Paeth(left, up, up_left));
        }
        int best = 0;
        unsigned long best_cost = ~0ul;
        for (int f = 0; f < 5; ++f) {
            unsigned long cost = 0;
            // Each byte is weighed as a signed difference, so 251 costs 5, not 251.
            for (uint8_t byte : candidate[f]) cost += byte < 128 ? byte : 256 - byte;
            if (cost < best_cost) best = f, best_cost = cost;
        }
        // The candidate's index is also PNG's filter type number, which must stand before each
        // row's data.
        out.push_back(uint8_t(best));
        out.insert(out.end(), candidate[best].begin(), candidate[best].end());
        // The current row becomes the row above for the next pass; the buffer received in exchange
        // is overwritten completely before it is read.
        previous.swap(row);
    }
    return out;
}

// Compresses `raw` into `packed` behind `room` bytes left free for a chunk's own leading word.
bool Deflate(const std::vector<uint8_t>& raw, size_t room, std::vector<uint8_t>& packed) {
    // The bound covers the worst case, incompressible data included. compress2 then replaces
    // `size` with the length really used, and the buffer is cut to that.
    uLongf size = compressBound(uLong(raw.size()));
    packed.assign(room + size, 0);
    if (compress2(packed.data() + room, &size, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) !=
        Z_OK)
        return false;
    packed.resize(room + size);
    return true;
}

std::string WindowsError(DWORD code) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER Windows allocates the text and stores its address here,
    // hence the cast of &text and the LocalFree. It stays null if the code has no message.
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text ? text : "";
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(code) : message;
}

}  // namespace

struct AnimatedPngFile::State {
    std::string path, temporary;
    // INVALID_HANDLE_VALUE also marks an animation that is not open, which is what Add and Commit
    // test.
    HANDLE file = INVALID_HANDLE_VALUE;
    int width = 0, height = 0;
    uint32_t frame_count = 0, frames_added = 0;
    uint32_t sequence = 0;  // shared by fcTL and fdAT chunks, from 0
    Picture previous;

    bool Write(const void* data, size_t size, std::string& error) {
        DWORD wrote = 0;
        if (WriteFile(file, data, DWORD(size), &wrote, nullptr) && wrote == size) return true;
        error = "cannot write " + path + ": " + WindowsError(GetLastError());
        return false;
    }
    bool Chunk(const char type[4], const uint8_t* data, size_t size, std::string& error) {
        std::vector<uint8_t> chunk;
        // The 12 extra bytes are the length, the type and the checksum, four each.
        chunk.reserve(size + 12);
        PutWord(chunk, uint32_t(size));
        chunk.insert(chunk.end(), type, type + 4);
        chunk.insert(chunk.end(), data, data + size);
        // The checksum covers the type and the data but not the length, so it starts four bytes
        // in.
        uLong crc = crc32(0, chunk.data() + 4, uInt(chunk.size() - 4));
        PutWord(chunk, uint32_t(crc));
        return Write(chunk.data(), chunk.size(), error);
    }
    bool Chunk(const char type[4], const std::vector<uint8_t>& data, std::string& error) {
        return Chunk(type, data.data(), data.size(), error);
    }
    // Can be called repeatedly, because both members are reset. The handle is closed first: the
    // file was opened without sharing, so it could not be deleted while open.
    void Discard() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        if (!temporary.empty()) DeleteFileA(temporary.c_str());
        temporary.clear();
    }
};

AnimatedPngFile::AnimatedPngFile() = default;

AnimatedPngFile::~AnimatedPngFile() {
    if (state_) state_->Discard();
}

bool AnimatedPngFile::Begin(const std::string& path, int width, int height, uint32_t frame_count,
                            std::string& error) {
    // Beginning again abandons an unfinished animation and removes its temporary file.
    if (state_) state_->Discard();
    state_ = std::make_unique<State>();
    State& s = *state_;
    if (width < 1 || height < 1 || frame_count < 1) {
        error = "cannot write " + path + ": an animation needs at least one frame of one pixel";
        return false;
    }
    s.path = path;
    s.width = width;
    s.height = height;
    s.frame_count = frame_count;
    // The process id keeps two processes writing the same target apart, and staying in the
    // target's folder lets the final step be a plain rename.
    std::string temporary = path + ".part" + std::to_string(GetCurrentProcessId());
    s.file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (s.file == INVALID_HANDLE_VALUE) {
        error = "cannot write " + path + ": " + WindowsError(GetLastError());
        return false;
    }
    // Recorded only once the file is open, so that Discard never deletes a file this object failed
    // to create.
    s.temporary = temporary;

    std::vector<uint8_t> header, control;
    PutWord(header, uint32_t(width));
    PutWord(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    // acTL must precede the image data, so the frame count is fixed before any frame is seen. Add
    // and Commit therefore hold the caller to it.
    PutWord(control, frame_count);
    PutWord(control, 0);  // plays: 0 is forever
    if (!s.Write(kSignature, sizeof kSignature, error) || !s.Chunk("IHDR", header, error) ||
        !s.Chunk("acTL", control, error)) {
        s.Discard();
        return false;
    }
    return true;
}

bool AnimatedPngFile::Add(const AnimationFrame& frame, std::string& error) {
    if (!state_ || state_->file == INVALID_HANDLE_VALUE) {
        error = "the animation was not begun";
        return false;
    }
    State& s = *state_;
    if (frame.picture.width != s.width || frame.picture.height != s.height) {
        error = "cannot write " + s.path + ": frame " + std::to_string(s.frames_added + 1) + " is " +
                std::to_string(frame.picture.width) + " x " + std::to_string(frame.picture.height) +
                ", the animation " + std::to_string(s.width) + " x " + std::to_string(s.height);
        s.Discard();
        return false;
    }
    if (s.frames_added == s.frame_count) {
        error = "cannot write " + s.path + ": more frames than the " +
                std::to_string(s.frame_count) + " announced";
        s.Discard();
        return false;
    }
    bool first = s.frames_added == 0;
    // The first frame has no predecessor, and APNG requires a frame stored in IDAT to cover the
    // whole canvas.
    PixelArea area = first ? PixelArea{0, 0, s.width, s.height} : ChangedArea(s.previous, frame.picture);

    std::vector<uint8_t> control, packed;
    // Numbers are taken in file order: the first frame uses 0 for its fcTL, the second 1 for fcTL
    // and 2 for fdAT, the third 3 and 4. Taking them in another order would make the file invalid.
    PutWord(control, s.sequence++);
    PutWord(control, uint32_t(area.width));
    PutWord(control, uint32_t(area.height));
    PutWord(control, uint32_t(area.x));
    PutWord(control, uint32_t(area.y));
    PutHalf(control, frame.delay_num);
    PutHalf(control, frame.delay_den);
    control.push_back(kDisposeNone);
    control.push_back(kBlendSource);
    // An fdAT chunk opens with its sequence number; the first frame's data is a plain IDAT.
    constexpr size_t kSequenceBytes = 4;
    if (!Deflate(FilteredRows(frame.picture, area), kSequenceBytes, packed)) {
        error = "cannot write " + s.path + ": zlib could not compress frame " +
                std::to_string(s.frames_added + 1);
        s.Discard();
        return false;
    }
    bool written = s.Chunk("fcTL", control, error);
    if (written && first) {
        // IDAT carries no sequence number, so the reserved bytes are skipped.
        written = s.Chunk("IDAT", packed.data() + kSequenceBytes, packed.size() - kSequenceBytes, error);
    } else if (written) {
        std::vector<uint8_t> sequence;
        PutWord(sequence, s.sequence++);
        std::copy(sequence.begin(), sequence.end(), packed.begin());
        written = s.Chunk("fdAT", packed, error);
    }
    if (!written) {
        s.Discard();
        return false;
    }
    // The whole picture is kept, not just the stored rectangle: it equals what a player shows at
    // this point, and the next frame is compared with it.
    s.previous = frame.picture;
    ++s.frames_added;
    return true;
}

bool AnimatedPngFile::Commit(std::string& error) {
    if (!state_ || state_->file == INVALID_HANDLE_VALUE) {
        error = "the animation was not begun";
        return false;
    }
    State& s = *state_;
    if (s.frames_added != s.frame_count) {
        error = "cannot write " + s.path + ": " + std::to_string(s.frames_added) + " of " +
                std::to_string(s.frame_count) + " frames given";
        s.Discard();
        return false;
    }
    if (!s.Chunk("IEND", {}, error)) {
        s.Discard();
        return false;
    }
    // The handle must be closed before the rename, since the file was opened without sharing.
    // Marking it invalid keeps Discard from closing it twice and makes later Add or Commit calls
    // fail.
    CloseHandle(s.file);
    s.file = INVALID_HANDLE_VALUE;
    if (!MoveFileExA(s.temporary.c_str(), s.path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error = "cannot write " + s.path + ": " + WindowsError(GetLastError());
        s.Discard();
        return false;
    }
    // The name is forgotten after the rename, so the destructor has nothing left to delete.
    s.temporary.clear();
    return true;
}

bool SaveAnimatedPngAtomically(const std::vector<AnimationFrame>& frames, const std::string& path,
                               std::string& error) {
    if (frames.empty()) {
        error = "cannot write " + path + ": an animation needs at least one frame";
        return false;
    }
    AnimatedPngFile file;
    // The first picture sets the size; Add refuses a later one that differs.
    if (!file.Begin(path, frames[0].picture.width, frames[0].picture.height,
                    uint32_t(frames.size()), error))
        return false;
    for (const AnimationFrame& frame : frames)
        if (!file.Add(frame, error)) return false;
    return file.Commit(error);
}

std::vector<std::pair<uint16_t, uint16_t>> FrameDelays(const std::vector<double>& times, int fps) {
    std::vector<std::pair<uint16_t, uint16_t>> delays;
    for (size_t k = 0; k < times.size(); ++k) {
        if (k + 1 == times.size()) {
            delays.push_back({1, 1});  // the end state, held for a second before the loop
            break;
        }
        double seconds = times[k + 1] - times[k];
        // Differences of times carry rounding errors, so a step within a millionth of a frame
        // counts as regular. At 10 fps a step of 0.1 s becomes exactly 1/10.
        if (std::fabs(seconds * fps - 1) < 1e-6) {
            delays.push_back({1, uint16_t(fps)});
        } else {  // the short step onto the last line's time, to the millisecond
            long milliseconds = std::lround(seconds * 1000);
            // A step of 0.04 s becomes 40/1000. The clamp keeps a tiny step from becoming a zero
            // delay and a long one, above 65.535 s, from overflowing 16 bits.
            delays.push_back({uint16_t(std::clamp(milliseconds, 1l, 65535l)), 1000});
        }
    }
    return delays;
}
