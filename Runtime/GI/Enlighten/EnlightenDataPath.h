#pragma once
// Where a scene's realtime-GI data lie: beside the scene, in "GI/<scene name>".
// Main thread.

#include "Runtime/Core/String.h"

extern const char* const kGIDataFolder;

// "Levels/Main.vorla" → "Levels/GI/Main"; "Main" → "GI/Main".
void GetEnlightenDataPathFromScenePath(const core::string& scenePath, core::string& folder);
// The data folder of a loaded scene; empty when no scene has the handle.
void GetEnlightenLoadingPathForSceneHandle(int sceneHandle, core::string& path);
