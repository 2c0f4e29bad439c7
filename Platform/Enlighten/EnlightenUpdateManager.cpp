// The update manager: the command queue, the systems, probe sets, lights and
// environments it holds, and one update on the thread group.

#include "Platform/Enlighten/EnlightenInternal.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

namespace Enlighten
{
namespace
{
// Returns null when the allocation fails, without running a constructor. Memory from here must go
// back through DeleteKitObject, since delete does not match AlignedMalloc.
template<class T, class... Args>
T* NewKitObject(const char* tag, Args&&... args)
{
    void* memory = Geo::AlignedMalloc(sizeof(T), 16, tag);
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// Accepts null, which ~BaseProbeSet relies on when AllocateProbeSet fails half way.
template<class T>
void DeleteKitObject(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    Geo::AlignedFree(object);
}

constexpr int kMaxEnvironmentResolution = 256;
} // namespace

// A space owns the textures it was allocated with, so they are released along with it. Unless the
// system itself is being destroyed, the space must be out of its list first, or ~BaseSystem would
// destroy it again.
void DestroySolutionSpace(BaseSystemSolutionSpace* space)
{
    if (space == nullptr)
        return;
    for (IGpuTexture* texture : {space->GetTexture(ENLIGHTEN_OUTPUT_IRRADIANCE), space->GetTexture(ENLIGHTEN_OUTPUT_DIRECTIONAL)})
        if (texture != nullptr)
            texture->Release();
    DeleteKitObject(space);
}

// ---- Tasks ---------------------------------------------------------------------

void TaskProcessor::operator()()
{
    if (m_Manager != nullptr)
        m_Manager->RunTask(m_Index, m_Count);
}

// A task takes the items index, index + count and so on: with 5 systems and 2 tasks, task 0 solves
// 0, 2, 4 and task 1 solves 1, 3. The strides do not overlap, so an object is solved by one task
// and no lock is taken. The batches and m_Phase must not change while tasks run.
void ManagerState::RunTask(int index, int count)
{
    if (m_Phase == 0)
    {
        for (size_t i = size_t(index); i < m_BatchSystems.size(); i += size_t(count))
            SolveSystem(*m_BatchSystems[i]);
    }
    else
    {
        for (size_t i = size_t(index); i < m_BatchProbeSets.size(); i += size_t(count))
            SolveProbeSet(*m_BatchProbeSets[i]);
    }
}

// Runs the commands in the order they were queued, on the calling thread. They change the maps
// that the tasks read, so this must not run during a solve.
void ManagerState::ApplyCommands()
{
    // A command never queues another, but take the list first all the same.
    GeoVector<std::function<void()>> commands;
    commands.swap(m_Commands);
    for (auto& command : commands)
        command();
}

// For changes that no version number tracks: m_ForceOutput gets even a settled system past the
// early return in SolveSystem.
void ManagerState::MarkAllForOutput()
{
    for (auto& entry : m_Systems)
    {
        entry.second->GetState().m_ForceOutput = true;
        SetStatic(entry.second->GetState().m_InputLighting, false);
    }
}

const EnvironmentData* ManagerState::FindEnvironment(Geo::GeoGuid guid) const
{
    auto it = m_Environments.find(guid);
    return it != m_Environments.end() ? &it->second : nullptr;
}

// ---- Systems ------------------------------------------------------------------

BaseSystem::BaseSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility)
    : m_State(NewKitObject<SystemState>("SystemState"))
{
    // The accessors and the destructor use m_State without a test, so a system without state must
    // not come to exist.
    if (m_State == nullptr)
        std::abort();
    m_State->m_Guid = workspace->m_Header.m_Guid;
    // The workspace and the visibility data are kept as pointers, not copied, and must outlive the
    // system.
    m_State->m_Workspace = workspace;
    m_State->m_Visibility = visibility;
}

BaseSystem::~BaseSystem()
{
    for (BaseSystemSolutionSpace* space : m_State->m_Spaces)
        DestroySolutionSpace(space);
    DeleteKitObject(m_State);
}

void BaseSystem::Release()
{
    this->~BaseSystem();
    Geo::AlignedFree(this);
}

void BaseSystem::UpdateGpuTexture()
{
    BaseSystemSolutionSpace* space = GetSolutionSpace(GetSolutionSpaceIndex());
    if (space != nullptr && space->AnyTextureUpdatesPending())
        space->UpdateGpuTextures();
}

Geo::GeoGuid BaseSystem::GetId() const
{
    return m_State->m_Guid;
}

const InputLightingBuffer* BaseSystem::GetInputLightingBuffer() const
{
    return &m_State->m_InputLighting;
}

int BaseSystem::GetSolutionSpaceCount() const
{
    return int(m_State->m_Spaces.size());
}

int BaseSystem::GetSolutionSpaceIndex() const
{
    return m_State->m_SpaceIndex;
}

BaseSystemSolutionSpace* BaseSystem::GetSolutionSpace(int index) const
{
    if (index < 0 || size_t(index) >= m_State->m_Spaces.size())
        return nullptr;
    return m_State->m_Spaces[size_t(index)];
}

// Takes ownership and makes the new space current; earlier spaces stay in the list until they are
// released. It acts at once rather than through the queue, so it must not overlap Update.
// m_ForceOutput makes even a static system fill the new textures.
void BaseSystem::SetSystemSolutionSpace(BaseSystem* system, BaseSystemSolutionSpace* space)
{
    if (system == nullptr || space == nullptr)
        return;
    SystemState& state = *system->m_State;
    state.m_Spaces.push_back(space);
    state.m_SpaceIndex = int(state.m_Spaces.size()) - 1;
    state.m_ForceOutput = true;
}

void BaseSystem::SetEmissiveEnvironment(Geo::GeoGuid environment)
{
    m_State->m_Environment = environment;
    // The largest value stands for "no version seen", so the next solve finds a mismatch and
    // rebuilds the environment light, even if the new guid has no environment.
    m_State->m_EnvironmentVersion = ~uint64_t(0);
}

// Albedo carries no version number, so the flags are what make the next solve run for a static
// system.
void BaseSystem::SetAlbedoData(SystemAlbedoData data)
{
    m_State->m_AlbedoData = data;
    m_State->m_HasAlbedoData = true;
    m_State->m_ForceOutput = true;
    ManagerState::SetStatic(m_State->m_InputLighting, false);
}

CpuSystem::CpuSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility)
    : BaseSystem(workspace, visibility)
{
}

