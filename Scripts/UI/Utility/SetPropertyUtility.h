#pragma once
// Set-if-changed: store a new value only when it differs from the stored one
// and say whether it did, so setters do their follow-up work only on a real
// change. Generic forms are templates called directly. Main thread.

#include "Scripts/Engine/GeometryScripts.h"

#include <type_traits>

namespace UIScripts
{
// Exact per component.
bool SetColor(VorlaEngineScripts::ColorScript& current, VorlaEngineScripts::ColorScript value);

// Booleans, characters, integers and enumerations by value; floats by the
// float type's own equality (NaN equal to NaN). Records with their own
// equality overload SetStruct beside them.
template<class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
bool SetStruct(T& current, T value)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        if (VorlaEngineScripts::FloatEquals(current, value))
            return false;
    }
    else if (current == value)
    {
        return false;
    }
    current = value;
    return true;
}

// The stored object's own managed Equals decides (engine objects: a
// destroyed one equals null).
bool SetClassObject(DravikObject*& current, DravikObject* value);

template<class T>
bool SetClass(T*& current, T* value)
{
    DravikObject* stored = reinterpret_cast<DravikObject*>(current);
    if (!SetClassObject(stored, reinterpret_cast<DravikObject*>(value)))
        return false;
    current = value;
    return true;
}
} // namespace UIScripts
