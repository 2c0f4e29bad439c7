// The descriptor classes: plain records the device reads when it makes a
// state object or opens a pass.

#include <algorithm>

#include "Platform/Metal/MetalNative.h"

namespace mtl
{
// Defines a class's Class() and New() from its name and selector list. The function-local static
// builds the MTLClass on the first call, and C++ makes that safe between threads. The selectors
// come through the variadic part because their commas would otherwise split them into separate
// macro arguments. The cast gives the factory lambda the base return type MTLObject*. New()
// returns a plain new object whose reference belongs to the caller, unlike the convenience
// constructors below, which autorelease.
#define MTL_DESCRIPTOR_CLASS(Type, Name, ...)                                                 \
    MTLClass* Type::Class()                                                                   \
    {                                                                                         \
        static MTLClass cls(Name, [] { return static_cast<MTLObject*>(new Type()); }, {__VA_ARGS__}); \
        return &cls;                                                                          \
    }                                                                                         \
    Type* Type::New() { return new Type(); }

// The selector list is what instancesRespondToSelector is asked about in usage() and setUsage(),
// so a property missing here would count as unanswered there.
MTL_DESCRIPTOR_CLASS(MTLTextureDescriptor, "MTLTextureDescriptor", "textureType", "setTextureType:", "pixelFormat",
    "setPixelFormat:", "width", "setWidth:", "height", "setHeight:", "depth", "setDepth:", "mipmapLevelCount",
    "setMipmapLevelCount:", "sampleCount", "setSampleCount:", "arrayLength", "setArrayLength:", "usage", "setUsage:",
    "storageMode", "setStorageMode:", "texture2DDescriptorWithPixelFormat:width:height:mipmapped:")
MTLTextureDescriptor::MTLTextureDescriptor() : MTLObject(Class()) {}

// Starts from New(), so the fields not set here keep the class's defaults. The result is
// autoreleased: a caller who wants to keep it must retain it.
MTLTextureDescriptor* MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormat format, uint64_t width,
    uint64_t height, bool mipmapped)
{
    MTLTextureDescriptor* d = New();
    d->m_PixelFormat = format;
    d->m_Width = width;
    d->m_Height = height;
    if (mipmapped)
    {
        // Counts the halvings of the longer side down to 1, plus the full-size level. For 640 x
        // 480 the sizes run 640, 320, 160, 80, 40, 20, 10, 5, 2, 1, which gives 10 levels. A size
        // of 0 or 1 gives one level.
        uint64_t levels = 1;
        for (uint64_t size = std::max(width, height); size > 1; size >>= 1)
            ++levels;
        d->m_MipmapLevelCount = levels;
    }
    return Autorelease(d);
}

// Copies field by field into a new object that the caller owns; nothing is autoreleased. A field
// added to the class must be added here too, or copies silently keep its default.
MTLTextureDescriptor* MTLTextureDescriptor::copy() const
{
    MTLTextureDescriptor* result = New();
    result->m_TextureType = m_TextureType;
    result->m_PixelFormat = m_PixelFormat;
    result->m_Width = m_Width;
    result->m_Height = m_Height;
    result->m_Depth = m_Depth;
    result->m_MipmapLevelCount = m_MipmapLevelCount;
    result->m_SampleCount = m_SampleCount;
    result->m_ArrayLength = m_ArrayLength;
    // Reads the field itself and not usage(), so a copy carries the stored value even when the
    // selector is removed or replaced at run time.
    result->m_Usage = m_Usage;
    result->m_StorageMode = m_StorageMode;
    return result;
}

MTLTextureUsage MTLTextureDescriptor::usage() const
{
    // A method added to the class at run time answers first. Without one, the stored field answers
    // while the class still lists the selector; once the selector is removed, the result is
    // MTLTextureUsageUnknown. The cast must match the signature such an added method was written
    // with: the object in, a uint64_t out.
    MTLClass* cls = getClass();
    if (MTLMethodImp imp = cls->methodImplementation("usage"))
        return static_cast<MTLTextureUsage>(reinterpret_cast<uint64_t (*)(const MTLObject*)>(imp)(this));
    return cls->instancesRespondToSelector("usage") ? m_Usage : MTLTextureUsageUnknown;
}

void MTLTextureDescriptor::setUsage(MTLTextureUsage usage)
{
    // Follows the same order as usage(): an added method takes the call over entirely and m_Usage
    // is left alone unless that method sets it. With the selector removed the value is dropped
    // without a message.
    MTLClass* cls = getClass();
    if (MTLMethodImp imp = cls->methodImplementation("setUsage:"))
        return reinterpret_cast<void (*)(MTLObject*, uint64_t)>(imp)(this, usage);
    if (cls->instancesRespondToSelector("setUsage:"))
        m_Usage = usage;
}

