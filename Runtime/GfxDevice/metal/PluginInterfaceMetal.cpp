/*
 * Fills two static tables of functions through which native plug-ins reach the Metal device, its
 * current command buffer, encoder and pass, and the textures behind render buffers.
 * InitializePluginInterfaceMetal writes the same functions into both tables and registers their
 * addresses. A plug-in first turns an engine handle into a render buffer with
 * RenderBufferFromHandle, then passes that to the texture getters. Metal objects go out
 * autoreleased, so a plug-in retains what it wants to keep. Colour surfaces still waiting for a
 * drawable ask for one before their textures are read.
 */
#include "Runtime/GfxDevice/metal/PluginInterfaceMetal.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/BlitMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/PluginInterface/IVorlaGraphicsMetal.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLCommandQueue.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLRenderPass.h"
#include "Platform/Metal/MTLTexture.h"

using namespace mtl;

namespace
{
// Static storage, since the registry is handed these addresses; the entries are null until
// InitializePluginInterfaceMetal fills them.
IVorlaGraphicsMetal s_Metal = {};
IVorlaGraphicsMetalV1 s_MetalV1 = {};

// The caller does not own what it gets.
template<class T> T* Lent(T* object)
{
    // The extra retain, balanced when the autorelease pool drains, keeps the object alive for the
    // caller even if the engine drops its own reference meanwhile.
    return Autorelease(Retain(object));
}

RenderSurfaceMetal* SurfaceOf(VorlaRenderBuffer buffer)
{
    return reinterpret_cast<RenderSurfaceMetal*>(buffer);
}

MTLBundle* MetalBundle()
{
    const MetalShellHooks& shell = GetMetalShellHooks();
    // Both an unset hook and a hook that returns null fall back to the framework bundle.
    MTLBundle* bundle = shell.getMetalBundle != nullptr ? shell.getMetalBundle() : nullptr;
    return Lent(bundle != nullptr ? bundle : MTLBundle::FrameworkBundle());
}

MTLDevice* MetalDevice()
{
    return Lent(metal::g_Device);
}

MTLCommandBuffer* CurrentCommandBuffer()
{
    GfxDeviceMetal* device = metal::GetRealMetalDevice();
    return device != nullptr ? Lent(device->GetContext().commandBuffer) : nullptr;
}

MTLRenderCommandEncoder* CurrentCommandEncoder()
{
    GfxDeviceMetal* device = metal::GetRealMetalDevice();
    return device != nullptr ? Lent(device->GetRenderEncoder()) : nullptr;
}

void EndCurrentCommandEncoder()
{
    GfxDeviceMetal* device = metal::GetRealMetalDevice();
    if (device == nullptr)
        return;
    // The target stays and its pass, begun again at the engine's next draw,
    // loads what was drawn (the plug-in's work included) instead of clearing
    // it a second time.
    metal::EndPassForOwnEncoder(*device);
    // An encoder opened outside the tracked pass must not stay open either.
    if (device->GetContext().renderEncoder != nullptr || device->GetContext().parallelEncoder != nullptr)
        device->EndEncoding();
}

// Copies what colour, depth and stencil attachments share; the clear value is a different member
// in each, so the callers copy it themselves.
void CopyAttachment(const MTLRenderPassAttachmentDescriptor& from, MTLRenderPassAttachmentDescriptor& to)
{
    to.setTexture(from.texture());
    to.level = from.level;
    to.slice = from.slice;
    to.depthPlane = from.depthPlane;
    to.loadAction = from.loadAction;
    to.storeAction = from.storeAction;
    to.setResolveTexture(from.resolveTexture());
    to.resolveLevel = from.resolveLevel;
    to.resolveSlice = from.resolveSlice;
    to.resolveDepthPlane = from.resolveDepthPlane;
}

// A deep copy: changing it leaves the engine's pass alone.
MTLRenderPassDescriptor* CurrentRenderPassDescriptor()
{
    GfxDeviceMetal* device = metal::GetRealMetalDevice();
    MTLRenderPassDescriptor* current = device != nullptr ? device->GetContext().passDescriptor : nullptr;
    if (current == nullptr)
        return nullptr;
    // New hands over a reference that the closing Autorelease gives up. The attachments are new
    // objects, but the textures they name are the engine's own.
    MTLRenderPassDescriptor* copy = MTLRenderPassDescriptor::New();
    for (uint64_t i = 0; i < kMaxColorAttachments; ++i)
    {
        // A slot the engine's pass does not use comes back null, and skipping it leaves that slot
        // untouched in the copy.
        const MTLRenderPassColorAttachmentDescriptor* from = current->colorAttachments()->existing(i);
        if (from == nullptr)
            continue;
        MTLRenderPassColorAttachmentDescriptor* to = copy->colorAttachments()->objectAtIndexedSubscript(i);
        CopyAttachment(*from, *to);
        to->clearColor = from->clearColor;
    }
    if (const MTLRenderPassDepthAttachmentDescriptor* from = current->depthAttachment())
    {
        MTLRenderPassDepthAttachmentDescriptor* to = MTLRenderPassDepthAttachmentDescriptor::New();
        CopyAttachment(*from, *to);
        to->clearDepth = from->clearDepth;
        copy->setDepthAttachment(to);
        Release(to);
    }
    if (const MTLRenderPassStencilAttachmentDescriptor* from = current->stencilAttachment())
    {
        MTLRenderPassStencilAttachmentDescriptor* to = MTLRenderPassStencilAttachmentDescriptor::New();
        CopyAttachment(*from, *to);
        to->clearStencil = from->clearStencil;
        copy->setStencilAttachment(to);
        Release(to);
    }
    return Autorelease(copy);
}

VorlaRenderBuffer RenderBufferFromHandle(VorlaRenderBufferHandle handle)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (handle == nullptr || device == nullptr)
        return nullptr;
    return static_cast<VorlaRenderBuffer>(device->GetNativeRenderSurfacePointer(static_cast<RenderSurfaceBase*>(handle)));
}

