#pragma once
// Binds a float curve to a field of a script object by a dotted path ("a.b.c")
// and writes the curve's value into it. Main thread.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

struct PropertyAccessor
{
    int32_t typeCode = 0;
    // From the start of the script object, header included.
    int32_t offset = 0;
    int32_t reserved = 0;

    // True when the path names a bool, float or double field reachable through
    // embedded values only; out then holds its type and offset.
    static bool CanBindFloatValue(const char* path, ScriptingObjectPtr object, PropertyAccessor& out);
    // One path part per step; parts holds the remaining parts, '.'-separated.
    static bool CalculateOffset(const char* parts, ScriptingClassPtr klass, bool embedded, int32_t offset,
                                PropertyAccessor& out);
};

class PropertyScript
{
public:
    explicit PropertyScript(const PropertyAccessor& accessor) : m_TypeCode(accessor.typeCode), m_Offset(accessor.offset) {}
    // A bool field becomes true beyond +-0.001; other field types are left alone.
    void SetValue(ScriptingObjectPtr object, float value) const;

private:
    int32_t m_TypeCode;
    int32_t m_Offset;
};
