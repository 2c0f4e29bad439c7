#pragma once
// A pack of at most 12 typed arguments laid out as the runtime's argument
// pointer array: value arguments point at their own slot, references are the
// pointer itself. The adders do not check the capacity. A short-lived stack
// value: the collector sees what it references by scanning the stack.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

class ScriptingArguments
{
public:
    enum { kMaxArgs = 12 };
    enum Type : int32_t
    {
        ARGTYPE_BOOLEAN = 0,
        ARGTYPE_INT = 1,
        ARGTYPE_FLOAT = 2,
        ARGTYPE_RESERVED3 = 3,
        ARGTYPE_STRING = 4,
        ARGTYPE_OBJECT = 5,
        ARGTYPE_STRUCT = 6,
        ARGTYPE_ARRAY = 7,
        ARGTYPE_ENUM = 8,
        ARGTYPE_INT64 = 9,
        ARGTYPE_INTPTR = 10,
        ARGTYPE_RESERVED11 = 11,
        ARGTYPE_OUT_OBJECT = 12,
    };

    ScriptingArguments();
    ScriptingArguments(const ScriptingArguments& other);
    ScriptingArguments& operator=(const ScriptingArguments& other);

    void AddBoolean(bool value);
    void AddInt(int value);
    void AddFloat(float value);
    // A new managed string of the UTF-8 text.
    void AddString(const char* utf8);
    void AddScriptingString(ScriptingStringPtr value);
    void AddObject(ScriptingObjectPtr value);
    // Not copied: the data must outlive the call.
    void AddStruct(void* data);
    void AddArray(ScriptingArrayPtr value);
    void AddEnum(int value);
    void AddInt64(int64_t value);
    void AddIntPtr(void* value);
    // The variable receives the out value.
    void AddOutObject(ScriptingObjectPtr* variable);

    int GetCount() const { return m_Count; }
    Type GetType(int index) const { return static_cast<Type>(m_Types[index]); }
    void** InArgs() { return m_Arguments; }
    void* GetArgument(int index) const { return m_Arguments[index]; }

    // Cuts the count to the method's parameter count; never grows.
    void AdjustArgumentsToMatchMethod(ScriptingMethodPtr method);
    bool CheckArgumentsAgainstMethod(ScriptingMethodPtr method) const;
    void CopyFromOther(const ScriptingArguments& other);

private:
    void AddValue(Type type, const void* data, size_t size);
    void AddPointer(Type type, void* pointer);

    union Slot
    {
        bool boolValue;
        int32_t intValue;
        float floatValue;
        int64_t int64Value;
        void* pointerValue;
        uint64_t raw;
    };
    static_assert(sizeof(Slot) == 8);

    Slot m_Values[kMaxArgs];
    void* m_Arguments[kMaxArgs];
    int32_t m_Types[kMaxArgs];
    int32_t m_Count;
};
