#pragma once
// Remembers, per script class and method name, the result of an instance
// method lookup by name (null results too), for callers that look the same
// names up again and again. Entries are keyed on the name's 32-bit hash; a
// name whose hash another name already holds is looked up without the cache.
// Emptied whenever the script assemblies are (re)loaded. Main thread.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

namespace LazyScriptCache
{
void StaticInitialize(void* = nullptr);
void StaticDestroy(void* = nullptr);
void ClearCache();
ScriptingMethodPtr FindAndCacheMethod(ScriptingClassPtr klass, const char* name);
// Entries held, for tests.
size_t GetEntryCount();
}

namespace Scripting
{
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name);
}
