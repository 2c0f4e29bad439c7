/*
 * Holds the settings of a render pass as reference-counted descriptor objects. A pass descriptor
 * embeds its colour array and points to separate depth and stencil attachments, which share a base
 * class for texture, level, slice and actions and add their own clear value. Textures and
 * attachments passed to the inline setters go through Assign(), so the descriptor holds its own
 * reference, while getters hand out borrowed pointers.
 */
#pragma once
// The render-pass descriptor: up to eight colour attachments, a depth and a
// stencil attachment, each with its texture, level and slice, load and
// store actions, clear value and resolve target. Attachments are objects
// (retained by the arrays) as on the real API.

#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLTexture.h"

namespace mtl
{
// Sizes the colour array and bounds existing(); indices run from 0 to 7.
constexpr int kMaxColorAttachments = 8;

class MTLRenderPassAttachmentDescriptor : public MTLObject
{
public:
    static MTLClass* Class();
    // Retained.
    MTLTexture* texture() const { return m_Texture; }
    // Assign() retains the new texture before releasing the old, so setting the same texture again
    // cannot destroy it. Null clears the slot.
    void setTexture(MTLTexture* texture) { Assign(m_Texture, texture); }
    uint64_t level = 0;
    uint64_t slice = 0;
    uint64_t depthPlane = 0;
    // Both actions default to DontCare, so contents are neither loaded nor kept unless the caller
    // asks for it.
    MTLLoadAction loadAction = MTLLoadActionDontCare;
    MTLStoreAction storeAction = MTLStoreActionDontCare;
    MTLTexture* resolveTexture() const { return m_ResolveTexture; }
    void setResolveTexture(MTLTexture* texture) { Assign(m_ResolveTexture, texture); }
    uint64_t resolveLevel = 0;
    uint64_t resolveSlice = 0;
    uint64_t resolveDepthPlane = 0;

    void setLevel(uint64_t v) { level = v; }
    void setSlice(uint64_t v) { slice = v; }
    void setDepthPlane(uint64_t v) { depthPlane = v; }
    void setLoadAction(MTLLoadAction a) { loadAction = a; }
    void setStoreAction(MTLStoreAction a) { storeAction = a; }
    void setResolveLevel(uint64_t v) { resolveLevel = v; }
    void setResolveSlice(uint64_t v) { resolveSlice = v; }

protected:
    // Derived descriptors pass their own runtime class here, so getClass() reports the concrete
    // type.
    explicit MTLRenderPassAttachmentDescriptor(MTLClass* cls);
    ~MTLRenderPassAttachmentDescriptor() override;

private:
    MTLTexture* m_Texture = nullptr;
    MTLTexture* m_ResolveTexture = nullptr;
};

class MTLRenderPassColorAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    static MTLRenderPassColorAttachmentDescriptor* New();
    static MTLClass* Class();
    // Opaque black. In Metal, clear values matter only when the load action is a clear.
    MTLClearColor clearColor = {0, 0, 0, 1};
    void setClearColor(const MTLClearColor& c) { clearColor = c; }

private:
    MTLRenderPassColorAttachmentDescriptor();
};

class MTLRenderPassDepthAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    static MTLRenderPassDepthAttachmentDescriptor* New();
    static MTLClass* Class();
    // The far end of the usual 0 to 1 depth range.
    double clearDepth = 1.0;
    void setClearDepth(double d) { clearDepth = d; }

private:
    MTLRenderPassDepthAttachmentDescriptor();
};

class MTLRenderPassStencilAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    static MTLRenderPassStencilAttachmentDescriptor* New();
    static MTLClass* Class();
    uint32_t clearStencil = 0;
    void setClearStencil(uint32_t s) { clearStencil = s; }

private:
    MTLRenderPassStencilAttachmentDescriptor();
};

// Not a reference-counted object itself: it lives inside the pass descriptor. Subscripting creates
// an attachment, so code that only wants to inspect a slot should call existing().
class MTLRenderPassColorAttachmentDescriptorArray
{
public:
    // Made on first access; never null for i below kMaxColorAttachments.
    MTLRenderPassColorAttachmentDescriptor* objectAtIndexedSubscript(uint64_t i);
    void setObjectAtIndexedSubscript(MTLRenderPassColorAttachmentDescriptor* attachment, uint64_t i);
    // The attachment when one was made or set, else null (no attachment).
    MTLRenderPassColorAttachmentDescriptor* existing(uint64_t i) const { return i < kMaxColorAttachments ? m_Items[i] : nullptr; }
    ~MTLRenderPassColorAttachmentDescriptorArray();

private:
    // Null marks a slot that was never made or set.
    MTLRenderPassColorAttachmentDescriptor* m_Items[kMaxColorAttachments] = {};
};

class MTLRenderPassDescriptor : public MTLObject
{
public:
    // The caller owns the returned reference, unlike the result of renderPassDescriptor().
    static MTLRenderPassDescriptor* New();
    // renderPassDescriptor: autoreleased.
    static MTLRenderPassDescriptor* renderPassDescriptor();
    static MTLClass* Class();

    // Points into this descriptor, so it is valid only while the descriptor lives and must not be
    // released.
    MTLRenderPassColorAttachmentDescriptorArray* colorAttachments() { return &m_ColorAttachments; }
    MTLRenderPassDepthAttachmentDescriptor* depthAttachment() const { return m_Depth; }
    // Null is accepted and drops the attachment, so readers of depthAttachment() have to allow for
    // null.
    void setDepthAttachment(MTLRenderPassDepthAttachmentDescriptor* d) { Assign(m_Depth, d); }
    MTLRenderPassStencilAttachmentDescriptor* stencilAttachment() const { return m_Stencil; }
    void setStencilAttachment(MTLRenderPassStencilAttachmentDescriptor* s) { Assign(m_Stencil, s); }

private:
    MTLRenderPassDescriptor();
    ~MTLRenderPassDescriptor() override;
    MTLRenderPassColorAttachmentDescriptorArray m_ColorAttachments;
    MTLRenderPassDepthAttachmentDescriptor* m_Depth = nullptr;
    MTLRenderPassStencilAttachmentDescriptor* m_Stencil = nullptr;
};
} // namespace mtl
