/*
 * Works out the folder of a scene's realtime-GI data from a scene handle. The handle leads to the
 * scene, the scene to its asset path, by build index or through its asset bundle, and the path to
 * the folder.
 */
#include "Runtime/GI/Enlighten/EnlightenDataPath.h"

#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/VorlaScene.h"
#include "Runtime/Utilities/PathNameUtility.h"

const char* const kGIDataFolder = "GI";

void GetEnlightenDataPathFromScenePath(const core::string& scenePath, core::string& folder)
{
    folder = AppendPathName(AppendPathName(DeleteLastPathNameComponent(scenePath), kGIDataFolder),
                            DeletePathNameExtension(GetLastPathNameComponent(scenePath)));
}

void GetEnlightenLoadingPathForSceneHandle(int sceneHandle, core::string& path)
{
    // Cleared first, so that a stale path never survives an unknown handle.
    path.clear();
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    VorlaScene* scene = scenes ? scenes->GetScene(sceneHandle) : nullptr;
    if (scene == nullptr)
        return;
    core::string scenePath;
    if (scene->GetBuildIndex() != -1)
    {
        // Without build settings the scene path stays empty, and the folder is formed from that
        // empty path.
        if (BuildSettings* settings = GetBuildSettingsPtr())
            scenePath = settings->GetScenePathName(scene->GetBuildIndex());
    }
    else
    {
        // A scene from an asset bundle: its file inside the bundle's archive.
        core::string bundleScenePath, sharedAssets;
        if (!GetAssetBundleManager().GetAssetBundleScenePaths(scene->GetPath(), bundleScenePath, scenePath,
                                                               sharedAssets))
            scenePath = scene->GetPath();
    }
    GetEnlightenDataPathFromScenePath(scenePath, path);
}
