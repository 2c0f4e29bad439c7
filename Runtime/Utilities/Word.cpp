#include "Runtime/Utilities/Word.h"

#include <cstdio>

int FormatBytes(int64_t size, char* buffer, size_t bufferSize)
{
    // Each unit takes over at half of the next one; the MB and GB values are
    // truncated by the integer division before the last step.
    if (size < 0)
        return std::snprintf(buffer, bufferSize, "Unknown");
    if (size < 512)
        return std::snprintf(buffer, bufferSize, "%lld B", static_cast<long long>(size));
    if (size < 512 * 1024)
        return std::snprintf(buffer, bufferSize, "%01.1f KB", static_cast<double>(size) / 1024.0);
    if (size < 512 * 1024 * 1024)
        return std::snprintf(buffer, bufferSize, "%01.1f MB", static_cast<double>(size / 1024) / 1024.0);
    return std::snprintf(buffer, bufferSize, "%01.2f GB", static_cast<double>(size / (1024 * 1024)) / 1024.0);
}
