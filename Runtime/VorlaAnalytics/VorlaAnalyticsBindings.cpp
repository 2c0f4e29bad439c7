/*
 * Carries script calls on custom event data and on the analytics handler to the native event or
 * service whose address the script object holds. A create call fills that field, the add and send
 * calls read it, and a destroy call empties it before giving up the native object. Small integers
 * and characters are widened on the way to a kind the event has an overload for. At start-up a
 * static object passes on one function, which runs a separate registration function for each call.
 */
#include "Runtime/VorlaAnalytics/VorlaAnalyticsBindings.h"

#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VorlaAnalytics/VorlaAnalytics.h"
#include "Runtime/VorlaAnalytics/VorlaAnalyticsManager.h"

using VorlaEngine::Analytics::UserCustomEvent;

namespace
{
const char kEventDestroyed[] = "UserCustomEvent has already been destroyed";

// The native address the script object keeps in its first field.
template<class T>
T*& NativeField(ScriptingObjectPtr object)
{
    // The field lies right after the object header. The result is a reference to the pointer, so
    // callers can read, set or clear it; nothing checks T, so it must be the type the object's
    // create call stored.
    return *reinterpret_cast<T**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize);
}

template<class T>
T* NativeOrNull(ScriptingObjectPtr object)
{
    // Null stands for a null object and for an empty field alike, so callers need one test.
    return object != nullptr ? NativeField<T>(object) : nullptr;
}

UserCustomEvent& EventToAddTo(ScriptingObjectPtr self)
{
    UserCustomEvent* event = NativeOrNull<UserCustomEvent>(self);
    // The raise must not come back, since the pointer is dereferenced right after it.
    if (event == nullptr)
        Scripting::RaiseNullException("%s", kEventDestroyed);
    return *event;
}

// The caller names T to pick the event's overload. The UTF-8 key is a temporary that lives to the
// end of the statement, which is long enough because Insert copies it.
template<class T>
bool Add(ScriptingObjectPtr self, ICallString key, T value)
{
    UserCustomEvent& event = EventToAddTo(self);
    return event.Add(key.ToUTF8().c_str(), value);
}
} // namespace

void CustomEventData_CUSTOM_InternalCreate(ScriptingObjectPtr self, ICallString name)
{
    if (self == nullptr)
        return;
    // The old field value is not looked at, so this must run once per script object.
    NativeField<UserCustomEvent>(self) = VORLA_NEW(UserCustomEvent, kMemCloudService)(name.ToUTF8());
}

void CustomEventData_CUSTOM_InternalDestroy(ScriptingObjectPtr self)
{
    UserCustomEvent* event = NativeOrNull<UserCustomEvent>(self);
    if (event == nullptr)
        return;
    // Cleared before the delete, so a second destroy finds null and stops, and a later add raises
    // instead of reaching a freed event.
    NativeField<UserCustomEvent>(self) = nullptr;
    VORLA_DELETE(event, kMemCloudService);
}

bool CustomEventData_CUSTOM_AddString(ScriptingObjectPtr self, ICallString key, ICallString value)
{
    UserCustomEvent& event = EventToAddTo(self);
    return event.Add(key.ToUTF8().c_str(), value.ToUTF8());
}

bool CustomEventData_CUSTOM_AddBool(ScriptingObjectPtr self, ICallString key, bool value)
{
    return Add<bool>(self, key, value);
}

bool CustomEventData_CUSTOM_AddChar(ScriptingObjectPtr self, ICallString key, char16_t value)
{
    // The letter A is stored as the number 65, not as text, and counts four bytes.
    return Add<int32_t>(self, key, static_cast<int32_t>(value));
}

bool CustomEventData_CUSTOM_AddByte(ScriptingObjectPtr self, ICallString key, uint8_t value)
{
    // The event has no 8-bit or 16-bit kind: 200 becomes the int32 200 and counts four bytes, not
    // one.
    return Add<int32_t>(self, key, value);
}

