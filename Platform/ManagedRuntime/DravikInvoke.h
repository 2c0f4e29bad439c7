#pragma once

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"

#include <span>
#include <type_traits>
#include <utility>

struct DravikString;

// A managed exception on its way through native frames. Only managed code
// (method bodies of the runtime and of script classes) throws it; the invoke
// boundary turns it into the exception out-slot.
struct DravikManagedException
{
    DravikObject* exception;
};

// Calls a method. params: one pointer per parameter as DravikMethodThunk
// describes. A thrown exception is stored in *exception (cleared first); with a
// null slot it keeps unwinding into the managed caller. Returns the result
// object (boxed for values), null for none or after an exception. The target
// is used as given (no virtual dispatch).
DravikObject* dravik_runtime_invoke(const DravikMethod* method, void* target, void** params, DravikObject** exception);
// Converting form: every parameter is a managed object and is converted to
// the parameter type (value types unboxed, by-reference values written back
// into their boxes); the target of a value-type method is its box.
DravikObject* dravik_runtime_invoke_converting(const DravikMethod* method, DravikObject* target, DravikObject** params,
                                               DravikObject** exception);
// As the converting form, with the parameters in an object array (null for none).
DravikObject* dravik_runtime_invoke_array(const DravikMethod* method, DravikObject* target, DravikArray* params,
                                          DravikObject** exception);
// Runs the default constructor (the nearest one up the class chain when the
// class declares none).
void dravik_runtime_object_init(DravikObject* object, DravikObject** exception);
// Invokes the override the target object's class uses.
DravikObject* dravik_runtime_invoke_virtual(const DravikMethod* method, DravikObject* target, void** params,
                                            DravikObject** exception);
// Calls a method with a value result, written to out (outSize bytes at most)
// without a box, the target used as given. False when no value came (an
// exception, a null or reference result, a value wider than out).
bool dravik_runtime_invoke_value(const DravikMethod* method, void* target, void** params, void* out, size_t outSize,
                                 DravikObject** exception);
// The same through the override the target object's class uses.
bool dravik_runtime_invoke_virtual_value(const DravikMethod* method, DravikObject* target, void** params, void* out,
                                         size_t outSize, DravikObject** exception);

// The value result of a call as T, without a box; T{} when no value came.
// Room for the widest the result class may be laid out is given, then T's
// bytes are taken from its start.
namespace dravik_detail
{
template <class T, class Call>
T ValueResult(Call call)
{
    static_assert(std::is_trivially_copyable_v<T>);
    alignas(16) unsigned char out[sizeof(T) < 16 ? 16 : sizeof(T)] = {};
    T value{};
    if (call(out, sizeof(out)))
        __builtin_memcpy(&value, out, sizeof(T));
    return value;
}
} // namespace dravik_detail
template <class T>
T dravik_runtime_invoke_result(const DravikMethod* method, void* target, void** params, DravikObject** exception = nullptr)
{
    return dravik_detail::ValueResult<T>(
        [&](void* out, size_t size) { return dravik_runtime_invoke_value(method, target, params, out, size, exception); });
}
// The same through the override the target object's class uses.
template <class T>
T dravik_runtime_invoke_virtual_result(const DravikMethod* method, DravikObject* target, void** params,
                                       DravikObject** exception = nullptr)
{
    return dravik_detail::ValueResult<T>(
        [&](void* out, size_t size) { return dravik_runtime_invoke_virtual_value(method, target, params, out, size, exception); });
}

// Exceptions. The constructors make the object without running managed code.
DravikObject* dravik_exception_from_name_msg(DravikImage* image, const char* nameSpace, const char* name,
                                             const char* message);
DravikObject* dravik_exception_from_class_msg(DravikClass* klass, const char* message);
DravikObject* dravik_get_exception_null_reference(const char* message);
DravikObject* dravik_get_exception_argument(const char* paramName, const char* message);
DravikObject* dravik_get_exception_argument_null(const char* paramName);
DravikObject* dravik_get_exception_argument_out_of_range(const char* paramName);
DravikObject* dravik_get_exception_invalid_operation(const char* message);
DravikObject* dravik_get_exception_index_out_of_range();
DravikObject* dravik_get_exception_invalid_cast();
DravikObject* dravik_get_exception_missing_method(const char* message);
DravikObject* dravik_get_exception_not_supported(const char* message);
DravikString* dravik_exception_get_message(DravikObject* exception);
DravikString* dravik_exception_get_stack_trace(DravikObject* exception);
DravikObject* dravik_exception_get_inner(DravikObject* exception);
void dravik_exception_set_inner(DravikObject* exception, DravikObject* inner);
// Raises in managed code: unwinds to the nearest invoke boundary. Called only
// from managed code (method bodies, internal calls).
[[noreturn]] void dravik_raise_exception(DravikObject* exception);
// Raises System.NullReferenceException ("" message) when object is null.
void dravik_raise_if_null(const void* object);

