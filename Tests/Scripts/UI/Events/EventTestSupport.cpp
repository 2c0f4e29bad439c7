#include "Tests/Scripts/UI/Events/EventTestSupport.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Tests/Scripts/UI/UITestSupport.h"

namespace UITests
{
namespace
{
using namespace VorlaEngineScripts;

std::vector<std::string> gRecorded;

template<const char* Name>
void Record(EventRecorderScript* self, UIScripts::BaseEventDataScript* eventData)
{
    gRecorded.push_back(dravik_string_to_utf8(GetName(&GetGameObject(&self->base.base.base)->base)) + ":" + Name);
    if (self->useEvents)
        UIScripts::EventDataUse(&eventData->base);
    if (self->throws)
        dravik_raise_exception(dravik_get_exception_invalid_operation("handler failed"));
    if (std::string_view(Name) == "Select" && self->selectOnSelect != nullptr)
        UIScripts::EventSystemSetSelectedGameObject(eventData->m_EventSystem, self->selectOnSelect, eventData);
}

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
#define VORLA_HANDLER(name, data) {"On" #name, "System.Void", "VorlaEngine.UI." data, kMember, DravikInstanceThunkFor<&Record<k##name>>}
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

const char* const kInterfaces[] = {
    "VorlaEngine.UI.IPointerEnterHandler", "VorlaEngine.UI.IPointerExitHandler",   "VorlaEngine.UI.IPointerDownHandler",
    "VorlaEngine.UI.IPointerUpHandler",    "VorlaEngine.UI.IPointerClickHandler",  "VorlaEngine.UI.IInitializePotentialDragHandler",
    "VorlaEngine.UI.IBeginDragHandler",    "VorlaEngine.UI.IDragHandler",          "VorlaEngine.UI.IEndDragHandler",
    "VorlaEngine.UI.IDropHandler",         "VorlaEngine.UI.IScrollHandler",        "VorlaEngine.UI.IUpdateSelectedHandler",
    "VorlaEngine.UI.ISelectHandler",       "VorlaEngine.UI.IDeselectHandler",      "VorlaEngine.UI.IMoveHandler",
    "VorlaEngine.UI.ISubmitHandler",       "VorlaEngine.UI.ICancelHandler",
};

const DravikClassDefinition kClasses[] = {
    {"UITests", "EventRecorder", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(EventRecorderScript), kFields, kMethods, {}, kInterfaces},
};
} // namespace

std::vector<std::string>& RecordedEvents()
{
    return gRecorded;
}

std::string RecordedText()
{
    std::string out;
    for (const std::string& e : gRecorded)
        out += (out.empty() ? "" : ",") + e;
    return out;
}

DravikClass* EventRecorderClass()
{
    static const bool added = [] {
        EnsureUIClasses();
        return dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses);
    }();
    (void)added;
    return TestClass("EventRecorder");
}

EventRecorderScript* AddRecorder(GameObject& gameObject)
{
    return reinterpret_cast<EventRecorderScript*>(AddScript(gameObject, EventRecorderClass()));
}

GameObjectScript* ScriptObject(GameObject& gameObject)
{
    return reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&gameObject));
}
} // namespace UITests
