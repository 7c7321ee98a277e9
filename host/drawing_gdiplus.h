// GDI+ for the drawing host: started once for the process, on first use, and left running until
// the process ends (shutting it down from a static destructor races the DLL unload order).
#pragma once

#include <windows.h>
#include <gdiplus.h>

void EnsureGdiplus();
