/*
 * Keeps a singleton object that records connected player ids, raises events when one joins or
 * leaves, and routes incoming byte messages to subscribers by message id. Three static callbacks
 * form the entry: each fetches the singleton through Instance, which makes one on demand, then
 * works on its player list or its events object. A message is copied into a managed array, its id
 * text parsed to a Guid, and both handed to InvokeMessageIdSubscribers. The structs mirror the
 * managed layouts, and the tables at the end publish their offsets and thunks to the runtime, so
 * struct, table and signature must change together.
 */
#include "Scripts/Engine/EventScripts.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <cstring>
#include <limits>
#include <string>

// The player connection's script receiver. Nothing in this player connects a
// peer or subscribes: the entry points are present and idle. Main thread.
namespace VorlaEngineScripts
{
namespace
{
constexpr const char* kNamespace = "VorlaEngine.Networking.PlayerConnection";

DravikClass* ConnectionClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), kNamespace, name);
}

DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

// Receives the raw bytes of an unboxed System.Guid, so it has to stay 16 bytes. Ids are compared
// as these bytes, not as text, so two spellings of one Guid, such as upper and lower case hex,
// match.
struct GuidScript
{
    uint8_t bytes[16];
};

struct MessageEventArgsScript
{
    DravikObject header;
    int32_t playerId;
    DravikArray* data;
};

// The id is stored as text and parsed on demand. The count and callback are registered as not
// serialized, so the constructor sets them up.
struct MessageTypeSubscribersScript
{
    DravikObject header;
    DravikString* m_messageTypeId;
    int32_t subscriberCount;
    VorlaEventScript* messageCallback;
};

struct PlayerEditorConnectionEventsScript
{
    DravikObject header;
    DravikObject* messageTypeSubscribers;   // List<MessageTypeSubscribers>
    VorlaEventScript* connectionEvent;
    VorlaEventScript* disconnectionEvent;
};

struct PlayerConnectionScript
{
    ScriptableObjectScript base;
    PlayerEditorConnectionEventsScript* m_PlayerEditorConnectionEvents;
    DravikObject* m_connectedPlayers;   // List<int>
};
// The 24-byte base comes first, and this stops the build if a change to it moves the fields that
// follow.
static_assert(offsetof(PlayerConnectionScript, m_PlayerEditorConnectionEvents) == 24);

// Static storage of the PlayerConnection class, kept apart from its instances. Its size goes to
// the runtime as the last value of the class's entry in kConnectionClasses.
struct PlayerConnectionStatics
{
    PlayerConnectionScript* s_Instance;
};

// Returns a reference into the runtime's own static block, so assigning through it changes the
// field that scripts see as s_Instance.
PlayerConnectionStatics& Statics()
{
    return *static_cast<PlayerConnectionStatics*>(dravik_class_get_static_data(ConnectionClass("PlayerConnection")));
}

// Takes a nested class as "Owner/Nested". The cast holds because both event classes are registered
// with the size of VorlaEventScript and add no fields. Construction is done by hand here, and must
// stay in step with DerivedEventConstruct, which serves script code that creates the same classes.
VorlaEventScript* NewEvent(const char* nestedName)
{
    auto* event = reinterpret_cast<VorlaEventScript*>(dravik_object_new(ConnectionClass(nestedName)));
    ConstructVorlaEvent(event);
    return event;
}

void DerivedEventConstruct(VorlaEventScript* self)
{
    ConstructVorlaEvent(self);
}

GuidScript ParseGuid(DravikString* text)
{
    // Looked up on the first call and kept for later ones.
    static DravikMethod* const parse = dravik_class_get_method_from_name(CorlibClass("Guid"), "Parse", 1);
    void* params[] = {text};
    return *static_cast<GuidScript*>(dravik_object_unbox(dravik_runtime_invoke(parse, nullptr, params, nullptr)));
}

std::string GuidText(GuidScript guid)
{
    static DravikMethod* const toString = dravik_class_get_method_from_name(CorlibClass("Guid"), "ToString", 0);
    // The Guid is a value type, so its address is passed as the instance, without boxing.
    return dravik_string_to_utf8(reinterpret_cast<DravikString*>(dravik_runtime_invoke(toString, &guid, nullptr, nullptr)));
}

// ---- MessageTypeSubscribers, MessageEventArgs, PlayerEditorConnectionEvents ----

void SubscribersConstruct(MessageTypeSubscribersScript* self)
{
    self->subscriberCount = 0;
    self->messageCallback = NewEvent("PlayerEditorConnectionEvents/MessageEvent");
}

