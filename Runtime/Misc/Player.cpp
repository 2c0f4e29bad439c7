/*
 * Starts the engine in two stages, first without graphics and then with them, starts the first
 * scene, unloads scenes and finally shuts everything down. PlayerInitEngineNoGraphics must succeed
 * before PlayerInitEngineGraphics, which relies on the types, paths and settings it sets up; a
 * stage that fails prints its reason and returns false. PlayerCleanup runs the shutdown through
 * CleanupEngine and CleanupAllObjects, destroying objects while the type, persistence and job
 * systems they depend on still exist. Scripting and rendering are reached through optional hooks,
 * and two flags record what was set up so that cleanup undoes just that.
 */
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerDisplayManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/RepeatingLogMessage.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Math/FloatExceptions.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerGraphicsHooks.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/PlayerPrefsInterface.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/PreloadTicks.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Input/Cursors.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/VorlaVersion.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <algorithm>

namespace
{
// Any hook may be null and is tested before its call. The registration hooks are read during
// InitializeEngineNoGraphics, so they must be installed before it runs.
PlayerStartupHooks s_Hooks = {};
bool s_EngineGraphicsInitialized = false;
// Stays set across CleanupEngine, because the job system ends in two steps: its threads stop
// there, and PlayerCleanup destroys the system itself later.
bool s_JobSystemCreated = false;

// Hide-flag value 4 keeps an object out of scene collection and the first destruction passes.
bool HasDontSaveFlag(const Object& object)
{
    return (uint32_t(object.GetHideFlags()) & Object::kDontSaveInEditor) != 0;
}

bool IsRootGameObject(GameObject& gameObject)
{
    Transform* transform = gameObject.QueryComponent<Transform>();
    // A game object without a transform counts as a root here, while HasRootTransform rejects it.
    // The second pass of CleanupAllObjects depends on that difference.
    return transform == nullptr || transform->GetParent() == nullptr;
}

bool HasRootTransform(GameObject& gameObject)
{
    Transform* transform = gameObject.QueryComponent<Transform>();
    return transform != nullptr && transform->GetParent() == nullptr;
}

// Returns a snapshot of IDs instead of pointers, so callers can destroy objects as they go and
// detect, by a null lookup, those that went along with another. Objects created after the call are
// not in it.
dynamic_array<int32_t> InstanceIDsOfType(const Vorla::Type* type)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(type, ids);
    return ids;
}

// Deletes every object the filter accepts, looking each up again first
// because deleting one may delete others.
template<class Filter>
void DeleteObjects(Filter filter)
{
    for (int32_t id : InstanceIDsOfType(TypeOf<Object>()))
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && filter(*object))
            DestroySingleObject(object);
    }
}

// Calls a graphics hook when its owner installed it.
template<class Function, class... Arguments>
void CallGraphics(Function function, Arguments... arguments)
{
    // A missing hook is skipped silently, which lets startup and shutdown run without a renderer.
    if (function != nullptr)
        function(arguments...);
}

// What the global assets' preload data names, loaded before the assets file.
void PreloadDataAssets(Object& preloadData, dynamic_array<int32_t>& instanceIDs)
{
    // The cast is unchecked, so the query must be given a PreloadData object.
    static_cast<PreloadData&>(preloadData).GetInstanceIDArray(instanceIDs);
}

void WarmupPreloadedShaders()
{
    CallGraphics(GetPlayerGraphicsHooks().warmupPreloadedShaders);
}

void StaticInitializePlayer(void*) {}
void StaticCleanupPlayer(void*) {}

struct PlayerInitializeRegistration
{
    // Runs during static initialization, so the pair is registered before main starts.
    PlayerInitializeRegistration()
    {
        RegisterRuntimeInitializeAndCleanup::Register(&StaticInitializePlayer, &StaticCleanupPlayer, 0, nullptr);
    }
} gPlayerInitialize;
} // namespace

void SetPlayerStartupHooks(const PlayerStartupHooks& hooks)
{
    s_Hooks = hooks;
}

const PlayerStartupHooks& GetPlayerStartupHooks()
{
    return s_Hooks;
}

