#pragma once
// Installs the script layer into the player's and the object model's hooks:
// the script classes' registration, the script managers' start and stop,
// execution orders, script destruction, clone data and the player's
// questions about the script manager. Main thread, at runtime start.

// The engine classes of the script layer (text and script assets, script
// components, the script manager); before the types are initialised.
void RegisterScriptingClasses();

void InstallScriptingRuntimeHooks();
void RemoveScriptingRuntimeHooks();
