/*
 * Implements the engine calls behind the script classes for application, time, screen, display,
 * logging and crash handling. Most functions forward to a native manager and convert the result to
 * a type the script side takes. What depends on the platform goes through s_Hooks, a shared set of
 * function pointers that starts with defaults and can be replaced through
 * SetScriptingPlatformHooks. The table near the end pairs script method names with these
 * functions, and RegisterApplicationBindings hands it to the runtime.
 */
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/Bindings/ScriptingPlatformHooks.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Graphics/DisplayList.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/Utf16ConversionBuffer.h"
#include "Runtime/Threads/Thread.h"

#include <unistd.h>

namespace
{
// Defaults for hooks the platform does not supply. They let the callers below invoke a hook
// without testing it for null.
void NoCrashDetails(const char*, const char*, const char*) {}
void ExitAtOnce()
{
    // _exit ends the process without running atexit handlers or static destructors, so no further
    // engine code runs on the way out.
    _exit(1);
}
void NoNotification(void*) {}
int NoMaxTextureSize()
{
    return 0;
}

// No member is ever null: it starts with the defaults, and SetScriptingPlatformHooks puts a
// default in place of a null. The initializers follow the member order of ScriptingPlatformHooks.
ScriptingPlatformHooks s_Hooks = {&NoCrashDetails, &ExitAtOnce, &NoNotification, &NoNotification, &NoMaxTextureSize};

ScriptingStringPtr NewString(const core::string& text)
{
    return scripting_string_new(text.c_str(), text.size());
}

// ---- Application, SystemInfo, Time, Cursor ----

bool Application_Get_Custom_PropIsPlaying()
{
    return IsWorldPlaying();
}

bool Application_Get_Custom_PropIsEditor()
{
    // Constant, so script code that asks for the editor takes its player branch.
    return false;
}

int Application_Get_Custom_PropPlatform()
{
    return systeminfo::GetRuntimePlatform();
}

ScriptingStringPtr Application_Get_Custom_PropPersistentDataPath()
{
    return NewString(GetPersistentDataPathApplicationSpecific());
}

ScriptingStringPtr Application_Get_Custom_PropTemporaryCachePath()
{
    return NewString(GetTemporaryCachePathApplicationSpecific());
}

int SystemInfo_Get_Custom_PropOperatingSystemFamily()
{
    return systeminfo::GetOperatingSystemFamily();
}

int SystemInfo_Get_Custom_PropMaxTextureSize()
{
    // Gives 0 until a platform installs its own hook, so a 0 here means no size is known.
    return s_Hooks.maxTextureSize();
}

float Time_Get_Custom_PropDeltaTime()
{
    return GetTimeManager().activeClock.deltaTime;
}

float Time_Get_Custom_PropUnscaledDeltaTime()
{
    return GetTimeManager().activeClock.unscaledDeltaTime;
}

float Time_Get_Custom_PropUnscaledTime()
{
    // Narrowing to float costs precision as the time grows: near 100000 seconds, neighbouring
    // float values are about 0.008 seconds apart. Use deltas for fine timing.
    return (float)GetTimeManager().activeClock.unscaledTime;
}

float Time_Get_Custom_PropRealtimeSinceStartup()
{
    // Asks the time manager at the moment of the call, while the getters above read fields stored
    // in the active clock.
    return (float)GetTimeManager().GetRealtime();
}

int Cursor_Get_Custom_PropLockState()
{
    return (int)GetScreenManager().GetLockCursor();
}

// ---- Screen, Display ----

int Screen_Get_Custom_PropWidth()
{
    return GetScreenManager().GetWidth();
}

int Screen_Get_Custom_PropHeight()
{
    return GetScreenManager().GetHeight();
}

float Screen_Get_Custom_PropDpi()
{
    return GetScreenManager().GetDPI();
}

void Screen_Set_Custom_PropFullScreen(bool value)
{
    ScreenManager& screen = GetScreenManager();
    // A request of -1 leaves the screen's present state to decide; otherwise the pending request
    // counts as current. Example: the screen is windowed, a request for fullscreen (1) is pending
    // and a script sets false. Current is true, so the new request is made. Comparing with
    // IsFullScreen alone would find no difference and leave the pending switch in force.
    const int requested = screen.GetFullscreenRequest();
    const bool current = requested == -1 ? screen.IsFullScreen() : requested == 1;
    if (current != value)
        screen.RequestSetFullscreen(value);
}

void Screen_Set_Custom_PropSleepTimeout(int value)
{
    GetScreenManager().SetScreenTimeout(value);
}

void Display_CUSTOM_GetSystemExtImpl(void* display, int* width, int* height)
{
    VorlaDisplayManager_DisplaySystemResolution(display, width, height);
}

void Display_CUSTOM_GetRenderingExtImpl(void* display, int* width, int* height)
{
    VorlaDisplayManager_DisplayRenderingResolution(display, width, height);
}

int Display_CUSTOM_RelativeMouseAtImpl(int x, int y, int* relativeX, int* relativeY)
{
    // The display manager works in floats and scripts in ints. The casts drop the fraction toward
    // zero, so 12.9 becomes 12 and -0.5 becomes 0. Both output pointers are written whatever
    // display index is returned, so they must be valid.
    float rx = 0.0f;
    float ry = 0.0f;
    const int display = VorlaDisplayManager_RelativeMouseAt((float)x, (float)y, &rx, &ry);
    *relativeX = (int)rx;
    *relativeY = (int)ry;
    return display;
}

// ---- Logging and crash reporting ----

// Any other type value logs as an assert.
uint32_t ScriptLogFlags(int logType)
{
    // This bit is added to each result, marking the entry as coming from a script whatever its
    // type: type 2 gives 0x200 | 0x4000 = 0x4200.
    constexpr uint32_t kScriptLog = 0x4000;
    switch (logType)
    {
    case 0: return 0x100 | kScriptLog;
    case 1: return 0x200000 | kScriptLog;
    case 2: return 0x200 | kScriptLog;
    case 3: return 0x400 | kScriptLog;
    case 4: return 0x20000 | kScriptLog;
    default: return 0x200000 | kScriptLog;
    }
}

// Instance IDs are read only on the main thread, and only of live objects.
int32_t ContextInstanceID(ScriptingObjectPtr context)
{
    // An ID of 0 stands for no context object. A log call from another thread still gets through,
    // but without its link to the object.
    if (context == nullptr || !Thread::CurrentThreadIsMainThread())
        return 0;
    // The script wrapper can outlive its native object; the cached pointer is then null and the ID
    // is 0.
    Object* native = Scripting::GetCachedPtrFromScriptingWrapper(context);
    return native != nullptr ? native->GetInstanceID() : 0;
}

void DebugLogHandler_CUSTOM_Internal_Log(int logType, ICallString message, ScriptingObjectPtr context)
{
    // The text is read only during the call: converted on the stack when short.
    Utf16ConversionBuffer text(message.Utf16CodeUnits());
    DebugStringToFileData data;
    // The converted message may lie in the buffer of text, so text has to stay alive until
    // DebugStringToFile returns.
    data.message = message.ToUTF8(text);
    data.mode = ScriptLogFlags(logType);
    data.instanceID = ContextInstanceID(context);
    DebugStringToFile(data);
}

void DebugLogHandler_CUSTOM_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    Scripting::LogException(exception, ContextInstanceID(context), nullptr, true);
}

