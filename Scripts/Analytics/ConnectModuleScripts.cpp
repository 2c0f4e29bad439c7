/*
 * Backs two script classes with one static event each: subscribing goes through the table's
 * accessors to ChangeStaticEvent, and the raise functions load the stored delegate once and invoke
 * it. The delegate lives in the class's static data, so accessor, raise and field table share one
 * slot through the two Statics structs. Class lookups are cached on first use, so the classes from
 * GetConnectModuleScriptClasses must be registered before an accessor or raise runs.
 */
#include "Scripts/Analytics/ConnectModuleScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Analytics/AnalyticsScriptClasses.h"
#include "Scripts/Engine/StaticEventScripts.h"

#include <atomic>
#include <cstddef>

namespace VorlaAnalyticsScripts
{
namespace
{
using VorlaEngineScripts::ChangeStaticEvent;

// A nested class is asked for as "Outer/Nested", as in "RemoteSettings/UpdatedEventHandler".
// Callers keep the result in a function-local static, so what the first lookup returns stays for
// the rest of the run.
DravikClass* ConnectClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kVorlaConnectModuleAssembly), nameSpace, name);
}

// Views the class's static data block as Statics without a check: the struct has to match the
// offsets in the field table and the static size given in kClasses, or the event would be read
// from the wrong memory.
template<class Statics>
Statics& StaticsOf(DravikClass* klass)
{
    return *static_cast<Statics*>(dravik_class_get_static_data(klass));
}

// One atomic load gives the caller a snapshot to test and then invoke. Reading the field twice
// could find it set at the null test and empty at the call, when another thread unsubscribes in
// between. A handler removed after the load is still called in that raise.
DravikObject* Subscribers(DravikObject*& field)
{
    return std::atomic_ref<DravikObject*>(field).load();
}

// ---- AnalyticsSessionInfo ----

struct AnalyticsSessionInfoStatics
{
    DravikObject* sessionStateChanged;
};

DravikClass* SessionInfoClass()
{
    static DravikClass* const klass = ConnectClass("VorlaEngine.Analytics", "AnalyticsSessionInfo");
    return klass;
}

DravikClass* SessionStateChangedClass()
{
    static DravikClass* const klass = ConnectClass("VorlaEngine.Analytics", "AnalyticsSessionInfo/SessionStateChanged");
    return klass;
}

// Both accessors share this body; kAdd picks adding or removing at compile time, so each accessor
// gets a thunk of its own.
template<bool kAdd>
void ChangeSessionStateChanged(DravikObject* handler)
{
    ChangeStaticEvent(StaticsOf<AnalyticsSessionInfoStatics>(SessionInfoClass()).sessionStateChanged, handler, kAdd,
                      SessionStateChangedClass());
}

// ---- RemoteSettings ----

struct RemoteSettingsStatics
{
    DravikObject* Updated;
};

DravikClass* RemoteSettingsClass()
{
    static DravikClass* const klass = ConnectClass("VorlaEngine", "RemoteSettings");
    return klass;
}

DravikClass* UpdatedEventHandlerClass()
{
    static DravikClass* const klass = ConnectClass("VorlaEngine", "RemoteSettings/UpdatedEventHandler");
    return klass;
}

template<bool kAdd>
void ChangeUpdated(DravikObject* handler)
{
    ChangeStaticEvent(StaticsOf<RemoteSettingsStatics>(RemoteSettingsClass()).Updated, handler, kAdd, UpdatedEventHandlerClass());
}

// The delegate itself is the target, so the method argument is not needed. Serves both handler
// types, since the arguments array is passed on untouched. With no exception slot given, a
// subscriber's exception travels on to the caller.
DravikObject* DelegateInvoke(const DravikMethod*, void* target, void** arguments)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

// ---- tables ----

constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodHideBySig;
constexpr uint32_t kEventAccessor = kDravikMethodPublic | kDravikMethodStatic | kDravikMethodSpecialName | kDravikMethodHideBySig;
constexpr uint32_t kInvoke = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig | kDravikMethodNewSlot;

// Macros rather than constants, because the parameter lists below are built by joining adjacent
// string literals.
#define STATE_TYPE "VorlaEngine.Analytics.AnalyticsSessionState"
#define SESSION_HANDLER_TYPE "VorlaEngine.Analytics.AnalyticsSessionInfo/SessionStateChanged"
#define UPDATED_HANDLER_TYPE "VorlaEngine.RemoteSettings/UpdatedEventHandler"

// The numbers are written out here and again in the header's AnalyticsSessionState. A raise hands
// the native value over as it is, so the two lists must agree: kPaused, 2, reaches scripts as
// Paused.
const DravikFieldDefinition kSessionStateFields[] = {
    VORLA_ENUM_MEMBER(STATE_TYPE, "Stopped", 0),
    VORLA_ENUM_MEMBER(STATE_TYPE, "Started", 1),
    VORLA_ENUM_MEMBER(STATE_TYPE, "Paused", 2),
    VORLA_ENUM_MEMBER(STATE_TYPE, "Resumed", 3),
};

