/*
 * Implements the script class Event on top of native events: each record holds a native pointer,
 * and its accessors hand the record to native calls named by their full signature. One master
 * event, kept in the class's static data, is created on demand, moved between displays and
 * installed as current both in the statics and in native code. Key and mouse tests sort events by
 * type, and hashing, equality and text follow that sorting to decide which details count. The
 * tables at the end bind the names scripts use to these functions.
 */
#include "Scripts/Engine/GUIEventScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/IMGUIScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/VorlaStringScripts.h"

namespace VorlaEngineScripts
{
namespace
{
// The class's static storage, used in place through Statics(). kEventFields publishes both members
// by offsetof and the class table reserves sizeof(EventStatics) bytes, so a member added here also
// needs a field entry before scripts can see it.
struct EventStatics
{
    EventScript* s_Current;
    EventScript* s_MasterEvent;
};

EventStatics& Statics()
{
    return *static_cast<EventStatics*>(dravik_class_get_static_data(IMGUIClass("Event")));
}

// Bit 5 (caps lock) never tells two events apart.
constexpr int32_t kCapsLockModifier = 1 << 5;
// Types 0 to 3 are tested as one range in GUIEventIsMouse, so only the two ends have names.
constexpr int32_t kEventMouseDown = 0;
constexpr int32_t kEventMouseDrag = 3;
constexpr int32_t kEventKeyUp = 5;
constexpr int32_t kEventTouchDown = 16;
constexpr int32_t kEventTouchMove = 20;
constexpr int32_t kEventTouchStationary = 21;

// The Int32 class is looked up once, on the first call; the box is filled from the address of the
// by-value parameter.
DravikObject* BoxInt(int32_t value)
{
    static DravikClass* const intClass = dravik_class_from_name(dravik_get_corlib(), "System", "Int32");
    return dravik_value_box(intClass, &value);
}

// Vector2's own members, as a script comparing or hashing positions calls them.
DravikMethod* Vector2Method(const char* name, int parameterCount)
{
    // Picked by name and parameter count: GetHashCode takes none, while op_Equality is static and
    // takes both operands, hence 2.
    return dravik_class_get_method_from_name(ScriptClassOf<Vector2Script>(), name, parameterCount);
}
} // namespace

// Reads the static without creating anything, so callers have to handle null.
EventScript* GUIEventCurrent()
{
    return Statics().s_Current;
}

void GUIEventInternalMakeMasterEventCurrent(int32_t displayIndex)
{
    EventStatics& s = Statics();
    if (s.s_MasterEvent == nullptr)
    {
        // Allocating and constructing are separate steps. The constructor function runs directly
        // on the new object, and the static is set only once the event is built.
        auto* master = reinterpret_cast<EventScript*>(dravik_object_new(ScriptClassOf<EventScript>()));
        GUIEventConstructForDisplay(master, displayIndex);
        s.s_MasterEvent = master;
    }
    // Needed when the master already exists, because it may still carry the display of an earlier
    // call. Right after construction it just repeats the same index.
    GUIEventSetDisplayIndex(s.s_MasterEvent, displayIndex);
    s.s_Current = s.s_MasterEvent;
    // Native code receives the bare pointer here, not the script object, so this has to come after
    // construction.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Event::Internal_SetNativeEvent(System.IntPtr)", s.s_MasterEvent->m_Ptr);
}

void GUIEventSetDisplayIndex(EventScript* self, int32_t displayIndex)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Event::set_displayIndex(System.Int32)", &self->header, displayIndex);
}

Vector2Script GUIEventMousePosition(EventScript* self)
{
    // Filled through an out parameter; starting from zero keeps the result defined whatever the
    // call writes.
    Vector2Script position{0, 0};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Event::Internal_GetMousePosition(VorlaEngine.Vector2&)", &self->header, &position);
    return position;
}

bool GUIEventIsKey(EventScript* self)
{
    const int32_t type = GUIEventType(self);
    return type == kGUIEventKeyDown || type == kEventKeyUp;
}

// True for types 0 to 3, 16, 20 and 21; a type between the touch values, such as 17, is not a
// mouse event.
bool GUIEventIsMouse(EventScript* self)
{
    const int32_t type = GUIEventType(self);
    return (type >= kEventMouseDown && type <= kEventMouseDrag) || type == kEventTouchDown || type == kEventTouchMove ||
           type == kEventTouchStationary;
}

