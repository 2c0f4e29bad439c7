/*
 * Covers process start-up and clean-up: the ordered table of initialise and clean-up entries, the
 * filter for repeated log messages, the module manager and the temporary allocator of each thread.
 * The functions in the anonymous namespace do the checking inside the child, and the tests at the
 * end look at the exit code. Callbacks record what ran in gOrder and gModuleEvents, which makes
 * the order itself comparable. Each child function finishes with _exit, passing on the failures
 * counted by CHILD_EXPECT.
 */
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/File/File.h"
#include "Runtime/Logging/RepeatingLogMessage.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// Each test runs the process-wide start-up and clean-up, so it runs in a
// child process: the statement reports failures on stderr and exits with
// their count.
namespace
{
int gFailures;
// Counts a failure and carries on, so one run reports all of them. The do-while wrapper makes the
// macro a single statement that is usable after an if without braces.
#define CHILD_EXPECT(cond)                                                  \
    do                                                                      \
    {                                                                       \
        if (!(cond))                                                        \
        {                                                                   \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++gFailures;                                                    \
        }                                                                   \
    } while (0)

std::vector<std::string> gOrder;
void Init(void* tag) { gOrder.push_back(std::string("init ") + static_cast<const char*>(tag)); }
void Clean(void* tag) { gOrder.push_back(std::string("clean ") + static_cast<const char*>(tag)); }

void StartUpAndCleanUpInOrder()
{
    // The entries are registered as 5, -1, 0 on purpose: the expected sequence -1, 0, 5 can then
    // come from sorting by the order number and not from the order of registration.
    RegisterRuntimeInitializeAndCleanup five(&Init, &Clean, 5, (void*)"5");
    RegisterRuntimeInitializeAndCleanup minusOne(&Init, &Clean, -1, (void*)"-1");
    RegisterRuntimeInitializeAndCleanup zero(&Init, &Clean, 0, (void*)"0");

    CHILD_EXPECT(RuntimeInitialize());
    // A second start-up is refused and must not run the entries again, which the three-element
    // list below confirms.
    CHILD_EXPECT(!RuntimeInitialize());
    CHILD_EXPECT(Thread::CurrentThreadIsMainThread());
    CHILD_EXPECT((gOrder == std::vector<std::string>{"init -1", "init 0", "init 5"}));
    gOrder.clear();
    // The directory and the thread value are set so that clean-up has something to reset; both are
    // checked after it.
    File::SetCurrentDirectory(core::string("/somewhere"));
    static ThreadSpecificValue<int> perThread;
    perThread = 17;
    RuntimeCleanup();
    CHILD_EXPECT((int)perThread == 0); // keys are re-created last
    CHILD_EXPECT((gOrder == std::vector<std::string>{"clean 5", "clean 0", "clean -1"}));
    CHILD_EXPECT(File::GetCurrentDirectory().empty());
    gOrder.clear();
    RuntimeCleanup(); // not initialised any more: nothing
    CHILD_EXPECT(gOrder.empty());
    // Leaves at once without running destructors or exit handlers, so the registered entries above
    // are not torn down after the runtime has already been cleaned up.
    _exit(gFailures);
}

void RepeatingLogLifetime()
{
    LogCapture capture;
    const core::string text("repeated warning");
    LogRepeatingStringWithFlags(text, 0x200, 1);
    LogRepeatingStringWithFlags(text, 0x200, 1);
    CHILD_EXPECT(capture.Count("repeated warning") == 2); // before the set exists every call logs

    RuntimeInitialize();
    capture.Clear();
    LogRepeatingStringWithFlags(text, 0x200, 1);
    LogRepeatingStringWithFlags(text, 0x200, 1);
    // The filter now exists, so the second identical message is dropped.
    CHILD_EXPECT(capture.Count("repeated warning") == 1);
    // Object, flags and text each differ once from the first message, so none of the three is
    // filtered and the count goes from 1 to 4. The text with the exclamation mark still contains
    // the phrase being counted.
    LogRepeatingStringWithFlags(text, 0x200, 2); // another object
    LogRepeatingStringWithFlags(text, 0x4, 1);   // other flags
    LogRepeatingStringWithFlags(core::string("repeated warning!"), 0x200, 1);
    CHILD_EXPECT(capture.Count("repeated warning") == 4);
    // Forgetting the seen messages lets the very first one through again, the fifth in total.
    ClearRepeatingLogMessageState();
    LogRepeatingStringWithFlags(text, 0x200, 1);
    CHILD_EXPECT(capture.Count("repeated warning") == 5);

    RuntimeCleanup();
    capture.Clear();
    LogRepeatingStringWithFlags(text, 0x200, 1);
    LogRepeatingStringWithFlags(text, 0x200, 1);
    CHILD_EXPECT(capture.Count("repeated warning") == 2); // after clean-up every call logs again
    _exit(gFailures);
}

std::vector<std::string> gModuleEvents;
void OnModulesLoaded(ModuleManager& manager)
{
    // Records whether the loaded flag was already set. The test expects the plain text, so the
    // flag must go up after these callbacks have run.
    gModuleEvents.push_back(manager.IsLoaded() ? "loaded callback after flag" : "loaded callback");
}
void ModuleEntryInit(void*) { gModuleEvents.push_back("static entry"); }
RegisterRuntimeInitializeAndCleanup* gLateEntry;
void RegisterHigherModules()
{
    gModuleEvents.push_back("higher modules");
    // A module's static entry made during registration runs in the second pass.
    gLateEntry = new RegisterRuntimeInitializeAndCleanup(&ModuleEntryInit, nullptr, 0, nullptr);
}

void ModulesLoadOnce()
{
    RuntimeInitialize();
    ModuleManager* manager = ModuleManager::Get();
    CHILD_EXPECT(manager == ModuleManager::Get());
    // Start-up alone does not load modules; that takes the explicit Load below.
    CHILD_EXPECT(!manager->IsLoaded());
    manager->GetModuleLoadedCallbacks().Register(&OnModulesLoaded);
    // Load calls this function, so it has to be in place beforehand, just like the loaded
    // callback.
    SetStaticallyLinkedModulesRegistration(&RegisterHigherModules);
    manager->Load();
    CHILD_EXPECT(manager->IsLoaded());
    // The order matters: modules register first, then the static entries they brought along are
    // run, and the loaded callbacks come last, when all of that is done.
    CHILD_EXPECT((gModuleEvents == std::vector<std::string>{"higher modules", "static entry", "loaded callback"}));
    CHILD_EXPECT(manager->GetInitializeModuleCallbacks().IsRegistered(&InitializeModule_Core));
    CHILD_EXPECT(manager->GetCleanupModuleCallbacks().IsRegistered(&CleanupModule_Core));
    CHILD_EXPECT(manager->GetRegisterInternalCallsCallbacks().IsRegistered(&RegisterModuleICalls_Core));
    // A repeated load must neither replay the events nor register the core callbacks twice.
    manager->Load();
    CHILD_EXPECT(gModuleEvents.size() == 3u);
    CHILD_EXPECT(manager->GetInitializeModuleCallbacks().GetNumRegistered() == 1u);
    manager->GetInitializeModuleCallbacks().Invoke();
    manager->GetCleanupModuleCallbacks().Invoke();
    RuntimeCleanup();
    CHILD_EXPECT(ModuleManager::Get() != nullptr); // made again on access after clean-up
    _exit(gFailures);
}

struct TempProbe
{
    bool assigned = false;
    size_t reserved = 0;
};
// Runs on the new thread, because whether the temporary allocator is assigned depends on the
// thread that asks.
void* ProbeTempAllocator(void* data)
{
    TempProbe* p = static_cast<TempProbe*>(data);
    BaseAllocator* temp = GetMemoryManager().GetAllocator(kMemTempAlloc);
    p->assigned = temp != nullptr && temp->IsAssigned();
    p->reserved = temp != nullptr ? temp->GetReservedMemorySize() : 0;
    return nullptr;
}

void EngineThreadsGetTheirTemporaryAllocator()
{
    RuntimeInitialize();
    BaseAllocator* temp = GetMemoryManager().GetAllocator(kMemTempAlloc);
    CHILD_EXPECT(temp != nullptr && temp->IsAssigned());
    const size_t mainOnly = temp->GetReservedMemorySize();

    Thread t;
    // Requests 32768 bytes for this thread, and the reserved total is expected to rise by exactly
    // that amount while it runs. The size has to be set before Run starts the thread.
    t.SetTempAllocatorSize(0x8000);
    TempProbe probe;
    t.Run(&ProbeTempAllocator, &probe);
    // The probe is a plain struct written by the other thread, so it may be read only after the
    // wait.
    t.WaitForExit(false);
    CHILD_EXPECT(probe.assigned);
    CHILD_EXPECT(probe.reserved == mainOnly + 0x8000);
    CHILD_EXPECT(temp->GetReservedMemorySize() == mainOnly); // given back when the thread ended

    // Starts as true so that the false expected below can only come from the lambda having run.
    bool plainAssigned = true;
    // A plain standard thread does not go through the engine's thread start, and so has no
    // temporary allocator assigned.
    std::thread([&] { plainAssigned = temp->IsAssigned(); }).join();
    CHILD_EXPECT(!plainAssigned);
    RuntimeCleanup();
    _exit(gFailures);
}
}

// GoogleTest runs suites whose names end in DeathTest before the others, which lowers the chance
// that other threads exist when the child is started.
TEST(RuntimeInitializeDeathTest, RunsTheOrderedTableForwardThenBackward)
{
    EXPECT_EXIT(StartUpAndCleanUpInOrder(), ::testing::ExitedWithCode(0), "");
}

TEST(RuntimeInitializeDeathTest, RepeatingLogFilterLivesBetweenStartUpAndCleanUp)
{
    EXPECT_EXIT(RepeatingLogLifetime(), ::testing::ExitedWithCode(0), "");
}

TEST(RuntimeInitializeDeathTest, ModuleManagerLoadsOnce)
{
    EXPECT_EXIT(ModulesLoadOnce(), ::testing::ExitedWithCode(0), "");
}

TEST(RuntimeInitializeDeathTest, EngineThreadsGetTheirTemporaryAllocator)
{
    EXPECT_EXIT(EngineThreadsGetTheirTemporaryAllocator(), ::testing::ExitedWithCode(0), "");
}
