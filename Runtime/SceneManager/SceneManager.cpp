/*
 * Keeps the list of scenes and moves each through its loading, loaded and unloaded states.
 * m_Scenes owns the reference a scene is created with, m_Loading holds a second one while a load
 * is pending, and m_Integrating is a plain stack without references. LoadSceneAsync creates the
 * record, lists it in the first two and queues a LoadSceneOperation, which calls
 * BeginIntegrateMainThread and EndIntegrateMainThread around the awake work. Unloading picks a new
 * active scene, unloads the objects, raises the callbacks and drops the record. One global
 * instance serves the transform hooks, which are attached only while it exists.
 */
#include "Runtime/SceneManager/SceneManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/UnloadUnusedAssetsOperation.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

namespace
{
void NoSceneLoaded(int32_t, int) {}
void NoSceneUnloaded(int32_t) {}
void NoActiveSceneChanged(int32_t, int32_t) {}

SceneManagerScriptingHooks s_ScriptingHooks{&NoSceneLoaded, &NoSceneUnloaded, &NoActiveSceneChanged};

RuntimeSceneManager* s_SceneManager = nullptr;

void SceneWasUnloaded(int32_t handle)
{
    s_ScriptingHooks.sceneUnloaded(handle);
}

void ActiveSceneChanged(VorlaScene* previous, VorlaScene* next)
{
    // A missing scene is reported as handle 0, for example as the previous one when the first
    // scene becomes active.
    s_ScriptingHooks.activeSceneChanged(previous != nullptr ? previous->GetHandle() : 0,
                                        next != nullptr ? next->GetHandle() : 0);
}

// Every listed scene keeps its level managers through unused-asset collections.
void MarkLevelGameManagerDependencies(const void* manager, GarbageCollectorThreadState& state)
{
    const RuntimeSceneManager& self = *static_cast<const RuntimeSceneManager*>(manager);
    for (int i = 0; i < self.GetSceneCount(); ++i)
    {
        VorlaScene* scene = self.GetSceneAt(i);
        for (int m = 0; m < VorlaScene::kLevelGameManagerCount; ++m)
            MarkInstanceIDAsRoot(scene->GetLevelGameManagerInstanceID(m), state);
    }
}

VorlaScene* NewScene(const core::string& path, const core::string& sharedAssetsPath, const VorlaGUID& guid,
                     int buildIndex, bool isDontDestroyOnLoad)
{
    return VORLA_NEW(VorlaScene, kMemManager)(AllocateNextLowestInstanceID(), kMemManager, path, sharedAssetsPath, guid,
                                              buildIndex, isDontDestroyOnLoad);
}

// A scene being integrated takes precedence over the active one. When B is added while A stays
// active, roots awakened during B's integration go to B.
VorlaScene* SceneForLoadedRoot()
{
    if (s_SceneManager == nullptr)
        return nullptr;
    if (VorlaScene* scene = s_SceneManager->GetIntegratingScene())
        return scene;
    return s_SceneManager->GetActiveScene();
}

VorlaScene* ActiveSceneForTransforms()
{
    return s_SceneManager != nullptr ? s_SceneManager->GetActiveScene() : nullptr;
}

void AddRootHook(VorlaScene& scene, Transform& root)
{
    VorlaScene::AddRootToScene(scene, root);
}

void RemoveRootHook(VorlaScene&, Transform& root)
{
    VorlaScene::RemoveRootFromScene(root, false);
}

uint64_t SceneCullingMaskHook(const VorlaScene& scene)
{
    return scene.GetSceneCullingMask();
}

void InitializeSceneManagerStatic(void*)
{
    StaticInitializeRuntimeSceneManager();
}

void DestroySceneManagerStatic(void*)
{
    StaticDestroyRuntimeSceneManager();
}

struct RegisterSceneManagerStatic
{
    RegisterSceneManagerStatic()
    {
        RegisterRuntimeInitializeAndCleanup::Register(&InitializeSceneManagerStatic, &DestroySceneManagerStatic, 0, nullptr);
    }
} s_RegisterSceneManagerStatic;
}

