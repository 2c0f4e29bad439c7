#include "Runtime/Camera/RenderLoops/ImageFilters.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr const char* kTempName = "ImageEffects Temp";

bool SameFilter(const ImageFilter& a, const ImageFilter& b)
{
    return a.component == b.component && a.renderFunc == b.renderFunc;
}

CameraStackRenderingState* CurrentStackState()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
}

RenderTexture* NameTemporary(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    texture->SetName(kTempName);
    texture->CorrectVerticalTexelSize(true);
    return texture;
}

int SliceFor(RenderTexture* texture)
{
    return texture != nullptr && texture->GetDimension() == kTexDim2DArray ? -1 : 0;
}

// The temporary a filter writes: like `like` (dynamic scale dropped for a
// filter after the upscale, sRGB when asked), or sized by the camera.
RenderTexture* NextTemporary(RenderTexture* like, const ImageFilter& writer, bool hdr, bool srgb)
{
    if (like == nullptr)
        return GetTemporaryRT(false, hdr, 1, false, false, false, false);
    RenderTextureDesc desc = like->GetDesc();
    if (writer.stage == 2)
        desc.flags &= ~uint32_t(RenderTexture::kDynamicScale);
    if (srgb)
        desc.flags |= RenderTexture::kSRGB;
    return GetTemporaryRT(desc, hdr);
}

void ReleaseTemporary(RenderTexture* texture)
{
    if (texture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(texture);
}

void PrepareTarget(RenderTexture* texture)
{
    DiscardTarget(texture);
    if (texture != nullptr)
        texture->Create();
}
} // namespace

int GetImageFilterSortIndex(Vorla::Component* component)
{
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr || gameObject->GetComponentCount() == 0)
        return -1;
    return gameObject->GetComponentIndex(component);
}

RenderTexture* GetTemporaryRT(const RenderTextureDesc& desc, bool hdr)
{
    RenderTextureDesc copy = desc;
    copy.antiAliasing = 1;
    copy.depthFormat = kDepthFormatNone;
    copy.colorFormat = GetRenderTextureColorFormat(hdr, false, true);
    return NameTemporary(GetRenderBufferManager().GetTempBuffer(copy));
}

