#pragma once
// What the internal calls of platform services ask of libraries above the
// scripting bridge: the shell's crash report and notification records, and
// the graphics capabilities. Each owner installs its members at start-up;
// until then the defaults below hold.

struct ScriptingPlatformHooks
{
    // Stores UTF-8 copies of the unhandled script exception's texts for the
    // crash report. Default: nothing stored.
    void (*storeCrashReportManagedExceptionDetails)(const char* typeName, const char* message, const char* stackTrace);
    // Ends the process at once. Default: _exit(1).
    void (*crashedCheckBelowForHintsWhy)();
    // Destroy and free (label 6) the notification record at the address; never null.
    // Default: nothing.
    void (*destroyLocalNotification)(void* record);
    void (*destroyRemoteNotification)(void* record);
    // The graphics capabilities' maximum texture size. Default: 0.
    int (*maxTextureSize)();
};
// Null members fall back to the defaults.
void SetScriptingPlatformHooks(const ScriptingPlatformHooks& hooks);
const ScriptingPlatformHooks& GetScriptingPlatformHooks();
