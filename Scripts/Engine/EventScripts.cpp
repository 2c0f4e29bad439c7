/*
 * Implements script events natively: the code that adds, removes and fires listeners, and the
 * table that registers these classes with the managed runtime. An event keeps its stored calls as
 * plain data (target, method name, mode, argument) and turns them into invokable call objects on
 * the first invocation after they were marked dirty. Those objects and the listeners added at run
 * time meet in one call list, which hands out a merged executing list, stored calls first. Firing
 * an event walks that list and picks, call by call, between a typed, a parameterless and an
 * object-array invocation. Two flags drive the work: one on the event for rebuilding stored calls,
 * one on the list for re-merging, and the first must be settled before the second. Generic forms
 * share their bodies and read their type arguments from the class of the object at hand.
 */
#include "Scripts/Engine/EventScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibFormatting.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibReflection.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Containers/dynamic_array.h"

#include <cstring>
#include <string>
#include <string_view>

namespace VorlaEngineScripts
{
namespace
{
// The largest number of event arguments. The definition tables below have one entry for each arity
// from 0 to 4, and the buffers in GenericArrayInvoke are sized by this constant, so raising it
// also needs new table entries and new class definitions.
constexpr int kMaxArity = 4;
// The BindingFlags sum Instance 4 + Public 16 + NonPublic 32 = 52. Static is not among them, so
// stored calls bind to instance methods, private ones included.
constexpr uint32_t kBindingInstancePublicNonPublic = 52;
// Starts with the comma that separates a type from its assembly, so ArgumentType can append it
// directly to a bare type name.
constexpr const char* kCoreModuleAssembly = ", VorlaEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Looks the name up afresh on each call. The helpers below that are used often keep the result in
// a function-local static.
DravikClass* EventsClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine.Events", name);
}

// Searches the core library image, unlike EventsClass, which is tied to the engine's core module
// and one namespace.
DravikClass* CorlibClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), nameSpace, name);
}

DravikClass* ObjectRootClass()
{
    // The static is filled on the first call and keeps whatever that lookup gave, so the runtime
    // must be up by then. The same holds for the other cached lookups here.
    static DravikClass* const klass = CorlibClass("System", "Object");
    return klass;
}

DravikClass* EngineObjectClass()
{
    // This class serves as the type test for engine objects and as the fallback type of object
    // arguments.
    static DravikClass* const klass = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Object");
    return klass;
}

DravikClass* BaseInvokableCallClass()
{
    // The abstract base is the element type of the three call lists and the class on which the
    // virtual Invoke and Find are looked up.
    static DravikClass* const klass = EventsClass("BaseInvokableCall");
    return klass;
}

DravikClass* InvokableCallClass()
{
    // The form without arguments. It is a class of its own and not a case of the generic
    // definitions, so arity 0 is handled apart wherever a call class is chosen.
    static DravikClass* const klass = EventsClass("InvokableCall");
    return klass;
}

// The generic definitions by arity (index 1 to 4).
DravikClass* InvokableCallDefinition(int arity)
{
    // Index 0 is null because the parameterless call is not generic. Callers take
    // InvokableCallClass() for arity 0, and the index is not checked here.
    static DravikClass* const definitions[] = {nullptr, EventsClass("InvokableCall`1"), EventsClass("InvokableCall`2"),
                                               EventsClass("InvokableCall`3"), EventsClass("InvokableCall`4")};
    return definitions[arity];
}

DravikClass* ActionDefinition(int arity)
{
    // Here index 0 is a real entry, the non-generic VorlaAction, so CallConstructFromTarget can
    // index this table with arity 0 as well.
    static DravikClass* const definitions[] = {EventsClass("VorlaAction"), EventsClass("VorlaAction`1"), EventsClass("VorlaAction`2"),
                                               EventsClass("VorlaAction`3"), EventsClass("VorlaAction`4")};
    return definitions[arity];
}

DravikClass* EventDefinition(int arity)
{
    // EventArguments compares an event's base classes with entries 1 to 4 to learn its argument
    // types.
    static DravikClass* const definitions[] = {EventsClass("VorlaEvent"), EventsClass("VorlaEvent`1"), EventsClass("VorlaEvent`2"),
                                               EventsClass("VorlaEvent`3"), EventsClass("VorlaEvent`4")};
    return definitions[arity];
}

DravikClass* Closed(DravikClass* definition, std::span<DravikClass* const> arguments)
{
    // With no arguments the definition is already the finished class and is returned as it is.
    // This lets arity 0 share the code path of the generic forms.
    return arguments.empty() ? definition : dravik_class_inflate(definition, arguments);
}

bool IsAlive(DravikObject* object)
{
    // Reads m_CachedPtr through a cast, so the object must already be known to be an engine
    // object. On any other class the bytes at that offset mean something else. AllowInvoke makes
    // that check first.
    return object != nullptr && reinterpret_cast<ObjectScript*>(object)->m_CachedPtr != nullptr;
}

bool IsEngineObject(DravikObject* object)
{
    // A test of type only: a wrapper whose native object is gone still answers true, and IsAlive
    // tells the two apart.
    return object != nullptr && dravik_object_isinst(object, EngineObjectClass()) != nullptr;
}

// A reference as itself, a value by its address: what the invoker takes.
void* ParameterOf(DravikObject* boxed, DravikClass* type)
{
    // A null element of a value type has nothing to unbox and stays null. GenericArrayInvoke later
    // puts a zeroed buffer in its place.
    return dravik_class_is_valuetype(type) && boxed != nullptr ? dravik_object_unbox(boxed) : boxed;
}

DravikObject* Boxed(void* parameter, DravikClass* type)
{
    // The inverse of ParameterOf: a value is boxed from its address, a reference passes through.
    // InvokeVorlaEvent uses it to fill the object array.
    return dravik_class_is_valuetype(type) ? dravik_value_box(type, parameter) : static_cast<DravikObject*>(parameter);
}

// The argument types of the closed generic form of `definition` that the
// class is or derives from; empty when it is the non-generic form.
std::span<DravikClass* const> ArgumentsOf(DravikClass* klass, DravikClass* definition, int* arity = nullptr)
{
    // Walks up the parents so that derived classes count too. For CachedInvokableCall<Int32> and
    // the definition InvokableCall`1, the class itself does not match, its parent
    // InvokableCall<Int32> does, and the result is {Int32} with arity 1.
    for (DravikClass* k = klass; k != nullptr; k = dravik_class_get_parent(k))
    {
        if (dravik_class_is_inflated(k) && dravik_class_get_generic_definition(k) == definition)
        {
            if (arity != nullptr)
                *arity = (int)dravik_class_get_generic_arguments(k).size();
            return dravik_class_get_generic_arguments(k);
        }
    }
    // A miss sets the arity to 0 instead of leaving the caller's old value, which
    // GenericArrayInvoke relies on while it tries one definition after another.
    if (arity != nullptr)
        *arity = 0;
    return {};
}

// The event's argument types, from the closed VorlaEvent form it derives from.
std::span<DravikClass* const> EventArguments(DravikObject* event)
{
    DravikClass* klass = dravik_object_get_class(event);
    // Each generic event form derives straight from VorlaEventBase, so one chain of base classes
    // holds at most one of them and the order of the tries does not matter. An empty result marks
    // the event without arguments.
    for (int arity = 1; arity <= kMaxArity; ++arity)
    {
        std::span<DravikClass* const> arguments = ArgumentsOf(klass, EventDefinition(arity));
        if (!arguments.empty())
            return arguments;
    }
    return {};
}

// The typed Invoke of an InvokableCall form: the last "Invoke" of its table.
DravikMethod* TypedInvoke(DravikClass* klass)
{
    DravikMethod* found = nullptr;
    // Both the object-array Invoke and the typed one bear this name. The loop runs on past the
    // first match because the method tables list the typed one last; moving it ahead of the array
    // form would make this return the wrong method.
    for (DravikMethod* method : dravik_class_get_methods(klass))
        if (std::string_view(dravik_method_get_name(method)) == "Invoke")
            found = method;
    return found;
}

DravikMethod* ArrayInvoke()
{
    // The base class declares a single one-parameter Invoke, the abstract array form. Calling it
    // through virtual dispatch reaches the override of the actual call class.
    static DravikMethod* const method = dravik_class_get_method_from_name(BaseInvokableCallClass(), "Invoke", 1);
    return method;
}

DravikMethod* FindVirtual()
{
    // Abstract in the base as well, so ListRemoveListener can ask any call whether it matches
    // without knowing its form.
    static DravikMethod* const method = dravik_class_get_method_from_name(BaseInvokableCallClass(), "Find", 2);
    return method;
}

// ---- BaseInvokableCall ----

void BaseInvokableCallConstruct(DravikObject*) {}

void BaseInvokableCallConstructChecked(DravikObject*, DravikObject* target, DravikObject* function)
{
    // The target is checked before the function, so when both are null the exception names the
    // target. Calls made directly from a delegate do not pass here, which is why a delegate
    // without a target can still be a listener.
    if (target == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("target"));
    if (function == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("function"));
}

bool AllowInvoke(DravikObject* action)
{
    // Decides whether a call may run at all. A delegate without a target and one bound to an
    // ordinary managed object both pass; a target that is an engine object passes only while its
    // native object exists. A refused call is skipped without an exception.
    DravikObject* target = action != nullptr ? dravik_delegate_get_target(action) : nullptr;
    if (target == nullptr || !IsEngineObject(target))
        return true;
    return IsAlive(target);
}

