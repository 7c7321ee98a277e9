// The workbench's main window: the gauge drawn as the host draws it, the controls that change what
// it is drawn with, the variables' rows, a scenario player and what the gauge did in the frame on
// screen. It watches the module file and reloads it when a build replaces it.
//
//   +----------------------------------------------------------------------------------------+
//   | gauge [v]  zoom [v]  under [v] [RRGGBB][..]  [x] mouse areas  x87 word [v]  [Reload]    |
//   | (what is wrong with the module, or which call faulted)                                 |
//   | +-------------------+  variables                                                       |
//   | |                   |  74 altitude    [----------|----------------]  [2500   ]         |
//   | |  the gauge, zoom  |                 2500 ft = 762 m                                  |
//   | |  1 to 4, the view |  ...                                                             |
//   | |  as large as the  |  scenario [Open...] name                                         |
//   | |  picture          |  [Play] [-----|---------------------] 1.5 s of 0-10 s            |
//   | +-------------------+                                                                  |
//   | (the mouse region under the pointer, its codes)                                        |
//   | what the gauge did in the frame on screen (while playing: which frame)   [Copy report]  |
//   | [callbacks: element, result, bits, under 0x027F, text, word left] [services: calls]    |
//   | status: file, when loaded, frames                                                      |
//   +----------------------------------------------------------------------------------------+
#pragma once

#include <windows.h>

#include <array>
#include <map>
#include <memory>
#include <string>

#include "feed_link.h"
#include "file_watch.h"
#include "frame_report.h"
#include "gauge_session.h"
#include "gauge_view.h"
#include "report_lists.h"
#include "report_pace.h"
#include "scenario_player.h"
#include "variable_rows.h"
#include "workbench_options.h"

class WorkbenchWindow {
public:
    // `path` is the module file to watch and load, `options` the rest of the command line.
    WorkbenchWindow(const std::string& path, const WorkbenchOptions& options);
    ~WorkbenchWindow();

    // Creates and shows the window; false when Windows would not.
    bool Create(int show);
    HWND window() const { return window_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

    void MakeControls();
    HWND Control(const wchar_t* type, const wchar_t* text, DWORD style, int id, DWORD ex_style = 0);
    void Layout();
    // Layout at the next message, not in the middle of a paint; done at once by a query.
    void RequestLayout();
    // The window sized to show the picture whole at the zoom, and everything else, where the
    // screen has room: at the start made that size (`shrink`), after a change of zoom only grown
    // to it, so that a size the user gave the window is kept where it is large enough.
    void FitToPicture(bool shrink);
    void OnCommand(WPARAM wparam, LPARAM lparam);
    void OnScroll(HWND control);
    void OnTimer(UINT_PTR timer);

    // The module: (re)loaded from its file, then everything that depends on it brought up to date.
    void Reload();
    void AfterLoad();
    void ForgetReport();
    void FillGaugeChoice();
    void RebuildRowsIfNeeded();
    void ShowMessage();

    // A change that needs a new frame: drawn at the view's next paint, so that many changes in one
    // frame's time make one frame.
    void RequestFrame();
    void DrawPendingFrame();
    void AfterPaint();
    void ShowPicture();  // the last picture over the chosen backdrop
    void ShowRegions();
    void ShowHover(int region);
    void ShowStatus();
    // The latest frame's report into the lists, and the heading that says which frame they show.
    void ListReport();
    void ShowReportHeading();

    // The live feed, when there is one: polled on its timer, its values applied as a scenario's.
    void ApplyFeed();

    void OpenScenario(const std::string& path);
    void ApplyScenario();
    void EnableScenarioControls();
    void ShowScenario();
    void ExportScenario();
    void CopyReport();
    void ChoosePanelColour();

    double ValueOf(uint32_t token) const;

    std::string path_;
    WorkbenchOptions options_;
    GaugeSession session_;
    // The files whose change is a rebuild: the module, or the panel file and its modules.
    std::vector<FileWatch> watches_;
    void WatchFiles();
    ScenarioPlayer player_;
    std::unique_ptr<FeedLink> feed_;

    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    HFONT bold_ = nullptr;
    std::unique_ptr<GaugeView> view_;
    std::unique_ptr<VariableRows> rows_;
    std::unique_ptr<ReportLists> lists_;
    std::map<int, HWND> controls_;

    // What the gauge is drawn with.
    std::map<uint32_t, double> values_;
    uint16_t word_;
    int zoom_;
    bool checkerboard_;
    uint32_t panel_colour_;
    bool mouse_areas_;

    // Frames.
    bool pending_ = false;
    double input_time_ = 0;    // when the control message being handled came in
    double change_time_ = 0;   // when the first change since the last frame came
    bool timed_ = false;       // the pending frame comes from a change that can be timed
    int timed_frames_ = 0;
    int frames_ = 0;
    int paints_ = 0;           // frames that reached the screen
    FrameReport report_;       // the latest frame's
    FrameReport listed_;       // the one the lists show: the latest, but while a scenario plays
    bool has_report_ = false;  // one a second (ReportPace)
    ReportPace pace_;
    int listed_frame_ = 0;
    double listed_position_ = 0;  // its time in the scenario
    bool listed_playing_ = false;
    // The last frame's times in seconds: from the change to after its paint, and its parts.
    std::array<double, 7> latency_{};
    std::string shown_message_;
    bool layout_pending_ = false;
    SIZE content_size_ = {0, 0};  // the client size at which everything shows whole (Layout)
};