// The methods of the calling thread's managed frames, innermost first. Writes
// at most capacity of them; returns their count.
size_t dravik_thread_get_frame_methods(const DravikMethod** methods, size_t capacity);

// Unhandled exceptions (finalizers, static constructors, threads, no-exception
// mode): the current domain's UnhandledException event is raised, then the
// embedder's hook runs; with neither, the exception is printed to stderr.
using DravikUnhandledExceptionHook = void (*)(DravikObject* exception, void* userData);
void dravik_install_unhandled_exception_hook(DravikUnhandledExceptionHook hook, void* userData);
void dravik_unhandled_exception(DravikObject* exception);
void dravik_runtime_unhandled_exception_policy_set(int policy);
int dravik_runtime_unhandled_exception_policy_get();

// Building method bodies from C++ functions: DravikThunkFor<&Fn>. A free (or
// static member) function is a static method; a member function of the
// script class's struct is an instance method. Parameter mapping: T* to a class
// type is a managed reference; T& is a by-reference parameter; any other T
// (scalars, enums, value structs, void*) is read from the value's address.
// A pointer-to-class result is returned as the object; other results are boxed
// in the method's return class.
namespace dravik_detail
{
template <class T>
constexpr bool kIsReference = std::is_pointer_v<T> && std::is_class_v<std::remove_cv_t<std::remove_pointer_t<T>>>;

template <class T>
inline T Arg(void* p)
{
    if constexpr (kIsReference<T>)
        return static_cast<T>(p);
    else if constexpr (std::is_lvalue_reference_v<T>)
        return *static_cast<std::remove_reference_t<T>*>(p);
    else
        return *static_cast<std::remove_cv_t<std::remove_reference_t<T>>*>(p);
}

DravikObject* BoxResult(const DravikMethod* method, const void* data);

template <class R>
inline DravikObject* Result(const DravikMethod* method, R&& value)
{
    using V = std::remove_cvref_t<R>;
    if constexpr (kIsReference<V>)
        return reinterpret_cast<DravikObject*>(const_cast<std::remove_cv_t<std::remove_pointer_t<V>>*>(value));
    else
    {
        V copy = value;
        return BoxResult(method, &copy);
    }
}

template <auto Fn, class F = decltype(Fn)>
struct Thunk;

template <auto Fn, class R, class... A>
struct FreeThunk
{
    template <size_t... I>
    static DravikObject* Call(const DravikMethod* m, void** args, std::index_sequence<I...>)
    {
        (void)args;
        if constexpr (std::is_void_v<R>)
        {
            Fn(Arg<A>(args[I])...);
            return nullptr;
        }
        else
            return Result<R>(m, Fn(Arg<A>(args[I])...));
    }
    static DravikObject* Run(const DravikMethod* m, void*, void** args)
    {
        return Call(m, args, std::index_sequence_for<A...>{});
    }
};

template <auto Fn, class R, class... A>
struct Thunk<Fn, R (*)(A...)> : FreeThunk<Fn, R, A...>
{
};
template <auto Fn, class R, class... A>
struct Thunk<Fn, R (*)(A...) noexcept> : FreeThunk<Fn, R, A...>
{
};

// Free function whose first parameter receives the target.
template <auto Fn, class F = decltype(Fn)>
struct InstanceThunk;

template <auto Fn, class R, class S, class... A>
struct InstanceThunk<Fn, R (*)(S, A...)>
{
    template <size_t... I>
    static DravikObject* Call(const DravikMethod* m, void* target, void** args, std::index_sequence<I...>)
    {
        (void)args;
        if constexpr (std::is_void_v<R>)
        {
            Fn(static_cast<S>(target), Arg<A>(args[I])...);
            return nullptr;
        }
        else
            return Result<R>(m, Fn(static_cast<S>(target), Arg<A>(args[I])...));
    }
    static DravikObject* Run(const DravikMethod* m, void* target, void** args)
    {
        return Call(m, target, args, std::index_sequence_for<A...>{});
    }
};

template <class C, auto Fn, class R, class... A>
struct MemberThunk
{
    template <size_t... I>
    static DravikObject* Call(const DravikMethod* m, void* target, void** args, std::index_sequence<I...>)
    {
        (void)args;
        C* self = static_cast<C*>(target);
        if constexpr (std::is_void_v<R>)
        {
            (self->*Fn)(Arg<A>(args[I])...);
            return nullptr;
        }
        else
            return Result<R>(m, (self->*Fn)(Arg<A>(args[I])...));
    }
    static DravikObject* Run(const DravikMethod* m, void* target, void** args)
    {
        return Call(m, target, args, std::index_sequence_for<A...>{});
    }
};

// Raises InvalidOperationException for a generic definition called as it is.
void RaiseOpenGenericCall(const DravikMethod* method);

template <auto Fn, class F = decltype(Fn)>
struct GenericThunk;

template <auto Fn, class R, class... A>
struct GenericThunk<Fn, R (*)(std::span<DravikClass* const>, A...)>
{
    template <size_t... I>
    static DravikObject* Call(const DravikMethod* m, void** args, std::index_sequence<I...>)
    {
        (void)args;
        const std::span<DravikClass* const> types = dravik_method_get_generic_arguments(m);
        if (types.empty())
            RaiseOpenGenericCall(m);
        if constexpr (std::is_void_v<R>)
        {
            Fn(types, Arg<A>(args[I])...);
            return nullptr;
        }
        else
            return Result<R>(m, Fn(types, Arg<A>(args[I])...));
    }
    static DravikObject* Run(const DravikMethod* m, void*, void** args)
    {
        return Call(m, args, std::index_sequence_for<A...>{});
    }
};

// The instance form: the target follows the type arguments.
template <auto Fn, class F = decltype(Fn)>
struct GenericInstanceThunk;

template <auto Fn, class R, class S, class... A>
struct GenericInstanceThunk<Fn, R (*)(std::span<DravikClass* const>, S, A...)>
{
    template <size_t... I>
    static DravikObject* Call(const DravikMethod* m, void* target, void** args, std::index_sequence<I...>)
    {
        (void)args;
        const std::span<DravikClass* const> types = dravik_method_get_generic_arguments(m);
        if (types.empty())
            RaiseOpenGenericCall(m);
        if constexpr (std::is_void_v<R>)
        {
            Fn(types, static_cast<S>(target), Arg<A>(args[I])...);
            return nullptr;
        }
        else
            return Result<R>(m, Fn(types, static_cast<S>(target), Arg<A>(args[I])...));
    }
    static DravikObject* Run(const DravikMethod* m, void* target, void** args)
    {
        return Call(m, target, args, std::index_sequence_for<A...>{});
    }
};

template <auto Fn, class R, class C, class... A>
struct Thunk<Fn, R (C::*)(A...)> : MemberThunk<C, Fn, R, A...>
{
};
template <auto Fn, class R, class C, class... A>
struct Thunk<Fn, R (C::*)(A...) const> : MemberThunk<const C, Fn, R, A...>
{
};
template <auto Fn, class R, class C, class... A>
struct Thunk<Fn, R (C::*)(A...) noexcept> : MemberThunk<C, Fn, R, A...>
{
};
template <auto Fn, class R, class C, class... A>
struct Thunk<Fn, R (C::*)(A...) const noexcept> : MemberThunk<const C, Fn, R, A...>
{
};
} // namespace dravik_detail

template <auto Fn>
constexpr DravikMethodThunk DravikThunkFor = &dravik_detail::Thunk<Fn>::Run;

// An instance method written as a free function: the first parameter is the
// target (the object, or the value's data for value types).
template <auto Fn>
constexpr DravikMethodThunk DravikInstanceThunkFor = &dravik_detail::InstanceThunk<Fn>::Run;

// A static generic method (genericArity > 0, "!!N" in its type names) written
// as a free function whose first parameter receives the instantiation's type
// arguments (dravik_method_inflate); called on the definition itself it
// raises InvalidOperationException.
template <auto Fn>
constexpr DravikMethodThunk DravikGenericThunkFor = &dravik_detail::GenericThunk<Fn>::Run;

// A generic instance method: as above, with the target (the object, or the
// value's data for value types) after the type arguments. Generic methods are
// never virtual: the runtime refuses the flag on them.
template <auto Fn>
constexpr DravikMethodThunk DravikGenericInstanceThunkFor = &dravik_detail::GenericInstanceThunk<Fn>::Run;
