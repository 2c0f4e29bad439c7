#pragma once
// The realtime-GI kit stand-in. The engine loads the precomputed data objects
// from their files (the stream readers below), creates systems and probe sets
// through an update manager, queues lights, the sky environment, albedo and
// emission, and the manager's Update solves: each input point's irradiance
// from the lights and the environment, one bounce pass through the
// precomputed form factors per update, each output texel as its weighted
// points, each probe's L2 coefficients. File layouts: README ("Realtime GI
// data files").
//
// Threads: everything here is called on the engine's main thread except the
// interfaces the engine implements for the workers (IThreadGroup runs the
// tasks; the solver writes output through IGpuTextureUpdater pointers from
// the worker threads).

#include "Platform/Enlighten/GeoCore.h"

#include <cstddef>
#include <cstdint>

namespace Enlighten
{
// The solver flavour a data object was written for; it picks the platform
// extension of the "iws", "rsc" and "rpc" files.
enum eSolverType : int32_t
{
    eSolverReference = 0,
    eSolverSse = 1,
    eSolverReserved2 = 2,
    eSolverReserved3 = 3,
    eSolverReserved4 = 4,
    eSolverNeo = 5,
    eSolverDefault = -1,
};

// The first fields of every data object's main block.
struct DataBlockHeader
{
    uint32_t m_Magic;
    int32_t m_SolverType;
    Geo::GeoGuid m_Guid;
};

struct InputPoint
{
    float m_Position[3];
    // Unit length.
    float m_Normal[3];
    // Albedo used until albedo data arrives (linear RGB).
    float m_DefaultAlbedo[3];
};

// The sample points of a system ("iws"). m_Header.m_Guid is the system GUID.
struct InputWorkspace
{
    DataBlockHeader m_Header;
    uint32_t m_PointCount;
    int32_t m_AlbedoWidth;
    int32_t m_AlbedoHeight;
    InputPoint* m_Points;
};

// One block ("vis", after its 32-bit length): per input point the fraction of
// its hemisphere that sees the environment.
struct PrecomputedVisibilityData;
// Converts the block's numbers to this machine's byte order in place; false
// when the length does not hold the block it describes.
bool ConvertEndianPrecomputedVisibilityData(PrecomputedVisibilityData* data, uint32_t length);

struct FormFactorEntry
{
    uint32_t m_Point;
    // Form factor times visibility: irradiance at the row's point per unit
    // exitance of m_Point.
    float m_Weight;
};

struct TexelEntry
{
    uint32_t m_Point;
    float m_Weight;
};

// The radiosity core of a system ("rsc"): form factors, output layout.
// m_Header.m_Guid is the system GUID. Rows are compressed: the entries of
// point i lie in [m_FormFactorStart[i], m_FormFactorStart[i + 1]); texels
// likewise, texel t = y × m_OutputWidth + x.
struct RadSystemCore
{
    DataBlockHeader m_Header;
    uint32_t m_PointCount;
    int32_t m_OutputWidth;
    int32_t m_OutputHeight;
    int32_t m_AlbedoWidth;
    int32_t m_AlbedoHeight;
    uint32_t* m_FormFactorStart;
    FormFactorEntry* m_FormFactors;
    uint32_t* m_TexelStart;
    TexelEntry* m_TexelEntries;
    // Per form factor the unit direction from the row's point to m_Point
    // (three floats); null without the directionality section.
    float* m_FormFactorDirections;
};

struct PointMaterial
{
    uint32_t m_Material;
    // Texel of the system's albedo and emission images that feeds the point.
    int32_t m_TexelX;
    int32_t m_TexelY;
};

// Material of each input point ("caw"). The engine frees m_PointMaterials and
// m_MaterialGuids with Geo::AlignedFree, then the record.
struct ClusterAlbedoWorkspaceMaterialData
{
    uint32_t m_Magic;
    uint32_t m_PointCount;
    uint32_t m_MaterialCount;
    PointMaterial* m_PointMaterials;
    Geo::GeoGuid* m_MaterialGuids;
};

struct ProbeEntry
{
    uint32_t m_Point;
    // Solid angle the point covers seen from the probe.
    float m_SolidAngle;
    // Unit direction from the probe to the point.
    float m_Direction[3];
};

// A probe set ("rpc"). m_Header.m_Guid is the probe set GUID. Probe p sees the
// entries [m_EntryStart[p], m_EntryStart[p + 1]) and the environment
// weighted by m_EnvironmentVisibility[p].
struct RadProbeSetCore
{
    DataBlockHeader m_Header;
    uint32_t m_ProbeCount;
    Geo::GeoGuid m_SystemGuid;
    uint32_t* m_EntryStart;
    ProbeEntry* m_Entries;
    float* m_EnvironmentVisibility;
};

// Optional sections: readers skip the sections whose bit is not in the mask.
enum : uint32_t
{
    kSectionDebugPositions = 1,
    kSectionDirectionality = 4,
    kAllSections = 0xFFFFFFFFu,
};

// Null for a stream that does not hold the object; free with the Delete functions.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t sections);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t sections);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t sections);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, uint32_t sections);
void DeleteInputWorkspace(InputWorkspace* workspace);
void DeleteRadSystemCore(RadSystemCore* core);
void DeleteRadProbeSetCore(RadProbeSetCore* core);

enum TextureType
{
    ENLIGHTEN_ALBEDO_TEXTURE = 0,
    ENLIGHTEN_OUTPUT_TEXTURE = 1,
};
// The size of a system's albedo or output image; false without a core.
bool GetTextureSize(const RadSystemCore* core, TextureType type, int resolutionScale, int& width, int& height);

// ---- Materials ------------------------------------------------------------

struct DynamicMaterialWorkspace;
struct AlbedoBuffer;
struct EmissiveBuffer;
struct TransparencyBuffer;

// An image the engine hands over: row by row, m_RowPitch bytes per row.
template<class Pixel>
struct InputTexture
{
    const Pixel* m_Pixels;
    int m_Width;
    int m_Height;
    int m_RowPitch;
};
struct Rgba8Pixel
{
    uint8_t r, g, b, a;
};

// Sizes in bytes; the engine allocates 16-byte aligned blocks of them.
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData,
                                                         void* memory);
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory);
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory);
size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);

