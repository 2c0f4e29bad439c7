#pragma once
// The engine's one log sink and the console writer. Any thread may log.

#include <cstdarg>
#include <cstdint>
#include <cstdio>

enum LogType : int32_t
{
    LogType_Error = 0,
    LogType_Assert = 1,
    LogType_Warning = 2,
    LogType_Log = 3,
    LogType_Exception = 4,
    LogType_Debug = 5, // plain console text from printf_console
    LogType_NumLevels = 6,
};

enum StackTraceLogType : int32_t
{
    StackTraceLogType_None = 0,
    StackTraceLogType_ScriptOnly = 1,
    StackTraceLogType_Full = 2,
};

// Bits of the flags passed with every log call. The sink reads only the bits
// that select the log type, the console channel, the source position and
// whether a stack trace is gathered.
enum LogMessageFlags : uint32_t
{
    kLogMessageFlagError = 0x1,
    kLogMessageFlagAssert = 0x2,
    kLogMessageFlagLog = 0x4,
    kLogMessageFlagFatal = 0x10,
    kLogMessageFlagAssetImportError = 0x40,
    kLogMessageFlagAssetImportWarning = 0x80,
    kLogMessageFlagScriptingError = 0x100,
    kLogMessageFlagScriptingWarning = 0x200,
    kLogMessageFlagScriptingLog = 0x400,
    kLogMessageFlagScriptCompileError = 0x800,
    kLogMessageFlagScriptCompileWarning = 0x1000,
    kLogMessageFlagStickyError = 0x2000,
    kLogMessageFlagException = 0x20000,
    kLogMessageFlagDontExtractStacktrace = 0x40000,
    kLogMessageFlagScriptingException = 0x100000,
    kLogMessageFlagScriptingAssertion = 0x200000,
};

struct CppLogEntry;

// The record of one log call.
struct DebugStringToFileData
{
    const char* message = "";
    const char* strippedStacktrace = nullptr;
    const char* stacktrace = nullptr;
    int32_t errorNum = 0;
    const char* file = "";
    int32_t line = 0;
    uint32_t mode = 0; // LogMessageFlags
    int32_t instanceID = 0;
    int32_t identifier = 0;
    void (*entryCallback)(const CppLogEntry&) = nullptr; // carried, never called by the sink
    bool sendToCallbacks = true;
};

// What engine code calls: empty stack traces, sent to the log callbacks.
void DebugStringToFile(const char* message, int errorNum, const char* file, int line, uint32_t flags,
                       int32_t instanceID = 0, int32_t identifier = 0, void (*entryCallback)(const CppLogEntry&) = nullptr);
// Gathers stack traces for the record, then emits it.
void DebugStringToFile(const DebugStringToFileData& data);
// Emits a record whose stack-trace texts are already filled.
void DebugStringToFilePostprocessedStacktrace(const DebugStringToFileData& data);

LogType LogTypeFromFlags(uint32_t flags);
// The channel a record prints on: log, warning, assert or error.
LogType ConsoleChannelFromFlags(uint32_t flags);

void SetStackTraceLogType(StackTraceLogType mode);
void SetStackTraceLogType(LogType type, StackTraceLogType mode);
StackTraceLogType GetStackTraceLogType(LogType type);

// Sees every console text first; returning false keeps it off the console file.
typedef bool (*LogEntryHandler)(LogType type, const char* format, va_list args);
void SetLogEntryHandler(LogEntryHandler handler);
LogEntryHandler GetLogEntryHandler();

typedef void (*CleanLogEntryHandler)(LogType type, const char* format, va_list args);
void RegisterCleanLogHandler(CleanLogEntryHandler handler);
void UnregisterCleanLogHandler(CleanLogEntryHandler handler);
void CleanLogHandler(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Empties and frees the clean-handler list (runtime clean-up).
void ReleaseLogHandlers();

// Standard output unless set; null goes back to standard output.
void SetConsoleFile(FILE* file);

void printf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printf_consolev(LogType logType, const char* format, va_list args);

void InternalLogConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalWarningConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalAssertConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalErrorConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints a long text one line at a time, lines cut at `maxLineLength`
// characters (-1: 1023); empty lines are skipped.
void DebugTextLineByLine(const char* text, int maxLineLength = -1);

#define VORLA_LOG_AT(message, flags, instanceID) DebugStringToFile((message), 0, __FILE__, __LINE__, (flags), (instanceID))
#define ErrorString(message) VORLA_LOG_AT((message), kLogMessageFlagError, 0)
#define ErrorStringObject(message, instanceID) VORLA_LOG_AT((message), kLogMessageFlagError, (instanceID))
#define WarningString(message) VORLA_LOG_AT((message), kLogMessageFlagScriptingWarning, 0)
#define WarningStringObject(message, instanceID) VORLA_LOG_AT((message), kLogMessageFlagScriptingWarning, (instanceID))
#define LogString(message) VORLA_LOG_AT((message), kLogMessageFlagLog, 0)
#define AssertString(message) VORLA_LOG_AT((message), kLogMessageFlagAssert, 0)
