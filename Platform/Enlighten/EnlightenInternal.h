#pragma once
// The kit's own state behind the public records: containers over the kit
// allocator, the solver's per-system and per-probe-set arrays, the manager's
// command queue and object sets.

#include "Platform/Enlighten/Enlighten.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace Enlighten
{
template<class T>
struct GeoAllocator
{
    typedef T value_type;
    GeoAllocator() = default;
    template<class U>
    GeoAllocator(const GeoAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        void* block = Geo::AlignedMalloc(n * sizeof(T), alignof(T) < 16 ? 16 : alignof(T), "Enlighten");
        // The kit has no way to report a failed container growth: out of memory is fatal here.
        if (block == nullptr)
            std::abort();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { Geo::AlignedFree(block); }
    template<class U>
    bool operator==(const GeoAllocator<U>&) const
    {
        return true;
    }
};
template<class T>
using GeoVector = std::vector<T, GeoAllocator<T>>;
template<class K, class V>
using GeoMap = std::map<K, V, std::less<K>, GeoAllocator<std::pair<const K, V>>>;

constexpr uint32_t kInputWorkspaceMagic = 0x31535749u; // "IWS1"
constexpr uint32_t kVisibilityMagic = 0x31534956u;     // "VIS1"
constexpr uint32_t kSystemCoreMagic = 0x31435352u;     // "RSC1"
constexpr uint32_t kMaterialDataMagic = 0x31574143u;   // "CAW1"
constexpr uint32_t kProbeSetCoreMagic = 0x31435052u;   // "RPC1"
constexpr int kMaxImageEdge = 4096;

struct PrecomputedVisibilityData
{
    uint32_t m_Magic;
    uint32_t m_PointCount;
    // m_PointCount floats follow.
    const float* GetEnvironmentVisibility() const { return reinterpret_cast<const float*>(this + 1); }
};

struct Rgb
{
    float r = 0, g = 0, b = 0;
};

// Per material: dynamic emission replaces the emission image's texels.
struct DynamicMaterialWorkspace
{
    uint32_t m_PointCount;
    uint32_t m_MaterialCount;
    float* m_Albedo;       // four floats per point
    float* m_Emission;     // four floats per point
    uint8_t* m_Dynamic;    // per material
    float* m_DynamicColour; // four floats per material
};
struct AlbedoBuffer
{
    uint32_t m_PointCount;
    uint32_t m_Pad[3];
    float* Values() { return reinterpret_cast<float*>(this + 1); }
    const float* Values() const { return reinterpret_cast<const float*>(this + 1); }
};
struct EmissiveBuffer
{
    uint32_t m_PointCount;
    uint32_t m_Pad[3];
    float* Values() { return reinterpret_cast<float*>(this + 1); }
    const float* Values() const { return reinterpret_cast<const float*>(this + 1); }
};

struct SystemState
{
    Geo::GeoGuid m_Guid;
    const InputWorkspace* m_Workspace = nullptr;
    const PrecomputedVisibilityData* m_Visibility = nullptr;
    GeoVector<BaseSystemSolutionSpace*> m_Spaces;
    int m_SpaceIndex = -1;
    InputLightingBuffer m_InputLighting;
    Geo::GeoGuid m_Environment = Geo::GeoGuid::Invalid();
    SystemAlbedoData m_AlbedoData = {};
    bool m_HasAlbedoData = false;

    // Three floats per point. m_Bounce is the last bounce pass, m_Exitance
    // what each point sends on (albedo × irradiance + emission).
    GeoVector<float> m_Direct;
    GeoVector<float> m_Environment3;
    GeoVector<float> m_EnvironmentDirection;
    GeoVector<float> m_Bounce;
    GeoVector<float> m_Exitance;
    GeoVector<float> m_BounceDirection;
    GeoVector<float> m_NextBounce;
    uint64_t m_LightsVersion = ~uint64_t(0);
    uint64_t m_EnvironmentVersion = ~uint64_t(0);
    bool m_OutputWritten = false;
    bool m_ForceOutput = true;
};

struct ProbeSetState
{
    const RadProbeSetCore* m_Core = nullptr;
    float* m_Output = nullptr;
    Geo::GeoGuid m_Environment = Geo::GeoGuid::Invalid();
    int32_t m_UpdateMarker = 0;
};

struct EnvironmentData
{
    int m_Resolution = 0;
    // Per cube texel: unit direction (three floats), solid angle, radiance (three floats).
    GeoVector<float> m_Texels;
    // The radiance's L2 projection, 27 floats (nine per channel).
    float m_Sh[27] = {};
    uint64_t m_Version = 0;
};

struct LightRecord
{
    LightType m_Type;
    DirectionalLight m_Directional;
    PointLight m_Point;
    Spotlight m_Spot;
};

struct ManagerState
{
    UpdateManagerProperties m_Properties;
    UpdateManagerWorkerProperties m_Worker;
    GeoVector<std::function<void()>> m_Commands;
    GeoMap<Geo::GeoGuid, BaseSystem*> m_Systems;
    GeoMap<Geo::GeoGuid, BaseProbeSet*> m_ProbeSets;
    // Present once their add command is queued and until their remove command is.
    GeoMap<Geo::GeoGuid, bool> m_KnownSystems;
    GeoMap<Geo::GeoGuid, bool> m_KnownProbeSets;
    GeoMap<Geo::GeoGuid, LightRecord> m_Lights;
    GeoMap<Geo::GeoGuid, EnvironmentData> m_Environments;
    uint64_t m_LightsVersion = 0;
    uint64_t m_EnvironmentCounter = 0;
    bool m_Stopped = false;
    // The batch the workers run: systems first, then probe sets, which read
    // the systems' exitance.
    GeoVector<BaseSystem*> m_BatchSystems;
    GeoVector<BaseProbeSet*> m_BatchProbeSets;
    int m_Phase = 0;

    void ApplyCommands();
    // resolution² × 6 texels of four floats.
    void SetEnvironment(Geo::GeoGuid guid, int resolution, const float* data);
    void MarkAllForOutput();
    void SolveSystem(BaseSystem& system);
    void SolveProbeSet(BaseProbeSet& probeSet);
    void RunTask(int index, int count);
    const EnvironmentData* FindEnvironment(Geo::GeoGuid guid) const;
    static void SetStatic(InputLightingBuffer& buffer, bool isStatic) { buffer.m_Static = isStatic; }
};

// Destroys a solution space and the textures it was given.
void DestroySolutionSpace(BaseSystemSolutionSpace* space);
// Encodes linear RGB for the output image formats.
uint32_t EncodeRgb9e5(float r, float g, float b);
} // namespace Enlighten