// Samples the images into the workspace (texel per point); sampling 1 is
// nearest texel. The buffers are written by UpdateAlbedoBuffer and
// UpdateEmissiveBuffer.
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                       const ClusterAlbedoWorkspaceMaterialData* materialData,
                                       const InputTexture<Rgba8Pixel>& texture, int sampling, AlbedoBuffer* buffer);
bool InitialiseEmissiveBufferFromTextureFp16(DynamicMaterialWorkspace* workspace,
                                             const ClusterAlbedoWorkspaceMaterialData* materialData,
                                             const InputTexture<Geo::GeoFp16Texture::Pixel>& texture, int sampling,
                                             EmissiveBuffer* buffer);
bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                        AlbedoBuffer* buffer);
bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                          EmissiveBuffer* buffer);
// Marks the material's points dynamic-emissive; the two other GUIDs are
// reserved (pass the invalid GUID).
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         Geo::GeoGuid materialGuid, Geo::GeoGuid reserved1, Geo::GeoGuid reserved2,
                                         void* lookupWorkspace);
// Linear RGB; alpha unused.
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace,
                               const ClusterAlbedoWorkspaceMaterialData* materialData, Geo::GeoGuid materialGuid,
                               Geo::GeoGuid reserved1, Geo::GeoGuid reserved2, const float colour[4],
                               void* lookupWorkspace);

// What BaseSystem::SetAlbedoData hands a system; the buffers must stay alive
// until the system is removed or gets other buffers (FlushCommands first).
struct SystemAlbedoData
{
    const AlbedoBuffer* m_AlbedoBuffer;
    const EmissiveBuffer* m_EmissiveBuffer;
    const TransparencyBuffer* m_TransparencyBuffer;
    bool m_ReplaceBuffers;
};

// ---- Lights -------------------------------------------------------------------

enum LightType : int32_t
{
    LIGHT_TYPE_SPOT = 0,
    LIGHT_TYPE_POINT = 1,
    LIGHT_TYPE_DIRECTIONAL = 2,
};

// Attenuation by normalised distance (distance / range): entries 2 to 14 are
// samples at g_TableSampleIndices, linearly interpolated; entry 15 applies
// beyond the range; entries 0 and 1 are reserved.
struct InputLightFalloffTable
{
    enum { kSize = 16 };
    static const float g_TableSampleIndices[kSize];
    float m_Table[kSize];

