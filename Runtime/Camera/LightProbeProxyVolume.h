#pragma once
// A box around its game object's hierarchy in which light probes are
// sampled on a grid and written into 3D textures, so a large renderer gets
// probe lighting that varies across it. While enabled it is in the proxy
// volume manager's list, which updates it once per frame. The stored form
// is ours. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/LightProbeProxyVolumeContext.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector3.h"

class Texture3D;

class LightProbeProxyVolume : public Behaviour
{
    VORLA_DECLARE_OBJECT(LightProbeProxyVolume, Behaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(LightProbeProxyVolume)
public:
    enum BoundingBoxMode : int32_t
    {
        kBoundsAutomaticLocal = 0,
        kBoundsAutomaticWorld = 1,
        kBoundsCustom = 2,
    };
    enum ResolutionMode : int32_t
    {
        kResolutionAutomatic = 0,
        kResolutionCustom = 1,
    };
    enum RefreshMode : int32_t
    {
        kRefreshAutomatic = 0,
        kRefreshEveryFrame = 1,
        kRefreshViaScripting = 2,
    };
    enum ProbePositionMode : int32_t
    {
        kProbePositionCellCorner = 0,
        kProbePositionCellCenter = 1,
    };
    enum
    {
        kMaxResolution = 32,
        kTextureCount = 4,
    };

    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // A custom box never set takes the local box of the hierarchy's renderers.
    void ValidateBoundingBoxSettings();
    // The local box; with probes at the cell corners the extents grow so the
    // first and last cells' centres fall on the box faces.
    AABB GetProbeAABB() const;
    // Local space in bounds modes 0 and 2; any other mode (a damaged stored
    // value too) works in world space like mode 1.
    bool IsLocalSpace() const
    {
        return m_BoundingBoxMode == kBoundsAutomaticLocal || m_BoundingBoxMode == kBoundsCustom;
    }
    // True when the volume works in its local space.
    bool GetLocalToWorldMatrix(Matrix4x4f& out) const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    void GetRenderData(LightProbeProxyVolumeSample& out) const;
    static bool HasHardwareSupport();

    // Settings.
    BoundingBoxMode m_BoundingBoxMode = kBoundsAutomaticLocal;
    ResolutionMode m_ResolutionMode = kResolutionAutomatic;
    RefreshMode m_RefreshMode = kRefreshAutomatic;
    uint32_t m_FixedResolution[3] = {1, 1, 1};
    float m_ProbeDensity = 1.0f;
    Vector3f m_CustomBoxSize;   // (+inf, +inf, +inf): never set
    Vector3f m_CustomBoxCenter; // local space
    ProbePositionMode m_ProbePositionMode = kProbePositionCellCorner;

    // What the manager's update writes.
    AABB m_LocalBox;
    AABB m_WorldBox;
    uint32_t m_Resolution[3] = {1, 1, 1};
    int16_t m_Handle = -1;
    bool m_NeedsBlend = false;
    PPtr<Texture3D> m_Textures[kTextureCount]; // 0, 1 combined pair; 2, 3 realtime pair
    uint32_t m_CurrentBuffer = 0;

    Texture3D* GetCombinedTexture(uint32_t buffer) const;
    Texture3D* GetRealtimeTexture(uint32_t buffer) const;
};

void RegisterClass_LightProbeProxyVolume();
