/*
 * Turns one volume's settings, boxes and textures into the data that rendering samples. The boxes,
 * resolution and textures are written from outside by the manager's update; GetRenderData later
 * reads them, together with the transform, into a LightProbeProxyVolumeSample. Textures come in
 * two buffers, and m_CurrentBuffer picks the one read, so combined and realtime data stay paired.
 * The two matrix functions and GetProbeAABB must agree on bounds mode and custom centre, because a
 * sample carries results of both the box and the matrix side.
 */
#include "Runtime/Camera/LightProbeProxyVolume.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

#include <limits>

namespace
{
// Marks a custom box size that nobody has set. Infinity compares equal to itself, so an ordinary
// comparison finds the mark, which NaN would not allow.
const Vector3f kNeverSet(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::infinity());

// Requires a volume attached to a game object that has a Transform, since the result is
// dereferenced directly.
Transform& TransformOf(const LightProbeProxyVolume& volume)
{
    return *volume.GetGameObject().QueryComponent<Transform>();
}
} // namespace

LightProbeProxyVolume::LightProbeProxyVolume(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
    Reset();
}

LightProbeProxyVolume::~LightProbeProxyVolume()
{
    LightProbeProxyVolumeManager::FreeVolumeTextureSet(*this, 0);
    LightProbeProxyVolumeManager::FreeVolumeTextureSet(*this, 1);
}

// Restores settings and computed boxes but leaves m_Handle, m_Textures and m_CurrentBuffer alone,
// so the manager registration and texture references survive a reset.
void LightProbeProxyVolume::Reset()
{
    Super::Reset();
    m_BoundingBoxMode = kBoundsAutomaticLocal;
    m_ResolutionMode = kResolutionAutomatic;
    m_RefreshMode = kRefreshAutomatic;
    m_FixedResolution[0] = m_FixedResolution[1] = m_FixedResolution[2] = 1;
    m_ProbeDensity = 1.0f;
    m_CustomBoxSize = kNeverSet;
    m_CustomBoxCenter = Vector3f(0, 0, 0);
    m_ProbePositionMode = kProbePositionCellCorner;
    m_LocalBox = AABB::zero;
    m_WorldBox = AABB::zero;
    m_Resolution[0] = m_Resolution[1] = m_Resolution[2] = 1;
    m_NeedsBlend = false;
}

// The enums pass through int32_t locals so that the same code serves reading and writing. The
// casts back do no range check, so a stored mode can hold a value outside its enum.
template<class TransferFunction>
void LightProbeProxyVolume::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    int32_t boundsMode = m_BoundingBoxMode;
    transfer.Transfer(boundsMode, "m_BoundsMode");
    m_BoundingBoxMode = BoundingBoxMode(boundsMode);
    int32_t resolutionMode = m_ResolutionMode;
    transfer.Transfer(resolutionMode, "m_ResolutionMode");
    m_ResolutionMode = ResolutionMode(resolutionMode);
    int32_t refreshMode = m_RefreshMode;
    transfer.Transfer(refreshMode, "m_RefreshMode");
    m_RefreshMode = RefreshMode(refreshMode);
    transfer.Transfer(m_FixedResolution[0], "m_FixedResolutionX");
    transfer.Transfer(m_FixedResolution[1], "m_FixedResolutionY");
    transfer.Transfer(m_FixedResolution[2], "m_FixedResolutionZ");
    transfer.Transfer(m_ProbeDensity, "m_ProbeDensity");
    transfer.Transfer(m_CustomBoxSize, "m_CustomBoxSize");
    transfer.Transfer(m_CustomBoxCenter, "m_CustomBoxCenter");
    int32_t positionMode = m_ProbePositionMode;
    transfer.Transfer(positionMode, "m_ProbePositionMode");
    m_ProbePositionMode = ProbePositionMode(positionMode);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(LightProbeProxyVolume)
// Ours: an ID no stored class of the data uses.
VORLA_IMPLEMENT_REGISTER_CLASS(LightProbeProxyVolume, 1500000061, "", kNoClassCallbacks)

void LightProbeProxyVolume::AddToManager()
{
    GetLightProbeProxyVolumeManager().AddVolume(*this);
}

void LightProbeProxyVolume::RemoveFromManager()
{
    GetLightProbeProxyVolumeManager().RemoveVolume(*this);
    // With -1 a renderer that finds this volume gets no sample index, and the lookup falls back to
    // the default sample.
    m_Handle = -1;
}

