#pragma once
// Installs the scripting layer into the object model's hooks: wrappers held
// by strong GC handles, released (and unbound) when their engine object goes,
// and the per-thread record of the behaviour being transferred. Main thread,
// at runtime start; the other hooks keep what was installed before.
void InstallScriptingObjectHooks();
