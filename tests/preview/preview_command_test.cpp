// gauge-preview run as its own process, as a person runs it: what it writes for a good command
// line, and for each kind of bad one the exit status, the message, and that no file was written.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "command_line.h"
#include "drawing_png.h"
#include "drawn_gauge.h"
#include "scratch_folder.h"

namespace {

// gauge-preview with `args`, to its end.
ProgramRun RunPreview(const std::vector<std::string>& args) {
    return RunProgram(BinFolder() + "gauge-preview.exe", args);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteFile(const std::string& path, const std::string& content) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD wrote = 0;
    ::WriteFile(file, content.data(), DWORD(content.size()), &wrote, nullptr);
    CloseHandle(file);
}

std::string ReadFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string content(1 << 20, '\0');
    DWORD got = 0;
    ::ReadFile(file, content.data(), DWORD(content.size()), &got, nullptr);
    CloseHandle(file);
    content.resize(got);
    return content;
}

// Every file in `folder` but the ones named.
std::vector<std::string> OtherFiles(const std::string& folder, const std::vector<std::string>& known) {
    std::vector<std::string> others;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return others;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return others;
}

class PreviewCommand : public testing::Test {
protected:
    void SetUp() override {
        folder = MakeScratchFolder("gauge-preview-test");
        output = folder + "out.png";
        WriteFile(folder + "notes.txt", "not a library\n");
        WriteFile(folder + "climb.txt", "# up\n0 335=2 74=0\n1 74=1000\n");
        WriteFile(folder + "backwards.txt", "0 74=0\n\n2 74=1\n1 74=2\n");
        WriteFile(folder + "unknown.txt", "0 74=0\n1 999=1\n");
        WriteFile(folder + "endless.txt", "0 74=0\n1e7 74=1\n");
    }
    void TearDown() override { RemoveScratchFolder(folder); }
    // The files SetUp writes and a run may write; anything else in the folder is left behind.
    const std::vector<std::string> known = {"out.png", "notes.txt", "climb.txt", "backwards.txt",
                                            "unknown.txt", "endless.txt"};
    std::string folder, output;
};

TEST_F(PreviewCommand, WritesThePictureTheDrawingHostDraws) {
    ProgramRun run = RunPreview({"tarvik.gau", "--set", "74=2500", "--set", "335=2", "-o", output});
    ASSERT_EQ(run.status, 0u) << run.output;
    Picture written;
    std::string error;
    ASSERT_TRUE(LoadPicture(output, written, error)) << error;
    DrawnGauge gauge("tarvik.gau");
    Picture drawn = gauge.Show({{74, 2500}, {335, 2}});
    ASSERT_EQ(written.width, drawn.width);
    ASSERT_EQ(written.height, drawn.height);
    EXPECT_TRUE(written.pixels == drawn.pixels) << "the PNG holds other pixels than the host drew";
    EXPECT_EQ(OtherFiles(folder, known), std::vector<std::string>{}) << "files left beside the output";
}

