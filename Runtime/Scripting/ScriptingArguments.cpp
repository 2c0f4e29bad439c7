/*
 * Packs typed values into the pointer array that a managed method call takes. AddValue copies a
 * small value into the pack's own slot and AddPointer stores a reference as it is; the typed
 * adders choose between the two, and both append at m_Count. Since value arguments point into the
 * pack itself, copies go through CopyFromOther, which aims them at the new pack's slots.
 */
#include "Runtime/Scripting/ScriptingArguments.h"

#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <cstring>

ScriptingArguments::ScriptingArguments() : m_Count(0)
{
    std::memset(m_Arguments, 0, sizeof(m_Arguments));
}

ScriptingArguments::ScriptingArguments(const ScriptingArguments& other) : ScriptingArguments()
{
    CopyFromOther(other);
}

ScriptingArguments& ScriptingArguments::operator=(const ScriptingArguments& other)
{
    // CopyFromOther sets m_Count to 0 before it reads the other's count, so copying a pack onto
    // itself would leave it empty.
    if (this != &other)
        CopyFromOther(other);
    return *this;
}

void ScriptingArguments::AddValue(Type type, const void* data, size_t size)
{
    // memcpy writes only size bytes, so the slot is cleared first: AddBoolean(true) sets one byte
    // and the other seven read as zero.
    m_Values[m_Count].raw = 0;
    std::memcpy(&m_Values[m_Count], data, size);
    m_Arguments[m_Count] = &m_Values[m_Count];
    m_Types[m_Count] = type;
    ++m_Count;
}

void ScriptingArguments::AddPointer(Type type, void* pointer)
{
    m_Arguments[m_Count] = pointer;
    m_Types[m_Count] = type;
    ++m_Count;
}

void ScriptingArguments::AddBoolean(bool value) { AddValue(ARGTYPE_BOOLEAN, &value, sizeof(value)); }
void ScriptingArguments::AddInt(int value) { AddValue(ARGTYPE_INT, &value, sizeof(value)); }
void ScriptingArguments::AddFloat(float value) { AddValue(ARGTYPE_FLOAT, &value, sizeof(value)); }
void ScriptingArguments::AddString(const char* utf8) { AddPointer(ARGTYPE_STRING, scripting_string_new(utf8)); }
void ScriptingArguments::AddScriptingString(ScriptingStringPtr value) { AddPointer(ARGTYPE_STRING, value); }
void ScriptingArguments::AddObject(ScriptingObjectPtr value) { AddPointer(ARGTYPE_OBJECT, value); }
void ScriptingArguments::AddStruct(void* data) { AddPointer(ARGTYPE_STRUCT, data); }
void ScriptingArguments::AddArray(ScriptingArrayPtr value) { AddPointer(ARGTYPE_ARRAY, value); }
void ScriptingArguments::AddEnum(int value) { AddValue(ARGTYPE_ENUM, &value, sizeof(value)); }
void ScriptingArguments::AddInt64(int64_t value) { AddValue(ARGTYPE_INT64, &value, sizeof(value)); }
// The pointer is itself the value: it goes into a slot and the argument is the slot's address,
// while AddStruct passes its pointer directly.
void ScriptingArguments::AddIntPtr(void* value) { AddValue(ARGTYPE_INTPTR, &value, sizeof(value)); }
void ScriptingArguments::AddOutObject(ScriptingObjectPtr* variable) { AddPointer(ARGTYPE_OUT_OBJECT, variable); }

void ScriptingArguments::AdjustArgumentsToMatchMethod(ScriptingMethodPtr method)
{
    // The last arguments are the ones dropped: three arguments for a one-parameter method leave
    // only the first.
    const int parameters = scripting_method_get_argument_count(method);
    if (parameters < m_Count)
        m_Count = parameters;
}

bool ScriptingArguments::CheckArgumentsAgainstMethod(ScriptingMethodPtr method) const
{
    // Compares counts only; argument types are not checked against the parameters.
    return scripting_method_get_argument_count(method) == m_Count;
}

void ScriptingArguments::CopyFromOther(const ScriptingArguments& other)
{
    m_Count = 0;
    for (int i = 0; i < other.m_Count; ++i)
    {
        const Type type = static_cast<Type>(other.m_Types[i]);
        switch (type)
        {
            case ARGTYPE_BOOLEAN:
                m_Values[i].raw = 0;
                m_Values[i].boolValue = *reinterpret_cast<const uint8_t*>(other.m_Arguments[i]) == 1;
                m_Arguments[i] = &m_Values[i];
                break;
            case ARGTYPE_INT:
            case ARGTYPE_FLOAT:
            case ARGTYPE_ENUM:
                m_Values[i].raw = 0;
                std::memcpy(&m_Values[i], other.m_Arguments[i], 4);
                m_Arguments[i] = &m_Values[i];
                break;
            case ARGTYPE_RESERVED3:
            case ARGTYPE_INT64:
            case ARGTYPE_INTPTR:
            case ARGTYPE_RESERVED11:
                // Eight bytes fill the whole slot, so it needs no clearing first.
                std::memcpy(&m_Values[i], other.m_Arguments[i], 8);
                m_Arguments[i] = &m_Values[i];
                break;
            default:
                // Strings, objects, arrays, structs and out variables are shared with the source
                // pack, so struct data and out variables must outlive the copy too.
                m_Arguments[i] = other.m_Arguments[i];
                break;
        }
        m_Types[i] = type;
        ++m_Count;
    }
}