void ThrowOnInvalidArg(DravikObject* argument, DravikClass* type)
{
    // Null passes for any type; for a value type the caller then supplies the default. The test
    // accepts derived classes, so a subclass instance suits a parameter of its base type.
    if (argument == nullptr || dravik_object_isinst(argument, type) != nullptr)
        return;
    // Item 0 is the type that came in and item 1 the type expected. The index in the message text
    // is fixed, so it reads args[0] whichever element failed.
    DravikObject* items[] = {dravik_class_get_type_object(dravik_object_get_class(argument)), dravik_class_get_type_object(type)};
    DravikString* message = dravik_string_format(dravik_string_new("Passed argument 'args[0]' is of the wrong type. Type:{0} Expected:{1}"), items, 2);
    dravik_raise_exception(dravik_get_exception_argument(nullptr, dravik_string_to_utf8(message).c_str()));
}

// ---- InvokableCall and InvokableCall<T1..> ----

InvokableCallScript* AsCall(DravikObject* o)
{
    // Fits the parameterless, generic and cached calls alike, because they all keep the delegate
    // at the same offset.
    return reinterpret_cast<InvokableCallScript*>(o);
}

void AddDelegate(InvokableCallScript* self, DravikObject* action)
{
    // The action is combined with what the field already holds rather than written over it.
    self->Delegate = dravik_delegate_combine(self->Delegate, action);
}

// Shared by the parameterless, generic and cached constructors. It finds the call's argument types
// from its own class, closes the matching VorlaAction over them and binds that delegate to target
// and method.
void CallConstructFromTarget(DravikObject* self, DravikObject* target, DravikObject* function)
{
    // Must come first: the lines below read the method out of the function object.
    BaseInvokableCallConstructChecked(self, target, function);
    int arity = 0;
    std::span<DravikClass* const> arguments;
    for (arity = 1; arity <= kMaxArity; ++arity)
    {
        arguments = ArgumentsOf(dravik_object_get_class(self), InvokableCallDefinition(arity));
        if (!arguments.empty())
            break;
    }
    // After a loop without a match arity is 5, one past the last entry of the action table.
    // Setting it to 0 selects the plain VorlaAction.
    if (arguments.empty())
        arity = 0;
    DravikClass* actionClass = Closed(ActionDefinition(arity), arguments);
    AddDelegate(AsCall(self), dravik_delegate_new(actionClass, target, dravik_method_object_get_method(function)));
}

void CallConstructFromDelegate(DravikObject* self, DravikObject* action)
{
    // The caller's delegate is taken as it is, so its class must already match the form of the
    // call.
    AddDelegate(AsCall(self), action);
}

// InvokableCall (no arguments): the array is ignored.
void CallInvokeArrayNoArguments(DravikObject* self, DravikArray*)
{
    // The target is looked at on each invocation, not when the listener is added, since an engine
    // object can be destroyed in between.
    if (AllowInvoke(AsCall(self)->Delegate))
        dravik_delegate_invoke(AsCall(self)->Delegate, nullptr, nullptr);
}

void CallInvokeNoArguments(DravikObject* self)
{
    // Both entry points run the same body, so the check on the target lives in one place.
    CallInvokeArrayNoArguments(self, nullptr);
}

bool CallFind(DravikObject* self, DravikObject* target, DravikObject* function)
{
    // A match needs the same target object and the same method. The delegate object itself is not
    // compared, so removal works with a newly made delegate for the same pair.
    DravikObject* action = AsCall(self)->Delegate;
    return action != nullptr && dravik_delegate_get_target(action) == target &&
           dravik_delegate_get_method(action) == dravik_method_object_get_method(function);
}

// Raw bodies of the generic forms: the parameters arrive as the invoker
// passes them, so they go to the delegate unchanged.
DravikObject* GenericTypedInvoke(const DravikMethod*, void* target, void** args)
{
    // Values are addresses and references are themselves in args, the form the delegate call takes
    // too, so nothing is boxed on this path. The method parameter is unused, which lets
    // CachedInvoke pass null for it.
    InvokableCallScript* self = AsCall(static_cast<DravikObject*>(target));
    if (AllowInvoke(self->Delegate))
        dravik_delegate_invoke(self->Delegate, args, nullptr);
    return nullptr;
}

DravikObject* GenericArrayInvoke(const DravikMethod*, void* target, void** args)
{
    DravikObject* self = static_cast<DravikObject*>(target);
    auto* array = static_cast<DravikArray*>(args[0]);
    int arity = 0;
    std::span<DravikClass* const> types;
    // Stops at the first definition that matches. ArgumentsOf writes arity on every try, so after
    // the loop it belongs to the types that were found.
    for (int n = 1; n <= kMaxArity && types.empty(); ++n)
        types = ArgumentsOf(dravik_object_get_class(self), InvokableCallDefinition(n), &arity);
    // The length must match exactly; a longer array is refused as well. The null test stands first
    // because the length cannot be read from a null array.
    if (array == nullptr || (int)dravik_array_length(array) != arity)
        dravik_raise_exception(dravik_get_exception_argument(nullptr, "Passed arguments were of the wrong length"));
    void* parameters[kMaxArity] = {};
    for (int i = 0; i < arity; ++i)
    {
        DravikObject* element = dravik_array_get_ref(array, (uint32_t)i);
        // The check must precede the unboxing in the next step, or a box of another type would be
        // read as if it held this one. Wrong arguments raise even when the target is gone, as
        // AllowInvoke is asked only afterwards.
        ThrowOnInvalidArg(element, types[i]);
        parameters[i] = ParameterOf(element, types[i]);
    }
    if (AllowInvoke(AsCall(self)->Delegate))
    {
        // A null value-type element reaches the method as its default.
        alignas(16) unsigned char defaults[kMaxArity][64] = {};
        // The buffers live in the same block as the delegate call, so the addresses stay valid
        // while it runs. A null element of a reference type is left alone, since null is a proper
        // value there.
        for (int i = 0; i < arity; ++i)
            if (parameters[i] == nullptr && dravik_class_is_valuetype(types[i]))
                parameters[i] = defaults[i];
        dravik_delegate_invoke(AsCall(self)->Delegate, parameters, nullptr);
    }
    return nullptr;
}

DravikObject* GenericConstructFromTarget(const DravikMethod*, void* target, void** args)
{
    // args[0] is the target and args[1] the MethodInfo object, in the order of the registered
    // constructor signature.
    CallConstructFromTarget(static_cast<DravikObject*>(target), static_cast<DravikObject*>(args[0]), static_cast<DravikObject*>(args[1]));
    return nullptr;
}

DravikObject* GenericConstructFromDelegate(const DravikMethod*, void* target, void** args)
{
    // args[0] is the VorlaAction of the same arity as the call.
    CallConstructFromDelegate(static_cast<DravikObject*>(target), static_cast<DravikObject*>(args[0]));
    return nullptr;
}

// ---- CachedInvokableCall<T> ----

struct CachedInvokableCallScript
{
    // Must stay the first member: AsCall and the shared bodies treat a cached call as a plain
    // InvokableCallScript.
    InvokableCallScript base;
    // The stored argument, a field of type T: the reference, or the value itself.
    union
    {
        // Both members start at the same offset because the class registers a single field of type
        // T there. Which one is in use follows from CachedType, never from a stored tag. The
        // integer, float and boolean modes use the value bytes, the string and object modes the
        // reference.
        DravikObject* reference;
        alignas(8) unsigned char value[8];
    } m_Arg1;
};

DravikClass* CachedType(DravikObject* self)
{
    // Takes element 0 without a check, so it may be called only on instances of
    // CachedInvokableCall`1 or of a class derived from it.
    return ArgumentsOf(dravik_object_get_class(self), EventsClass("CachedInvokableCall`1"))[0];
}

DravikObject* CachedConstruct(const DravikMethod*, void* target, void** args)
{
    // args holds target, MethodInfo object and argument, the last as an address for a value type
    // and as the reference itself otherwise. The base part is built first, so a null target or
    // function raises before the argument is stored.
    DravikObject* self = static_cast<DravikObject*>(target);
    CallConstructFromTarget(self, static_cast<DravikObject*>(args[0]), static_cast<DravikObject*>(args[1]));
    DravikClass* type = CachedType(self);
    auto* call = reinterpret_cast<CachedInvokableCallScript*>(self);
    // Copying the bytes detaches the call from its source: a later change of the number in the
    // ArgumentCache does not show until the stored calls are rebuilt.
    if (dravik_class_is_valuetype(type))
        std::memcpy(call->m_Arg1.value, args[2], (size_t)dravik_class_value_size(type));
    else
        call->m_Arg1.reference = static_cast<DravikObject*>(args[2]);
    return nullptr;
}

// Whatever it is given, the stored argument is passed.
DravikObject* CachedInvoke(const DravikMethod*, void* target, void**)
{
    DravikObject* self = static_cast<DravikObject*>(target);
    auto* call = reinterpret_cast<CachedInvokableCallScript*>(self);
    // Rebuilds the parameter form the invoker would have used, an address for a value and the
    // reference itself otherwise. If a call stores the integer 3 and the event fires with 0.5, the
    // method still receives 3.
    void* params[] = {dravik_class_is_valuetype(CachedType(self)) ? static_cast<void*>(call->m_Arg1.value) : call->m_Arg1.reference};
    return GenericTypedInvoke(nullptr, self, params);
}

// The value follows the invoker's convention: the address of a value type, or the reference itself
// for a class type. Passing a string's address instead would store a wrong reference.
DravikObject* NewCachedCall(DravikClass* type, DravikObject* target, DravikMethod* method, void* value)
{
    DravikClass* arguments[] = {type};
    DravikClass* klass = dravik_class_inflate(EventsClass("CachedInvokableCall`1"), arguments);
    DravikObject* call = dravik_object_new(klass);
    // The array mirrors the managed constructor's parameters, so the constructor body can be run
    // directly on the new object.
    void* params[] = {target, dravik_method_get_object(method), value};
    CachedConstruct(nullptr, call, params);
    return call;
}

