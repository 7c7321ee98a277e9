/*
 * Swaps the service table a module sees each time Move runs and counts the calls made through an
 * outdated copy. The constructor points the module's services word at slot 0 of a ring whose other
 * slots hold traps; Move makes the next slot real, turns the current one into traps and moves the
 * word on. Traps forward to the real services, so a routine runs to its end even when caught. The
 * state is file-level, because the traps are plain functions with no context argument, so only one
 * StaleTableTrap may exist at a time.
 */
#include "stale_table_trap.h"

namespace {

ImportTableRecord* import_table = nullptr;
PanelServices real_table;
// A ring of tables: after each call every table but the newest is a trap, so an address kept from
// any earlier call in the routine is caught.
constexpr int kTables = 8;
PanelServices tables[kTables];
int current = 0;
int stale = 0;
size_t move_count = 0;

uint32_t HOST_CALL Trap1(ElementHeader* a) { ++stale; return real_table.QueryElements(a); }
uint32_t HOST_CALL TrapInstall(ElementHeader* a, uint32_t w) { ++stale; return real_table.InstallElements(a, w); }
uint32_t HOST_CALL TrapInit(ElementHeader* a) { ++stale; return real_table.InitializeElements(a); }
uint32_t HOST_CALL TrapUpdate(ElementHeader* a) { ++stale; return real_table.UpdateElements(a); }
uint32_t HOST_CALL TrapGenerate(ElementHeader* a, uint32_t w) { ++stale; return real_table.GenerateElements(a, w); }
uint32_t HOST_CALL TrapDraw(ElementHeader* a) { ++stale; return real_table.DrawElements(a); }
uint32_t HOST_CALL TrapKill(ElementHeader* a) { ++stale; return real_table.KillElements(a); }
uint32_t HOST_CALL TrapInstallRects(MouseRect* r, GaugeHeader* h, uint32_t w) { ++stale; return real_table.InstallMouseRects(r, h, w); }
uint32_t HOST_CALL TrapRegister(MouseRect* r, GaugeHeader* h) { ++stale; return real_table.RegisterMouseRects(r, h); }
uint32_t HOST_CALL TrapUnregister(MouseRect* r, GaugeHeader* h) { ++stale; return real_table.UnregisterMouseRects(r, h); }
uint32_t HOST_CALL TrapInitVar(HostVariable* v) { ++stale; return real_table.InitializeVariable(v); }
uint32_t HOST_CALL TrapRefresh(HostVariable* v) { ++stale; return real_table.RefreshVariable(v); }

PanelServices Trapped() {
    // Starting from the real table keeps any field without a trap as the host set it.
    PanelServices t = real_table;
    t.QueryElements = Trap1;
    t.InstallElements = TrapInstall;
    t.InitializeElements = TrapInit;
    t.UpdateElements = TrapUpdate;
    t.GenerateElements = TrapGenerate;
    t.DrawElements = TrapDraw;
    t.KillElements = TrapKill;
    t.InstallMouseRects = TrapInstallRects;
    t.RegisterMouseRects = TrapRegister;
    t.UnregisterMouseRects = TrapUnregister;
    t.InitializeVariable = TrapInitVar;
    t.RefreshVariable = TrapRefresh;
    return t;
}

}  // namespace

StaleTableTrap::StaleTableTrap(ImportTableRecord& table, const PanelServices& real) {
    import_table = &table;
    real_table = real;
    // Inside this loop table means a ring slot and hides the parameter, whose address is already
    // stored.
    for (PanelServices& table : tables) table = Trapped();
    tables[0] = real;
    current = 0;
    stale = 0;
    move_count = 0;
    import_table->panel.services = &tables[0];
}

StaleTableTrap::~StaleTableTrap() {
    // The word becomes null and does not get its earlier value back, so routines that use services
    // must not be called after this.
    import_table->panel.services = nullptr;
    import_table = nullptr;
}

void StaleTableTrap::Move() {
    int next = (current + 1) % kTables;
    // The next slot still holds traps, so it has to be made real before the services word points
    // at it.
    tables[next] = real_table;
    tables[current] = Trapped();
    current = next;
    import_table->panel.services = &tables[current];
    ++move_count;
}

int StaleTableTrap::stale_calls() const { return stale; }
size_t StaleTableTrap::moves() const { return move_count; }
