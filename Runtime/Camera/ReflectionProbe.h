#pragma once
// A reflection probe on a game object: the influence box, what its probe
// camera renders and which texture the probe table publishes. While added
// (enabled and active) the probe is in the reflection probe manager's list;
// its realtime renders are scheduled, run and presented there. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

class ProbeRenderer;
class RenderTexture;
class Texture;

class ReflectionProbe : public Behaviour
{
    VORLA_DECLARE_OBJECT(ReflectionProbe, Behaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(ReflectionProbe)
public:
    enum TimeSlicingMode
    {
        kAllFacesAtOnce = 0,
        kIndividualFaces = 1,
        kNoTimeSlicing = 2,
    };
    enum
    {
        kTypeCube = 0,
        kTypeCard = 1,
    };
    enum
    {
        kModeBaked = 0,
        kModeRealtime = 1,
        kModeCustom = 2,
    };
    enum
    {
        kRefreshOnAwake = 0,
        kRefreshEveryFrame = 1,
    };

    void Reset() override;
    // The main-thread half of destruction: the destructor may run on the
    // batch-delete thread, where neither the manager nor the texture may be touched.
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The render ID: the frame count when the render was scheduled. A pending
    // render answers its own ID to unforced requests.
    int ScheduleRender(TimeSlicingMode mode, PPtr<RenderTexture> target, bool force);
    // Copies the renderer's result into the target texture or the realtime texture.
    void UseRendererResult(ProbeRenderer& renderer);

    // Instance ID of the texture the table publishes, by mode; 0 for none.
    int32_t GetTexture() const;
    Vector3f GetGlobalCenter() const;
    Vector3f GetGlobalExtents() const;
    AABB GetGlobalAABB() const { return AABB(GetGlobalCenter(), GetGlobalExtents()); }
    Vector4f CalculateHDRDecodeValues() const;

    // The stored settings.
    int type = kTypeCube;
    int mode = kModeBaked;
    int refreshMode = kRefreshOnAwake;
    TimeSlicingMode timeSlicingMode = kAllFacesAtOnce;
    int resolution = 128;
    int16_t importance = 1;
    Vector3f boxSize;
    Vector3f boxOffset;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 100.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    int clearFlags = 1;
    ColorRGBAf backgroundColor;
    PPtr<Texture> bakedTexture;
    PPtr<Texture> customTexture;
    float intensity = 1.0f;
    float blendDistance = 1.0f;
    bool hdr = true;
    bool boxProjection = false;
    bool occlusionCulling = true;

    // Render state, not stored.
    bool renderPending = false;
    int lastPresentedFrame = -1;
    int renderID = -1;
    ptrdiff_t slot = -1;
    bool rendering = false;
    PPtr<RenderTexture> realtimeTexture; // owned; a handle, since the engine may destroy it first at shut-down
    ProbeRenderer* renderer = nullptr;
    PPtr<RenderTexture> targetTexture;
    bool realtimeTextureValid = false;
};

void RegisterClass_ReflectionProbe();
