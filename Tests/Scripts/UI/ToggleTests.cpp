// Toggles and toggle groups: the group rules with the order of the value
// events, moving between groups, the walk over the toggles that are on and
// the check mark's fade.
#include "Scripts/UI/Toggle.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Scripts/UI/WidgetTestSupport.h"

#include <vector>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Each toggle gets a numbered listener, so the shared event list shows which toggle raised a value
// and in what order. The rule tests compare that order as well as the final states.
struct ToggleTest : WidgetTest
{
    ToggleGroupScript* NewGroup(const char* name)
    {
        GameObject& go = NewUIObject(name, canvasObject);
        return reinterpret_cast<ToggleGroupScript*>(AddScript(go, UIClass("ToggleGroup")));
    }
    ToggleScript* NewToggle(int32_t tag, ToggleGroupScript* group, bool on)
    {
        // The number goes into both the object's name and its listener's events: toggle 2 is named
        // "toggle 2" and records "2:true" or "2:false".
        auto* toggle = reinterpret_cast<ToggleScript*>(NewWidget("Toggle", ("toggle " + std::to_string(tag)).c_str()));
        // The field is written directly rather than through ToggleSetIsOn, and the listener is
        // added last, so putting this toggle into its starting state records no event of its own.
        // Joining a group while on can still switch off a toggle that was made earlier and already
        // has its listener.
        toggle->m_IsOn = on;
        ToggleSetGroup(toggle, group);
        AddVorlaEventListener(toggle->onValueChanged, ValueAction(NewListener(tag)));
        return toggle;
    }
    static int32_t Count(ToggleGroupScript* group) { return dravik_list_count(group->m_Toggles); }
};

TEST_F(ToggleTest, TheGroupKeepsOneOnAndSwitchesThePreviousOffFirst)
{
    ToggleGroupScript* group = NewGroup("group");
    ToggleScript* a = NewToggle(1, group, true);
    ToggleScript* b = NewToggle(2, group, false);
    ASSERT_EQ(Count(group), 2);

    // The group does not allow switching off, so a click on the toggle that is already on cannot
    // turn it off.
    ToggleOnPointerClick(a, Pointer(0));
    EXPECT_TRUE(a->m_IsOn) << "the only toggle on stays on";
    EXPECT_EQ(JoinedEvents(), "1:true") << "and still raises its event";

    // The list is emptied before each step so that the next comparison sees the events of that
    // step alone.
    Events().clear();
    ToggleOnPointerClick(b, Pointer(0));
    EXPECT_FALSE(a->m_IsOn);
    EXPECT_TRUE(b->m_IsOn);
    EXPECT_EQ(JoinedEvents(), "1:false,2:true") << "the previous one raises false first";

    Events().clear();
    ToggleSetIsOn(b, true);
    EXPECT_EQ(JoinedEvents(), "") << "the same value raises nothing";
    ToggleOnPointerClick(a, Pointer(1));
    EXPECT_EQ(JoinedEvents(), "") << "a right click";

    // By now b is the one that is on. Toggle a is already off, so it raises nothing and the list
    // holds just "2:false".
    ToggleGroupSetAllTogglesOff(group);
    EXPECT_FALSE(a->m_IsOn);
    EXPECT_FALSE(b->m_IsOn);
    EXPECT_FALSE(group->m_AllowSwitchOff) << "switching off is allowed only while it runs";
    EXPECT_EQ(JoinedEvents(), "2:false");
}

TEST_F(ToggleTest, ActiveTogglesLooksAtEachToggleWhenTheWalkReachesIt)
{
    ToggleGroupScript* group = NewGroup("group");
    ToggleScript* a = NewToggle(1, group, true);
    ToggleScript* b = NewToggle(2, group, false);
    ToggleScript* c = NewToggle(3, group, false);
    // The sequence is requested once, while a is the one that is on. The walks below reuse this
    // object, so a result collected at the time of the call would show a rather than c.
    DravikObject* active = Call(UIClass("ToggleGroup"), "ActiveToggles", group).result;
    ASSERT_NE(active, nullptr);
    // MoveNext comes back as a boxed bool. A null result, which a failed call leaves, counts as
    // the end and so cannot keep the loop running.
    auto step = [](DravikObject* walk) {
        DravikObject* more = Call(dravik_object_get_class(walk), "MoveNext", walk).result;
        return more != nullptr && *static_cast<bool*>(dravik_object_unbox(more));
    };
    auto walkAll = [&] {
        // A new enumerator is taken for each walk, which makes the second walk start again from
        // the group's first toggle.
        DravikObject* walk = Call(dravik_object_get_class(active), "GetEnumerator", active).result;
        std::vector<void*> seen;
        while (walk != nullptr && step(walk))
            seen.push_back(Call(dravik_object_get_class(walk), "get_Current", walk).result);
        return seen;
    };

    // Turning c on through the setter notifies the group, which switches a off, so the walk finds
    // c alone.
    ToggleSetIsOn(c, true);
    EXPECT_EQ(walkAll(), (std::vector<void*>{c})) << "made before the change, walked after it";
    // Writing the field goes round the group rule and leaves a and c on together. Two toggles on
    // at once are needed to check the order of the walk.
    a->m_IsOn = true;
    EXPECT_EQ(walkAll(), (std::vector<void*>{a, c})) << "in the group's order, and again on a second walk";

    DravikObject* walk = Call(dravik_object_get_class(active), "GetEnumerator", active).result;
    ASSERT_TRUE(step(walk));
    // The walk stands on a at this point. With b off all along and c switched off now, the next
    // step finds nothing more.
    c->m_IsOn = false;
    EXPECT_FALSE(step(walk)) << "switched off before the walk got to it";
    (void)b;
}

