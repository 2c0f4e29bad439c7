/*
 * Supplies script classes written in native code that stand in for event handlers, input and
 * raycasters in the event tests. Their behaviour is steered through global state: recorders append
 * what they receive to one list, the fake input answers from one settings struct, and the fixed
 * raycaster tests the pointer against one list of rectangles. Tests reach that state through the
 * accessors at the end and have to reset it themselves. The classes are added to the runtime on
 * the first lookup through RecorderClass, so a lookup has to go through it before any of them is
 * used.
 */
#include "Tests/Scripts/UI/Events/EventTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/UI/Events/BaseInputModule.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <algorithm>

namespace UITests
{
namespace
{
using namespace VorlaEngineScripts;

std::vector<std::string> gRecorded;
FakeInputState gInput;
std::vector<FixedHit> gHits;

// Instantiated once per event name, because a handler is told only which object and data it gets,
// not which event it serves. The order of the steps matters: the entry is written first, so a
// recorder that throws has still been recorded.
template<const char* Name>
void Record(EventRecorderScript* self, UIScripts::BaseEventDataScript* eventData)
{
    gRecorded.push_back(dravik_string_to_utf8(GetName(&GetGameObject(&self->base.base.base)->base)) + ":" + Name);
    // Marks the data as used, which works for any event data because only its common base is
    // touched.
    if (self->useEvents)
        UIScripts::EventDataUse(&eventData->base);
    if (self->throws)
        dravik_raise_exception(dravik_get_exception_invalid_operation("handler failed"));
    // Makes a nested selection from inside the Select event, handing on the data it was called
    // with. The name is compared by content, so the other instantiations skip this step.
    if (std::string_view(Name) == "Select" && self->selectOnSelect != nullptr)
        UIScripts::EventSystemSetSelectedGameObject(eventData->m_EventSystem, self->selectOnSelect, eventData);
}

// A string literal cannot be a template argument, but a named array with static storage can.
// VORLA_EVENT_NAME(Drag) defines kDrag holding "Drag".
#define VORLA_EVENT_NAME(name) constexpr char k##name[] = #name;
VORLA_EVENT_NAME(PointerEnter)
VORLA_EVENT_NAME(PointerExit)
VORLA_EVENT_NAME(PointerDown)
VORLA_EVENT_NAME(PointerUp)
VORLA_EVENT_NAME(PointerClick)
VORLA_EVENT_NAME(InitializePotentialDrag)
VORLA_EVENT_NAME(BeginDrag)
VORLA_EVENT_NAME(Drag)
VORLA_EVENT_NAME(EndDrag)
VORLA_EVENT_NAME(Drop)
VORLA_EVENT_NAME(Scroll)
VORLA_EVENT_NAME(UpdateSelected)
VORLA_EVENT_NAME(Select)
VORLA_EVENT_NAME(Deselect)
VORLA_EVENT_NAME(Move)
VORLA_EVENT_NAME(Submit)
VORLA_EVENT_NAME(Cancel)
#undef VORLA_EVENT_NAME

constexpr uint32_t kMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// VORLA_HANDLER(Drag, "PointerEventData") describes OnDrag, taking VorlaEngine.UI.PointerEventData
// and running Record<kDrag>. The data argument must be a literal, since it is joined to the
// namespace by the compiler.
#define VORLA_HANDLER(name, data) {"On" #name, "System.Void", "VorlaEngine.UI." data, kMember, DravikInstanceThunkFor<&Record<k##name>>}
// All recorder classes share this table, including methods for events they do not handle. What
// they receive is decided by their interface lists below.
const DravikMethodDefinition kMethods[] = {
    VORLA_HANDLER(PointerEnter, "PointerEventData"),
    VORLA_HANDLER(PointerExit, "PointerEventData"),
    VORLA_HANDLER(PointerDown, "PointerEventData"),
    VORLA_HANDLER(PointerUp, "PointerEventData"),
    VORLA_HANDLER(PointerClick, "PointerEventData"),
    VORLA_HANDLER(InitializePotentialDrag, "PointerEventData"),
    VORLA_HANDLER(BeginDrag, "PointerEventData"),
    VORLA_HANDLER(Drag, "PointerEventData"),
    VORLA_HANDLER(EndDrag, "PointerEventData"),
    VORLA_HANDLER(Drop, "PointerEventData"),
    VORLA_HANDLER(Scroll, "PointerEventData"),
    VORLA_HANDLER(UpdateSelected, "BaseEventData"),
    VORLA_HANDLER(Select, "BaseEventData"),
    VORLA_HANDLER(Deselect, "BaseEventData"),
    VORLA_HANDLER(Move, "AxisEventData"),
    VORLA_HANDLER(Submit, "BaseEventData"),
    VORLA_HANDLER(Cancel, "BaseEventData"),
};
#undef VORLA_HANDLER

const DravikFieldDefinition kFields[] = {
    {"throws", "System.Boolean", offsetof(EventRecorderScript, throws)},
    {"selectOnSelect", "VorlaEngine.GameObject", offsetof(EventRecorderScript, selectOnSelect)},
    {"useEvents", "System.Boolean", offsetof(EventRecorderScript, useEvents)},
};

// VORLA_I(Drag) becomes "VorlaEngine.UI.IDragHandler".
#define VORLA_I(name) "VorlaEngine.UI.I" #name "Handler"
const char* const kAll[] = {
    VORLA_I(PointerEnter), VORLA_I(PointerExit), VORLA_I(PointerDown),    VORLA_I(PointerUp),      VORLA_I(PointerClick),
    VORLA_I(InitializePotentialDrag),            VORLA_I(BeginDrag),      VORLA_I(Drag),           VORLA_I(EndDrag),
    VORLA_I(Drop),         VORLA_I(Scroll),      VORLA_I(UpdateSelected), VORLA_I(Select),         VORLA_I(Deselect),
    VORLA_I(Move),         VORLA_I(Submit),      VORLA_I(Cancel),
};
// Has no drag, drop, scroll or hover interfaces, so a search for a handler of those events passes
// over an object that carries only this recorder.
const char* const kClickSet[] = {VORLA_I(PointerDown), VORLA_I(PointerUp), VORLA_I(PointerClick), VORLA_I(UpdateSelected), VORLA_I(Select),
                              VORLA_I(Deselect),    VORLA_I(Move),      VORLA_I(Submit),       VORLA_I(Cancel)};
// Scroll is grouped with the drag events, while Drop has a class of its own so that source and
// target of a drag can be told apart.
const char* const kDragSet[] = {VORLA_I(InitializePotentialDrag), VORLA_I(BeginDrag), VORLA_I(Drag), VORLA_I(EndDrag), VORLA_I(Scroll)};
const char* const kDropSet[] = {VORLA_I(Drop)};
const char* const kHoverSet[] = {VORLA_I(PointerEnter), VORLA_I(PointerExit)};
#undef VORLA_I

// ---- FakeInput ----

bool MousePresent(DravikObject*) { return gInput.mousePresent; }
// Three buttons are stored. Any other number, negative ones included, reads as not pressed instead
// of running past the array.
bool ButtonDown(DravikObject*, int32_t b) { return b >= 0 && b < 3 && gInput.buttonDown[b]; }
bool ButtonUp(DravikObject*, int32_t b) { return b >= 0 && b < 3 && gInput.buttonUp[b]; }
bool Button(DravikObject*, int32_t b) { return b >= 0 && b < 3 && gInput.buttonHeld[b]; }
Vector2Script MousePosition(DravikObject*) { return gInput.mousePosition; }
Vector2Script ScrollDelta(DravikObject*) { return gInput.scrollDelta; }
bool TouchSupported(DravikObject*) { return gInput.touchSupported; }
int32_t TouchCount(DravikObject*) { return static_cast<int32_t>(gInput.touches.size()); }
// The at call checks the index. A negative one turns into a huge unsigned value and is rejected as
// well.
TouchScript GetTouch(DravikObject*, int32_t i) { return gInput.touches.at(static_cast<size_t>(i)); }

float AxisRaw(DravikObject*, DravikString* name)
{
    const std::string axis = dravik_string_to_utf8(name);
    // An axis with any other name reads as centred.
    return axis == "Horizontal" ? gInput.horizontal : (axis == "Vertical" ? gInput.vertical : 0.0f);
}

bool NamedButtonDown(DravikObject*, DravikString* name)
{
    const std::string button = dravik_string_to_utf8(name);
    // Names have to match exactly, including case.
    return std::find(gInput.namedButtonsDown.begin(), gInput.namedButtonsDown.end(), button) != gInput.namedButtonsDown.end();
}

constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kAccessorOverride = kOverride | kDravikMethodSpecialName;
// Names and signatures must equal those of the base class, or the entry would not replace the
// base's method and real input would be read.
const DravikMethodDefinition kInputMethods[] = {
    {"get_mousePresent", "System.Boolean", "", kAccessorOverride, DravikInstanceThunkFor<&MousePresent>},
    {"GetMouseButtonDown", "System.Boolean", "System.Int32", kOverride, DravikInstanceThunkFor<&ButtonDown>},
    {"GetMouseButtonUp", "System.Boolean", "System.Int32", kOverride, DravikInstanceThunkFor<&ButtonUp>},
    {"GetMouseButton", "System.Boolean", "System.Int32", kOverride, DravikInstanceThunkFor<&Button>},
    {"get_mousePosition", "VorlaEngine.Vector2", "", kAccessorOverride, DravikInstanceThunkFor<&MousePosition>},
    {"get_mouseScrollDelta", "VorlaEngine.Vector2", "", kAccessorOverride, DravikInstanceThunkFor<&ScrollDelta>},
    {"get_touchSupported", "System.Boolean", "", kAccessorOverride, DravikInstanceThunkFor<&TouchSupported>},
    {"get_touchCount", "System.Int32", "", kAccessorOverride, DravikInstanceThunkFor<&TouchCount>},
    {"GetTouch", "VorlaEngine.Touch", "System.Int32", kOverride, DravikInstanceThunkFor<&GetTouch>},
    {"GetAxisRaw", "System.Single", "System.String", kOverride, DravikInstanceThunkFor<&AxisRaw>},
    {"GetButtonDown", "System.Boolean", "System.String", kOverride, DravikInstanceThunkFor<&NamedButtonDown>},
};

// ---- FixedRaycaster ----

void FixedRaycast(DravikObject* self, UIScripts::PointerEventDataScript* eventData, DravikObject* results)
{
    for (const FixedHit& hit : gHits)
    {
        const VorlaEngineScripts::Vector2Script p = eventData->position;
        // The edges belong to the rectangle: with 0 to 10 on both axes, (10, 10) is a hit and
        // (10.5, 10) is not.
        if (p.x < hit.left || p.x > hit.right || p.y < hit.bottom || p.y > hit.top)
            continue;
        // Sorting order, depth and distance stay zero, so hits of this raycaster are told apart by
        // index alone.
        UIScripts::RaycastResultScript result{};
        result.m_GameObject = hit.gameObject;
        result.module = reinterpret_cast<UIScripts::BaseRaycasterScript*>(self);
        // The count before adding serves as the index. It goes on from what other raycasters have
        // put into the same list: with two results present, the next gets 2.
        result.index = static_cast<float>(dravik_list_count(results));
        result.screenPosition = p;
        dravik_list_add(results, &result);
    }
}

// No camera means that hits of this raycaster have no camera depth to be sorted by.
DravikObject* NoCamera(DravikObject*)
{
    return nullptr;
}

const DravikMethodDefinition kRaycasterMethods[] = {
    {"Raycast", "System.Void", "VorlaEngine.UI.PointerEventData,System.Collections.Generic.List`1<VorlaEngine.UI.RaycastResult>", kOverride,
     DravikInstanceThunkFor<&FixedRaycast>},
    {"get_eventCamera", "VorlaEngine.Camera", "", kAccessorOverride, DravikInstanceThunkFor<&NoCamera>},
};

#define VORLA_RECORDER(name, interfaces)                                                                                                    \
    {"UITests", name, "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(EventRecorderScript), kFields, kMethods, {}, interfaces}
// The last two classes add no members and keep their state in the globals, so the plain
// MonoBehaviour size is enough for them.
const DravikClassDefinition kClasses[] = {
    VORLA_RECORDER("EventRecorder", kAll),
    VORLA_RECORDER("ClickRecorder", kClickSet),
    VORLA_RECORDER("DragRecorder", kDragSet),
    VORLA_RECORDER("DropRecorder", kDropSet),
    VORLA_RECORDER("HoverRecorder", kHoverSet),
    {"UITests", "FakeInput", "VorlaEngine.UI.BaseInput", kDravikClassPublic, sizeof(VorlaEngineScripts::MonoBehaviourScript), {}, kInputMethods},
    {"UITests", "FixedRaycaster", "VorlaEngine.UI.BaseRaycaster", kDravikClassPublic, sizeof(VorlaEngineScripts::MonoBehaviourScript), {},
     kRaycasterMethods},
};
#undef VORLA_RECORDER
} // namespace

// Hands out the list itself, not a copy, so that tests can clear it between steps.
std::vector<std::string>& RecordedEvents()
{
    return gRecorded;
}

// Joins the entries in order of arrival, as in "a:Deselect,b:Select"; an empty record gives an
// empty string.
std::string RecordedText()
{
    std::string out;
    for (const std::string& e : gRecorded)
        out += (out.empty() ? "" : ",") + e;
    return out;
}

DravikClass* RecorderClass(const char* name)
{
    // Runs on the first call only. The UI classes must exist before the classes here are added, as
    // those name them as bases and interfaces.
    static const bool added = [] {
        EnsureUIClasses();
        return dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses);
    }();
    (void)added;
    return TestClass(name);
}

DravikClass* EventRecorderClass()
{
    return RecorderClass("EventRecorder");
}

EventRecorderScript* AddRecorder(GameObject& gameObject, const char* className)
{
    return reinterpret_cast<EventRecorderScript*>(AddScript(gameObject, RecorderClass(className)));
}

// Returns the script-side object of the engine object, which is the form that the event functions
// take and that results are compared with.
GameObjectScript* ScriptObject(GameObject& gameObject)
{
    return reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&gameObject));
}

// Settings stay in force for the whole process until they are changed, so a test that presses a
// button also has to release it.
FakeInputState& FakeInput()
{
    return gInput;
}

// The fake input is a component of the given object and lives only as long as that object does.
void UseFakeInput(UIScripts::BaseInputModuleScript* module, GameObject& gameObject)
{
    module->m_DefaultInput = reinterpret_cast<UIScripts::BaseInputScript*>(AddScript(gameObject, RecorderClass("FakeInput")));
}

// Raw and current position are equal, and the members not named here are zero.
TouchScript MakeTouch(int32_t fingerId, float x, float y, int32_t phase, int32_t type)
{
    TouchScript touch{};
    touch.m_FingerId = fingerId;
    touch.m_Position = {x, y};
    touch.m_RawPosition = {x, y};
    touch.m_Phase = phase;
    touch.m_Type = type;
    return touch;
}

std::vector<FixedHit>& FixedHits()
{
    return gHits;
}

DravikClass* FixedRaycasterClass()
{
    return RecorderClass("FixedRaycaster");
}
} // namespace UITests