    InputLightFalloffTable();
    float Sample(float normalisedDistance) const;
};

struct InputLightBase
{
    int32_t m_Type;
    Geo::GeoGuid m_Guid;
    // Linear RGB irradiance of the light at full strength; alpha unused.
    float m_Intensity[4];
};

struct DirectionalLight : InputLightBase
{
    // The direction the light travels (x, y, z, 0).
    float m_Direction[4];
    int32_t m_Reserved = -1;
};

struct PointLight : InputLightBase
{
    float m_Position[4];
    float m_Radius;
    InputLightFalloffTable m_FalloffTable;
};

// Full intensity inside the inner cone, falling linearly in the cosine of the
// angle to zero at the outer cone.
struct Spotlight : InputLightBase
{
    float m_Position[4];
    float m_Direction[4];
    float m_Radius;
    // Full cone angles in radians.
    float m_OuterAngle;
    float m_InnerAngle;
    InputLightFalloffTable m_FalloffTable;
};

// Adds the light, or replaces the one with the same GUID.
template<class Light>
struct UpdateLightCommandGeneric
{
    explicit UpdateLightCommandGeneric(const Light& light) : m_Light(light) {}
    Light m_Light;
};

// ---- Output textures ---------------------------------------------------------

enum OutputTextureType
{
    ENLIGHTEN_OUTPUT_IRRADIANCE = 0,
    ENLIGHTEN_OUTPUT_DIRECTIONAL = 1,
    ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES = 2,
};

// Texture formats of output images.
enum TextureFormat : int32_t
{
    TextureFormat_RGBM = 3,
    TextureFormat_RGB9E5 = 11,
};

// Output formats of solution spaces and update managers.
enum IrradianceOutputFormat : int32_t
{
    IrradianceOutputFormatRgb9e5 = 5,
    IrradianceOutputFormatRgbm = 6,
};

struct TextureSubSection
{
    int m_X, m_Y, m_Width, m_Height;
};

class IGpuTextureUpdater
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTextureUpdater() {}
    // Where the solver writes the image; null: this output is skipped.
    virtual void* GetCpuAccessiblePointer(int mip) = 0;
    virtual int GetRowPitch() const = 0;
    virtual int GetSlicePitch() const = 0;
    virtual int GetNumMipLevels() const = 0;
    virtual void Update() = 0;
    virtual void Update(const TextureSubSection& section) = 0;
    virtual void UpdateOnWorkerThread() = 0;
    virtual void UpdateOnWorkerThread(const TextureSubSection& section) = 0;
    virtual bool IsFormat(TextureFormat format) const = 0;
};

class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTexture() {}
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

// ---- Threads -------------------------------------------------------------------

struct ManagerState;

// One slice of a solve: the systems and probe sets whose index modulo the
// task count is the task's index.
class TaskProcessor
{
public:
    void operator()();

private:
    friend class CpuUpdateManager;
    ManagerState* m_Manager = nullptr;
    int m_Index = 0;
    int m_Count = 1;
};

// Runs one batch of tasks, task i on worker i, and returns when all are done.
class IThreadGroup
{
public:
    virtual void Release() = 0;
    virtual ~IThreadGroup() {}
    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    virtual int GetNumThreads() const = 0;
    virtual void Run(TaskProcessor* tasks, const char* name) = 0;
};

// ---- Systems, solution spaces, probe sets ---------------------------------

// A system's input lighting: each point's irradiance from lights and the
// environment. Static once an update changed no point by more than the
// convergence threshold.
class InputLightingBuffer
{
public:
    bool IsStatic() const { return m_Static; }

private:
    friend struct ManagerState;
    bool m_Static = false;
};

class BaseSystemSolutionSpace;
struct SystemState;

class BaseSystem
{
public:
    virtual void Release();
    virtual ~BaseSystem();
    // Main thread, once per system during the manager's Update, after the
    // workers wrote their output.
    virtual void UpdateGpuTexture();

    Geo::GeoGuid GetId() const;
    const InputLightingBuffer* GetInputLightingBuffer() const;

    int GetSolutionSpaceCount() const;
    int GetSolutionSpaceIndex() const;
    BaseSystemSolutionSpace* GetSolutionSpace(int index) const;
    static void SetSystemSolutionSpace(BaseSystem* system, BaseSystemSolutionSpace* space);