// An animated PNG whose first frame, for a viewer that knows only PNG (here GDI+'s decoder), is
// the picture of the scenario's first line; the frames themselves are checked against single
// pictures by tests/animation with a decoder of its own.
TEST_F(PreviewCommand, WritesAScenarioAsAnAnimatedPngAndSaysHowFarItIs) {
    WriteFile(folder + "climb.txt", "0 335=2 74=0\n4.9 74=4900\n");  // 50 frames at 10 per second
    ProgramRun run = RunPreview({"tarvik.gau", "--set", "342=15200", "--scenario", folder + "climb.txt",
                                 "-o", output});
    ASSERT_EQ(run.status, 0u) << run.output;
    EXPECT_NE(run.output.find("drawn 25 of 50 frames"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("wrote " + output + " (308 x 308, 50 frames at 10 per second, 4.9 s)"),
              std::string::npos) << run.output;
    std::string file = ReadFile(output);
    EXPECT_EQ(file.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << "not a PNG file";
    EXPECT_NE(file.find("acTL"), std::string::npos) << "no animation control chunk";
    Picture first;
    std::string error;
    ASSERT_TRUE(LoadPicture(output, first, error)) << error;
    DrawnGauge gauge("tarvik.gau");
    Picture drawn = gauge.Show({{342, 15200}, {335, 2}, {74, 0}});
    ASSERT_EQ(first.width, drawn.width);
    ASSERT_EQ(first.height, drawn.height);
    EXPECT_TRUE(first.pixels == drawn.pixels) << "the first frame is not the first line's picture";
    EXPECT_EQ(OtherFiles(folder, known), std::vector<std::string>{}) << "files left beside the output";
}

// Each fixture faults in a different call. Whatever is being drawn, the run ends with status 1
// and one line naming the call, with no crash report, backtrace or file.
struct FaultCase {
    const char* file;
    const char* message;  // up to the address's offset
};

const FaultCase kFaults[] = {
    {"null_read.gau",
     "gauge-preview: the module faulted: gauge \"Null read\": element 3 (needle, bitmap 8192): value "
     "callback: access violation (0xC0000005) reading 0x00000000 at null_read.gau+0x"},
    {"divide_by_zero.gau",
     "gauge-preview: the module faulted: gauge \"Divide by zero\": element 2 (string at (84, 88)): "
     "text callback: integer division by zero (0xC0000094) at divide_by_zero.gau+0x"},
    {"illegal_install.gau",
     "gauge-preview: the module faulted: gauge \"Illegal install\": header routine GaugeInstall: "
     "illegal instruction (0xC000001D) at illegal_install.gau+0x"},
};

TEST_F(PreviewCommand, ReportsAModuleThatFaultsAndWritesNothing) {
    const std::vector<std::vector<std::string>> modes = {
        {"-o", output},
        {"--scenario", folder + "climb.txt", "-o", output},
        {"--frame", "a", "--frame", "b", "-o", output},  // the same path as one picture: one fixture
    };
    for (const FaultCase& c : kFaults) {
        for (const std::vector<std::string>& mode : modes) {
            if (mode[0] == "--frame" && &c != &kFaults[0]) continue;
            SCOPED_TRACE(std::string(c.file) + " " + mode[0]);
            WriteFile(output, "an earlier picture");
            std::vector<std::string> args = {BinFolder() + "fault-fixtures\\" + c.file};
            args.insert(args.end(), mode.begin(), mode.end());
            ProgramRun run = RunPreview(args);
            EXPECT_EQ(run.status, 1u) << run.output;
            EXPECT_EQ(run.output.compare(0, std::strlen(c.message), c.message), 0)
                << "expected the message \"" << c.message << "...\", got: " << run.output;
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1)
                << "more than the one line of the message: " << run.output;
            EXPECT_EQ(ReadFile(output), "an earlier picture") << "the earlier out.png was changed";
            EXPECT_EQ(OtherFiles(folder, known), std::vector<std::string>{}) << "files left behind";
        }
    }
    // Listing the variables installs the gauge, which is where illegal_install.gau faults.
    ProgramRun run = RunPreview({BinFolder() + "fault-fixtures\\illegal_install.gau", "--list-variables"});
    EXPECT_EQ(run.status, 1u) << run.output;
    EXPECT_EQ(run.output.compare(0, std::strlen(kFaults[2].message), kFaults[2].message), 0) << run.output;
}

TEST_F(PreviewCommand, ContactSheetHoldsEveryFrameAndIsOpaque) {
    ProgramRun run = RunPreview({"morvel.gau", "--frame", "cold", "--set", "144=0", "--frame", "hot",
                          "--set", "144=22858", "--frame", "warm", "--set", "144=9000",
                          "--columns", "2", "-o", output});
    ASSERT_EQ(run.status, 0u) << run.output;
    Picture sheet;
    std::string error;
    ASSERT_TRUE(LoadPicture(output, sheet, error)) << error;
    // Each frame is cut to the part of the face that shows: the dial disc, 297 px across.
    constexpr int kDisc = 297;
    EXPECT_GE(sheet.width, 2 * kDisc) << "two frames side by side";
    EXPECT_LT(sheet.width, 3 * kDisc) << "no more than two frames side by side";
    EXPECT_GE(sheet.height, 2 * kDisc) << "the third frame in a second row";
    int see_through = 0;
    for (uint32_t pixel : sheet.pixels) see_through += pixel >> 24 != 0xFF;
    EXPECT_EQ(see_through, 0) << "a contact sheet has no see-through pixels";
}

TEST_F(PreviewCommand, AcceptsEveryValueSpelling) {
    for (const char* value : {"-0", ".5", "1e3", "-2.5E-2", "+7", "nan", "NaN", "inf", "-inf"}) {
        ProgramRun run = RunPreview({"tarvik.gau", "--set", std::string("74=") + value, "-o", output});
        EXPECT_EQ(run.status, 0u) << "value " << value << ": " << run.output;
    }
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    DWORD status;
    const char* message;            // must appear in what the command says
};

const RefusalCase kRefusals[] = {
    {"a text file", {"@notes.txt", "-o", "@out.png"}, 1, "not a Windows program or library"},
    {"a missing file", {"@missing.gau", "-o", "@out.png"}, 1, "no such file"},
    {"a folder", {"@", "-o", "@out.png"}, 1, "is a folder"},
    {"a program", {"@gauge-preview.exe", "-o", "@out.png"}, 1, "a Windows program, not a library"},
    {"a library that is no gauge", {"@gdiplus.dll", "-o", "@out.png"}, 1, "does not export ImportTable and Linkage"},
    {"a 64-bit library", {"@kernel32-64.dll", "-o", "@out.png"}, 1, "not built for 32-bit x86"},
    {"a module of another layout", {"@wrong_tag.dll", "-o", "@out.png"}, 1, "does not carry the module tag 19"},
    {"a module without its bitmap", {"@missing_bitmap.dll", "-o", "@out.png"}, 1, "has no bitmap resource 4096"},
    {"an unknown token", {"tarvik.gau", "--set", "999=1", "-o", "@out.png"}, 2, "unknown host variable token 999"},
    {"a token that is not a number", {"tarvik.gau", "--set", "alt=1", "-o", "@out.png"}, 2, "'alt' is not a token number"},
    {"a value with trailing letters", {"tarvik.gau", "--set", "74=12abc", "-o", "@out.png"}, 2, "'12abc' is not a number"},
    {"an empty value", {"tarvik.gau", "--set", "74=", "-o", "@out.png"}, 2, "no value after '='"},
    {"a value with a space", {"tarvik.gau", "--set", "74= 5", "-o", "@out.png"}, 2, "' 5' is not a number"},
    {"a hexadecimal value", {"tarvik.gau", "--set", "74=0x10", "-o", "@out.png"}, 2, "'0x10' is not a number"},
    {"a value too large for a double", {"tarvik.gau", "--set", "74=1e999", "-o", "@out.png"}, 2, "too large"},
    {"a setting without '='", {"tarvik.gau", "--set", "74", "-o", "@out.png"}, 2, "expected TOKEN=VALUE"},
    {"no output", {"tarvik.gau", "--set", "74=1"}, 2, "no output file"},
    {"an output that is not .png", {"tarvik.gau", "-o", "@out.bmp"}, 2, "does not end in .png"},
    {"an unknown option", {"tarvik.gau", "--sett", "74=1", "-o", "@out.png"}, 2, "unknown option --sett"},
    {"an output in a missing folder", {"tarvik.gau", "-o", "@missing\\out.png"}, 1, "cannot write"},
    {"an animation in a missing folder", {"tarvik.gau", "--scenario", "@climb.txt", "-o", "@missing\\out.png"}, 1, "cannot write"},
    {"a missing scenario", {"tarvik.gau", "--scenario", "@nowhere.txt", "-o", "@out.png"}, 2, "cannot read the scenario"},
    {"a scenario whose times go back", {"tarvik.gau", "--scenario", "@backwards.txt", "-o", "@out.png"}, 2, "backwards.txt:4: times must ascend (1 after 2)"},
    {"a scenario far too long", {"tarvik.gau", "--scenario", "@endless.txt", "--fps", "1", "-o", "@out.png"}, 2, "endless.txt at --fps 1 would be 10000001 frames, more than 100000"},
    {"a scenario with an unknown token", {"tarvik.gau", "--scenario", "@unknown.txt", "-o", "@out.png"}, 2, "unknown host variable token 999 in "},
};

// The animation's options, read without starting the program: what parses and what is refused.
TEST(PreviewCommandLine, ReadsTheAnimationOptions) {
    PreviewRequest request;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"m.gau", "--scenario", "s.txt", "-o", "a.png"}, request, error)) << error;
    EXPECT_EQ(request.scenario, "s.txt");
    EXPECT_EQ(request.fps, 10) << "the default frame rate";
    ASSERT_TRUE(ParseCommandLine({"m.gau", "--set", "74=1", "--scenario", "s.txt", "--fps", "60",
                                  "--panel", "505860", "-o", "a.png"}, request, error)) << error;
    EXPECT_EQ(request.fps, 60);
    EXPECT_EQ(request.values.at(74), 1.0);
    EXPECT_EQ(request.panel, 0x505860u);

    struct Refusal {
        std::vector<std::string> args;
        const char* message;
    };
    const Refusal refusals[] = {
        {{"m.gau", "--scenario", "s.txt", "--frame", "a", "-o", "a.png"},
         "--scenario draws an animation and --frame a contact sheet: give one of them"},
        {{"m.gau", "--fps", "5", "-o", "a.png"}, "--fps is the frame rate of an animation: give --scenario too"},
        {{"m.gau", "--scenario", "s.txt", "--fps", "0", "-o", "a.png"}, "--fps 0: expected a whole number from 1 to 60"},
        {{"m.gau", "--scenario", "s.txt", "--fps", "61", "-o", "a.png"}, "--fps 61: expected a whole number from 1 to 60"},
        {{"m.gau", "--scenario", "s.txt", "--fps", "2.5", "-o", "a.png"}, "--fps 2.5: expected a whole number from 1 to 60"},
        {{"m.gau", "--scenario", "s.txt", "--title", "t", "-o", "a.png"}, "--columns and --title shape a contact sheet: give --frame too"},
        {{"m.gau", "--scenario", "s.txt", "-o", "a.gif"}, "the output file a.gif does not end in .png"},
        {{"m.gau", "--scenario"}, "--scenario needs a value"},
    };
    for (const Refusal& refusal : refusals) {
        EXPECT_FALSE(ParseCommandLine(refusal.args, request, error)) << refusal.message;
        EXPECT_EQ(error, refusal.message);
    }
}