MTL_DESCRIPTOR_CLASS(MTLSamplerDescriptor, "MTLSamplerDescriptor", "setMinFilter:", "setMagFilter:",
    "setMipFilter:", "setMaxAnisotropy:", "setSAddressMode:", "setTAddressMode:", "setRAddressMode:",
    "setCompareFunction:", "setLabel:")
MTLSamplerDescriptor::MTLSamplerDescriptor() : MTLObject(Class()) {}

MTL_DESCRIPTOR_CLASS(MTLStencilDescriptor, "MTLStencilDescriptor", "setStencilCompareFunction:",
    "setStencilFailureOperation:", "setDepthFailureOperation:", "setDepthStencilPassOperation:", "setReadMask:",
    "setWriteMask:")
MTLStencilDescriptor::MTLStencilDescriptor() : MTLObject(Class()) {}

MTL_DESCRIPTOR_CLASS(MTLDepthStencilDescriptor, "MTLDepthStencilDescriptor", "setDepthCompareFunction:",
    "setDepthWriteEnabled:", "setFrontFaceStencil:", "setBackFaceStencil:", "setLabel:")
MTLDepthStencilDescriptor::MTLDepthStencilDescriptor() : MTLObject(Class()) {}
MTLDepthStencilDescriptor::~MTLDepthStencilDescriptor()
{
    // Drops the references this descriptor holds on its two face descriptors.
    Release(m_Front);
    Release(m_Back);
}

MTLClass* MTLRenderPassAttachmentDescriptor::Class()
{
    // The factory is null because this base is built through its subclasses, whose constructors
    // hand their own class to the constructor below.
    static MTLClass cls("MTLRenderPassAttachmentDescriptor", nullptr,
        {"setTexture:", "setLevel:", "setSlice:", "setDepthPlane:", "setLoadAction:", "setStoreAction:",
            "setResolveTexture:", "setResolveLevel:", "setResolveSlice:"});
    return &cls;
}
MTLRenderPassAttachmentDescriptor::MTLRenderPassAttachmentDescriptor(MTLClass* cls) : MTLObject(cls) {}
MTLRenderPassAttachmentDescriptor::~MTLRenderPassAttachmentDescriptor()
{
    // Runs for the colour, depth and stencil attachments alike, so the subclasses need no
    // destructor for the two textures.
    Release(m_Texture);
    Release(m_ResolveTexture);
}

// The base class's setters are listed again, since an object of this type carries this MTLClass
// and not the base's. A setter added to the base list belongs in the three subclass lists as well.
MTL_DESCRIPTOR_CLASS(MTLRenderPassColorAttachmentDescriptor, "MTLRenderPassColorAttachmentDescriptor",
    "setTexture:", "setLevel:", "setSlice:", "setDepthPlane:", "setLoadAction:", "setStoreAction:",
    "setResolveTexture:", "setResolveLevel:", "setResolveSlice:", "setClearColor:")
MTLRenderPassColorAttachmentDescriptor::MTLRenderPassColorAttachmentDescriptor()
    : MTLRenderPassAttachmentDescriptor(Class())
{
}

MTL_DESCRIPTOR_CLASS(MTLRenderPassDepthAttachmentDescriptor, "MTLRenderPassDepthAttachmentDescriptor",
    "setTexture:", "setLevel:", "setSlice:", "setDepthPlane:", "setLoadAction:", "setStoreAction:",
    "setResolveTexture:", "setResolveLevel:", "setResolveSlice:", "setClearDepth:")
MTLRenderPassDepthAttachmentDescriptor::MTLRenderPassDepthAttachmentDescriptor()
    : MTLRenderPassAttachmentDescriptor(Class())
{
}

MTL_DESCRIPTOR_CLASS(MTLRenderPassStencilAttachmentDescriptor, "MTLRenderPassStencilAttachmentDescriptor",
    "setTexture:", "setLevel:", "setSlice:", "setDepthPlane:", "setLoadAction:", "setStoreAction:",
    "setResolveTexture:", "setResolveLevel:", "setResolveSlice:", "setClearStencil:")
MTLRenderPassStencilAttachmentDescriptor::MTLRenderPassStencilAttachmentDescriptor()
    : MTLRenderPassAttachmentDescriptor(Class())
{
}

MTLRenderPassColorAttachmentDescriptor* MTLRenderPassColorAttachmentDescriptorArray::objectAtIndexedSubscript(
    uint64_t i)
{
    // An index past the last slot gives null, so callers that loop over attachments must stop at
    // kMaxColorAttachments or test the result.
    if (i >= kMaxColorAttachments)
        return nullptr;
    // Slots are filled on first access, so merely reading a slot creates its attachment with
    // default values. The array keeps the reference from New(); the caller gets a borrowed
    // pointer.
    if (!m_Items[i])
        m_Items[i] = MTLRenderPassColorAttachmentDescriptor::New();
    return m_Items[i];
}

