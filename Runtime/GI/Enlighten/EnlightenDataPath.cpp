#include "Runtime/GI/Enlighten/EnlightenDataPath.h"

const char* const kGIDataFolder = "GI";
void GetEnlightenDataPathFromScenePath(const core::string&, core::string& folder) { folder.clear(); }
void GetEnlightenLoadingPathForSceneHandle(int, core::string& path) { path.clear(); }