bool CustomEventData_CUSTOM_AddSByte(ScriptingObjectPtr self, ICallString key, int8_t value)
{
    return Add<int32_t>(self, key, value);
}

bool CustomEventData_CUSTOM_AddInt16(ScriptingObjectPtr self, ICallString key, int16_t value)
{
    return Add<int32_t>(self, key, value);
}

bool CustomEventData_CUSTOM_AddUInt16(ScriptingObjectPtr self, ICallString key, uint16_t value)
{
    return Add<int32_t>(self, key, value);
}

bool CustomEventData_CUSTOM_AddInt32(ScriptingObjectPtr self, ICallString key, int32_t value)
{
    return Add<int32_t>(self, key, value);
}

bool CustomEventData_CUSTOM_AddUInt32(ScriptingObjectPtr self, ICallString key, uint32_t value)
{
    // Keeps its own kind, since 4294967295 would not fit an int32.
    return Add<uint32_t>(self, key, value);
}

bool CustomEventData_CUSTOM_AddInt64(ScriptingObjectPtr self, ICallString key, int64_t value)
{
    // The event has no signed 64-bit overload. Zero and positive values keep their number; a
    // negative one has 2^64 added, so -2 becomes 18446744073709551614.
    return Add<uint64_t>(self, key, static_cast<uint64_t>(value));
}

bool CustomEventData_CUSTOM_AddUInt64(ScriptingObjectPtr self, ICallString key, uint64_t value)
{
    return Add<uint64_t>(self, key, value);
}

bool CustomEventData_CUSTOM_AddDouble(ScriptingObjectPtr self, ICallString key, double value)
{
    return Add<double>(self, key, value);
}

void VorlaAnalyticsHandler_CUSTOM_InternalCreate(ScriptingObjectPtr self)
{
    VorlaAnalyticsManager* manager = GetVorlaAnalyticsManagerPtr();
    if (self == nullptr || manager == nullptr)
        return;
    // Creates the service when no session has done so yet. The reference taken next is the script
    // object's own, so the service stays alive for this handler after the manager releases its
    // reference.
    VorlaAnalytics* service = manager->GetVorlaAnalytics();
    service->Retain();
    NativeField<VorlaAnalytics>(self) = service;
}

void VorlaAnalyticsHandler_CUSTOM_InternalDestroy(ScriptingObjectPtr self)
{
    VorlaAnalytics* service = NativeOrNull<VorlaAnalytics>(self);
    if (service == nullptr)
        return;
    // Emptied first, so a repeated call does not release the same reference twice.
    NativeField<VorlaAnalytics>(self) = nullptr;
    service->Release();
}

int32_t VorlaAnalyticsHandler_CUSTOM_SendCustomEventName(ScriptingObjectPtr self, ICallString customEventName)
{
    // Checked before the binding, so a null name raises even on an unbound handler.
    if (customEventName.IsNull())
        Scripting::RaiseNullException("customEventName is null");
    VorlaAnalytics* service = NativeOrNull<VorlaAnalytics>(self);
    if (service == nullptr)
        return VorlaEngine::Analytics::kAnalyticsResultNoService;
    return service->SendCustomEvent(customEventName.ToUTF8());
}

int32_t VorlaAnalyticsHandler_CUSTOM_SendCustomEvent(ScriptingObjectPtr self, ScriptingObjectPtr eventData)
{
    UserCustomEvent* event = NativeOrNull<UserCustomEvent>(eventData);
    if (event == nullptr)
        Scripting::RaiseNullException("UserCustomEvent is null");
    VorlaAnalytics* service = NativeOrNull<VorlaAnalytics>(self);
    if (service == nullptr)
        return VorlaEngine::Analytics::kAnalyticsResultNoService;
    // The event is lent, not handed over: the script object's field still holds it, and
    // InternalDestroy still has to free it.
    return service->SendCustomEvent(*event);
}