DravikObject* NewCallFromTarget(DravikClass* klass, DravikObject* target, DravikMethod* method)
{
    // The constructor body is called here by hand; klass must be an InvokableCall form, since its
    // fields are accessed as one.
    DravikObject* call = dravik_object_new(klass);
    CallConstructFromTarget(call, target, dravik_method_get_object(method));
    return call;
}

// ---- InvokableCallList ----

InvokableCallListScript* NewCallList()
{
    // Fills in by hand what the list functions below take for granted, as none of them tests its
    // three lists for null.
    auto* list = reinterpret_cast<InvokableCallListScript*>(dravik_object_new(ScriptClassOf<InvokableCallListScript>()));
    list->m_PersistentCalls = dravik_list_new(BaseInvokableCallClass(), 0);
    list->m_RuntimeCalls = dravik_list_new(BaseInvokableCallClass(), 0);
    list->m_ExecutingCalls = dravik_list_new(BaseInvokableCallClass(), 0);
    // Starts as true so that the first ListPrepareInvoke merges whatever has been added by then.
    list->m_NeedsUpdate = true;
    return list;
}

DravikObject* At(DravikObject* list, int32_t i)
{
    // The element address points at a slot holding a reference, so this is only for lists of class
    // types. The index must be below the count.
    return *static_cast<DravikObject**>(dravik_list_element_addr(list, i));
}

void ListAddPersistent(InvokableCallListScript* self, DravikObject* call)
{
    // Stored and run-time calls are kept in separate lists so that ListClearPersistent can drop
    // the former without losing listeners added by code.
    dravik_list_add(self->m_PersistentCalls, call);
    self->m_NeedsUpdate = true;
}

void ListAddListener(InvokableCallListScript* self, DravikObject* call)
{
    // Appends without looking for an equal call, so a listener added twice runs twice. Without the
    // flag below, the new call would wait for some other change to the list.
    dravik_list_add(self->m_RuntimeCalls, call);
    self->m_NeedsUpdate = true;
}

void ListRemoveListener(InvokableCallListScript* self, DravikObject* target, DravikObject* function)
{
    // The survivors go to a second list, so nothing is removed from the list while it is being
    // walked. All matches go, not only the first: removing A from A, B, A leaves B. Stored calls
    // are not searched.
    DravikObject* kept = dravik_list_new(BaseInvokableCallClass(), dravik_list_count(self->m_RuntimeCalls));
    for (int32_t i = 0; i < dravik_list_count(self->m_RuntimeCalls); ++i)
    {
        DravikObject* call = At(self->m_RuntimeCalls, i);
        void* params[] = {target, function};
        DravikObject* found = dravik_runtime_invoke_virtual(FindVirtual(), call, params, nullptr);
        // The managed Find returns its boolean boxed.
        if (!*static_cast<bool*>(dravik_object_unbox(found)))
            dravik_list_add(kept, call);
    }
    // The list object is emptied and refilled rather than replaced, in keeping with its
    // registration as an init-only field. The order of the remaining listeners is kept.
    dravik_list_clear(self->m_RuntimeCalls);
    for (int32_t i = 0; i < dravik_list_count(kept); ++i)
        dravik_list_add(self->m_RuntimeCalls, At(kept, i));
    self->m_NeedsUpdate = true;
}

void ListClearPersistent(InvokableCallListScript* self)
{
    // Leaves the listeners added by code in place. The caller must also mark the event dirty, or
    // the stored calls would not come back.
    dravik_list_clear(self->m_PersistentCalls);
    self->m_NeedsUpdate = true;
}

// The executing list is one object, refilled in place after a change.
DravikObject* ListPrepareInvoke(InvokableCallListScript* self)
{
    // Stored calls are copied before run-time ones, and that is the order in which they run. A
    // listener added while an event is firing enters its source list at once but reaches this one
    // only at the next prepare.
    if (self->m_NeedsUpdate)
    {
        dravik_list_clear(self->m_ExecutingCalls);
        for (int32_t i = 0; i < dravik_list_count(self->m_PersistentCalls); ++i)
            dravik_list_add(self->m_ExecutingCalls, At(self->m_PersistentCalls, i));
        for (int32_t i = 0; i < dravik_list_count(self->m_RuntimeCalls); ++i)
            dravik_list_add(self->m_ExecutingCalls, At(self->m_RuntimeCalls, i));
        self->m_NeedsUpdate = false;
    }
    return self->m_ExecutingCalls;
}

// ---- ArgumentCache ----

constexpr std::string_view kAssemblyPartMarkers[] = {", Version=", ", Culture=", ", PublicKeyToken="};
// The trailing dot keeps an already shortened name, which ends in ", VorlaEngine", from matching
// again. Tidying a name twice therefore gives the same text.
constexpr std::string_view kModuleMarker = ", VorlaEngine.";
constexpr std::string_view kModuleSuffix = "Module";
// Names the main assembly, which forwards to its modules, so the stored name does not depend on
// the module that holds the type.
constexpr std::string_view kModuleReplacement = ", VorlaEngine";

void TidyAssemblyTypeName(ArgumentCacheScript* self)
{
    if (self->m_ObjectArgumentAssemblyTypeName == nullptr || dravik_string_length(self->m_ObjectArgumentAssemblyTypeName) == 0)
        return;
    std::string name = dravik_string_to_utf8(self->m_ObjectArgumentAssemblyTypeName);
    size_t cut = std::string::npos;
    // A marker that is missing gives npos, the largest size_t, so the minimum keeps the earliest
    // one found, whatever their order in the name.
    for (std::string_view marker : kAssemblyPartMarkers)
        cut = std::min(cut, name.find(marker));
    if (cut != std::string::npos)
        name.resize(cut);
    const size_t module = name.find(kModuleMarker);
    // Needs both the engine prefix and the ending "Module", so assemblies of other names keep
    // theirs. The length test comes first because the subtraction would wrap around for a short
    // name.
    if (module != std::string::npos && name.size() >= kModuleSuffix.size() &&
        name.compare(name.size() - kModuleSuffix.size(), kModuleSuffix.size(), kModuleSuffix) == 0)
        name = name.substr(0, module) + std::string(kModuleReplacement);
    self->m_ObjectArgumentAssemblyTypeName = dravik_string_new_len(name.data(), name.size());
}

void ArgumentCacheConstruct(ArgumentCacheScript*) {}

// These getters return the stored fields as they are. Which of them counts is decided by the mode
// of the PersistentCall that owns the cache.
ObjectScript* ArgumentObject(ArgumentCacheScript* self) { return self->m_ObjectArgument; }
DravikString* ArgumentTypeName(ArgumentCacheScript* self) { return self->m_ObjectArgumentAssemblyTypeName; }
int32_t ArgumentInt(ArgumentCacheScript* self) { return self->m_IntArgument; }
float ArgumentFloat(ArgumentCacheScript* self) { return self->m_FloatArgument; }
DravikString* ArgumentString(ArgumentCacheScript* self) { return self->m_StringArgument; }
bool ArgumentBool(ArgumentCacheScript* self) { return self->m_BoolArgument; }

// An argument type name resolves only among loaded images; unknown names
// give VorlaEngine.Object.
DravikClass* ArgumentType(DravikString* typeName)
{
    // A call whose argument type was never set is treated as taking any engine object.
    if (typeName == nullptr || dravik_string_length(typeName) == 0)
        return EngineObjectClass();
    const std::string name = dravik_string_to_utf8(typeName);
    DravikClass* klass = nullptr;
    // A name without a comma carries no assembly, so the engine's core module is tried before the
    // bare name. A name with an assembly goes straight to the second lookup.
    if (name.find(',') == std::string::npos)
        klass = dravik_class_from_qualified_name((name + kCoreModuleAssembly).c_str());
    if (klass == nullptr)
        klass = dravik_class_from_qualified_name(name.c_str());
    return klass != nullptr ? klass : EngineObjectClass();
}

// ---- PersistentCall and PersistentCallGroup ----

ArgumentCacheScript* NewArgumentCache()
{
    // The managed constructor has an empty body, so there is nothing more to run after the
    // allocation.
    return reinterpret_cast<ArgumentCacheScript*>(dravik_object_new(ScriptClassOf<ArgumentCacheScript>()));
}

void PersistentCallConstruct(PersistentCallScript* self)
{
    // Mode 0 is EventDefined and call state 2 is RuntimeOnly in the enum tables below: a new call
    // passes on the event's own arguments and is active.
    self->m_Mode = 0;
    self->m_Arguments = NewArgumentCache();
    self->m_CallState = 2;
}

ObjectScript* PersistentCallTarget(PersistentCallScript* self) { return self->m_Target; }
DravikString* PersistentCallMethodName(PersistentCallScript* self) { return self->m_MethodName; }
int32_t PersistentCallMode(PersistentCallScript* self) { return self->m_Mode; }
ArgumentCacheScript* PersistentCallArguments(PersistentCallScript* self) { return self->m_Arguments; }

bool PersistentCallIsValid(PersistentCallScript* self)
{
    // Tests the target and the name only. Whether the method really exists is found out later, in
    // GetRuntimeCall.
    return IsAlive(reinterpret_cast<DravikObject*>(self->m_Target)) && self->m_MethodName != nullptr && dravik_string_length(self->m_MethodName) > 0;
}

