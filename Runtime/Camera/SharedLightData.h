#pragma once
// The render-side record of one light: what culling, shadow and lighting
// jobs read while the light component may change on the main thread. Shared
// by reference count; a light that changes it makes a private copy first
// (Light::UnshareLightData), so jobs holding the old one see it unchanged.
// Precalculation and transform updates on the main thread; jobs only read.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/TextureRef.h"
#include "Runtime/Graphics/RenderEventsContext.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

#include <atomic>
#include <cstdint>

class Texture;
class Transform;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightRenderMode : int32_t
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};

enum ShadowType : int32_t
{
    kShadowNone = 0,
    kShadowHard = 1,
    kShadowSoft = 2,
};

enum LightmapBakeType : int32_t
{
    kLightmapBakeMixed = 1,
    kLightmapBakeBaked = 2,
    kLightmapBakeRealtime = 4,
};

enum MixedLightingMode : int32_t
{
    kMixedLightingIndirectOnly = 0,
    kMixedLightingSubtractive = 1,
    kMixedLightingShadowmask = 2,
};

// A light in the form of a fixed-function vertex light.
struct GfxVertexLight
{
    Vector4f position;      // w 1 for spot and point lights; the forward axis with w 0 for directional ones
    Vector4f spotDirection; // spot lights: forward axis, w 0; others (1, 0, 0, 0)
    ColorRGBAf color;       // the final colour, in sRGB when the active colour space is gamma
    float range;
    float quadAtten;
    float spotAngle; // -1 for other types than spot
    LightType type;
};

struct SharedLightData
{
    // The realtime GI kit's falloff table, shared by count.
    struct VorlaInputLightFalloffTable
    {
        explicit VorlaInputLightFalloffTable(float* storage) : table(storage) {}
        virtual ~VorlaInputLightFalloffTable() = default;
        // Frees the storage (GI label) when the count drops below 1.
        virtual void Deallocate();
        void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
        void Release();

        std::atomic<int32_t> refCount{1};
        float* table;
    };

    // A counted handle on a falloff table; assigning retains the new one first.
    class FalloffTable
    {
    public:
        FalloffTable() = default;
        ~FalloffTable();
        FalloffTable(const FalloffTable&) = delete;
        FalloffTable& operator=(const FalloffTable&) = delete;

        void Assign(VorlaInputLightFalloffTable* table);
        // The GI runtime's default table when there is one; otherwise nothing.
        void Reset();
        const float* GetInputLightFalloffTable() const { return m_Table != nullptr ? m_Table->table : nullptr; }
        VorlaInputLightFalloffTable* Get() const { return m_Table; }

    private:
        VorlaInputLightFalloffTable* m_Table = nullptr;
    };

    explicit SharedLightData(MemLabelId label);
    // A private copy: every field, count 1, the falloff table retained.
    SharedLightData(SharedLightData& other);
    SharedLightData& operator=(const SharedLightData&) = delete;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Any thread; the last holder destroys the record under its own label.
    void Release();

    void UpdateTransform(const Transform& transform);
    void Precalc();
    void PrecalcLightColor(bool linearIntensity);
    int GetFinalShadowResolution() const;
    uint64_t GetLightmappingMaskForRuntime() const;
    // The reach used by culling: the area range for area lights.
    float GetEffectiveRange() const { return type == kLightArea ? areaRange : range; }
    Vector3f GetPosition() const { return localToWorld.GetPosition(); }
    Vector3f GetForward() const { return localToWorld.GetAxisZ(); }

    MemLabelId memLabel;
    std::atomic<int32_t> refCount;
    int32_t instanceID = 0;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    uint32_t cullingMask = 0xFFFFFFFFu;
    LightType type = kLightPoint;
    float intensity = 1.0f;
    float range = 10.0f;
    Vector2f areaSize = Vector2f(1, 1);
    float spotAngle = 30.0f;
    float cookieSize = 10.0f;
    float cotanHalfSpotAngle = 0.0f;
    float invCosHalfSpotAngle = 0.0f;
    LightRenderMode renderMode = kLightRenderModeAuto;
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    int32_t lightmapBakeType = kLightmapBakeRealtime;
    int32_t mixedLightingMode = kMixedLightingShadowmask;
    bool isBaked = false;
    bool hasCookie = false;
    bool drawHalo = false;
    PPtr<Texture> cookie;
    TextureRef cookieTexture;
    float colorTemperature = 6570.0f;
    bool useColorTemperature = false;
    ShadowType shadowType = kShadowNone;
    int32_t shadowResolution = -1;
    int32_t shadowCustomResolution = -1;
    float shadowStrength = 1.0f;
    float shadowBias = 0.05f;
    float shadowNormalBias = 0.4f;
    float shadowNearPlane = 0.2f;
    GfxVertexLight vertexLight = {};
    ColorRGBAf finalColor = ColorRGBAf(0, 0, 0, 0);
    float areaRange = 0.0f;
    RenderEventsContext renderEvents;
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
    float bounceIntensity = 1.0f;
    FalloffTable falloffTable;
};

// The light in vertex-light form; an unknown type logs "Unsupported light type".
void CalculateVertexLightData(const SharedLightData& light, GfxVertexLight& out);
