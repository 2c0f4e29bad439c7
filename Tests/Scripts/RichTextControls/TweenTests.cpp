// The rich-text package's tweens on a real host behaviour, stepped by frames
// of the engine clock, and its set-if-changed setters.
#include "Scripts/RichText/Controls/Tweens.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/RichText/Controls/ControlTexts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/RichTextControls/ControlsTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace ControlsTests;
using namespace Scrivo;
using UITests::AddScript;
using UITests::Call;
using UITests::NewUIObject;
using UITests::Outcome;
using UITests::TestClass;
using VorlaEngineScripts::ColorScript;
using VorlaEngineScripts::MonoBehaviourScript;

namespace
{
// The delegates built by Action have no target object, so what they receive can only land in
// globals. SetUp empties all three lists, and a test that plays several tweens into one list
// clears it again between them.
std::vector<ColorScript> gColors;
std::vector<float> gFirst;
std::vector<float> gSecond;

void TakeColor(ColorScript c) { gColors.push_back(c); }
void TakeFirst(float f) { gFirst.push_back(f); }
void TakeSecond(float f) { gSecond.push_back(f); }

// A script's own record: its first word is null, so read as one of the
// package's records it would have no target.
struct StepTween
{
    void* unused;
    float duration;
    float spare[3];
};
// Passes the raw fraction on without mapping it to a range, so gFirst holds exactly what the
// runner computed. It shares that list with TakeFirst, so one test should not use both at a time.
void StepTweenValue(StepTween*, float percentage) { gFirst.push_back(percentage); }
float StepTweenDuration(StepTween* self) { return self->duration; }
bool StepTweenIgnoreTimeScale(StepTween*) { return true; }
// True whatever the record holds, so the null first word cannot make the runner drop the tween. A
// runner that looked at the record's memory instead of calling this would end at once.
bool StepTweenValidTarget(StepTween*) { return true; }

constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
// A method that implements an interface member has to be virtual. Final and new-slot are added
// because the record is a sealed value type that neither overrides these methods nor lets them be
// overridden.
constexpr uint32_t kTweenMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// Action finds these rows by name and a count of one parameter, so a row and the string a test
// passes must change together. The parameter type must also match the type argument given to
// Action.
const DravikMethodDefinition kListenerMethods[] = {
    {"TakeColor", "System.Void", "VorlaEngine.Color", kStatic, DravikThunkFor<&TakeColor>},
    {"TakeFirst", "System.Void", "System.Single", kStatic, DravikThunkFor<&TakeFirst>},
    {"TakeSecond", "System.Void", "System.Single", kStatic, DravikThunkFor<&TakeSecond>},
};
const DravikMethodDefinition kStepTweenMethods[] = {
    {"TweenValue", "System.Void", "System.Single", kTweenMember, DravikInstanceThunkFor<&StepTweenValue>},
    {"get_ignoreTimeScale", "System.Boolean", "", kTweenMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&StepTweenIgnoreTimeScale>},
    {"get_duration", "System.Single", "", kTweenMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&StepTweenDuration>},
    {"ValidTarget", "System.Boolean", "", kTweenMember, DravikInstanceThunkFor<&StepTweenValidTarget>},
};
const char* const kTweenInterfaces[] = {"Scrivo.ITweenValue"};
// The listener class has no instance fields, so its size is the bare object header. StepTween is a
// value type, so its size is that of the native struct and its layout is sequential.
const DravikClassDefinition kClasses[] = {
    {"RichTextControlsTests", "TweenListeners", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
    {"RichTextControlsTests", "StepTween", "System.ValueType", kDravikClassPublic | kDravikClassSequentialLayout | kDravikClassSealed,
     sizeof(StepTween), {}, kStepTweenMethods, {}, kTweenInterfaces},
};

// Closes the generic VorlaAction over the argument type and binds it to a static listener with a
// null target. The argument must name the listener's own parameter type, such as System.Single for
// TakeFirst. The classes are registered first because the listener is looked up among them.
DravikObject* Action(const char* argument, const char* method)
{
    EnsureControlClasses(kClasses);
    DravikClass* argumentClass = dravik_class_from_type(dravik_type_from_name(argument, nullptr));
    DravikClass* actionClass = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                                    std::array<DravikClass*, 1>{argumentClass});
    return dravik_delegate_new(actionClass, nullptr, dravik_class_get_method_from_name(ControlTestClass("TweenListeners"), method, 1));
}

// The tween follows the unscaled clock unless the last argument is false. Adding the callback is
// what gives the record a target; a record without one counts as having nothing to report to.
FloatTweenScript FloatTween(float from, float to, float duration, const char* listener, bool ignoreTimeScale = true)
{
    FloatTweenScript tween{};
    tween.m_StartValue = from;
    tween.m_TargetValue = to;
    tween.m_Duration = duration;
    tween.m_IgnoreTimeScale = ignoreTimeScale;
    FloatTweenAddOnChangedCallback(tween, Action("System.Single", listener));
    return tween;
}

// The order r, g, b, a is the one the expected values in the colour cases are written in.
std::vector<float> Channels(ColorScript c)
{
    return {c.r, c.g, c.b, c.a};
}

struct TweenTest : ControlsTest
{
    MonoBehaviourScript* host = nullptr;
    GameObject* hostObject = nullptr;