bool IsPrimitive(DravikClass* klass)
{
    static const char* const kPrimitives[] = {"Boolean", "Char", "SByte", "Byte", "Int16", "UInt16", "Int32", "UInt32",
                                              "Int64",   "UInt64", "Single", "Double", "IntPtr", "UIntPtr"};
    // The image and namespace are checked first, so a type called Int32 in another assembly does
    // not count. String is not in the list, and neither is any enum, so both answer false.
    if (klass == nullptr || dravik_class_get_image(klass) != dravik_get_corlib() || std::string_view(dravik_class_get_namespace(klass)) != "System")
        return false;
    for (const char* name : kPrimitives)
        if (std::string_view(dravik_class_get_name(klass)) == name)
            return true;
    return false;
}

// Finds an instance method by name and parameter types, starting at the object's own class. Each
// base class is searched in turn, as a private method of a base is not visible from the derived
// class. Null means that no class in the chain had a fitting method.
DravikMethod* ValidMethod(DravikObject* object, DravikString* name, DravikClass* const* types, int count)
{
    if (object == nullptr || name == nullptr)
        return nullptr;
    const std::string text = dravik_string_to_utf8(name);
    // The walk ends before System.Object, which is never searched as a class of its own.
    for (DravikClass* k = dravik_object_get_class(object); k != nullptr && k != ObjectRootClass(); k = dravik_class_get_parent(k))
    {
        DravikMethod* method = dravik_class_get_method_by_binding(k, text.c_str(), kBindingInstancePublicNonPublic, types, count);
        if (method == nullptr)
            continue;
        bool agrees = dravik_method_get_param_count(method) == count;
        // The lookup may return a method whose parameters only accept the wanted types. Int32
        // against an Object parameter is refused here (primitive against not), String against
        // Object passes. This matters because a value travels as an address and a reference as
        // itself. After a refusal the search goes on in the base class.
        for (int i = 0; agrees && i < count; ++i)
            agrees = IsPrimitive(dravik_class_from_type(dravik_method_get_param_type(method, i))) == IsPrimitive(types[i]);
        if (agrees)
            return method;
    }
    return nullptr;
}

DravikObject* GetValidMethodInfo(DravikObject* object, DravikString* name, DravikArray* types)
{
    // Every type the caller gives: a cut list would match a method with
    // fewer parameters.
    dynamic_array<DravikClass*> classes(kMemTempAlloc);
    // A null type array counts as no types, so only a method without parameters can match.
    const int count = types != nullptr ? (int)dravik_array_length(types) : 0;
    for (int i = 0; i < count; ++i)
        classes.push_back(dravik_type_object_get_class(dravik_array_get_ref(types, (uint32_t)i)));
    DravikMethod* method = ValidMethod(object, name, classes.data(), count);
    return method != nullptr ? dravik_method_get_object(method) : nullptr;
}

DravikClass* ModeType(int32_t mode)
{
    // Covers only the modes with a stored simple value; the numbers are those of
    // PersistentListenerMode. Callers ask for modes 3 to 6 only.
    switch (mode)
    {
    case 3: return CorlibClass("System", "Int32");
    case 4: return CorlibClass("System", "Single");
    case 5: return CorlibClass("System", "String");
    case 6: return CorlibClass("System", "Boolean");
    default: return nullptr;
    }
}

// Declared ahead because FindMethodFor needs it, while its definition goes back into managed code
// through the event's own override.
DravikMethod* EventFindMethodImpl(VorlaEventBaseScript* event, DravikString* name, DravikObject* target);

// Chooses the parameter types to search for by mode: those of the event for 0, none for 1, the
// object type for 2 and the simple type for 3 to 6. An unknown mode finds nothing.
DravikMethod* FindMethodFor(VorlaEventBaseScript* event, DravikString* name, DravikObject* target, int32_t mode, DravikClass* argumentType)
{
    switch (mode)
    {
    case 0: return EventFindMethodImpl(event, name, target);
    case 1: return ValidMethod(target, name, nullptr, 0);
    case 2:
    {
        // A null type, which EventBaseFindMethod passes on when given none, falls back to
        // VorlaEngine.Object. The local variable serves as an array of one element.
        DravikClass* type = argumentType != nullptr ? argumentType : EngineObjectClass();
        return ValidMethod(target, name, &type, 1);
    }
    case 3:
    case 4:
    case 5:
    case 6:
    {
        DravikClass* type = ModeType(mode);
        return ValidMethod(target, name, &type, 1);
    }
    default: return nullptr;
    }
}

// Declared ahead for mode 0 in GetRuntimeCall; the event's own class decides which InvokableCall
// form is made.
DravikObject* EventGetDelegate(VorlaEventBaseScript* event, DravikObject* target, DravikMethod* method);

DravikObject* GetObjectCall(ObjectScript* target, DravikMethod* method, ArgumentCacheScript* arguments)
{
    // The same type was used to find the method, so the delegate built over it fits the method's
    // parameter.
    DravikClass* type = ArgumentType(arguments->m_ObjectArgumentAssemblyTypeName);
    DravikObject* value = &arguments->m_ObjectArgument->header;
    if (arguments->m_ObjectArgument == nullptr)
        value = nullptr;
    else if (IsAlive(value) && dravik_object_isinst(value, type) == nullptr)
        value = nullptr;
    DravikObject* call = NewCachedCall(type, &target->header, method, value);
    return dravik_object_isinst(call, BaseInvokableCallClass());
}

// Turns one stored call into an invokable one, or returns null when it is switched off, its method
// is not found or its mode is unknown. The caller has already checked the target with
// PersistentCallIsValid.
DravikObject* GetRuntimeCall(PersistentCallScript* self, VorlaEventBaseScript* event)
{
    // Call state 0 is Off; the two other states are treated alike here.
    if (event == nullptr || self->m_CallState == 0)
        return nullptr;
    DravikMethod* method = FindMethodFor(event, self->m_MethodName, &self->m_Target->header, self->m_Mode,
                                         ArgumentType(self->m_Arguments->m_ObjectArgumentAssemblyTypeName));
    if (method == nullptr)
        return nullptr;
    DravikObject* target = &self->m_Target->header;
    ArgumentCacheScript* cache = self->m_Arguments;
    // Mode 0 yields a call that receives the event's arguments; the others ignore them. Modes 3, 4
    // and 6 hand over the address of a value, mode 5 the string reference itself, as NewCachedCall
    // expects.
    switch (self->m_Mode)
    {
    case 0: return EventGetDelegate(event, target, method);
    case 1: return NewCallFromTarget(InvokableCallClass(), target, method);
    case 2: return GetObjectCall(self->m_Target, method, cache);
    case 3: return NewCachedCall(ModeType(3), target, method, &cache->m_IntArgument);
    case 4: return NewCachedCall(ModeType(4), target, method, &cache->m_FloatArgument);
    case 5: return NewCachedCall(ModeType(5), target, method, cache->m_StringArgument);
    case 6: return NewCachedCall(ModeType(6), target, method, &cache->m_BoolArgument);
    default: return nullptr;
    }
}

void PersistentCallGroupConstruct(PersistentCallGroupScript* self)
{
    // Typed by the stored class PersistentCall, not by the invokable calls made from it.
    self->m_Calls = dravik_list_new(ScriptClassOf<PersistentCallScript>(), 0);
}

// Calls without a live target, a method or an active state are left out.
void PersistentCallGroupInitialize(PersistentCallGroupScript* self, InvokableCallListScript* list, VorlaEventBaseScript* event)
{
    // The null test is part of the loop condition, so a group without a list simply adds nothing.
    for (int32_t i = 0; self->m_Calls != nullptr && i < dravik_list_count(self->m_Calls); ++i)
    {
        auto* call = reinterpret_cast<PersistentCallScript*>(At(self->m_Calls, i));
        if (call == nullptr || !PersistentCallIsValid(call))
            continue;
        // A call that cannot be resolved is dropped silently, and the calls after it are still
        // added. Entries are appended, so the list must have been emptied of stored calls
        // beforehand.
        if (DravikObject* entry = GetRuntimeCall(call, event))
            ListAddPersistent(list, entry);
    }
}

// ---- VorlaEventBase ----

DravikString* AssemblyQualifiedName(DravikClass* klass)
{
    // Reads the managed property through the runtime, so the text is the one that managed code
    // would see.
    static DravikMethod* const name = dravik_class_get_method_from_name(CorlibClass("System", "Type"), "get_AssemblyQualifiedName", 0);
    return reinterpret_cast<DravikString*>(dravik_runtime_invoke(name, dravik_class_get_type_object(klass), nullptr, nullptr));
}

void EventBaseConstruct(VorlaEventBaseScript* self)
{
    // Marked dirty from the start, so the stored calls are resolved at the first invocation.
    self->m_CallsDirty = true;
    self->m_Calls = NewCallList();
    self->m_PersistentCalls = reinterpret_cast<PersistentCallGroupScript*>(dravik_object_new(ScriptClassOf<PersistentCallGroupScript>()));
    PersistentCallGroupConstruct(self->m_PersistentCalls);
    // Taken from the actual class of the object, so an event class derived in a script records its
    // own name.
    self->m_TypeName = AssemblyQualifiedName(dravik_object_get_class(&self->header));
}

void EventBaseAddCall(VorlaEventBaseScript* self, DravikObject* call)
{
    // Only the list's own flag is set by this. The stored calls stay resolved, and a new listener
    // costs a merge but no method lookup.
    ListAddListener(self->m_Calls, call);
}

void EventBaseRemoveListener(VorlaEventBaseScript* self, DravikObject* target, DravikObject* function)
{
    // Reaches listeners added by code only; a stored call for the same target and method keeps
    // running.
    ListRemoveListener(self->m_Calls, target, function);
}

void EventBaseRebuildPersistentCallsIfNeeded(VorlaEventBaseScript* self)
{
    // Rebuilding appends, so doing it twice without a clear in between would run each stored call
    // twice. EventBaseDirtyPersistentCalls sets this flag and clears the list together for that
    // reason.
    if (!self->m_CallsDirty)
        return;
    PersistentCallGroupInitialize(self->m_PersistentCalls, self->m_Calls, self);
    self->m_CallsDirty = false;
}

