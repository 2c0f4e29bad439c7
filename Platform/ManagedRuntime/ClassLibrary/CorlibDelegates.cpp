// System.Delegate, System.MulticastDelegate and the common delegate types.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <vector>

namespace
{
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kPublicStatic = kPublic | kDravikMethodStatic;
constexpr uint32_t kDelegateClass = kDravikClassPublic | kDravikClassSealed | kDravikClassSerializable;

CorlibDelegate* AsDelegate(DravikObject* o)
{
    return reinterpret_cast<CorlibDelegate*>(o);
}

DravikObject* InvokeSingle(CorlibDelegate* d, void** params, DravikObject** exception)
{
    const DravikMethod* m = d->method;
    void* target = nullptr;
    if (!(m->flags & kDravikMethodStatic))
    {
        target = d->target;
        if (target && DravikReady(m->klass)->valueType)
            target = dravik_object_unbox(d->target);
    }
    return dravik_runtime_invoke(m, target, params, exception);
}

// Entries of a delegate: its invocation list, or itself.
void Flatten(DravikObject* o, std::vector<DravikObject*>& out)
{
    CorlibDelegate* d = AsDelegate(o);
    if (!d->invocationList)
    {
        out.push_back(o);
        return;
    }
    auto* items = dravik_array_data<DravikObject*>(d->invocationList);
    out.insert(out.end(), items, items + d->invocationList->length);
}

bool SameEntry(DravikObject* a, DravikObject* b)
{
    return AsDelegate(a)->target == AsDelegate(b)->target && AsDelegate(a)->method == AsDelegate(b)->method;
}

DravikObject* FromEntries(DravikClass* klass, const std::vector<DravikObject*>& entries)
{
    if (entries.empty())
        return nullptr;
    if (entries.size() == 1)
        return entries[0];
    DravikObject* o = dravik_object_new(klass);
    DravikArray* list = dravik_array_new(DravikCorlib().delegate, uint32_t(entries.size()));
    if (!o || !list)
        return nullptr;
    for (size_t i = 0; i < entries.size(); ++i)
        dravik_array_data<DravikObject*>(list)[i] = entries[i];
    CorlibDelegate* d = AsDelegate(o);
    d->target = AsDelegate(entries.back())->target;
    d->method = AsDelegate(entries.back())->method;
    d->invocationList = list;
    return o;
}

// The body of every delegate type's Invoke.
DravikObject* DelegateInvokeThunk(const DravikMethod*, void* target, void** args)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), args, nullptr);
}

