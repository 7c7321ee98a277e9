// The workbench's window, run as its own process on a virtual X display and driven through its own
// controls; what it shows is taken from the screen with ImageMagick's import and compared, pixel
// for pixel, with what gauge-preview writes (or the drawing host draws) for the same values.
// Each test starts one workbench and makes several checks on it, so that Wine starts seldom.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "drawing_bitmap.h"
#include "drawing_layout_check.h"
#include "drawing_life.h"
#include "drawing_panel.h"
#include "drawing_png.h"
#include "gauge_module.h"
#include "workbench_driver.h"
#include "workbench_ids.h"

namespace {

constexpr uint32_t kPanel = 0x505860;
const std::string kPanelText = "505860";

std::string Modules() { return BinFolder() + "..\\modules\\"; }
std::string Fixture(const std::string& folder, const std::string& file) {
    return BinFolder() + folder + "\\" + file;
}

// What gauge-preview writes for `args` (the output file added here).
Picture Preview(const std::string& folder, std::vector<std::string> args) {
    std::string output = folder + "preview.png";
    DeleteFileA(output.c_str());
    args.insert(args.end(), {"-o", output});
    ProgramRun run = RunProgram(BinFolder() + "gauge-preview.exe", args);
    Picture picture;
    std::string error;
    EXPECT_EQ(run.status, 0u) << CommandLine("gauge-preview", args) << ": " << run.output;
    EXPECT_TRUE(LoadPicture(output, picture, error)) << error;
    return picture;
}

// What the drawing host draws for gauge `gauge` of the module at `path` with `values`, over the
// panel colour, as a second program would.
Picture Drawn(const std::string& path, const std::map<uint32_t, double>& values, size_t gauge = 0) {
    GaugeModule module(path);
    EXPECT_EQ(GaugeLayoutProblem(module), "") << path;
    DrawingPanel panel(module);
    GaugeLife life(module, panel, *module.gauges().at(gauge));
    return OnPanel(life.Show(values), kPanel);
}

class WorkbenchWindowTest : public testing::Test {
protected:
    void SetUp() override {
        folder = MakeScratchFolder("workbench-window-test");
        ASSERT_NE(std::getenv("DISPLAY"), nullptr)
            << "the window tests need an X display: run them through scripts/test.sh, or as "
               "scripts/with-xvfb.sh ctest --preset windows -L window";
    }
    void TearDown() override {
        workbench.reset();
        RemoveScratchFolder(folder);
    }

    void Start(const std::vector<std::string>& args) {
        workbench = std::make_unique<Workbench>(args);
        ASSERT_TRUE(workbench->started()) << workbench->start_problem();
    }
    // Waits for the frame the last change asked for, then for the screen to show `expected`.
    void ExpectOnScreen(const Picture& expected, const std::string& name) {
        workbench->frames();
        EXPECT_EQ(WaitForPicture(workbench->picture_origin(), expected, name), "") << name;
    }
    // The window's message about the module, once the frames asked for are drawn.
    std::string Message() {
        workbench->frames();
        return workbench->text(kMessageText);
    }
    // The part of `picture` the view has room for, from its top-left corner.
    Picture Visible(const Picture& picture) {
        RECT client;
        GetClientRect(workbench->control(kGaugeViewControl), &client);
        int margin = 8;
        POINT origin = {0, 0};
        return Crop(picture, origin, std::min<int>(picture.width, client.right - margin),
                    std::min<int>(picture.height, client.bottom - margin));
    }
    // What Copy report puts on the clipboard, once the frames asked for are drawn.
    std::string CopiedReport() {
        workbench->frames();
        workbench->Click(workbench->control(kCopyReportButton));
        std::string text;
        if (OpenClipboard(nullptr)) {
            if (HANDLE data = GetClipboardData(CF_TEXT)) {
                text = static_cast<const char*>(GlobalLock(data));
                GlobalUnlock(data);
            }
            CloseClipboard();
        }
        return text;
    }
    // A file that a build writes over the module the workbench watches.
    void Replace(const std::string& path, const std::string& with) {
        int loads = workbench->loads();
        ASSERT_TRUE(CopyFileA(with.c_str(), path.c_str(), FALSE))
            << "the module file could not be written over: the workbench must not lock it";
        // A copy keeps the time its source was written, and two fixtures built together may have the
        // same size and time; a build writes the file now.
        HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        SetFileTime(file, nullptr, nullptr, &now);
        CloseHandle(file);
        ASSERT_TRUE(WaitUntil([&] { return workbench->loads() > loads; }))
            << "the workbench did not reload after " << with << " was written over " << path;
    }

