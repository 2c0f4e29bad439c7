/*
 * Builds the canvas, widgets, listeners and pointer events that widget tests work on, and reads
 * back the colours and tweens that result. Managed scripts sit on native game objects, so the
 * helpers cross between the two sides through the runtime's class, field and delegate calls. SetUp
 * has to run first, because widgets and the event system hang under the canvas it makes. Listeners
 * write to the shared Events() log, which SetUp empties for each test. Time moves only when Frame
 * is called, which then runs the delayed calls.
 */
#include "Tests/Scripts/UI/WidgetTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <array>
#include <string>

namespace UITests
{
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
void ListenerClick(WidgetListener* self)
{
    Events().push_back(std::to_string(self->tag) + ":click");
    if (self->disableOnClick != nullptr)
        SetEnabled(self->disableOnClick, false);
}

void ListenerValue(WidgetListener* self, bool value)
{
    Events().push_back(std::to_string(self->tag) + (value ? ":true" : ":false"));
}

// These offsets, and the sizeof in kClasses, describe the native struct to the managed runtime; a
// field that managed code must see needs an entry here as well as in WidgetListener.
const DravikFieldDefinition kListenerFields[] = {
    {"tag", "System.Int32", offsetof(WidgetListener, tag)},
    {"disableOnClick", "VorlaEngine.Behaviour", offsetof(WidgetListener, disableOnClick)},
};
// ClickAction and ValueAction find these methods by name and parameter count (0 and 1), so a
// change here must be matched there.
const DravikMethodDefinition kListenerMethods[] = {
    {"Click", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&ListenerClick>},
    {"Value", "System.Void", "System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&ListenerValue>},
};
const DravikClassDefinition kClasses[] = {
    {"UITests", "WidgetListener", nullptr, kDravikClassPublic, sizeof(WidgetListener), kListenerFields, kListenerMethods},
};

DravikClass* ListenerClass()
{
    // The static initializer runs once per process, and the comma operator makes sure the UI
    // classes are in place before the listener class is added.
    static const bool added = (EnsureUIClasses(), dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses));
    (void)added;
    return TestClass("WidgetListener");
}
} // namespace

WidgetListener* NewListener(int32_t tag)
{
    auto* listener = reinterpret_cast<WidgetListener*>(dravik_object_new(ListenerClass()));
    listener->tag = tag;
    return listener;
}

DravikObject* ClickAction(WidgetListener* listener)
{
    DravikClass* action = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction", nullptr));
    return dravik_delegate_new(action, &listener->header, dravik_class_get_method_from_name(ListenerClass(), "Click", 0));
}

DravikObject* ValueAction(WidgetListener* listener)
{
    // The `1 names the open generic with one type parameter; it has to be inflated with
    // System.Boolean before a delegate of it can be made.
    DravikClass* action = dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                                               std::array<DravikClass*, 1>{dravik_class_from_type(dravik_type_from_name("System.Boolean", nullptr))});
    return dravik_delegate_new(action, &listener->header, dravik_class_get_method_from_name(ListenerClass(), "Value", 1));
}

void WidgetTest::SetUp()
{
    InitializeBatchDelete();
    EnsureUIClasses();
    Events().clear();
    canvasObject = &NewUIObject("canvas");
    ASSERT_NE(AddComponentUnchecked(*canvasObject, TypeOf<UI::Canvas>()), nullptr);
}

void WidgetTest::TearDown()
{
    DestroyNow(*canvasObject);
    // With the default step these frames advance the clock by 3/60 = 0.05 seconds, and their
    // delayed calls run while batch deletion is still initialized.
    for (int i = 0; i < 3; ++i)
        Frame();
    CleanupBatchDelete();
}

SelectableScript* WidgetTest::NewWidget(const char* className, const char* name, GameObject* parent)
{
    GameObject& go = NewUIObject(name, parent != nullptr ? parent : canvasObject);
    AddScript(go, TestClass("TestGraphic"));
    // UI classes take precedence; a name that UIClass does not find is looked up among the test
    // classes.
    DravikClass* klass = UIClass(className);
    return reinterpret_cast<SelectableScript*>(AddScript(go, klass != nullptr ? klass : TestClass(className)));
}

GameObject& WidgetTest::ObjectOf(void* component)
{
    // The cast from void* is unchecked: the argument must be a managed component script whose
    // m_CachedPtr holds its native component.
    auto* script = static_cast<ObjectScript*>(component);
    return *static_cast<Vorla::Component*>(script->m_CachedPtr)->GetGameObjectPtr();
}

EventSystemScript* WidgetTest::NewEventSystem()
{
    GameObject& go = NewUIObject("events", canvasObject);
    return reinterpret_cast<EventSystemScript*>(AddScript(go, UIClass("EventSystem")));
}

PointerEventDataScript* WidgetTest::Pointer(int32_t button, GameObjectScript* press)
{
    PointerEventDataScript* data = NewPointerEventData(EventSystemCurrent());
    data->button = button;
    data->m_PointerPress = press;
    return data;
}

ColorScript WidgetTest::Tint(SelectableScript* widget)
{
    const ColorRGBAf c = ObjectOf(widget).QueryComponent<UI::CanvasRenderer>()->GetColor();
    return {c.r, c.g, c.b, c.a};
}

bool WidgetTest::RunningTween(SelectableScript* widget, ColorScript& target, float& duration)
{
    if (widget->m_TargetGraphic == nullptr || widget->m_TargetGraphic->m_ColorTweenRunner->m_Tween == nullptr)
        return false;
    DravikObject* iterator = widget->m_TargetGraphic->m_ColorTweenRunner->m_Tween;
    DravikObject* boxed = nullptr;
    // The tween is read by field name from the coroutine's iterator as a boxed struct; unboxing
    // yields a pointer into that box, so the results are copied out.
    dravik_field_get_value(iterator, dravik_class_get_field_from_name(dravik_object_get_class(iterator), "tweenInfo"), &boxed);
    const auto* tween = static_cast<ColorTweenScript*>(dravik_object_unbox(boxed));
    target = tween->m_TargetColor;
    duration = tween->m_Duration;
    return true;
}

void WidgetTest::Frame(float seconds)
{
    TimeManager& time = GetTimeManager();
    time.frameCount += 1;
    // Both deltas get the same value, so no time scale applies: Frame(0.5f) adds 0.5 to curTime
    // and 1 to frameCount before any delayed call runs.
    time.activeClock.unscaledDeltaTime = seconds;
    time.activeClock.deltaTime = seconds;
    time.activeClock.curTime += seconds;
    GetDelayedCallManager().Update(DelayedCallManager::kDelayedFrame);
}

std::vector<float> Channels(ColorScript c)
{
    return {c.r, c.g, c.b, c.a};
}
} // namespace UITests
