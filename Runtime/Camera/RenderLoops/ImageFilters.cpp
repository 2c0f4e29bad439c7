#include "Runtime/Camera/RenderLoops/ImageFilters.h"

#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderLoops/ImageFilterBlit.h"
#include "Runtime/Camera/RenderLoops/RenderLoopHooks.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

ImageFilters::ImageFilters() : m_AfterOpaque(kMemRenderer), m_AfterEverything(kMemRenderer)
{
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    dynamic_array<ImageFilter>& list = filter.afterOpaque ? m_AfterOpaque : m_AfterEverything;
    for (const ImageFilter& existing : list)
        if (existing.component == filter.component)
            return;
    list.push_back(filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    dynamic_array<ImageFilter>& list = filter.afterOpaque ? m_AfterOpaque : m_AfterEverything;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].component == filter.component)
        {
            list.erase(list.begin() + i);
            return;
        }
    }
}

RenderTexture* ImageFilters::ApplyAfterOpaqueFilters(Camera& camera, RenderTexture* target)
{
    if (m_AfterOpaque.empty() || GetRenderLoopHooks().applyImageFilters == nullptr)
        return target;
    return GetRenderLoopHooks().applyImageFilters(*this, camera, true, target);
}

RenderTexture* ImageFilters::ApplyAfterTransparentFilters(Camera& camera, RenderTexture* target)
{
    if (!m_AfterEverything.empty() && GetRenderLoopHooks().applyImageFilters != nullptr)
        return GetRenderLoopHooks().applyImageFilters(*this, camera, false, target);
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* state = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    if (state == nullptr || g_SharedPassContext == nullptr)
        return target;
    // Without filters the chain is a copy: a stack drawn into its
    // intermediate texture reaches the last camera's target here.
    BlitImageFilterChain(*g_SharedPassContext, state->GetSrcTextureForImageFilters(),
                         state->GetDstTextureForImageFilters(), *state);
    return state->IsRenderingLastCamera() ? state->GetAfterFinalCameraTarget() : state->GetTargetTexture();
}
