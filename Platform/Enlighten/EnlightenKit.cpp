/*
 * Defines the kit's interface with bodies that do no lighting work: readers and allocators return
 * null, queries return zero, false or an invalid id, and queued commands are dropped. Callers
 * therefore take their failure or empty paths from the first read onwards, and no state builds up
 * between calls. BaseSystem::Release is the exception, as it really destroys its object. Many of
 * these functions have the same signatures as those in EnlightenData.cpp and
 * EnlightenMaterials.cpp, so a program can link only one of the two sets.
 */
#include "Platform/Enlighten/Enlighten.h"

namespace Enlighten
{
// Completes the type for this file alone, which includes just the public header. No function here
// reads the field.
struct PrecomputedVisibilityData
{
    uint32_t m_Magic;
};
// This and the next two states are empty because the constructors below leave m_State null and no
// method follows it.
struct SystemState
{
};
struct ProbeSetState
{
};
struct ManagerState
{
};

void ConvertEndianPrecomputedVisibilityData(PrecomputedVisibilityData*, uint32_t) {}
// Null is the readers' failure result. The stream is not touched, so its position stays where the
// caller left it.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream&, uint32_t) { return nullptr; }
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream&, uint32_t) { return nullptr; }
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream&, uint32_t) { return nullptr; }
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream&, uint32_t) { return nullptr; }
// The delete functions have nothing to free, as the readers above never hand out a record.
void DeleteInputWorkspace(InputWorkspace*) {}
void DeleteRadSystemCore(RadSystemCore*) {}
void DeleteRadProbeSetCore(RadProbeSetCore*) {}
bool GetTextureSize(const RadSystemCore*, TextureType, int, int& width, int& height)
{
    // Both sizes are written even though the call fails, so a caller that ignores the result still
    // sees 0 × 0.
    width = height = 0;
    return false;
}

// The size functions return zero and the matching create functions null, whatever memory is
// passed; that memory is neither written nor kept.
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData*) { return 0; }
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData*, void*) { return nullptr; }
size_t CalcAlbedoBufferSize(const InputWorkspace*) { return 0; }
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace*, void*) { return nullptr; }
size_t CalcEmissiveBufferSize(const InputWorkspace*) { return 0; }
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace*, void*) { return nullptr; }
size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData*) { return 0; }
// False tells the caller that no texel was sampled; the workspace and the buffer keep their
// contents.
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace*, const ClusterAlbedoWorkspaceMaterialData*,
                                       const InputTexture<Rgba8Pixel>&, int, AlbedoBuffer*) { return false; }
bool InitialiseEmissiveBufferFromTextureFp16(DynamicMaterialWorkspace*, const ClusterAlbedoWorkspaceMaterialData*,
                                             const InputTexture<Geo::GeoFp16Texture::Pixel>&, int, EmissiveBuffer*) { return false; }
bool UpdateAlbedoBuffer(DynamicMaterialWorkspace*, const ClusterAlbedoWorkspaceMaterialData*, AlbedoBuffer*) { return false; }
bool UpdateEmissiveBuffer(DynamicMaterialWorkspace*, const ClusterAlbedoWorkspaceMaterialData*, EmissiveBuffer*) { return false; }
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace*, const ClusterAlbedoWorkspaceMaterialData*,
                                         Geo::GeoGuid, Geo::GeoGuid, Geo::GeoGuid, void*) { return false; }
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace*, const ClusterAlbedoWorkspaceMaterialData*, Geo::GeoGuid,
                               Geo::GeoGuid, Geo::GeoGuid, const float[4], void*) { return false; }

// The empty initialiser sets all kSize entries to zero.
const float InputLightFalloffTable::g_TableSampleIndices[kSize] = {};
// Zeroes the table, although Sample returns 0 for any input without reading it.
InputLightFalloffTable::InputLightFalloffTable() : m_Table() {}
float InputLightFalloffTable::Sample(float) const { return 0; }

void TaskProcessor::operator()() {}

// Deletes the object, so it must have come from new and must not be used after the call.
void BaseSystem::Release() { delete this; }
BaseSystem::~BaseSystem() {}
void BaseSystem::UpdateGpuTexture() {}
Geo::GeoGuid BaseSystem::GetId() const { return Geo::GeoGuid::Invalid(); }
const InputLightingBuffer* BaseSystem::GetInputLightingBuffer() const { return nullptr; }
int BaseSystem::GetSolutionSpaceCount() const { return 0; }
// Index 0 does not mean that a space exists: the count is 0 and GetSolutionSpace returns null, so
// test one of those before using the index.
int BaseSystem::GetSolutionSpaceIndex() const { return 0; }
BaseSystemSolutionSpace* BaseSystem::GetSolutionSpace(int) const { return nullptr; }
void BaseSystem::SetSystemSolutionSpace(BaseSystem*, BaseSystemSolutionSpace*) {}
void BaseSystem::SetEmissiveEnvironment(Geo::GeoGuid) {}
void BaseSystem::SetAlbedoData(SystemAlbedoData) {}
// Neither pointer is stored, so the system places no demand on how long the workspace or
// visibility data live.
BaseSystem::BaseSystem(const InputWorkspace*, const PrecomputedVisibilityData*) : m_State(nullptr) {}
CpuSystem::~CpuSystem() {}
CpuSystem::CpuSystem(const InputWorkspace* w, const PrecomputedVisibilityData* v) : BaseSystem(w, v) {}

