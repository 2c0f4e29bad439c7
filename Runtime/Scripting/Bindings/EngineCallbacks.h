#pragma once
// The script entry points the player loop and the display list call:
// installed into their hooks when the managed runtime starts and removed when
// it stops. Main thread.

void InstallScriptingEngineCallbacks();
void RemoveScriptingEngineCallbacks();
