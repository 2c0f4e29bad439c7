// Placeholder sink: prints the message until the full sink lands.
#include "Runtime/Logging/LogAssert.h"

#include <cstdio>

void DebugStringToFile(const char* message, int, const char*, int, uint32_t, int32_t, int32_t, void (*)(const CppLogEntry&))
{
    std::printf("%s\n", message);
    std::fflush(stdout);
}

void printf_consolev(LogType, const char* format, va_list args)
{
    std::vprintf(format, args);
    std::fflush(stdout);
}

void printf_console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(LogType_Debug, format, args);
    va_end(args);
}
