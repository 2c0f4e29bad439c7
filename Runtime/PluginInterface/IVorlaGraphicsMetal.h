#pragma once
// What native plug-ins that draw with Metal get from the engine: the device,
// the command buffer and render encoder being recorded, the current pass and
// the textures behind render surfaces. Two identifiers name one table: the
// current one and the versioned alias a plug-in built against this first
// version asks for. Objects come back autoreleased: a plug-in retains what it
// keeps past the current pool. Call on the thread that owns the real device.

#include "Runtime/PluginInterface/IVorlaInterface.h"

namespace mtl
{
class MTLBundle;
class MTLCommandBuffer;
class MTLDevice;
class MTLRenderCommandEncoder;
class MTLRenderPassDescriptor;
class MTLTexture;
} // namespace mtl

// The device's record of a render surface, opaque to plug-ins.
typedef struct VorlaRenderBufferMetal* VorlaRenderBuffer;
// What the engine hands scripts for a render surface (its engine-side record).
typedef void* VorlaRenderBufferHandle;

struct IVorlaGraphicsMetalV1 : IVorlaInterface
{
    mtl::MTLBundle* (*MetalBundle)();
    mtl::MTLDevice* (*MetalDevice)();
    // None between frames.
    mtl::MTLCommandBuffer* (*CurrentCommandBuffer)();
    // None when no render pass is open.
    mtl::MTLRenderCommandEncoder* (*CurrentCommandEncoder)();
    // Ends the engine's render pass; afterwards no render encoder is open and
    // the plug-in may open its own. The engine's next draw starts the pass again,
    // loading what is there.
    void (*EndCurrentCommandEncoder)();
    // A copy of the open pass's descriptor; none without an open pass.
    mtl::MTLRenderPassDescriptor* (*CurrentRenderPassDescriptor)();
    VorlaRenderBuffer (*RenderBufferFromHandle)(VorlaRenderBufferHandle handle);
    // Colour surface: its texture (a back buffer takes its drawable first);
    // depth surface: its depth texture.
    mtl::MTLTexture* (*TextureFromRenderBuffer)(VorlaRenderBuffer buffer);
    // Colour surface: its single-sampled resolve texture, none when it has
    // none; depth surface: none.
    mtl::MTLTexture* (*AAResolvedTextureFromRenderBuffer)(VorlaRenderBuffer buffer);
    // Depth surface: its separate stencil texture, none without stencil;
    // colour surface: none.
    mtl::MTLTexture* (*StencilTextureFromRenderBuffer)(VorlaRenderBuffer buffer);
};

// The current table has the first version's slots.
struct IVorlaGraphicsMetal : IVorlaGraphicsMetalV1
{
};

static_assert(sizeof(IVorlaGraphicsMetalV1) == 10 * sizeof(void*), "ten slots, as plug-ins see them");
static_assert(sizeof(IVorlaGraphicsMetal) == sizeof(IVorlaGraphicsMetalV1), "the alias has the same slots");

constexpr VorlaInterfaceGUID kIVorlaGraphicsMetalGUID = {0x7988892A6AC2491Bull, 0x9083E72BB1CA234Dull};
constexpr VorlaInterfaceGUID kIVorlaGraphicsMetalV1GUID = {0xFC904173FCA848BFull, 0xBBA65985AFE50BACull};
