/*
 * Starts GDI+ once, through a static initializer that later calls skip.
 */
#include "drawing_gdiplus.h"

void EnsureGdiplus() {
    static const bool started = [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    (void)started;
}
