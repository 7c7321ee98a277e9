#include "guarded_call.h"

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <tuple>

namespace {

// One active guard, on the stack of the GuardedCall that made it. The thread's innermost guard is
// in a TLS slot; each guard links to the one it is nested in.
struct Guard {
    void* resume[5];            // __builtin_setjmp's buffer: frame, resume address, stack
    uintptr_t image_start = 0;  // the guarded module's image
    uintptr_t image_end = 0;
    Guard* outer = nullptr;
    void* exception_list = nullptr;  // the thread's SEH chain when the guard began
    uint16_t control_word = 0;       // the x87's when the guard began

    // Written by the handler when it takes a fault to this guard.
    uint32_t code = 0;
    uintptr_t address = 0;
    ULONG_PTR parameters[2] = {};
    DWORD parameter_count = 0;
};

DWORD guard_slot = TLS_OUT_OF_INDEXES;
LPTOP_LEVEL_EXCEPTION_FILTER filter_before_ours = nullptr;

Guard* Innermost() {
    // The handlers run in the middle of whatever the thread was doing: leave its last error alone.
    DWORD last_error = GetLastError();
    auto* guard = static_cast<Guard*>(TlsGetValue(guard_slot));
    SetLastError(last_error);
    return guard;
}

// The head of the thread's chain of SEH frames, the first word of its thread information block.
void* ExceptionList() {
    void* head;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}
void SetExceptionList(void* head) { asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

// Where the handler sends the faulting thread: on a stack well below the guard's own frame (which
// the abandoned call was using), back into GuardedCall as if __builtin_setjmp returned 1.
[[noreturn]] __attribute__((noinline, used)) void ReturnToInnermostGuard() {
    __builtin_longjmp(Innermost()->resume, 1);
}

LONG TakeToGuard(Guard& guard, EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    guard.code = record.ExceptionCode;
    guard.address = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
    guard.parameter_count = record.NumberParameters < 2 ? record.NumberParameters : 2;
    for (DWORD i = 0; i < guard.parameter_count; ++i) guard.parameters[i] = record.ExceptionInformation[i];

    CONTEXT& context = *info->ContextRecord;
    uintptr_t guard_stack = reinterpret_cast<uintptr_t>(guard.resume[2]);
    context.Esp = DWORD(((guard_stack - 1024) & ~uintptr_t(15)) - 4);  // as if just called
    context.Eip = DWORD(reinterpret_cast<uintptr_t>(&ReturnToInnermostGuard));
    context.EFlags &= ~0x400u;  // the direction flag, which the host's code expects clear
    return EXCEPTION_CONTINUE_EXECUTION;
}

// First chance: an exception raised by an instruction of the guarded module is the module's, unless
// an SEH frame was set up since the guard began (a module may catch its own faults, as code built
// with __try does): then that frame gets its say, and the last chance below takes what it declines.
LONG CALLBACK CatchInGuardedModule(EXCEPTION_POINTERS* info) {
    Guard* guard = Innermost();
    if (!guard) return EXCEPTION_CONTINUE_SEARCH;
    auto address = reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress);
    if (address < guard->image_start || address >= guard->image_end) return EXCEPTION_CONTINUE_SEARCH;
    if (ExceptionList() != guard->exception_list) return EXCEPTION_CONTINUE_SEARCH;
    return TakeToGuard(*guard, info);
}

// Last chance: an exception nothing else handled, raised elsewhere while a guard is active (in a
// host service the module called with something it could not use). Outside every guard it goes on
// to the filter that was there before, and the program crashes as it would have.
LONG WINAPI CatchUnhandledInGuard(EXCEPTION_POINTERS* info) {
    if (Guard* guard = Innermost()) return TakeToGuard(*guard, info);
    return filter_before_ours ? filter_before_ours(info) : EXCEPTION_CONTINUE_SEARCH;
}

void InstallHandlersOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        guard_slot = TlsAlloc();
        AddVectoredExceptionHandler(1, CatchInGuardedModule);
        filter_before_ours = SetUnhandledExceptionFilter(CatchUnhandledInGuard);
    });
}

