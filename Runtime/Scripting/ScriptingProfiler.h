#pragma once
// The scripting profiler: lives from runtime start to shut-down. This system
// records no per-method markers; the deep-profiling flag follows the
// "deepprofiling" command-line switch. Main thread.

#include "Runtime/Containers/hash_map.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"
#include "Runtime/Threads/Semaphore.h"

namespace profiling
{
struct Marker;

class ScriptingProfiler
{
public:
    ScriptingProfiler();

    // Creates the global instance when there is none.
    static void Initialize();
    // Frees it and clears the global.
    static void Shutdown();

    bool IsDeepProfiling() const { return m_DeepProfiling; }
    size_t GetMarkerCount() const { return m_Markers.size(); }

private:
    Semaphore m_EnterSemaphore;
    Semaphore m_LeaveSemaphore;
    core::hash_map<ScriptingMethodPtr, Marker*> m_Markers;
    bool m_DeepProfiling;
};

ScriptingProfiler* GetScriptingProfiler();
} // namespace profiling