// Only the lowest bit of buffer counts: buffer 3 reads slot 1 here and slot 3 in
// GetRealtimeTexture. Callers must handle null.
Texture3D* LightProbeProxyVolume::GetCombinedTexture(uint32_t buffer) const
{
    return static_cast<Texture3D*>(Object::IDToPointer(m_Textures[buffer & 1].GetInstanceID()));
}

Texture3D* LightProbeProxyVolume::GetRealtimeTexture(uint32_t buffer) const
{
    return static_cast<Texture3D*>(Object::IDToPointer(m_Textures[2 + (buffer & 1)].GetInstanceID()));
}

void LightProbeProxyVolume::ValidateBoundingBoxSettings()
{
    // Acts only in custom mode with the size still at the mark. Once a finite size is written,
    // later calls leave it alone, even if the hierarchy changes.
    if (m_BoundingBoxMode != kBoundsCustom || m_CustomBoxSize != kNeverSet)
        return;
    const Transform& transform = TransformOf(*this);
    MinMaxAABB box;
    LightProbeProxyVolumeUtils::ComputeLocalAABBOnHierarchy(transform.GetWorldToLocalMatrix(), transform, box);
    m_CustomBoxSize = box.m_Max - box.m_Min;
    m_CustomBoxCenter = (box.m_Min + box.m_Max) * 0.5f;
}

AABB LightProbeProxyVolume::GetProbeAABB() const
{
    AABB box = m_LocalBox;
    if (m_ProbePositionMode != kProbePositionCellCorner)
        return box;
    float* extents[3] = {&box.m_Extent.x, &box.m_Extent.y, &box.m_Extent.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        // With 4 cells and an extent of 3, the factor 4/3 gives 4: cells are 2 wide and the first
        // centre lies at -4 + 1 = -3, the old face. A single cell divides by 1 instead of 0 and
        // keeps its extent.
        const float n = float(m_Resolution[axis]);
        *extents[axis] *= n / (m_Resolution[axis] > 1 ? n - 1.0f : 1.0f);
    }
    return box;
}

bool LightProbeProxyVolume::GetLocalToWorldMatrix(Matrix4x4f& out) const
{
    if (!IsLocalSpace())
    {
        out.SetIdentity();
        return false;
    }
    out = TransformOf(*this).GetLocalToWorldMatrix();
    if (m_BoundingBoxMode == kBoundsCustom)
    {
        Matrix4x4f translate;
        translate.SetTranslate(m_CustomBoxCenter);
        // The translation goes on the right so the centre offset applies in local space, before
        // the object's rotation and scale.
        out *= translate;
    }
    return true;
}

Matrix4x4f LightProbeProxyVolume::GetWorldToLocalMatrix() const
{
    const Matrix4x4f worldToLocal = TransformOf(*this).GetWorldToLocalMatrix();
    if (m_BoundingBoxMode != kBoundsCustom)
        return worldToLocal;
    Matrix4x4f translate;
    translate.SetTranslate(-m_CustomBoxCenter);
    // Undoes GetLocalToWorldMatrix in custom mode, in reverse order. For an unrotated, unscaled
    // object at x = 10 with centre x = 1, world x = 11 becomes 1, then 0.
    translate *= worldToLocal;
    return translate;
}

void LightProbeProxyVolume::GetRenderData(LightProbeProxyVolumeSample& out) const
{
    const Texture3D* combined = GetCombinedTexture(m_CurrentBuffer);
    // Without a combined texture the whole sample becomes the default. A missing realtime texture
    // alone only gets the default 3D texture, and the rest stays in use.
    if (combined == nullptr)
    {
        out.Invalidate();
        return;
    }
    const Texture3D* realtime = GetRealtimeTexture(m_CurrentBuffer);
    out.combinedTexture = combined->GetTextureID();
    out.realtimeTexture = realtime != nullptr ? realtime->GetTextureID() : builtintex::GetDefaultTexture(kTexDim3D);
    out.texelSizeX = combined->GetTexelSize().x;
    out.probeBox = GetProbeAABB();
    out.localSpace = IsLocalSpace();
    out.worldToLocal = GetWorldToLocalMatrix();
}

bool LightProbeProxyVolume::HasHardwareSupport()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return false;
    // A renderer value not listed here counts as unsupported, so a new one must be added before
    // volumes work on it.
    switch (int(device->GetRenderer()))
    {
        case 2: case 13: case 14: case 16: case 17: case 18: case 21: case 23:
            break;
        default:
            return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    // One of the two float formats is enough, but 3D textures are required.
    return caps.has3DTextures &&
           (caps.supportsTextureFormat[kTexFormatARGBFloat] || caps.supportsTextureFormat[kTexFormatRGBAFloat]);
}
