#pragma once
// The script side of the canvas module (assembly "VorlaEngine.UIModule.dll").
// Canvas (with its per-frame will-render event), CanvasGroup and
// CanvasRenderer: handles whose members call the canvas's internal calls.

// Registers the classes once; the runtime must have started.
void RegisterUIModuleScriptClasses();
