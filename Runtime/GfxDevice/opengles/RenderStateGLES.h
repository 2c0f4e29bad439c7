#pragma once
// The GL device's render-state objects: each description is interned once
// per device state for the device's life, with its GL translation beside it,
// so equal states compare by address. The application functions send only
// what differs from the current object. Thread that owns the GL context only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <GLES3/gl32.h>

#include <cstdint>

class GfxContextGLES;
struct DeviceStateGLES;

struct DeviceBlendStateGLES : DeviceBlendState
{
    enum { kFlagMinMax = 1, kFlagAdvanced = 2 };
    struct Target
    {
        GLenum srcColor, dstColor, srcAlpha, dstAlpha;
        uint16_t colorEquation, alphaEquation;
        uint32_t flags;
    };
    Target targets[kMaxSupportedRenderTargets];
    // The separate flag is set, or some target is not (One, Zero, One, Zero, add, add).
    bool blendEnabled;
};

struct DeviceDepthStateGLES : DeviceDepthState
{
    // Compare function 0 (disabled) is GL_ALWAYS.
    GLenum function;
};

struct DeviceStencilStateGLES : DeviceStencilState
{
    uint16_t functionFront, passFront, failFront, depthFailFront;
    uint16_t functionBack, passBack, failBack, depthFailBack;
};

// The interned objects with their byte-wise order; owned by the device state.
struct RenderStateSetsGLES;

namespace gles
{
// The translated object; its padding is zero, so byte-equal descriptions
// give byte-equal objects.
DeviceBlendStateGLES MakeBlendState(const GfxBlendState& description);
DeviceDepthStateGLES MakeDepthState(const GfxDepthState& description);
DeviceStencilStateGLES MakeStencilState(const GfxStencilState& description);

const DeviceBlendStateGLES* CreateBlendState(DeviceStateGLES& state, const GfxBlendState& description);
const DeviceDepthStateGLES* CreateDepthState(DeviceStateGLES& state, const GfxDepthState& description);
const DeviceStencilStateGLES* CreateStencilState(DeviceStateGLES& state, const GfxStencilState& description);
const DeviceRasterState* CreateRasterState(DeviceStateGLES& state, const GfxRasterState& description);
// Frees every interned object; pointers handed out die with it.
void ClearRenderStates(DeviceStateGLES& state);

// The object with every target's write mask replaced (null: the current
// one); the object itself when nothing changes.
const DeviceBlendStateGLES* UpdateColorMask(DeviceStateGLES& state, const DeviceBlendStateGLES* blend, uint8_t mask);
const DeviceDepthStateGLES* UpdateDepthTest(DeviceStateGLES& state, const DeviceDepthStateGLES* depth, bool depthWrite);
const DeviceStencilStateGLES* UpdateStencilMask(DeviceStateGLES& state, const DeviceStencilStateGLES* stencil,
                                                uint8_t writeMask);

// Make the object current and send GL what differs from the previous one.
void ApplyBlendState(DeviceStateGLES& state, const DeviceBlendStateGLES* blend, int renderTargetCount);
void ApplyDepthState(DeviceStateGLES& state, const DeviceDepthStateGLES* depth);
// Nothing when both the object and the reference are current.
void ApplyStencilState(DeviceStateGLES& state, const DeviceStencilStateGLES* stencil, int reference);

// Once at device start, with the context current: the default depth state,
// the no-colour blend state and the pipeline reset.
void InitCommonState(GfxContextGLES& context, DeviceStateGLES& state);
} // namespace gles
