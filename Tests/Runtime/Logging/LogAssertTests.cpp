#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogPreprocessor.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Restores the stack-trace table and the hooks every test may change.
struct LogSink : ::testing::Test
{
    StackTraceLogType saved[LogType_NumLevels];
    void SetUp() override
    {
        for (int i = 0; i < LogType_NumLevels; ++i)
            saved[i] = GetStackTraceLogType((LogType)i);
    }
    void TearDown() override
    {
        for (int i = 0; i < LogType_NumLevels; ++i)
            SetStackTraceLogType((LogType)i, saved[i]);
        RegisterLogPreprocessor(nullptr);
        ReleaseLogHandlers();
    }
};
}

TEST_F(LogSink, DefaultTableGivesScriptOnlyExceptForPlainLogs)
{
    const StackTraceLogType expected[] = {StackTraceLogType_ScriptOnly, StackTraceLogType_ScriptOnly, StackTraceLogType_ScriptOnly,
                                          StackTraceLogType_None, StackTraceLogType_ScriptOnly, StackTraceLogType_ScriptOnly};
    for (int i = 0; i < LogType_NumLevels; ++i)
        EXPECT_EQ(saved[i], expected[i]) << i;
}

TEST(LogFlags, TypeAndChannelRulesAreIndependent)
{
    struct Case
    {
        uint32_t flags;
        LogType type;
        LogType channel;
    };
    const Case cases[] = {
        {0x1, LogType_Error, LogType_Error},
        {0x11, LogType_Error, LogType_Error},
        {0x2, LogType_Assert, LogType_Assert},
        {0x4, LogType_Log, LogType_Log},
        {0x200, LogType_Warning, LogType_Warning},
        {0x40200, LogType_Warning, LogType_Warning},
        {0x40001, LogType_Error, LogType_Error},
        {0x8011, LogType_Error, LogType_Error},
        {0x804, LogType_Error, LogType_Log},
        {0x1000, LogType_Warning, LogType_Error},
        {0x20000, LogType_Exception, LogType_Error},
        {0x20100, LogType_Exception, LogType_Error},
        {0x200000, LogType_Assert, LogType_Assert},
        {0x100000, LogType_Error, LogType_Error},
        {0x80, LogType_Warning, LogType_Warning},
        {0x400, LogType_Log, LogType_Log},
        {0x0, LogType_Log, LogType_Error},
        {0x8000, LogType_Log, LogType_Error},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LogTypeFromFlags(c.flags), c.type) << std::hex << c.flags;
        EXPECT_EQ(ConsoleChannelFromFlags(c.flags), c.channel) << std::hex << c.flags;
    }
}

TEST_F(LogSink, PrintedBlocksFollowTheModeFlagsAndErrorNumber)
{
    struct Case
    {
        const char* name;
        StackTraceLogType mode; // for every log type
        uint32_t flags;
        int errorNum;
        const char* expected;
        LogType channel;
    };
    const Case cases[] = {
        {"error at default", StackTraceLogType_ScriptOnly, 0x1, 0, "boom\n \n(Filename: f.cpp Line: 140)\n\n", LogType_Error},
        {"error number shown", StackTraceLogType_ScriptOnly, 0x1, 5, "boom\n \n(Error: 5 Filename: f.cpp Line: 140)\n\n", LogType_Error},
        {"mode None hides number", StackTraceLogType_None, 0x1, 5, "boom\n", LogType_Error},
        {"0x200 forces position", StackTraceLogType_None, 0x200, 0, "boom\n \n(Filename: f.cpp Line: 140)\n\n", LogType_Warning},
        {"0x100 forces position", StackTraceLogType_None, 0x100, 0, "boom\n \n(Filename: f.cpp Line: 140)\n\n", LogType_Error},
        {"full", StackTraceLogType_Full, 0x1, 0,
         "boom\nStacktrace is not supported on this platform. \n(Filename: f.cpp Line: 140)\n\n", LogType_Error},
        {"0x804 prints on log channel", StackTraceLogType_ScriptOnly, 0x804, 0, "boom\n \n(Filename: f.cpp Line: 140)\n\n", LogType_Log},
    };
    for (const Case& c : cases)
    {
        SetStackTraceLogType(c.mode);
        LogCapture capture;
        DebugStringToFile("boom", c.errorNum, "f.cpp", 140, c.flags);
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].text, c.expected) << c.name;
        EXPECT_EQ(lines[0].channel, c.channel) << c.name;
    }
}

