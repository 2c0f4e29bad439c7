#include "Runtime/Camera/RenderLoops/ImageFilters.h"

#include "Runtime/Camera/RenderLoops/RenderLoopHooks.h"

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
    if (m_AfterEverything.empty() || GetRenderLoopHooks().applyImageFilters == nullptr)
        return target;
    return GetRenderLoopHooks().applyImageFilters(*this, camera, false, target);
}