    void SetUp() override
    {
        ControlsTest::SetUp();
        EnsureControlClasses(kClasses);
        gColors.clear();
        gFirst.clear();
        gSecond.clear();
        hostObject = &NewUIObject("host", canvasObject);
        host = reinterpret_cast<MonoBehaviourScript*>(AddScript(*hostObject, TestClass("PlainBehaviour")));
    }
    // A runner can start coroutines only once it has a host. The test of a missing host therefore
    // makes its runner directly and skips this.
    TweenRunnerScript* Runner()
    {
        TweenRunnerScript* runner = NewFloatTweenRunner();
        TweenRunnerInit(runner, host);
        return runner;
    }
    // Frames until the runner's coroutine has reported its end (bounded).
    static bool Finished(TweenRunnerScript* runner)
    {
        // No coroutine counts as finished, which is the state after a stop or after a start on an
        // inactive host, so StepUntilDone then returns without stepping.
        if (runner->m_Tween == nullptr)
            return true;
        int32_t state = 0;
        // An ended coroutine stays in m_Tween, so the pointer alone cannot tell the end. The field
        // is looked up on the object's own class, which lets this work for a runner of another
        // record type too.
        dravik_field_get_value(runner->m_Tween, dravik_class_get_field_from_name(dravik_object_get_class(runner->m_Tween), "state"), &state);
        return state == 2;
    }
    static void StepUntilDone(TweenRunnerScript* runner, float unscaled = 1.0f / 60.0f, float scaled = 1.0f / 60.0f)
    {
        // 120 frames of 1/60 s are 2 s, far beyond the 0.15 s tweens. A tween that never ends
        // leaves the loop and fails the checks after it instead of hanging the run.
        for (int i = 0; i < 120 && !Finished(runner); ++i)
            Step(unscaled, scaled);
    }
};

TEST_F(TweenTest, AFloatTweenReportsOneFrameMoreEachFrameAndEndsExactlyOnTheTarget)
{
    // Unscaled frames of 1/60 s with the time scale at 0: only the unscaled clock moves.
    Step(1.0f / 60.0f, 0.0f);
    TweenRunnerScript* runner = Runner();
    // The first step runs inside this call and reads the delta of the frame stepped just before,
    // so the first report is (1/60) / 0.15 = 0.111. Starting without that frame would leave the
    // first value to whatever delta came earlier.
    TweenRunnerStartTween(runner, FloatTween(0.0f, 1.0f, 0.15f, "TakeFirst"));
    ASSERT_EQ(gFirst.size(), 1u) << "the first step runs within the start and already counts one frame";
    StepUntilDone(runner, 1.0f / 60.0f, 0.0f);

    // 0.15 s is nine frames of 1/60 s. Rounding in the summed time can cost one frame more, and
    // the closing report of the target comes on top, hence 9 to 11.
    ASSERT_GE(gFirst.size(), 9u);
    ASSERT_LE(gFirst.size(), 11u);
    EXPECT_EQ(gFirst.back(), 1.0f) << "exactly the target";
    for (size_t k = 0; k + 1 < gFirst.size(); ++k)
    {
        // For k = 0 this is 1/60/0.15 = 0.111 and for k = 8 it reaches 1; the cap covers the
        // reports after that. The last report is left out here because it is checked for equality
        // above.
        const double expected = std::min(1.0, (k + 1) / 60.0 / 0.15);   // 0.111, 0.222, ...
        EXPECT_NEAR(gFirst[k], expected, 1e-5) << "frame " << k + 1;
    }
    const size_t reported = gFirst.size();
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_EQ(gFirst.size(), reported) << "nothing after the end";

    // The same tween on scaled time does not move while the time scale is 0.
    Step(1.0f / 60.0f, 0.0f);
    TweenRunnerStartTween(runner, FloatTween(0.0f, 1.0f, 0.15f, "TakeSecond", false));
    for (int i = 0; i < 20; ++i)
        Step(1.0f / 60.0f, 0.0f);
    // One report from within the start and one from each of the 20 frames. The coroutine keeps
    // running and reporting while its clock stands still, so the values stay at 0.
    ASSERT_EQ(gSecond.size(), 21u);
    EXPECT_EQ(*std::max_element(gSecond.begin(), gSecond.end()), 0.0f);
    // The default frame moves scaled time again, and the same tween now runs to its target, so it
    // was held and not lost.
    StepUntilDone(runner);
    EXPECT_EQ(gSecond.back(), 1.0f);
}

TEST_F(TweenTest, TweenValueClampsTheFractionAndModesKeepTheStartsOtherChannels)
{
    FloatTweenScript twoToFour = FloatTween(2.0f, 4.0f, 1.0f, "TakeFirst");
    // 1.7 is clamped to 1 and gives 4, -1 is clamped to 0 and gives 2, and 0.25 gives 2 + 2 * 0.25
    // = 2.5.
    for (float p : {1.7f, -1.0f, 0.25f})
        FloatTweenValue(twoToFour, p);
    EXPECT_EQ(gFirst, (std::vector<float>{4.0f, 2.0f, 2.5f}));

    struct Case
    {
        int32_t mode;
        // The expected r, g, b, a at a fraction of one half. Cases that name no colours of their
        // own go from transparent red to opaque green.
        std::vector<float> atHalf;
        ColorScript from{1, 0, 0, 0};
        ColorScript to{0, 1, 0, 1};
    };
    // Every channel moving, so each one kept at the start shows.
    const ColorScript from{0.2f, 0.4f, 0.6f, 0.0f};
    const ColorScript to{1.0f, 1.0f, 1.0f, 1.0f};
    // With the second pair of colours, alpha mode keeps 0.2, 0.4, 0.6 and moves alpha from 0 to
    // 0.5. RGB mode gives (0.2 + 1) / 2 = 0.6, then 0.7 and 0.8, and keeps alpha at 0.
    for (const Case& c : {Case{kColorTweenAlpha, {1.0f, 0.0f, 0.0f, 0.5f}}, Case{kColorTweenRGB, {0.5f, 0.5f, 0.0f, 0.0f}},
                          Case{kColorTweenAll, {0.5f, 0.5f, 0.0f, 0.5f}}, Case{kColorTweenAlpha, {0.2f, 0.4f, 0.6f, 0.5f}, from, to},
                          Case{kColorTweenRGB, {0.6f, 0.7f, 0.8f, 0.0f}, from, to}})
    {
        gColors.clear();
        ColorTweenScript tween{};
        tween.m_StartColor = c.from;
        tween.m_TargetColor = c.to;
        tween.m_TweenMode = c.mode;
        tween.m_Duration = 1.0f;
        ColorTweenAddOnChangedCallback(tween, Action("VorlaEngine.Color", "TakeColor"));
        ColorTweenValue(tween, 0.5f);
        ASSERT_EQ(gColors.size(), 1u);
        const std::vector<float> got = Channels(gColors[0]);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], c.atHalf[k], 1e-6) << "mode " << c.mode << " channel " << k;
    }

    // Without a target event nothing is reported, and the coroutine ends at once.
    gFirst.clear();
    // The record has a duration but no callback was added, so the value call below has to cope
    // with a null target.
    FloatTweenScript silent{};
    silent.m_Duration = 0.15f;
    FloatTweenValue(silent, 0.5f);
    TweenRunnerScript* runner = Runner();
    TweenRunnerStartTween(runner, silent);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_TRUE(gFirst.empty());
    // The one colour is left from the last pass of the loop above, which empties the list before
    // each case.
    EXPECT_TRUE(gColors.size() == 1u);
}

