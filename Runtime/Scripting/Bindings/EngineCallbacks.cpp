#include "Runtime/Scripting/Bindings/EngineCallbacks.h"

#include "Runtime/Graphics/DisplayList.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <cstring>

namespace
{
// The common class table as the script manager filled it; null before.
ScriptingMethodPtr CoreMethod(ScriptingMethodPtr CoreScriptingClasses::*member)
{
    const CoreScriptingClasses* core = PeekCoreScriptingClasses();
    return core != nullptr ? core->*member : nullptr;
}

// A thrown exception is logged by the invocation and goes no further.
void InvokeStatic(ScriptingMethodPtr CoreScriptingClasses::*member)
{
    ScriptingMethodPtr method = CoreMethod(member);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void CallLowMemory()
{
    InvokeStatic(&CoreScriptingClasses::callLowMemory);
}

void ExecuteSynchronizationTasks()
{
    InvokeStatic(&CoreScriptingClasses::executeTasks);
}

// Once per frame: the mouse messages of what each camera's view of the mouse hits.
void SendMouseEvents(int argument)
{
    ScriptingMethodPtr method = CoreMethod(&CoreScriptingClasses::doSendMouseEvents);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddInt(argument);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void InvokeOnBeforeRender()
{
    InvokeStatic(&CoreScriptingClasses::invokeOnBeforeRender);
}

// Until the display manager knows a display there is no list to deliver: the
// script side keeps its placeholder (an empty list makes it fail on element 0).
void RecreateScriptingDisplayList(void* const* displays, uint32_t count)
{
    ScriptingMethodPtr method = CoreMethod(&CoreScriptingClasses::recreateDisplayList);
    if (method == nullptr || count == 0)
        return;
    ScriptingClassPtr intPtr = scripting_class_from_name(scripting_get_corlib(), "System", "IntPtr");
    ScriptingArrayPtr handles = scripting_array_new(intPtr, sizeof(void*), count);
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(scripting_array_element_ptr(handles, i, sizeof(void*)), &displays[i], sizeof(void*));
    ScriptingInvocation invocation(method);
    invocation.AddArray(handles);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void FireScriptingDisplaysUpdated()
{
    InvokeStatic(&CoreScriptingClasses::fireDisplaysUpdated);
}

void SetCallbacks(bool install)
{
    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.callLowMemory = install ? &CallLowMemory : nullptr;
    engine.executeSynchronizationTasks = install ? &ExecuteSynchronizationTasks : nullptr;
    engine.sendMouseEvents = install ? &SendMouseEvents : nullptr;
    engine.invokeOnBeforeRender = install ? &InvokeOnBeforeRender : nullptr;
    SetPlayerEngineHooks(engine);

    DisplayListHooks display = GetDisplayListHooks();
    display.recreateScriptingDisplayList = install ? &RecreateScriptingDisplayList : nullptr;
    display.fireScriptingDisplaysUpdated = install ? &FireScriptingDisplaysUpdated : nullptr;
    SetDisplayListHooks(display);
}
} // namespace

void InstallScriptingEngineCallbacks()
{
    SetCallbacks(true);
}

void RemoveScriptingEngineCallbacks()
{
    SetCallbacks(false);
}
