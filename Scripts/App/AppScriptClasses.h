#pragma once
// The app's script classes in the application's image "Assembly-CSharp.dll"
// beside the meter plug-in. Main thread.

struct DravikClass;

namespace App
{
DravikClass* AppClass(const char* name);
} // namespace App

// Registers the app's classes (and the plug-in's) once; the runtime must have started.
void RegisterAppScriptClasses();
