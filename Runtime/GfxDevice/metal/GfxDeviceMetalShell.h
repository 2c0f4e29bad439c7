#pragma once
// What the Metal device asks of the application shell: the Metal objects it
// created, its back-buffer surfaces and its frame callbacks. The shell
// installs the record at start-up; a null member takes the default beside it.
// Thread that owns the real device unless noted.

#include "Runtime/Utilities/Seam.h"

namespace mtl
{
class MTLBundle;
class MTLCommandQueue;
class MTLDevice;
class MTLTexture;
} // namespace mtl

struct RenderSurfaceBase;
struct VorlaDisplaySurfaceMTL;

struct MetalShellHooks
{
    // Null: no Metal device (device creation fails).
    mtl::MTLDevice* (*getMetalDevice)();
    // Null: the framework's own bundle.
    mtl::MTLBundle* (*getMetalBundle)();
    // The main display's queue. Null: a queue the device makes itself.
    mtl::MTLCommandQueue* (*getMetalCommandQueue)();
    // Null: nothing.
    void (*initMainScreenRenderingCallback)();
    void (*addNewMetalAPIImplIfNeeded)(mtl::MTLDevice* device);
    // The main display's engine surfaces. Null: the device's own records.
    RenderSurfaceBase* (*backbufferColor)();
    RenderSurfaceBase* (*backbufferDepth)();
    // The drawable's texture of the shell surface, acquired now; null when
    // none is available. Null member: none.
    mtl::MTLTexture* (*acquireDrawable)(VorlaDisplaySurfaceMTL* surface);
    // Frame steps around PresentFrame. Null: nothing.
    void (*presentContextCallback)(const void* frameStats);
    void (*endFrameRendering)();
    void (*startFrameRendering)();
    // Binds the main display's back buffers before a screenshot is read.
    // Null: nothing.
    void (*prepareScreenshot)();
    // Null: false.
    bool (*getWideColorRequested)();
    // Major x 10000 + minor x 100 + patch. Null: 0.
    int (*getOperatingSystemNumeric)();
};
void SetMetalShellHooks(const MetalShellHooks& hooks);
const MetalShellHooks& GetMetalShellHooks();
