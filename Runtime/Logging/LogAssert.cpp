/*
 * Turns a log call into a record, gathers its stack traces, and hands it in turn to the log
 * callbacks, the clean handlers and the console. DebugStringToFile does the gathering and
 * DebugStringToFilePostprocessedStacktrace the delivery, under a per-thread depth count that stops
 * logging from feeding itself. Console text first passes the entry handler, which can keep it off
 * the console file. printf_console and its relatives enter at that last stage, so they reach
 * neither callbacks nor clean handlers.
 */
#include "Runtime/Logging/LogAssert.h"

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/String.h"
#include "Runtime/Logging/LogPreprocessor.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"

#include <charconv>
#include <cstring>
#include <new>

namespace
{
// Indexed by LogType, so the entries have to keep the enum's order. The sink never looks up the
// last one, as LogTypeFromFlags does not return LogType_Debug.
StackTraceLogType gStackTraceLogType[LogType_NumLevels] = {
    StackTraceLogType_ScriptOnly, // error
    StackTraceLogType_ScriptOnly, // assert
    StackTraceLogType_ScriptOnly, // warning
    StackTraceLogType_None,       // log
    StackTraceLogType_ScriptOnly, // exception
    StackTraceLogType_ScriptOnly, // console text
};

LogEntryHandler gCurrentLogEntryHandler;
LogPreprocessor gPreprocessor;
dynamic_array<CleanLogEntryHandler>* gCleanLogEntryHandlers;
FILE* gConsoleFile;

const char kStacktraceNotSupported[] = "Stacktrace is not supported on this platform.";

// Built on first use and never destroyed: code may log during static
// initialisation and destruction of other files.
ThreadSpecificValue<int>& RecursionDepth()
{
    alignas(ThreadSpecificValue<int>) static unsigned char storage[sizeof(ThreadSpecificValue<int>)];
    static ThreadSpecificValue<int>* depth = new (storage) ThreadSpecificValue<int>();
    return *depth;
}
// Created at static initialisation, as the first log call may come from another thread.
[[maybe_unused]] ThreadSpecificValue<int>& gRecursionLock = RecursionDepth();

// Room for a text of the given length and its NUL: on the stack for the
// short texts most log lines are, else a block freed with the buffer.
class TextBuffer
{
public:
    // The NUL needs a byte too: 1023 characters still fit in the array, 1024 take the heap.
    explicit TextBuffer(size_t length)
        : m_Heap(length >= sizeof(m_Stack) ? static_cast<char*>(VORLA_MALLOC(kMemLog, length + 1)) : nullptr)
    {
    }
    ~TextBuffer()
    {
        if (m_Heap != nullptr)
            VORLA_FREE(kMemLog, m_Heap);
    }
    // A copy would free the same heap block twice.
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    char* Data() { return m_Heap != nullptr ? m_Heap : m_Stack; }

private:
    char* m_Heap;
    char m_Stack[1024];
};

void PrintOnChannel(LogType channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintOnChannel(LogType channel, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(channel, format, args);
    va_end(args);
}

// The console file, standard output when none is set; null when there is none.
FILE* ConsoleFile()
{
    if (gConsoleFile == nullptr)
        gConsoleFile = stdout;
    return gConsoleFile;
}

char* Append(char* end, const char* text, size_t length)
{
    std::memcpy(end, text, length);
    return end + length;
}

// The entry handler's answer for a format and its arguments; true when
// there is none.
bool AskEntryHandler(LogType channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool AskEntryHandler(LogType channel, const char* format, ...)
{
    if (gCurrentLogEntryHandler == nullptr)
        return true;
    va_list args;
    va_start(args, format);
    const bool pass = gCurrentLogEntryHandler(channel, format, args);
    va_end(args);
    return pass;
}

// The message, its trace and its position as
// "%s %s(%sFilename: %s Line: %i)%s" prints them: the entry handler gets that
// format and its arguments, the console file the same bytes made in one pass.
void PrintWithPosition(LogType channel, const char* message, const char* stacktrace, int32_t errorNum, const char* file, int32_t line)
{
    static const char kFilename[] = "Filename: ";
    static const char kLine[] = " Line: ";
    const size_t messageLength = std::strlen(message);
    const size_t traceLength = stacktrace != nullptr ? std::strlen(stacktrace) : 0;
    const size_t fullLength = messageLength + (stacktrace != nullptr ? 1 + traceLength : 0);
    // A trace counts even when it is empty. DebugStringToFile supplies at least an empty one, so
    // its records take the longer form: "Hi" prints as "Hi", a line with one space, the position
    // and a blank line.
    const bool hasLineFeed = stacktrace != nullptr || std::memchr(message, '\n', messageLength) != nullptr;
    // At its longest, "Error: -2147483648 " takes 20 bytes with its NUL.
    char errorPrefix[32] = "";
    if (errorNum != 0)
        snprintf(errorPrefix, sizeof(errorPrefix), "Error: %i ", (int)errorNum);
    const size_t prefixLength = std::strlen(errorPrefix);
    const size_t fileLength = std::strlen(file);
    // The text "%i" prints, without a format to read.
    char lineText[16];
    // to_chars writes no NUL, so the length comes from the end pointer it returns.
    const size_t lineLength = (size_t)(std::to_chars(lineText, lineText + sizeof(lineText), (int)line).ptr - lineText);
    const size_t length = fullLength + (hasLineFeed ? 2 : 1) + 1 + prefixLength + sizeof(kFilename) - 1 + fileLength + sizeof(kLine) - 1 +
                          lineLength + 1 + (hasLineFeed ? 2 : 1);

    TextBuffer text(length);
    char* const start = text.Data();
    char* end = Append(start, message, messageLength);
    if (stacktrace != nullptr)
    {
        *end++ = '\n';
        end = Append(end, stacktrace, traceLength);
    }
    *end++ = ' ';
    if (hasLineFeed)
        *end++ = '\n';
    *end++ = '(';
    end = Append(end, errorPrefix, prefixLength);
    end = Append(end, kFilename, sizeof(kFilename) - 1);
    end = Append(end, file, fileLength);
    end = Append(end, kLine, sizeof(kLine) - 1);
    end = Append(end, lineText, lineLength);
    *end++ = ')';
    *end++ = '\n';
    if (hasLineFeed)
        *end++ = '\n';

    // The joined texts end for the handler's first argument, then join the rest again.
    start[fullLength] = '\0';
    const bool pass = AskEntryHandler(channel, "%s %s(%sFilename: %s Line: %i)%s", start, hasLineFeed ? "\n" : "", errorPrefix, file,
                                      (int)line, hasLineFeed ? "\n\n" : "\n");
    start[fullLength] = ' ';
    if (!pass)
        return;
    if (FILE* console = ConsoleFile())
    {
        fwrite(start, 1, (size_t)(end - start), console);
        fflush(console);
    }
}
}

// The first matching group wins, from exception down to warning, so combined flags take the
// gravest type: 0x3, error and assert, gives LogType_Error. Flags that match no group, 0 included,
// give LogType_Log.
LogType LogTypeFromFlags(uint32_t flags)
{
    if (flags & 0x20000)
        return LogType_Exception;
    if (flags & 0x102951)
        return LogType_Error;
    if (flags & 0x200002)
        return LogType_Assert;
    if (flags & 0x1280)
        return LogType_Warning;
    return LogType_Log;
}

// Tests the log and warning bits first, unlike LogTypeFromFlags, so the two can differ: 0x5, error
// and log, has the type LogType_Error but prints on the log channel. An exception flag alone falls
// through to the error channel.
LogType ConsoleChannelFromFlags(uint32_t flags)
{
    if (flags & 0x404)
        return LogType_Log;
    if (flags & 0x280)
        return LogType_Warning;
    if (flags & 0x200002)
        return LogType_Assert;
    return LogType_Error;
}

void SetStackTraceLogType(StackTraceLogType mode)
{
    for (int i = 0; i < LogType_NumLevels; ++i)
        gStackTraceLogType[i] = mode;
}

void SetStackTraceLogType(LogType type, StackTraceLogType mode)
{
    if (type >= 0 && type < LogType_NumLevels)
        gStackTraceLogType[type] = mode;
}

StackTraceLogType GetStackTraceLogType(LogType type)
{
    if (type < 0 || type >= LogType_NumLevels)
        return StackTraceLogType_None;
    return gStackTraceLogType[type];
}

void RegisterLogPreprocessor(LogPreprocessor preprocessor)
{
    gPreprocessor = preprocessor;
}

void SetLogEntryHandler(LogEntryHandler handler)
{
    gCurrentLogEntryHandler = handler;
}

LogEntryHandler GetLogEntryHandler()
{
    return gCurrentLogEntryHandler;
}

void SetConsoleFile(FILE* file)
{
    gConsoleFile = file;
}

void RegisterCleanLogHandler(CleanLogEntryHandler handler)
{
    if (gCleanLogEntryHandlers == nullptr)
        gCleanLogEntryHandlers = VORLA_NEW(dynamic_array<CleanLogEntryHandler>, kMemLog)(kMemLog);
    gCleanLogEntryHandlers->push_back(handler);
}

void UnregisterCleanLogHandler(CleanLogEntryHandler handler)
{
    if (gCleanLogEntryHandlers == nullptr)
        return;
    for (auto it = gCleanLogEntryHandlers->begin(); it != gCleanLogEntryHandlers->end(); ++it)
    {
        if (*it == handler)
        {
            // Only the first match goes, so a handler registered twice stays registered once. The
            // erase invalidates the iterator, hence the immediate return.
            gCleanLogEntryHandlers->erase(it);
            return;
        }
    }
}

void CleanLogHandler(LogType type, const char* format, ...)
{
    if (gCleanLogEntryHandlers == nullptr)
        return;
    // The size is read again each round, so a handler registered from inside a handler also runs
    // for this text.
    for (size_t i = 0; i < gCleanLogEntryHandlers->size(); ++i)
    {
        va_list args;
        // A handler uses up the list it is given, so each one gets a fresh start on the arguments.
        va_start(args, format);
        (*gCleanLogEntryHandlers)[i](type, format, args);
        va_end(args);
    }
}

void ReleaseLogHandlers()
{
    VORLA_DELETE(gCleanLogEntryHandlers, kMemLog);
}

void DebugStringToFile(const char* message, int errorNum, const char* file, int line, uint32_t flags,
                       int32_t instanceID, int32_t identifier, void (*entryCallback)(const CppLogEntry&))
{
    DebugStringToFileData data;
    data.message = message ? message : "";
    data.strippedStacktrace = "";
    data.stacktrace = "";
    data.errorNum = errorNum;
    data.file = file ? file : "";
    data.line = line;
    data.mode = flags;
    data.instanceID = instanceID;
    data.identifier = identifier;
    data.entryCallback = entryCallback;
    data.sendToCallbacks = true;
    DebugStringToFile(data);
}

// Works on a copy, so the caller's record stays unchanged. Traces already in the record are
// dropped; a caller with ready texts uses DebugStringToFilePostprocessedStacktrace. The strings
// declared here own texts the copy points to, so a callback that wants to keep those has to copy
// them before it returns.
void DebugStringToFile(const DebugStringToFileData& data)
{
    DebugStringToFileData copy = data;
    if (copy.message == nullptr)
        copy.message = "";
    core::string stripped(kMemLog);
    core::string stacktrace(kMemLog);
    core::string file(copy.file ? copy.file : "", kMemLog);

    copy.strippedStacktrace = "";
    copy.stacktrace = "";
    if ((copy.mode & kLogMessageFlagDontExtractStacktrace) == 0)
    {
        switch (gStackTraceLogType[LogTypeFromFlags(copy.mode)])
        {
            case StackTraceLogType_Full:
                copy.strippedStacktrace = kStacktraceNotSupported;
                copy.stacktrace = kStacktraceNotSupported;
                break;
            case StackTraceLogType_ScriptOnly:
                if (gPreprocessor != nullptr)
                {
                    // Only the log callbacks and the assert text read the stripped trace.
                    const bool strippedRead = (copy.sendToCallbacks && GlobalCallbacks::Get().logMessage.GetNumRegistered() != 0) ||
                                              LogTypeFromFlags(copy.mode) == LogType_Assert;
                    const uint32_t flags = strippedRead ? copy.mode : copy.mode | kLogPreprocessorStrippedUnread;
                    int line = copy.line;
                    gPreprocessor(copy.message, stripped, stacktrace, copy.errorNum, file, &line, flags, copy.instanceID);
                    copy.line = line;
                    // Taken only after the call, because filling a string can move its buffer.
                    copy.file = file.c_str();
                    copy.strippedStacktrace = stripped.c_str();
                    copy.stacktrace = stacktrace.c_str();
                }
                break;
            default:
                break;
        }
    }
    DebugStringToFilePostprocessedStacktrace(copy);
}

// Delivers one record on the calling thread before it returns: log callbacks, then clean handlers,
// then the console. The record's pointers are used directly, so they must stay valid for the whole
// call.
void DebugStringToFilePostprocessedStacktrace(const DebugStringToFileData& data)
{
    ThreadSpecificValue<int>& depth = RecursionDepth();
    const int level = depth;
    // One level of logging from inside a log callback or handler is emitted; deeper ones are dropped.
    if (level > 1)
        return;
    // An outer call runs with depth 1, a log made by one of its callbacks with 2, and a third
    // finds level 2 and returns.
    depth = level + 1;

    const LogType type = LogTypeFromFlags(data.mode);
    if (data.sendToCallbacks)
        GlobalCallbacks::Get().logMessage.Invoke(data, type, Thread::CurrentThreadIsMainThread());

    const char* message = data.message ? data.message : "";
    const char* file = data.file ? data.file : "";
    // An error number takes precedence over the assert form, so an assert that has one is sent
    // without the prefix and the trace.
    if (data.errorNum != 0)
        CleanLogHandler(type, "%s (Error: %d)\n\n", message, (int)data.errorNum);
    else if (type == LogType_Assert)
    {
        core::string text("Assertion failed: ", kMemLog);
        text += message;
        // Null is possible when a record reaches this function directly, as that is the field's
        // default. An empty trace still adds its line feed.
        if (data.strippedStacktrace != nullptr)
        {
            text += '\n';
            text += data.strippedStacktrace;
        }
        CleanLogHandler(LogType_Assert, "%s\n\n", text.c_str());
    }
    else
        CleanLogHandler(type, "%s\n\n", message);

    const LogType channel = ConsoleChannelFromFlags(data.mode);
    // Scripting errors and warnings print their position whatever the setting. With the defaults,
    // LogString prints the bare message, as plain logs have the setting None; WarningString
    // carries the scripting warning flag and gets the position.
    if (gStackTraceLogType[type] != StackTraceLogType_None || (data.mode & (kLogMessageFlagScriptingError | kLogMessageFlagScriptingWarning)) != 0)
        PrintWithPosition(channel, message, data.stacktrace, data.errorNum, file, data.line);
    else
        PrintOnChannel(channel, "%s\n", message);

    // Restores the saved value rather than 0, so that a nested call leaves the outer call's count
    // intact.
    depth = level;
}

void printf_consolev(LogType logType, const char* format, va_list args)
{
    if (gCurrentLogEntryHandler != nullptr)
    {
        va_list copy;
        // The handler uses up the list it reads, and vfprintf below still needs the original.
        va_copy(copy, args);
        const bool pass = gCurrentLogEntryHandler(logType, format, copy);
        va_end(copy);
        if (!pass)
            return;
    }
    FILE* console = ConsoleFile();
    if (console == nullptr)
        return;
    vfprintf(console, format, args);
    fflush(console);
}

void printf_console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(LogType_Debug, format, args);
    va_end(args);
}

// A variadic function cannot pass its own arguments on, so each of these builds a va_list. They
// differ only in the type the entry handler sees.
#define VORLA_CONSOLE_CHANNEL(name, type)         \
    void name(const char* format, ...)            \
    {                                             \
        va_list args;                             \
        va_start(args, format);                   \
        printf_consolev((type), format, args);    \
        va_end(args);                             \
    }
VORLA_CONSOLE_CHANNEL(InternalLogConsole, LogType_Log)
VORLA_CONSOLE_CHANNEL(InternalWarningConsole, LogType_Warning)
VORLA_CONSOLE_CHANNEL(InternalAssertConsole, LogType_Assert)
VORLA_CONSOLE_CHANNEL(InternalErrorConsole, LogType_Error)
#undef VORLA_CONSOLE_CHANNEL

void DebugTextLineByLine(const char* text, int maxLineLength)
{
    if (text == nullptr)
        return;
    // A limit of 0 or below would never advance.
    const size_t limit = maxLineLength <= 0 ? 1023 : (size_t)maxLineLength;
    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;
    core::string piece(kMemLog);
    while (*p != '\0')
    {
        const char* end = p;
        while (*end != '\0' && *end != '\r' && *end != '\n')
            ++end;
        size_t length = (size_t)(end - p);
        const bool cut = length > limit;
        if (cut)
            length = limit;
        piece.assign(p, length);
        printf_console("%s\n", piece.c_str());
        p += length;
        // Breaks are skipped only after a complete line. With a limit of 4, "abcdef", two line
        // feeds and "gh" print as "abcd", "ef" and "gh".
        if (!cut)
            while (*p == '\r' || *p == '\n')
                ++p;
    }
}