CpuSystem::~CpuSystem() = default;

// ---- Solution spaces and probe sets ------------------------------------------

BaseSystemSolutionSpace::~BaseSystemSolutionSpace() = default;

bool BaseSystemSolutionSpace::AnyTextureUpdatesPending() const
{
    return m_Pending[ENLIGHTEN_OUTPUT_IRRADIANCE] || m_Pending[ENLIGHTEN_OUTPUT_DIRECTIONAL];
}

void BaseSystemSolutionSpace::UpdateGpuTextures()
{
    for (int type = 0; type < ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES; ++type)
    {
        if (!m_Pending[type])
            continue;
        m_Pending[type] = false;
        if (m_Textures[type] != nullptr && m_Textures[type]->GetUpdater() != nullptr)
            m_Textures[type]->GetUpdater()->Update();
    }
}

// The range test comes first because type is used as an index. The flag says that SolveSystem has
// written this output, not that an upload is done.
bool BaseSystemSolutionSpace::IsReadyForRendering(OutputTextureType type) const
{
    return type >= 0 && type < ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES && m_Ready[type];
}

void BaseProbeSet::Release()
{
    this->~BaseProbeSet();
    Geo::AlignedFree(this);
}

// Frees the state but neither the core nor the output buffer, which came from the caller.
BaseProbeSet::~BaseProbeSet()
{
    DeleteKitObject(m_State);
}

Geo::GeoGuid BaseProbeSet::GetId() const
{
    return m_State->m_Core->m_Header.m_Guid;
}

int32_t BaseProbeSet::GetUpdateMarker() const
{
    return m_State->m_UpdateMarker;
}

// Needs no version reset as in BaseSystem: SolveProbeSet looks up the environment afresh at each
// solve.
void BaseProbeSet::SetEmissiveEnvironment(Geo::GeoGuid environment)
{
    m_State->m_Environment = environment;
}

// ---- The manager ---------------------------------------------------------------

BaseUpdateManager::BaseUpdateManager(const UpdateManagerProperties& properties)
    : m_State(NewKitObject<ManagerState>("ManagerState"))
{
    if (m_State == nullptr)
        std::abort();
    m_State->m_Properties = properties;
}

BaseUpdateManager::~BaseUpdateManager()
{
    // Pending adds hold objects that are in no map yet. Running the queue first brings them into
    // the maps, so the loops below release them too.
    m_State->ApplyCommands();
    for (auto& entry : m_State->m_Systems)
        entry.second->Release();
    for (auto& entry : m_State->m_ProbeSets)
        entry.second->Release();
    DeleteKitObject(m_State);
}

