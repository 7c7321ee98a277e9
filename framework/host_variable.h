// HostVariable: one simulation variable, named by the module through its token and filled in by the
// host. The module sets `token` and reads `value`; every other byte is the host's.
#pragma once

#include "layout.h"

#pragma pack(push, 4)
struct HostVariable {
    uint32_t token;        // which host variable; set by the module
    uint32_t host_word_a;  // the host's
    uint32_t host_word_b;  // the host's
    double value;          // written by the host, 0.0 at load
    uint32_t host_tail[2]; // the host's
};
#pragma pack(pop)
RECORD_SIZE(HostVariable, 28);
FIELD_AT(HostVariable, token, 0);
FIELD_AT(HostVariable, host_word_a, 4);
FIELD_AT(HostVariable, host_word_b, 8);
FIELD_AT(HostVariable, value, 12);
FIELD_AT(HostVariable, host_tail, 20);
