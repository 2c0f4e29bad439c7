/*
 * Keeps a reflection probe's settings and drives its realtime render from request to published
 * texture. ScheduleRender turns a request into jobs for the probe manager, and UseRendererResult
 * copies the finished cube into the caller's target or the probe's own texture and clears the
 * pending mark. GetTexture then picks what to publish from the mode and that state. renderPending
 * links the two ends: while it is set, unforced requests are answered with the ID of the render
 * under way.
 */
#include "Runtime/Camera/ReflectionProbe.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BitField.h"
#include "Runtime/Camera/CubemapGPUUtility.h"
#include "Runtime/Camera/ProbeRenderer.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>

namespace
{
// Answers 0 when there is no time manager, so render IDs then stay at 0.
int CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}
} // namespace

ReflectionProbe::ReflectionProbe(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

ReflectionProbe::~ReflectionProbe()
{
}

// The probe leaves the manager first, so the manager no longer lists it when its texture is
// destroyed. The handle is resolved again here, and a texture that is already gone is skipped.
void ReflectionProbe::MainThreadCleanup()
{
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->RemoveProbe(*this);
    if (RenderTexture* texture = realtimeTexture)
        DestroySingleObject(texture);
    realtimeTexture = PPtr<RenderTexture>();
    Super::MainThreadCleanup();
}

// Restores the stored settings only. Render state such as renderPending, slot and realtimeTexture
// is untouched, so a reset does not cancel a render.
void ReflectionProbe::Reset()
{
    Super::Reset();
    type = kTypeCube;
    mode = kModeBaked;
    refreshMode = kRefreshOnAwake;
    timeSlicingMode = kAllFacesAtOnce;
    resolution = 128;
    importance = 1;
    boxSize = Vector3f(10, 10, 10);
    boxOffset = Vector3f(0, 0, 0);
    nearClip = 0.3f;
    farClip = 1000.0f;
    shadowDistance = 100.0f;
    cullingMask = 0xFFFFFFFFu;
    clearFlags = 1;
    backgroundColor = ColorRGBAf(0.192157f, 0.301961f, 0.474510f, 0.0f);
    bakedTexture = PPtr<Texture>();
    customTexture = PPtr<Texture>();
    intensity = 1.0f;
    blendDistance = 1.0f;
    hdr = true;
    boxProjection = false;
    occlusionCulling = true;
}

template<class TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(type, "m_Type");
    transfer.Transfer(mode, "m_Mode");
    transfer.Transfer(refreshMode, "m_RefreshMode");
    // The enum goes through a fixed 32-bit integer, which gives the stored form a known width; the
    // cast back brings a read value into the member.
    int32_t slicing = timeSlicingMode;
    transfer.Transfer(slicing, "m_TimeSlicingMode");
    timeSlicingMode = TimeSlicingMode(slicing);
    transfer.Transfer(resolution, "m_Resolution");
    transfer.Transfer(importance, "m_Importance");
    // importance is 16 bits wide, so the stream is realigned before the vectors that follow.
    transfer.Align();
    transfer.Transfer(boxSize, "m_BoxSize");
    transfer.Transfer(boxOffset, "m_BoxOffset");
    transfer.Transfer(nearClip, "m_NearClip");
    transfer.Transfer(farClip, "m_FarClip");
    transfer.Transfer(shadowDistance, "m_ShadowDistance");
    BitField mask;
    mask.m_Bits = cullingMask;
    transfer.Transfer(mask, "m_CullingMask");
    cullingMask = mask.m_Bits;
    transfer.Transfer(clearFlags, "m_ClearFlags");
    transfer.Transfer(backgroundColor, "m_BackGroundColor");
    transfer.Transfer(bakedTexture, "m_BakedTexture");
    transfer.Transfer(customTexture, "m_CustomBakedTexture");
    transfer.Transfer(intensity, "m_IntensityMultiplier");
    transfer.Transfer(blendDistance, "m_BlendDistance");
    transfer.Transfer(hdr, "m_HDR");
    transfer.Transfer(boxProjection, "m_BoxProjection");
    transfer.Transfer(occlusionCulling, "m_UseOcclusionCulling");
    transfer.Align();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(ReflectionProbe)
// Ours: an ID no stored class of the data uses.
VORLA_IMPLEMENT_REGISTER_CLASS(ReflectionProbe, 1500000540, "", kNoClassCallbacks)

void ReflectionProbe::AddToManager()
{
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->AddProbe(*this);
}

void ReflectionProbe::RemoveFromManager()
{
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->RemoveProbe(*this);
}

// Returns the frame in which the answering render was scheduled, so two renders scheduled in one
// frame share an ID. For a disabled probe it is the last ID, or -1 if there has been none.
int ReflectionProbe::ScheduleRender(TimeSlicingMode slicing, PPtr<RenderTexture> target, bool force)
{
    ReflectionProbes* probes = GetReflectionProbesPtr();
    if (probes == nullptr || !probes->IsEnabled(*this))
    {
        // Marking a render pending here would make every later request answer
        // a render that never runs.
        WarningStringObject("Attempting to update a disabled Reflection Probe. Action will be ignored.", GetInstanceID());
        return renderID;
    }
    // The pending render keeps its own target and slicing; those passed with this request are
    // dropped.
    if (renderPending && !force)
        return renderID;
    renderPending = false;
    // A forced request starts over: the renderer of the abandoned render goes back to the pool.
    if (renderer != nullptr)
        probes->ReleaseRenderer(*this);
    targetTexture = target;
    rendering = true;
    switch (slicing)
    {
        // Eight jobs in all: one for each face with masks 1, 2, 4, 8, 16 and 32, then the two blur
        // steps over mask 63, which is all six faces together. The blurs must come after the faces
        // they read.
        case kIndividualFaces:
            for (uint32_t face = 0; face < 6; ++face)
                probes->Schedule(ReflectionProbeJob::kRenderFaces, *this, 1u << face);
            probes->Schedule(ReflectionProbeJob::kBlurFaces, *this, 63);
            probes->Schedule(ReflectionProbeJob::kBlurMipsAndPresent, *this, 63);
            renderPending = true;
            break;
        // No pending mark is set here, so a later unforced request schedules a new render instead
        // of being answered with this ID.
        case kNoTimeSlicing:
            probes->Schedule(ReflectionProbeJob::kRenderWhole, *this, 63);
            break;
        // All faces render in one job, while the blur steps remain separate jobs: three in total.
        default:
            probes->Schedule(ReflectionProbeJob::kRenderFaces, *this, 63);
            probes->Schedule(ReflectionProbeJob::kBlurFaces, *this, 63);
            probes->Schedule(ReflectionProbeJob::kBlurMipsAndPresent, *this, 63);
            renderPending = true;
            break;
    }
    renderID = CurrentFrame();
    return renderID;
}

// Presents the result and ends the pending state. Passing the primary texture as both sources
// makes the blend a plain copy into the destination.
void ReflectionProbe::UseRendererResult(ProbeRenderer& result)
{
    RenderTexture* primary = result.primary;
    if (RenderTexture* target = targetTexture)
    {
        CubemapGPUBlend(primary, primary, 1.0f, target);
        // GetTexture prefers the target in realtime mode, so the probe's own texture has no
        // further use once a target is in place.
        if (RenderTexture* texture = realtimeTexture)
            DestroySingleObject(texture);
        realtimeTexture = PPtr<RenderTexture>();
    }
    else
    {
        // The probe's own texture is allocated when a result first needs it and reused by later
        // ones.
        RenderTexture* texture = realtimeTexture;
        if (texture == nullptr)
            if (ReflectionProbes* probes = GetReflectionProbesPtr())
                realtimeTexture = texture = probes->AllocateRenderTexture(*this, ReflectionProbes::IsSmoothnessSupported());
        CubemapGPUBlend(primary, primary, 1.0f, texture);
    }
    realtimeTextureValid = true;
    renderPending = false;
    lastPresentedFrame = CurrentFrame();
}

// In realtime mode the order is the caller's target, then the probe's own texture, then the baked
// one. The target is published as soon as it is set, even before a render has reached it.
int32_t ReflectionProbe::GetTexture() const
{
    switch (mode)
    {
        case kModeCustom:
            return customTexture.GetInstanceID();
        case kModeRealtime:
            if (RenderTexture* target = targetTexture)
                return target->GetInstanceID();
            // The validity flag alone is not enough: it is also set after presenting to a target,
            // when realtimeTexture has been cleared.
            if (const RenderTexture* texture = realtimeTexture; texture != nullptr && realtimeTextureValid)
                return texture->GetInstanceID();
            return bakedTexture.GetInstanceID();
        case kModeBaked:
            return bakedTexture.GetInstanceID();
        default:
            ErrorString(Format("Unknown probe mode: %d", mode).c_str());
            return 0;
    }
}

// The offset is added in world axes, so the transform's rotation and scale do not move the box.
// Without a transform the centre is the offset itself.
Vector3f ReflectionProbe::GetGlobalCenter() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    return (transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0)) + boxOffset;
}

// Half the size on each axis, made positive so that a negative size still gives a valid box: -10
// gives 5.
Vector3f ReflectionProbe::GetGlobalExtents() const
{
    return Vector3f(std::fabs(boxSize.x * 0.5f), std::fabs(boxSize.y * 0.5f), std::fabs(boxSize.z * 0.5f));
}

// Decodes for the texture GetTexture currently picks, so the values must be computed again when
// that choice or the intensity changes.
Vector4f ReflectionProbe::CalculateHDRDecodeValues() const
{
    const Texture* texture = dynamic_instanceID_cast<Texture>(GetTexture());
    return GetTextureDecodeValues(texture, intensity);
}