RenderTexture* GetTemporaryRT(bool depthBuffer, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight,
                              bool twoSliceArray, bool dynamicScale)
{
    uint32_t flags = 0;
    if (twoSliceArray)
        flags |= RenderBufferManager::kRB2DArray;
    if (dynamicScale)
        flags |= RenderBufferManager::kRBDynamicScale;
    RenderBufferManager& pool = GetRenderBufferManager();
    return NameTemporary(pool.GetTempBuffer(halfWidth ? -2 : -1, halfHeight ? -2 : -1,
                                            depthBuffer ? kDepthFormatMin24bits_Stencil : kDepthFormatNone,
                                            GetRenderTextureColorFormat(hdr, false, true), flags,
                                            twoSliceArray ? 2 : 0, 0, pool.GetActiveVRUsage(), antiAliasing, 0));
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    RemoveImageFilter(filter);
    dynamic_array<ImageFilter>& chain = filter.stage == 0 ? m_AfterOpaqueFilters : m_AfterTransparentFilters;
    const int sortIndex = GetImageFilterSortIndex(filter.component);
    size_t at = 0;
    for (size_t k = chain.size(); k > 0; --k)
    {
        const ImageFilter& before = chain[k - 1];
        if (before.stage < filter.stage ||
            (before.stage == filter.stage && sortIndex >= GetImageFilterSortIndex(before.component)))
        {
            at = k;
            break;
        }
    }
    chain.insert(chain.begin() + at, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    for (dynamic_array<ImageFilter>* chain : {&m_AfterOpaqueFilters, &m_AfterTransparentFilters})
    {
        for (size_t i = chain->size(); i > 0; --i)
            if (SameFilter((*chain)[i - 1], filter))
                chain->erase(chain->begin() + (i - 1));
    }
}

RenderTexture* ImageFilters::ApplyAfterOpaqueFilters() const
{
    CameraStackRenderingState* state = CurrentStackState();
    if (state == nullptr || g_SharedPassContext == nullptr)
        return nullptr;
    RenderTexture* texture = state->GetSrcTextureForImageFilters();
    DoRender(*g_SharedPassContext, texture, texture, m_AfterOpaqueFilters);
    return state->GetTargetTexture();
}

RenderTexture* ImageFilters::ApplyAfterTransparentFilters() const
{
    CameraStackRenderingState* state = CurrentStackState();
    if (state == nullptr || g_SharedPassContext == nullptr)
        return nullptr;
    DoRender(*g_SharedPassContext, state->GetSrcTextureForImageFilters(), state->GetDstTextureForImageFilters(),
             m_AfterTransparentFilters);
    return state->IsRenderingLastCamera() ? state->GetAfterFinalCameraTarget() : state->GetTargetTexture();
}

void ImageFilters::DoRender(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination,
                            const dynamic_array<ImageFilter>& filters)
{
    if (GetGraphicsCaps().npotRenderTextureSupport == 0)
        return;
    const size_t count = filters.size();
    if (count == 0)
    {
        if (source == destination)
            return;
        SetSurfaceUseResolvedBuffer(destination, true);
        DiscardTarget(destination);
        GfxDevice& device = GetGfxDevice();
        const RectT<int> viewport = device.GetViewport();
        bool keepViewport = false;
        CameraStackRenderingState* state = CurrentStackState();
        if (destination != nullptr && state != nullptr && state->IsRenderingLastCamera() &&
            state->GetCurrentCamera() != nullptr)
        {
            device.SetViewport(state->GetCurrentCamera()->GetScreenViewportRectInt(true));
            keepViewport = true;
        }
        Blit(context, source, destination, SliceFor(destination), Vector2f(1, 1), Vector2f(0, 0), keepViewport);
        device.SetViewport(viewport);
        return;
    }

    bool hdr = source != nullptr && IsHDRRTFormat(source->GetColorFormat());
    RenderTexture* current = source;
    // A filter after the upscale reads a copy that does not follow dynamic scaling.
    if (filters[0].stage == 2 && !(source == destination && count < 2))
    {
        current = GetTemporaryRT(false, hdr, 1, false, false,
                                 source != nullptr && source->GetDimension() == kTexDim2DArray, false);
        DiscardTarget(current);
        Blit(context, source, current, 0, Vector2f(1, 1), Vector2f(0, 0), false);
    }

    const bool linear = GetActiveColorSpace() == 1;
    for (size_t k = 0; k + 1 < count; ++k)
    {
        hdr = hdr && filters[k].transformsToLDR == 0;
        RenderTexture* next = NextTemporary(current, filters[k + 1], hdr, linear);
        PrepareTarget(next);
        filters[k].renderFunc(filters[k].component, current, next);
        if (current != source)
            ReleaseTemporary(current);
        current = next;
    }

    const ImageFilter& last = filters[count - 1];
    // The last filter cannot write the texture it reads: it writes a
    // temporary that is copied back.
    const bool readsDestination = current == destination;
    RenderTexture* out = readsDestination ? NextTemporary(destination, last, hdr, false) : destination;
    SetSurfaceUseResolvedBuffer(out, PlatformSupportsMSAABB());
    PrepareTarget(out);
    last.renderFunc(last.component, current, out);
    if (current != source)
        ReleaseTemporary(current);
    if (readsDestination)
    {
        SetSurfaceUseResolvedBuffer(out, true);
        DiscardTarget(destination);
        Blit(context, out, destination, SliceFor(destination), Vector2f(1, 1), Vector2f(0, 0), false);
        ReleaseTemporary(out);
    }
}