DravikObject* DelegateTarget(DravikObject* self)
{
    return AsDelegate(self)->target;
}
DravikObject* DelegateCombine(DravikObject* a, DravikObject* b)
{
    return dravik_delegate_combine(a, b);
}
DravikObject* DelegateRemove(DravikObject* a, DravikObject* b)
{
    return dravik_delegate_remove(a, b);
}
bool DelegateEquals(DravikObject* self, DravikObject* other)
{
    if (!other || other->klass != self->klass)
        return false;
    std::vector<DravikObject*> a, b;
    Flatten(self, a);
    Flatten(other, b);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameEntry(a[i], b[i]))
            return false;
    return true;
}
int32_t DelegateHash(DravikObject* self)
{
    auto bits = reinterpret_cast<uintptr_t>(AsDelegate(self)->method) ^ reinterpret_cast<uintptr_t>(AsDelegate(self)->target);
    return int32_t(uint32_t(bits >> 4) ^ uint32_t(bits >> 36));
}
DravikArray* DelegateInvocationList(DravikObject* self)
{
    std::vector<DravikObject*> entries;
    Flatten(self, entries);
    DravikArray* list = dravik_array_new(DravikCorlib().delegate, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        dravik_array_data<DravikObject*>(list)[i] = entries[i];
    return list;
}
DravikObject* DelegateDynamicInvoke(DravikObject* self, DravikArray* args)
{
    DravikMethod* invoke = dravik_class_get_method_from_name(self->klass, "Invoke", -1);
    if (!invoke)
        dravik_raise_exception(dravik_get_exception_missing_method("Invoke"));
    return dravik_runtime_invoke_array(invoke, self, args, nullptr);
}

const DravikFieldDefinition kDelegateFields[] = {
    {"m_target", "System.Object", offsetof(CorlibDelegate, target), kDravikFieldPrivate},
    {"method_ptr", "System.IntPtr", offsetof(CorlibDelegate, method), kDravikFieldPrivate},
    {"delegates", "System.Delegate[]", offsetof(CorlibDelegate, invocationList), kDravikFieldPrivate},
};
const DravikMethodDefinition kDelegateMethods[] = {
    {"get_Target", "System.Object", "", kPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&DelegateTarget>},
    {"Combine", "System.Delegate", "System.Delegate,System.Delegate", kPublicStatic, DravikThunkFor<&DelegateCombine>},
    {"Remove", "System.Delegate", "System.Delegate,System.Delegate", kPublicStatic, DravikThunkFor<&DelegateRemove>},
    {"Equals", "System.Boolean", "System.Object", kPublic | kDravikMethodVirtual,
     DravikInstanceThunkFor<&DelegateEquals>},
    {"GetHashCode", "System.Int32", "", kPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&DelegateHash>},
    {"GetInvocationList", "System.Delegate[]", "", kPublic | kDravikMethodVirtual | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&DelegateInvocationList>},
    {"DynamicInvoke", "System.Object", "System.Object[]", kPublic, DravikInstanceThunkFor<&DelegateDynamicInvoke>},
};

#define DRAVIK_INVOKE(returnType, parameters)                                                                         \
    {"Invoke", returnType, parameters, kPublic | kDravikMethodVirtual | kDravikMethodNewSlot, DelegateInvokeThunk}

const DravikMethodDefinition kActionInvoke[] = {DRAVIK_INVOKE("System.Void", "")};
const DravikMethodDefinition kAction1Invoke[] = {DRAVIK_INVOKE("System.Void", "!0")};
const DravikMethodDefinition kAction2Invoke[] = {DRAVIK_INVOKE("System.Void", "!0,!1")};
const DravikMethodDefinition kAction3Invoke[] = {DRAVIK_INVOKE("System.Void", "!0,!1,!2")};
const DravikMethodDefinition kAction4Invoke[] = {DRAVIK_INVOKE("System.Void", "!0,!1,!2,!3")};
const DravikMethodDefinition kFunc1Invoke[] = {DRAVIK_INVOKE("!0", "")};
const DravikMethodDefinition kFunc2Invoke[] = {DRAVIK_INVOKE("!1", "!0")};
const DravikMethodDefinition kFunc3Invoke[] = {DRAVIK_INVOKE("!2", "!0,!1")};
const DravikMethodDefinition kPredicateInvoke[] = {DRAVIK_INVOKE("System.Boolean", "!0")};
const DravikMethodDefinition kComparisonInvoke[] = {DRAVIK_INVOKE("System.Int32", "!0,!0")};
#undef DRAVIK_INVOKE

constexpr uint32_t kSize = sizeof(CorlibDelegate);

const DravikClassDefinition kDelegateClasses[] = {
    {"System", "Delegate", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSerializable, kSize,
     kDelegateFields, kDelegateMethods},
    {"System", "MulticastDelegate", "System.Delegate",
     kDravikClassPublic | kDravikClassAbstract | kDravikClassSerializable, kSize},
    {"System", "Action", "System.MulticastDelegate", kDelegateClass, kSize, {}, kActionInvoke},
    {"System", "Action`1", "System.MulticastDelegate", kDelegateClass, kSize, {}, kAction1Invoke, {}, {}, nullptr, 0,
     nullptr, 1},
    {"System", "Action`2", "System.MulticastDelegate", kDelegateClass, kSize, {}, kAction2Invoke, {}, {}, nullptr, 0,
     nullptr, 2},
    {"System", "Action`3", "System.MulticastDelegate", kDelegateClass, kSize, {}, kAction3Invoke, {}, {}, nullptr, 0,
     nullptr, 3},
    {"System", "Action`4", "System.MulticastDelegate", kDelegateClass, kSize, {}, kAction4Invoke, {}, {}, nullptr, 0,
     nullptr, 4},
    {"System", "Func`1", "System.MulticastDelegate", kDelegateClass, kSize, {}, kFunc1Invoke, {}, {}, nullptr, 0,
     nullptr, 1},
    {"System", "Func`2", "System.MulticastDelegate", kDelegateClass, kSize, {}, kFunc2Invoke, {}, {}, nullptr, 0,
     nullptr, 2},
    {"System", "Func`3", "System.MulticastDelegate", kDelegateClass, kSize, {}, kFunc3Invoke, {}, {}, nullptr, 0,
     nullptr, 3},
    {"System", "Predicate`1", "System.MulticastDelegate", kDelegateClass, kSize, {}, kPredicateInvoke, {}, {}, nullptr,
     0, nullptr, 1},
    {"System", "Comparison`1", "System.MulticastDelegate", kDelegateClass, kSize, {}, kComparisonInvoke, {}, {},
     nullptr, 0, nullptr, 1},
};
} // namespace

