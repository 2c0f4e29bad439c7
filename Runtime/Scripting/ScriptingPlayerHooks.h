#pragma once
// Installs what the player asks of the managed runtime: the full collection
// that ends a scene load, and the preload thread's attach to and detach from
// the runtime. Main thread, at runtime start and clean-up.
void InstallScriptingPlayerHooks();
// The player loads without the runtime afterwards.
void RemoveScriptingPlayerHooks();