void AddPathRemapsForBuiltinResources(const core::string& applicationFolder)
{
    PersistentManager& manager = GetPersistentManager();
    // The first target lies under the application folder: "/App" leads to "/App/Data/vorla default
    // resources". The second stays relative, so it depends on the current directory, which
    // PlayerInitEngineNoGraphics has set to the data folder by then.
    manager.SetPathRemap(core::string("library/vorla default resources"),
                         AppendPathName(applicationFolder, core::string("Data/vorla default resources")));
    manager.SetPathRemap(core::string("resources/vorla_builtin_extra"), core::string("Resources/vorla_builtin_extra"));
}

bool InitializeEngineNoGraphics()
{
    // The calling thread is recorded as the main thread, so this must run there, ahead of the
    // systems set up below.
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    InitializeBatchDelete();
    RegisterAllClasses();
    // Both hooks add their classes before InitializeAllTypes, which works on the registered
    // classes; one added afterwards would miss that step.
    if (s_Hooks.registerMoreClasses != nullptr)
        s_Hooks.registerMoreClasses();
    if (s_Hooks.registerGraphicsClasses != nullptr)
        s_Hooks.registerGraphicsClasses();
    TypeManager::Get().InitializeAllTypes();
    // Installed before any managers file is loaded, so the global assets' preload data can be read
    // when its turn comes.
    SetPreloadDataAssetsQuery(&PreloadDataAssets);
    if (s_Hooks.initializeScriptManagers != nullptr)
        s_Hooks.initializeScriptManagers();
    InitializeAsyncReadManager();
    // Needs the initialized types, since it is set up from the Object type downwards.
    MessageHandler::Get().Initialize(TypeOf<Object>());
    ManagerContextInitializeClasses();
    CallGraphics(GetPlayerGraphicsHooks().initRenderBufferManager);
    ModuleManager* modules = ModuleManager::Get();
    modules->Load();
    modules->GetInitializeModuleCallbacks().Invoke();
    InitScreenManager();
    GetPlayerDisplayManager().Initialize();
    InitFloatExceptions();
    // Type callbacks wait until modules, screen and display managers are up. Their counterpart,
    // CallPostInitializeTypes, runs in InitializeEngineGraphics, once the job system exists.
    TypeManager::Get().CallInitializeTypes();
    InitPlayerLoopCallbacks();
    return true;
}

bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& applicationFolder)
{
    GiveDebuggerChanceToAttachIfRequired();
    // Comes first because later steps name files such as "globalgamemanagers" relative to the data
    // folder.
    File::SetCurrentDirectory(dataFolder);
    InitPathNamePersistentManager();
    AddPathRemapsForBuiltinResources(applicationFolder);

    if (!InitializeEngineNoGraphics())
    {
        printf_console("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }

    // Mounted before the first data file is looked up below.
    GetFileSystem().MountDataFolderFileSystem(dataFolder.c_str(),
                                              AppendPathName(dataFolder, core::string("data.vorla3d")).c_str());

    const core::string managersPath = AppendPathName(dataFolder, core::string("globalgamemanagers"));
    // Checked separately so that a missing file gives a clear message instead of a load error.
    if (!IsFileCreated(managersPath))
    {
        printf_console("No GlobalGameManagers file was found at %s, quitting player!\n", dataFolder.c_str());
        return false;
    }
    // The loader reports by text: an empty string means success. PlayerLoadGlobalManagers follows
    // the same rule.
    const core::string error = PlayerLoadSettingsAndInput(core::string("globalgamemanagers"));
    if (!error.empty())
    {
        printf_console("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    GlobalCallbacks::Get().initializedPreloadedPlugins.Invoke();
    return true;
}

bool InitializeEngineGraphics(bool)
{
    // A repeated call succeeds without creating a second job system or running the graphics hooks
    // again.
    if (s_EngineGraphicsInitialized)
        return true;
    printf_console("Initialize engine version: %s\n", VORLA_VERSION_TEXT);
    const PlayerGraphicsHooks& graphics = GetPlayerGraphicsHooks();
    CallGraphics(graphics.initScalableBufferManager);
    CallGraphics(graphics.initFrameTimingManager);
    // Created before shaders and built-in resources are set up, so those steps can already use
    // jobs.
    JobSystem::CreateJobSystem();
    s_JobSystemCreated = true;
    CallGraphics(graphics.initializeShaders);
    TypeManager::Get().CallPostInitializeTypes();
    MessageHandler::Get().ResolveCallbacks();
    GetBuiltinResourceManager().InitializeResources();
    CallGraphics(graphics.initializeMeshVertexFormatManager);
    CallGraphics(graphics.loadDefaultShaders);
    if (graphics.graphicsSettingsExist != nullptr && graphics.graphicsSettingsExist())
    {
        // Only registered here; PlayerLoadFirstScene invokes the callback just before the first
        // scene starts, and RegisterOnce limits the warm-up to one run.
        GlobalCallbacks::Get().playerLoadFirstScenePreAwake.RegisterOnce(&WarmupPreloadedShaders);
        CallGraphics(graphics.initShaderDefines);
    }
    // Set before the event, so a callback that calls InitializeEngineGraphics again returns at
    // once.
    s_EngineGraphicsInitialized = true;
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    return true;
}

void CleanupEngineGraphics()
{
    if (!s_EngineGraphicsInitialized)
        return;
    const PlayerGraphicsHooks& graphics = GetPlayerGraphicsHooks();
    CallGraphics(graphics.cleanupShaders);
    CallGraphics(graphics.cleanupMeshVertexFormatManager);
    GetBuiltinResourceManager().DestroyAllResources();
    CallGraphics(graphics.cleanupShaderPassContext);
    CallGraphics(graphics.releaseFrameTimingManager);
    // Cleared so that a later InitializeEngineGraphics does its full work again.
    s_EngineGraphicsInitialized = false;
}

bool PlayerInitEngineGraphics(bool)
{
    if (!InitializeEngineGraphics(false))
    {
        printf_console("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // Without a graphics device the reason is empty and startup goes on.
    const core::string reason = IsGfxDevice() ? GetPlayerGfxDevice().CheckGPUSupported() : core::string();
    if (!reason.empty())
    {
        printf_console("PlayerInitEngineGraphics: GPU not supported; %s\n", reason.c_str());
        return false;
    }
    // The remaining managers and their assets load after the built-in resources and default
    // shaders are in place.
    const core::string error = PlayerLoadGlobalManagers(core::string("globalgamemanagers"),
                                                        core::string("globalgamemanagers.assets"), 0xFFFFFFFFu);
    if (!error.empty())
    {
        printf_console("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    CallGraphics(GetPlayerGraphicsHooks().updateGlobalShaderProperties, -1.0f);
    GlobalCallbacks::Get().playerGraphicsInitialized.Invoke();
    return true;
}

LoadSceneOperation* PlayerLoadFirstScene(bool async)
{
    GetSceneManager().PrepareNewBootstrapScene();
    GlobalCallbacks::Get().playerLoadFirstScenePreAwake.Invoke();
    // Returns the operation to follow when async. A synchronous load returns null, which does not
    // mean failure.
    return PlayerStartFirstScene(async);
}

LoadSceneOperation* PlayerStartFirstScene(bool async)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    if (VorlaScene* current = scenes.GetActiveScene())
        current->ClearRoots();
    // Time restarts before the load, so the first scene does not count the time spent on startup.
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);

    BuildSettings* settings = GetBuildSettingsPtr();
    // The path merely names the scene: without build settings or listed scenes it is empty, and
    // the same "level0" and shared assets files are loaded.
    const core::string path =
        settings != nullptr && settings->GetSceneCount() > 0 ? settings->GetScenePathName(0) : core::string();
    const core::string sceneFile("level0");
    const core::string sharedAssets("sharedassets0.assets");
    if (async)
        return scenes.LoadSceneAsync(path, sceneFile, sharedAssets, VorlaGUID(), 0,
                                     RuntimeSceneManager::kLoadSceneSingleAdditive, false, nullptr);
    scenes.LoadScene(path, sceneFile, sharedAssets, VorlaGUID(), 0, RuntimeSceneManager::kLoadSceneSingleAdditive);
    return nullptr;
}

void CollectSceneGameObjects(dynamic_array<int32_t>& instanceIDs)
{
    for (int32_t id : InstanceIDsOfType(TypeOf<GameObject>()))
    {
        Object* object = Object::IDToPointer(id);
        // Leaves out persistent objects, which belong to loaded files instead of the scene, and
        // objects that asked to outlive it.
        if (object != nullptr && !object->IsPersistent() && !HasDontSaveFlag(*object))
            instanceIDs.push_back(id);
    }
}

void UnloadGameScene()
{
    // Render jobs may still be reading scene objects, so they must finish before any is destroyed.
    if (IsGfxDevice())
        GetPlayerGfxDevice().WaitForAllRenderJobsToComplete();
    const uint64_t start = GetPreloadTicks();

    dynamic_array<int32_t> gameObjects(kMemTempAlloc);
    CollectSceneGameObjects(gameObjects);
    // Roots go first and take their children with them, so the null lookup is normal in both
    // loops. The second loop catches children whose parent was not collected: if a flagged root A
    // has an unflagged child B, B is no root and is destroyed there.
    for (int32_t id : gameObjects)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointer(id));
        if (gameObject != nullptr && IsRootGameObject(*gameObject))
            DestroyObjectHighLevel(gameObject);
    }
    for (int32_t id : gameObjects)
    {
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectHighLevel(object);
    }

    // The scenes are dropped without destroying game objects, because the loops above have already
    // done so.
    GetSceneManager().UnloadAllScenesWithoutDestroyingGameObjects();
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    printf_console("UnloadTime: %f ms\n", TicksToMilliseconds(GetPreloadTicks() - start));
}

void CleanupAfterLoad()
{
    GlobalCallbacks::Get().cleanupAfterLoad.Invoke();
    const PlayerEngineHooks& hooks = GetPlayerEngineHooks();
    if (hooks.releaseTemporaryRenderBuffers != nullptr)
        hooks.releaseTemporaryRenderBuffers(0);
    // Follows the release of temporary buffers, so that the device does not go on relying on state
    // from before it.
    if (IsGfxDevice())
        GetPlayerGfxDevice().InvalidateState();
    ClearRepeatingLogMessageState();
    if (hooks.garbageCollectManagedHeap != nullptr)
        hooks.garbageCollectManagedHeap();
    if (hooks.updateAllRenderers != nullptr)
        hooks.updateAllRenderers();
    if (Object* physics = GetManagerPtrFromContext(kPhysicsManager))
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Runs the delayed calls that were waiting for a load to finish.
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(DelayedCallManager::kDelayedAfterLoad);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
}

void PostprocessScene()
{
}

void VerifyNothingIsPersistentInLoadedScene(const core::string&)
{
}

void CleanupAllObjects()
{
    GlobalCallbacks::Get().shutdownBeforeCleanupAllObjects.Invoke();

    // Scene hierarchies from their roots: first those not marked 4, then the
    // remaining hierarchies; a marked object without a transform waits for
    // the plain deletion after the midway callbacks.
    for (bool firstPass : { true, false })
    {
        // The IDs are gathered anew for each pass, since the first one destroys many of them.
        for (int32_t id : InstanceIDsOfType(TypeOf<GameObject>()))
        {
            GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointer(id));
            if (gameObject == nullptr || gameObject->IsPersistent() || (firstPass && HasDontSaveFlag(*gameObject)))
                continue;
            if (firstPass ? IsRootGameObject(*gameObject) : HasRootTransform(*gameObject))
                DestroyObjectHighLevel(gameObject);
        }
    }

    if (s_Hooks.willDestroyScriptBehaviours != nullptr)
        s_Hooks.willDestroyScriptBehaviours();

    // From here until the unlock no object can be created, so destruction code cannot add objects
    // that a finished pass would miss.
    LockObjectCreation();
    const PlayerGraphicsHooks& graphics = GetPlayerGraphicsHooks();
    CallGraphics(graphics.textRenderingCleanup);
    CallGraphics(graphics.cleanupRenderBuffers);
    CallGraphics(graphics.grabPassesDidClearAllTempRenderTextures);
    const Vorla::Type* managerType = TypeOf<GameManager>();
    // Persistent objects are not spared, so loaded assets go here too. Managers stay, because
    // other objects may still need them while being destroyed, and flagged objects stay until the
    // cleanupAllObjects callbacks have run.
    DeleteObjects([&](Object& object) { return !object.Is(managerType) && !HasDontSaveFlag(object); });
    GlobalCallbacks::Get().cleanupAllObjects.Invoke();
    DeleteObjects([&](Object& object) { return !object.Is(managerType); });

    // Managers go from the highest slot to the lowest. One held outside slots 1 to 27 is left to
    // the last DeleteObjects, which accepts every object.
    for (int slot = 27; slot >= 1; --slot)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        if (manager == nullptr)
            continue;
        // Ends the manager's tie to its file before it is destroyed. The persistent manager must
        // therefore outlive this loop, and PlayerCleanup releases it only after CleanupEngine.
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), 0);
        DestroySingleObject(manager);
        // Emptied at once, so getters that read the slot return null instead of a pointer to a
        // destroyed manager.
        SetManagerPtrInContext(slot, nullptr);
    }
    DeleteObjects([](Object&) { return true; });
    CallGraphics(graphics.clearMaterialProperties);
    UnlockObjectCreation();

    GlobalCallbacks::Get().shutdownAfterCleanupAllObjects.Invoke();
}

