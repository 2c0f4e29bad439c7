#pragma once
// Managers: engine-wide settings and services stored in the player's data.
// Global managers are loaded once from the global managers file, level
// managers with each scene. Each lives in a fixed slot of the manager
// context, through which all code reaches it. Main thread.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeObject.h"

class GameManager : public Object
{
    VORLA_DECLARE_OBJECT(GameManager, Object)
    VORLA_DECLARE_SERIALIZE_OBJECT(GameManager)
public:
    virtual bool ShouldWriteForBuild() { return true; }
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}
    // Clears every context slot that points at this manager.
    void MainThreadCleanup() override;
};

class GlobalGameManager : public GameManager
{
    VORLA_DECLARE_OBJECT(GlobalGameManager, GameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(GlobalGameManager)
public:
    // The class name.
    const char* GetName() const override;
};

class LevelGameManager : public GameManager
{
    VORLA_DECLARE_OBJECT(LevelGameManager, GameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(LevelGameManager)
public:
    const char* GetName() const override;
};

enum ManagerContextSlot
{
    kPlayerSettings = 0,
    kInputManager = 1,
    kTagManager = 2,
    kAudioManager = 3,
    kScriptMapper = 4,
    kMonoManager = 5,
    kGraphicsSettings = 6,
    kTimeManager = 7,
    kDelayedCallManager = 8,
    kPhysicsManager = 9,
    kBuildSettings = 10,
    kQualitySettings = 11,
    kResourceManager = 12,
    kNetworkManager = 13,
    kMasterServerInterface = 14,
    kNavMeshProjectSettings = 15,
    kPhysics2DSettings = 16,
    kClusterInputManager = 17,
    kRuntimeInitializeOnLoadManager = 18,
    kCloudWebServicesManager = 19,
    kVorlaAnalyticsManager = 20,
    kVorlaConnectSettings = 21,
    kCrashReportManager = 22,
    kPerformanceReportingManager = 23,
    kGlobalManagerCount = 24,
    kOcclusionCullingSettings = 24,
    kRenderSettings = 25,
    kLightmapSettings = 26,
    kNavMeshSettings = 27,
    kManagerCount = 28,
};

struct ManagerContext
{
    Object* m_Managers[kManagerCount];
    // The class expected in each slot; null for classes not in the build.
    const Vorla::Type* m_ManagerTypes[kManagerCount];
};

const ManagerContext& GetManagerContext();
// Class name of a slot as the context types it.
const char* GetManagerContextSlotClassName(int slot);

// The object in the slot, null when empty; no checks.
Object& GetManagerFromContext(int slot);
Object* GetManagerPtrFromContext(int slot);
Object* GetGameManagerIfExists(int slot);
bool IsManagerContextAvailable(int slot);
void SetManagerPtrInContext(int slot, Object* manager);
// Types the 28 slots by class name (cleared first). Once at engine start.
void ManagerContextInitializeClasses();

// Managers store nothing of their own.
template<class TransferFunction>
void GameManager::Transfer(TransferFunction&)
{
}
template<class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
template<class TransferFunction>
void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// True in the player; only tests change it, to see what an edit-time world does.
bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);

// Loaders of the global managers; each returns the error text for the caller
// to report, empty on success. The manager of global slot i is the object
// with local identifier i + 1 of the managers file.
// The six managers needed before graphics start.
core::string PlayerLoadSettingsAndInput(const core::string& path);
// Every known global slot whose bit is set in the mask, then the global assets.
core::string PlayerLoadGlobalManagers(const core::string& path, const core::string& assetsPath, uint32_t slotMask);
// The instance IDs the preload data object names; its owner installs it.
// Null: the preload data names nothing.
void SetPreloadDataAssetsQuery(void (*query)(Object& preloadData, dynamic_array<int32_t>& instanceIDs));

void RegisterClass_GameManager();
void RegisterClass_GlobalGameManager();
void RegisterClass_LevelGameManager();
