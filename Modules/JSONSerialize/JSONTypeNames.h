#pragma once
// The type name under which the JSON reader looks up former field names
// inside a value of each type.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<class T>
inline const char* JSONTypeName()
{
    return SerializeTraits<T>::GetTypeString();
}

template<> inline const char* JSONTypeName<ColorRGBA32>() { return "ColorRGBA"; }
template<> inline const char* JSONTypeName<Vector4f>() { return "Vector4f"; }
template<> inline const char* JSONTypeName<AABB>() { return "AABB"; }
template<> inline const char* JSONTypeName<Matrix4x4f>() { return "Matrix4x4f"; }