TEST_F(TweenTest, ASecondTweenStopsTheFirstWithoutItsFinalValue)
{
    TweenRunnerScript* runner = Runner();
    Step();
    TweenRunnerStartTween(runner, FloatTween(0.0f, 1.0f, 0.15f, "TakeFirst"));
    Step();
    Step();
    const std::vector<float> firstSoFar = gFirst;
    // One report from within the start and one from each of the two frames.
    ASSERT_EQ(firstSoFar.size(), 3u);
    // The start stops the coroutine still held by this runner. The target is reported by a
    // coroutine that reaches its end, so the stopped one leaves its last value where it was.
    TweenRunnerStartTween(runner, FloatTween(10.0f, 20.0f, 0.15f, "TakeSecond"));
    StepUntilDone(runner);
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_EQ(gFirst, firstSoFar) << "the first reports nothing more, its target least of all";
    EXPECT_EQ(gSecond.back(), 20.0f);

    // The second tween has already ended, yet its coroutine is still held; a stop clears the
    // pointer in that case as well.
    TweenRunnerStopTween(runner);
    EXPECT_EQ(runner->m_Tween, nullptr);
}

TEST_F(TweenTest, AnInactiveHostGetsTheEndAtOnceAndAMissingHostOnlyAWarning)
{
    TweenRunnerScript* runner = Runner();
    // An inactive object cannot run coroutines. The start then hands over the target value
    // directly, so a listener still ends in the right state.
    hostObject->SetSelfActive(false);
    TweenRunnerStartTween(runner, FloatTween(2.0f, 4.0f, 0.15f, "TakeFirst"));
    EXPECT_EQ(gFirst, (std::vector<float>{4.0f}));
    EXPECT_EQ(runner->m_Tween, nullptr) << "no coroutine";
    hostObject->SetSelfActive(true);

    gFirst.clear();
    TweenRunnerStartTween(runner, FloatTween(2.0f, 4.0f, 0.0f, "TakeFirst"));
    EXPECT_EQ(gFirst, (std::vector<float>{4.0f})) << "a zero duration reports only the target, within the start";
    EXPECT_NE(runner->m_Tween, nullptr) << "the finished coroutine is kept until the next start or stop";

    gFirst.clear();
    // This runner never gets Init, so it has no host. Unlike the inactive host, it does not report
    // even the target. The log capture has to exist before the start, which is where the warning
    // is expected.
    TweenRunnerScript* orphan = NewFloatTweenRunner();
    LogCapture log;
    TweenRunnerStartTween(orphan, FloatTween(2.0f, 4.0f, 0.15f, "TakeFirst"));
    Step();
    EXPECT_TRUE(log.Contains(kTweenRunnerNoHostWarning));
    EXPECT_TRUE(gFirst.empty());
}

