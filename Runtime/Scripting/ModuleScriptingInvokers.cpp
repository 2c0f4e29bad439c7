/*
 * Calls from native code into managed methods of the GUI, session and audio modules. A call
 * fetches its method from its module's class table and returns without effect when the entry is
 * null. Otherwise it adds the arguments one by one to a ScriptingInvocation and hands that to Run,
 * which decides where an exception goes. EndGUIFromException invokes directly instead, because it
 * needs a typed result. Nothing is kept between calls, so the method is looked up afresh each
 * time.
 */
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// A caller's slot receives the exception unlogged; without one it is logged.
ScriptingObjectPtr Run(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception)
{
    // Gives Invoke a slot to write to when the caller passed none. An exception caught there is
    // dropped on return, so logging is the only trace of it.
    ScriptingExceptionPtr local = nullptr;
    invocation.logException = exception == nullptr;
    return invocation.Invoke(exception != nullptr ? exception : &local);
}
} // namespace

void IMGUIScriptingClasses::Internal_MakeMasterEventCurrent(int displayIndex, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().internal_MakeMasterEventCurrent;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddInt(displayIndex);
    Run(invocation, exception);
}

// The arguments are positional: the order of the Add calls must match the parameter order of the
// managed method. Swapping id and instanceID, both integers, would raise no type error and still
// pass wrong values.
void IMGUIScriptingClasses::CallWindowDelegate(ScriptingObjectPtr callback, int id, int instanceID, ScriptingObjectPtr skin, int forceRect,
                                               float width, float height, ScriptingObjectPtr style, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().callWindowDelegate;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(callback);
    invocation.AddInt(id);
    invocation.AddInt(instanceID);
    invocation.AddObject(skin);
    invocation.AddInt(forceRect);
    invocation.AddFloat(width);
    invocation.AddFloat(height);
    invocation.AddObject(style);
    Run(invocation, exception);
}

void IMGUIScriptingClasses::BeginGUI(int skinMode, int instanceID, int useGUILayout, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().beginGUI;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddInt(skinMode);
    invocation.AddInt(instanceID);
    invocation.AddInt(useGUILayout);
    Run(invocation, exception);
}

void IMGUIScriptingClasses::EndGUI(int layoutType, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().endGUI;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddInt(layoutType);
    Run(invocation, exception);
}

// False can mean either that the managed method answered false or that the method is not
// available, in which case nothing was called.
bool IMGUIScriptingClasses::EndGUIFromException(ScriptingExceptionPtr thrown, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().endGUIFromException;
    if (method == nullptr)
        return false;
    ScriptingInvocation invocation(method);
    invocation.AddObject(thrown);
    // Same exception routing as Run, repeated here because Run returns an object and this call
    // needs a bool.
    ScriptingExceptionPtr local = nullptr;
    invocation.logException = exception == nullptr;
    return invocation.Invoke<bool>(exception != nullptr ? exception : &local);
}

// Both 64-bit values go through AddInt64, since AddInt would not hold their full range. The state
// travels as an enum argument although it arrives as a plain int.
void VorlaConnectScriptingClasses::CallSessionStateChanged(int state, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged,
                                                           ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetVorlaConnectScriptingClasses().callSessionStateChanged;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddEnum(state);
    invocation.AddInt64(sessionId);
    invocation.AddInt64(sessionElapsedTime);
    invocation.AddBoolean(sessionChanged);
    Run(invocation, exception);
}

void AudioScriptingClasses::InvokeOnAudioManagerUpdate(ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetAudioScriptingClasses().invokeOnAudioManagerUpdate;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    Run(invocation, exception);
}

void AudioScriptingClasses::InvokeOnAudioSourcePlay(ScriptingObjectPtr source, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetAudioScriptingClasses().invokeOnAudioSourcePlay;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(source);
    Run(invocation, exception);
}