// A null hook resets that entry to a no-op; it does not keep the previous one. The entries are
// therefore never null and are called without a check.
void SetSceneManagerScriptingHooks(const SceneManagerScriptingHooks& hooks)
{
    s_ScriptingHooks.sceneLoaded = hooks.sceneLoaded ? hooks.sceneLoaded : &NoSceneLoaded;
    s_ScriptingHooks.sceneUnloaded = hooks.sceneUnloaded ? hooks.sceneUnloaded : &NoSceneUnloaded;
    s_ScriptingHooks.activeSceneChanged = hooks.activeSceneChanged ? hooks.activeSceneChanged : &NoActiveSceneChanged;
}

CallbackArray2<const SceneLoadTiming&, const core::string&> RuntimeSceneManager::sceneTiming;

CallbackArray1<int32_t>& RuntimeSceneManager::GetSceneWasUnloadedCallbacks()
{
    static CallbackArray1<int32_t> s_Callbacks;
    return s_Callbacks;
}

CallbackArray2<VorlaScene*, VorlaScene*>& RuntimeSceneManager::GetActiveSceneChangedCallbacks()
{
    static CallbackArray2<VorlaScene*, VorlaScene*> s_Callbacks;
    return s_Callbacks;
}

CallbackArray2<VorlaScene*, VorlaScene*>& RuntimeSceneManager::GetScenesMergedCallbacks()
{
    static CallbackArray2<VorlaScene*, VorlaScene*> s_Callbacks;
    return s_Callbacks;
}

// The DontDestroyOnLoad scene is kept outside m_Scenes, so it is neither counted nor unloaded with
// the others, and it counts as loaded from the start.
RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemManager), m_Loading(kMemManager), m_ActiveScene(nullptr), m_Integrating(kMemManager)
{
    m_DontDestroyOnLoadScene = NewScene("DontDestroyOnLoad", core::string(), VorlaGUID(), -1, true);
    GlobalCallbacks::Get().garbageCollectSharedAssetsMarkRoots.Register(&MarkLevelGameManagerDependencies, this);
    GetSceneWasUnloadedCallbacks().Register(&SceneWasUnloaded);
    GetActiveSceneChangedCallbacks().Register(&ActiveSceneChanged);
    m_DontDestroyOnLoadScene->SetLoadingState(VorlaScene::kLoaded);
}

// The first call must pass the same function and pointer as the registration, or a deleted manager
// would still be called. A scene that is still loading sits in both lists and is released twice,
// once for each reference.
RuntimeSceneManager::~RuntimeSceneManager()
{
    GlobalCallbacks::Get().garbageCollectSharedAssetsMarkRoots.Unregister(&MarkLevelGameManagerDependencies, this);
    GetSceneWasUnloadedCallbacks().Unregister(&SceneWasUnloaded, nullptr, nullptr);
    GetActiveSceneChangedCallbacks().Unregister(&ActiveSceneChanged, nullptr, nullptr);
    for (VorlaScene* scene : m_Scenes)
        scene->Release();
    for (VorlaScene* scene : m_Loading)
        scene->Release();
    m_DontDestroyOnLoadScene->Release();
}

int RuntimeSceneManager::IndexOf(const dynamic_array<VorlaScene*>& list, VorlaScene* scene) const
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == scene)
            return static_cast<int>(i);
    return -1;
}

VorlaScene* RuntimeSceneManager::GetScene(int handle)
{
    for (VorlaScene* scene : m_Scenes)
        if (scene->GetHandle() == handle)
            return scene;
    if (m_DontDestroyOnLoadScene->GetHandle() == handle)
        return m_DontDestroyOnLoadScene;
    return nullptr;
}

// Nothing is read from a file, so the scene makes its own level managers and is loaded at once.
// The returned pointer is borrowed from m_Scenes.
VorlaScene* RuntimeSceneManager::CreateScene()
{
    VorlaScene* scene = NewScene(core::string(), core::string(), VorlaGUID(), -1, false);
    m_Scenes.push_back(scene);
    scene->CreateLevelGameManagers();
    scene->SetLoadingState(VorlaScene::kLoaded);
    return scene;
}