TEST_F(LogSink, PlainLogPrintsTheMessageAndOneLineFeed)
{
    LogCapture capture;
    LogString("hello");
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "hello\n");
    EXPECT_EQ(lines[0].format, "%s\n");
    EXPECT_EQ(lines[0].channel, LogType_Log);
}

TEST_F(LogSink, RecordWithoutStackTracePrintsPositionOnTheSameLine)
{
    LogCapture capture;
    DebugStringToFileData data;
    data.message = "no trace";
    data.file = "g.cpp";
    data.line = 7;
    data.mode = 0x1;
    DebugStringToFilePostprocessedStacktrace(data);
    EXPECT_EQ(capture.Text(), "no trace (Filename: g.cpp Line: 7)\n");
}

// The message and trace are joined on the stack up to 1023 bytes and in a
// block beyond; either way the console gets the whole text.
TEST_F(LogSink, JoinedTextsOfEveryLengthPrintWhole)
{
    struct Case
    {
        size_t messageLength;
        long traceLength;   // -1: no trace
        bool messageLineFeed;
    };
    const Case cases[] = {{4, 0, false},    {4, -1, true},     {0, 10, false},   {500, 522, false}, {500, 523, false},
                          {500, 524, false}, {1023, -1, false}, {1024, -1, true}, {3000, 5000, false}};
    for (const Case& c : cases)
    {
        std::string message(c.messageLength, 'm');
        for (size_t i = 0; i < message.size(); ++i)
            message[i] = char('a' + i % 26);
        if (c.messageLineFeed && !message.empty())
            message[message.size() / 2] = '\n';
        std::string trace(c.traceLength > 0 ? (size_t)c.traceLength : 0, 't');
        for (size_t i = 0; i < trace.size(); ++i)
            trace[i] = i % 40 == 39 ? '\n' : char('A' + i % 26);

        DebugStringToFileData data;
        data.message = message.c_str();
        data.stacktrace = c.traceLength >= 0 ? trace.c_str() : nullptr;
        data.file = "f.cpp";
        data.line = 3;
        data.mode = 0x1;
        LogCapture capture;
        DebugStringToFilePostprocessedStacktrace(data);

        const std::string full = c.traceLength >= 0 ? message + "\n" + trace : message;
        const bool lineFeed = full.find('\n') != std::string::npos;
        const std::string expected = full + " " + (lineFeed ? "\n" : "") + "(Filename: f.cpp Line: 3)" + (lineFeed ? "\n\n" : "\n");
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.messageLength << "+" << c.traceLength;
        EXPECT_EQ(lines[0].text, expected) << c.messageLength << "+" << c.traceLength;
        EXPECT_EQ(lines[0].format, "%s %s(%sFilename: %s Line: %i)%s");
    }
}

namespace
{
int gPreprocessorCalls;
void FakePreprocessor(const char* message, core::string& stripped, core::string& stack, int, core::string& file, int* line, uint32_t, int32_t)
{
    ++gPreprocessorCalls;
    stripped = "stripped of ";
    stripped += message;
    stack = "at Script.cs:12";
    file = "Script.cs";
    *line = 12;
}
}

TEST_F(LogSink, PreprocessorFillsTracesAndMayMoveThePosition)
{
    gPreprocessorCalls = 0;
    RegisterLogPreprocessor(&FakePreprocessor);
    LogCapture capture;
    DebugStringToFile("bad", 0, "native.cpp", 99, 0x1);
    EXPECT_EQ(gPreprocessorCalls, 1);
    EXPECT_EQ(capture.Text(), "bad\nat Script.cs:12 \n(Filename: Script.cs Line: 12)\n\n");

    capture.Clear();
    DebugStringToFile("quiet", 0, "native.cpp", 99, 0x40001);
    EXPECT_EQ(gPreprocessorCalls, 1) << "0x40000 gathers no stack trace";
    EXPECT_EQ(capture.Text(), "quiet\n \n(Filename: native.cpp Line: 99)\n\n");

    capture.Clear();
    SetStackTraceLogType(StackTraceLogType_None);
    DebugStringToFile("none", 0, "native.cpp", 99, 0x1);
    EXPECT_EQ(gPreprocessorCalls, 1) << "mode None calls no preprocessor";
}

