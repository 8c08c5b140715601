#pragma once

#include <sched.h>

// Keeps the bench, and the emulator threads it starts, on one core: a shared machine otherwise moves them
// between cores from run to run, and the cost of waking the other side then changes several times over. On one
// core every side pays the same hand-over, so the figures do not depend on which cores the machine hands out.
inline void RunOnOneCore() {
    cpu_set_t oneCore;
    CPU_ZERO(&oneCore);
    CPU_SET(0, &oneCore);
    sched_setaffinity(0, sizeof oneCore, &oneCore);
}
