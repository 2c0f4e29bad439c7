// System.AppDomain with its unhandled-exception event, the event's arguments
// and handler type. The runtime has one domain; its object is made on first use.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMonitor.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"

#include <cstddef>

namespace
{
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kCtor = kPublic | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kPublic | kDravikMethodSpecialName;

// Native layout of the managed object. The header comes first so that a pointer to the object and
// one to its DravikObject can be cast into each other, as CurrentDomain does.
struct AppDomainObject
{
    DravikObject header;
    DravikObject* unhandledException;   // UnhandledExceptionEventHandler, null when none
};
// Pins the first field right after a 16-byte header; a change of the header's size stops the build
// here.
static_assert(offsetof(AppDomainObject, unhandledException) == 16);

// Laid over the static data block of the AppDomain class, whose size the class table below takes
// from this struct.
struct AppDomainStatics
{
    DravikObject* current;
};

struct UnhandledExceptionEventArgsObject
{
    DravikObject header;
    DravikObject* exception;
    bool isTerminating;
};
static_assert(offsetof(UnhandledExceptionEventArgsObject, exception) == 16);

// Finds classes by the names in the table at the end, so a rename there has to be made in the
// callers too.
DravikClass* SystemClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

AppDomainStatics& Statics()
{
    return *static_cast<AppDomainStatics*>(dravik_class_get_static_data(SystemClass("AppDomain")));
}

// Made under the class's monitor, so every thread sees the one object.
AppDomainObject* CurrentDomain()
{
    AppDomainStatics& statics = Statics();
    // The class's type object serves as the lock because the domain object itself may not exist
    // yet.
    DravikObject* lock = dravik_class_get_type_object(SystemClass("AppDomain"));
    dravik_monitor_enter(lock);
    // Test and store both happen inside the monitor; otherwise two threads could each see null and
    // make a domain of their own, and handlers added to one would be missed on the other.
    if (statics.current == nullptr)
        statics.current = dravik_object_new(SystemClass("AppDomain"));
    DravikObject* current = statics.current;
    dravik_monitor_exit(lock);
    return reinterpret_cast<AppDomainObject*>(current);
}

// Ignores the object it is called on: the name belongs to the runtime's one domain.
DravikString* FriendlyName(AppDomainObject*)
{
    return dravik_string_new(dravik_domain_get_friendly_name(dravik_domain_get()));
}

// Subscriptions change under the domain's monitor; raising reads one snapshot.
void AddUnhandledException(AppDomainObject* self, DravikObject* handler)
{
    dravik_monitor_enter(&self->header);
    // Reading the old value and storing the combined one must stay inside one monitor hold. Two
    // threads that both started from the same old value would lose one of the handlers.
    self->unhandledException = dravik_delegate_combine(self->unhandledException, handler);
    dravik_monitor_exit(&self->header);
}

void RemoveUnhandledException(AppDomainObject* self, DravikObject* handler)
{
    // The same monitor as in AddUnhandledException, so adding and removing cannot overlap.
    dravik_monitor_enter(&self->header);
    self->unhandledException = dravik_delegate_remove(self->unhandledException, handler);
    dravik_monitor_exit(&self->header);
}

void EventArgsCtor(DravikObject*) {}

// Reached in two ways: as the managed constructor through its thunk, and directly from
// DravikRaiseDomainUnhandledException.
void UnhandledArgsCtor(UnhandledExceptionEventArgsObject* self, DravikObject* exception, bool isTerminating)
{
    self->exception = exception;
    self->isTerminating = isTerminating;
}

DravikObject* UnhandledArgsException(UnhandledExceptionEventArgsObject* self)
{
    return self->exception;
}

bool UnhandledArgsIsTerminating(UnhandledExceptionEventArgsObject* self)
{
    return self->isTerminating;
}

// `target` is the delegate object itself. No slot for a raised exception is passed on here, while
// the raise function below passes one.
DravikObject* HandlerInvoke(const DravikMethod*, void* target, void** args)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), args, nullptr);
}

