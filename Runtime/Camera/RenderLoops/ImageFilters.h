#pragma once
// The image effects a camera runs after opaque geometry and at the end of
// its frame. The lists are filled by AddImageFilter; applying a list hands
// it to the render-loop hooks' image-filter pass. An empty after-opaque list
// leaves the camera's target as it is; an empty final list copies the
// stack's image-effect source into its destination.

#include "Runtime/Containers/dynamic_array.h"

class Camera;
class RenderTexture;
namespace Vorla
{
class Component;
}

struct ImageFilter
{
    Vorla::Component* component;
    bool afterOpaque;
    bool transformsToLDR;
};

class ImageFilters
{
public:
    ImageFilters();

    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);

    // The texture the camera renders into afterwards.
    RenderTexture* ApplyAfterOpaqueFilters(Camera& camera, RenderTexture* target);
    RenderTexture* ApplyAfterTransparentFilters(Camera& camera, RenderTexture* target);

    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const dynamic_array<ImageFilter>& GetAfterEverythingFilters() const { return m_AfterEverything; }

private:
    dynamic_array<ImageFilter> m_AfterOpaque;
    dynamic_array<ImageFilter> m_AfterEverything;
};