DravikObject* EventBasePrepareInvoke(VorlaEventBaseScript* self)
{
    // Must come before the merge: it adds the stored calls and sets the list's update flag, which
    // ListPrepareInvoke then acts on. In the other order the first invocation would miss them.
    EventBaseRebuildPersistentCallsIfNeeded(self);
    return ListPrepareInvoke(self->m_Calls);
}

void EventBaseDirtyPersistentCalls(VorlaEventBaseScript* self)
{
    // An event made without its constructor (read straight from stored data) gets its list here.
    if (self->m_Calls == nullptr)
        self->m_Calls = NewCallList();
    // Drops the resolved calls now and leaves the resolving to the next invocation.
    ListClearPersistent(self->m_Calls);
    self->m_CallsDirty = true;
}

void EventBaseOnBeforeSerialize(VorlaEventBaseScript*) {}

void EventBaseOnAfterDeserialize(VorlaEventBaseScript* self)
{
    // Loading may have changed the stored calls, so what was resolved from the earlier data is
    // discarded.
    EventBaseDirtyPersistentCalls(self);
    // Overwrites the loaded name with that of the class the object really has.
    self->m_TypeName = AssemblyQualifiedName(dravik_object_get_class(&self->header));
}

DravikObject* EventBaseFindMethodForCall(VorlaEventBaseScript* self, PersistentCallScript* call)
{
    // Tolerates a call without an argument cache: a null type name resolves to VorlaEngine.Object.
    DravikMethod* method = FindMethodFor(self, call->m_MethodName, reinterpret_cast<DravikObject*>(call->m_Target), call->m_Mode,
                                         ArgumentType(call->m_Arguments != nullptr ? call->m_Arguments->m_ObjectArgumentAssemblyTypeName : nullptr));
    return method != nullptr ? dravik_method_get_object(method) : nullptr;
}

DravikObject* EventBaseFindMethod(VorlaEventBaseScript* self, DravikString* name, DravikObject* listener, int32_t mode, DravikObject* argumentType)
{
    // A null type is passed on as null and matters only in mode 2, where FindMethodFor supplies
    // the default.
    DravikMethod* method = FindMethodFor(self, name, listener, mode, argumentType != nullptr ? dravik_type_object_get_class(argumentType) : nullptr);
    return method != nullptr ? dravik_method_get_object(method) : nullptr;
}

DravikString* EventBaseToString(VorlaEventBaseScript* self)
{
    const std::string text = "VorlaEvent " + dravik_class_get_full_name(dravik_object_get_class(&self->header));
    return dravik_string_new_len(text.data(), text.size());
}

// The closed form's own FindMethod_Impl and GetDelegate, through virtual dispatch.
DravikMethod* EventFindMethodImpl(VorlaEventBaseScript* event, DravikString* name, DravikObject* target)
{
    // The abstract method is looked up once on the base, and virtual dispatch then picks the
    // override of the event at hand. The name and the count of 2 must agree with the method table
    // below.
    static DravikMethod* const find = dravik_class_get_method_from_name(ScriptClassOf<VorlaEventBaseScript>(), "FindMethod_Impl", 2);
    void* params[] = {name, target};
    DravikObject* info = dravik_runtime_invoke_virtual(find, &event->header, params, nullptr);
    return info != nullptr ? dravik_method_object_get_method(info) : nullptr;
}

DravikObject* EventGetDelegate(VorlaEventBaseScript* event, DravikObject* target, DravikMethod* method)
{
    static DravikMethod* const get = dravik_class_get_method_from_name(ScriptClassOf<VorlaEventBaseScript>(), "GetDelegate", 2);
    void* params[] = {target, dravik_method_get_object(method)};
    // Gives a new InvokableCall closed over the event's argument types, made by
    // EventGetDelegateBody unless a class overrides it further.
    return dravik_runtime_invoke_virtual(get, &event->header, params, nullptr);
}

// ---- VorlaEvent and VorlaEvent<T0..> ----

VorlaEventScript* AsEvent(void* o)
{
    // Suits the plain and the generic event forms, since they share one native layout.
    return reinterpret_cast<VorlaEventScript*>(o);
}

DravikObject* EventConstruct(const DravikMethod*, void* target, void**)
{
    // The array is made only when a call needs it, in InvokeVorlaEvent. The base constructor does
    // not touch this field.
    AsEvent(target)->m_InvokeArray = nullptr;
    EventBaseConstruct(&AsEvent(target)->base);
    return nullptr;
}

DravikObject* EventFindMethodImplBody(const DravikMethod*, void* target, void** args)
{
    // The wanted parameter types are those of the event, so a VorlaEvent<Int32, String> looks for
    // a method with those two. Without arguments the span is empty and a parameterless method is
    // sought.
    std::span<DravikClass* const> types = EventArguments(static_cast<DravikObject*>(target));
    DravikMethod* method = ValidMethod(static_cast<DravikObject*>(args[1]), static_cast<DravikString*>(args[0]), types.data(), (int)types.size());
    return method != nullptr ? dravik_method_get_object(method) : nullptr;
}

DravikObject* EventGetDelegateBody(const DravikMethod*, void* target, void** args)
{
    std::span<DravikClass* const> types = EventArguments(static_cast<DravikObject*>(target));
    // Uses the same class that InvokeVorlaEvent tests for, so the call takes the typed path and
    // gets the event's arguments unboxed.
    DravikClass* klass = types.empty() ? InvokableCallClass() : Closed(InvokableCallDefinition((int)types.size()), types);
    DravikObject* call = dravik_object_new(klass);
    CallConstructFromTarget(call, static_cast<DravikObject*>(args[0]), static_cast<DravikObject*>(args[1]));
    return call;
}

DravikObject* EventAddListenerBody(const DravikMethod*, void* target, void** args)
{
    // args[0] is the action. The work is in the public function, so native and script callers
    // behave alike.
    AddVorlaEventListener(AsEvent(target), static_cast<DravikObject*>(args[0]));
    return nullptr;
}

DravikObject* EventRemoveListenerBody(const DravikMethod*, void* target, void** args)
{
    // Takes the same kind of delegate as adding does; the match goes by its target and method.
    RemoveVorlaEventListener(AsEvent(target), static_cast<DravikObject*>(args[0]));
    return nullptr;
}

DravikObject* EventInvokeBody(const DravikMethod*, void* target, void** args)
{
    // args goes on exactly as the invoker delivered it: an address for each value, the reference
    // itself for each object.
    InvokeVorlaEvent(AsEvent(target), args);
    return nullptr;
}