TEST_F(TweenTest, TheManagedRunnerPlaysAScriptsOwnRecordThroughItsInterface)
{
    // Closing the generic runner over a type the package does not know leaves it ITweenValue as
    // the way to reach the record. The float runner of the other tests does not cover that path.
    DravikClass* runnerClass =
        dravik_class_inflate(RichTextClass("TweenRunner`1"), std::array<DravikClass*, 1>{ControlTestClass("StepTween")});
    ASSERT_NE(runnerClass, nullptr);
    auto* runner = reinterpret_cast<TweenRunnerScript*>(dravik_object_new(runnerClass));
    EXPECT_EQ(Call(runnerClass, "Init", runner, {host}).exception, nullptr);
    Step();
    // 0.05 s is three frames of 1/60 s, so the fractions come in thirds.
    StepTween tween{nullptr, 0.05f, {}};
    // A value type argument is passed as the address of its data, while the host above, an object,
    // is passed as the reference itself.
    EXPECT_EQ(Call(runnerClass, "StartTween", runner, {&tween}).exception, nullptr);
    StepUntilDone(runner);
    ASSERT_GE(gFirst.size(), 4u);   // 1/3, 2/3, then clamped to 1 and the end
    EXPECT_NEAR(gFirst[0], 1.0f / 3.0f, 1e-5);
    EXPECT_NEAR(gFirst[1], 2.0f / 3.0f, 1e-5);
    EXPECT_EQ(gFirst.back(), 1.0f);

    // The static coroutine is only made, not started.
    gFirst.clear();
    // StartTween is what hands the coroutine to a host. Calling Start directly returns the
    // enumerator and nothing advances it, so the frame below reports nothing.
    Outcome made = Call(runnerClass, "Start", nullptr, {&tween});
    ASSERT_EQ(made.exception, nullptr);
    ASSERT_NE(made.result, nullptr);
    Step();
    EXPECT_TRUE(gFirst.empty());
}

