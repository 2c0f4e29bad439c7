#pragma once
// A render pass: attachments and the sub-passes that read and write them.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <vector>

struct RenderPassSetup
{
    struct SubPass
    {
        // Attachment indices read as framebuffer inputs.
        dynamic_array<int> inputs;
        // Attachment indices written.
        dynamic_array<int> colorAttachments;
        // Sets bit 0x40 of the sub-pass's render-target flags.
        bool readOnlyDepth = false;
    };

    struct Attachment
    {
        RenderSurfaceBase* surface = nullptr;
        int32_t loadAction = kGfxRTLoadActionLoad;
        int32_t storeAction = kGfxRTStoreActionStore;
        // A colour as four floats, or for depth the depth (float) and the stencil (u32).
        float clearValue[4] = {};
        // Bits 0-19 depth slice, 20-27 mip level, 28-31 cube face, each signed.
        uint32_t position = 0;

        void SetPosition(int depthSlice, int mipLevel, int cubeFace);
        int DepthSlice() const;
        int MipLevel() const;
        int CubeFace() const;
        float ClearDepth() const { return clearValue[0]; }
        uint32_t ClearStencil() const;
    };

    std::vector<SubPass> subPasses;
    dynamic_array<Attachment> attachments;
    int32_t depthAttachmentIndex = -1;
};
