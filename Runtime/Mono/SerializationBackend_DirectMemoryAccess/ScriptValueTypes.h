#pragma once
// Stored forms of the engine's value classes as script fields hold them:
// the bytes of the script value, transferred field by field with the names,
// type names, flags and versions of the native value they stand for.

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>
#include <type_traits>

template<class T> struct IsStreamedSwapReader : std::false_type {};

// Meta flags of the small value records in type trees.
constexpr uint32_t kScriptValueRecordFlags = kValueTypeField;

#define VORLA_SCRIPT_VALUE(Name, TypeString, NodeFlags, Version)                   \
    static const char* GetTypeString() { return TypeString; }                       \
    static constexpr bool AllowTransferOptimization() { return true; }              \
    static constexpr bool MightContainPPtr() { return false; }                      \
    static constexpr bool kIsScriptValue = true;                                    \
    static constexpr uint32_t kNodeFlags = NodeFlags;                               \
    static constexpr int kVersion = Version;

struct ScriptInt3
{
    int32_t x, y, z;
    VORLA_SCRIPT_VALUE(ScriptInt3, "int3_storage", kScriptValueRecordFlags, 1)
    template<class T> void Transfer(T& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(z, "z"); }
};
struct ScriptInt2
{
    int32_t x, y;
    VORLA_SCRIPT_VALUE(ScriptInt2, "int2_storage", kScriptValueRecordFlags, 1)
    template<class T> void Transfer(T& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); }
};
struct ScriptVector3
{
    float x, y, z;
    VORLA_SCRIPT_VALUE(ScriptVector3, "Vector3f", kScriptValueRecordFlags, 1)
    template<class T> void Transfer(T& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(z, "z"); }
};
struct ScriptVector2
{
    float x, y;
    VORLA_SCRIPT_VALUE(ScriptVector2, "Vector2f", kScriptValueRecordFlags, 1)
    template<class T> void Transfer(T& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); }
};
struct ScriptVector4
{
    float x, y, z, w;
    VORLA_SCRIPT_VALUE(ScriptVector4, "Vector4f", kScriptValueRecordFlags, 1)
    template<class T> void Transfer(T& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(z, "z"); t.Transfer(w, "w"); }
};
struct ScriptQuaternion
{
    float x, y, z, w;
    VORLA_SCRIPT_VALUE(ScriptQuaternion, "Quaternionf", kScriptValueRecordFlags, 1)
    template<class T> void Transfer(T& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(z, "z"); t.Transfer(w, "w"); }
};
struct ScriptColor
{
    float r, g, b, a;
    VORLA_SCRIPT_VALUE(ScriptColor, "ColorRGBA", kScriptValueRecordFlags, 1)
    template<class T> void Transfer(T& t)
    {
        t.Transfer(r, "r", kInternalMemberField);
        t.Transfer(g, "g", kInternalMemberField);
        t.Transfer(b, "b", kInternalMemberField);
        t.Transfer(a, "a", kInternalMemberField);
    }
};
struct ScriptBounds
{
    ScriptVector3 center, extent;
    VORLA_SCRIPT_VALUE(ScriptBounds, "AABB", 0, 1)
    template<class T> void Transfer(T& t)
    {
        t.Transfer(center, "m_Center", kScriptValueRecordFlags);
        t.Transfer(extent, "m_Extent", kScriptValueRecordFlags);
    }
};
struct ScriptBoundsInt
{
    ScriptInt3 position, size;
    VORLA_SCRIPT_VALUE(ScriptBoundsInt, "BoundsInt", 0, 1)
    template<class T> void Transfer(T& t)
    {
        t.Transfer(position, "m_Position", kScriptValueRecordFlags);
        t.Transfer(size, "m_Size", kScriptValueRecordFlags);
    }
};
struct ScriptRect
{
    float x, y, width, height;
    VORLA_SCRIPT_VALUE(ScriptRect, "Rectf", 0, 2)
    template<class T> void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(width, "width"); t.Transfer(height, "height");
    }
};
struct ScriptRectInt
{
    int32_t x, y, width, height;
    VORLA_SCRIPT_VALUE(ScriptRectInt, "RectInt", 0, 1)
    template<class T> void Transfer(T& t) { t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(width, "width"); t.Transfer(height, "height"); }
};
// Memory holds the matrix column by column; the stored order is row by row.
struct ScriptMatrix4x4
{
    float m[16];
    VORLA_SCRIPT_VALUE(ScriptMatrix4x4, "Matrix4x4f", 0, 1)
    template<class T> void Transfer(T& t)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                t.Transfer(m[column * 4 + row], kNames[row * 4 + column]);
    }
};
// Four bytes r, g, b, a stored as one 32-bit value that keeps stream order in either byte order.
struct ScriptColor32
{
    uint32_t rgba;
    VORLA_SCRIPT_VALUE(ScriptColor32, "ColorRGBA", 0, 2)
    template<class T> void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(rgba, "rgba", kInternalMemberField);
        if constexpr (IsStreamedSwapReader<T>::value)
            SwapEndianBytes(rgba);
        else if constexpr (T::IsSafeBinaryRead())
        {
            if (t.ConvertEndianess())
                SwapEndianBytes(rgba);
        }
    }
};
struct ScriptBitField
{
    uint32_t bits;
    VORLA_SCRIPT_VALUE(ScriptBitField, "BitField", 0, 2)
    template<class T> void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(bits, "m_Bits", 0x400001);
    }
};
struct ScriptPropertyName
{
    int32_t id;
    VORLA_SCRIPT_VALUE(ScriptPropertyName, "string", 0, 1)
    template<class T> void Transfer(T& t)
    {
        t.Transfer(id, "id");
        t.Align();
    }
};
#undef VORLA_SCRIPT_VALUE

// Compound script values are read by name without comparing their type name.
template<class T>
struct SerializeTraits<T, std::enable_if_t<T::kIsScriptValue>>
{
    typedef T value_type;
    static const char* GetTypeString(const void* = nullptr) { return T::GetTypeString(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return true; }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

// Properties of a value type as a script field stores it.
template<class T>
struct ScriptValueInfo
{
    static constexpr bool kIsCompound = !SerializeTraits<T>::IsBasicType();
    // One- and two-byte values are followed by an align (a property name aligns inside).
    static constexpr bool kAlignAfter = !kIsCompound && sizeof(T) < 4;
    // The stored bytes equal the memory bytes (the matrix is stored transposed).
    static constexpr bool kBulkCopy = !std::is_same_v<T, ScriptMatrix4x4>;
    static constexpr uint32_t NodeFlags()
    {
        if constexpr (kIsCompound)
            return T::kNodeFlags;
        else
            return 0;
    }
    static constexpr int Version()
    {
        if constexpr (kIsCompound)
            return T::kVersion;
        else
            return 1;
    }
};
