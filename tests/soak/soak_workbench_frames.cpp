// soak_workbench_frames MODULE FRAMES SEED [FAILURE_FILE]: the workbench's way of drawing, FRAMES
// frames long. Its session (a private copy of the module, the drawing host, every callback under
// the x87 control word the frame takes, and again under 0x027F for the frame's report) draws each
// frame with every variable the gauge reads set to a random value, as soak_frames draws them, under
// one of the four host words in turn; its view shows the picture in a window, over the panel colour
// or the checkerboard, at a zoom of 1 to 4, painted at once. No frame may fault, and the process
// must hold no more memory, handles or GDI objects at the end than after the first hundred frames.
// Needs a display (scripts/with-xvfb.sh makes one).
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

#include "backdrop.h"
#include "frame_report.h"
#include "gauge_session.h"
#include "gauge_view.h"
#include "random_values.h"
#include "soak_run.h"

namespace {

constexpr uint16_t kHostWords[] = {0x027F, 0x037F, 0x007F, 0x0F7F};
constexpr uint32_t kPanel = 0xFF505860;

HWND MakeWindow() {
    WNDCLASSW frame{};
    frame.lpfnWndProc = DefWindowProcW;
    frame.hInstance = GetModuleHandleW(nullptr);
    frame.lpszClassName = L"SoakWorkbenchFrames";
    RegisterClassW(&frame);
    return CreateWindowExW(0, frame.lpszClassName, L"soak_workbench_frames", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           900, 900, nullptr, nullptr, frame.hInstance, nullptr);
}

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

int main(int argc, char** argv) {
    SoakArguments arguments;
    if (!ParseSoakArguments(argc, argv, true, arguments)) return 2;
    ReportFaultsTo(arguments.failure_file);
    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    Footprint settled, end;
    {
        GaugeSession session(ResolvedModule(arguments.module));
        if (!session.Load()) {
            std::fprintf(stderr, "soak_workbench_frames: %s\n", session.message().c_str());
            return 1;
        }
        HWND window = MakeWindow();
        if (window == nullptr) {
            std::fprintf(stderr, "soak_workbench_frames: no window (is there a display?)\n");
            return 1;
        }
        {
            GaugeView view(window, 1);
            RECT client;
            GetClientRect(window, &client);
            MoveWindow(view.window(), 0, 0, client.right, client.bottom, TRUE);
            RandomValues random(arguments.seed);
            std::map<uint32_t, double> values;
            FrameReport report;
            for (long frame = 1; frame <= arguments.count; ++frame) {
                values.clear();
                for (uint32_t token : session.tokens_read()) values[token] = random.Next();
                const uint16_t word = kHostWords[frame % 4];
                char under[32];
                std::snprintf(under, sizeof under, " under 0x%04X", word);
                SetCurrentInput(DescribeFrame(arguments.module, frame, values) + under);
                if (!session.DrawFrame(values, word, report)) return ReportModuleFault(session.message());
                const Picture& picture = session.picture();
                if (picture.width <= 0 || picture.height <= 0) {
                    std::fprintf(stderr, "soak_workbench_frames: nothing drawn in %s\n",
                                 DescribeFrame(arguments.module, frame, values).c_str());
                    return 1;
                }
                // The view keeps a bitmap the size of the zoomed picture: the frames whose footprints
                // are compared are shown at the largest zoom, so that both hold the largest one.
                const bool measured = frame == SettledAfter(arguments.count) || frame == arguments.count;
                const int zoom = measured ? 4 : 1 + int(random.Pick(4));
                view.SetPicture(frame % 2 ? OnCheckerboard(picture, std::max(2, kCheckerCell / zoom)) : OnPanel(picture, kPanel));
                view.SetZoom(zoom);
                RedrawWindow(view.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                PumpMessages();
                // Both taken with the session, its private copy and the window as they are for a frame.
                if (frame == SettledAfter(arguments.count)) settled = MeasureFootprint();
                if (frame == arguments.count) end = MeasureFootprint();
            }
        }
        // The window is left for the end of the process to take down: destroying it first makes
        // Wine wait two seconds for a window manager to confirm it is gone, and there is none.
    }
    QueryPerformanceCounter(&stop);
    return ReportFootprints("soak_workbench_frames",
                            arguments.module + ": " + std::to_string(arguments.count) + " workbench frames from seed " +
                                std::to_string(arguments.seed),
                            SettledAfter(arguments.count), settled, end, double(stop.QuadPart - start.QuadPart) / frequency.QuadPart,
                            arguments.failure_file);
}