void RuntimeSceneManager::PrepareNewBootstrapScene()
{
    SetActiveScene(CreateScene());
}

// No level managers are made here: they arrive with the scene file and are taken from the awake
// queue.
VorlaScene* RuntimeSceneManager::CreateSceneForLoading(const core::string& path, const core::string& sharedAssetsPath,
                                                       const VorlaGUID& guid, int buildIndex)
{
    VorlaScene* scene = NewScene(path, sharedAssetsPath, guid, buildIndex, false);
    m_Scenes.push_back(scene);
    return scene;
}

// The caller gets the operation's creator reference and must release it; outScene is only
// borrowed.
LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const core::string& path, const core::string& filePath,
                                                        const core::string& sharedAssetsPath, const VorlaGUID& guid,
                                                        int buildIndex, int loadingMode, bool mustCompleteNextFrame,
                                                        VorlaScene** outScene)
{
    VorlaScene* scene = CreateSceneForLoading(path, sharedAssetsPath, guid, buildIndex);
    if (outScene != nullptr)
        *outScene = scene;
    return LoadSceneAsyncInto(scene, filePath, loadingMode, mustCompleteNextFrame);
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsyncInto(VorlaScene* scene, const core::string& filePath, int loadingMode,
                                                            bool mustCompleteNextFrame)
{
    LoadSceneOperation* operation = VORLA_NEW(LoadSceneOperation, kMemManager)(kMemManager);
    operation->SetScene(scene);
    operation->m_ScenePath = filePath;
    operation->m_LoadingMode = loadingMode;
    operation->m_MustCompleteNextFrame = mustCompleteNextFrame;
    AddWaitingForLoadingScene(*scene);
    // Everything the operation reads is set before it is queued, because the preload thread may
    // start it right away.
    GetPreloadManager().AddToQueue(operation);
    // Queued after the load, so that it can collect what only the previous scene was using.
    // Release gives up the creator's reference, since nobody here waits for the result.
    if (loadingMode == kLoadSceneSingle || loadingMode == kLoadSceneSingleWithoutAwake)
        CreateUnloadUnusedAssetsOperation(true)->Release();
    return operation;
}

VorlaScene* RuntimeSceneManager::LoadScene(const core::string& path, const core::string& filePath,
                                           const core::string& sharedAssetsPath, const VorlaGUID& guid, int buildIndex,
                                           int loadingMode)
{
    VorlaScene* scene = nullptr;
    LoadSceneOperation* operation =
        LoadSceneAsync(path, filePath, sharedAssetsPath, guid, buildIndex, loadingMode, true, &scene);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
    return scene;
}

void RuntimeSceneManager::AddWaitingForLoadingScene(VorlaScene& scene)
{
    scene.SetLoadingState(VorlaScene::kLoading);
    scene.Retain();
    m_Loading.push_back(&scene);
}

// Scenes in the middle of loading or unloading are refused, and so is the last loaded one; a
// listed scene that is not loaded can go at any time. With A loaded and B still loading, the count
// is 1 and A is refused, although two scenes are listed.
bool RuntimeSceneManager::CanUnloadScene(VorlaScene* scene)
{
    if (IndexOf(m_Scenes, scene) < 0)
        return false;
    int state = scene->GetLoadingState();
    if (state == VorlaScene::kNotLoaded)
        return true;
    if (state != VorlaScene::kLoaded)
        return false;
    int loaded = 0;
    for (VorlaScene* s : m_Scenes)
        if (s->GetLoadingState() == VorlaScene::kLoaded)
            ++loaded;
    if (loaded == 1)
    {
        WarningString(Format("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                             "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                             scene->GetPath().c_str(), scene->GetBuildIndex())
                          .c_str());
        return false;
    }
    return true;
}

bool RuntimeSceneManager::UnloadScene(VorlaScene* scene)
{
    if (!CanUnloadScene(scene))
        return false;
    // Marked before any callback runs: a nested UnloadScene for the same scene is then refused by
    // CanUnloadScene.
    scene->SetLoadingState(VorlaScene::kUnloading);
    UnloadSceneInternal(scene);
    RemoveAndDeleteScene(scene);
    return true;
}

void RuntimeSceneManager::UnloadSceneInternal(VorlaScene* scene)
{
    // A replacement is activated before the objects go, so that code run by their destruction sees
    // a valid active scene. The first other loaded scene in list order wins; with none, the
    // pointer is cleared rather than left at a scene about to be dropped.
    if (scene == m_ActiveScene)
    {
        for (VorlaScene* other : m_Scenes)
        {
            if (other != scene && other->GetLoadingState() == VorlaScene::kLoaded)
            {
                SetActiveScene(other);
                break;
            }
        }
        if (m_ActiveScene == scene)
            m_ActiveScene = nullptr;
    }
    scene->UnloadSceneObjects();
    // Raised while the record and its handle still exist, after the objects and before the level
    // managers are unloaded.
    GetSceneWasUnloadedCallbacks().Invoke(scene->GetHandle());
    scene->UnloadLevelGameManagers();
    scene->SetLoadingState(VorlaScene::kNotLoaded);
}

bool RuntimeSceneManager::RemoveAndDeleteScene(VorlaScene* scene)
{
    int index = IndexOf(m_Scenes, scene);
    if (index < 0)
        return false;
    m_Scenes.erase(m_Scenes.begin() + index);
    scene->Release();
    return true;
}

bool RuntimeSceneManager::RemoveWaitingForLoadingScene(VorlaScene* scene)
{
    int index = IndexOf(m_Loading, scene);
    if (index < 0)
        return false;
    m_Loading.erase(m_Loading.begin() + index);
    scene->Release();
    return true;
}

// All callbacks run before the first release, so listeners can still resolve the handles. Scenes
// still loading are kept because their operation has yet to finish. With A loaded, B loading and C
// not loaded, only A is reported, B stays listed, and A and C are released.
void RuntimeSceneManager::UnloadAllScenesWithoutDestroyingGameObjects()
{
    for (VorlaScene* scene : m_Scenes)
        if (scene->GetLoadingState() == VorlaScene::kLoaded)
            GetSceneWasUnloadedCallbacks().Invoke(scene->GetHandle());

    dynamic_array<VorlaScene*> kept(kMemManager);
    for (VorlaScene* scene : m_Scenes)
    {
        int state = scene->GetLoadingState();
        if (state == VorlaScene::kLoading)
        {
            kept.push_back(scene);
            continue;
        }
        if (state == VorlaScene::kLoaded)
        {
            scene->UnloadLevelGameManagers();
            scene->ClearRoots();
        }
        scene->Release();
    }
    m_Scenes.swap(kept);
    m_ActiveScene = nullptr;
}

void RuntimeSceneManager::ClearAndUnloadWaitingForLoadingScenes()
{
    dynamic_array<VorlaScene*> loading(kMemManager);
    // Swapping the list out first keeps the loop steady if a callback changes m_Loading.
    loading.swap(m_Loading);
    for (VorlaScene* scene : loading)
    {
        // The loading list's reference goes last so the record outlives its unloading.
        UnloadSceneInternal(scene);
        RemoveAndDeleteScene(scene);
        scene->Release();
    }
}

// Refuses null, a scene that is not loaded and the one already active, so listeners hear of real
// changes only. The new scene is stored and its managers registered before the callbacks, which
// may therefore query the active scene.
bool RuntimeSceneManager::SetActiveScene(VorlaScene* scene)
{
    if (scene == nullptr || scene->GetLoadingState() != VorlaScene::kLoaded || scene == m_ActiveScene)
        return false;
    VorlaScene* previous = m_ActiveScene;
    m_ActiveScene = scene;
    scene->RegisterLevelGameManagersWithManagerContext();
    GetActiveSceneChangedCallbacks().Invoke(previous, scene);
    return true;
}

VorlaScene* RuntimeSceneManager::GetActiveScene()
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return GetIntegratingScene();
}

