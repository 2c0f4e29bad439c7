// The shell's final blit of a screen-sized frame through the Metal device:
// the blit texture pointed at the frame, the quad initialised for the
// drawable and drawn, the device's command buffer committed and waited.
// BM_VulkanBlitImage beside it copies the same images with vkCmdBlitImage
// (linear filter) on the same device, submitted and waited: the anchor.
#include <benchmark/benchmark.h>

#include "Benchmarks/Metal/VulkanAnchorCommands.h"
#include "Platform/Metal/MetalNative.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/BlitMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

#include <vector>

namespace
{
using namespace mtl;

// Shared by both benchmarks, so each moves 1125 * 2436 = 2,740,500 pixels, or 10,962,000 bytes at
// four bytes a pixel.
constexpr int kWidth = 1125;
constexpr int kHeight = 2436;

// At namespace scope so that the shell hook's lambda can return it without a capture. The Screens
// constructor fills it in, so GetScreens has to run before the hook is called.
MTLCommandQueue* s_Queue = nullptr;

// The device, the source image and the target image, shared by the Metal case and its Vulkan
// anchor so that both touch the same memory.
struct Screens
{
    MTLDevice* device = MTLCreateSystemDefaultDevice();
    MTLTexture* frame = nullptr;
    MTLTexture* drawable = nullptr;

    Screens()
    {
        MTLAutoreleasePool pool;
        s_Queue = device->newCommandQueue();
        // One descriptor shape for both textures: with equal size and format the blit is one to
        // one, with no scaling or conversion.
        for (MTLTexture** texture : {&frame, &drawable})
        {
            MTLTextureDescriptor* desc = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
                MTLPixelFormatBGRA8Unorm, kWidth, kHeight, false);
            desc->setUsage(MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget));
            *texture = device->newTextureWithDescriptor(desc);
        }
        std::vector<uint8_t> texels(size_t(kWidth) * kHeight * 4);
        // i * 7 alone would repeat every 256 bytes; the second term shifts the pattern by one
        // every 4501 bytes. Byte 4501 becomes 31507 + 1, which is 20 after the cut to eight bits.
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = uint8_t(i * 7 + i / 4501);
        frame->replaceRegion(MTLRegionMake2D(0, 0, kWidth, kHeight), 0, texels.data(), uint64_t(kWidth) * 4);
    }
    // What was created from the device goes first, the device last.
    ~Screens()
    {
        Release(drawable);
        Release(frame);
        Release(s_Queue);
        Release(device);
    }
};

Screens& GetScreens()
{
    static Screens screens;
    return screens;
}

void BM_MetalFinalBlit_1125x2436(benchmark::State& state)
{
    MTLAutoreleasePool outer;
    Screens& s = GetScreens();
    // The map is cleaned up at the end only if this run initialised it; one that was already there
    // is left alone.
    const bool ownsMap = !TextureIdMap::IsInitialized();
    if (ownsMap)
        TextureIdMap::Initialize();
    MetalShellHooks shell = {};
    shell.getMetalCommandQueue = [] { return s_Queue; };
    SetMetalShellHooks(shell);
    InitMetalGraphicsCaps(GetGraphicsCaps(), QueryMetalCaps(s.device, 170000));
    {
        // The inner scope destroys the device before the hooks are cleared and the map is cleaned
        // up below.
        GfxDeviceMetal device(s.device);
        metal::BlitFramebufferDrawQuad quad;
        const TextureID blitTexture = device.CreateTextureID();
        for (auto _ : state)
        {
            // Drained once per iteration, so autoreleased objects do not pile up over the run.
            MTLAutoreleasePool pool;
            Metal_UpdateNativeTexture(blitTexture, s.frame);
            if (metal::InitializeBlitFramebuffer(quad, s.drawable))
                metal::BlitFramebuffer(quad, device, blitTexture);
            // Waiting for completion puts the GPU's work inside the measured time, as the anchor's
            // fence wait does.
            device.CommitCommandBuffer(MetalContext::kCommitWaitCompleted);
        }
        TexturesMetal::RemoveCreatedTexture(blitTexture);
    }
    SetMetalShellHooks(MetalShellHooks{});
    if (ownsMap)
        TextureIdMap::Cleanup();
}
BENCHMARK(BM_MetalFinalBlit_1125x2436)->Unit(benchmark::kMicrosecond);

void BM_VulkanBlitImage_1125x2436(benchmark::State& state)
{
    Screens& s = GetScreens();
    DeviceNative& device = *s.device->native();
    VulkanAnchorCommands commands(device);
    VkImageBlit region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.srcOffsets[1] = {kWidth, kHeight, 1};
    region.dstSubresource = region.srcSubresource;
    // Equal source and destination extents; offset 0 of each stays at the origin through the
    // value-initialised region.
    region.dstOffsets[1] = region.srcOffsets[1];
    for (auto _ : state)
    {
        VkCommandBuffer cb = commands.Begin();
        // Both images must already be in the GENERAL layout when this executes, as the command
        // makes no transition itself.
        vkCmdBlitImage(cb, s.frame->native()->image, VK_IMAGE_LAYOUT_GENERAL, s.drawable->native()->image,
                       VK_IMAGE_LAYOUT_GENERAL, 1, &region, VK_FILTER_LINEAR);
        commands.SubmitAndWait();
    }
}
BENCHMARK(BM_VulkanBlitImage_1125x2436)->Unit(benchmark::kMicrosecond);
} // namespace