const DravikFieldDefinition kSessionInfoFields[] = {
    {"sessionStateChanged", SESSION_HANDLER_TYPE, offsetof(AnalyticsSessionInfoStatics, sessionStateChanged),
     kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kSessionInfoMethods[] = {
    {"add_sessionStateChanged", "System.Void", SESSION_HANDLER_TYPE, kEventAccessor, DravikThunkFor<&ChangeSessionStateChanged<true>>},
    {"remove_sessionStateChanged", "System.Void", SESSION_HANDLER_TYPE, kEventAccessor, DravikThunkFor<&ChangeSessionStateChanged<false>>},
    {"CallSessionStateChanged", "System.Void", STATE_TYPE ",System.Int64,System.Int64,System.Boolean", kPrivateStatic,
     DravikThunkFor<&AnalyticsSessionInfoCallSessionStateChanged>},
};
// The asynchronous pair of each queues the call on the class library's thread pool.
const DravikMethodDefinition kSessionStateChangedMethods[] = {
    {"Invoke", "System.Void", STATE_TYPE ",System.Int64,System.Int64,System.Boolean", kInvoke, &DelegateInvoke},
    {"BeginInvoke", "System.IAsyncResult", STATE_TYPE ",System.Int64,System.Int64,System.Boolean,System.AsyncCallback,System.Object", kInvoke,
     &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};

const DravikFieldDefinition kRemoteSettingsFields[] = {
    {"Updated", UPDATED_HANDLER_TYPE, offsetof(RemoteSettingsStatics, Updated), kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kRemoteSettingsMethods[] = {
    {"add_Updated", "System.Void", UPDATED_HANDLER_TYPE, kEventAccessor, DravikThunkFor<&ChangeUpdated<true>>},
    {"remove_Updated", "System.Void", UPDATED_HANDLER_TYPE, kEventAccessor, DravikThunkFor<&ChangeUpdated<false>>},
    {"CallOnUpdate", "System.Void", "", kPrivateStatic, DravikThunkFor<&RemoteSettingsCallOnUpdate>},
};
const DravikMethodDefinition kUpdatedEventHandlerMethods[] = {
    {"Invoke", "System.Void", "", kInvoke, &DelegateInvoke},
    {"BeginInvoke", "System.IAsyncResult", "System.AsyncCallback,System.Object", kInvoke, &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};

// Abstract together with sealed is how metadata describes a static class: it can be neither
// instantiated nor derived from.
constexpr uint32_t kStaticClass = kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract;
constexpr uint32_t kNestedDelegate = kDravikClassNestedPublic | kDravikClassSealed;
// Each nested delegate comes after the class it names as its enclosing one. The static size given
// for the two event classes reserves the slot that StaticsOf reads.
const DravikClassDefinition kClasses[] = {
    {"VorlaEngine.Analytics", "AnalyticsSessionState", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kSessionStateFields, {}, {},
     {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine.Analytics", "AnalyticsSessionInfo", nullptr, kStaticClass, sizeof(DravikObject), kSessionInfoFields, kSessionInfoMethods,
     {}, {}, nullptr, sizeof(AnalyticsSessionInfoStatics)},
    {"VorlaEngine.Analytics", "SessionStateChanged", "System.MulticastDelegate", kNestedDelegate, sizeof(CorlibDelegate), {},
     kSessionStateChangedMethods, {}, {}, "VorlaEngine.Analytics.AnalyticsSessionInfo"},
    {"VorlaEngine", "RemoteSettings", nullptr, kStaticClass, sizeof(DravikObject), kRemoteSettingsFields, kRemoteSettingsMethods, {}, {},
     nullptr, sizeof(RemoteSettingsStatics)},
    {"VorlaEngine", "UpdatedEventHandler", "System.MulticastDelegate", kNestedDelegate, sizeof(CorlibDelegate), {},
     kUpdatedEventHandlerMethods, {}, {}, "VorlaEngine.RemoteSettings"},
};
#undef STATE_TYPE
#undef SESSION_HANDLER_TYPE
#undef UPDATED_HANDLER_TYPE
} // namespace

void AnalyticsSessionInfoCallSessionStateChanged(AnalyticsSessionState sessionState, int64_t sessionId, int64_t sessionElapsedTime,
                                                 bool sessionChanged)
{
    DravikObject* handlers = Subscribers(StaticsOf<AnalyticsSessionInfoStatics>(SessionInfoClass()).sessionStateChanged);
    if (handlers == nullptr)
        return;
    // Value arguments go by address, in the order and widths of the delegate's Invoke: a 32-bit
    // enum, two 64-bit integers and a bool. The addresses are those of this function's parameters,
    // valid until the call returns.
    void* arguments[] = {&sessionState, &sessionId, &sessionElapsedTime, &sessionChanged};
    dravik_delegate_invoke(handlers, arguments, nullptr);
}

void RemoteSettingsCallOnUpdate()
{
    // The handler type's Invoke has no parameters, so null takes the place of the argument array.
    if (DravikObject* handlers = Subscribers(StaticsOf<RemoteSettingsStatics>(RemoteSettingsClass()).Updated))
        dravik_delegate_invoke(handlers, nullptr, nullptr);
}

std::span<const DravikClassDefinition> GetConnectModuleScriptClasses()
{
    return kClasses;
}
} // namespace VorlaAnalyticsScripts
