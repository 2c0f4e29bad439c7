#pragma once
// The engine's date-time value: 100-nanosecond ticks since the start of year 1.

#include <cstdint>

struct DateTime
{
    int64_t ticks = 0; // 0 is the zero date

    bool operator==(const DateTime&) const = default;
};

// Ticks of 1970-01-01 00:00:00.
constexpr int64_t kUnixEpochTicks = INT64_C(621355968000000000);

void UnixTimeToVorlaTime(int64_t unixSeconds, DateTime& out);
