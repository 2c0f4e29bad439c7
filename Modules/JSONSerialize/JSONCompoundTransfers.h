#pragma once
// The members of each compound value in its JSON form. Types with a Transfer
// of their own use it; the others are spelled out here, for the reader and
// the writer alike.

#include "Modules/JSONSerialize/JSONTypeNames.h"
#include "Runtime/Math/Rect.h"

#include <type_traits>
#include <vector>

template<class T, class TransferFunction>
void JSONTransferCompound(T& data, TransferFunction& transfer)
{
    data.Transfer(transfer);
}

template<class TransferFunction>
void JSONTransferCompound(Vector4f& v, TransferFunction& transfer)
{
    transfer.Transfer(v.x, "x");
    transfer.Transfer(v.y, "y");
    transfer.Transfer(v.z, "z");
    transfer.Transfer(v.w, "w");
}

template<class TransferFunction>
void JSONTransferCompound(ColorRGBA32& c, TransferFunction& transfer)
{
    transfer.Transfer(c.r, "r");
    transfer.Transfer(c.g, "g");
    transfer.Transfer(c.b, "b");
    transfer.Transfer(c.a, "a");
}

template<class TransferFunction>
void JSONTransferCompound(Rectf& r, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(r.x, "x");
    transfer.Transfer(r.y, "y");
    transfer.Transfer(r.width, "width");
    transfer.Transfer(r.height, "height");
}

template<class TransferFunction>
void JSONTransferCompound(AABB& box, TransferFunction& transfer)
{
    transfer.Transfer(box.m_Center, "m_Center");
    transfer.Transfer(box.m_Extent, "m_Extent");
}

// "eRC" is row R, column C; the matrix stores it at R + 4C.
template<class TransferFunction>
void JSONTransferCompound(Matrix4x4f& m, TransferFunction& transfer)
{
    static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                           "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            transfer.Transfer(m.Get(r, c), kNames[r * 4 + c]);
}

template<class T>
struct IsJSONContainer : std::false_type {};
template<class T, size_t A>
struct IsJSONContainer<dynamic_array<T, A>> : std::true_type {};
template<class T, class Alloc>
struct IsJSONContainer<std::vector<T, Alloc>> : std::true_type {};
