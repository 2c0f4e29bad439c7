#pragma once
// The one function type an internal call is made through. Script code and the
// native side declare the same call with types of their own (a script struct
// where the native function takes ScriptingObjectPtr, Vector3Script* for
// const Vector3f*), and a call through a pointer of another function type is
// undefined. So both sides reduce their declaration to the same type: every
// pointer becomes void*, every integer or enum the fixed-width integer of its
// size and sign; bool, float and double stay. A native function is registered
// as an adapter of that type, which hands the values on under its own
// parameter types, and a caller calls through the type made from its own
// argument types. A type that is none of these fails to compile unless it
// says how it crosses (InternalCallArgument<ICallString>).

#include <cstddef>
#include <cstdint>
#include <type_traits>

template<class T, class = void>
struct InternalCallArgument
{
    static_assert(sizeof(T) == 0, "an internal call passes pointers, numbers, enums and bool");
};

template<>
struct InternalCallArgument<void>
{
    using Abi = void;
};

template<class T>
struct InternalCallArgument<T, std::enable_if_t<std::is_same_v<T, bool> || std::is_floating_point_v<T>>>
{
    using Abi = T;
    static T ToAbi(T value) { return value; }
    static T FromAbi(T value) { return value; }
};

namespace InternalCallAbiDetail
{
template<size_t Size, bool Signed>
struct Integer;
template<> struct Integer<1, true> { using Type = int8_t; };
template<> struct Integer<1, false> { using Type = uint8_t; };
template<> struct Integer<2, true> { using Type = int16_t; };
template<> struct Integer<2, false> { using Type = uint16_t; };
template<> struct Integer<4, true> { using Type = int32_t; };
template<> struct Integer<4, false> { using Type = uint32_t; };
template<> struct Integer<8, true> { using Type = int64_t; };
template<> struct Integer<8, false> { using Type = uint64_t; };

template<class T, bool IsEnum = std::is_enum_v<T>>
struct Underlying
{
    using Type = T;
};
template<class T>
struct Underlying<T, true>
{
    using Type = std::underlying_type_t<T>;
};
} // namespace InternalCallAbiDetail

template<class T>
struct InternalCallArgument<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>>
{
    using Abi = typename InternalCallAbiDetail::Integer<sizeof(T), std::is_signed_v<typename InternalCallAbiDetail::Underlying<T>::Type>>::Type;
    static Abi ToAbi(T value) { return static_cast<Abi>(value); }
    static T FromAbi(Abi value) { return static_cast<T>(value); }
};

template<class T>
struct InternalCallArgument<T, std::enable_if_t<std::is_pointer_v<T> && !std::is_function_v<std::remove_pointer_t<T>>>>
{
    using Abi = void*;
    static void* ToAbi(T value) { return const_cast<void*>(static_cast<const void*>(value)); }
    static T FromAbi(void* value) { return static_cast<T>(value); }
};

// A null literal passed where the native side takes a pointer.
template<>
struct InternalCallArgument<std::nullptr_t>
{
    using Abi = void*;
    static void* ToAbi(std::nullptr_t) { return nullptr; }
};

template<class R, class... A>
using InternalCallFunction = typename InternalCallArgument<R>::Abi (*)(typename InternalCallArgument<A>::Abi...);

// The compiler's name of a function type, compared between a registration and
// a caller.
template<class F>
const char* InternalCallTypeName()
{
    return __PRETTY_FUNCTION__;
}

// The registered form of a native function: its arguments and result converted
// between the call's type and the function's own.
template<auto Function>
struct InternalCallAdapter;

template<class R, class... A, R (*Function)(A...)>
struct InternalCallAdapter<Function>
{
    static typename InternalCallArgument<R>::Abi Call(typename InternalCallArgument<A>::Abi... arguments)
    {
        if constexpr (std::is_void_v<R>)
            Function(InternalCallArgument<A>::FromAbi(arguments)...);
        else
            return InternalCallArgument<R>::ToAbi(Function(InternalCallArgument<A>::FromAbi(arguments)...));
    }
    static const void* Address() { return reinterpret_cast<const void*>(&Call); }
    static const char* TypeName() { return InternalCallTypeName<InternalCallFunction<R, A...>>(); }
};