void MTLRenderPassColorAttachmentDescriptorArray::setObjectAtIndexedSubscript(
    MTLRenderPassColorAttachmentDescriptor* attachment, uint64_t i)
{
    // An index out of range is ignored. A slot that is set to null gets a fresh default attachment
    // on its next read.
    if (i < kMaxColorAttachments)
        Assign(m_Items[i], attachment);
}

MTLRenderPassColorAttachmentDescriptorArray::~MTLRenderPassColorAttachmentDescriptorArray()
{
    // Slots that were never read or set are still null here, so the loop relies on Release taking
    // null.
    for (MTLRenderPassColorAttachmentDescriptor* item : m_Items)
        Release(item);
}

MTL_DESCRIPTOR_CLASS(MTLRenderPassDescriptor, "MTLRenderPassDescriptor", "colorAttachments", "depthAttachment",
    "stencilAttachment", "renderPassDescriptor")
MTLRenderPassDescriptor::MTLRenderPassDescriptor() : MTLObject(Class())
{
    // Depth and stencil attachments exist from the start, unlike the colour ones, which the array
    // makes on demand. The references from New() are kept and given back in the destructor.
    m_Depth = MTLRenderPassDepthAttachmentDescriptor::New();
    m_Stencil = MTLRenderPassStencilAttachmentDescriptor::New();
}
MTLRenderPassDescriptor::~MTLRenderPassDescriptor()
{
    Release(m_Depth);
    Release(m_Stencil);
}
MTLRenderPassDescriptor* MTLRenderPassDescriptor::renderPassDescriptor()
{
    // Autorelease takes over the reference from New(), so the caller must retain the descriptor to
    // keep it past the pool.
    return Autorelease(New());
}

MTL_DESCRIPTOR_CLASS(MTLVertexAttributeDescriptor, "MTLVertexAttributeDescriptor", "setFormat:", "setOffset:",
    "setBufferIndex:")
MTLVertexAttributeDescriptor::MTLVertexAttributeDescriptor() : MTLObject(Class()) {}

MTL_DESCRIPTOR_CLASS(MTLVertexBufferLayoutDescriptor, "MTLVertexBufferLayoutDescriptor", "setStride:",
    "setStepFunction:", "setStepRate:")
MTLVertexBufferLayoutDescriptor::MTLVertexBufferLayoutDescriptor() : MTLObject(Class()) {}

MTL_DESCRIPTOR_CLASS(MTLVertexDescriptor, "MTLVertexDescriptor", "attributes", "layouts", "vertexDescriptor")
MTLVertexDescriptor::MTLVertexDescriptor() : MTLObject(Class()) {}
MTLVertexDescriptor* MTLVertexDescriptor::vertexDescriptor()
{
    // Handed out autoreleased, like renderPassDescriptor().
    return Autorelease(New());
}

MTL_DESCRIPTOR_CLASS(MTLRenderPipelineColorAttachmentDescriptor, "MTLRenderPipelineColorAttachmentDescriptor",
    "setPixelFormat:", "setBlendingEnabled:", "setSourceRGBBlendFactor:", "setDestinationRGBBlendFactor:",
    "setRgbBlendOperation:", "setSourceAlphaBlendFactor:", "setDestinationAlphaBlendFactor:",
    "setAlphaBlendOperation:", "setWriteMask:")
MTLRenderPipelineColorAttachmentDescriptor::MTLRenderPipelineColorAttachmentDescriptor() : MTLObject(Class()) {}

MTL_DESCRIPTOR_CLASS(MTLRenderPipelineDescriptor, "MTLRenderPipelineDescriptor", "setVertexFunction:",
    "setFragmentFunction:", "setVertexDescriptor:", "colorAttachments", "setDepthAttachmentPixelFormat:",
    "setStencilAttachmentPixelFormat:", "setSampleCount:", "setAlphaToCoverageEnabled:", "setLabel:")
MTLRenderPipelineDescriptor::MTLRenderPipelineDescriptor() : MTLObject(Class()) {}
MTLRenderPipelineDescriptor::~MTLRenderPipelineDescriptor()
{
    // The two functions and the vertex descriptor are held by reference, so they stay alive as
    // long as this descriptor does, even if the caller has let go of them.
    Release(m_Vertex);
    Release(m_Fragment);
    Release(m_VertexDescriptor);
}

MTL_DESCRIPTOR_CLASS(MTLComputePipelineDescriptor, "MTLComputePipelineDescriptor", "setComputeFunction:",
    "setLabel:")
MTLComputePipelineDescriptor::MTLComputePipelineDescriptor() : MTLObject(Class()) {}
MTLComputePipelineDescriptor::~MTLComputePipelineDescriptor()
{
    // Gives back the reference on the compute function.
    Release(m_Function);
}

MTL_DESCRIPTOR_CLASS(MTLCompileOptions, "MTLCompileOptions", "setFastMathEnabled:")
MTLCompileOptions::MTLCompileOptions() : MTLObject(Class()) {}
} // namespace mtl
