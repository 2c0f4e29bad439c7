/*
 * Reads a scene and its shared assets on the preload thread and then brings the scene to life on
 * the main thread. Perform sorts the loaded objects: those left to the time-slice queue are
 * integrated a few per step, while the other scene objects wait in m_AwakeQueue.
 * IntegrateTimeSliced reports when the sliced work and the lightmap settings are done, and
 * IntegrateMainThread picks the awake path by loading mode. Every path uses m_AwakeQueue, so
 * CleanupMemory clears it only after its last user. Progress reaches 0.9 in Perform and 1 at the
 * end.
 */
#include "Runtime/SceneManager/LoadSceneOperation.h"

#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Input/OnScreenKeyboard.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/LoadModuleHooks.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/TimeSliceAwakeFromLoadQueue.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"

#include <set>

namespace
{
void LoadingActivity()
{
    PreloadManager::GetLoadingActivityCallbacks().Invoke(true);
}

// kLoadSceneSingleAdditive is not additive here: it replaces the game scene and registers its
// level managers like a single load.
bool IsAdditive(int mode)
{
    return mode == RuntimeSceneManager::kLoadSceneAdditive || mode == RuntimeSceneManager::kLoadSceneMode5;
}

// The preload-table entries of every container entry of the scene path that
// has a preload range; a range outside the table is left out.
void AppendScenePreloadRange(const AssetBundle& bundle, const core::string& scenePath, dynamic_array<int32_t>& out)
{
    const AssetBundle::Range range = bundle.GetPathRange(scenePath);
    for (AssetBundle::AssetMap::const_iterator it = range.first; it != range.second; ++it)
    {
        const AssetBundle::AssetInfo& info = it->second;
        // The sum is taken as size_t so that two large int32_t values cannot overflow. With a
        // table of 10 entries, index 6 and size 4 fit exactly, while index 7 and size 4 reach 11
        // and are skipped.
        if (info.preloadSize <= 0 || info.preloadIndex < 0 ||
            static_cast<size_t>(info.preloadIndex) + static_cast<size_t>(info.preloadSize) > bundle.m_PreloadTable.size())
            continue;
        for (int32_t i = 0; i < info.preloadSize; ++i)
            out.push_back(bundle.m_PreloadTable[info.preloadIndex + i]);
    }
}

// The queued object of the type the manager context registers for the slot.
Object* FindLevelManagerInQueue(const AwakeFromLoadQueue& queue, int slot)
{
    const Vorla::Type* type = GetManagerContext().m_ManagerTypes[slot];
    if (type == nullptr)
        return nullptr;
    for (const AwakeFromLoadQueue::Item& item : queue.GetItemArray(AwakeFromLoadQueue::kManagersQueue))
    {
        if (item.type == type && item.object != nullptr)
            return item.object;
    }
    return nullptr;
}

Object* FindLoadedObjectThreaded(int32_t instanceID)
{
    // The lookup runs on the preload thread, so object creation is locked while the ID is
    // resolved; otherwise it could race with objects being created elsewhere.
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    return object;
}
} // namespace

CallbackArray3<int32_t, AwakeFromLoadQueue*, int>& LoadSceneOperation::GetSceneLoadedBeforeAwakeCallbacks()
{
    return GlobalCallbacks::Get().sceneLoadedBeforeAwake;
}

CallbackArray3<int32_t, AwakeFromLoadQueue*, int>& LoadSceneOperation::GetSceneLoadedAfterAwakeCallbacks()
{
    return GlobalCallbacks::Get().sceneLoadedAfterAwake;
}

CallbackArray& LoadSceneOperation::GetSingleSceneLoadedCallbacks()
{
    static CallbackArray s_Callbacks;
    return s_Callbacks;
}

LoadSceneOperation::LoadSceneOperation(MemLabelId label)
    : LoadOperation(label)
    , m_LoadingMode(RuntimeSceneManager::kLoadSceneSingle)
    , m_MustCompleteNextFrame(false)
    , m_Scene(nullptr)
    , m_AwakeQueue(label)
    , m_AllowSceneActivation(true)
    , m_DelayedOneStep(false)
{
}

LoadSceneOperation::~LoadSceneOperation()
{
    if (m_Scene != nullptr)
        m_Scene->Release();
}

void LoadSceneOperation::SetScene(VorlaScene* scene)
{
    // Retaining before releasing keeps the scene alive when the same one is set again and this
    // operation held its last reference.
    if (scene != nullptr)
        scene->Retain();
    if (m_Scene != nullptr)
        m_Scene->Release();
    m_Scene = scene;
}

