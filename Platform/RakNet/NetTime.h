#pragma once
// The kit's clock: milliseconds of the system's monotonic clock, the same in
// every process of the machine, so time stamps need no conversion between peers.

#include <cstdint>

namespace RakNet
{
using Time = uint64_t;

Time GetTimeMS();
void SleepMS(unsigned milliseconds);
}
