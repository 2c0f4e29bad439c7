#pragma once
// What the Metal device asks of the shell: its device and queues, the
// lazily acquired drawable, the back buffers and the frame boundary. The
// shell installs the members at start-up; a null member answers nothing.
// The device also tells the shell which command buffer it records, so the
// shell presents the drawable on it.

#include "Runtime/Utilities/Seam.h"

struct RenderSurfaceBase;
struct VorlaDisplaySurfaceMTL;
namespace mtl
{
class MTLCommandBuffer;
class MTLCommandQueue;
class MTLDevice;
class MTLTexture;
} // namespace mtl

struct MetalShellHooks
{
    mtl::MTLDevice* (*device)();
    mtl::MTLCommandQueue* (*commandQueue)();
    mtl::MTLCommandQueue* (*drawableCommandQueue)();
    // The shell surface's drawable texture (autoreleased), or null.
    mtl::MTLTexture* (*acquireDrawable)(VorlaDisplaySurfaceMTL* surface);
    void (*addNewMetalAPIImplIfNeeded)(mtl::MTLDevice* device);
    RenderSurfaceBase* (*backbufferColor)();
    RenderSurfaceBase* (*backbufferDepth)();
    void (*presentContext)(const void* statistics);
    void (*endFrameRendering)();
    void (*startFrameRendering)();
};
void SetMetalShellHooks(const MetalShellHooks& hooks);
const MetalShellHooks& GetMetalShellHooks();

// The command buffer being recorded (not retained); null between frames.
void SetCurrentMTLCommandBuffer(mtl::MTLCommandBuffer* commandBuffer);

extern "C" {
mtl::MTLCommandBuffer* VorlaCurrentMTLCommandBuffer();
}
