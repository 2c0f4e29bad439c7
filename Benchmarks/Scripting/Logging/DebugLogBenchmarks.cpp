// One Debug.Log line from a script method, through the logger, the handler,
// the trace extraction and the console, beside printing and flushing the
// same final line. Both write to /dev/null so the terminal is not the figure.
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogPreprocessor.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/NoLogCallbacks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
constexpr char kLine[] = "Reading line: 21.4;47.9;1013.2;-61;BM-0042;ok";

DravikMethod* DebugLogMethod()
{
    DravikClass* debug = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Debug");
    return dravik_class_get_method_from_name(debug, "Log", 1);
}

// The script method that logs, so the trace has a frame of its own as a plugin's has.
void Report(DravikString* line)
{
    static DravikMethod* const debugLog = DebugLogMethod();
    void* arguments[] = {line};
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(debugLog, nullptr, arguments, &exception);
}

const DravikMethodDefinition kReporterMethods[] = {
    {"Report", "System.Void", "System.String", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Report>},
};
const DravikClassDefinition kReporterClasses[] = {
    {"LogBench", "Reporter", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kReporterMethods},
};

DravikMethod* ReportMethod()
{
    static const bool registered = dravik_image_add_classes(dravik_image_register("LogBench.dll"), kReporterClasses);
    (void)registered;
    DravikClass* reporter = dravik_class_from_name(dravik_image_loaded("LogBench.dll"), "LogBench", "Reporter");
    return dravik_class_get_method_from_name(reporter, "Report", 1);
}

void LogOneLine(DravikMethod* report, const std::string& line)
{
    void* params[] = {dravik_string_new_len(line.data(), line.size())};
    dravik_runtime_invoke(report, nullptr, params, nullptr);
}

// A plain log line gets the script trace, as the player's settings ask.
class ScriptTraceOnLog
{
public:
    ScriptTraceOnLog() : m_Previous(GetStackTraceLogType(LogType_Log))
    {
        SetStackTraceLogType(LogType_Log, StackTraceLogType_ScriptOnly);
        RegisterLogPreprocessor(&ExtractStacktrace);
    }
    ~ScriptTraceOnLog()
    {
        RegisterLogPreprocessor(nullptr);
        SetStackTraceLogType(LogType_Log, m_Previous);
    }

private:
    StackTraceLogType m_Previous;
};

FILE* NullSink()
{
    static FILE* const sink = std::fopen("/dev/null", "w");
    return sink;
}

// The console text of one line, as the log prints it.
std::string PrintedLine(DravikMethod* report, const std::string& line)
{
    LogCapture capture;
    LogOneLine(report, line);
    return capture.Text();
}

void BM_DebugLog_Line(benchmark::State& state)
{
    ScriptTraceOnLog traces;
    DravikMethod* report = ReportMethod();
    const std::string line = kLine;
    SetConsoleFile(NullSink());
    for (auto _ : state)
        LogOneLine(report, line);
    SetConsoleFile(nullptr);
}
BENCHMARK(BM_DebugLog_Line);

// The same line with nothing watching the log, as in the player.
void BM_DebugLog_UnwatchedLine(benchmark::State& state)
{
    NoLogCallbacks unwatched;
    BM_DebugLog_Line(state);
}
BENCHMARK(BM_DebugLog_UnwatchedLine);

void BM_Fprintf_DebugLogLine(benchmark::State& state)
{
    ScriptTraceOnLog traces;
    const std::string printed = PrintedLine(ReportMethod(), kLine);
    FILE* sink = NullSink();
    for (auto _ : state)
    {
        std::fprintf(sink, "%s", printed.c_str());
        std::fflush(sink);
    }
    state.SetLabel(std::to_string(printed.size()) + " bytes");
}
BENCHMARK(BM_Fprintf_DebugLogLine);
} // namespace