DravikObject* DelegateInvokeBody(const DravikMethod*, void* target, void** arguments)
{
    // For a delegate's Invoke the instance is the delegate itself. One body serves all VorlaAction
    // arities because the arguments are passed through uncounted.
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

// Former names of stored fields.
template<const char* Name>
void FormerName(DravikObject* attribute)
{
    *reinterpret_cast<DravikString**>(reinterpret_cast<char*>(attribute) + 16) = dravik_string_new(Name);
}
// Each stored private field also carries SerializeField.
#define VORLA_FORMER_NAME(id, text)                                                                          \
    constexpr char id##Text[] = text;                                                                        \
    const DravikAttributeDefinition id[] = {{"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &FormerName<id##Text>}, \
                                            {"VorlaEngine.SerializeField"}};
// Each line makes a named character array and an attribute list using it. The array is needed
// because a string literal cannot be a template argument. For example, kFormerListeners ties the
// older name m_Listeners to the group's m_Calls, so data stored under that name can still be
// matched.
VORLA_FORMER_NAME(kFormerPersistentListeners, "m_PersistentListeners")
VORLA_FORMER_NAME(kFormerListeners, "m_Listeners")
VORLA_FORMER_NAME(kFormerInstance, "instance")
VORLA_FORMER_NAME(kFormerMethodName, "methodName")
VORLA_FORMER_NAME(kFormerMode, "mode")
VORLA_FORMER_NAME(kFormerArguments, "arguments")
VORLA_FORMER_NAME(kFormerObjectArgument, "objectArgument")
VORLA_FORMER_NAME(kFormerObjectArgumentAssemblyTypeName, "objectArgumentAssemblyTypeName")
VORLA_FORMER_NAME(kFormerIntArgument, "intArgument")
VORLA_FORMER_NAME(kFormerFloatArgument, "floatArgument")
VORLA_FORMER_NAME(kFormerStringArgument, "stringArgument")
#undef VORLA_FORMER_NAME
constexpr char kFormerEnabledText[] = "enabled";
// The call state has two earlier names, so its attribute list is written out by hand; the macro
// above takes one.
constexpr char kFormerMEnabledText[] = "m_Enabled";
const DravikAttributeDefinition kFormerCallState[] = {
    {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &FormerName<kFormerEnabledText>},
    {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &FormerName<kFormerMEnabledText>},
    {"VorlaEngine.SerializeField"},
};
// For stored private fields that have no earlier name.
const DravikAttributeDefinition kSerializeField[] = {{"VorlaEngine.SerializeField"}};

constexpr uint32_t kPublic = kDravikMethodPublic;
// Registers with the family flag, not the public one.
constexpr uint32_t kInternal = kDravikMethodFamily;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kGetter = kDravikMethodPublic | kDravikMethodSpecialName;
// NewSlot opens a virtual method of its own. kOverride lacks it and so takes over the inherited
// one of the same signature, which is what brings a cached call to its own Invoke.
constexpr uint32_t kNewVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kAbstract = kNewVirtual | kDravikMethodAbstract;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
// Final as well as virtual: a derived class cannot override the serialization callbacks registered
// with it.
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kPrivateField = kDravikFieldPrivate;
// Same flag as kPrivateField. The difference is in the use: fields declared with this one also
// carry an attribute list that includes SerializeField.
constexpr uint32_t kStoredField = kDravikFieldPrivate;
// For state that can be rebuilt from the stored fields, such as resolved calls and the dirty flag.
constexpr uint32_t kTransient = kDravikFieldPrivate | kDravikFieldNotSerialized;

#define VORLA_ACTION_INVOKE(parameters) {"Invoke", "System.Void", parameters, kNewVirtual, &DelegateInvokeBody}
// In the parameter lists "!0" stands for the class's first type argument, "!1" for the second, and
// so on. The count must equal the generic arity given in the class table.
const DravikMethodDefinition kAction0[] = {VORLA_ACTION_INVOKE("")};
const DravikMethodDefinition kAction1[] = {VORLA_ACTION_INVOKE("!0")};
const DravikMethodDefinition kAction2[] = {VORLA_ACTION_INVOKE("!0,!1")};
const DravikMethodDefinition kAction3[] = {VORLA_ACTION_INVOKE("!0,!1,!2")};
const DravikMethodDefinition kAction4[] = {VORLA_ACTION_INVOKE("!0,!1,!2,!3")};
#undef VORLA_ACTION_INVOKE

// The numbers are repeated as plain cases in ModeType, FindMethodFor and GetRuntimeCall, and they
// are saved in m_Mode. Renumbering would need changes there and would give stored calls another
// meaning.
const DravikFieldDefinition kModeFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.Events.PersistentListenerMode", "EventDefined", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.Events.PersistentListenerMode", "Void", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.Events.PersistentListenerMode", "Object", 2),
    VORLA_ENUM_MEMBER("VorlaEngine.Events.PersistentListenerMode", "Int", 3),
    VORLA_ENUM_MEMBER("VorlaEngine.Events.PersistentListenerMode", "Float", 4),
    VORLA_ENUM_MEMBER("VorlaEngine.Events.PersistentListenerMode", "String", 5),
    VORLA_ENUM_MEMBER("VorlaEngine.Events.PersistentListenerMode", "Bool", 6),
};
// GetRuntimeCall tests for 0, and PersistentCallConstruct writes 2.
const DravikFieldDefinition kCallStateFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.Events.VorlaEventCallState", "Off", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.Events.VorlaEventCallState", "EditorAndRuntime", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.Events.VorlaEventCallState", "RuntimeOnly", 2),
};

// The offsets come from the native struct, so managed field access and the functions above read
// the same bytes.
const DravikFieldDefinition kArgumentCacheFields[] = {
    {"m_ObjectArgument", "VorlaEngine.Object", offsetof(ArgumentCacheScript, m_ObjectArgument), kStoredField, kFormerObjectArgument},
    {"m_ObjectArgumentAssemblyTypeName", "System.String", offsetof(ArgumentCacheScript, m_ObjectArgumentAssemblyTypeName), kStoredField,
     kFormerObjectArgumentAssemblyTypeName},
    {"m_IntArgument", "System.Int32", offsetof(ArgumentCacheScript, m_IntArgument), kStoredField, kFormerIntArgument},
    {"m_FloatArgument", "System.Single", offsetof(ArgumentCacheScript, m_FloatArgument), kStoredField, kFormerFloatArgument},
    {"m_StringArgument", "System.String", offsetof(ArgumentCacheScript, m_StringArgument), kStoredField, kFormerStringArgument},
    {"m_BoolArgument", "System.Boolean", offsetof(ArgumentCacheScript, m_BoolArgument), kStoredField, kSerializeField},
};
// The private method and both serialization callbacks share one body: the type name is shortened
// before it is written and again after it is read, so older, longer names are tidied too.
const DravikMethodDefinition kArgumentCacheMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ArgumentCacheConstruct>},
    {"get_vorlaObjectArgument", "VorlaEngine.Object", "", kGetter, DravikInstanceThunkFor<&ArgumentObject>},
    {"get_vorlaObjectArgumentAssemblyTypeName", "System.String", "", kGetter, DravikInstanceThunkFor<&ArgumentTypeName>},
    {"get_intArgument", "System.Int32", "", kGetter, DravikInstanceThunkFor<&ArgumentInt>},
    {"get_floatArgument", "System.Single", "", kGetter, DravikInstanceThunkFor<&ArgumentFloat>},
    {"get_stringArgument", "System.String", "", kGetter, DravikInstanceThunkFor<&ArgumentString>},
    {"get_boolArgument", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&ArgumentBool>},
    {"TidyAssemblyTypeName", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&TidyAssemblyTypeName>},
    {"OnBeforeSerialize", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&TidyAssemblyTypeName>},
    {"OnAfterDeserialize", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&TidyAssemblyTypeName>},
};
// Declares the interface behind OnBeforeSerialize and OnAfterDeserialize; ArgumentCache and
// VorlaEventBase both name it.
const char* const kSerializationReceiver[] = {"VorlaEngine.ISerializationCallbackReceiver"};

const DravikFieldDefinition kPersistentCallFields[] = {
    {"m_Target", "VorlaEngine.Object", offsetof(PersistentCallScript, m_Target), kStoredField, kFormerInstance},
    {"m_MethodName", "System.String", offsetof(PersistentCallScript, m_MethodName), kStoredField, kFormerMethodName},
    {"m_Mode", "VorlaEngine.Events.PersistentListenerMode", offsetof(PersistentCallScript, m_Mode), kStoredField, kFormerMode},
    {"m_Arguments", "VorlaEngine.Events.ArgumentCache", offsetof(PersistentCallScript, m_Arguments), kStoredField, kFormerArguments},
    {"m_CallState", "VorlaEngine.Events.VorlaEventCallState", offsetof(PersistentCallScript, m_CallState), kStoredField, kFormerCallState},
};
// The getters expose the stored data only; GetRuntimeCall is the entry that turns it into
// something invokable.
const DravikMethodDefinition kPersistentCallMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&PersistentCallConstruct>},
    {"get_target", "VorlaEngine.Object", "", kGetter, DravikInstanceThunkFor<&PersistentCallTarget>},
    {"get_methodName", "System.String", "", kGetter, DravikInstanceThunkFor<&PersistentCallMethodName>},
    {"get_mode", "VorlaEngine.Events.PersistentListenerMode", "", kGetter, DravikInstanceThunkFor<&PersistentCallMode>},
    {"get_arguments", "VorlaEngine.Events.ArgumentCache", "", kGetter, DravikInstanceThunkFor<&PersistentCallArguments>},
    {"IsValid", "System.Boolean", "", kPublic, DravikInstanceThunkFor<&PersistentCallIsValid>},
    {"GetRuntimeCall", "VorlaEngine.Events.BaseInvokableCall", "VorlaEngine.Events.VorlaEventBase", kPublic, DravikInstanceThunkFor<&GetRuntimeCall>},
    {"GetObjectCall", "VorlaEngine.Events.BaseInvokableCall", "VorlaEngine.Object,System.Reflection.MethodInfo,VorlaEngine.Events.ArgumentCache",
     kDravikMethodPrivate | kDravikMethodStatic,
     [](const DravikMethod*, void*, void** a) {
         // An adapter is needed because managed code passes a MethodInfo object while the native
         // function takes the method itself.
         return GetObjectCall(static_cast<ObjectScript*>(a[0]), dravik_method_object_get_method(static_cast<DravikObject*>(a[1])),
                              static_cast<ArgumentCacheScript*>(a[2]));
     }},
};
const DravikFieldDefinition kPersistentCallGroupFields[] = {
    {"m_Calls", "System.Collections.Generic.List`1<VorlaEngine.Events.PersistentCall>", offsetof(PersistentCallGroupScript, m_Calls), kStoredField,
     kFormerListeners},
};
const DravikMethodDefinition kPersistentCallGroupMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&PersistentCallGroupConstruct>},
    {"Initialize", "System.Void", "VorlaEngine.Events.InvokableCallList,VorlaEngine.Events.VorlaEventBase", kPublic,
     DravikInstanceThunkFor<&PersistentCallGroupInitialize>},
};

// The three lists are init-only: their contents change, the list objects do not. Only the update
// flag is rewritten.
const DravikFieldDefinition kCallListFields[] = {
    {"m_PersistentCalls", "System.Collections.Generic.List`1<VorlaEngine.Events.BaseInvokableCall>",
     offsetof(InvokableCallListScript, m_PersistentCalls), kPrivateField | kDravikFieldInitOnly},
    {"m_RuntimeCalls", "System.Collections.Generic.List`1<VorlaEngine.Events.BaseInvokableCall>", offsetof(InvokableCallListScript, m_RuntimeCalls),
     kPrivateField | kDravikFieldInitOnly},
    {"m_ExecutingCalls", "System.Collections.Generic.List`1<VorlaEngine.Events.BaseInvokableCall>",
     offsetof(InvokableCallListScript, m_ExecutingCalls), kPrivateField | kDravikFieldInitOnly},
    {"m_NeedsUpdate", "System.Boolean", offsetof(InvokableCallListScript, m_NeedsUpdate), kPrivateField},
};
// Each entry that changes a source list sets the update flag in its body; PrepareInvoke is the one
// that clears it.
const DravikMethodDefinition kCallListMethods[] = {
    {"AddPersistentInvokableCall", "System.Void", "VorlaEngine.Events.BaseInvokableCall", kPublic, DravikInstanceThunkFor<&ListAddPersistent>},
    {"AddListener", "System.Void", "VorlaEngine.Events.BaseInvokableCall", kPublic, DravikInstanceThunkFor<&ListAddListener>},
    {"RemoveListener", "System.Void", "System.Object,System.Reflection.MethodInfo", kPublic, DravikInstanceThunkFor<&ListRemoveListener>},
    {"ClearPersistent", "System.Void", "", kPublic, DravikInstanceThunkFor<&ListClearPersistent>},
    {"PrepareInvoke", "System.Collections.Generic.List`1<VorlaEngine.Events.BaseInvokableCall>", "", kPublic,
     DravikInstanceThunkFor<&ListPrepareInvoke>},
};