BaseSystemSolutionSpace::~BaseSystemSolutionSpace() {}
bool BaseSystemSolutionSpace::AnyTextureUpdatesPending() const { return false; }
void BaseSystemSolutionSpace::UpdateGpuTextures() {}
// False for every output type, so code that waits for a space to become ready must be able to go
// on without it.
bool BaseSystemSolutionSpace::IsReadyForRendering(OutputTextureType) const { return false; }

// Unlike BaseSystem::Release this leaves the probe set alive.
void BaseProbeSet::Release() {}
Geo::GeoGuid BaseProbeSet::GetId() const { return Geo::GeoGuid::Invalid(); }
int32_t BaseProbeSet::GetUpdateMarker() const { return 0; }
void BaseProbeSet::SetEmissiveEnvironment(Geo::GeoGuid) {}
BaseProbeSet::~BaseProbeSet() {}

void BaseUpdateManager::Release() {}
BaseUpdateManager::~BaseUpdateManager() {}
void BaseUpdateManager::FlushCommands() {}
bool BaseUpdateManager::IsUpdateLimited() const { return false; }
void BaseUpdateManager::StopWorking() {}
// Null for any input, so the result must be tested before it is queued or used. The same goes for
// solution spaces and probe sets.
BaseSystem* BaseUpdateManager::AllocateSystem(const InputWorkspace*, const PrecomputedVisibilityData*, int) { return nullptr; }
BaseSystemSolutionSpace* BaseUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore*, IGpuTexture*, IGpuTexture*,
                                                                        IrradianceOutputFormat) { return nullptr; }
BaseProbeSet* BaseUpdateManager::AllocateProbeSet(const RadProbeSetCore*, bool, const float*, int, void*, size_t) { return nullptr; }
bool BaseUpdateManager::HasSystem(Geo::GeoGuid) const { return false; }
bool BaseUpdateManager::HasProbeSet(Geo::GeoGuid) const { return false; }
// False means the system was not taken: it is neither stored nor freed, and remains the caller's
// to release.
bool BaseUpdateManager::EnqueueAddSystem(BaseSystem*) { return false; }
void BaseUpdateManager::EnqueueRemoveSystem(Geo::GeoGuid, int) {}
void BaseUpdateManager::EnqueueReleaseSystemSolutionSpaces(BaseSystemSolutionSpace* const*, int) {}
bool BaseUpdateManager::EnqueueAddProbeSet(BaseProbeSet*) { return false; }
void BaseUpdateManager::EnqueueRemoveProbeSet(Geo::GeoGuid, int) {}
// The member function passed in is never called, in this overload or the two after it.
void BaseUpdateManager::EnqueueSetObjectParameter(Geo::GeoGuid, void (BaseSystem::*)(Geo::GeoGuid), Geo::GeoGuid) {}
void BaseUpdateManager::EnqueueSetObjectParameter(Geo::GeoGuid, void (BaseSystem::*)(SystemAlbedoData), SystemAlbedoData) {}
void BaseUpdateManager::EnqueueSetObjectParameter(Geo::GeoGuid, void (BaseProbeSet::*)(Geo::GeoGuid), Geo::GeoGuid) {}
void BaseUpdateManager::EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties&) {}
void BaseUpdateManager::EnqueueSetAllUpdateCounters(int32_t) {}
// The texel data is neither read nor copied, so the caller may free it as soon as this returns.
void BaseUpdateManager::EnqueueUpdateEmissiveEnvironment(Geo::GeoGuid, int, const float*) {}
void BaseUpdateManager::EnqueueRemoveEmissiveEnvironment(Geo::GeoGuid) {}
void BaseUpdateManager::EnqueueSetDoFullSolveNextFrame() {}
void BaseUpdateManager::EnqueueCommand(const UpdateLightCommandGeneric<DirectionalLight>&) {}
void BaseUpdateManager::EnqueueCommand(const UpdateLightCommandGeneric<PointLight>&) {}
void BaseUpdateManager::EnqueueCommand(const UpdateLightCommandGeneric<Spotlight>&) {}
void BaseUpdateManager::EnqueueRemoveLight(Geo::GeoGuid) {}
// The properties are not kept and the state stays null; the two derived managers only pass their
// properties on to here.
BaseUpdateManager::BaseUpdateManager(const UpdateManagerProperties&) : m_State(nullptr) {}
CpuSystem* BaseUpdateManager::AllocateSystemInternal(const InputWorkspace*, const PrecomputedVisibilityData*) { return nullptr; }

// There is never anything to apply, since the enqueue functions store no command.
void CpuUpdateManager::Update() {}
CpuUpdateManager::CpuUpdateManager(const UpdateManagerProperties& p) : BaseUpdateManager(p) {}
MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& p) : CpuUpdateManager(p) {}
MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager() {}
} // namespace Enlighten