// Loads in a fixed order: preload dependencies, shared-assets file, scene file. SetScene must have
// been called and m_ScenePath filled in, since both are used without a check.
void LoadSceneOperation::Perform()
{
    PersistentManager& manager = GetPersistentManager();
    const core::string& sharedAssetsPath = m_Scene->GetSharedAssetsPath();
    const LoadModuleHooks& modules = GetLoadModuleHooks();
    if (modules.incrementProceduralLoadingCount != nullptr)
        modules.incrementProceduralLoadingCount();
    if (modules.beginGILoading != nullptr)
        modules.beginGILoading();

    dynamic_array<int32_t> preload(kMemTempAlloc);
    if (!sharedAssetsPath.empty())
    {
        // The object with file ID 1 in the shared-assets file tells what to load first. If it is a
        // PreloadData, its own list and its bundle dependencies are used; otherwise, if it belongs
        // to an asset bundle, the bundle's preload range for this scene is used. An already loaded
        // object is reused rather than read again.
        const int32_t preloadID = manager.GetInstanceIDFromPathAndFileID(sharedAssetsPath, 1);
        Object* object = FindLoadedObjectThreaded(preloadID);
        if (object == nullptr)
            object = manager.ReadObjectThreaded(preloadID);
        if (object != nullptr && object->Is<PreloadData>())
        {
            PreloadData& data = static_cast<PreloadData&>(*object);
            data.GetInstanceIDArray(preload);
            GetAssetBundleManager().CollectPreloadDataDependencies(nullptr, data.m_Dependencies, preload, false, false);
        }
        else if (const AssetBundle* bundle = object != nullptr ? GetAssetBundleManager().FindAssetBundleForObject(*object) : nullptr)
            AppendScenePreloadRange(*bundle, m_ScenePath, preload);
    }

    // The file is opened before its error is asked for: a path the manager has
    // not seen yet would otherwise read as an unknown error.
    dynamic_array<int64_t> loadList(kMemTempAlloc);
    dynamic_array<int> awakeList(kMemTempAlloc);
    manager.Lock();
    {
        dynamic_array<int64_t> fileIDs(kMemTempAlloc);
        dynamic_array<const Vorla::Type*> types(kMemTempAlloc);
        manager.GetAllFileIDsAndTypesFromPath(m_ScenePath, fileIDs, types);
        const Vorla::Type* globalManager = TypeOf<GlobalGameManager>();
        for (size_t i = 0; i < fileIDs.size(); ++i)
        {
            if (types[i] != nullptr && types[i]->IsDerivedFrom(globalManager))
                continue;
            // The index is taken before the push, so it points at the entry about to be added. For
            // a file holding a global manager, a time-slicable object and a plain one, loadList
            // gets the last two and awakeList gets 1. An object with a null type is loaded but not
            // listed here, so it is left for the time-slice queue.
            if (types[i] != nullptr && !IsTimeslicableSceneAsset(types[i]))
                awakeList.push_back(static_cast<int>(loadList.size()));
            loadList.push_back(fileIDs[i]);
        }
    }
    manager.Unlock();
    const core::string error = manager.GetLoadErrorMessageFromPath(m_ScenePath);
    if (!error.empty())
        ErrorString(error.c_str());

    TimeSliceAwakeFromLoadQueue& timeSliced = *GetTimeSliceQueue();
    LoadProgress progress(&m_Progress, 0.9f, static_cast<float>(loadList.size() + preload.size()));
    progress.AddCallback(&AddToTimeSliceAwakeFromLoadQueueProgressCallback, &timeSliced);

    manager.LoadObjectsThreaded(preload.data(), static_cast<int>(preload.size()), &progress, false);
    preload.clear();

    if (SerializedFile* sceneFile = manager.GetSerializedFileInternal(m_ScenePath))
        sceneFile->SetSceneHandle(m_Scene->GetHandle());
    if (!sharedAssetsPath.empty())
        manager.LoadFileCompletelyThreaded(sharedAssetsPath, nullptr, nullptr, -1, false, &progress);
    // Empties the activation queue before the scene file is read, so these objects are queued for
    // integration ahead of the scene's own.
    timeSliced.ExtractFromPersistentManager(manager);

    // Held until the scene objects have left the activation queue and the streams are closed, so
    // no other thread that takes this lock can get in between these steps.
    manager.Lock();
    manager.SetPreallocateReferencedObjects(false);
    if (SerializedFile* sceneFile = manager.GetSerializedFileInternal(m_ScenePath))
        sceneFile->SetSceneHandle(m_Scene->GetHandle());
    dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
    // Runs parallel to loadList: entry i receives the instance ID for loadList[i], which is why
    // awakeList can index it. Entries start at 0.
    instanceIDs.resize_initialized(loadList.size(), 0);
    if (!loadList.empty())
        manager.LoadFileCompletelyThreaded(m_ScenePath, loadList.data(), instanceIDs.data(),
                                           static_cast<int>(loadList.size()), true, &progress);
    manager.SetPreallocateReferencedObjects(false);

    dynamic_array<int32_t> awakeIDs(kMemTempAlloc);
    for (int index : awakeList)
        awakeIDs.push_back(instanceIDs[index]);
    // The listed objects must be taken first, because the next call moves everything still waiting
    // into the time-slice queue. Swapped, the scene's ordinary objects would be integrated singly
    // and miss the awake sequence.
    manager.ExtractAwakeFromLoadQueue(awakeIDs.data(), static_cast<int>(awakeIDs.size()), m_AwakeQueue);
    timeSliced.ExtractFromPersistentManager(manager);
    if (modules.updateGIMaterials != nullptr)
        modules.updateGIMaterials();

    UnloadStreams(false);
    manager.Unlock();
    m_Progress.store(0.9f, std::memory_order_relaxed);
}

