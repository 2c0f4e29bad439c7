#pragma once
// Which graphics formats the GL device can sample, render, blend and write
// from shaders, decided from the level and the extensions at device creation.
// Split from the capability detection so that the rules can be driven by an
// injected level and extension set.

#include "Runtime/Graphics/GraphicsFormat.h"

#include <cstdint>

struct GraphicsCaps;
struct GraphicsCapsGLES;

// An extension test as the wrapper answers it ("no-extensions" included).
class ExtensionQueryGLES
{
public:
    virtual ~ExtensionQueryGLES() = default;
    virtual bool Has(const char* name) const = 0;
};

namespace gles
{
// The format-related feature flags of the GL ES section (sRGB, depth and
// shadow textures, half, float and packed-float textures, mirror-once, NVIDIA
// nonlinear depth). Reads the level and the flags InitCaps set before.
void InitFormatFeatures(const ExtensionQueryGLES& extensions, bool clamped, GraphicsCapsGLES& gles);
// The usage mask of every format: 2 sample, 4 random write, 8 blend, 16 render.
void InitFormatCaps(const ExtensionQueryGLES& extensions, bool clamped, const GraphicsCapsGLES& gles,
    uint32_t formatCaps[kGraphicsFormatCount]);
// The legacy texture and render-texture tables, from caps.formatCaps.
void InitLegacyFormatTables(GraphicsCaps& caps);
} // namespace gles
