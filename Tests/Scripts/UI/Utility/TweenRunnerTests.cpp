// Colour and float tweens, the runner on a real behaviour, and the
// set-if-changed setters.
#include "Scripts/UI/Utility/TweenRunner.h"
#include "Scripts/UI/Utility/SetPropertyUtility.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <array>

using namespace UITests;
using namespace UIScripts;
using VorlaEngineScripts::ColorScript;

namespace
{
// The listeners are static managed methods with no object to write to, so what they receive is
// kept in these globals. The fixture empties them before each test.
std::vector<ColorScript> gColors;
std::vector<float> gFloats;

void TakeColor(ColorScript c)
{
    gColors.push_back(c);
}

void TakeFloat(float f)
{
    gFloats.push_back(f);
}

// Both methods are static, which lets a delegate call them without a target object.
const DravikMethodDefinition kListenerMethods[] = {
    {"TakeColor", "System.Void", "VorlaEngine.Color", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&TakeColor>},
    {"TakeFloat", "System.Void", "System.Single", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&TakeFloat>},
};
// A script's own tween record: its first word is null, so read as a float
// tween it would have no target.
struct StepTween
{
    void* unused;
    float duration;
    float spare[3];
};

// Stores the percentage itself, so the float list shows how far the tween was driven: 1 means that
// its end was applied.
void StepTweenValue(StepTween*, float percentage)
{
    gFloats.push_back(percentage);
}
float StepTweenDuration(StepTween* self)
{
    return self->duration;
}
bool StepTweenIgnoreTimeScale(StepTween*)
{
    return false;
}
// Reporting a target keeps the runner going, although the record's first word is null.
bool StepTweenValidTarget(StepTween*)
{
    return true;
}

constexpr uint32_t kTweenMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// A runner made for this record finds these members through the tween interface, so names and
// signatures have to match it.
const DravikMethodDefinition kStepTweenMethods[] = {
    {"TweenValue", "System.Void", "System.Single", kTweenMember, DravikInstanceThunkFor<&StepTweenValue>},
    {"get_ignoreTimeScale", "System.Boolean", "", kTweenMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&StepTweenIgnoreTimeScale>},
    {"get_duration", "System.Single", "", kTweenMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&StepTweenDuration>},
    {"ValidTarget", "System.Boolean", "", kTweenMember, DravikInstanceThunkFor<&StepTweenValidTarget>},
};
const char* const kTweenInterfaces[] = {"VorlaEngine.UI.CoroutineTween.ITweenValue"};
// The listeners class holds no data, so its size is that of a bare object header. The tween record
// is a value type, so its size is that of the struct alone, without a header.
const DravikClassDefinition kClasses[] = {
    {"UITests", "TweenListeners", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
    {"UITests", "StepTween", "System.ValueType", kDravikClassPublic | kDravikClassSequentialLayout | kDravikClassSealed, sizeof(StepTween), {},
     kStepTweenMethods, {}, kTweenInterfaces},
};

// Builds a managed one-argument action for the given argument type that calls one of the static
// listeners. The first call also registers this file's classes, so a test that looks up StepTween
// has to call it beforehand.
DravikObject* Action(const char* argument, const char* method)
{
    // The comma runs EnsureUIClasses before the classes are added, and the static makes both
    // happen once.
    static const bool registered = (EnsureUIClasses(), dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses));
    (void)registered;
    DravikClass* argumentClass = dravik_class_from_type(dravik_type_from_name(argument, nullptr));
    DravikClass* actionClass =
        dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                             std::array<DravikClass*, 1>{argumentClass});
    // The target is null because the listener is static. The 1 is the number of parameters used to
    // find the method.
    return dravik_delegate_new(actionClass, nullptr, dravik_class_get_method_from_name(TestClass("TweenListeners"), method, 1));
}

// A vector of floats can be compared in one step, and gtest prints its values when the comparison
// fails.
std::vector<float> Channels(ColorScript c)
{
    return {c.r, c.g, c.b, c.a};
}