TEST_F(TweenTest, SettersStoreOnlyRealChanges)
{
    float value = 1.0f;
    // The result tells whether the new value differed from the stored one, and the store happens
    // just in that case.
    EXPECT_FALSE(SetStruct(value, 1.0f));
    EXPECT_TRUE(SetStruct(value, 3.0f));
    EXPECT_EQ(value, 3.0f);
    bool flag = false;
    EXPECT_FALSE(SetStruct(flag, false));
    char16_t letter = u'a';
    EXPECT_TRUE(SetStruct(letter, u'b'));

    ColorScript color{1, 1, 1, 1};
    EXPECT_FALSE(SetColor(color, {1, 1, 1, 1}));
    // A difference in alpha alone must count as a change.
    EXPECT_TRUE(SetColor(color, {1, 1, 1, 0.5f}));
    EXPECT_EQ(color.a, 0.5f);

    struct Pair
    {
        int a, b;
        // Supplies the equality the setter goes by. The second call below differs in b alone, so
        // both members have to be compared.
        bool operator==(const Pair&) const = default;
    };
    Pair pair{1, 2};
    EXPECT_FALSE(SetEquatableStruct(pair, Pair{1, 2}));
    EXPECT_TRUE(SetEquatableStruct(pair, Pair{1, 3}));
    EXPECT_EQ(pair.b, 3);

    DravikObject* none = nullptr;
    // Null over null is no change. Below, null to an object is one, and the same object again is
    // not, since references are compared.
    EXPECT_FALSE(SetClass(none, static_cast<DravikObject*>(nullptr)));
    DravikObject* held = &host->base.base.base.header;
    EXPECT_TRUE(SetClass(none, held));
    EXPECT_EQ(none, held);
    EXPECT_FALSE(SetClass(none, held));

    // The managed SetColor writes through its reference.
    ColorScript managed{0, 0, 0, 0};
    ColorScript wanted{0, 0, 0, 1};
    // Both colours go in by address: the first is the reference parameter the method writes
    // through, the second the data of a value argument. The bool comes back boxed.
    Outcome changed = Call(RichTextClass("SetPropertyUtility"), "SetColor", nullptr, {&managed, &wanted});
    ASSERT_EQ(changed.exception, nullptr);
    EXPECT_TRUE(UIScripts::UnboxBool(changed.result));
    EXPECT_EQ(managed.a, 1.0f);

    CaretInfoScript caret{};
    int32_t index = 5;
    int32_t side = kCaretRight;
    // The constructor runs in place on the native struct, whose address serves as the instance, so
    // the fields can be read straight from it afterwards.
    ASSERT_EQ(Call(RichTextClass("CaretInfo"), ".ctor", &caret, {&index, &side}).exception, nullptr);
    EXPECT_EQ(caret.index, 5);
    EXPECT_EQ(caret.position, kCaretRight);
}
} // namespace
