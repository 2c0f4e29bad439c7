/*
 * Lets one component answer UI events through a list of entries, each pairing an event type with a
 * callback. The managed handler methods are all instances of one template, which passes its fixed
 * type number to Dispatch, and Dispatch runs the entries that match. The list is reached through
 * EventTriggerTriggers, which creates it on demand, so an unset list acts as an empty one. The
 * tables describe the component, its two nested classes and the type enum to the script runtime.
 */
#include "Scripts/UI/Events/EventTrigger.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/UI/Events/EventLists.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// The slash names a class nested in EventTrigger. The lookup happens once, on the first call.
DravikClass* EntryClass()
{
    static DravikClass* const klass = UIClass("EventTrigger/Entry");
    return klass;
}

void ConstructEvent(VorlaEventScript* self)
{
    ConstructVorlaEvent(self);
}

// A new entry starts as a click entry with an event of its own, so listeners can be added without
// a null check.
void ConstructEntry(EventTriggerEntryScript* self)
{
    self->eventID = kTriggerPointerClick;
    self->callback = reinterpret_cast<VorlaEventScript*>(dravik_object_new(UIClass("EventTrigger/TriggerEvent")));
    // Allocation and construction are separate steps, so the event is constructed explicitly
    // before anyone uses it.
    ConstructVorlaEvent(self->callback);
}

// Leaves the list unset; EventTriggerTriggers makes it when first asked.
void Construct(EventTriggerScript*) {}

// Takes the caller's list itself, not a copy. Setting null is allowed: the next read creates a new
// empty list.
void SetTriggers(EventTriggerScript* self, DravikObject* value)
{
    self->m_Delegates = value;
}

// Every entry of the type runs, in list order.
void Dispatch(EventTriggerScript* self, int32_t id, BaseEventDataScript* eventData)
{
    DravikObject* entries = EventTriggerTriggers(self);
    // The count is read anew on each pass, so a matching entry that a callback appends still runs
    // in this dispatch. A callback that replaces the whole list doesn't affect this loop, which
    // keeps the one it started with.
    for (int32_t i = 0; i < dravik_list_count(entries); ++i)
    {
        auto* entry = reinterpret_cast<EventTriggerEntryScript*>(ReferenceAt(entries, i));
        // Empty slots and entries without a callback are passed over, so a partly filled list does
        // no harm. With id 4, only entries whose eventID is 4 run.
        if (entry == nullptr || entry->eventID != id || entry->callback == nullptr)
            continue;
        // Callbacks take one argument, and all matching entries get the same payload object, so
        // what one changes in it the next one sees.
        void* arguments[] = {eventData};
        InvokeVorlaEvent(entry->callback, arguments);
    }
}

// Each type gets its own function, whose address the method table can hold. Taking the base
// payload works for pointer and axis events too, because their structs start with it.
template<EventTriggerType Type>
void On(EventTriggerScript* self, BaseEventDataScript* eventData)
{
    Dispatch(self, Type, eventData);
}

constexpr uint32_t kMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr const char* kEntryList = "System.Collections.Generic.List`1<VorlaEngine.UI.EventTrigger/Entry>";

// Derives both names from one word: PointerEnter becomes the managed method OnPointerEnter and the
// constant kTriggerPointerEnter. The second argument is only the payload type in the managed
// signature.
#define VORLA_TRIGGER(name, data) {"On" #name, "System.Void", "VorlaEngine.UI." data, kMember, DravikInstanceThunkFor<&On<kTrigger##name>>}
const DravikMethodDefinition kTriggerMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_triggers", kEntryList, "", kAccessor, DravikInstanceThunkFor<&EventTriggerTriggers>},
    {"set_triggers", "System.Void", kEntryList, kAccessor, DravikInstanceThunkFor<&SetTriggers>},
    VORLA_TRIGGER(PointerEnter, "PointerEventData"),
    VORLA_TRIGGER(PointerExit, "PointerEventData"),
    VORLA_TRIGGER(PointerDown, "PointerEventData"),
    VORLA_TRIGGER(PointerUp, "PointerEventData"),
    VORLA_TRIGGER(PointerClick, "PointerEventData"),
    VORLA_TRIGGER(Drag, "PointerEventData"),
    VORLA_TRIGGER(Drop, "PointerEventData"),
    VORLA_TRIGGER(Scroll, "PointerEventData"),
    VORLA_TRIGGER(UpdateSelected, "BaseEventData"),
    VORLA_TRIGGER(Select, "BaseEventData"),
    VORLA_TRIGGER(Deselect, "BaseEventData"),
    VORLA_TRIGGER(Move, "AxisEventData"),
    VORLA_TRIGGER(InitializePotentialDrag, "PointerEventData"),
    VORLA_TRIGGER(BeginDrag, "PointerEventData"),
    VORLA_TRIGGER(EndDrag, "PointerEventData"),
    VORLA_TRIGGER(Submit, "BaseEventData"),
    VORLA_TRIGGER(Cancel, "BaseEventData"),
};
#undef VORLA_TRIGGER

