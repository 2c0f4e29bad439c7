/*
 * Holds the table of engine managers and fills its global slots from the player's data files.
 * ManagerContextInitializeClasses must run first, because both loaders consult the slot types it
 * looks up by class name. PlayerLoadSettingsAndInput then loads a small required set and stops at
 * the first failure, while PlayerLoadGlobalManagers loads the slots chosen by a mask, followed by
 * the preload data and the rest of the assets file. A manager removes itself from the table in its
 * main thread cleanup.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

namespace
{
ManagerContext s_Context;
bool gIsWorldPlaying = true;

// Indexed by ManagerContextSlot, so the order must match that enum exactly. The first 24 names are
// global managers; the last four, from slot 24, belong to levels.
const char* const kSlotClassNames[kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "MonoManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NetworkManager",
    "MasterServerInterface",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "CloudWebServicesManager",
    "VorlaAnalyticsManager",
    "VorlaConnectSettings",
    "CrashReportManager",
    "PerformanceReportingManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};
} // namespace

GameManager::GameManager(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

GameManager::~GameManager()
{
}

void GameManager::MainThreadCleanup()
{
    // The scan does not stop at the first match, so a manager stored in several slots leaves none
    // of them dangling. It belongs here and not in the destructor, which batch deletion may run on
    // its worker thread.
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        if (s_Context.m_Managers[slot] == this)
            s_Context.m_Managers[slot] = nullptr;
    }
    Super::MainThreadCleanup();
}

GlobalGameManager::GlobalGameManager(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

GlobalGameManager::~GlobalGameManager()
{
}

const char* GlobalGameManager::GetName() const
{
    return GetClassName();
}

LevelGameManager::LevelGameManager(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

LevelGameManager::~LevelGameManager()
{
}

const char* LevelGameManager::GetName() const
{
    return GetClassName();
}

const ManagerContext& GetManagerContext()
{
    return s_Context;
}

const char* GetManagerContextSlotClassName(int slot)
{
    return kSlotClassNames[slot];
}

Object& GetManagerFromContext(int slot)
{
    // The slot must be filled, since it is dereferenced directly; IsManagerContextAvailable tells
    // beforehand.
    return *s_Context.m_Managers[slot];
}

Object* GetManagerPtrFromContext(int slot)
{
    return s_Context.m_Managers[slot];
}

Object* GetGameManagerIfExists(int slot)
{
    return s_Context.m_Managers[slot];
}

bool IsManagerContextAvailable(int slot)
{
    return s_Context.m_Managers[slot] != nullptr;
}

void SetManagerPtrInContext(int slot, Object* manager)
{
    s_Context.m_Managers[slot] = manager;
}

void ManagerContextInitializeClasses()
{
    for (int slot = 0; slot < kManagerCount; ++slot)
        s_Context.m_ManagerTypes[slot] = nullptr;
    // A name without a registered class leaves null, which PlayerLoadGlobalManagers skips and
    // PlayerLoadSettingsAndInput reports as a failure.
    for (int slot = 0; slot < kManagerCount; ++slot)
        s_Context.m_ManagerTypes[slot] = Vorla::Type::FindTypeByName(kSlotClassNames[slot], Vorla::Type::kCaseSensitive);
}

bool IsWorldPlaying()
{
    return gIsWorldPlaying;
}

void SetIsWorldPlaying(bool playing)
{
    gIsWorldPlaying = playing;
}

namespace
{
void (*s_PreloadDataAssetsQuery)(Object&, dynamic_array<int32_t>&) = nullptr;

Object* LoadGlobalManager(const core::string& path, int slot)
{
    // Local identifiers start at 1 where slots start at 0: kTimeManager, slot 7, is object 8 of
    // the file.
    const int32_t instanceID = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, slot + 1);
    return InstanceIDToObject(instanceID);
}
} // namespace

void SetPreloadDataAssetsQuery(void (*query)(Object& preloadData, dynamic_array<int32_t>& instanceIDs))
{
    s_PreloadDataAssetsQuery = query;
}

core::string PlayerLoadSettingsAndInput(const core::string& path)
{
    static const int kSlots[] = {kPlayerSettings, kInputManager, kBuildSettings, kGraphicsSettings, kQualitySettings,
                                 kRuntimeInitializeOnLoadManager};
    // The first failure ends the loop: managers loaded before it stay in their slots, and the
    // later ones are not attempted.
    for (int slot : kSlots)
    {
        Object* manager = LoadGlobalManager(path, slot);
        SetManagerPtrInContext(slot, manager);
        const Vorla::Type* type = s_Context.m_ManagerTypes[slot];
        // The type test needs both pointers, so a missing object and a class absent from the build
        // fail here in the same way as a wrong class.
        if (manager == nullptr || type == nullptr || !manager->Is(type))
        {
            // Typed accessors cast the slot's object; one of another class must not stay there.
            SetManagerPtrInContext(slot, nullptr);
            return Format("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with "
                          "mismatching\r\neditor and platform support versions.",
                          kSlotClassNames[slot], slot);
        }
    }
    return core::string();
}

core::string PlayerLoadGlobalManagers(const core::string& path, const core::string& assetsPath, uint32_t slotMask)
{
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        // Bit n selects slot n, so 0x80 selects only slot 7. The 24 global slots fit in the 32-bit
        // mask.
        if ((slotMask & (1u << slot)) == 0 || s_Context.m_ManagerTypes[slot] == nullptr)
            continue;
        SetManagerPtrInContext(slot, LoadGlobalManager(path, slot));
    }

    PersistentManager& manager = GetPersistentManager();
    // The preload data is looked up as the object with local identifier 1 of the assets file.
    Object* preloadData = InstanceIDToObject(manager.GetInstanceIDFromPathAndFileID(assetsPath, 1));
    const Vorla::Type* preloadType = Vorla::Type::FindTypeByName("PreloadData", Vorla::Type::kCaseSensitive);
    if (preloadData == nullptr || preloadType == nullptr || !preloadData->Is(preloadType))
        return core::string("PreloadData is missing. It should always be there.");

    dynamic_array<int32_t> assets(kMemTempAlloc);
    if (s_PreloadDataAssetsQuery != nullptr)
        s_PreloadDataAssetsQuery(*preloadData, assets);
    if (!assets.empty())
    {
        // The named assets are loaded and integrated before the rest of the file is read. With no
        // query installed the list stays empty and this step is skipped.
        manager.LoadObjectsThreaded(assets.data(), static_cast<int>(assets.size()), true);
        manager.IntegrateAllThreadedObjects();
    }
    // Any nonzero result counts as failure; the managers set above remain in the context.
    if (manager.LoadFileCompletely(assetsPath) != 0)
        return core::string("PlayerInitEngineGraphics: Loading game manager assets failed");
    return core::string();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(GameManager)
VORLA_IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
VORLA_IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)

VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(GameManager, 9, "", kNoClassCallbacks)
VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(GlobalGameManager, 6, "", kNoClassCallbacks)
VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(LevelGameManager, 3, "", kNoClassCallbacks)
