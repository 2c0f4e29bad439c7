// A script coroutine that yields WaitForSecondsRealtime in a whole player run
// on the built folder resumes once the headless clock has passed the wait.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/ApplicationScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"

#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

using namespace playerscene;

namespace
{
using namespace VorlaEngineScripts;

constexpr float kWaitSeconds = 0.105f;   // 6.3 frames: resumes in the 7th frame after the yield
uint64_t s_YieldFrame = 0;
uint64_t s_ResumeFrame = 0;
int s_Steps = 0;

// The coroutine: yields one realtime wait, then ends.
struct WaitStepsScript
{
    // The header has to stay first, because the methods below receive the object made by
    // dravik_object_new as a WaitStepsScript pointer.
    DravikObject header;
    DravikObject* current;
    int32_t step;
};

// The post-increment picks the branch: the first call sees step 0, stores the wait and returns
// true; the next sees 1, clears the current object and returns false. This relies on a new object
// starting with step at zero.
bool StepsMoveNext(WaitStepsScript* self)
{
    ++s_Steps;
    if (self->step++ == 0)
    {
        s_YieldFrame = ClockFrame();
        self->current = &NewWaitForSecondsRealtime(kWaitSeconds)->header;
        return true;
    }
    s_ResumeFrame = ClockFrame();
    self->current = nullptr;
    return false;
}
DravikObject* StepsCurrent(WaitStepsScript* self) { return self->current; }
void StepsReset(WaitStepsScript* self) { self->step = 0; }

struct WaiterScript
{
    MonoBehaviourScript base;
};

// Returning an enumerator from Start is what makes the engine run it as a coroutine. The class is
// looked up by name here, so it must already be in the image by the time Start runs.
DravikObject* WaiterStart(WaiterScript*)
{
    DravikClass* steps = dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", "RealtimeWaitSteps");
    return dravik_object_new(steps);
}

constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
const DravikFieldDefinition kStepsFields[] = {
    {"current", "System.Object", offsetof(WaitStepsScript, current), kDravikFieldPrivate},
    {"step", "System.Int32", offsetof(WaitStepsScript, step), kDravikFieldPrivate},
};
const DravikMethodDefinition kStepsMethods[] = {
    {"MoveNext", "System.Boolean", "", kInterfaceMember, DravikInstanceThunkFor<&StepsMoveNext>},
    {"get_Current", "System.Object", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&StepsCurrent>},
    {"Reset", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&StepsReset>},
};
const char* const kEnumerator[] = {"System.Collections.IEnumerator"};
const DravikMethodDefinition kWaiterMethods[] = {
    {"Start", "System.Collections.IEnumerator", "", kDravikMethodPrivate, DravikInstanceThunkFor<&WaiterStart>},
};
// Sizes and field offsets are taken from the structs themselves, so the registered layout follows
// a change to them. The waiter registers no fields because it adds none to its base.
const DravikClassDefinition kClasses[] = {
    {"", "RealtimeWaitSteps", nullptr, kDravikClassPublic, sizeof(WaitStepsScript), kStepsFields, kStepsMethods, {}, kEnumerator},
    {"", "RealtimeWaiter", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(WaiterScript), {}, kWaiterMethods},
};

// Before the first frame, a script-made game object gets the waiter.
class WaiterController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        if (++ticks == 1)
        {
            // The classes go into the image first, since both the lookup below and the one in
            // WaiterStart find them by name. All this precedes the base call, so the component is
            // there for the first frame.
            DravikImage* image = dravik_image_loaded(BleMeter::kBleMeterAssembly);
            dravik_image_add_classes(image, kClasses);
            GameObjectScript* gameObject = NewGameObject(dravik_string_new("Realtime waiter"));
            added = AddComponent(gameObject, dravik_class_get_type_object(dravik_class_from_name(image, "", "RealtimeWaiter"))) != nullptr;
        }
        VorlaAppController::repaintDisplayLink();
    }

    int ticks = 0;
    bool added = false;
};

void WaitThroughThePlayer()
{
    UseHeadlessClock(false);
    shellprocesstest::PrepareProcess();
    // After the shell's system info, which installs the real clock, as the entry does.
    SetTimeSinceStartupFunction(&ClockSeconds);

    WaiterController* controller = new WaiterController();
    const int status = shellprocesstest::RunApplication(*controller, 20);
    // The subtraction is unsigned: if the coroutine yields in frame 3 and never resumes, 0 - 3
    // wraps to a huge number, which cannot pass for 7.
    const uint64_t waited = s_ResumeFrame - s_YieldFrame;
    std::fprintf(stderr, "status=%d added=%d steps=%d yield=%llu resume=%llu\n", status, controller->added, s_Steps,
                 static_cast<unsigned long long>(s_YieldFrame), static_cast<unsigned long long>(s_ResumeFrame));
    // Two steps mean that MoveNext was not called again after it returned false, and a yield frame
    // above zero means that the coroutine really started. A wait of 6.3 frames is still running
    // after 6 and over after 7, hence the exact 7.
    std::exit(status == 0 && controller->added && s_Steps == 2 && s_YieldFrame > 0 && waited == 7 ? 0 : 1);
}

TEST(PlayerRealtimeWaitDeathTest, CoroutineResumesOnceTheRealtimeWaitHasPassed)
{
    // The player runs in the death test's child process, so its exit and the static counters leave
    // the test process untouched.
    EXPECT_EXIT(WaitThroughThePlayer(), ::testing::ExitedWithCode(0), "");
}
} // namespace