void BaseUpdateManager::Release()
{
    this->~BaseUpdateManager();
    Geo::AlignedFree(this);
}

void BaseUpdateManager::FlushCommands()
{
    m_State->ApplyCommands();
}

bool BaseUpdateManager::IsUpdateLimited() const
{
    return false;
}

// Update still applies queued commands after this but returns before solving.
void BaseUpdateManager::StopWorking()
{
    m_State->m_Stopped = true;
}

BaseSystem* BaseUpdateManager::AllocateSystem(const InputWorkspace* workspace,
                                              const PrecomputedVisibilityData* visibility, int)
{
    // SolveSystem reads one visibility value per workspace point, so the counts must agree.
    if (workspace == nullptr || visibility == nullptr || visibility->m_Magic != kVisibilityMagic ||
        visibility->m_PointCount != workspace->m_PointCount)
        return nullptr;
    return AllocateSystemInternal(workspace, visibility);
}

CpuSystem* BaseUpdateManager::AllocateSystemInternal(const InputWorkspace* workspace,
                                                     const PrecomputedVisibilityData* visibility)
{
    void* memory = Geo::AlignedMalloc(sizeof(CpuSystem), 16, "CpuSystem");
    return memory ? new (memory) CpuSystem(workspace, visibility) : nullptr;
}

// directional may be null; SolveSystem then skips that output. On success the space takes over the
// textures, on a null result they stay with the caller. SolveSystem picks its encoder by asking
// the texture's updater, not from m_Format.
BaseSystemSolutionSpace* BaseUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core,
                                                                        IGpuTexture* irradiance,
                                                                        IGpuTexture* directional,
                                                                        IrradianceOutputFormat format)
{
    if (core == nullptr || irradiance == nullptr ||
        (format != IrradianceOutputFormatRgb9e5 && format != IrradianceOutputFormatRgbm))
        return nullptr;
    void* memory = Geo::AlignedMalloc(sizeof(BaseSystemSolutionSpace), 16, "SolutionSpace");
    if (memory == nullptr)
        return nullptr;
    BaseSystemSolutionSpace* space = new (memory) BaseSystemSolutionSpace();
    space->m_Core = core;
    space->m_Textures[ENLIGHTEN_OUTPUT_IRRADIANCE] = irradiance;
    space->m_Textures[ENLIGHTEN_OUTPUT_DIRECTIONAL] = directional;
    space->m_Format = format;
    return space;
}

// Requires 9 coefficients for each of 3 channels, so 27 floats or 108 bytes a probe; 10 probes
// need 1080 bytes. SolveProbeSet writes straight into output, so the buffer must outlive the probe
// set, and so must the core.
BaseProbeSet* BaseUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, bool, const float*,
                                                  int shCoefficientCount, void* output, size_t outputSize)
{
    if (core == nullptr || shCoefficientCount != 9 || output == nullptr ||
        outputSize < size_t(core->m_ProbeCount) * 27 * sizeof(float))
        return nullptr;
    void* memory = Geo::AlignedMalloc(sizeof(BaseProbeSet), 16, "ProbeSet");
    if (memory == nullptr)
        return nullptr;
    BaseProbeSet* probeSet = new (memory) BaseProbeSet();
    probeSet->m_State = NewKitObject<ProbeSetState>("ProbeSetState");
    if (probeSet->m_State == nullptr)
    {
        probeSet->Release();
        return nullptr;
    }
    probeSet->m_State->m_Core = core;
    probeSet->m_State->m_Output = static_cast<float*>(output);
    return probeSet;
}

// Answers from the enqueue side: m_KnownSystems changes at once when an add or remove is queued,
// while m_Systems changes when the command runs.
bool BaseUpdateManager::HasSystem(Geo::GeoGuid guid) const
{
    return m_State->m_KnownSystems.count(guid) != 0;
}

bool BaseUpdateManager::HasProbeSet(Geo::GeoGuid guid) const
{
    return m_State->m_KnownProbeSets.count(guid) != 0;
}

// On true the manager owns the system; on false, for null or a guid already known, it stays with
// the caller.
bool BaseUpdateManager::EnqueueAddSystem(BaseSystem* system)
{
    if (system == nullptr || HasSystem(system->GetId()))
        return false;
    m_State->m_KnownSystems[system->GetId()] = true;
    ManagerState* state = m_State;
    state->m_Commands.push_back([state, system] {
        state->m_Systems[system->GetId()] = system;
        system->GetState().m_ForceOutput = true;
    });
    return true;
}

