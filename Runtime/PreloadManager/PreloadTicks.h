#pragma once
// Monotonic ticks for loading budgets and timings.

#include <cstdint>

uint64_t GetPreloadTicks();
// Whole milliseconds since `startTicks`, rounded down.
int64_t ElapsedWholeMilliseconds(uint64_t startTicks);
double TicksToMilliseconds(uint64_t ticks);