DravikObject* dravik_delegate_new(DravikClass* delegateClass, DravikObject* target, DravikMethod* method)
{
    if (!delegateClass || !method)
        return nullptr;
    DravikObject* o = dravik_object_new(delegateClass);
    if (!o)
        return nullptr;
    CorlibDelegate* d = AsDelegate(o);
    d->target = target;
    d->method = target ? dravik_object_get_virtual_method(target, method) : method;
    return o;
}

DravikObject* dravik_delegate_invoke(DravikObject* delegate, void** params, DravikObject** exception)
{
    if (exception)
        *exception = nullptr;
    if (!delegate)
    {
        DravikObject* e = dravik_get_exception_null_reference(nullptr);
        if (!exception)
            dravik_raise_exception(e);
        *exception = e;
        return nullptr;
    }
    CorlibDelegate* d = AsDelegate(delegate);
    if (!d->invocationList)
        return InvokeSingle(d, params, exception);
    // The list is immutable, so calls that change the delegate do not disturb this walk.
    DravikArray* list = d->invocationList;
    DravikObject* result = nullptr;
    for (uint32_t i = 0; i < list->length; ++i)
    {
        result = InvokeSingle(AsDelegate(dravik_array_data<DravikObject*>(list)[i]), params, exception);
        if (exception && *exception)
            return nullptr;
    }
    return result;
}

DravikObject* dravik_delegate_combine(DravikObject* a, DravikObject* b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    if (a->klass != b->klass)
        dravik_raise_exception(dravik_get_exception_argument(nullptr, "Delegates must be of the same type."));
    std::vector<DravikObject*> entries;
    Flatten(a, entries);
    Flatten(b, entries);
    return FromEntries(a->klass, entries);
}

DravikObject* dravik_delegate_remove(DravikObject* source, DravikObject* value)
{
    if (!source || !value)
        return source;
    std::vector<DravikObject*> entries, remove;
    Flatten(source, entries);
    Flatten(value, remove);
    // The last occurrence of value's list goes.
    for (size_t start = entries.size() >= remove.size() ? entries.size() - remove.size() + 1 : 0; start-- > 0;)
    {
        bool match = true;
        for (size_t i = 0; i < remove.size() && match; ++i)
            match = SameEntry(entries[start + i], remove[i]);
        if (match)
        {
            entries.erase(entries.begin() + long(start), entries.begin() + long(start + remove.size()));
            return FromEntries(source->klass, entries);
        }
    }
    return source;
}

DravikObject* dravik_delegate_get_target(DravikObject* delegate)
{
    return AsDelegate(delegate)->target;
}

DravikMethod* dravik_delegate_get_method(DravikObject* delegate)
{
    return const_cast<DravikMethod*>(AsDelegate(delegate)->method);
}

void corlib_register_delegates(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kDelegateClasses);
}
