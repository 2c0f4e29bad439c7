#pragma once
// The engine's one log sink and the console writer.

#include <cstdarg>
#include <cstdint>

enum LogType : int32_t
{
    LogType_Error = 0,
    LogType_Assert = 1,
    LogType_Warning = 2,
    LogType_Log = 3,
    LogType_Exception = 4,
    LogType_Debug = 5, // plain console text from printf_console
};

// Bits of the LogMessageFlags set that callers pass most.
enum LogMessageFlags : uint32_t
{
    kLogMessageFlagError = 0x1,
    kLogMessageFlagAssert = 0x2,
    kLogMessageFlagLog = 0x4,
    kLogMessageFlagFatal = 0x10,
    kLogMessageFlagScriptingError = 0x100,
    kLogMessageFlagScriptingWarning = 0x200,
    kLogMessageFlagWarning = 0x1000,
    kLogMessageFlagException = 0x20000,
    kLogMessageFlagDontExtractStacktrace = 0x40000,
};

struct CppLogEntry;

void DebugStringToFile(const char* message, int errorNum, const char* file, int line, uint32_t flags,
                       int32_t instanceID = 0, int32_t identifier = 0, void (*entryCallback)(const CppLogEntry&) = nullptr);

void printf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printf_consolev(LogType logType, const char* format, va_list args);

#define VORLA_LOG_AT(message, flags, instanceID) DebugStringToFile((message), 0, __FILE__, __LINE__, (flags), (instanceID))
#define ErrorString(message) VORLA_LOG_AT((message), kLogMessageFlagError, 0)
#define ErrorStringObject(message, instanceID) VORLA_LOG_AT((message), kLogMessageFlagError, (instanceID))
#define WarningString(message) VORLA_LOG_AT((message), kLogMessageFlagScriptingWarning, 0)
#define WarningStringObject(message, instanceID) VORLA_LOG_AT((message), kLogMessageFlagScriptingWarning, (instanceID))
#define LogString(message) VORLA_LOG_AT((message), kLogMessageFlagLog, 0)
#define AssertString(message) VORLA_LOG_AT((message), kLogMessageFlagAssert, 0)
