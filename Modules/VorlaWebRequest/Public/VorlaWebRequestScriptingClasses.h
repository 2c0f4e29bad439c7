#pragma once
// The script classes and methods of "VorlaEngine.VorlaWebRequestModule.dll"
// the module calls, looked up on first use and freed with the scripting
// runtime's module classes. Main thread.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

struct VorlaWebRequestScriptingClasses
{
    // Optional: null when the script class does not have them.
    ScriptingMethodPtr downloadHandlerReceiveData;
    ScriptingMethodPtr downloadHandlerGetProgress;
    ScriptingMethodPtr downloadHandlerCompleteContent;
    ScriptingMethodPtr downloadHandlerReceiveContentLength;
    ScriptingClassPtr vorlaWebRequestAsyncOperation;
    // Required.
    ScriptingMethodPtr webRequestUtilsRedirectTo;
};

const VorlaWebRequestScriptingClasses& GetVorlaWebRequestScriptingClasses();
