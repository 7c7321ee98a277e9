// A program that faults outside every guard, after the guard has been at work, to show that the
// guard leaves such faults alone: the fault must reach the program's last-resort handler, which
// ends it with the exception's code, as the system does for any program that faults. Run by
// guarded_call_test.cpp as a separate process.
//   unguarded_fault host     reads through a null pointer in its own code
//   unguarded_fault module   calls null_read.gau's faulting value callback without a guard
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "gauge_module.h"
#include "guarded_call.h"

namespace {
// Stands in for the system's end of a crashing program, which under Wine first has its debugger
// print a backtrace (a second or two). Installed before the guard's own, which passes on to it
// every exception it does not take.
LONG WINAPI EndWithTheExceptionCode(EXCEPTION_POINTERS* info) {
    std::fprintf(stderr, "unguarded_fault: unhandled exception 0x%08lX\n",
                 info->ExceptionRecord->ExceptionCode);
    std::fflush(stderr);
    ExitProcess(info->ExceptionRecord->ExceptionCode);
}

// The faulting read, out of the optimiser's sight.
__attribute__((noinline)) int ReadThrough(const volatile int* pointer) { return *pointer; }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "host") != 0 && std::strcmp(argv[1], "module") != 0)) {
        std::fprintf(stderr, "usage: unguarded_fault host|module\n");
        return 2;
    }
    SetUnhandledExceptionFilter(EndWithTheExceptionCode);
    GaugeModule module(ModulePath("..\\bin\\fault-fixtures\\null_read.gau"));
    if (!module.loaded()) {
        std::fprintf(stderr, "%s\n", module.error().c_str());
        return 2;
    }
    NeedleElement* needle = nullptr;
    for (ElementHeader* element : WalkElements(*module.header()))
        if (element->kind == kNeedle) needle = reinterpret_cast<NeedleElement*>(element);

    // The guard at work first: a call that returns, and one whose fault is caught.
    Fault fault;
    bool returned = GuardedCall(module, "guarded", [] {}, fault);
    if (!returned || GuardedCall(module, "guarded", [&] { needle->value_fn(&needle->source); }, fault)) {
        std::fprintf(stderr, "the guarded calls did not work as guarded calls do\n");
        return 2;
    }
    std::fflush(stdout);
    if (std::strcmp(argv[1], "host") == 0) return ReadThrough(nullptr);
    return int(needle->value_fn(&needle->source));
}
