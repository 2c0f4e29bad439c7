#pragma once
// Component queries by script type: one component or all of them, on the game
// object, in its children or in its parents, of a native class, a script
// class or an interface. Every internal call that asks ends in one search.
// Main thread only; hierarchies are read without locks.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

class GameObject;
namespace Vorla
{
class Type;
}

struct ScriptingGetComponentsArgs
{
    GameObject* gameObject;
    ScriptingSystemTypeObjectPtr type;
    // A managed generic list to fill, or null.
    ScriptingObjectPtr resultList;
    uint8_t recursive;
    uint8_t firstOnly;
    uint8_t includeInactive;
    // 0 downwards through the children, 1 upwards through the parents.
    int32_t direction;
    // The array's element class is the searched class; else Component.
    uint8_t typedArray;
};

enum ComponentSearchMethod
{
    kSearchNativeType = 0,
    kSearchScriptClass = 1,
    kSearchInterface = 2,
};

struct CompareParameters
{
    int method;
    const Vorla::Type* nativeType;
    ScriptingClassPtr klass;
};

void DetermineSearchMethod(ScriptingClassPtr klass, CompareParameters& parameters);

// First only: the first match's wrapper or null; otherwise a new array of
// the matches' wrappers, or null after filling the given list. A null type
// raises ArgumentException "Type cannot be null." (only from managed code).
ScriptingObjectPtr ScriptingGetComponentsOfTypeFromGameObject(const ScriptingGetComponentsArgs& args);
// One component of the type on the game object itself, the common case.
ScriptingObjectPtr ScriptingGetComponentsOfTypeFromGameObjectFastPath(GameObject& gameObject, ScriptingSystemTypeObjectPtr type);