// Forgetting the guid at once lets a replacement with the same guid be queued straight after. The
// queue keeps the order, so the old system is released before the new one enters the map.
void BaseUpdateManager::EnqueueRemoveSystem(Geo::GeoGuid guid, int)
{
    m_State->m_KnownSystems.erase(guid);
    ManagerState* state = m_State;
    state->m_Commands.push_back([state, guid] {
        auto it = state->m_Systems.find(guid);
        if (it == state->m_Systems.end())
            return;
        BaseSystem* system = it->second;
        state->m_Systems.erase(it);
        system->Release();
    });
}

void BaseUpdateManager::EnqueueReleaseSystemSolutionSpaces(BaseSystemSolutionSpace* const* spaces, int count)
{
    if (spaces == nullptr || count <= 0)
        return;
    // Copied into the command, so the caller's array may go as soon as this returns; the spaces
    // themselves must stay alive until the command destroys them.
    GeoVector<BaseSystemSolutionSpace*> list(spaces, spaces + count);
    ManagerState* state = m_State;
    state->m_Commands.push_back([state, list] {
        for (BaseSystemSolutionSpace* space : list)
        {
            for (auto& entry : state->m_Systems)
            {
                SystemState& system = entry.second->GetState();
                auto it = std::find(system.m_Spaces.begin(), system.m_Spaces.end(), space);
                if (it == system.m_Spaces.end())
                    continue;
                const int index = int(it - system.m_Spaces.begin());
                system.m_Spaces.erase(it);
                // Keeps the index on the same space after the erase: with three spaces and index
                // 2, removing the first makes it 1. Removing the current one leaves -1, and no
                // texels are written until another space is set.
                if (system.m_SpaceIndex == index)
                    system.m_SpaceIndex = -1;
                else if (system.m_SpaceIndex > index)
                    --system.m_SpaceIndex;
                break;
            }
            DestroySolutionSpace(space);
        }
    });
}

// Follows the ownership rule of EnqueueAddSystem: false leaves the probe set with the caller.
bool BaseUpdateManager::EnqueueAddProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr || HasProbeSet(probeSet->GetId()))
        return false;
    m_State->m_KnownProbeSets[probeSet->GetId()] = true;
    ManagerState* state = m_State;
    state->m_Commands.push_back([state, probeSet] { state->m_ProbeSets[probeSet->GetId()] = probeSet; });
    return true;
}

void BaseUpdateManager::EnqueueRemoveProbeSet(Geo::GeoGuid guid, int)
{
    m_State->m_KnownProbeSets.erase(guid);
    ManagerState* state = m_State;
    state->m_Commands.push_back([state, guid] {
        auto it = state->m_ProbeSets.find(guid);
        if (it == state->m_ProbeSets.end())
            return;
        BaseProbeSet* probeSet = it->second;
        state->m_ProbeSets.erase(it);
        probeSet->Release();
    });
}

// The guid is looked up when the command runs, not here. A value queued before the system's add,
// or after its removal, finds nothing and is dropped.
void BaseUpdateManager::EnqueueSetObjectParameter(Geo::GeoGuid guid, void (BaseSystem::*setter)(Geo::GeoGuid),
                                                  Geo::GeoGuid value)
{
    ManagerState* state = m_State;
    state->m_Commands.push_back([state, guid, setter, value] {
        auto it = state->m_Systems.find(guid);
        if (it != state->m_Systems.end())
            (it->second->*setter)(value);
    });
}

void BaseUpdateManager::EnqueueSetObjectParameter(Geo::GeoGuid guid, void (BaseSystem::*setter)(SystemAlbedoData),
                                                  SystemAlbedoData value)
{
    ManagerState* state = m_State;
    state->m_Commands.push_back([state, guid, setter, value] {
        auto it = state->m_Systems.find(guid);
        if (it != state->m_Systems.end())
            (it->second->*setter)(value);
    });
}

void BaseUpdateManager::EnqueueSetObjectParameter(Geo::GeoGuid guid, void (BaseProbeSet::*setter)(Geo::GeoGuid),
                                                  Geo::GeoGuid value)
{
    ManagerState* state = m_State;
    state->m_Commands.push_back([state, guid, setter, value] {
        auto it = state->m_ProbeSets.find(guid);
        if (it != state->m_ProbeSets.end())
            (it->second->*setter)(value);
    });
}

