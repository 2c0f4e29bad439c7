#pragma once
// The process's reflection probe table: one slot per enabled cube probe and
// the default sample that stands for the scene's default reflection. Cameras
// copy it into their per-cull snapshot; the render loops sample the copy.
// No probe component is registered in this player, so the live table has
// no slots and every renderer receives the default sample. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

class Texture;

// What one renderer samples: two probes and the weight of the first over
// the second. Zero-filled and without padding, so samples compare bytewise.
struct ReflectionSample
{
    struct Entry
    {
        AABB bounds; // grown around the renderer when box projection is on
        TextureID texture;
        Vector4f hdrDecodeValues;
        Vector3f probePosition;
        float boxProjection; // 1 or 0
    };

    ReflectionSample();
    bool operator==(const ReflectionSample& other) const;
    bool operator!=(const ReflectionSample& other) const { return !(*this == other); }

    Entry entries[2];
    float blend;
};
static_assert(sizeof(ReflectionSample::Entry) == 60 && sizeof(ReflectionSample) == 124, "samples compare bytewise");

class ReflectionProbesContext
{
public:
    struct ReflectionProbeCubeInfo
    {
        TextureID texture; // the built-in black cube when the probe has none
        Vector4f hdrDecodeValues;
        Vector3f boxOffset;
        float blendDistance;
        Matrix4x4f localToWorld; // its translation is the probe position
        int32_t importance;
        int32_t textureInstanceID; // 0 without texture
        bool boxProjection;
        int32_t probeInstanceID;
        bool visible; // per-cull copies overwrite it with the cull result
        uint64_t sceneCullMask;
    };

    explicit ReflectionProbesContext(MemLabelId label);
    // Bounds, cube infos and default sample; the label stays.
    void CopyFrom(const ReflectionProbesContext& other);
    size_t GetSlotCount() const { return probeBounds.size(); }

    dynamic_array<AABB> probeBounds; // by slot
    dynamic_array<ReflectionProbeCubeInfo> cubeInfos; // by slot
    MemLabelId memLabel;
    ReflectionSample defaultSample;
};

class ReflectionProbes
{
public:
    ReflectionProbes();

    // Made and dropped with the render settings' class steps.
    static void InitializeClass();
    static void CleanupClass();

    // The default reflection texture when it resolves, else the built-in
    // black cube (isBlackCube then true).
    Texture* GetDefaultTexture(bool& isBlackCube) const;
    void SetDefaultTexture(PPtr<Texture> texture, float intensity);
    ReflectionSample GenerateDefaultSample() const;
    // Once a frame after the off-screen cameras: rebuilds the table.
    void UpdateSampleData();
    const ReflectionProbesContext& GetContext() const { return m_Context; }

private:
    PPtr<Texture> m_DefaultTexture;
    float m_DefaultIntensity = 1.0f;
    ReflectionProbesContext m_Context;
};

// Null before the render settings' class start-up and after its clean-up.
ReflectionProbes* GetReflectionProbesPtr();

// Decode values of a texture's samples with an intensity; without a texture
// those of usage mode 0 in colour space 0.
Vector4f GetTextureDecodeValues(const Texture* texture, float intensity);