void VorlaLogWriter_CUSTOM_WriteStringToVorlaLog(ICallString text)
{
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands. A null string prints nothing.
    if (!text.IsNull())
        printf_console("%s", text.ToUTF8().c_str());
}

void UnhandledExceptionHandler_CUSTOM_NativeUnhandledExceptionHandler(ICallString typeName, ICallString message, ICallString stackTrace)
{
    // On any other thread the call returns without storing details or ending the process.
    if (!Thread::CurrentThreadIsMainThread())
        return;
    // Details are stored before the crash hook runs, because that hook need not return; the
    // default one exits. The three UTF-8 strings are temporaries that die at the end of this
    // statement, so a hook that keeps them must copy them.
    s_Hooks.storeCrashReportManagedExceptionDetails(typeName.ToUTF8().c_str(), message.ToUTF8().c_str(), stackTrace.ToUTF8().c_str());
    s_Hooks.crashedCheckBelowForHintsWhy();
    // Reached only when the installed crash hook returns; the process ends in either case.
    _exit(1);
}

void NotificationHelper_CUSTOM_DestroyLocal(void* record)
{
    // Null records are dropped here, so the hook is only called with a record. Freeing it is up to
    // the hook; the default does nothing.
    if (record != nullptr)
        s_Hooks.destroyLocalNotification(record);
}

void NotificationHelper_CUSTOM_DestroyRemote(void* record)
{
    if (record != nullptr)
        s_Hooks.destroyRemoteNotification(record);
}