// Hashes what GUIEventEquals compares, except the type: the key code or the mouse position, then
// the modifiers. Key code 97 with modifiers 2 gives 97 * 37 = 3589, and 3589 | 2 = 3591. The
// product is taken unsigned so that overflow wraps instead of being undefined.
int32_t GUIEventGetHashCode(EventScript* self)
{
    // Stays 1 for events that are neither key nor mouse, so those differ only by their modifiers.
    int32_t hash = 1;
    if (GUIEventIsKey(self))
        hash = GUIEventKeyCode(self);
    if (GUIEventIsMouse(self))
    {
        Vector2Script position = GUIEventMousePosition(self);
        hash = dravik_runtime_invoke_result<int32_t>(Vector2Method("GetHashCode", 0), &position, nullptr);
    }
    // Caps lock stays out of the hash as it stays out of Equals: equal events hash alike.
    return int32_t(uint32_t(hash) * 37u) | (GUIEventModifiers(self) & ~kCapsLockModifier);
}

bool GUIEventEquals(EventScript* self, DravikObject* other)
{
    // The classes must match exactly, which is also what makes the cast below valid.
    if (other == nullptr || dravik_object_get_class(other) != dravik_object_get_class(&self->header))
        return false;
    // Identity is settled before the types are looked at, so an event equals itself even when its
    // type has nothing to compare.
    if (other == &self->header)
        return true;
    auto* event = reinterpret_cast<EventScript*>(other);
    if (GUIEventType(self) != GUIEventType(event) ||
        (GUIEventModifiers(self) & ~kCapsLockModifier) != (GUIEventModifiers(event) & ~kCapsLockModifier))
        return false;
    // Both types are known to be the same here, so testing self answers for the other event too.
    if (GUIEventIsKey(self))
        return GUIEventKeyCode(self) == GUIEventKeyCode(event);
    if (GUIEventIsMouse(self))
    {
        Vector2Script a = GUIEventMousePosition(self);
        Vector2Script b = GUIEventMousePosition(event);
        void* arguments[] = {&a, &b};
        return dravik_runtime_invoke_result<bool>(Vector2Method("op_Equality", 2), nullptr, arguments);
    }
    // Two separate events of another type, say two commands of type 13, are unequal even if their
    // names match.
    return false;
}

// Chooses one of five formats by type. The key test comes first and splits on whether there is a
// character; types with no details print their number alone.
DravikString* GUIEventToString(EventScript* self)
{
    const int32_t type = GUIEventType(self);
    if (GUIEventIsKey(self))
    {
        const char16_t character = GUIEventCharacter(self);
        if (character == 0)
            return FormatValues("Event {0}: key {1}, modifiers {2}",
                                {BoxInt(type), BoxInt(GUIEventKeyCode(self)), BoxInt(GUIEventModifiers(self))});
        // The character goes in as a boxed Int32, so its code is formatted rather than the glyph:
        // 97 for "a".
        return FormatValues("Event {0}: key {1}, character {2}, modifiers {3}",
                            {BoxInt(type), BoxInt(GUIEventKeyCode(self)), BoxInt(character), BoxInt(GUIEventModifiers(self))});
    }
    if (GUIEventIsMouse(self))
    {
        Vector2Script position = GUIEventMousePosition(self);
        return FormatValues("Event {0}: at ({1}, {2}), modifiers {3}", {BoxInt(type), BoxSingle(position.x), BoxSingle(position.y),
                                                                     BoxInt(GUIEventModifiers(self))});
    }
    // The command name is already an object, so it is passed as it is, without boxing.
    if (type == kGUIEventValidateCommand || type == kGUIEventExecuteCommand)
        return FormatValues("Event {0}: command \"{1}\"", {BoxInt(type), reinterpret_cast<DravikObject*>(GUIEventCommandName(self))});
    return FormatValues("Event {0}", {BoxInt(type)});
}

// An event crosses into native code as its native event.
void* MarshalToNative(const EventScript* event)
{
    return event != nullptr ? event->m_Ptr : nullptr;
}

void GUIEventConstruct(EventScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Event::Init(System.Int32)", &self->header, int32_t(0));
}

void GUIEventConstructForDisplay(EventScript* self, int32_t displayIndex)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Event::Init(System.Int32)", &self->header, displayIndex);
}

namespace
{
void Cleanup(EventScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Event::Cleanup()", &self->header);
}

} // namespace

// The null test makes the finalizer skip a record that has no native event, whether it was cleaned
// up or never got one.
void GUIEventFinalize(EventScript* self)
{
    if (self->m_Ptr != nullptr)
        Cleanup(self);
}