    std::string folder;
    std::unique_ptr<Workbench> workbench;
};

// The file dialog (Open or Save) the workbench opened, once it is there.
struct FindDialog {
    DWORD process;
    HWND dialog;
};

BOOL CALLBACK IsDialogOf(HWND window, LPARAM param) {
    auto* find = reinterpret_cast<FindDialog*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (process == find->process && std::string(name) == "#32770" && IsWindowVisible(window)) {
        find->dialog = window;
        return FALSE;
    }
    return TRUE;
}

HWND FileDialogOf(HWND owner) {
    FindDialog find = {0, nullptr};
    GetWindowThreadProcessId(owner, &find.process);
    WaitUntil([&] {
        EnumWindows(IsDialogOf, LPARAM(&find));
        return find.dialog != nullptr;
    });
    return find.dialog;
}

// Answers the file dialog a click on `button` opens with `path`. The dialog runs a loop of its
// own until it is answered, so the click is posted, not sent.
bool AnswerFileDialog(const Workbench& workbench, int button, const std::string& path) {
    PostMessageW(workbench.control(button), BM_CLICK, 0, 0);
    HWND dialog = FileDialogOf(workbench.window());
    HWND name = dialog ? GetDlgItem(dialog, 1148) : nullptr;  // the dialog's file name box (cmb13)
    if (!name) return false;
    SendMessageA(name, WM_SETTEXT, 0, LPARAM(path.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return WaitUntil([&] { return !IsWindow(dialog); });
}

TEST_F(WorkbenchWindowTest, ItsOwnControlsChangeThePictureExactlyAsGaugePreviewDrawsItInAViewSizedToTheZoom) {
    Start({"tarvik.gau", "--set", "335=2", "--set", "74=2500", "--panel", kPanelText});
    EXPECT_EQ(workbench->row_tokens(), (std::vector<uint32_t>{74, 335, 342}))
        << "one row for each variable the altimeter reads";
    Picture picture = Preview(folder, {"tarvik.gau", "--set", "335=2", "--set", "74=2500", "--panel", kPanelText});
    ExpectOnScreen(picture, "opened");

    // The zoom, and the window's layout around the picture.
    HWND view = workbench->control(kGaugeViewControl);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A list view shows an empty column in any width its columns leave. A list too narrow for its
    // columns scrolls instead.
    auto expect_lists_filled = [&](const std::string& when) {
        for (int id : {kCallbackList, kServiceList}) {
            std::vector<int> widths = workbench->column_widths(id);
            RECT client;
            GetClientRect(workbench->control(id), &client);
            std::string shown;
            for (int width : widths) shown += std::to_string(width) + " ";
            int columns = std::accumulate(widths.begin(), widths.end(), 0);
            if (id == kCallbackList && client.right < 908) {  // the widths the columns are made with
                EXPECT_EQ(columns, 908) << when << ": the columns (" << shown << ") of a narrow list";
            } else {
                EXPECT_EQ(columns, client.right)
                    << when << ": the columns (" << shown << ") of list " << id << " and its width";
            }
        }
    };
    auto view_client = [&] {
        workbench->frames();  // laid out and painted
        RECT client;
        GetClientRect(view, &client);
        return client;
    };
    expect_lists_filled("opened");

    // At each zoom the view holds the picture and its margin of 8 and no more; where the screen
    // has no room for that, the window is as large as the screen allows and the view scrolls.
    for (int zoom = 1; zoom <= 4; ++zoom) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        if (zoom > 1) workbench->Press(workbench->control(kZoomChoice), VK_DOWN);
        RECT client = view_client(), window;
        GetWindowRect(workbench->window(), &window);
        int across = picture.width * zoom + 16, down = picture.height * zoom + 16;
        bool whole_across = client.right == across, whole_down = client.bottom == down;
        if (zoom <= 2) {  // on the tests' screen of 1600 x 1200 there is room for these
            EXPECT_TRUE(whole_across && whole_down)
                << "the view's client is " << client.right << " x " << client.bottom << ", not "
                << across << " x " << down;
        }
        EXPECT_TRUE(whole_across || (client.right < across && window.right - window.left == work.right - work.left))
            << "the view " << client.right << " wide for " << across;
        EXPECT_TRUE(whole_down || (client.bottom < down && window.bottom - window.top == work.bottom - work.top))
            << "the view " << client.bottom << " high for " << down;
        // On the screen: at zoom 2 the picture whole, at zoom 4 as much of it as the view has room
        // for (zoom 1 is seen above and below; at zoom 3, whole one way and scrolled the other, the
        // view's size is what differs).
        if (zoom == 2 || zoom == 4) ExpectOnScreen(Visible(Enlarged(picture, zoom)), "zoom-" + std::to_string(zoom));
    }
    expect_lists_filled("the window grown for zoom 4");

    // Back to zoom 1 in the window grown for 4: the view as small as the picture again.
    workbench->Press(workbench->control(kZoomChoice), VK_HOME);
    RECT client = view_client();
    EXPECT_EQ(client.right, picture.width + 16);
    EXPECT_EQ(client.bottom, picture.height + 16);
    // And a window the user makes narrower or wider; the checks below go on in the wider.
    for (int width : {1000, 1100, 1400}) {
        SetWindowPos(workbench->window(), nullptr, 0, 0, width, 800, SWP_NOMOVE | SWP_NOZORDER);
        workbench->frames();
        expect_lists_filled("the window " + std::to_string(width) + " wide");
    }

    // A value typed into the altitude's box.
    HWND altitude = workbench->row(74, kRowBox);
    ASSERT_NE(altitude, nullptr);
    workbench->Type(altitude, "-100");
    ExpectOnScreen(Preview(folder, {"tarvik.gau", "--set", "335=2", "--set", "74=-100", "--panel", kPanelText}),
                   "typed");

    // The pressure's slider, four steps of a sixteenth up by its arrow key: 1013.5 mb, shown 1014.
    workbench->Press(workbench->row(342, kRowSlider), VK_RIGHT, 4);
    EXPECT_EQ(workbench->text(workbench->row(342, kRowBox)), "16216");
    EXPECT_EQ(workbench->text(workbench->row(342, kRowMeaning)), "1013.5 mb");
    ExpectOnScreen(Drawn(Modules() + "tarvik.gau", {{335, 2}, {74, -100}, {342, 16216}}), "slider");

    // The units choice back to feet: -100 ft.
    workbench->Press(workbench->row(335, kRowSlider), VK_UP);
    EXPECT_EQ(workbench->text(workbench->row(335, kRowBox)), "0");
    EXPECT_EQ(workbench->text(workbench->row(74, kRowMeaning)), "-100 ft = -30.48 m");
    Picture in_feet = Drawn(Modules() + "tarvik.gau", {{335, 0}, {74, -100}, {342, 16216}});
    ExpectOnScreen(in_feet, "feet");

    // Values that do not parse, typed or put in whole, are marked and change nothing.
    int frames = workbench->frames();
    workbench->Append(altitude, "x");
    EXPECT_EQ(workbench->text(workbench->row(74, kRowMark)), "\xE2\x9C\x97") << "a cross beside the box";
    EXPECT_NE(workbench->text(workbench->row(74, kRowMeaning)).find("'-100x' is not a number; still -100 ft"),
              std::string::npos)
        << workbench->text(workbench->row(74, kRowMeaning));
    SendMessageA(altitude, WM_SETTEXT, 0, LPARAM("1e999"));
    EXPECT_NE(workbench->text(workbench->row(74, kRowMeaning)).find("too large"), std::string::npos);
    EXPECT_EQ(workbench->frames(), frames) << "no frame was drawn for a value that does not parse";
    Sleep(300);
    ExpectOnScreen(in_feet, "refused");

    // NaN, which the altimeter shows as a row of asterisks.
    workbench->Type(altitude, "nan");
    EXPECT_EQ(workbench->text(workbench->row(74, kRowMark)), "");
    ExpectOnScreen(Drawn(Modules() + "tarvik.gau", {{335, 0}, {74, NAN}, {342, 16216}}), "nan");
}

TEST_F(WorkbenchWindowTest, AModuleReplacedOnDiskIsPickedUpAndABrokenOneReportedWhileThePictureStays) {
    std::string module = folder + "gauge.gau";
    ASSERT_TRUE(CopyFileA((Modules() + "tarvik.gau").c_str(), module.c_str(), FALSE));
    Start({module, "--set", "335=2", "--set", "74=1250", "--zoom", "2"});
    ExpectOnScreen(Enlarged(Drawn(module, {{335, 2}, {74, 1250}}), 2), "zoom-2");

    // Another build: the temperature gauge. Its picture, at the zoom chosen before.
    Replace(module, Modules() + "morvel.gau");
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(workbench->state(), 1);
    EXPECT_EQ(workbench->text(kZoomChoice), "2\u00D7") << "the zoom is kept";
    // At twice its size the temperature face may not fit the view: what it has room for.
    Picture temperature = Enlarged(Drawn(module, {{335, 2}, {74, 1250}}), 2);
    ExpectOnScreen(Visible(temperature), "rebuilt");
    EXPECT_EQ(workbench->row_tokens(), (std::vector<uint32_t>{74, 144, 335}))
        << "the temperature gauge's own variable, and the ones given on the command line";

    // Broken builds: each is reported with its reason, and the last good picture stays.
    struct Broken {
        std::string file;
        const char* reason;
    };
    std::string text_file = folder + "notes.txt";
    HANDLE notes = CreateFileA(text_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD wrote = 0;
    WriteFile(notes, "not a library\n", 14, &wrote, nullptr);
    CloseHandle(notes);
    const Broken broken[] = {
        {text_file, "is not a gauge module: it is not a Windows program or library at all"},
        {Fixture("preview-fixtures", "missing_bitmap.dll"), "has no bitmap resource 4096"},
        {Fixture("preview-fixtures", "wrong_tag.dll"), "does not carry the module tag 19"},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.file);
        Replace(module, b.file);
        std::string message = Message();
        EXPECT_NE(message.find(b.reason), std::string::npos) << message;
        EXPECT_NE(message.find("Still showing the build loaded at"), std::string::npos) << message;
        EXPECT_EQ(workbench->state(), 1) << "the last good build runs on";
        ExpectOnScreen(Visible(temperature), "broken");
    }

    // A good build again, with a value changed meanwhile: the message goes, the value holds.
    workbench->Type(workbench->row(74, kRowBox), "3000");
    Replace(module, Modules() + "tarvik.gau");
    EXPECT_EQ(Message(), "");
    ExpectOnScreen(Enlarged(Drawn(module, {{335, 2}, {74, 3000}}), 2), "good-again");
}

TEST_F(WorkbenchWindowTest, AGaugeThatFaultsIsNamedAndTheWindowStaysUsable) {
    // One window, the module file written over with each fixture in turn: first the one that
    // faults while it starts, with no good build before it, then the two that fault in a frame.
    struct Case {
        const char* file;
        const char* place;
        const char* exception;
        int state;  // 0 waiting for a build that can be drawn, 2 stopped after a fault
    };
    const Case cases[] = {
        {"illegal_install.gau", "gauge \"Illegal install\": header routine GaugeInstall",
         "illegal instruction (0xC000001D) at gauge.gau+0x", 0},
        {"null_read.gau", "gauge \"Null read\": element 3 (needle, bitmap 8192): value callback",
         "access violation (0xC0000005) reading 0x00000000 at gauge.gau+0x", 2},
        {"divide_by_zero.gau", "gauge \"Divide by zero\": element 2 (string at (84, 88)): text callback",
         "integer division by zero (0xC0000094) at gauge.gau+0x", 2},
    };
    std::string module = folder + "gauge.gau";
    ASSERT_TRUE(CopyFileA(Fixture("fault-fixtures", cases[0].file).c_str(), module.c_str(), FALSE));
    Start({module});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.file != cases[0].file) Replace(module, Fixture("fault-fixtures", c.file));
        std::string message = Message();
        EXPECT_NE(message.find(std::string(c.place) + ": " + c.exception), std::string::npos) << message;
        EXPECT_EQ(workbench->state(), c.state) << "the faulted gauge is not called again";

        // Still usable: Reload loads the file again and meets the same fault.
        int loads = workbench->loads();
        workbench->Click(workbench->control(kReloadButton));
        EXPECT_EQ(workbench->loads(), loads + 1);
        EXPECT_NE(Message().find(c.place), std::string::npos);
        EXPECT_TRUE(workbench->responds());
    }
    // And a good build runs.
    Replace(module, Modules() + "tarvik.gau");
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(workbench->state(), 1);
    ExpectOnScreen(Drawn(module, {}), "after-faults");
}