// The scales in m_Worker have no version, so systems that settled are marked to solve and write
// again with the new values.
void BaseUpdateManager::EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    ManagerState* state = m_State;
    state->m_Commands.push_back([state, properties] {
        state->m_Worker = properties;
        state->MarkAllForOutput();
    });
}

void BaseUpdateManager::EnqueueSetAllUpdateCounters(int32_t)
{
    ManagerState* state = m_State;
    state->m_Commands.push_back([state] { state->MarkAllForOutput(); });
}

// data is captured as a pointer and read when the command runs, so it must stay readable until the
// next Update or FlushCommands. The upper limit bounds the cost: resolution 256 already gives
// 393216 texels, which SolveSystem visits for each point.
void BaseUpdateManager::EnqueueUpdateEmissiveEnvironment(Geo::GeoGuid guid, int resolution, const float* data)
{
    if (data == nullptr || resolution < 1 || resolution > kMaxEnvironmentResolution)
        return;
    ManagerState* state = m_State;
    state->m_Commands.push_back([state, guid, resolution, data] { state->SetEnvironment(guid, resolution, data); });
}

// Systems notice the removal in SolveSystem, where a missing environment counts as version 0;
// probe sets find none at their next solve.
void BaseUpdateManager::EnqueueRemoveEmissiveEnvironment(Geo::GeoGuid guid)
{
    ManagerState* state = m_State;
    state->m_Commands.push_back([state, guid] {
        if (state->m_Environments.erase(guid) != 0)
            ++state->m_EnvironmentCounter;
    });
}

void BaseUpdateManager::EnqueueSetDoFullSolveNextFrame()
{
    ManagerState* state = m_State;
    state->m_Commands.push_back([state] { state->MarkAllForOutput(); });
}

namespace
{
// Serves adding and changing alike, keyed by the light's guid. The light is copied into the
// command, so the caller's may go.
template<class Light>
void QueueLight(ManagerState* state, LightType type, const Light& light)
{
    state->m_Commands.push_back([state, type, light] {
        LightRecord& record = state->m_Lights[light.m_Guid];
        // Resets the record first, so that a guid reused for another light type keeps nothing of
        // the old one.
        record = LightRecord();
        record.m_Type = type;
        if constexpr (std::is_same_v<Light, DirectionalLight>)
            record.m_Directional = light;
        else if constexpr (std::is_same_v<Light, PointLight>)
            record.m_Point = light;
        else
            record.m_Spot = light;
        // Raised even for an unchanged light, and each rise makes the systems sum their direct
        // light again.
        ++state->m_LightsVersion;
    });
}
} // namespace

void BaseUpdateManager::EnqueueCommand(const UpdateLightCommandGeneric<DirectionalLight>& command)
{
    QueueLight(m_State, LIGHT_TYPE_DIRECTIONAL, command.m_Light);
}

void BaseUpdateManager::EnqueueCommand(const UpdateLightCommandGeneric<PointLight>& command)
{
    QueueLight(m_State, LIGHT_TYPE_POINT, command.m_Light);
}

void BaseUpdateManager::EnqueueCommand(const UpdateLightCommandGeneric<Spotlight>& command)
{
    QueueLight(m_State, LIGHT_TYPE_SPOT, command.m_Light);
}

void BaseUpdateManager::EnqueueRemoveLight(Geo::GeoGuid guid)
{
    ManagerState* state = m_State;
    state->m_Commands.push_back([state, guid] {
        if (state->m_Lights.erase(guid) != 0)
            ++state->m_LightsVersion;
    });
}

CpuUpdateManager::CpuUpdateManager(const UpdateManagerProperties& properties) : BaseUpdateManager(properties) {}