// EVENT_DATA_CALL(AddBool) defines the registration function ending in AddBool, which binds
// CustomEventData_CUSTOM_AddBool to the script name ending in "::AddBool". One word forms all
// three names, so their spelling must agree.
#define EVENT_DATA_CALL(method)                                                                                        \
    void Register_VorlaEngine_Analytics_CustomEventData_##method()                                                     \
    {                                                                                                                  \
        scripting_add_internal_call<&CustomEventData_CUSTOM_##method>("VorlaEngine.Analytics.CustomEventData::" #method); \
    }
#define HANDLER_CALL(method)                                                                                           \
    void Register_VorlaEngine_Analytics_VorlaAnalyticsHandler_##method()                                               \
    {                                                                                                                  \
        scripting_add_internal_call<&VorlaAnalyticsHandler_CUSTOM_##method>(                                           \
            "VorlaEngine.Analytics.VorlaAnalyticsHandler::" #method);                                                  \
    }
EVENT_DATA_CALL(InternalCreate)
EVENT_DATA_CALL(InternalDestroy)
EVENT_DATA_CALL(AddString)
EVENT_DATA_CALL(AddBool)
EVENT_DATA_CALL(AddChar)
EVENT_DATA_CALL(AddByte)
EVENT_DATA_CALL(AddSByte)
EVENT_DATA_CALL(AddInt16)
EVENT_DATA_CALL(AddUInt16)
EVENT_DATA_CALL(AddInt32)
EVENT_DATA_CALL(AddUInt32)
EVENT_DATA_CALL(AddInt64)
EVENT_DATA_CALL(AddUInt64)
EVENT_DATA_CALL(AddDouble)
HANDLER_CALL(InternalCreate)
HANDLER_CALL(InternalDestroy)
HANDLER_CALL(SendCustomEventName)
HANDLER_CALL(SendCustomEvent)
#undef EVENT_DATA_CALL
#undef HANDLER_CALL

namespace
{
void RegisterVorlaAnalyticsInternalCalls()
{
    // A new call needs an entry here besides its macro line, or this loop does not bind it.
    void (*const registrations[])() = {
        &Register_VorlaEngine_Analytics_CustomEventData_InternalCreate,
        &Register_VorlaEngine_Analytics_CustomEventData_InternalDestroy,
        &Register_VorlaEngine_Analytics_CustomEventData_AddString,
        &Register_VorlaEngine_Analytics_CustomEventData_AddBool,
        &Register_VorlaEngine_Analytics_CustomEventData_AddChar,
        &Register_VorlaEngine_Analytics_CustomEventData_AddByte,
        &Register_VorlaEngine_Analytics_CustomEventData_AddSByte,
        &Register_VorlaEngine_Analytics_CustomEventData_AddInt16,
        &Register_VorlaEngine_Analytics_CustomEventData_AddUInt16,
        &Register_VorlaEngine_Analytics_CustomEventData_AddInt32,
        &Register_VorlaEngine_Analytics_CustomEventData_AddUInt32,
        &Register_VorlaEngine_Analytics_CustomEventData_AddInt64,
        &Register_VorlaEngine_Analytics_CustomEventData_AddUInt64,
        &Register_VorlaEngine_Analytics_CustomEventData_AddDouble,
        &Register_VorlaEngine_Analytics_VorlaAnalyticsHandler_InternalCreate,
        &Register_VorlaEngine_Analytics_VorlaAnalyticsHandler_InternalDestroy,
        &Register_VorlaEngine_Analytics_VorlaAnalyticsHandler_SendCustomEventName,
        &Register_VorlaEngine_Analytics_VorlaAnalyticsHandler_SendCustomEvent,
    };
    for (void (*registration)() : registrations)
        registration();
}

RegisterRuntimeInitializeAndCleanup s_Registration(&AddVorlaAnalyticsInternalCalls, nullptr, 0);
} // namespace

// Kept linked by the library's link options.
void AddVorlaAnalyticsInternalCalls(void*)
{
    AddInternalCallRegistration(&RegisterVorlaAnalyticsInternalCalls);
}