TEST_F(WorkbenchWindowTest, AModuleWithTwoGaugesLetsOneBeChosenMarksWhatTheControlWordChangesAndShowsItsMouseRegions) {
    std::string module = Fixture("workbench-fixtures", "two_gauges.gau");
    Start({module, "--set", "74=38", "--set", "144=200"});
    EXPECT_TRUE(IsWindowEnabled(workbench->control(kGaugeChoice)));
    EXPECT_EQ(workbench->row_tokens(), (std::vector<uint32_t>{74, 144, 335}));
    ExpectOnScreen(Drawn(module, {{74, 38}, {144, 200}}, 0), "first-gauge");

    // The first gauge's hand, computed with the plain x87 multiply, under each control word: the
    // report marks the results that differ from 0x027F's.
    std::string under_double = CopiedReport();
    EXPECT_NE(under_double.find("called under x87 control word 0x027F"), std::string::npos) << under_double;
    EXPECT_EQ(under_double.find("DIFFERS"), std::string::npos) << under_double;
    EXPECT_NE(under_double.find("RefreshVariable 1"), std::string::npos) << under_double;

    // 0x037F: the plain x87 product keeps 64 bits into the subtraction, and 38 is a value where
    // that shows in the last bit. 0x007F: 24 bits, wrong almost everywhere.
    struct Case {
        int presses;
        const char* word;
        const char* result;
    };
    for (Case c : {Case{1, "0x037F", "-76.320000000000007"}, Case{1, "0x007F", "-76.319999694824219"}}) {
        workbench->Press(workbench->control(kControlWordChoice), VK_DOWN, c.presses);
        std::string text = CopiedReport();
        EXPECT_NE(text.find(std::string("called under x87 control word ") + c.word), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("value ") + c.result), std::string::npos) << text;
        EXPECT_NE(text.find("DIFFERS from -76.319999999999993"), std::string::npos) << text;
    }

    // The second gauge; its hand is exact under any word, so it draws as under 0x027F.
    workbench->Press(workbench->control(kGaugeChoice), VK_DOWN);
    EXPECT_EQ(workbench->row_tokens(), (std::vector<uint32_t>{74, 144, 342}))
        << "the second gauge reads 144 and initialises 342";
    ExpectOnScreen(Drawn(module, {{74, 38}, {144, 200}}, 1), "second-gauge");

    // The mouse regions, and the codes of the one under the pointer.
    workbench->Click(workbench->control(kMouseAreasCheck));
    EXPECT_EQ(workbench->text(kHoverText), "4 mouse regions; point at one to see its help and cursor codes");
    HWND view = workbench->control(kGaugeViewControl);
    struct Point {
        int x, y;  // pixels of the gauge
        const char* hover;
    };
    const Point points[] = {
        {50, 50, "region 3 (record 3, depth 2): box x 40, y 40, 30 \xC3\x97 30\nhelp code 0xB111   cursor code -1"},
        {100, 20, "region 2 (record 2, depth 1): box x 0, y 0, 154 \xC3\x97 154\nhelp code 0xB110   cursor code -1"},
        {200, 250, "region 4 (record 6, depth 1): box x 154, y 154, 154 \xC3\x97 154\nhelp code 0xB120   cursor code 2"},
        {250, 30, "region 1 (record 1, depth 0): box 0, 0, 0, 0: the whole gauge\nhelp code 0xB100   cursor code -1"},
    };
    POINT origin = workbench->picture_origin(), view_origin = {0, 0};
    ClientToScreen(view, &view_origin);
    for (const Point& p : points) {
        int x = origin.x - view_origin.x + p.x, y = origin.y - view_origin.y + p.y;
        SendMessageW(view, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        EXPECT_EQ(workbench->text(kHoverText), p.hover) << "at (" << p.x << ", " << p.y << ")";
    }
}