void CleanupEngine()
{
    // The device must be idle before the objects it draws from are destroyed.
    if (IsGfxDevice())
    {
        GetPlayerGfxDevice().WaitForAllRenderJobsToComplete();
        GetPlayerGfxDevice().FinishRendering();
    }
    // Comes before the message handler and type cleanup, since the deletion filters test types and
    // destruction may still send messages.
    CleanupAllObjects();
    CleanupPlayerLoopCallbacks();
    if (s_Hooks.cleanupScriptManagers != nullptr)
        s_Hooks.cleanupScriptManagers();
    MessageHandler::Get().Cleanup();
    TypeManager::Get().CleanupAllTypes();
    ModuleManager* modules = ModuleManager::Get();
    modules->Load();
    modules->GetCleanupModuleCallbacks().Invoke();
    CallGraphics(GetPlayerGraphicsHooks().releaseSkyboxVertexBuffers);
    CallGraphics(GetPlayerGraphicsHooks().releaseRenderBufferManager);
    CleanupEngineGraphics();
    // Batch deletion ends only after the objects and built-in resources are gone.
    CleanupBatchDelete();
    ReleaseScreenManager();
    if (s_JobSystemCreated)
        JobSystem::ShutdownJobThreads();
}

bool PlayerCleanup(bool forceQuit)
{
    // The player is paused while the application is asked. A refusal sets it running again and
    // leaves everything intact, so the caller can carry on.
    SetPlayerPause(kPlayerPaused);
    if (!NotifyPlayerQuit(forceQuit))
    {
        SetPlayerPause(kPlayerRunning);
        return false;
    }
    // Sent while all objects and managers still exist, so callbacks can use them.
    GlobalCallbacks::Get().playerQuit.Invoke();
    // Released ahead of the objects, so no preloading adds new ones during cleanup.
    ReleasePreloadManager();
    PlayerPrefsSync();
    CleanupEngine();
    InputShutdown();
    Cursors::CleanupCursors();
    CleanupPersistentManager();
    CleanupAsyncReadManager();
    // The managed runtime goes after the engine objects, because the script hooks in CleanupEngine
    // still need it.
    if (s_Hooks.cleanupManagedRuntime != nullptr)
        s_Hooks.cleanupManagedRuntime();
    // Destroyed last, after the systems above that may still hold jobs; its threads have already
    // stopped in CleanupEngine.
    if (s_JobSystemCreated)
        JobSystem::DestroyJobSystem();
    s_JobSystemCreated = false;
    return true;
}