// Parses the text again at each call, so a changed m_messageTypeId takes effect at once, at the
// cost of a runtime invoke per entry compared.
GuidScript SubscribersMessageTypeId(MessageTypeSubscribersScript* self)
{
    return ParseGuid(self->m_messageTypeId);
}

void MessageEventArgsConstruct(MessageEventArgsScript*) {}

void EventsConstruct(PlayerEditorConnectionEventsScript* self)
{
    self->messageTypeSubscribers = dravik_list_new(ConnectionClass("PlayerEditorConnectionEvents/MessageTypeSubscribers"), 0);
    self->connectionEvent = NewEvent("PlayerEditorConnectionEvents/ConnectionChangeEvent");
    self->disconnectionEvent = NewEvent("PlayerEditorConnectionEvents/ConnectionChangeEvent");
}

// Runs in two passes: the first finds out whether any entry matches, the second calls the matches
// in list order. With entries A, B, A and a message for A, entries 0 and 2 are called. With no
// match an error is logged and no argument object is made.
void InvokeMessageIdSubscribers(PlayerEditorConnectionEventsScript* self, GuidScript messageId, DravikArray* data, int32_t playerId)
{
    DravikObject* subscribers = self->messageTypeSubscribers;
    auto matches = [&](int32_t i) {
        // Null list entries count as no match, and the null test must come first, since the id is
        // read through the entry.
        auto* entry = *static_cast<MessageTypeSubscribersScript**>(dravik_list_element_addr(subscribers, i));
        return entry != nullptr && std::memcmp(SubscribersMessageTypeId(entry).bytes, messageId.bytes, 16) == 0 ? entry : nullptr;
    };
    bool any = false;
    for (int32_t i = 0; i < dravik_list_count(subscribers) && !any; ++i)
        any = matches(i) != nullptr;
    if (!any)
    {
        DebugLogText(kScriptLogError, ("No actions found for messageId: " + GuidText(messageId)).c_str());
        return;
    }
    // One argument object serves all matching callbacks, so a change made to it by one is seen by
    // the next.
    auto* args = reinterpret_cast<MessageEventArgsScript*>(dravik_object_new(ConnectionClass("MessageEventArgs")));
    args->playerId = playerId;
    args->data = data;
    // The count is read again at each step because a callback may change the list while it is
    // being walked.
    for (int32_t i = 0; i < dravik_list_count(subscribers); ++i)
    {
        if (MessageTypeSubscribersScript* entry = matches(i))
        {
            void* params[] = {args};
            InvokeVorlaEvent(entry->messageCallback, params);
        }
    }
}

// ---- PlayerConnection ----

void PlayerConnectionConstruct(PlayerConnectionScript* self)
{
    auto* events = reinterpret_cast<PlayerEditorConnectionEventsScript*>(dravik_object_new(ConnectionClass("PlayerEditorConnectionEvents")));
    EventsConstruct(events);
    self->m_PlayerEditorConnectionEvents = events;
    self->m_connectedPlayers = dravik_list_new(CorlibClass("Int32"), 0);
}