TEST_F(WorkbenchWindowTest, ABadScenarioIsRefusedWithItsLineAndAGoodOneDrivesTheRows) {
    auto write = [&](const std::string& name, const std::string& text) {
        std::string path = folder + name;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD wrote = 0;
        WriteFile(file, text.data(), DWORD(text.size()), &wrote, nullptr);
        CloseHandle(file);
        return path;
    };
    std::string bad = write("bad.txt", "0 74=0\n# fine so far\n2 74=12abc\n");
    Start({"tarvik.gau", "--set", "335=2", "--set", "74=500", "--scenario", bad});
    std::string refusal = workbench->text(kScenarioName);
    EXPECT_NE(refusal.find("bad.txt:3:"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("'12abc' is not a number"), std::string::npos) << refusal;
    ExpectOnScreen(Drawn(Modules() + "tarvik.gau", {{335, 2}, {74, 500}}), "bad-scenario");
    EXPECT_FALSE(IsWindowEnabled(workbench->control(kScenarioPlayButton))) << "nothing to play";

    // A good one, opened through the Open dialog.
    std::string climb = write("climb.txt", "0 74=0\n4 74=1000 342=16000\n");
    ASSERT_TRUE(AnswerFileDialog(*workbench, kScenarioOpenButton, climb)) << "no Open dialog answered";
    EXPECT_EQ(workbench->text(kScenarioName), "climb.txt");
    EXPECT_EQ(workbench->text(workbench->row(74, kRowBox)), "0") << "the scenario's first line";
    // The scrubber to its end: the last line's state, in the rows and on the screen.
    workbench->Press(workbench->control(kScenarioScrub), VK_END);
    EXPECT_EQ(workbench->text(workbench->row(74, kRowBox)), "1000");
    EXPECT_EQ(workbench->text(workbench->row(342, kRowBox)), "16000");
    ExpectOnScreen(Drawn(Modules() + "tarvik.gau", {{335, 2}, {74, 1000}, {342, 16000}}), "scrubbed");
    // Halfway back by keys on the scrubber: 2 s, where 74 is half of 1000.
    workbench->Press(workbench->control(kScenarioScrub), VK_HOME);
    workbench->Press(workbench->control(kScenarioScrub), VK_NEXT, 10);
    EXPECT_EQ(workbench->text(workbench->row(74, kRowBox)), "500");
    // Played from there, the lists take one frame a second, so that their digits can be read, and
    // their heading says which frame that is; paused, they show the frame on screen.
    workbench->Click(workbench->control(kScenarioPlayButton));
    std::set<std::string> headings;
    int frames_before = workbench->frames();
    DWORD played = GetTickCount();
    while (GetTickCount() - played < 1300) {
        std::string heading = workbench->text(kReportHeading);
        int frames = workbench->frames();  // after: the frame listed is never later than these
        int listed = 0;
        ASSERT_EQ(std::sscanf(heading.c_str(), "What the gauge did in frame %d,", &listed), 1) << heading;
        EXPECT_LE(listed, frames);
        headings.insert(heading);
        Sleep(20);
    }
    int frames_played = workbench->frames() - frames_before;
    EXPECT_LE(headings.size(), 3u) << "the lists changed more often than once a second";
    EXPECT_GT(frames_played, int(headings.size())) << "while the picture moved on";
    workbench->Click(workbench->control(kScenarioPlayButton));
    ASSERT_EQ(workbench->text(kScenarioPlayButton), "Play");
    std::string paused_at = workbench->text(workbench->row(74, kRowBox));
    std::string report = CopiedReport();
    EXPECT_EQ(workbench->text(kReportHeading), "What the gauge did in the frame on screen");
    // The altitude's readout returns the altitude in metres: the value the row shows.
    const std::string readout = "element 2 (string at (84, 88)): text ";
    size_t at = report.find(readout);
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_EQ(std::strtod(report.c_str() + at + readout.size(), nullptr), std::strtod(paused_at.c_str(), nullptr))
        << "paused at 74=" << paused_at << ", the report gives\n" << report;
    // Played on, it runs to the end and stops.
    workbench->Click(workbench->control(kScenarioPlayButton));
    EXPECT_TRUE(WaitUntil([&] { return workbench->text(kScenarioPlayButton) == "Play"; }, 10000))
        << "the scenario played to its end";
    EXPECT_EQ(workbench->text(workbench->row(74, kRowBox)), "1000");
}

TEST_F(WorkbenchWindowTest, ExportsTheScenarioAsTheFileGaugePreviewWrites) {
    std::string climb = folder + "climb.txt", exported = folder + "exported.png";
    HANDLE file = CreateFileA(climb.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char text[] = "0 74=0\n1.5 74=1000 342=16000\n";
    DWORD wrote = 0;
    WriteFile(file, text, DWORD(sizeof text - 1), &wrote, nullptr);
    CloseHandle(file);
    Start({"tarvik.gau", "--set", "335=2", "--panel", kPanelText, "--scenario", climb});
    workbench->Type(workbench->control(kScenarioFpsBox), "8");

    ASSERT_TRUE(AnswerFileDialog(*workbench, kScenarioExportButton, exported)) << "no Save dialog answered";
    ASSERT_TRUE(WaitUntil([&] { return workbench->text(kScenarioName) == "wrote exported.png"; }, 20000))
        << workbench->text(kScenarioName);

    std::string expected = folder + "preview.png";
    ProgramRun preview = RunProgram(BinFolder() + "gauge-preview.exe",
                                    {"tarvik.gau", "--set", "335=2", "--panel", kPanelText, "--scenario", climb,
                                     "--fps", "8", "-o", expected});
    ASSERT_EQ(preview.status, 0u) << preview.output;
    auto bytes = [](const std::string& path) {
        std::string content;
        HANDLE in = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got) content.append(buffer, got);
        CloseHandle(in);
        return content;
    };
    std::string mine = bytes(exported), theirs = bytes(expected);
    EXPECT_GT(mine.size(), 1000u);
    EXPECT_TRUE(mine == theirs) << "the workbench's animation (" << mine.size()
                                << " bytes) is not the file gauge-preview writes (" << theirs.size() << " bytes)";
    // And the window draws on after the export, which needed the drawing host to itself; the
    // scenario is still at its start, where 342 is not yet set.
    workbench->Type(workbench->row(74, kRowBox), "777");
    ExpectOnScreen(Drawn(Modules() + "tarvik.gau", {{335, 2}, {74, 777}}), "after-export");
}

}  // namespace