// Invoke and Find have no body here, so each concrete call class must supply or inherit one.
// ArrayInvoke and FindVirtual look them up by name and parameter count.
const DravikMethodDefinition kBaseCallMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&BaseInvokableCallConstruct>},
    {".ctor", "System.Void", "System.Object,System.Reflection.MethodInfo", kDravikMethodFamily | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&BaseInvokableCallConstructChecked>},
    {"Invoke", "System.Void", "System.Object[]", kAbstract, nullptr},
    {"Find", "System.Boolean", "System.Object,System.Reflection.MethodInfo", kAbstract, nullptr},
    {"AllowInvoke", "System.Boolean", "System.Delegate", kDravikMethodFamily | kDravikMethodStatic, DravikThunkFor<&AllowInvoke>},
};
const DravikFieldDefinition kCall0Fields[] = {
    {"Delegate", "VorlaEngine.Events.VorlaAction", offsetof(InvokableCallScript, Delegate), kPrivateField},
};
// The parameterless Invoke must stay the last one of that name, since TypedInvoke returns the last
// it meets.
const DravikMethodDefinition kCall0Methods[] = {
    {".ctor", "System.Void", "System.Object,System.Reflection.MethodInfo", kCtor, DravikInstanceThunkFor<&CallConstructFromTarget>},
    {".ctor", "System.Void", "VorlaEngine.Events.VorlaAction", kCtor, DravikInstanceThunkFor<&CallConstructFromDelegate>},
    {"Invoke", "System.Void", "System.Object[]", kOverride, DravikInstanceThunkFor<&CallInvokeArrayNoArguments>},
    {"Find", "System.Boolean", "System.Object,System.Reflection.MethodInfo", kOverride, DravikInstanceThunkFor<&CallFind>},
    {"Invoke", "System.Void", "", kPublic, DravikInstanceThunkFor<&CallInvokeNoArguments>},
};
// Makes the field and method tables of one generic arity. The typed Invoke comes after the array
// form for the sake of TypedInvoke, and it is virtual so that CachedInvokableCall can replace it.
#define VORLA_CALL_FORM(n, action, parameters)                                                                                     \
    const DravikFieldDefinition kCall##n##Fields[] = {{"Delegate", action, offsetof(InvokableCallScript, Delegate), kPrivateField}}; \
    const DravikMethodDefinition kCall##n##Methods[] = {                                                                           \
        {".ctor", "System.Void", "System.Object,System.Reflection.MethodInfo", kCtor, &GenericConstructFromTarget},                \
        {".ctor", "System.Void", action, kCtor, &GenericConstructFromDelegate},                                                    \
        {"Invoke", "System.Void", "System.Object[]", kOverride, &GenericArrayInvoke},                                              \
        {"Find", "System.Boolean", "System.Object,System.Reflection.MethodInfo", kOverride, DravikInstanceThunkFor<&CallFind>},     \
        {"Invoke", "System.Void", parameters, kNewVirtual, &GenericTypedInvoke},                                                   \
    };
VORLA_CALL_FORM(1, "VorlaEngine.Events.VorlaAction`1<!0>", "!0")
VORLA_CALL_FORM(2, "VorlaEngine.Events.VorlaAction`2<!0,!1>", "!0,!1")
VORLA_CALL_FORM(3, "VorlaEngine.Events.VorlaAction`3<!0,!1,!2>", "!0,!1,!2")
VORLA_CALL_FORM(4, "VorlaEngine.Events.VorlaAction`4<!0,!1,!2,!3>", "!0,!1,!2,!3")
#undef VORLA_CALL_FORM
const DravikFieldDefinition kCachedCallFields[] = {
    {"m_Arg1", "!0", offsetof(CachedInvokableCallScript, m_Arg1), kPrivateField | kDravikFieldInitOnly},
};
// Both Invoke forms lead to one body, which never looks at what it is given. Find is not listed,
// so the one inherited from InvokableCall`1 is used.
const DravikMethodDefinition kCachedCallMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.Object,System.Reflection.MethodInfo,!0", kCtor, &CachedConstruct},
    {"Invoke", "System.Void", "System.Object[]", kOverride, &CachedInvoke},
    {"Invoke", "System.Void", "!0", kOverride, &CachedInvoke},
};

// Only the stored calls and the type name are saved. The call list and the dirty flag are
// transient, which is why EventBaseDirtyPersistentCalls must cope with a missing list after
// loading.
const DravikFieldDefinition kEventBaseFields[] = {
    {"m_Calls", "VorlaEngine.Events.InvokableCallList", offsetof(VorlaEventBaseScript, m_Calls), kTransient},
    {"m_PersistentCalls", "VorlaEngine.Events.PersistentCallGroup", offsetof(VorlaEventBaseScript, m_PersistentCalls), kStoredField,
     kFormerPersistentListeners},
    {"m_TypeName", "System.String", offsetof(VorlaEventBaseScript, m_TypeName), kStoredField, kSerializeField},
    {"m_CallsDirty", "System.Boolean", offsetof(VorlaEventBaseScript, m_CallsDirty), kTransient},
};
// FindMethod_Impl and GetDelegate are abstract here and are found by these exact names from native
// code; a renamed entry would no longer be found.
const DravikMethodDefinition kEventBaseMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&EventBaseConstruct>},
    {"OnBeforeSerialize", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&EventBaseOnBeforeSerialize>},
    {"OnAfterDeserialize", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&EventBaseOnAfterDeserialize>},
    {"FindMethod_Impl", "System.Reflection.MethodInfo", "System.String,System.Object", kAbstract | kDravikMethodFamily, nullptr},
    {"GetDelegate", "VorlaEngine.Events.BaseInvokableCall", "System.Object,System.Reflection.MethodInfo", kAbstract | kDravikMethodFamily, nullptr},
    {"FindMethod", "System.Reflection.MethodInfo", "VorlaEngine.Events.PersistentCall", kInternal, DravikInstanceThunkFor<&EventBaseFindMethodForCall>},
    {"FindMethod", "System.Reflection.MethodInfo", "System.String,System.Object,VorlaEngine.Events.PersistentListenerMode,System.Type", kInternal,
     DravikInstanceThunkFor<&EventBaseFindMethod>},
    {"DirtyPersistentCalls", "System.Void", "", kInternal, DravikInstanceThunkFor<&EventBaseDirtyPersistentCalls>},
    {"RebuildPersistentCallsIfNeeded", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&EventBaseRebuildPersistentCallsIfNeeded>},
    {"AddCall", "System.Void", "VorlaEngine.Events.BaseInvokableCall", kInternal, DravikInstanceThunkFor<&EventBaseAddCall>},
    {"RemoveListener", "System.Void", "System.Object,System.Reflection.MethodInfo", kDravikMethodFamily, DravikInstanceThunkFor<&EventBaseRemoveListener>},
    {"PrepareInvoke", "System.Collections.Generic.List`1<VorlaEngine.Events.BaseInvokableCall>", "", kDravikMethodFamily,
     DravikInstanceThunkFor<&EventBasePrepareInvoke>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&EventBaseToString>},
    {"GetValidMethodInfo", "System.Reflection.MethodInfo", "System.Object,System.String,System.Type[]", kPublic | kDravikMethodStatic,
     DravikThunkFor<&GetValidMethodInfo>},
};

// One table for all event forms, because the array's type does not depend on the arity.
const DravikFieldDefinition kEventFields[] = {
    {"m_InvokeArray", "System.Object[]", offsetof(VorlaEventScript, m_InvokeArray), kTransient},
};
// All arities get the same bodies, as each body works out its argument types from the target's
// class at call time. Only the action type and the Invoke signature differ.
#define VORLA_EVENT_FORM(n, action, parameters)                                                                                             \
    const DravikMethodDefinition kEvent##n##Methods[] = {                                                                                   \
        {".ctor", "System.Void", "", kCtor, &EventConstruct},                                                                               \
        {"AddListener", "System.Void", action, kPublic, &EventAddListenerBody},                                                             \
        {"RemoveListener", "System.Void", action, kPublic, &EventRemoveListenerBody},                                                       \
        {"FindMethod_Impl", "System.Reflection.MethodInfo", "System.String,System.Object", kOverride | kDravikMethodFamily,                  \
         &EventFindMethodImplBody},                                                                                                          \
        {"GetDelegate", "VorlaEngine.Events.BaseInvokableCall", "System.Object,System.Reflection.MethodInfo", kOverride | kDravikMethodFamily, \
         &EventGetDelegateBody},                                                                                                             \
        {"Invoke", "System.Void", parameters, kPublic, &EventInvokeBody},                                                                   \
    };
VORLA_EVENT_FORM(0, "VorlaEngine.Events.VorlaAction", "")
VORLA_EVENT_FORM(1, "VorlaEngine.Events.VorlaAction`1<!0>", "!0")
VORLA_EVENT_FORM(2, "VorlaEngine.Events.VorlaAction`2<!0,!1>", "!0,!1")
VORLA_EVENT_FORM(3, "VorlaEngine.Events.VorlaAction`3<!0,!1,!2>", "!0,!1,!2")
VORLA_EVENT_FORM(4, "VorlaEngine.Events.VorlaAction`4<!0,!1,!2,!3>", "!0,!1,!2,!3")
#undef VORLA_EVENT_FORM

