/*
 * Creates, re-creates and destroys Metal render surfaces on a test device and compares the
 * textures that result with tables of expected properties. In most tests a surface record comes
 * from NewColor or NewDepth, gets its remaining fields set, passes through a creation function and
 * ends in Free. Ids, flags and capability values have to be in place before creation, because the
 * outcome depends on them. The tests also reach state outside the record: the graphics
 * capabilities, the texture registry and, in one case, the methods of the device's class.
 */
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Tests/Runtime/GfxDevice/metal/MetalSurfaceTestKit.h"

#include <cstring>

using namespace mtl;

namespace
{
// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class RenderSurfaceMetalTest : public MetalSurfaceTest
{
};

TEST_F(RenderSurfaceMetalTest, SampleCountsAreClampedAndMultisampledColourGetsItsResolveTexture)
{
    // A device that takes 1 and 4 samples only: a refused count becomes 4.
    MTLClass* deviceClass = device->getClass();
    // Undoes the method replacement when the scope ends. A failed ASSERT returns from the test
    // early, so a reset written as the last statement could be skipped and the changed class would
    // leak into later tests.
    struct Restore
    {
        MTLClass* cls;
        ~Restore() { cls->resetSelectors(); }
    } restore{deviceClass};
    deviceClass->removeSelector("supportsTextureSampleCount:");
    // The unary plus turns the captureless lambda into a plain function pointer, which the
    // reinterpret_cast needs. The lambda must stay free of captures for this to compile.
    ASSERT_TRUE(deviceClass->addMethod("supportsTextureSampleCount:",
        reinterpret_cast<MTLMethodImp>(+[](MTLObject*, uint64_t count) { return count == 1 || count == 4; }),
        "c24@0:8Q16"));
    struct Case
    {
        // Asking for 0 samples counts as 1. Asking for 2 or 8 is refused by the replaced method
        // and ends as 4, while 1 and 4 pass unchanged.
        int asked, created;
        uint32_t flags;
        // A resolve texture is expected exactly when more than one sample is created and
        // kSurfaceNeverResolve is not set. The last two rows differ in that flag alone.
        bool resolve;
    } cases[] = {
        {0, 1, 0, false},
        {1, 1, 0, false},
        {2, 4, 0, true},
        {4, 4, 0, true},
        {8, 4, 0, true},
        {8, 4, metal::kSurfaceNeverResolve, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.asked << " samples, flags " << c.flags);
        ColorRenderSurfaceMetal* surface = NewColor(16, 8, c.asked, c.flags);
        metal::CreateColorRenderSurface(device, surface, kRTFormatARGB32);
        ASSERT_NE(surface->texture, nullptr);
        EXPECT_EQ(surface->texture->sampleCount(), uint64_t(c.created));
        // The type has to follow the created count, not the one asked for: the row asking for 2
        // gets 4 samples and so a multisample texture.
        EXPECT_EQ(surface->texture->textureType(), c.created > 1 ? MTLTextureType2DMultisample : MTLTextureType2D);
        EXPECT_EQ(surface->texture->pixelFormat(), MTLPixelFormatBGRA8Unorm);
        // Asserted rather than expected, because the block below dereferences the resolve texture.
        ASSERT_EQ(surface->resolveTexture != nullptr, c.resolve);
        if (c.resolve)
        {
            EXPECT_EQ(surface->resolveTexture->sampleCount(), 1u);
            EXPECT_EQ(surface->resolveTexture->textureType(), MTLTextureType2D);
            EXPECT_EQ(surface->resolveTexture->width(), 16u);
        }
        Free(surface);
    }
}

TEST_F(RenderSurfaceMetalTest, DimensionsFlagsAndFormatsShapeTheMainTexture)
{
    struct Case
    {
        // Selects both the kind of record and the creation function, so one table serves colour
        // and depth surfaces.
        bool color;
        TextureDimension dim;
        int width, height, depth;
        uint32_t flags;
        MTLTextureType type;
        // A full mip chain is counted from the largest side. For 100 x 60 the widths run 100, 50,
        // 25, 12, 6, 3, 1, which makes 7 levels; the 16 x 16 x 32 volume counts from its depth of
        // 32 and has 6. The record's single depth field becomes the texture depth of a volume but
        // the array length of a 2D array.
        uint64_t textureDepth, arrayLength, levels;
        bool shaderWrite;
    } cases[] = {
        {true, kTexDim2D, 100, 60, 1, kSurfaceCreateMipmap, MTLTextureType2D, 1, 1, 7, false},
        {true, kTexDim3D, 16, 16, 32, kSurfaceCreateMipmap, MTLTextureType3D, 32, 1, 6, false},
        {true, kTexDimCUBE, 32, 32, 1, 0, MTLTextureTypeCube, 1, 1, 1, false},
        {true, kTexDim2DArray, 8, 8, 3, metal::kSurfaceRandomWrite, MTLTextureType2DArray, 1, 3, 1, true},
        // Depth cannot be a volume: drawn as 2D.
        {false, kTexDim3D, 16, 16, 4, 0, MTLTextureType2D, 1, 1, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dimension " << int(c.dim) << (c.color ? " colour" : " depth"));
        // Both branches of the conditional need a common type. Casting the first to the base
        // pointer lets the depth pointer of the second convert to it.
        RenderSurfaceMetal* surface = c.color ? static_cast<RenderSurfaceMetal*>(NewColor(c.width, c.height, 1, c.flags))
                                              : NewDepth(c.width, c.height, 1, c.flags);
        // Neither helper takes a dimension or a depth, so both are written here, before creation
        // derives the texture type from them.
        surface->dim = c.dim;
        surface->depth = c.depth;
        if (c.color)
            metal::CreateColorRenderSurface(device, static_cast<ColorRenderSurfaceMetal*>(surface), kRTFormatARGB32);
        else
            metal::CreateDepthRenderSurface(device, static_cast<DepthRenderSurfaceMetal*>(surface),
                kDepthFormatMin16bits_NoStencil);
        ASSERT_NE(surface->texture, nullptr);
        EXPECT_EQ(surface->texture->textureType(), c.type);
        EXPECT_EQ(surface->texture->depth(), c.textureDepth);
        EXPECT_EQ(surface->texture->arrayLength(), c.arrayLength);
        EXPECT_EQ(surface->texture->mipmapLevelCount(), c.levels);
        EXPECT_EQ((surface->texture->usage() & MTLTextureUsageShaderWrite) != 0, c.shaderWrite);
        EXPECT_NE(surface->texture->usage() & MTLTextureUsageRenderTarget, 0u);
        // Creation also corrects the record itself: the depth surface asked for as 3D reads 2D
        // afterwards, while colour surfaces keep the dimension they were given.
        EXPECT_EQ(surface->dim, c.color ? c.dim : kTexDim2D);
        Free(surface);
    }
}

TEST_F(RenderSurfaceMetalTest, DepthWithStencilAndItsResolvedCopiesByDeviceCapability)
{
    // Both runs end with resolved depth and stencil copies, but by different routes: the first
    // keeps 4-sample storage, the second has single-sampled storage beside its copies.
    for (bool resolveInPass : {true, false})
    {
        SCOPED_TRACE(resolveInPass ? "depth resolves in the pass" : "depth resolved separately");
        // Set ahead of creation, since the sample count and the recorded depth format checked
        // below differ with this capability.
        GetGraphicsCaps().metal.hasDepthResolve = resolveInPass;
        DepthRenderSurfaceMetal* surface = NewDepth(32, 16, 4, 0);
        if (!resolveInPass)
            metal::SetRenderSurfaceFlags(surface, metal::kUseResolvedBuffer);
        metal::CreateDepthRenderSurface(device, surface, kDepthFormatMin24bits_Stencil);
        ASSERT_NE(surface->texture, nullptr);
        ASSERT_NE(surface->stencilTexture, nullptr);
        // One depth-stencil request makes two separate textures, 32-bit float depth and 8-bit
        // stencil, so each format is queried on its own.
        EXPECT_EQ(metal::PixelFormat(surface), MTLPixelFormatDepth32Float);
        EXPECT_EQ(metal::StencilPixelFormat(surface), MTLPixelFormatStencil8);
        // With the flag the storage itself is single-sampled.
        EXPECT_EQ(surface->texture->sampleCount(), resolveInPass ? 4u : 1u);
        // Depth and stencil are attached to the same pass, and Metal requires the attachments of a
        // pass to agree in sample count.
        EXPECT_EQ(surface->stencilTexture->sampleCount(), surface->texture->sampleCount());
        ASSERT_NE(surface->resolvedDepthTexture, nullptr);
        ASSERT_NE(surface->resolvedStencilTexture, nullptr);
        EXPECT_EQ(surface->resolvedDepthTexture->sampleCount(), 1u);
        EXPECT_EQ(surface->resolvedDepthTexture->pixelFormat(), MTLPixelFormatDepth32Float);
        EXPECT_EQ(surface->resolvedStencilTexture->pixelFormat(), MTLPixelFormatStencil8);
        // The record keeps the requested format only where the copies are resolved separately;
        // with in-pass resolve it stays at kDepthFormatNone.
        EXPECT_EQ(surface->depthFormat, resolveInPass ? kDepthFormatNone : kDepthFormatMin24bits_Stencil);
        if (!resolveInPass)
        {
            // Separately resolved copies of a re-created surface carry the
            // labels of what they copy.
            surface->texture->setLabel("Shadow");
            surface->stencilTexture->setLabel("Shadow stencil");
            // The labels are set before this call because the new copies take their names while
            // being created. The surface already has resolved copies here, so the call also covers
            // replacing them.
            metal::CreateResolvedDepthRenderSurface(device, surface, kDepthFormatMin24bits_Stencil);
            EXPECT_STREQ(surface->resolvedDepthTexture->label(), "Shadow");
            EXPECT_STREQ(surface->resolvedStencilTexture->label(), "Shadow stencil");
        }
        Free(surface);
    }

    // Without stencil, never resolved: the depth texture alone.
    DepthRenderSurfaceMetal* plain = NewDepth(8, 8, 4, metal::kSurfaceNeverResolve);
    // Asks for 4 samples, which would otherwise bring a resolved copy, so the null
    // resolvedDepthTexture below is due to the flag.
    metal::CreateDepthRenderSurface(device, plain, kDepthFormatMin16bits_NoStencil);
    EXPECT_NE(plain->texture, nullptr);
    EXPECT_EQ(plain->stencilTexture, nullptr);
    EXPECT_EQ(plain->resolvedDepthTexture, nullptr);
    EXPECT_EQ(metal::StencilPixelFormat(plain), MTLPixelFormatInvalid);
    Free(plain);
}

TEST_F(RenderSurfaceMetalTest, RegisteredSurfacesAreSampleableUntilDestroyed)
{
    ColorRenderSurfaceMetal* surface = NewColor(8, 8, 4, 0);
    // The id must be on the surface before creation, which is what enters the main and resolve
    // textures in the registry under it.
    surface->textureID = TextureID(4101);
    metal::CreateColorRenderSurface(device, surface, kRTFormatARGB32);
    ASSERT_NE(surface->resolveTexture, nullptr);
    TexturesMetal::Record* record = TexturesMetal::QueryRecord(surface->textureID);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->texture, surface->texture);
    EXPECT_EQ(record->resolved, surface->resolveTexture);

    // A re-create keeps the main texture and replaces the resolve texture,
    // labelled after the main one.
    MTLTexture* main = surface->texture;
    // Labelled before the second creation, because the new resolve texture derives its label from
    // this one: "Scene" gives "Scene resolved".
    main->setLabel("Scene");
    metal::CreateColorRenderSurface(device, surface, kRTFormatARGB32);
    EXPECT_EQ(surface->texture, main);
    ASSERT_NE(surface->resolveTexture, nullptr);
    EXPECT_STREQ(surface->resolveTexture->label(), "Scene resolved");
    // The registry has to follow the replacement; a record still holding the previous resolve
    // texture would hand out an image that the surface no longer renders to.
    EXPECT_EQ(TexturesMetal::QueryRecord(surface->textureID)->resolved, surface->resolveTexture);

    // The test takes a reference of its own to both textures, so that they outlive the destruction
    // and their counts can still be read.
    MTLTexture* resolve = Retain(surface->resolveTexture);
    Retain(main);
    // Read after the extra Retain, so the number includes the test's own reference and a drop of
    // exactly 2 leaves that one intact.
    const uint32_t mainBefore = main->retainCount();
    const uint32_t resolveBefore = resolve->retainCount();
    metal::DestroyRenderSurface(surface);
    // The id is written out instead of being read from the surface, so the lookup does not depend
    // on what destruction leaves in the record.
    EXPECT_EQ(TexturesMetal::QueryRecord(TextureID(4101)), nullptr);
    EXPECT_EQ(surface->texture, nullptr);
    EXPECT_EQ(surface->resolveTexture, nullptr);
    // The surface's and the registry's references are both gone.
    EXPECT_EQ(main->retainCount(), mainBefore - 2);
    EXPECT_EQ(resolve->retainCount(), resolveBefore - 2);
    Release(main);
    Release(resolve);
    Free(surface);
}

TEST_F(RenderSurfaceMetalTest, TextureIdFromSurfaceRegistersUnderAnOwnOrNewId)
{
    MTLTexture* texture = NewTexture(MTLPixelFormatBGRA8Unorm, 4, 4);
    ColorRenderSurfaceMetal* surface = NewColor(4, 4, 1, 0);
    // A null texture yields id 0, even though the surface itself is valid.
    EXPECT_EQ(metal::TextureIDFromSurface(surface, nullptr).m_ID, 0u);
    // The surface has no id yet, so a new one is generated. Once 4102 is stored in textureID
    // below, that id is used instead.
    const TextureID fresh = metal::TextureIDFromSurface(surface, texture);
    EXPECT_NE(fresh.m_ID, 0u);
    ASSERT_NE(TexturesMetal::QueryRecord(fresh), nullptr);
    EXPECT_EQ(TexturesMetal::GetNativeTexture(fresh), texture);
    surface->textureID = TextureID(4102);
    EXPECT_EQ(metal::TextureIDFromSurface(surface, texture).m_ID, 4102u);
    EXPECT_EQ(TexturesMetal::GetNativeTexture(TextureID(4102)), texture);
    // The same texture is now registered under two ids, and each entry has to be removed
    // separately.
    TexturesMetal::RemoveCreatedTexture(fresh);
    TexturesMetal::RemoveCreatedTexture(TextureID(4102));
    Release(texture);
    Free(surface);
}

TEST_F(RenderSurfaceMetalTest, CreateUpdateAllocatesClampsAndMakesPlaceholders)
{
    RenderSurfaceDescMetal desc;
    desc.width = 640;
    desc.height = 480;
    desc.depth = 1;
    desc.samples = 8;
    desc.backBuffer = true;
    // Passing a null record makes the function allocate one through gfx, which the counter
    // confirms. The 8 samples asked for are stored as 4.
    RenderSurfaceMetal* surface = metal::CreateUpdateRenderSurface(gfx, device, nullptr, true, kTexDim2D,
        TextureID(4103), kSurfaceCreateSRGB, desc);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(gfx.allocated, 1);
    EXPECT_EQ(surface->textureID.m_ID, 4103u);
    EXPECT_EQ(surface->width, 640);
    EXPECT_EQ(surface->height, 480);
    EXPECT_EQ(surface->samples, 4);
    EXPECT_TRUE(surface->backBuffer);
    EXPECT_TRUE(surface->colorSurface);
    EXPECT_EQ(surface->flags, uint32_t(kSurfaceCreateSRGB));
    EXPECT_EQ(surface->loadAction, 0);

    // Memoryless where the device has it: nothing loaded, nothing stored.
    GetGraphicsCaps().hasMemorylessRenderTextures = true;
    desc.samples = 0;
    // Handing in an existing record updates it in place: the same pointer comes back and the
    // allocation count stays at 1. The 0 samples asked for are stored as 1.
    EXPECT_EQ(metal::CreateUpdateRenderSurface(gfx, device, surface, true, kTexDim2D, TextureID(4103),
        kSurfaceCreateMemoryless, desc), surface);
    EXPECT_EQ(gfx.allocated, 1);
    EXPECT_EQ(surface->samples, 1);
    EXPECT_EQ(surface->loadAction, 2);
    EXPECT_EQ(surface->storeAction, 3);

    // The dummy flag turns the record into a placeholder.
    surface->texture = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    desc.width = 32;
    desc.height = 16;
    desc.backBuffer = false;
    // The record holds a texture, an id and a changed load action at this point, so the checks
    // show each being cleared. Width and height still come from the descriptor, and the 3D
    // dimension is replaced by 2D.
    EXPECT_EQ(metal::CreateUpdateRenderSurface(gfx, device, surface, true, kTexDim3D, TextureID(4103),
        metal::kSurfaceDummy, desc), surface);
    EXPECT_TRUE(metal::IsDummySurface(surface));
    EXPECT_EQ(surface->texture, nullptr);
    EXPECT_EQ(surface->textureID.m_ID, 0u);
    EXPECT_EQ(surface->dim, kTexDim2D);
    EXPECT_EQ(surface->width, 32);
    EXPECT_EQ(surface->height, 16);
    EXPECT_EQ(surface->samples, 1);
    EXPECT_EQ(surface->loadAction, 0);
    EXPECT_EQ(metal::PixelFormat(surface), MTLPixelFormatInvalid);
    // The record was allocated through gfx, so it goes back the same way and not through Free.
    gfx.DeallocRenderSurface(surface);

    RenderSurfaceMetal* dummy = metal::CreateUpdateRenderSurface(gfx, device, nullptr, false, kTexDim2D,
        TextureID(), metal::kSurfaceDummy, desc);
    EXPECT_TRUE(metal::IsDummySurface(dummy));
    EXPECT_FALSE(dummy->colorSurface);
    // A dummy gets no storage.
    metal::CreateDepthRenderSurface(device, static_cast<DepthRenderSurfaceMetal*>(dummy), kDepthFormatMin24bits_Stencil);
    EXPECT_EQ(dummy->texture, nullptr);
    EXPECT_EQ(metal::StencilPixelFormat(dummy), MTLPixelFormatInvalid);
    gfx.DeallocRenderSurface(dummy);

    // A colour record named as depth stays a colour record: clearing it as
    // the larger depth record would write past its memory.
    const size_t colorSize = metal::RenderSurfaceStructMemorySize(true);
    const size_t depthSize = metal::RenderSurfaceStructMemorySize(false);
    // The check below depends on this difference: if both records had the same size, a clear of
    // the wrong size would leave no trace.
    ASSERT_LT(colorSize, depthSize);
    alignas(16) uint8_t memory[512];
    ASSERT_LE(depthSize, sizeof(memory));
    // Builds a zeroed colour record followed by guard bytes of 0xAB up to the end of the buffer.
    memset(memory, 0xAB, sizeof(memory));
    memset(memory, 0, colorSize);
    RenderSurfaceMetal* record = reinterpret_cast<RenderSurfaceMetal*>(memory);
    record->colorSurface = true;
    // The argument says depth but the record says colour, and the record wins.
    EXPECT_EQ(metal::CreateUpdateRenderSurface(gfx, device, record, false, kTexDim2D, TextureID(),
        metal::kSurfaceDummy, desc), record);
    EXPECT_TRUE(record->colorSurface);
    EXPECT_TRUE(metal::IsDummySurface(record));
    // A changed guard byte means that the clear ran past the end of the colour record.
    for (size_t i = colorSize; i < sizeof(memory); ++i)
        ASSERT_EQ(memory[i], 0xAB) << "byte " << i;
}

TEST_F(RenderSurfaceMetalTest, SurfacesEnteringAPassDropTheResolvedBufferFlag)
{
    ColorRenderSurfaceMetal* msaa = NewColor(4, 4, 4, 0);
    ColorRenderSurfaceMetal* single = NewColor(4, 4, 1, 0);
    DepthRenderSurfaceMetal* depth = NewDepth(4, 4, 4, 0);
    GfxRenderTargetSetup old;
    old.colorCount = 2;
    old.color[0] = msaa;
    old.color[1] = single;
    old.depth = depth;
    // Same surfaces in the same slots, whereas the next setup exchanges the two colour slots and
    // leaves depth alone.
    GfxRenderTargetSetup same = old;
    GfxRenderTargetSetup swapped = old;
    swapped.color[0] = single;
    swapped.color[1] = msaa;
    struct Case
    {
        const GfxRenderTargetSetup* setup;
        bool force;
        // Here 4 means that kUseResolvedBuffer is still set and 0 that it was dropped. Surfaces
        // are compared slot by slot: in the swapped setup the multisampled one counts as entering
        // although the old setup held it in another slot. The single-sampled surface moves too but
        // keeps its flag. With force, the multisampled colour and depth surfaces drop the flag
        // without having moved.
        uint32_t msaaAfter, singleAfter, depthAfter;
    } cases[] = {
        {&same, false, 4, 4, 4},
        {&same, true, 0, 4, 0},
        {&swapped, false, 0, 4, 4},
    };
    for (const Case& c : cases)
    {
        // An earlier case may have dropped the flag, so it is set on all three surfaces again. The
        // casts give the initializer list a single element type.
        for (RenderSurfaceMetal* s : {static_cast<RenderSurfaceMetal*>(msaa), static_cast<RenderSurfaceMetal*>(single),
                 static_cast<RenderSurfaceMetal*>(depth)})
            metal::SetRenderSurfaceFlags(s, metal::kUseResolvedBuffer);
        metal::ResetSurfaceUseResolvedBuffer(*c.setup, old, c.force);
        EXPECT_EQ(msaa->renderSurfaceFlags, c.msaaAfter);
        EXPECT_EQ(single->renderSurfaceFlags, c.singleAfter);
        EXPECT_EQ(depth->renderSurfaceFlags, c.depthAfter);
    }
    Free(msaa);
    Free(single);
    Free(depth);
}
} // namespace
