#pragma once
// The start-up every scripting test relies on: the object model, the managed
// runtime started through InitializeDravikFromMain (internal calls first), the
// engine's script classes, the test classes of "ScriptingTests.dll" and a
// script manager listing "VorlaEngine.dll", "VorlaEngine.CoreModule.dll" and
// "ScriptingTests.dll".

#include "Platform/ManagedRuntime/DravikObject.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstring>
#include <string>
#include <vector>

class MonoManager;

namespace ScriptingTests
{
ScriptingImagePtr TestImage();
ScriptingClassPtr TestClass(const char* name);
ScriptingClassPtr EngineClass(const char* name);
// Whether the runtime was running when the internal calls were registered.
bool RuntimeWasRunningAtRegistration();

// Replaces the script manager with one listing the given assemblies; the
// standard one comes back with RestoreStandardMonoManager.
MonoManager& ReplaceMonoManager(const std::vector<std::string>& assemblies);
void RestoreStandardMonoManager();

std::string Utf8(ScriptingObjectPtr string);

// Every log entry the sink emits while alive, with its record's fields.
class LogEntries
{
public:
    struct Entry
    {
        std::string message, strippedStacktrace, stacktrace, file;
        int line;
        uint32_t mode;
        int32_t instanceID;
        bool sendToCallbacks;
    };
    LogEntries();
    ~LogEntries();
    std::vector<Entry> entries;
};

__attribute__((noinline)) inline void WipeStack()
{
    volatile char area[64 * 1024];
    std::memset(const_cast<char*>(area), 0, sizeof(area));
    asm volatile("" ::: "memory");
}

// The memory layout of a "ScriptTests.Node" (or "FinalizableNode") object.
struct NodeView
{
    DravikObject header;
    NodeView* next;
    DravikString* name;
    int32_t id;
};

inline NodeView* NewNode(const char* cls, int32_t id, NodeView* next)
{
    auto* n = reinterpret_cast<NodeView*>(scripting_object_new(TestClass(cls)));
    n->id = id;
    n->next = next;
    n->name = dravik_string_new(("node " + std::to_string(id)).c_str());
    return n;
}

inline void CollectThoroughly()
{
    for (int i = 0; i < 4; ++i)
    {
        WipeStack();
        dravik_gc_collect(0);
        dravik_gc_wait_for_pending_finalizers();
    }
}
} // namespace ScriptingTests

namespace ScriptingTests
{
// Registers the class that stands for script behaviours (in its tests' file).
void RegisterScriptBehaviourStandIn();
// The slot of the call that is never registered.
const void*& MissingSlot();
// Finalizers run of ScriptTests.FinalizableNode objects.
int FinalizedCount();
}
