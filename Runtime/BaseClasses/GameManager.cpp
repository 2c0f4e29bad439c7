#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
ManagerContext s_Context;
bool gIsWorldPlaying = true;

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
    for (int slot = 0; slot < kManagerCount; ++slot)
        s_Context.m_ManagerTypes[slot] = Vorla::Type::FindTypeByName(kSlotClassNames[slot], Vorla::Type::kCaseSensitive);
}

bool IsWorldPlaying()
{
    return gIsWorldPlaying;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(GameManager)
VORLA_IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
VORLA_IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)

VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(GameManager, 9, "", kNoClassCallbacks)
VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(GlobalGameManager, 6, "", kNoClassCallbacks)
VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(LevelGameManager, 3, "", kNoClassCallbacks)