TEST_F(PreviewCommand, RefusesWhatItCannotDrawAndWritesNothing) {
    // gdiplus.dll: a real 32-bit library of the system's, with exports of its own but not a gauge's;
    // sysnative\kernel32.dll: the 64-bit system's own, seen from this 32-bit program.
    char system[MAX_PATH], windows[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string old_picture = "an earlier picture";
    for (const RefusalCase& c : kRefusals) {
        WriteFile(output, old_picture);
        std::vector<std::string> args;
        for (std::string arg : c.args) {
            if (arg == "@gauge-preview.exe") arg = BinFolder() + "gauge-preview.exe";
            else if (arg == "@gdiplus.dll") arg = std::string(system) + "\\gdiplus.dll";
            else if (arg == "@kernel32-64.dll") arg = std::string(windows) + "\\sysnative\\kernel32.dll";
            else if (arg == "@wrong_tag.dll" || arg == "@missing_bitmap.dll")
                arg = BinFolder() + "preview-fixtures\\" + arg.substr(1);
            else if (arg[0] == '@') arg = folder + arg.substr(1);
            args.push_back(arg);
        }
        ProgramRun run = RunPreview(args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos)
            << c.name << ": expected the message to say \"" << c.message << "\", got: " << run.output;
        EXPECT_EQ(ReadFile(output), old_picture) << c.name << ": the earlier out.png was changed";
        EXPECT_EQ(OtherFiles(folder, known), std::vector<std::string>{}) << c.name << ": files left behind";
    }
}

}  // namespace