PlayerConnectionScript* CreateInstance()
{
    auto* made = reinterpret_cast<PlayerConnectionScript*>(
        CreateScriptableObjectInstance(dravik_class_get_type_object(ConnectionClass("PlayerConnection"))));
    // Replaces the stored instance unconditionally; the test for an existing one is in Instance.
    Statics().s_Instance = made;
    static DravikMethod* const setHideFlags = dravik_class_get_method_from_name(dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Object"), "set_hideFlags", 1);
    int32_t hideFlags = 61;
    // Value arguments are passed by address, whereas references such as the string in ParseGuid go
    // in directly.
    void* params[] = {&hideFlags};
    dravik_runtime_invoke(setHideFlags, made, params, nullptr);
    return made;
}

// A destroyed singleton is replaced.
PlayerConnectionScript* Instance()
{
    PlayerConnectionScript* instance = Statics().s_Instance;
    // The replacement is a new object, so players and subscriptions held by the destroyed one are
    // not carried over.
    if (instance == nullptr || instance->base.base.m_CachedPtr == nullptr)
        instance = CreateInstance();
    return instance;
}

// The id is added before the event is raised, so listeners already find it in the list. Duplicates
// are not filtered: an id that connects twice is stored twice.
void ConnectedCallbackInternal(int32_t playerId)
{
    PlayerConnectionScript* instance = Instance();
    dravik_list_add(instance->m_connectedPlayers, &playerId);
    void* params[] = {&playerId};
    InvokeVorlaEvent(instance->m_PlayerEditorConnectionEvents->connectionEvent, params);
}

// Removes the first occurrence of the id by copying the rest aside and refilling. From 3, 5, 3,
// disconnecting 3 leaves 5, 3. The event is raised even when the id was not in the list.
void DisconnectedCallback(int32_t playerId)
{
    PlayerConnectionScript* instance = Instance();
    DravikObject* players = instance->m_connectedPlayers;
    DravikObject* kept = dravik_list_new(CorlibClass("Int32"), dravik_list_count(players));
    bool removed = false;
    for (int32_t i = 0; i < dravik_list_count(players); ++i)
    {
        int32_t* id = static_cast<int32_t*>(dravik_list_element_addr(players, i));
        if (!removed && *id == playerId)
            removed = true;
        else
            dravik_list_add(kept, id);
    }
    // Refilling the same list object, rather than storing the copy, keeps references to it valid.
    dravik_list_clear(players);
    for (int32_t i = 0; i < dravik_list_count(kept); ++i)
        dravik_list_add(players, dravik_list_element_addr(kept, i));
    void* params[] = {&playerId};
    InvokeVorlaEvent(instance->m_PlayerEditorConnectionEvents->disconnectionEvent, params);
}

void MessageCallbackInternal(void* data, uint64_t size, uint64_t guid, DravikString* messageId)
{
    // The array length is 32 bits wide, so the size is checked before the cast could cut it:
    // 4294967295 passes, 4294967296 raises.
    if (size > (uint64_t)std::numeric_limits<int64_t>::max() || size > std::numeric_limits<uint32_t>::max())
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "OverflowException", "Arithmetic operation resulted in an overflow."));
    // An empty message reaches subscribers with null data, not a zero-length array, and the source
    // pointer is then not read.
    DravikArray* bytes = nullptr;
    if (size > 0)
    {
        bytes = dravik_array_new(CorlibClass("Byte"), (uint32_t)size);
        std::memcpy(dravik_array_addr(bytes, 1, 0), data, (size_t)size);
    }
    // The 64-bit sender value is narrowed to its low 32 bits to serve as the player id: 4294967297
    // becomes 1.
    InvokeMessageIdSubscribers(Instance()->m_PlayerEditorConnectionEvents, ParseGuid(messageId), bytes, (int32_t)guid);
}

constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};
const DravikAttributeDefinition kSerializeField[] = {{"VorlaEngine.SerializeField"}};