// Red, green and alpha all differ between the two ends, so every mode gives a different colour
// halfway. With all channels it is (0.5, 0.5, 0, 0.5).
ColorTweenScript RedToGreen(int32_t mode)
{
    ColorTweenScript tween{};
    tween.m_StartColor = {1, 0, 0, 1};
    tween.m_TargetColor = {0, 1, 0, 0};
    tween.m_TweenMode = mode;
    tween.m_Duration = 1.0f;
    ColorTweenAddOnChangedCallback(tween, Action("VorlaEngine.Color", "TakeColor"));
    return tween;
}

// The deletion system is set up before any object exists and cleaned up after the test, since
// tests here destroy their objects.
struct TweenTest : ::testing::Test
{
    void SetUp() override
    {
        InitializeBatchDelete();
        EnsureUIClasses();
        gColors.clear();
        gFloats.clear();
    }
    void TearDown() override { CleanupBatchDelete(); }
};

TEST_F(TweenTest, ModesKeepTheStartsOtherChannels)
{
    struct Case
    {
        int32_t mode;
        std::vector<float> atHalf;
    };
    // At one half, the colour mode keeps the start's alpha of 1, and the alpha mode keeps the
    // start's red of 1 and green of 0.
    for (const Case& c : {Case{kColorTweenAll, {0.5f, 0.5f, 0.0f, 0.5f}}, Case{kColorTweenRGB, {0.5f, 0.5f, 0.0f, 1.0f}},
                          Case{kColorTweenAlpha, {1.0f, 0.0f, 0.0f, 0.5f}}})
    {
        gColors.clear();
        ColorTweenScript tween = RedToGreen(c.mode);
        ColorTweenValue(tween, 0.5f);
        // A percentage of 7 lies beyond the end and is treated as 1, so green arrives at 1 and not
        // at 7. In alpha mode green is not touched and stays 0.
        ColorTweenValue(tween, 7.0f);
        ASSERT_EQ(gColors.size(), 2u);
        EXPECT_EQ(Channels(gColors[0]), c.atHalf) << c.mode;
        EXPECT_EQ(gColors[1].g, c.mode == kColorTweenAlpha ? 0.0f : 1.0f) << "clamped to the end";
    }
    // A tween without a callback has no one to tell, so the count stays at the two colours from
    // the last pass of the loop.
    ColorTweenScript silent{};
    ColorTweenValue(silent, 0.5f);
    EXPECT_EQ(gColors.size(), 2u);
}

TEST_F(TweenTest, AnInactiveContainerGetsTheEndValueAtOnceAndNoCoroutine)
{
    GameObject& go = NewUIObject("container");
    auto* container = reinterpret_cast<VorlaEngineScripts::MonoBehaviourScript*>(AddScript(go, TestClass("PlainBehaviour")));
    // The container is switched off before the start, because a coroutine cannot run on an
    // inactive object. The runner applies the end value once and keeps no tween.
    go.SetSelfActive(false);
    TweenRunnerScript* runner = NewColorTweenRunner();
    TweenRunnerInit(runner, container);
    TweenRunnerStartTween(runner, RedToGreen(kColorTweenAll));
    ASSERT_EQ(gColors.size(), 1u);
    EXPECT_EQ(Channels(gColors[0]), (std::vector<float>{0, 1, 0, 0}));
    EXPECT_EQ(runner->m_Tween, nullptr);
    DestroyNow(go);
}