namespace {

// A BMP of one colour, for a panel's background.
void WriteBackground(const std::string& path, int width, int height, uint32_t colour) {
    std::string error;
    EXPECT_TRUE(SaveBitmapFile(Picture(width, height, 0xFF000000u | colour), path, error)) << error;
}

// What gauge-panel writes for `args` (the output file added here).
Picture PanelPicture(const std::string& folder, std::vector<std::string> args) {
    std::string output = folder + "panel.png";
    DeleteFileA(output.c_str());
    args.insert(args.end(), {"-o", output});
    ProgramRun run = RunProgram(BinFolder() + "gauge-panel.exe", args);
    Picture picture;
    std::string error;
    EXPECT_TRUE(run.status == 0 || run.status == 3) << CommandLine("gauge-panel", args) << ": " << run.output;
    EXPECT_TRUE(LoadPicture(output, picture, error)) << error;
    return picture;
}

}  // namespace

// A panel in the window: every gauge alive at once, the picture on screen what gauge-panel writes;
// one gauge faulting while the other goes on, its last picture marked; its module rebuilt, the
// panel running whole again.
TEST_F(WorkbenchWindowTest, APanelShowsEveryGaugeAliveAtOnceAndAGaugeThatFaultsStopsAlone) {
    WriteBackground(folder + "background.bmp", 660, 320, 0x3A3E44);
    ASSERT_TRUE(CopyFileA((Modules() + "tarvik.gau").c_str(), (folder + "tarvik.gau").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(Fixture("fault-fixtures", "late_fault.gau").c_str(), (folder + "late.gau").c_str(), FALSE));
    std::string panel = folder + "panel.cfg";
    HANDLE file = CreateFileA(panel.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::string text = "[Window00]\nfile=background.bmp\ngauge00=tarvik!Altimeter, 6, 6\ngauge01=late!Late fault, 330, 6, 300\n";
    DWORD wrote = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &wrote, nullptr);
    CloseHandle(file);

    Start({panel, "--set", "335=2", "--set", "74=500"});
    EXPECT_EQ(workbench->row_tokens(), (std::vector<uint32_t>{74, 335, 342})) << "every gauge's variables";
    EXPECT_TRUE(IsWindowEnabled(workbench->control(kGaugeChoice))) << "a choice of the two for the report";
    Picture at_500 = PanelPicture(folder, {panel, "--set", "335=2", "--set", "74=500"});
    ExpectOnScreen(Visible(at_500), "panel-opened");

    // Past what the late gauge draws: it faults and stops, the altimeter goes on.
    workbench->Type(workbench->row(74, kRowBox), "2000");
    std::string message = Message();
    EXPECT_NE(message.find("late!Late fault (panel.cfg:4): gauge \"Late fault\": element 3 (needle, bitmap 8192): "
                           "value callback: access violation"), std::string::npos) << message;
    EXPECT_EQ(workbench->state(), 1) << "the panel runs on";
    Picture at_2000 = PanelPicture(folder, {panel, "--set", "335=2", "--set", "74=2000"});
    Picture shot;
    std::string error;
    ASSERT_TRUE(Screenshot(shot, error)) << error;
    // The message above the view leaves it less room: what it shows of the panel.
    Picture expected = Visible(at_2000);
    Picture shown = Crop(shot, workbench->picture_origin(), expected.width, expected.height);
    ASSERT_GE(expected.height, 200) << "the view shows too little of the panel to judge";
    EXPECT_EQ(PixelDifference(Crop(shown, {0, 0}, 320, expected.height), Crop(expected, {0, 0}, 320, expected.height)), "")
        << "the altimeter at 2000 m";
    int red = 0, kept = 0, counted = 0;
    for (int y = 6; y < std::min(6 + 297, expected.height); ++y)
        for (int x = 330; x < 630; ++x) {
            red += shown.at(x, y) == 0xFFD02020u;
            kept += (shown.at(x, y) & 0xFFFFFF) == (at_500.at(x, y) & 0xFFFFFF);
            ++counted;
        }
    EXPECT_GT(red, counted / 10) << "the stopped gauge is not marked";
    EXPECT_GT(kept, counted / 2) << "the stopped gauge's last picture is gone";

    // Its module rebuilt (the same file written again), at a value it draws: the panel whole again.
    workbench->Type(workbench->row(74, kRowBox), "500");
    Replace(folder + "late.gau", Fixture("fault-fixtures", "late_fault.gau"));
    EXPECT_EQ(Message(), "");
    ExpectOnScreen(Visible(at_500), "panel-rebuilt");
}