// Files held in memory or cached by the manager keep their streams; only the others are closed. An
// empty shared-assets path is skipped.
void LoadSceneOperation::UnloadStreams(bool forgetDestroyedObjects)
{
    PersistentManager& manager = GetPersistentManager();
    if (!manager.HasMemoryOrCachedSerializedFile(m_ScenePath))
        manager.UnloadStream(m_ScenePath, forgetDestroyedObjects);
    const core::string& sharedAssetsPath = m_Scene->GetSharedAssetsPath();
    if (!sharedAssetsPath.empty() && !manager.HasMemoryOrCachedSerializedFile(sharedAssetsPath))
        manager.UnloadStream(sharedAssetsPath, forgetDestroyedObjects);
}

bool LoadSceneOperation::IntegrateTimeSliced(int budgetMilliseconds)
{
    if (!LoadOperation::IntegrateTimeSliced(budgetMilliseconds))
        return false;
    // The final step comes at the earliest one step after the time-sliced work drained.
    if (!m_DelayedOneStep && GetState() == kPerformed)
    {
        m_DelayedOneStep = true;
        return false;
    }
    const LoadModuleHooks& modules = GetLoadModuleHooks();
    if (modules.loadLightmapSettingsTimeSliced == nullptr)
        return true;
    // A scene without a queued lightmap settings object has nothing to slice, so the step counts
    // as done. Otherwise the hook's result decides, and false asks for another step.
    Object* lightmapSettings = FindLevelManagerInQueue(m_AwakeQueue, kLightmapSettings);
    return lightmapSettings == nullptr ||
           modules.loadLightmapSettingsTimeSliced(budgetMilliseconds, m_Scene->GetHandle(), *lightmapSettings,
                                                  m_LoadingMode);
}

// Between begin and end, the scene sits on the manager's integrating stack, so roots that awake
// meanwhile are attached to it. The lightmap hook still needs m_AwakeQueue, hence CleanupMemory
// runs after it.
void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.BeginIntegrateMainThread(m_Scene);
    LoadOperation::IntegrateMainThread();
    LoadingActivity();

    switch (m_LoadingMode)
    {
        case RuntimeSceneManager::kLoadSceneSingle:
            PlayerLoadSceneFromThread();
            break;
        case RuntimeSceneManager::kLoadSceneAdditive:
        case RuntimeSceneManager::kLoadSceneMode5:
            PostLoadSceneAdditive();
            break;
        case RuntimeSceneManager::kLoadSceneSingleAdditive:
            CompleteLoadFirstScene();
            break;
        default:
            // No awake sequence; the objects are still entered into the
            // instance-ID map so that they are reachable and destroyed with
            // the world instead of being lost.
            m_AwakeQueue.RegisterObjectInstanceIDs();
            break;
    }

    LoadingActivity();
    if (const LoadModuleHooks& modules = GetLoadModuleHooks(); modules.postLoadLightmapSettings != nullptr)
        modules.postLoadLightmapSettings(m_Scene->GetHandle(), m_AwakeQueue, m_LoadingMode);
    VerifyNothingIsPersistentInLoadedScene(m_ScenePath);
    scenes.EndIntegrateMainThread(m_Scene, m_LoadingMode);
    RuntimeInitializeOnSceneLoadedAfterAwake(m_LoadingMode);
    CleanupMemory();
    m_Progress.store(1.0f, std::memory_order_relaxed);
}