TEST_F(TweenTest, AnActiveContainerRunsTheFirstStepAtOnce)
{
    GameObject& go = NewUIObject("container");
    auto* container = reinterpret_cast<VorlaEngineScripts::MonoBehaviourScript*>(AddScript(go, TestClass("PlainBehaviour")));
    TweenRunnerScript* runner = NewFloatTweenRunner();
    TweenRunnerInit(runner, container);
    FloatTweenScript tween{};
    tween.m_StartValue = 2.0f;
    tween.m_TargetValue = 4.0f;
    tween.m_Duration = 0.0f;
    FloatTweenAddOnChangedCallback(tween, Action("System.Single", "TakeFloat"));
    TweenRunnerStartTween(runner, tween);
    EXPECT_EQ(gFloats, (std::vector<float>{4.0f})) << "a zero duration ends inside the start";
    // The runner still holds its coroutine after the tween has reached its end. Stopping is what
    // clears the field.
    EXPECT_NE(runner->m_Tween, nullptr);
    TweenRunnerStopTween(runner);
    EXPECT_EQ(runner->m_Tween, nullptr);

    // This runner was never given a container, so it logs a message and applies no value. The
    // float count therefore stays at 1.
    TweenRunnerScript* orphan = NewFloatTweenRunner();
    LogCapture log;
    TweenRunnerStartTween(orphan, tween);
    EXPECT_TRUE(log.Contains("No container"));
    EXPECT_EQ(gFloats.size(), 1u);
    DestroyNow(go);
}

TEST_F(TweenTest, AScriptsOwnTweenRecordRunsThroughItsInterface)
{
    Action("System.Single", "TakeFloat");   // registers the test classes
    GameObject& go = NewUIObject("container");
    auto* container = reinterpret_cast<VorlaEngineScripts::MonoBehaviourScript*>(AddScript(go, TestClass("PlainBehaviour")));
    // The runner class is built for the script's own record type, so there is no ready-made native
    // tween type behind it.
    DravikClass* runnerClass = dravik_class_inflate(UIClassIn("VorlaEngine.UI.CoroutineTween", "TweenRunner`1"),
                                                    std::array<DravikClass*, 1>{TestClass("StepTween")});
    auto* runner = reinterpret_cast<TweenRunnerScript*>(dravik_object_new(runnerClass));
    TweenRunnerInit(runner, container);
    StepTween tween{nullptr, 0.0f, {}};
    // The record is a value type, so its address is passed.
    EXPECT_EQ(Call(runnerClass, "StartTween", runner, {&tween}).exception, nullptr);
    EXPECT_EQ(gFloats, (std::vector<float>{1.0f})) << "a zero duration applies the end inside the start";
    EXPECT_NE(runner->m_Tween, nullptr);

    // The runner still holds the coroutine from the first start. Starting again on the inactive
    // container must clear it as well as apply the end value.
    go.SetSelfActive(false);
    gFloats.clear();
    EXPECT_EQ(Call(runnerClass, "StartTween", runner, {&tween}).exception, nullptr);
    EXPECT_EQ(gFloats, (std::vector<float>{1.0f})) << "an inactive container jumps to the end";
    EXPECT_EQ(runner->m_Tween, nullptr);
    DestroyNow(go);
}

TEST_F(TweenTest, SettersStoreOnlyRealChanges)
{
    ColorScript color{1, 1, 1, 1};
    EXPECT_FALSE(SetColor(color, {1, 1, 1, 1}));
    // One differing channel is enough to count as a change, and the new colour is then stored.
    EXPECT_TRUE(SetColor(color, {1, 1, 1, 0.5f}));
    EXPECT_EQ(color.a, 0.5f);

    float value = 2.0f;
    EXPECT_FALSE(SetStruct(value, 2.0f));
    EXPECT_TRUE(SetStruct(value, 3.0f));
    int32_t number = 4;
    EXPECT_FALSE(SetStruct(number, 4));

    DravikObject* none = nullptr;
    EXPECT_FALSE(SetClass(none, static_cast<DravikObject*>(nullptr)));
    GameObject& go = NewUIObject("held");
    DravikObject* held = AddScript(go, TestClass("PlainBehaviour"));
    DravikObject* field = held;
    EXPECT_FALSE(SetClass(field, held));
    DestroyNow(go);
    // After the destruction the field still points to the script object, but that object compares
    // equal to null. Setting null is then no change, so the old pointer stays in place.
    EXPECT_FALSE(SetClass(field, static_cast<DravikObject*>(nullptr))) << "a destroyed object equals null";
    EXPECT_EQ(field, held);
    // The other way round it is a change: the field is a real null, and the pointer to the
    // destroyed object differs from it and is stored.
    EXPECT_TRUE(SetClass(none, held));
}
} // namespace
