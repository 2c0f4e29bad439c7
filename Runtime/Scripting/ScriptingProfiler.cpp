/*
 * Keeps one global ScriptingProfiler between Initialize and Shutdown; outside that span
 * GetScriptingProfiler gives null.
 */
#include "Runtime/Scripting/ScriptingProfiler.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/ProfilerMarker.h"

namespace profiling
{
namespace
{
ScriptingProfiler* gScriptingProfiler = nullptr;
// Profiler category of script collections.
constexpr ProfilerGroup kProfilerScripts = 13;
Marker gGCCollectMarker("GC.Collect", kProfilerScripts, Marker::kFlagNone);
} // namespace

// The switch is read once, here, and the flag then holds for the life of the instance.
ScriptingProfiler::ScriptingProfiler() : m_Markers(kMemProfiler), m_DeepProfiling(HasARGV("deepprofiling"))
{
}

void ScriptingProfiler::Initialize()
{
    if (gScriptingProfiler == nullptr)
        gScriptingProfiler = VORLA_NEW(ScriptingProfiler, kMemProfiler)();
}

void ScriptingProfiler::Shutdown()
{
    VORLA_DELETE(gScriptingProfiler, kMemProfiler);
    // Initialize tests for null, so this lets it create a new instance later.
    gScriptingProfiler = nullptr;
}

ScriptingProfiler* GetScriptingProfiler()
{
    return gScriptingProfiler;
}
} // namespace profiling