// Scenes that are loading or unloading are included too, and out is appended to without being
// cleared.
void RuntimeSceneManager::GetLoadedScenes(dynamic_array<VorlaScene*>& out)
{
    for (VorlaScene* scene : m_Scenes)
        if (scene->GetLoadingState() != VorlaScene::kNotLoaded)
            out.push_back(scene);
}

void RuntimeSceneManager::BeginIntegrateMainThread(VorlaScene* scene)
{
    m_Integrating.push_back(scene);
}

// Order matters: SetActiveScene accepts only a loaded scene, so the state is set first. The extra
// reference keeps the scene alive after the loading list lets go of it, even if the script hook
// unloads it. An additive load leaves an existing active scene in place.
void RuntimeSceneManager::EndIntegrateMainThread(VorlaScene* scene, int loadingMode)
{
    if (m_Integrating.empty())
        return;
    VorlaScene* top = m_Integrating.back();
    top->SetLoadingState(VorlaScene::kLoaded);
    top->Retain();
    RemoveWaitingForLoadingScene(scene);
    m_Integrating.pop_back();
    if (m_ActiveScene == nullptr)
        SetActiveScene(top);
    s_ScriptingHooks.sceneLoaded(top->GetHandle(), loadingMode);
    top->Release();
}

// The roots move first, so unloading the source does not take them along, and listeners are told
// while both scenes still exist.
void RuntimeSceneManager::MergeScenes(VorlaScene& source, VorlaScene& destination)
{
    VorlaScene::MoveRoots(source, destination);
    GetScenesMergedCallbacks().Invoke(&source, &destination);
    UnloadScene(&source);
}