// Each entry ties a script method name to its native function. The name must match the script
// declaration exactly, and the parameters must agree on both sides, so change the two together.
const InternalCallEntry kApplicationCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Application::get_isPlaying", Application_Get_Custom_PropIsPlaying),
    VORLA_ICALL_ENTRY("VorlaEngine.Application::get_isEditor", Application_Get_Custom_PropIsEditor),
    VORLA_ICALL_ENTRY("VorlaEngine.Application::get_platform", Application_Get_Custom_PropPlatform),
    VORLA_ICALL_ENTRY("VorlaEngine.Application::get_persistentDataPath", Application_Get_Custom_PropPersistentDataPath),
    VORLA_ICALL_ENTRY("VorlaEngine.Application::get_temporaryCachePath", Application_Get_Custom_PropTemporaryCachePath),
    VORLA_ICALL_ENTRY("VorlaEngine.SystemInfo::get_operatingSystemFamily", SystemInfo_Get_Custom_PropOperatingSystemFamily),
    VORLA_ICALL_ENTRY("VorlaEngine.SystemInfo::get_maxTextureSize", SystemInfo_Get_Custom_PropMaxTextureSize),
    VORLA_ICALL_ENTRY("VorlaEngine.Time::get_deltaTime", Time_Get_Custom_PropDeltaTime),
    VORLA_ICALL_ENTRY("VorlaEngine.Time::get_unscaledDeltaTime", Time_Get_Custom_PropUnscaledDeltaTime),
    VORLA_ICALL_ENTRY("VorlaEngine.Time::get_unscaledTime", Time_Get_Custom_PropUnscaledTime),
    VORLA_ICALL_ENTRY("VorlaEngine.Time::get_realtimeSinceStartup", Time_Get_Custom_PropRealtimeSinceStartup),
    VORLA_ICALL_ENTRY("VorlaEngine.Cursor::get_lockState", Cursor_Get_Custom_PropLockState),
    VORLA_ICALL_ENTRY("VorlaEngine.Screen::get_width", Screen_Get_Custom_PropWidth),
    VORLA_ICALL_ENTRY("VorlaEngine.Screen::get_height", Screen_Get_Custom_PropHeight),
    VORLA_ICALL_ENTRY("VorlaEngine.Screen::get_dpi", Screen_Get_Custom_PropDpi),
    VORLA_ICALL_ENTRY("VorlaEngine.Screen::set_fullScreen", Screen_Set_Custom_PropFullScreen),
    VORLA_ICALL_ENTRY("VorlaEngine.Screen::set_sleepTimeout", Screen_Set_Custom_PropSleepTimeout),
    VORLA_ICALL_ENTRY("VorlaEngine.Display::GetSystemExtImpl", Display_CUSTOM_GetSystemExtImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Display::GetRenderingExtImpl", Display_CUSTOM_GetRenderingExtImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.Display::RelativeMouseAtImpl", Display_CUSTOM_RelativeMouseAtImpl),
    VORLA_ICALL_ENTRY("VorlaEngine.DebugLogHandler::Internal_Log", DebugLogHandler_CUSTOM_Internal_Log),
    VORLA_ICALL_ENTRY("VorlaEngine.DebugLogHandler::Internal_LogException", DebugLogHandler_CUSTOM_Internal_LogException),
    VORLA_ICALL_ENTRY("VorlaEngine.VorlaLogWriter::WriteStringToVorlaLog", VorlaLogWriter_CUSTOM_WriteStringToVorlaLog),
    VORLA_ICALL_ENTRY("VorlaEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                      UnhandledExceptionHandler_CUSTOM_NativeUnhandledExceptionHandler),
    VORLA_ICALL_ENTRY("VorlaEngine.iOS.NotificationHelper::DestroyLocal", NotificationHelper_CUSTOM_DestroyLocal),
    VORLA_ICALL_ENTRY("VorlaEngine.iOS.NotificationHelper::DestroyRemote", NotificationHelper_CUSTOM_DestroyRemote),
};
} // namespace

// Replaces the whole set and does not merge with earlier hooks: a struct with only maxTextureSize
// filled in puts the other four back to their defaults.
void SetScriptingPlatformHooks(const ScriptingPlatformHooks& hooks)
{
    s_Hooks.storeCrashReportManagedExceptionDetails =
        hooks.storeCrashReportManagedExceptionDetails ? hooks.storeCrashReportManagedExceptionDetails : &NoCrashDetails;
    s_Hooks.crashedCheckBelowForHintsWhy = hooks.crashedCheckBelowForHintsWhy ? hooks.crashedCheckBelowForHintsWhy : &ExitAtOnce;
    s_Hooks.destroyLocalNotification = hooks.destroyLocalNotification ? hooks.destroyLocalNotification : &NoNotification;
    s_Hooks.destroyRemoteNotification = hooks.destroyRemoteNotification ? hooks.destroyRemoteNotification : &NoNotification;
    s_Hooks.maxTextureSize = hooks.maxTextureSize ? hooks.maxTextureSize : &NoMaxTextureSize;
}

const ScriptingPlatformHooks& GetScriptingPlatformHooks()
{
    // A reference to the live set, so a later SetScriptingPlatformHooks shows through it.
    return s_Hooks;
}

void RegisterApplicationBindings()
{
    // The table has static storage, so its entries remain valid after this call.
    RegisterInternalCallTable(kApplicationCalls);
}
