// The fault guard on the modules that fault on purpose: each fault caught and named by its place in
// the records, the thread's state put back, nothing more of a faulted gauge called, a good module
// drawn as before afterwards; and faults outside every guard left to crash the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "child_process.h"
#include "drawing_life.h"
#include "drawing_panel.h"
#include "gauge_module.h"
#include "guarded_call.h"

namespace {

std::string FixturePath(const std::string& file) { return BinFolder() + "fault-fixtures\\" + file; }

// What the guard must report for each fixture, driven through a whole life as the programs drive it.
struct FixtureCase {
    const char* file;
    uint32_t code;
    const char* exception;
    const char* where;
};

const FixtureCase kFixtures[] = {
    {"null_read.gau", EXCEPTION_ACCESS_VIOLATION, "access violation (0xC0000005) reading 0x00000000",
     "gauge \"Null read\": element 3 (needle, bitmap 8192): value callback"},
    {"divide_by_zero.gau", EXCEPTION_INT_DIVIDE_BY_ZERO, "integer division by zero (0xC0000094)",
     "gauge \"Divide by zero\": element 2 (string at (84, 88)): text callback"},
    {"illegal_install.gau", EXCEPTION_ILLEGAL_INSTRUCTION, "illegal instruction (0xC000001D)",
     "gauge \"Illegal install\": header routine GaugeInstall"},
};

// The offset in "file+0x1234", or -1 when the address does not name `file`.
long OffsetInto(const std::string& address, const std::string& file) {
    std::string prefix = file + "+0x";
    if (address.compare(0, prefix.size(), prefix) != 0) return -1;
    return std::strtol(address.c_str() + prefix.size(), nullptr, 16);
}

long CodeSectionEnd(HMODULE module) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    return long(nt->OptionalHeader.BaseOfCode + nt->OptionalHeader.SizeOfCode);
}

TEST(GuardedLife, NamesEachFaultByItsPlaceInTheRecords) {
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.file);
        GaugeModule module(FixturePath(c.file));
        ASSERT_TRUE(module.loaded()) << module.error();
        DrawingPanel panel(module);
        {
            GaugeLife life(module, panel);
            life.Show({{74, 1234}});
            EXPECT_TRUE(life.faulted());
        }
        ASSERT_TRUE(panel.fault().has_value()) << "no fault reported";
        const Fault& fault = *panel.fault();
        EXPECT_EQ(fault.code, c.code);
        EXPECT_EQ(fault.exception, c.exception);
        EXPECT_EQ(fault.where, c.where);
        long offset = OffsetInto(fault.address, c.file);
        EXPECT_GE(offset, 0x1000) << "expected an address in the fixture's code, got " << fault.address;
        EXPECT_LT(offset, CodeSectionEnd(module.handle())) << fault.address;
        EXPECT_EQ(fault.Describe(), std::string(c.where) + ": " + c.exception + " at " + fault.address);
    }
}

TEST(GuardedLife, CallsNothingOfTheGaugeAfterItsFault) {
    GaugeModule module(FixturePath("divide_by_zero.gau"));
    ASSERT_TRUE(module.loaded()) << module.error();
    DrawingPanel panel(module);
    auto& needle = *reinterpret_cast<NeedleElement*>(WalkElements(*module.header())[2]);
    {
        GaugeLife life(module, panel);
        life.Show({{74, 1234}});
        ASSERT_TRUE(life.faulted());
        // The needle comes after the text box that faulted: the host never got to it, and no
        // later round reaches it either.
        EXPECT_EQ(needle.source.value, 0.0) << "the needle's source was updated after the fault";
        life.Show({{74, 1234}});
        EXPECT_EQ(needle.source.value, 0.0) << "a later round ran after the fault";
        EXPECT_EQ(panel.draw_count(), 0) << "the gauge was drawn after its fault";
    }
    EXPECT_TRUE(panel.elements().empty()) << "the host kept what it had installed for the gauge";
    auto& text = *reinterpret_cast<StringElement*>(WalkElements(*module.header())[1]);
    EXPECT_EQ(text.text, nullptr) << "the text box still points at the host's freed buffer";
}

uint16_t ControlWord() {
    uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}
void SetControlWord(uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

// The x87's tag word: 0xFFFF when its stack is empty.
uint16_t TagWord() {
    uint32_t environment[7];
    asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(environment));
    return uint16_t(environment[2]);
}

bool DirectionFlagSet() {
    uint32_t flags;
    asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
    return flags & 0x400;
}

TEST(GuardedCall, PutsTheThreadBackAsItWasBeforeTheCall) {
    GaugeModule module(FixturePath("null_read.gau"));
    GaugeModule text_module(FixturePath("divide_by_zero.gau"));
    ASSERT_TRUE(module.loaded() && text_module.loaded());
    auto& needle = *reinterpret_cast<NeedleElement*>(WalkElements(*module.header())[2]);
    auto& text = *reinterpret_cast<StringElement*>(WalkElements(*text_module.header())[1]);

    for (uint16_t host_word : {uint16_t(0x027F), uint16_t(0x037F), uint16_t(0x007F)}) {
        SCOPED_TRACE(testing::Message() << "host control word 0x" << std::hex << host_word);
        uint16_t before = ControlWord();
        SetControlWord(host_word);
        Fault fault;
        // The callback loads another control word and leaves two values on the x87 stack.
        bool returned = GuardedCall(module, "needle", [&] { needle.value_fn(&needle.source); }, fault);
        uint16_t word_after = ControlWord(), tags_after = TagWord();
        SetControlWord(before);
        EXPECT_FALSE(returned);
        EXPECT_EQ(word_after, host_word) << "the control word the callback loaded is still in force";
        EXPECT_EQ(tags_after, 0xFFFF) << "the callback's values are still on the x87 stack";
    }

    // The text callback sets the direction flag before it divides.
    Fault fault;
    EXPECT_FALSE(GuardedCall(text_module, "text", [&] { text.text_fn(0); }, fault));
    EXPECT_FALSE(DirectionFlagSet()) << "the direction flag is still set";
    EXPECT_EQ(fault.where, "text");
}