TEST_F(ToggleTest, MovingToAnotherGroupSwitchesItsOthersOff)
{
    ToggleGroupScript* first = NewGroup("first");
    ToggleGroupScript* second = NewGroup("second");
    ToggleScript* mover = NewToggle(1, first, true);
    ToggleScript* resident = NewToggle(2, second, true);
    Events().clear();
    // The toggle that moves in while on wins: resident is switched off and raises "2:false", while
    // mover keeps its value and raises nothing.
    ToggleSetGroup(mover, second);
    EXPECT_EQ(Count(first), 0);
    EXPECT_EQ(Count(second), 2);
    EXPECT_TRUE(mover->m_IsOn);
    EXPECT_FALSE(resident->m_IsOn);
    EXPECT_EQ(JoinedEvents(), "2:false");

    SetEnabled(&mover->base.base.base.base, false);
    EXPECT_EQ(Count(second), 1) << "a disabled toggle leaves the list";
    EXPECT_EQ(mover->m_Group, second) << "but keeps its group";
    // Mover is out of the group's list while disabled, so turning resident on does not reach it
    // and both end up on.
    ToggleSetIsOn(resident, true);
    EXPECT_TRUE(mover->m_IsOn) << "the group knows only its enabled toggles";
    // Turning resident on raised its own event. It is dropped here so that the empty list below
    // speaks for the enabling alone.
    Events().clear();
    SetEnabled(&mover->base.base.base.base, true);
    EXPECT_TRUE(mover->m_IsOn && resident->m_IsOn) << "enabling does not notify the group";
    EXPECT_EQ(JoinedEvents(), "");

    // Mover belongs to second by now, so first refuses to act for it. Call returns the exception
    // in the outcome, where its class can be compared.
    Outcome refused = Call(UIClass("ToggleGroup"), "NotifyToggleOn", first, {mover});
    EXPECT_EQ(refused.ExceptionClass(), "System.ArgumentException");
}

TEST_F(ToggleTest, TheCheckMarkFadesOverATenthOrJumps)
{
    ToggleScript* toggle = NewToggle(1, nullptr, false);
    GameObject& check = NewUIObject("check", &ObjectOf(toggle));
    toggle->graphic = reinterpret_cast<GraphicScript*>(AddScript(check, TestClass("TestGraphic")));
    auto alpha = [&] { return check.QueryComponent<UI::CanvasRenderer>()->GetColor().a; };
    Frame(0.0f);
    ToggleSetIsOn(toggle, true);
    // Two frames of one second each go far beyond the tenth of a second that the fade lasts, so
    // the alpha has settled at exactly 1.
    Frame(1.0f);
    Frame(1.0f);
    EXPECT_EQ(alpha(), 1.0f);
    Frame(0.0f);
    ToggleSetIsOn(toggle, false);
    EXPECT_EQ(alpha(), 1.0f) << "a fade starts from the current alpha";
    // Half of the 0.1 second fade has passed, so the alpha is about 0.5. The next frame brings the
    // total to 0.11, past the end, and the alpha is then exactly 0.
    Frame(0.05f);
    EXPECT_NEAR(alpha(), 0.5f, 1e-5f);
    Frame(0.06f);
    EXPECT_EQ(alpha(), 0.0f);

    toggle->toggleTransition = kToggleTransitionNone;
    ToggleSetIsOn(toggle, true);
    EXPECT_EQ(alpha(), 1.0f) << "without a transition it jumps";
}

TEST_F(ToggleTest, ACheckMarkDestroyedUnderTheToggleIsNoneAndFadesNothing)
{
    ToggleScript* toggle = NewToggle(1, nullptr, false);
    GameObject& check = NewUIObject("check", &ObjectOf(toggle));
    toggle->graphic = reinterpret_cast<GraphicScript*>(AddScript(check, TestClass("TestGraphic")));
    auto alpha = [&] { return check.QueryComponent<UI::CanvasRenderer>()->GetColor().a; };
    // Without a transition the alpha is 1 straight after the set, so no frame has to run before
    // the graphic is destroyed.
    toggle->toggleTransition = kToggleTransitionNone;
    ToggleSetIsOn(toggle, true);
    ASSERT_EQ(alpha(), 1.0f);
    // This destroys the native graphic component but not its game object. The toggle's field still
    // points to the script object, and the renderer stays behind so that its alpha can be read.
    DestroyObjectHighLevel(reinterpret_cast<ObjectScript*>(toggle->graphic)->m_CachedPtr);
    Events().clear();
    bool off = false;
    // The setter is reached through Call so that an exception from the destroyed graphic would
    // land in the outcome and be reported. The bool is passed by address.
    const Outcome turnedOff = Call(UIClass("Toggle"), "set_isOn", toggle, {&off});
    EXPECT_EQ(turnedOff.exception, nullptr) << turnedOff.ExceptionClass();
    EXPECT_FALSE(toggle->m_IsOn) << "the value still changes";
    EXPECT_EQ(JoinedEvents(), "1:false");
    EXPECT_EQ(alpha(), 1.0f) << "the renderer left behind is not faded";
}
} // namespace