// Objects that are neither a GameObject nor a component on one return false silently; a child, or
// an object without a Transform, also gets a warning.
bool RuntimeSceneManager::DontDestroyOnLoad(Object& object)
{
    GameObject* go = nullptr;
    if (object.Is<GameObject>())
        go = static_cast<GameObject*>(&object);
    else if (object.Is<Vorla::Component>())
        go = static_cast<Vorla::Component&>(object).GetGameObjectPtr();
    if (go == nullptr)
        return false;
    Transform* t = go->QueryComponent<Transform>();
    if (t == nullptr || t->GetParent() != nullptr)
    {
        WarningString("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    VorlaScene::RemoveRootFromScene(*t, false);
    VorlaScene::AddRootToScene(*m_DontDestroyOnLoadScene, *t);
    return true;
}

// Single loads use this set to shield objects during the unload. It holds what CollectPPtrs
// gathers from each root's GameObject and replaces what out held before.
void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(std::set<int32_t>& out)
{
    out.clear();
    m_DontDestroyOnLoadScene->ForEachRoot([&](Transform& root) {
        if (GameObject* go = root.GetGameObjectPtr())
            CollectPPtrs(*go, out);
    });
}

// Valid only between the two static functions below; where the manager may be missing, use
// GetSceneManagerPtr.
RuntimeSceneManager& GetSceneManager()
{
    return *s_SceneManager;
}

RuntimeSceneManager* GetSceneManagerPtr()
{
    return s_SceneManager;
}

void StaticInitializeRuntimeSceneManager()
{
    if (s_SceneManager != nullptr)
        return;
    s_SceneManager = VORLA_NEW(RuntimeSceneManager, kMemManager)();
    SetTransformSceneHooks(
        {&SceneForLoadedRoot, &ActiveSceneForTransforms, &AddRootHook, &RemoveRootHook, &SceneCullingMaskHook});
}

void StaticDestroyRuntimeSceneManager()
{
    if (s_SceneManager == nullptr)
        return;
    // Detached before the delete so that transforms changed during teardown do not call into a
    // half-destroyed manager.
    SetTransformSceneHooks({});
    VORLA_DELETE(s_SceneManager, kMemManager);
    s_SceneManager = nullptr;
}