    // Queued through EnqueueSetObjectParameter.
    void SetEmissiveEnvironment(Geo::GeoGuid environment);
    void SetAlbedoData(SystemAlbedoData data);

protected:
    BaseSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility);

private:
    friend struct ManagerState;
    friend class BaseUpdateManager;
    SystemState& GetState() { return *m_State; }
    SystemState* m_State;
};

class CpuSystem : public BaseSystem
{
public:
    ~CpuSystem() override;

protected:
    friend class BaseUpdateManager;
    CpuSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility);
};

class BaseSystemSolutionSpace
{
public:
    ~BaseSystemSolutionSpace();
    bool AnyTextureUpdatesPending() const;
    // Main thread: tells the texture updaters of the outputs written since the last call.
    void UpdateGpuTextures();
    bool IsReadyForRendering(OutputTextureType type) const;

    const RadSystemCore* GetCore() const { return m_Core; }
    IGpuTexture* GetTexture(OutputTextureType type) const { return m_Textures[type]; }
    IrradianceOutputFormat GetOutputFormat() const { return m_Format; }

private:
    friend class BaseUpdateManager;
    friend struct ManagerState;
    BaseSystemSolutionSpace() = default;
    const RadSystemCore* m_Core = nullptr;
    IGpuTexture* m_Textures[ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES] = {};
    IrradianceOutputFormat m_Format = IrradianceOutputFormatRgb9e5;
    bool m_Pending[ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES] = {};
    bool m_Ready[ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES] = {};
};

struct ProbeSetState;

class BaseProbeSet
{
public:
    void Release();
    Geo::GeoGuid GetId() const;
    // Raised each time the probe set's output was written.
    int32_t GetUpdateMarker() const;
    void SetEmissiveEnvironment(Geo::GeoGuid environment);

private:
    friend struct ManagerState;
    friend class BaseUpdateManager;
    ProbeSetState& GetState() { return *m_State; }
    BaseProbeSet() = default;
    ~BaseProbeSet();
    ProbeSetState* m_State = nullptr;
};

// ---- Inspection ---------------------------------------------------------------

// Linear RGB as the RGBM irradiance output stores it: the bytes r, g, b, a
// from the low end, decoded as 5 × a × rgb.
uint32_t EncodeRgbm(float r, float g, float b);

// One input point: where it lies and, lit, the irradiance it receives (linear RGB).
struct EnlightenDebugPoint
{
    float m_Position[3];
    float m_Normal[3];
    float m_Colour[3];
};

// A copy of a system's input lighting: three floats per input point (the
// irradiance from lights, sky and the last bounce) into m_Destination, which
// holds m_PointCount points; zeros when the system is unknown or not solved yet.
struct CopyInputLightingBufferInfo
{
    Geo::GeoGuid m_SystemId;
    float* m_Destination;
    uint32_t m_PointCount;
};

// False for an index outside the workspace; the colour is left black.
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, EnlightenDebugPoint* point, int index);
// The point with its lit colour from a copied input lighting buffer.
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, EnlightenDebugPoint* point, int index,
                                    const float* inputLighting);

// ---- The update manager -----------------------------------------------------

struct UpdateManagerProperties
{
    IrradianceOutputFormat m_IrradianceOutputFormat = IrradianceOutputFormatRgb9e5;
    int32_t m_ReservedA = 0;
    int32_t m_ReservedB = 1;
    // 0: irradiance only, 1: with directionality.
    int32_t m_DirectionalOutput = 0;
    int32_t m_ReservedC = 4;
    uint64_t m_ReservedMask = ~uint64_t(0);
    IThreadGroup* m_ThreadGroup = nullptr;
};

struct UpdateManagerWorkerProperties
{
    int32_t m_UpdateMode = 1;
    float m_IndirectOutputScale = 1.0f;
    float m_BounceScale = 0.9f;
    float m_TemporalCoherenceThreshold = 1.0f;
    float m_ReservedScale = 0.0625f;
    float m_DirectScale = 1.0f;
    int32_t m_Reserved = 0;
    uint8_t m_Flags = 0x3C;
};

