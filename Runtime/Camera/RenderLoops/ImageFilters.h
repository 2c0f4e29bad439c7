#pragma once
// The camera layer's side of the image-filter chains (the class is shared
// with the blits below it): the sort index of a filter's component and the
// temporaries a chain hands from one filter to the next. Main thread.

#include "Runtime/Graphics/ImageFilters.h"

struct RenderTextureDesc;

// The component's index among its game object's components; -1 without a
// game object or when it is not among them.
int GetImageFilterSortIndex(Vorla::Component* component);

// Temporaries of the pool named "ImageEffects Temp", single-sampled, without
// depth buffer, in the camera colour format for the HDR flag; null when the
// pool gives none. From a description (its other fields kept), or sized by
// the camera (half width or height when asked).
RenderTexture* GetTemporaryRT(const RenderTextureDesc& desc, bool hdr);
RenderTexture* GetTemporaryRT(bool depthBuffer, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight,
                              bool twoSliceArray, bool dynamicScale);
