#pragma once
// How the core events and the session info write their optional members:
// only when they carry information, so the payload stays small and absent
// means "none".

#include "Modules/JSONSerialize/JSONWrite.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Vector3.h"

namespace VorlaEngine
{
namespace Connect
{
namespace CoreEventMembers
{
    inline void WriteIfNotEmpty(JSONWrite& writer, core::string& value, const char* name)
    {
        if (!value.empty())
            writer.Transfer(value, name);
    }

    template<class T>
    void WriteIfNotEmpty(JSONWrite& writer, dynamic_array<T>& values, const char* name)
    {
        if (!values.empty())
            writer.Transfer(values, name);
    }

    template<class T>
    void WriteIfNotZero(JSONWrite& writer, T& value, const char* name)
    {
        if (value != T(0))
            writer.Transfer(value, name);
    }

    inline void WriteIfNotZero(JSONWrite& writer, Vector3f& value, const char* name)
    {
        if (value.x != 0.0f || value.y != 0.0f || value.z != 0.0f)
            writer.Transfer(value, name);
    }

    inline void WriteIfTrue(JSONWrite& writer, bool& value, const char* name)
    {
        if (value)
            writer.Transfer(value, name);
    }
}
}
}
