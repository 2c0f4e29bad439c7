#pragma once
// Reflections of the whole deferred screen composed in one target and added
// to the emission buffer: the default reflection over every drawn pixel,
// then each probe's box, larger and less important probes first. Main thread.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

class Material;

// One probe as the reflection passes draw it.
struct DeferredReflectionProbe
{
    AABB box; // world box
    float blendDistance = 0.0f;
    int16_t importance = 1;
    bool boxProjection = false;
    TextureID texture; // none when the probe has no texture
    Vector4f hdrDecodeValues;
    Vector3f position;
};

// Importance ascending (a missing probe counts as 1), then the squared
// extents descending (zero for a missing probe).
struct ReflProbeSorter
{
    bool operator()(const DeferredReflectionProbe* a, const DeferredReflectionProbe* b) const;
};

// How a probe box is drawn against the view from near n to far f; a the
// camera's back axis, p its position.
struct ReflectionBoxKind
{
    bool nearTouched;
    bool farTouched;
    bool asQuad;
    bool marked;
};
ReflectionBoxKind ClassifyReflectionBox(const DeferredReflectionProbe& probe, const Vector3f& axis,
                                        const Vector3f& cameraPosition, float nearPlane, float farPlane);

// The stencil of a reflection draw: drawn pixels, and with `marked` only
// those the marking pass left inside the box, whose volume bit it clears.
GfxStencilState ReflectionStencilState(bool marked, int& reference);

// The material of built-in shader setting 1 (at least one pass), made once.
Material* GetDeferredReflectionsMaterial();
