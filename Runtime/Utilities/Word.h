#pragma once
// String utilities shared by the whole engine.

#include <cstddef>
#include <cstdint>

// Human-readable byte count ("511 B", "0.5 KB", "1.50 GB"; negative gives "Unknown"),
// written into buffer with a terminator. Needs no allocation, so the
// out-of-memory report can use it. Returns what snprintf returns.
int FormatBytes(int64_t size, char* buffer, size_t bufferSize);
