#pragma once
// The script side of the canvas module (assembly "VorlaEngine.UIModule.dll").
// Incomplete: only the canvas class with its per-frame will-render event.

// Registers the classes once; the runtime must have started.
void RegisterUIModuleScriptClasses();
