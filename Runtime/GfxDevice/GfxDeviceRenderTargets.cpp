/*
 * Creates, copies and destroys render surfaces, binds them as render targets, and runs render
 * passes on top of that binding. BeginRenderPass checks a pass and keeps its sub-passes and
 * attachments in the device. BeginRenderPassImpl then works out the load and store actions for
 * each sub-pass, and NextSubPassImpl turns the current sub-pass into a GfxRenderTargetSetup for
 * SetRenderTargets. m_CurrentSubPass ties these calls together: it is the index of the running
 * sub-pass, or -1 outside a pass. The Impl steps index arrays without checks of their own, so they
 * rely on the validation having run first.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScalableBufferManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
// Moves the field's top bit up to bit 31, then shifts back so that the sign fills the upper bits.
// bits must be 1 to 32, since a shift by 32 is undefined. With bits = 4 the shift is 28: 0xF
// becomes 0xF0000000 and comes back as -1, while 0x5 comes back as 5.
int SignExtend(uint32_t value, int bits)
{
    const uint32_t shift = 32 - bits;
    return static_cast<int32_t>(value << shift) >> shift;
}
} // namespace

// Packs three indices into one word: depth slice in bits 0-19, mip level in bits 20-27, cube face
// in bits 28-31. The masks keep a negative index from spilling into its neighbours, so slice -1 is
// stored as 0xFFFFF and reads back as -1. Values beyond a field's signed range do not survive: mip
// level 128 reads back as -128.
void RenderPassSetup::Attachment::SetPosition(int depthSlice, int mipLevel, int cubeFace)
{
    position = (static_cast<uint32_t>(depthSlice) & 0xFFFFF) | ((static_cast<uint32_t>(mipLevel) & 0xFF) << 20) |
               ((static_cast<uint32_t>(cubeFace) & 0xF) << 28);
}

int RenderPassSetup::Attachment::DepthSlice() const { return SignExtend(position & 0xFFFFF, 20); }
int RenderPassSetup::Attachment::MipLevel() const { return SignExtend((position >> 20) & 0xFF, 8); }
// No mask is needed here: SignExtend shifts out everything above the lowest four bits. Faces 0 to
// 5 fit the signed range of -8 to 7.
int RenderPassSetup::Attachment::CubeFace() const { return SignExtend(position >> 28, 4); }

// The stencil value lies as raw integer bits in the second clearValue slot, so it is copied
// bytewise; a numeric conversion would give a different number. For a colour attachment the same
// slot is a colour component.
uint32_t RenderPassSetup::Attachment::ClearStencil() const
{
    uint32_t stencil;
    memcpy(&stencil, &clearValue[1], sizeof(stencil));
    return stencil;
}

// No constructor runs, so the zeroed bytes are the initial state: a field added to the surface
// structs must be valid as zero or be set here. The size is asked for by kind because colour and
// depth surfaces may need different amounts of memory.
RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool colorSurface)
{
    const size_t size = RenderSurfaceStructMemorySize(colorSurface);
    void* memory = VORLA_MALLOC_ALIGNED(kMemGfxDevice, size, 16);
    memset(memory, 0, size);
    RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(memory);
    surface->samples = 1;
    surface->colorSurface = colorSurface;
    return surface;
}

// Releases the memory and nothing else. Platform resources must be gone by now, and no destructor
// runs.
void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    VORLA_FREE(kMemGfxDevice, surface);
}

// Shared body of the colour and depth variants. format travels as a plain int and is cast to the
// enum that colorSurface selects, so the two arguments must agree.
RenderSurfaceHandle GfxDevice::CreateRenderSurface(bool colorSurface, TextureID textureID, int width, int height,
                                                   int samples, int depth, TextureDimension dim, int format,
                                                   uint32_t createFlags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(colorSurface);
    surface->textureID = textureID;
    surface->width = width;
    surface->height = height;
    surface->depth = depth;
    surface->samples = samples;
    surface->flags = createFlags;
    surface->dim = dim;
    surface->backBuffer = false;
    // Memoryless contents are neither loaded nor kept, hence both actions become "don't care".
    // Where the caps lack support, the actions stay zero as allocated. This is settled before the
    // platform call, which receives the surface.
    if ((createFlags & kSurfaceCreateMemoryless) != 0 && GetGraphicsCaps().hasMemorylessRenderTextures)
    {
        surface->loadAction = kGfxRTLoadActionDontCare;
        surface->storeAction = kGfxRTStoreActionDontCare;
    }
    const bool created = colorSurface
        ? CreateColorRenderSurfacePlatform(surface, static_cast<RenderTextureFormat>(format))
        : CreateDepthRenderSurfacePlatform(surface, static_cast<DepthBufferFormat>(format));
    // A platform failure does not give a null handle: the caller still gets a surface, marked by
    // this flag, and still has to destroy it.
    if (!created)
        surface->flags |= kSurfaceCreateNeverUsed;
    // DestroyRenderSurface repeats this test to decide whether to unregister, so the properties it
    // depends on must not change during the surface's life.
    if (IsScalableSurface(*surface))
        ScalableBufferManager::GetInstance().RegisterRenderSurface(surface);
    return RenderSurfaceHandle(surface);
}

RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                        int depth, TextureDimension dim, RenderTextureFormat format,
                                                        uint32_t createFlags)
{
    return CreateRenderSurface(true, textureID, width, height, samples, depth, dim, format, createFlags);
}

RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                        int depth, TextureDimension dim, DepthBufferFormat format,
                                                        uint32_t createFlags)
{
    return CreateRenderSurface(false, textureID, width, height, samples, depth, dim, format, createFlags);
}

// Makes a second surface that describes the same storage under its own texture ID. The copy brings
// the source's ID along, so it is replaced before the platform call, which gets the source's ID
// separately. The new struct is registered on its own account if it is scalable.
RenderSurfaceBase* GfxDevice::AliasRenderSurface(TextureID id, RenderSurfaceBase* source)
{
    RenderSurfaceBase* surface = AllocRenderSurface(source->colorSurface);
    CopyRenderSurfaceDesc(surface, source);
    surface->textureID = id;
    AliasRenderSurfacePlatform(surface, source->textureID);
    if (IsScalableSurface(*surface))
        ScalableBufferManager::GetInstance().RegisterRenderSurface(surface);
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    RenderSurfaceBase* surface = handle.object;
    // Back buffer surfaces belong to the device and are not destroyed through handles. In this
    // case the handle keeps its value.
    if (surface == nullptr || surface->backBuffer)
        return;
    // Render jobs may still be using the surface, so they have to finish before it goes. The test
    // comes first because GetGfxDevice dereferences its pointer unchecked.
    if (IsGfxDevice())
        GetGfxDevice().EndAsyncJobFrame();
    if (IsScalableSurface(*surface))
        ScalableBufferManager::GetInstance().UnregisterRenderSurface(surface, false);
    // The platform resources are reached through the struct, so they go before its memory. Only
    // the handle passed in is reset; other copies of it must not be used afterwards.
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    handle.Reset();
}

// Copies the entire struct, flags and texture ID included, with the size taken from the source's
// kind. The destination must have been allocated as that same kind.
void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    memcpy(destination, source, RenderSurfaceStructMemorySize(source->colorSurface));
}

// The two back buffer surfaces are allocated once and later overwritten in place, so pointers to
// them stay valid when the description changes. A null argument leaves that surface's description
// as it was.
void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_BackBufferColor == nullptr)
        m_BackBufferColor = AllocRenderSurface(true);
    if (m_BackBufferDepth == nullptr)
        m_BackBufferDepth = AllocRenderSurface(false);
    if (color != nullptr)
        CopyRenderSurfaceDesc(m_BackBufferColor, color);
    if (depth != nullptr)
        CopyRenderSurfaceDesc(m_BackBufferDepth, depth);
    // Must follow the copies, which overwrite the flag with the source's value.
    // DestroyRenderSurface and FlipRectForSurface depend on it.
    m_BackBufferColor->backBuffer = true;
    m_BackBufferDepth->backBuffer = true;
}

// Checks the surface kinds before touching any state, so a refused setup leaves the active face,
// mip level, slice and bound targets unchanged. Null colour entries and a null depth surface are
// accepted.
void GfxDevice::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    const uint32_t count = std::min<uint32_t>(setup.colorCount, kMaxSupportedRenderTargets);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (setup.color[i] != nullptr && !setup.color[i]->colorSurface)
        {
            ErrorString("SetRenderTargets: Cannot set a depth surface as a color render target");
            return;
        }
    }
    if (setup.depth != nullptr && setup.depth->colorSurface)
    {
        ErrorString("SetRenderTargets: Cannot set a color surface as a depth render target");
        return;
    }
    m_ActiveCubemapFace = setup.cubemapFace;
    m_ActiveMipLevel = setup.mipLevel;
    m_ActiveDepthSlice = setup.depthSlice;
    SetRenderTargetsImpl(setup);
}

// Checks what the later steps index with or dereference, and writes the pass state only after the
// last check. A refused pass therefore does not change m_CurrentSubPass.
void GfxDevice::BeginRenderPass(const RenderPassSetup& setup)
{
    if (setup.attachments.size() == 0)
    {
        ErrorString("BeginRenderPass: No attachments specified");
        return;
    }
    if (setup.subPasses.empty())
    {
        ErrorString("BeginRenderPass: No subpasses specified");
        return;
    }
    const RenderSurfaceBase* reference = nullptr;
    for (size_t i = 0; i < setup.attachments.size(); ++i)
    {
        const RenderSurfaceBase* surface = setup.attachments[i].surface;
        if (surface == nullptr)
        {
            ErrorString("BeginRenderPass: Attachment surface == NULL");
            return;
        }
        // A surface with a zero dimension neither becomes the reference nor is compared with it,
        // in size or in samples. Sizes 0x0, 1920x1080 and 1920x1080 pass together; adding 1280x720
        // is refused.
        if (surface->width == 0 || surface->height == 0)
            continue;
        if (reference == nullptr)
        {
            reference = surface;
            continue;
        }
        if (surface->width != reference->width || surface->height != reference->height)
        {
            ErrorString(Format("BeginRenderPass: Attachment resolutions must match: (%dx%d) vs (%dx%d) in attachment %d",
                               reference->width, reference->height, surface->width, surface->height, int(i)).c_str());
            return;
        }
        if (surface->samples != reference->samples)
        {
            ErrorString("BeginRenderPass: Attachment AA sample counts must match");
            return;
        }
    }
    if (setup.depthAttachmentIndex != -1)
    {
        // Only -1 means "no depth". Any other negative index turns into a huge value in this cast
        // and fails the range test below.
        const size_t index = static_cast<size_t>(setup.depthAttachmentIndex);
        if (index >= setup.attachments.size())
        {
            ErrorString("BeginRenderPass: Attachment index out of range");
            return;
        }
        if (setup.attachments[index].surface->colorSurface)
        {
            ErrorString("BeginRenderPass: Cannot use color surface as depth attachment");
            return;
        }
    }
    for (const RenderPassSetup::SubPass& subPass : setup.subPasses)
    {
        for (int index : subPass.colorAttachments)
        {
            // The range test has to come before the kind test, which indexes the attachments.
            if (index < 0 || static_cast<size_t>(index) >= setup.attachments.size())
            {
                ErrorString("BeginRenderPass: Attachment index out of range");
                return;
            }
            if (!setup.attachments[index].surface->colorSurface)
            {
                ErrorString("BeginRenderPass: Cannot use depth surface as color attachment");
                return;
            }
        }
        // Inputs may be colour or depth surfaces, so only their range is checked.
        for (int index : subPass.inputs)
        {
            if (index < 0 || static_cast<size_t>(index) >= setup.attachments.size())
            {
                ErrorString("BeginRenderPass: Attachment index out of range");
                return;
            }
        }
    }
    // Kept in the device because NextSubPass receives no setup. These members must be written
    // before the Impl call, which ends up in NextSubPassImpl and reads them.
    m_RenderPassSubPasses = setup.subPasses;
    m_RenderPassAttachments = setup.attachments;
    m_RenderPassDepthIndex = setup.depthAttachmentIndex;
    m_CurrentSubPass = 0;
    BeginRenderPassImpl(setup);
}

// Settles the actions of all sub-passes up front, since the right action for one depends on the
// others, then starts the first.
void GfxDevice::BeginRenderPassImpl(const RenderPassSetup& setup)
{
    const size_t attachmentCount = setup.attachments.size();
    // readLater marks attachments that some sub-pass takes as an input. The mark holds for the
    // whole pass, not just for the sub-passes before the read.
    dynamic_array<bool> readLater(attachmentCount, false, kMemTempAlloc);
    dynamic_array<bool> cleared(attachmentCount, false, kMemTempAlloc);
    for (const RenderPassSetup::SubPass& subPass : setup.subPasses)
    {
        for (int index : subPass.inputs)
            readLater[index] = true;
    }
    // The first sub-pass that uses an attachment clears it; later ones load.
    auto actionsFor = [&](int index, int32_t& load, int32_t& store) {
        const RenderPassSetup::Attachment& attachment = setup.attachments[index];
        load = attachment.loadAction;
        if (load == kGfxRTLoadActionClear)
        {
            // With a clear on attachment 0, used by sub-passes 0 and 1, the first gets clear and
            // the second load, so the earlier drawing survives. The lambda changes cleared, so it
            // must be called in sub-pass order.
            if (cleared[index])
                load = kGfxRTLoadActionLoad;
            cleared[index] = true;
        }
        // An attachment read as an input is stored even if its own action says otherwise, or its
        // contents could be lost before the read.
        store = readLater[index] ? kGfxRTStoreActionStore : attachment.storeAction;
    };
    m_SubPassActions.clear();
    for (const RenderPassSetup::SubPass& subPass : setup.subPasses)
    {
        SubPassActions actions;
        actions.colorLoadActions.set_memory_label(m_MemoryLabel);
        actions.colorStoreActions.set_memory_label(m_MemoryLabel);
        for (int index : subPass.colorAttachments)
        {
            int32_t load, store;
            actionsFor(index, load, store);
            actions.colorLoadActions.push_back(static_cast<uint8_t>(load));
            actions.colorStoreActions.push_back(static_cast<uint8_t>(store));
        }
        // The depth attachment is shared by all sub-passes, so a requested clear takes effect in
        // the first one only.
        if (setup.depthAttachmentIndex != -1)
            actionsFor(setup.depthAttachmentIndex, actions.depthLoadAction, actions.depthStoreAction);
        m_SubPassActions.push_back(actions);
    }
    NextSubPassImpl();
}

// Binds the targets of the current sub-pass, clears them if asked, then hands its inputs to the
// shaders. It also starts the first sub-pass, so m_CurrentSubPass and m_SubPassActions must be set
// before the call.
void GfxDevice::NextSubPassImpl()
{
    const RenderPassSetup::SubPass& subPass = m_RenderPassSubPasses[m_CurrentSubPass];
    const SubPassActions& actions = m_SubPassActions[m_CurrentSubPass];
    GfxRenderTargetSetup setup;
    setup.colorCount = std::min<uint32_t>(static_cast<uint32_t>(subPass.colorAttachments.size()), kMaxSupportedRenderTargets);
    bool clearColor = false;
    ColorRGBAf clearValue(0.0f, 0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < setup.colorCount; ++i)
    {
        const RenderPassSetup::Attachment& attachment = m_RenderPassAttachments[subPass.colorAttachments[i]];
        setup.color[i] = attachment.surface;
        setup.colorLoadAction[i] = actions.colorLoadActions[i];
        setup.colorStoreAction[i] = actions.colorStoreActions[i];
        if (actions.colorLoadActions[i] == kGfxRTLoadActionClear)
        {
            clearColor = true;
            clearValue = ColorRGBAf(attachment.clearValue[0], attachment.clearValue[1], attachment.clearValue[2],
                                    attachment.clearValue[3]);
        }
    }
    // The setup carries one face, mip level and slice for all targets; they come from the first
    // colour attachment, or are zero when there is none.
    if (setup.colorCount > 0)
    {
        const RenderPassSetup::Attachment& first = m_RenderPassAttachments[subPass.colorAttachments[0]];
        setup.cubemapFace = first.CubeFace();
        setup.mipLevel = first.MipLevel();
        setup.depthSlice = first.DepthSlice();
    }
    else
    {
        setup.cubemapFace = 0;
        setup.mipLevel = 0;
        setup.depthSlice = 0;
    }
    bool clearDepth = false;
    float depthValue = 0.0f;
    uint32_t stencilValue = 0;
    if (m_RenderPassDepthIndex != -1)
    {
        const RenderPassSetup::Attachment& depth = m_RenderPassAttachments[m_RenderPassDepthIndex];
        setup.depth = depth.surface;
        setup.depthLoadAction = static_cast<uint8_t>(actions.depthLoadAction);
        setup.depthStoreAction = static_cast<uint8_t>(actions.depthStoreAction);
        if (actions.depthLoadAction == kGfxRTLoadActionClear)
        {
            clearDepth = true;
            depthValue = depth.ClearDepth();
            stencilValue = depth.ClearStencil();
        }
    }
    if (subPass.readOnlyDepth)
        setup.flags |= 0x40;
    // BeginRenderPass has already checked the surface kinds, so this setup is not refused. The
    // clear below works on the bound targets and has to come after this call.
    SetRenderTargets(setup);
    if (clearColor || clearDepth)
    {
        const uint32_t flags = (clearColor ? kGfxClearColor : 0) | (clearDepth ? kGfxClearDepthStencil : 0);
        Clear(static_cast<GfxClearFlags>(flags), clearValue, depthValue, stencilValue);
    }
    const GfxDeviceShaderHooks& shaders = GetGfxDeviceShaderHooks();
    const size_t inputCount = std::min<size_t>(subPass.inputs.size(), kMaxSupportedRenderTargets);
    // Input i is published under kFramebufferInputNames[i], so the order of subPass.inputs decides
    // which shader name gets which texture. Without the hook the loop does not run.
    for (size_t i = 0; i < inputCount && shaders.setSharedPassTexture != nullptr; ++i)
    {
        const RenderSurfaceBase* surface = m_RenderPassAttachments[subPass.inputs[i]].surface;
        shaders.setSharedPassTexture(kFramebufferInputNames[i], surface->textureID, kTexDim2D);
    }
}

void GfxDevice::NextSubPass()
{
    if (m_CurrentSubPass == -1)
    {
        ErrorString("NextSubPass: Not inside a renderpass");
        return;
    }
    // With three sub-passes, a call at index 1 moves on to 2, and a call at index 2 is refused and
    // leaves that sub-pass running.
    if (static_cast<size_t>(m_CurrentSubPass) + 1 >= m_RenderPassSubPasses.size())
    {
        ErrorString("NextSubPass: Already at the last subpass");
        return;
    }
    ++m_CurrentSubPass;
    NextSubPassImpl();
}

void GfxDevice::EndRenderPass()
{
    if (m_CurrentSubPass == -1)
    {
        ErrorString("EndRenderPass: Not inside a renderpass");
        return;
    }
    EndRenderPassImpl();
    // Reset after the Impl call, so that it can still see which sub-pass is ending.
    m_CurrentSubPass = -1;
}

// Mirrors the rectangle vertically for the back buffer and for surfaces with flipped rows; for
// others, or null, it stays as it is.
void GfxDevice::FlipRectForSurface(const RenderSurfaceBase* surface, RectT<int>& rect)
{
    if (surface == nullptr || (!surface->backBuffer && (surface->flags & kSurfaceCreateFlippedRows) == 0))
        return;
    const int h = surface->height;
    // a and b are the mirrored edges; min and max put them in order even for a negative height.
    // With h = 100, y = 10 and height 30 give a = 60, b = 90, so y = 60 and height 30. With y = 90
    // and height 30, a = -20 is cut to 0, leaving y = 0 and height 10.
    const int a = h - rect.y - rect.height;
    const int b = h - rect.y;
    const int y = std::max(0, std::min(a, b));
    rect.height = std::max(0, std::max(a, b) - y);
    rect.y = y;
}