std::string Hex(uintptr_t value, int digits = 8) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// "tarvik.gau+0x1234": the module holding `address`, by file name, and the offset into its image.
std::string ModuleAndOffset(uintptr_t address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(address), &module))
        return Hex(address) + " (in no loaded module)";
    char path[MAX_PATH] = "";
    GetModuleFileNameA(module, path, MAX_PATH);
    std::string name(path);
    name = name.substr(name.find_last_of("\\/") + 1);
    char offset[24];
    std::snprintf(offset, sizeof offset, "+0x%llX",
                  static_cast<unsigned long long>(address - reinterpret_cast<uintptr_t>(module)));
    return name + offset;
}

std::string DescribeException(const Guard& guard) {
    std::string text = ExceptionName(guard.code);
    bool memory = guard.code == EXCEPTION_ACCESS_VIOLATION || guard.code == EXCEPTION_IN_PAGE_ERROR;
    if (memory && guard.parameter_count == 2) {
        const char* access = guard.parameters[0] == 0   ? "reading"
                             : guard.parameters[0] == 1 ? "writing"
                             : guard.parameters[0] == 8 ? "executing"
                                                        : "at";
        text += std::string(" ") + access + " " + Hex(guard.parameters[1]);
    }
    return text;
}

std::pair<uintptr_t, uintptr_t> ImageOf(HMODULE module) {
    auto base = reinterpret_cast<uintptr_t>(module);
    if (!module) return {0, 0};
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    return {base, base + nt->OptionalHeader.SizeOfImage};
}

}  // namespace

std::string ExceptionName(uint32_t code) {
    struct Named {
        uint32_t code;
        const char* name;
    };
    static const Named kNames[] = {
        {EXCEPTION_ACCESS_VIOLATION, "access violation"},
        {EXCEPTION_INT_DIVIDE_BY_ZERO, "integer division by zero"},
        {EXCEPTION_INT_OVERFLOW, "integer overflow"},
        {EXCEPTION_ILLEGAL_INSTRUCTION, "illegal instruction"},
        {EXCEPTION_PRIV_INSTRUCTION, "privileged instruction"},
        {EXCEPTION_BREAKPOINT, "breakpoint"},
        {EXCEPTION_SINGLE_STEP, "single step"},
        {EXCEPTION_DATATYPE_MISALIGNMENT, "datatype misalignment"},
        {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "array bounds exceeded"},
        {EXCEPTION_IN_PAGE_ERROR, "in-page error"},
        {EXCEPTION_STACK_OVERFLOW, "stack overflow"},
        {EXCEPTION_GUARD_PAGE, "guard page violation"},
        {EXCEPTION_FLT_DIVIDE_BY_ZERO, "floating-point division by zero"},
        {EXCEPTION_FLT_INVALID_OPERATION, "floating-point invalid operation"},
        {EXCEPTION_FLT_OVERFLOW, "floating-point overflow"},
        {EXCEPTION_FLT_UNDERFLOW, "floating-point underflow"},
        {EXCEPTION_FLT_INEXACT_RESULT, "floating-point inexact result"},
        {EXCEPTION_FLT_DENORMAL_OPERAND, "floating-point denormal operand"},
        {EXCEPTION_FLT_STACK_CHECK, "floating-point stack check"},
    };
    std::string name = "exception";
    for (const Named& named : kNames)
        if (named.code == code) name = named.name;
    return name + " (" + Hex(code) + ")";
}

std::string Fault::Describe() const { return where + ": " + exception + " at " + address; }

bool GuardedCall(const GaugeModule& module, const std::string& where,
                 const std::function<void()>& call, Fault& fault) {
    InstallHandlersOnce();
    Guard guard;
    std::tie(guard.image_start, guard.image_end) = ImageOf(module.handle());
    guard.outer = Innermost();
    guard.exception_list = ExceptionList();
    asm volatile("fnstcw %0" : "=m"(guard.control_word));
    TlsSetValue(guard_slot, &guard);

    if (__builtin_setjmp(guard.resume) == 0) {
        call();
        TlsSetValue(guard_slot, guard.outer);
        return true;
    }

    // Back from a fault. The SEH frames of the abandoned call are gone with its stack, and the x87
    // may hold anything: both as they were when the guard began.
    SetExceptionList(guard.exception_list);
    asm volatile("fninit\n\tfldcw %0" : : "m"(guard.control_word));
    TlsSetValue(guard_slot, guard.outer);
    fault.code = guard.code;
    fault.exception = DescribeException(guard);
    fault.where = where;
    fault.address = ModuleAndOffset(guard.address);
    return false;
}
