#pragma once
// The list of scenes, the active scene, the scenes still loading, the stack of
// scenes being integrated and the DontDestroyOnLoad scene. Main thread only.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/SceneManager/VorlaScene.h"

#include <set>

// Script notifications of scene changes. The scripting layer installs them;
// until then scripts are told nothing.
struct SceneManagerScriptingHooks
{
    void (*sceneLoaded)(int32_t handle, int loadingMode);
    void (*sceneUnloaded)(int32_t handle);
    // The previous handle is 0 when there was no active scene.
    void (*activeSceneChanged)(int32_t previousHandle, int32_t newHandle);
};
// Null members fall back to the defaults.
void SetSceneManagerScriptingHooks(const SceneManagerScriptingHooks& hooks);

class LoadSceneOperation;
struct SceneLoadTiming;

class RuntimeSceneManager
{
public:
    enum LoadingMode
    {
        kLoadSceneSingle = 0,
        kLoadSceneAdditive = 1,
        kLoadSceneSingleAdditive = 2,
        kLoadSceneSingleWithoutAwake = 3,
        kLoadSceneAdditiveWithoutAwake = 4,
        kLoadSceneMode5 = 5,
    };

    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();

    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    virtual VorlaScene* GetScene(int handle);
    virtual void MergeScenes(VorlaScene& source, VorlaScene& destination);

    // Loads the scene file and waits until it is integrated.
    VorlaScene* LoadScene(const core::string& path, const core::string& filePath, const core::string& sharedAssetsPath,
                          const VorlaGUID& guid, int buildIndex, int loadingMode);
    // A new scene record and its queued load; the caller owns the returned
    // operation's creator reference.
    LoadSceneOperation* LoadSceneAsync(const core::string& path, const core::string& filePath,
                                       const core::string& sharedAssetsPath, const VorlaGUID& guid, int buildIndex,
                                       int loadingMode, bool mustCompleteNextFrame, VorlaScene** outScene);
    LoadSceneOperation* LoadSceneAsyncInto(VorlaScene* scene, const core::string& filePath, int loadingMode,
                                           bool mustCompleteNextFrame);

    // A new empty scene in state loaded, with default level managers.
    VorlaScene* CreateScene();
    void PrepareNewBootstrapScene();
    // A record for a scene file that is about to load, appended to the list.
    VorlaScene* CreateSceneForLoading(const core::string& path, const core::string& sharedAssetsPath,
                                      const VorlaGUID& guid, int buildIndex);
    // Marks the scene loading and keeps it in the loading list.
    void AddWaitingForLoadingScene(VorlaScene& scene);

    bool CanUnloadScene(VorlaScene* scene);
    bool UnloadScene(VorlaScene* scene);
    void UnloadSceneInternal(VorlaScene* scene);
    bool RemoveAndDeleteScene(VorlaScene* scene);
    bool RemoveWaitingForLoadingScene(VorlaScene* scene);
    void UnloadAllScenesWithoutDestroyingGameObjects();
    void ClearAndUnloadWaitingForLoadingScenes();

    bool SetActiveScene(VorlaScene* scene);
    // The active scene, else the scene being integrated, else null.
    VorlaScene* GetActiveScene();
    void GetLoadedScenes(dynamic_array<VorlaScene*>& out);
    int GetSceneCount() const { return static_cast<int>(m_Scenes.size()); }
    VorlaScene* GetSceneAt(int index) const { return m_Scenes[index]; }
    VorlaScene* GetIntegratingScene() const { return m_Integrating.empty() ? nullptr : m_Integrating.back(); }

    void BeginIntegrateMainThread(VorlaScene* scene);
    void EndIntegrateMainThread(VorlaScene* scene, int loadingMode);

    bool DontDestroyOnLoad(Object& object);
    void CollectDontDestroyOnLoadObjects(std::set<int32_t>& out);
    VorlaScene& GetDontDestroyOnLoadScene() { return *m_DontDestroyOnLoadScene; }

    // Raised with the handle after a scene's objects are gone.
    static CallbackArray1<int32_t>& GetSceneWasUnloadedCallbacks();
    // Raised with (previous, new) when the active scene changes.
    static CallbackArray2<VorlaScene*, VorlaScene*>& GetActiveSceneChangedCallbacks();
    // Raised with (source, destination) before the source is unloaded.
    static CallbackArray2<VorlaScene*, VorlaScene*>& GetScenesMergedCallbacks();
    // Raised with the timing and the scene's name when a scene load completes.
    static CallbackArray2<const SceneLoadTiming&, const core::string&> sceneTiming;

private:
    int IndexOf(const dynamic_array<VorlaScene*>& list, VorlaScene* scene) const;

    dynamic_array<VorlaScene*> m_Scenes;
    dynamic_array<VorlaScene*> m_Loading;
    VorlaScene* m_ActiveScene;
    dynamic_array<VorlaScene*> m_Integrating;
    VorlaScene* m_DontDestroyOnLoadScene;
};

RuntimeSceneManager& GetSceneManager();
RuntimeSceneManager* GetSceneManagerPtr();
// Creates the manager and connects transforms to it; destroys and disconnects.
void StaticInitializeRuntimeSceneManager();
void StaticDestroyRuntimeSceneManager();