MTLTexture* TextureFromRenderBuffer(VorlaRenderBuffer buffer)
{
    RenderSurfaceMetal* surface = SurfaceOf(buffer);
    if (surface == nullptr)
        return nullptr;
    // This has to come before texture is read: for a waiting single-sampled back buffer the
    // drawable itself becomes that texture. The colorSurface flag is what makes the downcast
    // valid.
    if (surface->colorSurface)
        metal::EnsureColorSurfaceIsReady(static_cast<ColorRenderSurfaceMetal*>(surface));
    return Lent(surface->texture);
}

// For a waiting multisampled back buffer the result is the drawable just acquired; a depth surface
// yields null.
MTLTexture* AAResolvedTextureFromRenderBuffer(VorlaRenderBuffer buffer)
{
    RenderSurfaceMetal* surface = SurfaceOf(buffer);
    if (surface == nullptr || !surface->colorSurface)
        return nullptr;
    ColorRenderSurfaceMetal* color = static_cast<ColorRenderSurfaceMetal*>(surface);
    metal::EnsureColorSurfaceIsReady(color);
    return Lent(color->resolveTexture);
}

MTLTexture* StencilTextureFromRenderBuffer(VorlaRenderBuffer buffer)
{
    RenderSurfaceMetal* surface = SurfaceOf(buffer);
    if (surface == nullptr || surface->colorSurface)
        return nullptr;
    return Lent(static_cast<DepthRenderSurfaceMetal*>(surface)->stencilTexture);
}

// A template because the two tables are separate types that share these member names; assigning by
// name keeps it independent of their field order. An entry added here must exist in both.
template<class Table> void Fill(Table& table)
{
    table.MetalBundle = MetalBundle;
    table.MetalDevice = MetalDevice;
    table.CurrentCommandBuffer = CurrentCommandBuffer;
    table.CurrentCommandEncoder = CurrentCommandEncoder;
    table.EndCurrentCommandEncoder = EndCurrentCommandEncoder;
    table.CurrentRenderPassDescriptor = CurrentRenderPassDescriptor;
    table.RenderBufferFromHandle = RenderBufferFromHandle;
    table.TextureFromRenderBuffer = TextureFromRenderBuffer;
    table.AAResolvedTextureFromRenderBuffer = AAResolvedTextureFromRenderBuffer;
    table.StencilTextureFromRenderBuffer = StencilTextureFromRenderBuffer;
}

// After the registry (order -1) exists.
RegisterRuntimeInitializeAndCleanup s_PluginInterfaceMetalRegistration(metal::InitializePluginInterfaceMetal, nullptr, 0);
} // namespace

namespace metal
{
void EnsureColorSurfaceIsReady(ColorRenderSurfaceMetal* surface)
{
    if (surface == nullptr || surface->pendingDrawableSurface == nullptr)
        return;
    const MetalShellHooks& shell = GetMetalShellHooks();
    MTLTexture* drawable = shell.acquireDrawable != nullptr ? shell.acquireDrawable(surface->pendingDrawableSurface) : nullptr;
    if (drawable == nullptr)
        return;
    // With 4 samples the drawable becomes the resolve target and the multisampled texture stays;
    // with 1 sample it takes the place of the texture itself.
    if (surface->samples > 1)
        Assign(surface->resolveTexture, drawable);
    else
        Assign(surface->texture, drawable);
    // Cleared only after a drawable was assigned, so a failed attempt is repeated by the next
    // call, while a success makes later calls return at once.
    surface->pendingDrawableSurface = nullptr;
}

void InitializePluginInterfaceMetal(void*)
{
    // The tables are filled before they are registered, so no plug-in can look up one that is
    // still empty.
    Fill(s_Metal);
    Fill(s_MetalV1);
    IVorlaInterfaces* interfaces = GetVorlaInterfaces();
    interfaces->RegisterInterface(kIVorlaGraphicsMetalGUID, &s_Metal);
    interfaces->RegisterInterface(kIVorlaGraphicsMetalV1GUID, &s_MetalV1);
}
} // namespace metal
