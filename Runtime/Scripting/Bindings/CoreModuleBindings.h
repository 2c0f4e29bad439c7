#pragma once
// Internal calls of the engine's core script classes, one registration per
// group of classes; RegisterAllStrippedInternalCalls runs them in this order.

#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <cstddef>

void RegisterObjectBindings();
void RegisterGameObjectBindings();
void RegisterMonoBehaviourBindings();
void RegisterResourcesBindings();
void RegisterValueTypeBindings();
void RegisterApplicationBindings();
void RegisterTransformBindings();
void RegisterInputBindings();

// Native margin records that script RectOffset objects created and have not yet freed.
int GetRectOffsetRecordCount();

class GameObject;

// The component search every query call ends in (direction 0 down, 1 up).
ScriptingObjectPtr QueryComponents(GameObject& gameObject, ScriptingSystemTypeObjectPtr type, ScriptingObjectPtr resultList, bool recursive,
                                   bool firstOnly, bool includeInactive, int direction, bool typedArray);

// One (registered name, native function, its type) entry of a group's table.
struct InternalCallEntry
{
    const char* name;
    const void* function;
    const char* type;
};

#define VORLA_ICALL_ENTRY(name, function) \
    InternalCallEntry{name, InternalCallAdapter<&function>::Address(), InternalCallAdapter<&function>::TypeName()}

template<size_t N>
void RegisterInternalCallTable(const InternalCallEntry (&entries)[N])
{
    for (const InternalCallEntry& entry : entries)
        scripting_add_internal_call(entry.name, entry.function, entry.type);
}