constexpr uint32_t kDelegate = kDravikClassPublic | kDravikClassSealed | kDravikClassSerializable;
// The delegate classes add no fields of their own, so the size is that of the core library's
// delegate.
constexpr uint32_t kDelegateSize = sizeof(CorlibDelegate);
constexpr uint32_t kClass = kDravikClassPublic;
constexpr uint32_t kStored = kDravikClassPublic | kDravikClassSerializable;
// Used for the base and the generic event forms. Being abstract, they need a concrete derived
// class, whereas the plain VorlaEvent is registered with kStored and can be created directly.
constexpr uint32_t kEvent = kDravikClassPublic | kDravikClassSerializable | kDravikClassAbstract;
constexpr uint32_t kEnum = kDravikClassPublic | kDravikClassSealed;
// Serves the parameterless and all generic call forms, which differ in the type of their delegate
// but not in its size.
constexpr uint32_t kCallSize = sizeof(InvokableCallScript);
constexpr uint32_t kEventSize = sizeof(VorlaEventScript);

// The last number of a generic entry is its count of type parameters and agrees with the suffix of
// its name. Base classes stand ahead of the classes derived from them.
const DravikClassDefinition kEventClasses[] = {
    {"VorlaEngine.Events", "VorlaAction", "System.MulticastDelegate", kDelegate, kDelegateSize, {}, kAction0},
    {"VorlaEngine.Events", "VorlaAction`1", "System.MulticastDelegate", kDelegate, kDelegateSize, {}, kAction1, {}, {}, nullptr, 0, nullptr, 1},
    {"VorlaEngine.Events", "VorlaAction`2", "System.MulticastDelegate", kDelegate, kDelegateSize, {}, kAction2, {}, {}, nullptr, 0, nullptr, 2},
    {"VorlaEngine.Events", "VorlaAction`3", "System.MulticastDelegate", kDelegate, kDelegateSize, {}, kAction3, {}, {}, nullptr, 0, nullptr, 3},
    {"VorlaEngine.Events", "VorlaAction`4", "System.MulticastDelegate", kDelegate, kDelegateSize, {}, kAction4, {}, {}, nullptr, 0, nullptr, 4},
    {"VorlaEngine.Events", "PersistentListenerMode", "System.Enum", kEnum, 0, kModeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine.Events", "VorlaEventCallState", "System.Enum", kEnum, 0, kCallStateFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine.Events", "ArgumentCache", nullptr, kStored, sizeof(ArgumentCacheScript), kArgumentCacheFields, kArgumentCacheMethods, {},
     kSerializationReceiver},
    {"VorlaEngine.Events", "BaseInvokableCall", nullptr, kClass | kDravikClassAbstract, sizeof(DravikObject), {}, kBaseCallMethods},
    {"VorlaEngine.Events", "InvokableCall", "VorlaEngine.Events.BaseInvokableCall", kClass, kCallSize, kCall0Fields, kCall0Methods},
    {"VorlaEngine.Events", "InvokableCall`1", "VorlaEngine.Events.BaseInvokableCall", kClass, kCallSize, kCall1Fields, kCall1Methods, {}, {},
     nullptr, 0, nullptr, 1},
    {"VorlaEngine.Events", "InvokableCall`2", "VorlaEngine.Events.BaseInvokableCall", kClass, kCallSize, kCall2Fields, kCall2Methods, {}, {},
     nullptr, 0, nullptr, 2},
    {"VorlaEngine.Events", "InvokableCall`3", "VorlaEngine.Events.BaseInvokableCall", kClass, kCallSize, kCall3Fields, kCall3Methods, {}, {},
     nullptr, 0, nullptr, 3},
    {"VorlaEngine.Events", "InvokableCall`4", "VorlaEngine.Events.BaseInvokableCall", kClass, kCallSize, kCall4Fields, kCall4Methods, {}, {},
     nullptr, 0, nullptr, 4},
    {"VorlaEngine.Events", "CachedInvokableCall`1", "VorlaEngine.Events.InvokableCall`1<!0>", kClass, sizeof(CachedInvokableCallScript),
     kCachedCallFields, kCachedCallMethods, {}, {}, nullptr, 0, nullptr, 1},
    {"VorlaEngine.Events", "InvokableCallList", nullptr, kClass, sizeof(InvokableCallListScript), kCallListFields, kCallListMethods},
    {"VorlaEngine.Events", "PersistentCall", nullptr, kStored, sizeof(PersistentCallScript), kPersistentCallFields, kPersistentCallMethods},
    {"VorlaEngine.Events", "PersistentCallGroup", nullptr, kStored, sizeof(PersistentCallGroupScript), kPersistentCallGroupFields,
     kPersistentCallGroupMethods},
    {"VorlaEngine.Events", "VorlaEventBase", nullptr, kEvent, sizeof(VorlaEventBaseScript), kEventBaseFields, kEventBaseMethods, {},
     kSerializationReceiver},
    {"VorlaEngine.Events", "VorlaEvent", "VorlaEngine.Events.VorlaEventBase", kStored, kEventSize, kEventFields, kEvent0Methods},
    {"VorlaEngine.Events", "VorlaEvent`1", "VorlaEngine.Events.VorlaEventBase", kEvent, kEventSize, kEventFields, kEvent1Methods, {}, {}, nullptr,
     0, nullptr, 1},
    {"VorlaEngine.Events", "VorlaEvent`2", "VorlaEngine.Events.VorlaEventBase", kEvent, kEventSize, kEventFields, kEvent2Methods, {}, {}, nullptr,
     0, nullptr, 2},
    {"VorlaEngine.Events", "VorlaEvent`3", "VorlaEngine.Events.VorlaEventBase", kEvent, kEventSize, kEventFields, kEvent3Methods, {}, {}, nullptr,
     0, nullptr, 3},
    {"VorlaEngine.Events", "VorlaEvent`4", "VorlaEngine.Events.VorlaEventBase", kEvent, kEventSize, kEventFields, kEvent4Methods, {}, {}, nullptr,
     0, nullptr, 4},
};
} // namespace

void ConstructVorlaEvent(VorlaEventScript* event)
{
    // The constructor body uses neither the method nor the arguments, so both can be null. The
    // event object itself must already be allocated.
    EventConstruct(nullptr, event, nullptr);
}

void AddVorlaEventListener(VorlaEventScript* event, DravikObject* action)
{
    int arity = 0;
    // The event's types, not the delegate's, decide the form of the call, so the action must be
    // the VorlaAction closed over the same types.
    std::span<DravikClass* const> types = EventArguments(&event->base.header);
    arity = (int)types.size();
    // Every add makes a new call object, even for an action that is already present.
    DravikObject* call = dravik_object_new(arity == 0 ? InvokableCallClass() : Closed(InvokableCallDefinition(arity), types));
    CallConstructFromDelegate(call, action);
    EventBaseAddCall(&event->base, call);
}

void RemoveVorlaEventListener(VorlaEventScript* event, DravikObject* action)
{
    // Passes on the target and method taken from the delegate. For a delegate without a target the
    // null target is compared like any other, so such listeners can be removed too.
    EventBaseRemoveListener(&event->base, dravik_delegate_get_target(action), dravik_method_get_object(dravik_delegate_get_method(action)));
}

// Fires the event; arguments holds one entry per event argument in the invoker's form. With a
// VorlaEvent<Single>, a listener takes the typed path, a stored call of mode 1 the parameterless
// path, and a stored Int32 call the array path, where it passes its own number instead.
void InvokeVorlaEvent(VorlaEventScript* event, void** arguments)
{
    std::span<DravikClass* const> types = EventArguments(&event->base.header);
    const int arity = (int)types.size();
    DravikClass* typed = arity == 0 ? InvokableCallClass() : Closed(InvokableCallDefinition(arity), types);
    DravikMethod* typedInvoke = TypedInvoke(typed);
    DravikObject* calls = EventBasePrepareInvoke(&event->base);
    for (int32_t i = 0; i < dravik_list_count(calls); ++i)
    {
        DravikObject* call = At(calls, i);
        // Also true for a cached call whose type equals the event's, since it derives from that
        // typed form. Virtual dispatch then reaches CachedInvoke, and the stored argument wins
        // over the event's.
        if (dravik_object_isinst(call, typed) != nullptr)
        {
            dravik_runtime_invoke_virtual(typedInvoke, call, arity == 0 ? nullptr : arguments, nullptr);
            continue;
        }
        // With arity 0 the plain InvokableCall is the typed class and was handled above, so this
        // test is for events with arguments.
        if (arity > 0 && dravik_object_isinst(call, InvokableCallClass()) != nullptr)
        {
            CallInvokeNoArguments(call);
            continue;
        }
        // Made once and kept on the event, as the arity is fixed by its class. An event without
        // arguments gets an array of length 0.
        if (event->m_InvokeArray == nullptr)
            event->m_InvokeArray = dravik_array_new(ObjectRootClass(), (uint32_t)arity);
        // Filled again for each call that takes this path, so that changes made to the array by an
        // earlier callee do not carry over. Each value argument is boxed anew.
        for (int a = 0; a < arity; ++a)
            dravik_array_set_ref(event->m_InvokeArray, (uint32_t)a, Boxed(arguments[a], types[a]));
        void* params[] = {event->m_InvokeArray};
        dravik_runtime_invoke_virtual(ArrayInvoke(), call, params, nullptr);
    }
}

std::span<const DravikClassDefinition> GetEventScriptClasses()
{
    // The span refers to the constant table above, which lives as long as the program, so the
    // caller may keep it.
    return kEventClasses;
}
} // namespace VorlaEngineScripts