EventScript* NewGUIEvent()
{
    DravikClass* klass = IMGUIClass("Event");
    auto* event = reinterpret_cast<EventScript*>(dravik_object_new(klass));
    GUIEventConstruct(event);
    return event;
}

bool GUIEventPop(EventScript* outEvent)
{
    // A null record is passed on as null rather than having its header address taken.
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Event::PopEvent(VorlaEngine.Event)", outEvent != nullptr ? &outEvent->header : nullptr);
}

int32_t GUIEventRawType(EventScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Event::get_rawType()", &self->header);
}

int32_t GUIEventType(EventScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Event::get_type()", &self->header);
}

int32_t GUIEventKeyCode(EventScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Event::get_keyCode()", &self->header);
}

int32_t GUIEventModifiers(EventScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Event::get_modifiers()", &self->header);
}

char16_t GUIEventCharacter(EventScript* self)
{
    return VORLA_INTERNAL_CALL(char16_t, "VorlaEngine.Event::get_character()", &self->header);
}

DravikString* GUIEventCommandName(EventScript* self)
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Event::get_commandName()", &self->header);
}

DravikString* GUIUtilityGetSystemCopyBuffer()
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.GUIUtility::get_systemCopyBuffer()");
}

void GUIUtilitySetSystemCopyBuffer(DravikString* text)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GUIUtility::set_systemCopyBuffer(System.String)", text);
}

} // namespace VorlaEngineScripts

namespace VorlaEngineScripts
{
namespace
{
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kStaticAccessor = kDravikMethodPublic | kDravikMethodStatic | kDravikMethodSpecialName;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
constexpr uint32_t kPrivateStatic = kDravikFieldPrivate | kDravikFieldStatic;

// Offsets of the instance field count from the start of the object, those of the two static fields
// from the start of EventStatics.
const DravikFieldDefinition kEventFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(EventScript, m_Ptr), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"s_Current", "VorlaEngine.Event", offsetof(EventStatics, s_Current), kPrivateStatic},
    {"s_MasterEvent", "VorlaEngine.Event", offsetof(EventStatics, s_MasterEvent), kPrivateStatic},
};
// Each row ties a script signature to a function. Instance members need DravikInstanceThunkFor,
// whose function takes self first, and static ones DravikThunkFor. The two constructors share a
// name and are told apart by their parameter list.
const DravikMethodDefinition kEventMethods[] = {
    {"Internal_MakeMasterEventCurrent", "System.Void", "System.Int32", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&GUIEventInternalMakeMasterEventCurrent>},
    {".ctor", "System.Void", "", kAccessor, DravikInstanceThunkFor<&GUIEventConstruct>},
    {".ctor", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&GUIEventConstructForDisplay>},
    {"Finalize", "System.Void", "", kDravikMethodFamily | kDravikMethodVirtual, DravikInstanceThunkFor<&GUIEventFinalize>},
    {"get_current", "VorlaEngine.Event", "", kStaticAccessor, DravikThunkFor<&GUIEventCurrent>},
    {"PopEvent", "System.Boolean", "VorlaEngine.Event", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&GUIEventPop>},
    {"get_rawType", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GUIEventRawType>},
    {"get_type", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GUIEventType>},
    {"get_mousePosition", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&GUIEventMousePosition>},
    {"get_keyCode", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GUIEventKeyCode>},
    {"get_modifiers", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GUIEventModifiers>},
    {"get_character", "System.Char", "", kAccessor, DravikInstanceThunkFor<&GUIEventCharacter>},
    {"get_commandName", "System.String", "", kAccessor, DravikInstanceThunkFor<&GUIEventCommandName>},
    {"set_displayIndex", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&GUIEventSetDisplayIndex>},
    {"get_isKey", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GUIEventIsKey>},
    {"get_isMouse", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GUIEventIsMouse>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&GUIEventGetHashCode>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&GUIEventEquals>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&GUIEventToString>},
};

const DravikClassDefinition kClasses[] = {
    {"VorlaEngine", "Event", nullptr, kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout, sizeof(EventScript),
     kEventFields, kEventMethods, {}, {}, nullptr, sizeof(EventStatics)},
};
} // namespace

// The span views an array with static storage, so it stays valid for the life of the program.
std::span<const DravikClassDefinition> GetGUIEventScriptClasses()
{
    return kClasses;
}
} // namespace VorlaEngineScripts
