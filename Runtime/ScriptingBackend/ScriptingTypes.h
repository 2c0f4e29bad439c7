#pragma once
// Handles of the managed runtime's records. Each is one pointer that owns
// nothing and keeps nothing alive (only a ScriptingGCHandle does); null is none.

#include "Runtime/Core/String.h"

#include <cstdint>

struct ScriptingObject;
struct ScriptingString;
struct ScriptingArray;
struct ScriptingSystemTypeObject;
struct DravikClass;
struct DravikMethod;
struct DravikField;
struct DravikType;
struct DravikImage;
struct DravikDomain;
struct DravikThread;

typedef ScriptingObject* ScriptingObjectPtr;
typedef ScriptingString* ScriptingStringPtr;
typedef ScriptingArray* ScriptingArrayPtr;
typedef ScriptingObject* ScriptingExceptionPtr;
typedef ScriptingSystemTypeObject* ScriptingSystemTypeObjectPtr;
typedef DravikClass* ScriptingClassPtr;
typedef DravikMethod* ScriptingMethodPtr;
typedef DravikField* ScriptingFieldPtr;
typedef DravikType* ScriptingTypePtr;
typedef DravikImage* ScriptingImagePtr;
typedef DravikDomain* ScriptingDomainPtr;
typedef DravikThread* ScriptingThreadPtr;

constexpr ScriptingObjectPtr SCRIPTING_NULL = nullptr;

inline ScriptingObjectPtr ToScriptingObject(ScriptingStringPtr s) { return reinterpret_cast<ScriptingObjectPtr>(s); }
inline ScriptingObjectPtr ToScriptingObject(ScriptingArrayPtr a) { return reinterpret_cast<ScriptingObjectPtr>(a); }
inline ScriptingObjectPtr ToScriptingObject(ScriptingSystemTypeObjectPtr t) { return reinterpret_cast<ScriptingObjectPtr>(t); }
inline ScriptingStringPtr ToScriptingString(ScriptingObjectPtr o) { return reinterpret_cast<ScriptingStringPtr>(o); }

// Managed object layout that native code relies on.
constexpr size_t kScriptingObjectHeaderSize = 16;
constexpr size_t kScriptingArrayHeaderSize = 32;

namespace ScriptingMethodFiltering
{
enum MethodSearchFilter : int
{
    kAnyMethod = 0,
    kInstanceMethods = 1,
    kStaticMethods = 2,
    kNoArguments = 4,
    kDontSearchBaseClasses = 8,
};
}

// Filled from a managed exception, fields in order.
struct StackTraceInfo
{
    core::string condition;
    core::string strippedStacktrace;
    core::string stacktrace;
    int errorNum = 0;
    core::string file;
    int line = 0;
};
