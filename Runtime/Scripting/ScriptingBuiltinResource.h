#pragma once
// Resources.GetBuiltinResource for scripts: the built-in resource of a
// script type and name. Called only from managed code (it raises).

#include "Runtime/Core/String.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

class BuiltinResourceManager;

// An empty name raises ArgumentException "Invalid path". The resource's
// wrapper when its class derives from the requested one; else null.
ScriptingObjectPtr GetScriptingBuiltinResourceFromManager(BuiltinResourceManager& manager, ScriptingSystemTypeObjectPtr type,
                                                          const core::string& name);
ScriptingObjectPtr GetScriptingBuiltinResource(ScriptingSystemTypeObjectPtr type, const core::string& name);
