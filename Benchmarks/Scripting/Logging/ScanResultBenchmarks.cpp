// The meter plug-in's scan-result message: the report's two log lines through
// Debug.Log, and its parse, beside printing and flushing the same two lines;
// once called directly and once queued and delivered to its game object.
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/WebScripting/WebScripting.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogPreprocessor.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PlayerLogging.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The direct call, the queued message and the captured lines are all fed from this one string, so
// the three rows handle the same report.
constexpr char kReport[] = "0000D431-anemometer|02,01,06,1B,FF,00,00,D4,31,41,4E,2D,32,30,30,02,00,00,00,02,0D,00,00,04,B5,00,FA,01,F4,01,90";

FILE* NullSink()
{
    static FILE* const sink = std::fopen("/dev/null", "w");
    return sink;
}

// Keeps the object and its method together after one lookup by name, so the sends that follow do
// no lookup of their own.
struct Plugin
{
    DravikObject* object;
    DravikMethod* scanResult;
};

Plugin MakePlugin()
{
    BleMeter::RegisterBleMeterScriptClasses();
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", "BleMeterPlugin");
    return {dravik_object_new(klass), dravik_class_get_method_from_name(klass, "BleScanResult", 1)};
}

void SendReport(const Plugin& plugin)
{
    // A new managed string is made on each send, so the time of the direct row includes it. The
    // array has one entry because the method was looked up with one parameter.
    void* arguments[] = {dravik_string_new(kReport)};
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(plugin.scanResult, plugin.object, arguments, &exception);
}

void BM_BleScanResult_Report(benchmark::State& state)
{
    PlayerLogging logging;
    const Plugin plugin = MakePlugin();
    SetConsoleFile(NullSink());
    for (auto _ : state)
        SendReport(plugin);
    SetConsoleFile(nullptr);
}
BENCHMARK(BM_BleScanResult_Report);

// The bridge's receiver object with the plug-in's script on it, in a script
// manager that lists the plug-in's assembly.
void BM_BleScanResult_Message(benchmark::State& state)
{
    PlayerLogging logging;
    BleMeter::RegisterBleMeterScriptClasses();
    ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", BleMeter::kBleMeterAssembly});
    InitializeBatchDelete();
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", "BleMeterPlugin");
    // The messages are addressed by this name, so it has to match the first argument of
    // VorlaSendMessage below.
    GameObject& receiver = MonoCreateGameObject("BleMeterPlugin#");
    core::string error;
    if (AddScriptComponent(receiver, klass, &error) != nullptr)
    {
        SetConsoleFile(NullSink());
        for (auto _ : state)
        {
            VorlaSendMessage("BleMeterPlugin#", "BleScanResult", kReport);
            // Delivers the message queued on the line before within the same iteration, so one
            // iteration stands for one report and no messages pile up.
            WebScripting::Get().ProcessSendMessages();
        }
        SetConsoleFile(nullptr);
    }
    else
        state.SkipWithError(error.c_str());
    // Reached after a failed script too. The receiver goes first, then batch delete, then the
    // script manager, the reverse of the order in which they were set up.
    DestroyObjectHighLevel(&receiver);
    CleanupBatchDelete();
    ScriptingTests::RestoreStandardMonoManager();
}
BENCHMARK(BM_BleScanResult_Message);

void BM_Fprintf_BleScanResultLines(benchmark::State& state)
{
    PlayerLogging logging;
    const Plugin plugin = MakePlugin();
    std::vector<std::string> lines;
    {
        LogCapture capture;
        SendReport(plugin);
        // The texts are copied because the capture ends with this block, and the loop below prints
        // them after that.
        for (const LogCapture::Line& line : capture.Lines())
            lines.push_back(line.text);
    }
    FILE* sink = NullSink();
    // Each iteration prints the whole report, flushing after each line, so its time compares with
    // one send and not with one line.
    for (auto _ : state)
    {
        for (const std::string& line : lines)
        {
            std::fprintf(sink, "%s", line.c_str());
            std::fflush(sink);
        }
    }
    state.SetLabel(std::to_string(lines.size()) + " lines");
}
BENCHMARK(BM_Fprintf_BleScanResultLines);
} // namespace
