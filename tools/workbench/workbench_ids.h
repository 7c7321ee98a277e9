// The workbench window's class name, control ids and the messages a test or benchmark may send
// it, shared by the program and by the programs that drive it.
#pragma once

#include <windows.h>

constexpr wchar_t kWorkbenchClass[] = L"GaugeWorkbench";

enum WorkbenchControl : int {
    kGaugeChoice = 101,
    kZoomChoice,
    kBackdropChoice,
    kPanelColourBox,
    kPanelColourButton,
    kMouseAreasCheck,
    kControlWordChoice,
    kReloadButton,
    kMessageText,
    kGaugeViewControl,
    kHoverText,
    kScenarioOpenButton,
    kScenarioName,
    kScenarioPlayButton,
    kScenarioScrub,
    kScenarioTime,
    kScenarioFpsBox,
    kScenarioExportButton,
    kCallbackList,
    kServiceList,
    kCopyReportButton,
    kStatusBar,
    kVariablesHeading,
    kScenarioHeading,
    kReportHeading,
};

// Variable row r's controls: kRowBase + r * kRowStride + one of these.
constexpr int kRowBase = 1000;
constexpr int kRowStride = 8;
enum RowPart : int {
    kRowLabel = 0,
    kRowSlider,   // a trackbar, or for the units selector a combo box
    kRowBox,      // the exact value, in the --set syntax
    kRowMark,     // beside the box: a cross when what it holds does not parse
    kRowMeaning,  // below: what the value means, or why the box's text is refused
    kRowRange,    // below the label: the slider's ends
};

// Messages for a driving program. Each answers in its result.
enum WorkbenchQuery : UINT {
    // Paints what is pending now; the number of frames drawn so far.
    kQueryFrames = WM_APP + 1,
    // The screen position of the gauge picture's top-left pixel: x in the low word, y in the high.
    kQueryPictureOrigin,
    // The token of variable row wParam, or -1 when there is no such row.
    kQueryRowToken,
    // How many times the module has been loaded (each rebuild, each Reload).
    kQueryLoads,
    // Microseconds the last frame took from the change that asked for it to after its paint, or
    // to the end of one part of it: wParam 0 the whole, 1 the gauge's frame on the drawing host
    // (callbacks and drawing), 2 the callbacks again under 0x027F, 3 the backdrop and the
    // enlarging, 4 the report lists, 5 the paint with GdiFlush, 6 from the change to the start of
    // its frame (the control's own handling, the rows, the wait for the paint).
    kQueryLatency,
    // The session's state: 0 waiting for a build, 1 running, 2 stopped after a fault.
    kQueryState,
    // How many frames have reached the screen, without painting what is pending: for a program
    // that watches the window take a feed's datagram.
    kQueryPaints,
};