// The first offset counts from the start of the object, the second from the start of the static
// block, as the static flag tells.
const DravikFieldDefinition kAppDomainFields[] = {
    {"UnhandledException", "System.UnhandledExceptionEventHandler", offsetof(AppDomainObject, unhandledException), kDravikFieldPrivate},
    {"s_Current", "System.AppDomain", offsetof(AppDomainStatics, current), kDravikFieldPrivate | kDravikFieldStatic},
};
// get_CurrentDomain is static and takes the plain thunk; the others receive the domain object
// through the instance thunk. The type names in the signatures must match the class table.
const DravikMethodDefinition kAppDomainMethods[] = {
    {"get_CurrentDomain", "System.AppDomain", "", kAccessor | kDravikMethodStatic, DravikThunkFor<&CurrentDomain>},
    {"get_FriendlyName", "System.String", "", kAccessor, DravikInstanceThunkFor<&FriendlyName>},
    {"add_UnhandledException", "System.Void", "System.UnhandledExceptionEventHandler", kAccessor, DravikInstanceThunkFor<&AddUnhandledException>},
    {"remove_UnhandledException", "System.Void", "System.UnhandledExceptionEventHandler", kAccessor,
     DravikInstanceThunkFor<&RemoveUnhandledException>},
};
const DravikMethodDefinition kEventArgsMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&EventArgsCtor>},
};
const DravikFieldDefinition kUnhandledArgsFields[] = {
    {"_exception", "System.Object", offsetof(UnhandledExceptionEventArgsObject, exception), kDravikFieldPrivate},
    {"_isTerminating", "System.Boolean", offsetof(UnhandledExceptionEventArgsObject, isTerminating), kDravikFieldPrivate},
};
const DravikMethodDefinition kUnhandledArgsMethods[] = {
    {".ctor", "System.Void", "System.Object,System.Boolean", kCtor, DravikInstanceThunkFor<&UnhandledArgsCtor>},
    {"get_ExceptionObject", "System.Object", "", kAccessor, DravikInstanceThunkFor<&UnhandledArgsException>},
    {"get_IsTerminating", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&UnhandledArgsIsTerminating>},
};
const DravikMethodDefinition kHandlerMethods[] = {
    {"Invoke", "System.Void", "System.Object,System.UnhandledExceptionEventArgs", kPublic | kDravikMethodVirtual | kDravikMethodNewSlot,
     HandlerInvoke},
};

// Each size must cover the struct its fields are laid out in. The handler type adds no fields and
// so takes the plain delegate size; the last value of AppDomain sizes the static block that
// Statics returns.
const DravikClassDefinition kAppDomainClasses[] = {
    {"System", "EventArgs", nullptr, kDravikClassPublic | kDravikClassSerializable, sizeof(DravikObject), {}, kEventArgsMethods},
    {"System", "UnhandledExceptionEventArgs", "System.EventArgs", kDravikClassPublic | kDravikClassSerializable,
     sizeof(UnhandledExceptionEventArgsObject), kUnhandledArgsFields, kUnhandledArgsMethods},
    {"System", "UnhandledExceptionEventHandler", "System.MulticastDelegate", kDravikClassPublic | kDravikClassSealed | kDravikClassSerializable,
     sizeof(CorlibDelegate), {}, kHandlerMethods},
    {"System", "AppDomain", nullptr, kDravikClassPublic | kDravikClassSealed, sizeof(AppDomainObject), kAppDomainFields, kAppDomainMethods, {},
     {}, nullptr, sizeof(AppDomainStatics)},
};
} // namespace

// True means that a handler was subscribed and called, even if it raised; false means nobody was
// listening.
bool DravikRaiseDomainUnhandledException(DravikObject* exception, bool isTerminating)
{
    AppDomainObject* domain = CurrentDomain();
    // The monitor is held just long enough to read the field. The handler runs outside it, so it
    // does not keep other threads from subscribing while it works, and a handler added after this
    // point misses the event.
    dravik_monitor_enter(&domain->header);
    DravikObject* handler = domain->unhandledException;
    dravik_monitor_exit(&domain->header);
    if (handler == nullptr)
        return false;
    auto* args = reinterpret_cast<UnhandledExceptionEventArgsObject*>(dravik_object_new(SystemClass("UnhandledExceptionEventArgs")));
    UnhandledArgsCtor(args, exception, isTerminating);
    // Sender first, then the arguments, in the order of the Invoke signature in kHandlerMethods.
    void* params[] = {&domain->header, &args->header};
    // A handler that raises ends the event there; nothing is left to report it to.
    DravikObject* nested = nullptr;
    dravik_delegate_invoke(handler, params, &nested);
    return true;
}

// Has to run before any use of SystemClass for these types, since that looks them up by name in
// the corlib image.
void corlib_register_appdomain(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kAppDomainClasses);
}