// The first two offsets count from the start of the object, the static one from the start of
// PlayerConnectionStatics.
const DravikFieldDefinition kConnectionFields[] = {
    {"m_PlayerEditorConnectionEvents", "VorlaEngine.Networking.PlayerConnection.PlayerEditorConnectionEvents",
     offsetof(PlayerConnectionScript, m_PlayerEditorConnectionEvents), kDravikFieldPrivate, kSerializeField},
    {"m_connectedPlayers", "System.Collections.Generic.List`1<System.Int32>", offsetof(PlayerConnectionScript, m_connectedPlayers),
     kDravikFieldPrivate, kSerializeField},
    {"s_Instance", "VorlaEngine.Networking.PlayerConnection.PlayerConnection", offsetof(PlayerConnectionStatics, s_Instance),
     kDravikFieldPrivate | kDravikFieldStatic},
};
// Instance methods go through the instance thunk, which supplies self, and static ones through the
// plain thunk. The parameter string has to follow the C++ signature in order and width, as with
// IntPtr, UInt64, UInt64, String for MessageCallbackInternal.
const DravikMethodDefinition kConnectionMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&PlayerConnectionConstruct>},
    {"get_instance", "VorlaEngine.Networking.PlayerConnection.PlayerConnection", "", kDravikMethodPublic | kDravikMethodStatic | kDravikMethodSpecialName,
     DravikThunkFor<&Instance>},
    {"CreateInstance", "VorlaEngine.Networking.PlayerConnection.PlayerConnection", "", kPrivateStatic, DravikThunkFor<&CreateInstance>},
    {"ConnectedCallbackInternal", "System.Void", "System.Int32", kPrivateStatic, DravikThunkFor<&ConnectedCallbackInternal>, kRequiredByNativeCode},
    {"DisconnectedCallback", "System.Void", "System.Int32", kPrivateStatic, DravikThunkFor<&DisconnectedCallback>, kRequiredByNativeCode},
    {"MessageCallbackInternal", "System.Void", "System.IntPtr,System.UInt64,System.UInt64,System.String", kPrivateStatic,
     DravikThunkFor<&MessageCallbackInternal>, kRequiredByNativeCode},
};
const DravikFieldDefinition kEventsFields[] = {
    {"messageTypeSubscribers", "System.Collections.Generic.List`1<VorlaEngine.Networking.PlayerConnection.PlayerEditorConnectionEvents/MessageTypeSubscribers>",
     offsetof(PlayerEditorConnectionEventsScript, messageTypeSubscribers)},
    {"connectionEvent", "VorlaEngine.Networking.PlayerConnection.PlayerEditorConnectionEvents/ConnectionChangeEvent",
     offsetof(PlayerEditorConnectionEventsScript, connectionEvent)},
    {"disconnectionEvent", "VorlaEngine.Networking.PlayerConnection.PlayerEditorConnectionEvents/ConnectionChangeEvent",
     offsetof(PlayerEditorConnectionEventsScript, disconnectionEvent)},
};
const DravikMethodDefinition kEventsMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&EventsConstruct>},
    {"InvokeMessageIdSubscribers", "System.Void", "System.Guid,System.Byte[],System.Int32", kDravikMethodPublic,
     DravikInstanceThunkFor<&InvokeMessageIdSubscribers>},
};
const DravikFieldDefinition kSubscribersFields[] = {
    {"m_messageTypeId", "System.String", offsetof(MessageTypeSubscribersScript, m_messageTypeId), kDravikFieldPrivate, kSerializeField},
    {"subscriberCount", "System.Int32", offsetof(MessageTypeSubscribersScript, subscriberCount), kDravikFieldPublic | kDravikFieldNotSerialized},
    {"messageCallback", "VorlaEngine.Networking.PlayerConnection.PlayerEditorConnectionEvents/MessageEvent",
     offsetof(MessageTypeSubscribersScript, messageCallback), kDravikFieldPublic | kDravikFieldNotSerialized},
};
const DravikMethodDefinition kSubscribersMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&SubscribersConstruct>},
    {"get_MessageTypeId", "System.Guid", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&SubscribersMessageTypeId>},
};
const DravikFieldDefinition kArgsFields[] = {
    {"playerId", "System.Int32", offsetof(MessageEventArgsScript, playerId)},
    {"data", "System.Byte[]", offsetof(MessageEventArgsScript, data)},
};
const DravikMethodDefinition kArgsMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&MessageEventArgsConstruct>},
};
// Shared by MessageEvent and ConnectionChangeEvent, which differ in their generic base but not in
// construction.
const DravikMethodDefinition kDerivedEventMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&DerivedEventConstruct>},
};

constexpr uint32_t kStored = kDravikClassPublic | kDravikClassSerializable;
constexpr uint32_t kNestedStored = kDravikClassNestedPublic | kDravikClassSerializable;
// Nested classes name their owner here, and the lookups above reach them by the owner's short name
// and a slash. Renaming the owner means changing both.
constexpr const char* kEventsOwner = "VorlaEngine.Networking.PlayerConnection.PlayerEditorConnectionEvents";
const DravikClassDefinition kConnectionClasses[] = {
    {kNamespace, "MessageEventArgs", nullptr, kDravikClassPublic, sizeof(MessageEventArgsScript), kArgsFields, kArgsMethods},
    {kNamespace, "PlayerEditorConnectionEvents", nullptr, kStored, sizeof(PlayerEditorConnectionEventsScript), kEventsFields, kEventsMethods},
    {kNamespace, "MessageEvent", "VorlaEngine.Events.VorlaEvent`1<VorlaEngine.Networking.PlayerConnection.MessageEventArgs>", kNestedStored,
     sizeof(VorlaEventScript), {}, kDerivedEventMethods, {}, {}, kEventsOwner},
    {kNamespace, "ConnectionChangeEvent", "VorlaEngine.Events.VorlaEvent`1<System.Int32>", kNestedStored, sizeof(VorlaEventScript), {},
     kDerivedEventMethods, {}, {}, kEventsOwner},
    {kNamespace, "MessageTypeSubscribers", nullptr, kNestedStored, sizeof(MessageTypeSubscribersScript), kSubscribersFields, kSubscribersMethods,
     {}, {}, kEventsOwner},
    {kNamespace, "PlayerConnection", "VorlaEngine.ScriptableObject", kDravikClassPublic, sizeof(PlayerConnectionScript), kConnectionFields,
     kConnectionMethods, {}, {}, nullptr, sizeof(PlayerConnectionStatics)},
};
} // namespace

// The returned span views a constant array that lasts for the whole program, so callers may keep
// it.
std::span<const DravikClassDefinition> GetPlayerConnectionScriptClasses()
{
    return kConnectionClasses;
}
} // namespace VorlaEngineScripts
