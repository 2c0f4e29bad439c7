#pragma once
// 32-bit hash functors keying core::hash_map.

#include "Runtime/Core/String.h"

#include <cstdint>
#include <type_traits>

namespace core
{

template<class T, class = void>
struct hash;

// Robert Jenkins' 32-bit integer mix.
inline uint32_t HashInteger32(uint32_t a)
{
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}

inline uint32_t HashPointer(const void* p)
{
    return uint32_t(uint64_t(reinterpret_cast<uintptr_t>(p)) * 0x106689D45497FDB5ull);
}

constexpr uint32_t kStringHashSeed = 0x8F37154B;

// XXH32 of the bytes with the string seed.
uint32_t HashStringBytes(const void* data, size_t length);

// Integers of up to 32 bits (and enums over them) take the integer mix; wider
// ones fold their high half in first.
template<class T>
struct hash<T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>>
{
    uint32_t operator()(T value) const
    {
        if constexpr (sizeof(T) <= 4)
            return HashInteger32(uint32_t(value));
        else
        {
            uint64_t v = uint64_t(value);
            return HashInteger32(uint32_t(v) ^ uint32_t(v >> 32));
        }
    }
};

template<class T>
struct hash<T*>
{
    uint32_t operator()(const T* p) const { return HashPointer(p); }
};

template<class TChar, class TStorage>
struct hash<basic_string<TChar, TStorage>>
{
    uint32_t operator()(const basic_string<TChar, TStorage>& s) const { return HashStringBytes(s.data(), s.size() * sizeof(TChar)); }
};

template<int TLabel, class TChar>
struct hash<string_with_label<TLabel, TChar>> : hash<basic_string<TChar>>
{
};

} // namespace core