namespace
{
uint32_t gPreprocessorFlags;
void FlagsPreprocessor(const char*, core::string& stripped, core::string& stack, int, core::string&, int*, uint32_t flags, int32_t)
{
    gPreprocessorFlags = flags;
    stripped = "stripped";
    stack = "stack";
}
void IgnoreEntry(const DebugStringToFileData&, LogType, bool) {}
}

// The preprocessor hears when nothing reads the stripped trace: no callback
// would see the record and it is no assert. The flags are otherwise the record's.
TEST_F(LogSink, PreprocessorIsToldWhenTheStrippedTraceIsUnread)
{
    struct Case
    {
        const char* name;
        uint32_t mode;
        bool callback;
        bool sendToCallbacks;
        bool unread;
    };
    const Case cases[] = {
        {"error, nobody watching", kLogMessageFlagError, false, true, true},
        {"error, a callback", kLogMessageFlagError, true, true, false},
        {"error, callbacks skipped", kLogMessageFlagError, true, false, true},
        {"assert, nobody watching", kLogMessageFlagAssert, false, true, false},
        {"script assert, callbacks skipped", kLogMessageFlagScriptingAssertion, true, false, false},
    };
    RegisterLogPreprocessor(&FlagsPreprocessor);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.callback)
            GlobalCallbacks::Get().logMessage.Register(&IgnoreEntry);
        DebugStringToFileData data;
        data.message = "m";
        data.mode = c.mode;
        data.sendToCallbacks = c.sendToCallbacks;
        gPreprocessorFlags = 0;
        {
            LogCapture quiet;
            DebugStringToFile(data);
        }
        if (c.callback)
            GlobalCallbacks::Get().logMessage.Unregister(&IgnoreEntry);
        EXPECT_EQ(gPreprocessorFlags, c.unread ? c.mode | kLogPreprocessorStrippedUnread : c.mode);
    }
}

namespace
{
struct CallbackProbe
{
    int calls = 0;
    int nested = 0;
    std::vector<LogType> types;
    std::vector<bool> mainThread;
    std::vector<std::string> messages;
};
CallbackProbe* gProbe;

void RecordEntry(const DebugStringToFileData& data, LogType type, bool isMain)
{
    gProbe->calls++;
    gProbe->types.push_back(type);
    gProbe->mainThread.push_back(isMain);
    gProbe->messages.push_back(data.message);
}

void LogAgainFromCallback(const DebugStringToFileData& data, LogType, bool)
{
    // Each level logs one deeper; the third level must be dropped.
    if (gProbe->nested < 3)
    {
        gProbe->nested++;
        std::string next = std::string(data.message) + "+";
        DebugStringToFile(next.c_str(), 0, "", 0, 0x4);
    }
}

struct LogCallbacks : LogSink
{
    CallbackProbe probe;
    void SetUp() override
    {
        LogSink::SetUp();
        gProbe = &probe;
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().logMessage.Unregister(&RecordEntry);
        GlobalCallbacks::Get().logMessage.Unregister(&LogAgainFromCallback);
        gProbe = nullptr;
        LogSink::TearDown();
    }
};
}

TEST_F(LogCallbacks, EntriesReachTheLogCallbackWithTypeAndThread)
{
    GlobalCallbacks::Get().logMessage.Register(&RecordEntry);
    LogCapture capture;
    DebugStringToFile("w", 0, "", 0, 0x200);
    std::thread([] { DebugStringToFile("x", 0, "", 0, 0x20100); }).join();

    DebugStringToFileData quiet;
    quiet.message = "not sent";
    quiet.mode = 0x4;
    quiet.sendToCallbacks = false;
    DebugStringToFilePostprocessedStacktrace(quiet);

    ASSERT_EQ(probe.calls, 2);
    EXPECT_EQ(probe.types, (std::vector<LogType>{LogType_Warning, LogType_Exception}));
    EXPECT_EQ(probe.mainThread, (std::vector<bool>{true, false}));
    EXPECT_TRUE(capture.Contains("not sent\n"));
}