// Runs the commands, then the systems, then the probe sets, then the texture uploads. Commands
// finish before the tasks start, so the maps and the objects in the batches stay fixed while
// workers read them.
void CpuUpdateManager::Update()
{
    ManagerState& state = *m_State;
    state.ApplyCommands();
    if (state.m_Stopped)
        return;
    state.m_BatchSystems.clear();
    for (auto& entry : state.m_Systems)
        state.m_BatchSystems.push_back(entry.second);
    state.m_BatchProbeSets.clear();
    for (auto& entry : state.m_ProbeSets)
        state.m_BatchProbeSets.push_back(entry.second);
    // A scene without realtime GI data pays nothing a frame.
    if (state.m_BatchSystems.empty() && state.m_BatchProbeSets.empty())
        return;

    IThreadGroup* group = state.m_Properties.m_ThreadGroup;
    // One task per thread, as Run gets the array without a length. With no group, the single task
    // has count 1 and covers the whole batch.
    const int count = group ? std::max(1, group->GetNumThreads()) : 1;
    GeoVector<TaskProcessor> tasks;
    tasks.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        tasks[size_t(i)].m_Manager = &state;
        tasks[size_t(i)].m_Index = i;
        tasks[size_t(i)].m_Count = count;
    }
    // The phase lives in the manager because RunTask reads it from the workers. Probe sets read
    // exitance that systems write, so the phases must not overlap; this relies on Run returning
    // after its tasks are done.
    for (state.m_Phase = 0; state.m_Phase < 2; ++state.m_Phase)
    {
        // A phase with nothing to solve wakes no worker.
        if (state.m_Phase == 0 ? state.m_BatchSystems.empty() : state.m_BatchProbeSets.empty())
            continue;
        if (group)
            group->Run(tasks.data(), "EnlightenSolve");
        else
            tasks[0]();
    }
    // Uploads happen here, on the calling thread, once the tasks no longer write to the textures.
    for (BaseSystem* system : state.m_BatchSystems)
        system->UpdateGpuTexture();
}

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
    : CpuUpdateManager(properties)
{
    if (properties.m_ThreadGroup != nullptr)
        properties.m_ThreadGroup->Init();
}

// Runs before ~BaseUpdateManager, so the thread group is shut down before the systems and probe
// sets it worked on are released. The manager owns the group it was given.
MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    if (IThreadGroup* group = m_State->m_Properties.m_ThreadGroup)
    {
        group->Shutdown();
        group->Release();
        m_State->m_Properties.m_ThreadGroup = nullptr;
    }
}

// Null when the allocation fails. Destroy the result with Release, which matches the aligned
// allocation.
MultithreadCpuUpdateManager* MultithreadCpuUpdateManager::Create(const UpdateManagerProperties& properties)
{
    void* memory = Geo::AlignedMalloc(sizeof(MultithreadCpuUpdateManager), 16, "UpdateManager");
    return memory ? new (memory) MultithreadCpuUpdateManager(properties) : nullptr;
}

// m_Destination must stay valid until the command runs and hold three floats a point. Commands run
// ahead of the solve, so the copy shows the lighting of the previous update.
void BaseUpdateManager::EnqueueCommand(const CopyInputLightingBufferInfo& command)
{
    ManagerState* state = m_State;
    state->m_Commands.push_back([state, command] {
        if (command.m_Destination == nullptr)
            return;
        const size_t n3 = size_t(command.m_PointCount) * 3;
        // Zeroed first, so a missing system or one with another point count leaves black rather
        // than old data.
        std::fill(command.m_Destination, command.m_Destination + n3, 0.0f);
        auto it = state->m_Systems.find(command.m_SystemId);
        if (it == state->m_Systems.end())
            return;
        const SystemState& s = it->second->GetState();
        // The arrays stay empty until the system's first solve, and an m_PointCount that is too
        // large would read past their end.
        if (s.m_Direct.size() != n3 || s.m_Environment3.size() != n3 || s.m_Bounce.size() != n3)
            return;
        for (size_t k = 0; k < n3; ++k)
            command.m_Destination[k] = s.m_Direct[k] + s.m_Environment3[k] + s.m_Bounce[k];
    });
}

// Returns false and leaves point untouched on a null argument or an index out of range. The colour
// is black; GetInputWorkspaceLitDebugPoint fills it in.
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, EnlightenDebugPoint* point, int index)
{
    if (workspace == nullptr || point == nullptr || index < 0 || uint32_t(index) >= workspace->m_PointCount)
        return false;
    const InputPoint& source = workspace->m_Points[index];
    for (int c = 0; c < 3; ++c)
    {
        point->m_Position[c] = source.m_Position[c];
        point->m_Normal[c] = source.m_Normal[c];
        point->m_Colour[c] = 0.0f;
    }
    return true;
}

// inputLighting uses the layout that the CopyInputLightingBufferInfo command writes, three floats
// a point, so index 4 reads elements 12 to 14. The array must reach that far.
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, EnlightenDebugPoint* point, int index,
                                    const float* inputLighting)
{
    if (inputLighting == nullptr || !GetInputWorkspaceDebugPoint(workspace, point, index))
        return false;
    for (int c = 0; c < 3; ++c)
        point->m_Colour[c] = inputLighting[3 * size_t(index) + c];
    return true;
}
} // namespace Enlighten
