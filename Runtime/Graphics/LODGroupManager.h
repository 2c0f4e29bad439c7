#pragma once
// One compact descriptor per LOD group and, per camera, one byte per group
// with its visible levels as bits plus one fade value, recomputed at most
// once a millisecond. Culling tests a renderer's level membership against
// its group's byte. Descriptor 0 is reserved. Main thread; the culling jobs
// only read the per-camera arrays.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/LODParameters.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

struct CoreCameraValues;

enum
{
    kMaximumLODLevels = 8,
};

enum LODFadeMode
{
    kLODFadeNone = 0,
    kLODFadeCrossFade = 1,
    kLODFadeSpeedTree = 2,
};

// What a LOD group tells the manager about itself.
struct LODGroupRecord
{
    struct LOD
    {
        float screenRelativeHeight;
        float fadeTransitionWidth;
        int rendererCount;
        // Its only renderer is a billboard renderer (tree-style fading).
        bool onlyBillboardRenderer;
    };
    int32_t instanceID = 0;
    int fadeMode = kLODFadeNone;
    bool animateCrossFading = false;
    int lodCount = 0;
    LOD lods[kMaximumLODLevels] = {};
};

class LODGroupManager
{
public:
    enum : uint32_t
    {
        kLODFadeSpeedTreeData = 0x80000000u,
        kLODFadeAnimatedFirst = 0x80000001u,
        kLODFadeAnimatedLater = 0x80000003u,
    };

    struct LODGroupDesc
    {
        Vector3f worldReferencePoint = Vector3f(0, 0, 0);
        float worldSize = 0.0f;
        float maxDistance = 0.0f;
        uint32_t lodCount = 0;
        float lodDistances[kMaximumLODLevels] = {};
        uint32_t lodFadeData[kMaximumLODLevels] = {};
        const LODGroupRecord* lodGroup = nullptr;
        uint8_t forcedMask = 0;
    };

    struct CameraLODData
    {
        int32_t cameraID = 0;
        double lastUpdateTime = -1.0;
        dynamic_array<uint8_t> masks;
        dynamic_array<float> fades;
    };

    explicit LODGroupManager(MemLabelId label);
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    // The global manager at index 0, then the terrain module's (none here).
    static void CollectAllLODGroupManagers(const CoreCameraValues& values, dynamic_array<LODGroupManager*>& out, bool skipExtra);
    static void UpdateLODGroupComponents();

    // A new descriptor index (from 1).
    uint32_t AddLODGroup();
    size_t GetLODGroupCount() const { return m_Groups.size(); }
    void UpdateLODGroupParameters(uint32_t index, const LODGroupRecord& group, const Vector3f& worldReferencePoint,
                                  float worldSize);
    const LODGroupDesc& GetDesc(uint32_t index) const { return m_Groups[index]; }
    void SetForcedMask(uint32_t index, uint8_t mask) { m_Groups[index].forcedMask = mask; }

    LODDataArray CalculateLODDataArray(int32_t cameraID, const LODParameters& parameters, float deltaTime);
    // The camera's arrays grow to the descriptor count (new entries 0) first.
    void CalculateLODMasks(const LODParameters& parameters, float deltaTime, dynamic_array<uint8_t>& masks,
                           dynamic_array<float>& fades) const;
    static void CalculateLODMask(const LODGroupDesc& desc, uint32_t startLevel, uint8_t startBit, uint8_t& mask,
                                 float& fade, float distance, float fadeStep);
    static bool CalculateAnimatedCrossFade(uint32_t fadeData, uint8_t levelBit, uint8_t& mask, float& fade, float fadeStep);
    // The renderer's fade from its group's mask and fade and its own level membership.
    static float CalculateLODFade(uint8_t groupMask, uint8_t rendererMask, float groupFade);

    void GarbageCollectCameraLODData();
    void DestroyCameraLODData(int32_t cameraID);
    size_t GetCameraLODDataCount() const { return m_CameraData.size(); }

    float lodBias = 1.0f;
    uint32_t maximumLODLevel = 0;
    float crossFadeAnimationDuration = 0.5f;

private:
    uint32_t m_ManagerID;
    MemLabelId m_Label;
    dynamic_array<LODGroupDesc> m_Groups;
    dynamic_array<CameraLODData*> m_CameraData;
};

LODGroupManager* GetLODGroupManagerPtr();
LODGroupManager& GetLODGroupManager();
