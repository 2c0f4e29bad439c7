#pragma once
// What the process entry does before the application starts: crash handling,
// the system-version flags, and the log handler that copies engine text to
// the system log when no debugger is attached. Main thread only.

#include "Runtime/Logging/LogAssert.h"

#include <cstdarg>

extern bool _ios42orNewer, _ios43orNewer, _ios50orNewer, _ios60orNewer, _ios70orNewer;
extern bool _ios80orNewer, _ios81orNewer, _ios82orNewer, _ios83orNewer, _ios90orNewer, _ios91orNewer;
extern bool _ios100orNewer, _ios101orNewer, _ios102orNewer, _ios103orNewer, _ios110orNewer, _ios111orNewer,
    _ios112orNewer;

void VorlaInitTrampoline();
// The features and the shell's pieces the engine reaches through hooks (player
// preferences, rendering view, view handling, keyboard, sensors), installed
// after the runtime's start-up and the module registration.
void VorlaInstallShellPieces();
// The entry's device options, before anything asks about the device:
// "--device-model MODEL", "--system-version VERSION" and "--device-name NAME"
// replace the fixed device's fields. The texts must outlive the process's use.
void VorlaApplyDeviceOptions(int argc, char** argv);
// The platform's assertion handler for the shell's programming errors:
// reports the text on stderr and aborts.
[[noreturn]] void VorlaShellAssertionFailure(const char* text);
// Sets the version flags for a system version such as "12.4".
void VorlaSetSystemVersionFlags(const char* systemVersion);
// What older systems lack, filled in where the platform has no method of its
// own: the display link's preferred rate as a frame interval of
// int(60 / rate) screen frames, the native scale as the scale, 60 frames per
// second at most, no safe-area insets.
void VorlaFillMissingSystemMethods();
// -1, 0 or 1 as the dotted numeric versions compare ("10.0" > "9.3").
int VorlaCompareVersions(const char* left, const char* right);

// Whether a tracer is attached, from the "TracerPid:" line of a status text
// such as /proc/self/status; -1 when the text has no such line.
int VorlaTracerPidFromStatus(const char* statusText);
// False when the process status cannot be read.
bool VorlaIsDebuggerAttached(bool& attached);

// Writes the text to the system log (stderr, unless that is where standard
// output goes already) and lets the engine print it too.
bool LogToNSLogHandler(LogType type, const char* format, va_list args);
