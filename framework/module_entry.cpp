// What every module shares outside its gauge: the ImportTable the host fills in, the two module
// routines, and the library's entry routine. None of them does any work: there is no C runtime to
// start, and everything happens in the routines the host calls through the gauge header.
#include "gauge_routines.h"

extern "C" {

constinit ImportTableRecord ImportTable = {
    .panel = {.import_id = kPanelServicesImport, .services = nullptr},
    .end = {.import_id = 0, .services = nullptr},
};

void HOST_CALL ModuleStart() {}
void HOST_CALL ModuleStop() {}

// Reports success for every reason code and looks at none of its arguments.
int HOST_CALL DllMain(void* /*instance*/, unsigned long /*reason*/, void* /*reserved*/) { return 1; }

}
