/*
 * Lets the control tests drive time by hand and registers the classes they need. Step moves the
 * time manager's clocks and gRealSeconds forward, then runs the delayed calls, while SetUp points
 * the engine's time since startup at gRealSeconds, so that real time stands still between steps.
 * SetUp registers the classes before the widget fixture starts, and TearDown clears the time
 * function after that fixture has ended.
 */
#include "Tests/Scripts/RichTextControls/ControlsTestSupport.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/UI/UITestSupport.h"

namespace ControlsTests
{
namespace
{
constexpr const char* kTestAssembly = "RichTextControlsTests.dll";

double gRealSeconds = 0.0;

double FrameRealTime()
{
    return gRealSeconds;
}
} // namespace

void EnsureControlClasses(std::span<const DravikClassDefinition> testClasses)
{
    // The static's initialiser runs once per process, so later calls go straight to the test
    // classes.
    static const bool done = [] {
        UITests::EnsureUIClasses();
        RegisterRichTextScriptClasses();
        dravik_image_register(kTestAssembly);
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.UIModule.dll", UIScripts::kUIAssembly,
                                            "ScriptingTests.dll", Scrivo::kRichTextAssembly, kTestAssembly});
        return true;
    }();
    (void)done;
    // The first name stands for the whole span: if it is found, none of the span is added.
    if (!testClasses.empty() && ControlTestClass(testClasses[0].name) == nullptr)
    {
        ASSERT_TRUE(dravik_image_add_classes(dravik_image_loaded(kTestAssembly), testClasses));
    }
}

DravikClass* ControlTestClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kTestAssembly), "RichTextControlsTests", name);
}

void Step(float unscaled, float scaled)
{
    TimeManager& time = GetTimeManager();
    time.frameCount += 1;
    time.activeClock.unscaledDeltaTime = unscaled;
    time.activeClock.unscaledTime += unscaled;
    time.activeClock.deltaTime = scaled;
    time.activeClock.curTime += scaled;
    // Outside the fixed step the frame clock is the active one; scaled waits start from it.
    time.frameClock = time.activeClock;
    gRealSeconds += unscaled;
    // Comes last, so that the calls it runs see the new times.
    GetDelayedCallManager().Update(DelayedCallManager::kDelayedFrame);
}

void ControlsTest::SetUp()
{
    SetTimeSinceStartupFunction(&FrameRealTime);
    EnsureControlClasses();
    WidgetTest::SetUp();
}

void ControlsTest::TearDown()
{
    WidgetTest::TearDown();
    SetTimeSinceStartupFunction(nullptr);
}
} // namespace ControlsTests