// Fills the first field behind the 16-byte object header with the former name that saved data for
// m_Delegates may carry.
void FormerDelegates(DravikObject* attribute)
{
    *reinterpret_cast<DravikString**>(reinterpret_cast<char*>(attribute) + 16) = dravik_string_new("delegates");
}
const DravikAttributeDefinition kStoredFormer[] = {{"VorlaEngine.SerializeField"},
                                                   {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &FormerDelegates}};
const DravikFieldDefinition kTriggerFields[] = {
    {"m_Delegates", kEntryList, offsetof(EventTriggerScript, m_Delegates), kDravikFieldPrivate, kStoredFormer},
};

const DravikFieldDefinition kEntryFields[] = {
    {"eventID", "VorlaEngine.UI.EventTriggerType", offsetof(EventTriggerEntryScript, eventID)},
    {"callback", "VorlaEngine.UI.EventTrigger/TriggerEvent", offsetof(EventTriggerEntryScript, callback)},
};
const DravikMethodDefinition kEntryMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructEntry>},
};
const DravikMethodDefinition kEventMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructEvent>},
};

// The numbers must equal the native kTrigger constants: entries store a number from this enum and
// Dispatch compares it with the constant.
#define VORLA_TYPE(name, value) VORLA_ENUM_MEMBER("VorlaEngine.UI.EventTriggerType", #name, value)
const DravikFieldDefinition kTypeFields[] = {
    VORLA_TYPE(PointerEnter, 0), VORLA_TYPE(PointerExit, 1),    VORLA_TYPE(PointerDown, 2),
    VORLA_TYPE(PointerUp, 3),    VORLA_TYPE(PointerClick, 4),   VORLA_TYPE(Drag, 5),
    VORLA_TYPE(Drop, 6),         VORLA_TYPE(Scroll, 7),         VORLA_TYPE(UpdateSelected, 8),
    VORLA_TYPE(Select, 9),       VORLA_TYPE(Deselect, 10),      VORLA_TYPE(Move, 11),
    VORLA_TYPE(InitializePotentialDrag, 12), VORLA_TYPE(BeginDrag, 13), VORLA_TYPE(EndDrag, 14),
    VORLA_TYPE(Submit, 15),      VORLA_TYPE(Cancel, 16),
};
#undef VORLA_TYPE

// Lists one interface for each of the seventeen handler methods in kTriggerMethods. A new event
// kind needs a row in both tables and a value in kTypeFields. The component implements them all,
// whether or not an entry exists for an event.
const char* const kTriggerInterfaces[] = {
    "VorlaEngine.UI.IPointerEnterHandler", "VorlaEngine.UI.IPointerExitHandler",   "VorlaEngine.UI.IPointerDownHandler",
    "VorlaEngine.UI.IPointerUpHandler",    "VorlaEngine.UI.IPointerClickHandler",  "VorlaEngine.UI.IInitializePotentialDragHandler",
    "VorlaEngine.UI.IBeginDragHandler",    "VorlaEngine.UI.IDragHandler",          "VorlaEngine.UI.IEndDragHandler",
    "VorlaEngine.UI.IDropHandler",         "VorlaEngine.UI.IScrollHandler",        "VorlaEngine.UI.IUpdateSelectedHandler",
    "VorlaEngine.UI.ISelectHandler",       "VorlaEngine.UI.IDeselectHandler",      "VorlaEngine.UI.IMoveHandler",
    "VorlaEngine.UI.ISubmitHandler",       "VorlaEngine.UI.ICancelHandler",
};

constexpr uint32_t kNested = kDravikClassNestedPublic | kDravikClassSerializable;
// The enum has no instance size and names its underlying integer type instead. TriggerEvent adds
// no fields, so it uses the size of the plain event struct. The nested classes name EventTrigger
// as their owner.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "EventTriggerType", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kTypeFields, {}, {}, {}, nullptr, 0,
     "System.Int32"},
    {kUINamespace, "EventTrigger", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(EventTriggerScript), kTriggerFields, kTriggerMethods,
     {}, kTriggerInterfaces},
    {kUINamespace, "TriggerEvent", "VorlaEngine.Events.VorlaEvent`1<VorlaEngine.UI.BaseEventData>", kNested, sizeof(VorlaEventScript), {},
     kEventMethods, {}, {}, "VorlaEngine.UI.EventTrigger"},
    {kUINamespace, "Entry", nullptr, kNested, sizeof(EventTriggerEntryScript), kEntryFields, kEntryMethods, {}, {}, "VorlaEngine.UI.EventTrigger"},
};
} // namespace

// Returns the live list, so entries added to it take part in the next dispatch.
DravikObject* EventTriggerTriggers(EventTriggerScript* trigger)
{
    if (trigger->m_Delegates == nullptr)
        trigger->m_Delegates = dravik_list_new(EntryClass(), 0);
    return trigger->m_Delegates;
}

// Only builds the entry; the caller must add it to a trigger's list before it can run.
EventTriggerEntryScript* NewEventTriggerEntry(int32_t eventID)
{
    auto* entry = reinterpret_cast<EventTriggerEntryScript*>(dravik_object_new(EntryClass()));
    ConstructEntry(entry);
    // Has to follow ConstructEntry, which sets the type to click.
    entry->eventID = eventID;
    return entry;
}

// The table is static, so the span stays valid after the call.
std::span<const DravikClassDefinition> GetEventTriggerScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
