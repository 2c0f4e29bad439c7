#pragma once
// Render-state overrides a render pipeline applies over a pass's own states:
// each bit of the mask replaces one state (stencil with its reference).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

struct DeviceRenderStateBlock
{
    enum Mask : uint32_t
    {
        kBlend = 1,
        kRaster = 2,
        kDepth = 4,
        kStencil = 8,
    };

    const DeviceBlendState* blendState = nullptr;
    const DeviceDepthState* depthState = nullptr;
    const DeviceRasterState* rasterState = nullptr;
    const DeviceStencilState* stencilState = nullptr;
    int32_t stencilReference = 0;
    uint32_t mask = 0;

    void Override(const DeviceBlendState*& blend, const DeviceRasterState*& raster, const DeviceDepthState*& depth,
                  const DeviceStencilState*& stencil, int& reference) const
    {
        if (mask & kBlend)
            blend = blendState;
        if (mask & kRaster)
            raster = rasterState;
        if (mask & kDepth)
            depth = depthState;
        if (mask & kStencil)
        {
            stencil = stencilState;
            reference = stencilReference;
        }
    }
};