// The queue's instance IDs must be registered before this runs, as the callers here do. The level
// managers are handed to the scene first, so the callbacks find them in place. An additive load
// does not register its managers, which leaves those of the active scene in the manager context.
void LoadSceneOperation::CompleteAwakeSequence()
{
    m_Scene->ExtractLevelGameManagers(&m_AwakeQueue);
    if (!IsAdditive(m_LoadingMode))
        m_Scene->RegisterLevelGameManagersWithManagerContext();
    GetSceneLoadedBeforeAwakeCallbacks().Invoke(m_Scene->GetHandle(), &m_AwakeQueue, m_LoadingMode);
    m_AwakeQueue.PersistentManagerAwakeFromLoad();
    GetSceneLoadedAfterAwakeCallbacks().Invoke(m_Scene->GetHandle(), &m_AwakeQueue, m_LoadingMode);
}

void LoadSceneOperation::PostLoadSceneAdditive()
{
    m_AwakeQueue.RegisterObjectInstanceIDs();
    CompleteAwakeSequence();
    LoadingActivity();
    // kLoadSceneMode5 shares this path but skips the postprocessing.
    if (m_LoadingMode == RuntimeSceneManager::kLoadSceneAdditive)
        PostprocessScene();
}

void LoadSceneOperation::CompletePreloadManagerLoadScene()
{
    ResetInput();
    m_AwakeQueue.RegisterObjectInstanceIDs();
    CompleteAwakeSequence();
    PostprocessScene();
    CleanupAfterLoad();
}

void LoadSceneOperation::PlayerLoadSceneFromThread()
{
    KeyboardOnScreen::Hide();

    // Objects of the DontDestroyOnLoad scene carry hide flag 4 while the game
    // scene is unloaded, so that they survive it.
    std::set<int32_t> kept;
    GetSceneManager().CollectDontDestroyOnLoadObjects(kept);
    dynamic_array<int32_t> marked(kMemTempAlloc);
    for (int32_t id : kept)
    {
        Object* object = Object::IDToPointer(id);
        // Objects that already carry the flag are not listed, so the later pass does not strip a
        // flag this function did not set. With A flagged and B plain, only B is marked and later
        // cleared.
        if (object == nullptr || object->TestHideFlag(Object::kDontSaveInEditor))
            continue;
        object->SetHideFlags(static_cast<Object::HideFlags>(object->GetHideFlags() | Object::kDontSaveInEditor));
        marked.push_back(id);
    }

    LoadingActivity();
    if (IAudio* audio = GetIAudio())
        audio->PauseVideoTextures();
    UnloadGameScene();

    for (int32_t id : marked)
    {
        // IDs are resolved again because an object may have been destroyed during the unload.
        if (Object* object = Object::IDToPointer(id))
            object->SetHideFlags(static_cast<Object::HideFlags>(object->GetHideFlags() & ~Object::kDontSaveInEditor));
    }

    CompletePreloadManagerLoadScene();
    LoadingActivity();
    // The first-scene mode reaches this function through CompleteLoadFirstScene and gets no
    // kLevelWasLoaded message.
    if (m_LoadingMode != RuntimeSceneManager::kLoadSceneSingleAdditive)
    {
        MessageData data;
        data.SetData(m_Scene->GetBuildIndex(), TypeOf<int>());
        SendMessageToEveryone(kLevelWasLoaded, data);
    }
    GetSingleSceneLoadedCallbacks().Invoke();
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidFinishLoadingScene();
}

void LoadSceneOperation::CompleteLoadFirstScene()
{
    // Takes the whole single-load path, then calls AwakeFromLoad on the physics manager, if there
    // is one, after the scene's objects have awakened.
    PlayerLoadSceneFromThread();
    LoadingActivity();
    if (Object* physics = GetManagerPtrFromContext(kPhysicsManager))
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
}

void LoadSceneOperation::CleanupMemory()
{
    m_AwakeQueue.Clear();
    FreeTimeSliceQueue();
}

void LoadSceneOperation::SetFinalTiming(float perform, float mainThread, float timeSliced, float total)
{
    SceneLoadTiming timing{m_Scene->GetBuildIndex(), perform, mainThread, timeSliced, total};
    RuntimeSceneManager::sceneTiming.Invoke(timing, m_Scene->GetName());
}