TEST_F(LogCallbacks, ALogFromALogCallbackIsEmittedButTheNextLevelIsDropped)
{
    GlobalCallbacks::Get().logMessage.Register(&RecordEntry);
    GlobalCallbacks::Get().logMessage.Register(&LogAgainFromCallback);
    LogCapture capture;
    DebugStringToFile("m", 0, "", 0, 0x4);
    EXPECT_EQ(probe.messages, (std::vector<std::string>{"m", "m+"}));
    EXPECT_EQ(capture.Text(), "m+\nm\n");

    // The depth went back down: a fresh call is emitted again.
    probe = CallbackProbe{};
    capture.Clear();
    GlobalCallbacks::Get().logMessage.Unregister(&LogAgainFromCallback);
    DebugStringToFile("again", 0, "", 0, 0x4);
    EXPECT_EQ(capture.Text(), "again\n");
}

namespace
{
bool gHandlerSaw;
bool RefuseEverything(LogType, const char*, va_list)
{
    gHandlerSaw = true;
    return false;
}
bool PassEverything(LogType, const char*, va_list)
{
    gHandlerSaw = true;
    return true;
}

std::string ReadAll(FILE* f)
{
    fflush(f);
    rewind(f);
    std::string s;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        s.append(buf, n);
    return s;
}
}

TEST_F(LogCallbacks, EntryHandlerDecidesWhetherTheConsoleFileGetsTheText)
{
    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    SetConsoleFile(file);
    GlobalCallbacks::Get().logMessage.Register(&RecordEntry);

    gHandlerSaw = false;
    SetLogEntryHandler(&RefuseEverything);
    ErrorString("kept off");
    EXPECT_TRUE(gHandlerSaw);
    EXPECT_EQ(probe.calls, 1) << "callbacks run before the console";
    EXPECT_EQ(ReadAll(file), "");

    gHandlerSaw = false;
    SetLogEntryHandler(&PassEverything);
    printf_console("plain %d\n", 42);
    EXPECT_TRUE(gHandlerSaw);
    EXPECT_EQ(ReadAll(file), "plain 42\n");

    SetLogEntryHandler(nullptr);
    SetConsoleFile(nullptr);
    fclose(file);
}

namespace
{
std::vector<std::string>* gClean;
void RecordClean(LogType type, const char* format, va_list args)
{
    char buf[512];
    vsnprintf(buf, sizeof(buf), format, args);
    gClean->push_back(std::to_string((int)type) + ":" + buf);
}
}

TEST_F(LogSink, CleanHandlersGetTheMessageWithoutPosition)
{
    std::vector<std::string> got;
    gClean = &got;
    RegisterCleanLogHandler(&RecordClean);
    LogCapture capture;
    DebugStringToFile("numbered", 7, "", 0, 0x1);
    DebugStringToFile("asserted", 0, "", 0, 0x2);
    DebugStringToFile("warned", 0, "", 0, 0x200);
    EXPECT_EQ(got, (std::vector<std::string>{"0:numbered (Error: 7)\n\n", "1:Assertion failed: asserted\n\n\n", "2:warned\n\n"}));

    ReleaseLogHandlers();
    got.clear();
    DebugStringToFile("after release", 0, "", 0, 0x1);
    EXPECT_TRUE(got.empty());
    gClean = nullptr;
}

TEST(LogConsole, ChannelFunctionsPassTheirLogType)
{
    LogCapture capture;
    InternalLogConsole("a");
    InternalWarningConsole("b");
    InternalAssertConsole("c");
    InternalErrorConsole("d");
    printf_console("e");
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 5u);
    const LogType expected[] = {LogType_Log, LogType_Warning, LogType_Assert, LogType_Error, LogType_Debug};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lines[i].channel, expected[i]) << i;
}