// The manager queues commands and applies them at FlushCommands or at the
// start of Update, then solves on the thread group. Main thread only.
class BaseUpdateManager
{
public:
    // Destroys and frees with Geo::AlignedFree; commands still queued are applied first.
    virtual void Release();
    virtual ~BaseUpdateManager();
    virtual void Update() = 0;

    void FlushCommands();
    bool IsUpdateLimited() const;
    void StopWorking();

    // Null when the data are not of one system (counts or GUIDs differ).
    BaseSystem* AllocateSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility,
                               int reserved);
    // Null when the core is not the system's or a texture does not fit.
    BaseSystemSolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* irradiance,
                                                         IGpuTexture* directional, IrradianceOutputFormat format);
    // positions: probeCount four-float vectors. Output: 27 floats per probe
    // (nine L2 coefficients of red, then green, then blue) in outputSize bytes.
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, bool reserved, const float* positions,
                                   int shCoefficientCount, void* output, size_t outputSize);

    bool HasSystem(Geo::GeoGuid guid) const;
    bool HasProbeSet(Geo::GeoGuid guid) const;

    // False when a system or probe set with that GUID is present or queued.
    bool EnqueueAddSystem(BaseSystem* system);
    // The system and its solution spaces are destroyed when the command runs.
    void EnqueueRemoveSystem(Geo::GeoGuid guid, int removalMode);
    void EnqueueReleaseSystemSolutionSpaces(BaseSystemSolutionSpace* const* spaces, int count);
    bool EnqueueAddProbeSet(BaseProbeSet* probeSet);
    void EnqueueRemoveProbeSet(Geo::GeoGuid guid, int removalMode);
    void EnqueueSetObjectParameter(Geo::GeoGuid guid, void (BaseSystem::*setter)(Geo::GeoGuid), Geo::GeoGuid value);
    void EnqueueSetObjectParameter(Geo::GeoGuid guid, void (BaseSystem::*setter)(SystemAlbedoData),
                                   SystemAlbedoData value);
    void EnqueueSetObjectParameter(Geo::GeoGuid guid, void (BaseProbeSet::*setter)(Geo::GeoGuid),
                                   Geo::GeoGuid value);
    void EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    // −1: every system and probe set solves again from its current state.
    void EnqueueSetAllUpdateCounters(int32_t count);
    // resolution² texels per face, six faces (+x, −x, +y, −y, +z, −z), four
    // floats (linear RGB radiance, alpha unused) each; copied when applied.
    void EnqueueUpdateEmissiveEnvironment(Geo::GeoGuid guid, int resolution, const float* data);
    // Copies the system's current input lighting when the command runs.
    void EnqueueCommand(const CopyInputLightingBufferInfo& command);
    void EnqueueRemoveEmissiveEnvironment(Geo::GeoGuid guid);
    void EnqueueSetDoFullSolveNextFrame();
    void EnqueueCommand(const UpdateLightCommandGeneric<DirectionalLight>& command);
    void EnqueueCommand(const UpdateLightCommandGeneric<PointLight>& command);
    void EnqueueCommand(const UpdateLightCommandGeneric<Spotlight>& command);
    void EnqueueRemoveLight(Geo::GeoGuid guid);

protected:
    explicit BaseUpdateManager(const UpdateManagerProperties& properties);
    // Makes every system; a subclass may make its own CpuSystem subclass
    // (allocated with Geo::AlignedMalloc, freed by its Release).
    virtual CpuSystem* AllocateSystemInternal(const InputWorkspace* workspace,
                                              const PrecomputedVisibilityData* visibility);

    ManagerState* m_State;
};

class CpuUpdateManager : public BaseUpdateManager
{
public:
    // Applies the queued commands, solves one update on the thread group,
    // then calls UpdateGpuTexture on every system.
    void Update() override;

protected:
    explicit CpuUpdateManager(const UpdateManagerProperties& properties);
};

class MultithreadCpuUpdateManager : public CpuUpdateManager
{
public:
    // Takes ownership of the properties' thread group: Init now, Shutdown and
    // Release at destruction. Without a group the tasks run on the caller.
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    // Allocated with Geo::AlignedMalloc, as Release expects.
    static MultithreadCpuUpdateManager* Create(const UpdateManagerProperties& properties);
    ~MultithreadCpuUpdateManager() override;
};
} // namespace Enlighten
