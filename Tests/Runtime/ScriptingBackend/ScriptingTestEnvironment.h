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

// Engine classes a test executable needs beyond the environment's own,
// registered with them before the types are numbered. Call before main (from
// a static's constructor).
void AddClassRegistration(void (*registerClasses)());

// Replaces the script manager with one listing the given assemblies; the
// standard one comes back with RestoreStandardMonoManager.
MonoManager& ReplaceMonoManager(const std::vector<std::string>& assemblies);
void RestoreStandardMonoManager();
// Makes the given manager the script manager (in slot 5) in place of the current one.
MonoManager& AdoptMonoManager(MonoManager* manager);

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

// Garbage of plain nodes.
__attribute__((noinline)) inline void Churn(int count)
{
    for (int i = 0; i < count; ++i)
        NewNode("Node", -1, nullptr);
}

// Garbage whose finalizers count in FinalizedCount().
__attribute__((noinline)) inline void MakeFinalizable(int count)
{
    for (int i = 0; i < count; ++i)
        NewNode("FinalizableNode", i, nullptr);
}

// Nodes 0 .. length - 1, "node <id>" each, reachable only from the result.
__attribute__((noinline)) inline NodeView* MakeLocalChain(int length)
{
    NodeView* head = nullptr;
    for (int i = length - 1; i >= 0; --i)
        head = NewNode("Node", i, head);
    return head;
}

// Whether a chain known only to the calling thread's stack comes through
// collections amid garbage unharmed: the collector scans that stack.
__attribute__((noinline)) inline bool LocalChainSurvivesCollections()
{
    NodeView* head = MakeLocalChain(40);
    for (int round = 0; round < 3; ++round)
    {
        Churn(10000);
        dravik_gc_collect(0);
    }
    bool intact = true;
    NodeView* n = head;
    for (int i = 0; i < 40; ++i, n = n->next)
        intact = intact && n != nullptr && n->id == i && dravik_string_to_utf8(n->name) == "node " + std::to_string(i);
    asm volatile("" ::"r"(head) : "memory");
    return intact;
}
} // namespace ScriptingTests

namespace ScriptingTests
{
// The slot of the call that is never registered.
const void*& MissingSlot();
// Finalizers run of ScriptTests.FinalizableNode objects.
int FinalizedCount();
}
