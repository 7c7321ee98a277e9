// What a gauge's own tests (the *_test.cpp files in its folder's tests/) include: the module they
// run on (GAUGE_MODULE), the gauge loaded with a recording host, guarded text buffers and seeded
// inputs, calls under each x87 control word a host may leave, and the gauge drawn by the drawing
// host. These tests are compiled for SSE2, so a reference they compute is rounded once per
// operation whatever the x87 is set to.
#pragma once

#include <gtest/gtest.h>

#include "drawn_gauge.h"
#include "gauge_callbacks.h"
#include "module_under_test.h"
#include "x87_control.h"