TEST(GuardedCall, ReturnsNormallyAndNestsWithTheInnermostGuardTakingTheFault) {
    GaugeModule module(FixturePath("illegal_install.gau"));
    ASSERT_TRUE(module.loaded()) << module.error();
    const GaugeHeader& header = *module.header();
    Fault outer_fault, inner_fault;
    bool inner_returned = true, after_inner = false;
    bool outer_returned = GuardedCall(module, "outer", [&] {
        inner_returned = GuardedCall(module, "inner", [&] { header.GaugeInstall(0); }, inner_fault);
        after_inner = true;
    }, outer_fault);
    EXPECT_TRUE(outer_returned) << "the outer guard took the inner call's fault: " << outer_fault.Describe();
    EXPECT_TRUE(after_inner) << "the outer call did not go on after the inner call's fault";
    EXPECT_FALSE(inner_returned);
    EXPECT_EQ(inner_fault.where, "inner");
    EXPECT_EQ(inner_fault.code, uint32_t(EXCEPTION_ILLEGAL_INSTRUCTION));
    EXPECT_EQ(outer_fault.where, "") << "the outer fault was filled in";
}

// An SEH frame set up inside the guarded call, as a module built with __try has: it sees the fault
// before the guard does. This one declines it, and the guard takes it as a last resort.
struct SehFrame {
    SehFrame* next;
    void* handler;
};
int seh_handler_calls = 0;
extern "C" EXCEPTION_DISPOSITION __cdecl DeclineEveryException(EXCEPTION_RECORD*, void*, CONTEXT*, void*) {
    ++seh_handler_calls;
    return ExceptionContinueSearch;
}

TEST(GuardedCall, LetsAHandlerSetUpInsideTheCallSeeTheFaultFirst) {
    GaugeModule module(FixturePath("null_read.gau"));
    ASSERT_TRUE(module.loaded()) << module.error();
    auto& needle = *reinterpret_cast<NeedleElement*>(WalkElements(*module.header())[2]);
    seh_handler_calls = 0;
    Fault fault;
    bool returned = GuardedCall(module, "needle", [&] {
        SehFrame frame;
        asm volatile("movl %%fs:0, %0" : "=r"(frame.next));
        frame.handler = reinterpret_cast<void*>(&DeclineEveryException);
        asm volatile("movl %0, %%fs:0" : : "r"(&frame) : "memory");
        needle.value_fn(&needle.source);
        asm volatile("movl %0, %%fs:0" : : "r"(frame.next) : "memory");
    }, fault);
    EXPECT_FALSE(returned);
    EXPECT_EQ(seh_handler_calls, 1) << "the handler set up inside the call was passed over";
    EXPECT_EQ(fault.code, uint32_t(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_GE(OffsetInto(fault.address, "null_read.gau"), 0) << fault.address;
}

// The host's own code, called back by a module, faults with the guard active: caught as a last
// resort, and the address says it was not the module's code.
__attribute__((noinline)) void WriteThrough(volatile int* pointer) { *pointer = 1; }

TEST(GuardedCall, CatchesAFaultInTheHostsCodeUnderTheGuardAndNamesWhere) {
    GaugeModule module(FixturePath("null_read.gau"));
    ASSERT_TRUE(module.loaded()) << module.error();
    Fault fault;
    EXPECT_FALSE(GuardedCall(module, "service", [] { WriteThrough(nullptr); }, fault));
    EXPECT_EQ(fault.exception, "access violation (0xC0000005) writing 0x00000000");
    EXPECT_GE(OffsetInto(fault.address, "faults_guard.exe"), 0) << fault.address;
}

TEST(GuardedCall, LeavesTheProcessAbleToDrawAGoodModuleAsBefore) {
    auto draw_altimeter = [] {
        GaugeModule module(ModulePath("tarvik.gau"));
        DrawingPanel panel(module);
        GaugeLife life(module, panel);
        return life.Show({{74, 2500}, {335, 2}});
    };
    Picture before = draw_altimeter();
    ASSERT_GT(before.width, 0);
    for (const FixtureCase& c : kFixtures) {
        GaugeModule module(FixturePath(c.file));
        DrawingPanel panel(module);
        GaugeLife life(module, panel);
        life.Show({});
        ASSERT_TRUE(life.faulted()) << c.file;
    }
    Picture after = draw_altimeter();
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    EXPECT_TRUE(after.pixels == before.pixels) << "the altimeter draws differently after the faults";
}

TEST(UnguardedFault, StillEndsTheProgramWithTheExceptionCode) {
    for (const char* where : {"host", "module"}) {
        ProgramRun run = RunProgram(BinFolder() + "unguarded_fault.exe", {where});
        EXPECT_EQ(run.status, DWORD(EXCEPTION_ACCESS_VIOLATION))
            << "a fault in the " << where << "'s code outside any guard; output: " << run.output;
    }
}

}  // namespace