TEST(LogConsole, LineByLineCutsLongLinesAndSkipsEmptyOnes)
{
    struct Case
    {
        std::string text;
        int limit;
        std::vector<size_t> lengths;
    };
    const Case cases[] = {
        {std::string(2500, 'x'), -1, {1023, 1023, 454}},
        {"\n\nA\n", -1, {1}},
        {"ab\r\n\r\ncd", -1, {2, 2}},
        {"abcdef\nxy", 4, {4, 2, 2}},
        {"", -1, {}},
        {"\r\n\n", -1, {}},
        {"abc", 0, {3}},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        DebugTextLineByLine(c.text.c_str(), c.limit);
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), c.lengths.size()) << c.text.substr(0, 20);
        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ(lines[i].format, "%s\n");
            EXPECT_EQ(lines[i].text.size(), c.lengths[i] + 1) << i;
            EXPECT_EQ(lines[i].text.back(), '\n');
        }
    }
    LogCapture capture;
    DebugTextLineByLine("\n\nA\n");
    EXPECT_EQ(capture.Text(), "A\n");
}

namespace
{
std::string g_HandlerText;
std::string g_HandlerFormat;

// Formats what it is given, as the player's handler does, and lets the console have it too.
bool FormattingHandler(LogType, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> text(size_t(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    g_HandlerText.assign(text.data(), size_t(n));
    g_HandlerFormat = format;
    return true;
}

// What the console file holds after the call, read back from a scratch file.
std::string ConsoleBytesOf(const DebugStringToFileData& data, LogEntryHandler handler)
{
    FILE* scratch = std::tmpfile();
    const LogEntryHandler previous = GetLogEntryHandler();
    SetLogEntryHandler(handler);
    SetConsoleFile(scratch);
    DebugStringToFilePostprocessedStacktrace(data);
    SetConsoleFile(nullptr);
    SetLogEntryHandler(previous);
    std::string bytes;
    std::rewind(scratch);
    for (int c = std::fgetc(scratch); c != EOF; c = std::fgetc(scratch))
        bytes += char(c);
    std::fclose(scratch);
    return bytes;
}
} // namespace

// The console's line is made without the format; libc's printf of that
// format is the reference for every byte, and a handler still gets the
// format and its arguments.
TEST_F(LogSink, PositionLinesAreWhatTheFormatPrints)
{
    struct Case
    {
        std::string message;
        const char* trace;
        int errorNum;
        const char* file;
        int line;
    };
    const std::string longText(1500, 'x');
    const Case cases[] = {
        {"plain", nullptr, 0, "f.cpp", 3},
        {"with trace", "at A.B()\nat C.D()", 0, "Script.cs", 12},
        {"two\nlines", nullptr, 0, "g.cpp", 0},
        {"", "", 0, "", -7},
        {"numbered", nullptr, 42, "e.cpp", 2147483647},
        {"negative error", "t", -3, "e.cpp", -2147483647 - 1},
        {"100% of %s and %n", "50%", 0, "%d.cpp", 1},
        {longText, nullptr, 0, "long.cpp", 9},
        {std::string(1000, 'm'), "trace over the stack room", 7, "edge.cpp", 1000},
        {std::string(1023, 'a'), nullptr, 0, "", 1},
    };
    SetStackTraceLogType(StackTraceLogType_ScriptOnly);
    for (const Case& c : cases)
    {
        DebugStringToFileData data;
        data.message = c.message.c_str();
        data.stacktrace = c.trace;
        data.errorNum = c.errorNum;
        data.file = c.file;
        data.line = c.line;
        data.mode = 0x1;
        const std::string full = c.trace != nullptr ? c.message + "\n" + c.trace : c.message;
        const bool lineFeed = full.find('\n') != std::string::npos;
        char prefix[32] = "";
        if (c.errorNum != 0)
            std::snprintf(prefix, sizeof(prefix), "Error: %i ", c.errorNum);
        std::vector<char> expected(full.size() + 256);
        const int n = std::snprintf(expected.data(), expected.size(), "%s %s(%sFilename: %s Line: %i)%s", full.c_str(), lineFeed ? "\n" : "",
                                    prefix, c.file, c.line, lineFeed ? "\n\n" : "\n");
        const std::string reference(expected.data(), size_t(n));
        EXPECT_EQ(ConsoleBytesOf(data, nullptr), reference) << c.message.substr(0, 20);
        g_HandlerText.clear();
        EXPECT_EQ(ConsoleBytesOf(data, &FormattingHandler), reference) << c.message.substr(0, 20);
        EXPECT_EQ(g_HandlerText, reference) << c.message.substr(0, 20);
        EXPECT_EQ(g_HandlerFormat, "%s %s(%sFilename: %s Line: %i)%s");
    }
}
