/*
 * Turns a dotted field path into a type code and a byte offset once, so that values can then be
 * written straight into the script object. CalculateOffset resolves one path part per call and
 * recurses into embedded values, adding up offsets; FindField does the lookup by name. SetValue
 * does not check the stored pair again, so the object passed to it must have the same field layout
 * as the one the path was bound against.
 */
#include "Runtime/Director/Core/PropertyAccessor.h"

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <cstring>

namespace
{
enum : int32_t
{
    kTypeBoolean = 0x02,
    kTypeSingle = 0x0c,
    kTypeDouble = 0x0d,
    kTypeValueType = 0x11,
};

// The first field of that name in the class or a parent below the script base classes.
ScriptingFieldPtr FindField(ScriptingClassPtr klass, const char* name, size_t length)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    ScriptingClassPtr behaviour = core != nullptr ? core->playableBehaviour : nullptr;
    ScriptingClassPtr scriptable = core != nullptr ? core->scriptableObject : nullptr;
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    // Fields are gathered from the class itself first and then upwards, so a field in a derived
    // class hides one of the same name in a parent.
    for (ScriptingClassPtr c = klass; c != nullptr && c != behaviour && c != scriptable; c = scripting_class_get_parent(c))
        scripting_class_get_fields(c, fields);
    for (ScriptingFieldPtr field : fields)
    {
        const char* fieldName = scripting_field_get_name(field);
        // name points into the longer path and does not end at length, so the lengths are compared
        // too; otherwise "a" would match a field "ab".
        if (std::strlen(fieldName) == length && std::strncmp(fieldName, name, length) == 0)
            return field;
    }
    return nullptr;
}
}

bool PropertyAccessor::CanBindFloatValue(const char* path, ScriptingObjectPtr object, PropertyAccessor& out)
{
    if (path == nullptr || object == SCRIPTING_NULL)
        return false;
    return CalculateOffset(path, scripting_object_get_class(object), false, 0, out);
}

bool PropertyAccessor::CalculateOffset(const char* parts, ScriptingClassPtr klass, bool embedded, int32_t offset,
                                       PropertyAccessor& out)
{
    if (klass == nullptr)
        return false;
    const char* dot = std::strchr(parts, '.');
    size_t length = dot != nullptr ? size_t(dot - parts) : std::strlen(parts);
    ScriptingFieldPtr field = FindField(klass, parts, length);
    if (field == nullptr)
        return false;
    // An embedded value has no object header of its own.
    offset += scripting_field_get_offset(field) - (embedded ? (int32_t)kScriptingObjectHeaderSize : 0);
    ScriptingTypePtr type = scripting_field_get_type(field);
    int32_t typeCode = scripting_type_get_type(type);
    if (dot != nullptr)
    {
        // Only an embedded value lies inside the object; a reference or an
        // array field would send the write to a raw offset of the holder.
        if (typeCode != kTypeValueType)
            return false;
        // With a 16-byte header, a struct at 24 whose field reports 20 gives 24 + 20 - 16 = 28.
        return CalculateOffset(dot + 1, scripting_type_get_class_or_element_class(type), true, offset, out);
    }
    out = PropertyAccessor{typeCode, offset, 0};
    return typeCode == kTypeBoolean || typeCode == kTypeSingle || typeCode == kTypeDouble;
}

void PropertyScript::SetValue(ScriptingObjectPtr object, float value) const
{
    if (object == SCRIPTING_NULL)
        return;
    char* field = reinterpret_cast<char*>(object) + m_Offset;
    switch (m_TypeCode)
    {
        case kTypeSingle:
            std::memcpy(field, &value, sizeof(float));
            break;
        case kTypeDouble:
        {
            double d = value;
            std::memcpy(field, &d, sizeof(double));
            break;
        }
        case kTypeBoolean:
        {
            // Values from -0.001 to 0.001 give false, and so does NaN, since both comparisons fail
            // for it.
            bool b = value < -0.001f || value > 0.001f;
            std::memcpy(field, &b, sizeof(bool));
            break;
        }
        default:
            break;
    }
}
