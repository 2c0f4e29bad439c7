/*
 * Carries the settings of a pipeline from the app to the device. An app fills the descriptors in
 * through their setters; the state classes have no setters and private constructors, so a state
 * can only come from MTLDevice, their friend. Inside the descriptors, per-slot settings sit in a
 * small fixed array that makes its elements on demand, with a separate read that makes nothing.
 * Plain values are public fields with working defaults, while object references go through Assign
 * so that ownership stays balanced.
 */
#pragma once
// Render-pipeline descriptors and states. A state fixes the two functions,
// the vertex layout, blending and write masks per colour attachment, the
// attachment formats and the sample count; topology class, fill mode and
// depth clipping are chosen per draw, as on the real API.

#include <string>

#include "Platform/Metal/MTLLibrary.h"
#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLTypes.h"

namespace mtl
{
// Valid attribute indices are 0 to 30; the array below answers null for 31 and up.
constexpr int kMaxVertexAttributes = 31;
constexpr int kMaxBufferSlots = 31;
// Only named here: both state classes hold it by pointer, so its definition stays out of this
// header.
struct PipelineNative;

// One vertex attribute; its index in the attributes array is the attribute number in the shader.
// bufferIndex picks the entry of the layouts array that gives the stride and stepping for this
// data.
class MTLVertexAttributeDescriptor : public MTLObject
{
public:
    static MTLVertexAttributeDescriptor* New();
    static MTLClass* Class();
    // Invalid by default, so a slot that was merely touched through the array still names no
    // format.
    MTLVertexFormat format = MTLVertexFormatInvalid;
    uint64_t offset = 0;
    uint64_t bufferIndex = 0;
    void setFormat(MTLVertexFormat f) { format = f; }
    void setOffset(uint64_t o) { offset = o; }
    void setBufferIndex(uint64_t i) { bufferIndex = i; }

private:
    MTLVertexAttributeDescriptor();
};

// How one vertex buffer is walked. With the per-instance step function a stepRate of 2 moves to
// the next element after every two instances; the defaults move on once per vertex.
class MTLVertexBufferLayoutDescriptor : public MTLObject
{
public:
    static MTLVertexBufferLayoutDescriptor* New();
    static MTLClass* Class();
    uint64_t stride = 0;
    MTLVertexStepFunction stepFunction = MTLVertexStepFunctionPerVertex;
    uint64_t stepRate = 1;
    void setStride(uint64_t s) { stride = s; }
    void setStepFunction(MTLVertexStepFunction f) { stepFunction = f; }
    void setStepRate(uint64_t r) { stepRate = r; }

private:
    MTLVertexBufferLayoutDescriptor();
};

// Arrays of descriptor objects: an element is made on first access.
template<class T, int N> class MTLDescriptorArray
{
public:
    // Makes a missing element, so it needs a non-const array and changes it even when the caller
    // only wants to look. The array keeps ownership of the result. For the eight colour slots,
    // index 8 gives null.
    T* objectAtIndexedSubscript(uint64_t i)
    {
        if (i >= N) return nullptr;
        // New hands over its own reference, so the pointer is stored without a Retain; the Release
        // in the destructor balances it.
        if (!m_Items[i]) m_Items[i] = T::New();
        return m_Items[i];
    }
    // An index past the end is ignored without any report.
    void setObjectAtIndexedSubscript(T* item, uint64_t i) { if (i < N) Assign(m_Items[i], item); }
    // Reads without creating, so it works on a const descriptor. Null means the slot was never
    // filled or the index is out of range, and the reader must then fall back to defaults.
    T* existing(uint64_t i) const { return i < N ? m_Items[i] : nullptr; }
    // Runs over the whole array, so untouched slots reach Release as null.
    ~MTLDescriptorArray() { for (T* item : m_Items) Release(item); }

private:
    // The empty braces null every slot; the creation test above relies on that.
    T* m_Items[N] = {};
};

class MTLVertexDescriptor : public MTLObject
{
public:
    // The caller owns the result, unlike that of vertexDescriptor below.
    static MTLVertexDescriptor* New();
    // vertexDescriptor: autoreleased.
    static MTLVertexDescriptor* vertexDescriptor();
    static MTLClass* Class();
    // Points into this object, so it is valid only as long as the descriptor lives. The const
    // overloads lead readers to existing(), since creating elements needs a non-const array.
    MTLDescriptorArray<MTLVertexAttributeDescriptor, kMaxVertexAttributes>* attributes() { return &m_Attributes; }
    MTLDescriptorArray<MTLVertexBufferLayoutDescriptor, kMaxBufferSlots>* layouts() { return &m_Layouts; }
    const MTLDescriptorArray<MTLVertexAttributeDescriptor, kMaxVertexAttributes>* attributes() const { return &m_Attributes; }
    const MTLDescriptorArray<MTLVertexBufferLayoutDescriptor, kMaxBufferSlots>* layouts() const { return &m_Layouts; }

private:
    MTLVertexDescriptor();
    MTLDescriptorArray<MTLVertexAttributeDescriptor, kMaxVertexAttributes> m_Attributes;
    MTLDescriptorArray<MTLVertexBufferLayoutDescriptor, kMaxBufferSlots> m_Layouts;
};

// One colour attachment. The default factors give source * 1 + destination * 0, so turning
// blending on without setting factors still just replaces the destination.
class MTLRenderPipelineColorAttachmentDescriptor : public MTLObject
{
public:
    static MTLRenderPipelineColorAttachmentDescriptor* New();
    static MTLClass* Class();
    MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
    bool blendingEnabled = false;
    MTLBlendFactor sourceRGBBlendFactor = MTLBlendFactorOne;
    MTLBlendFactor destinationRGBBlendFactor = MTLBlendFactorZero;
    MTLBlendOperation rgbBlendOperation = MTLBlendOperationAdd;
    MTLBlendFactor sourceAlphaBlendFactor = MTLBlendFactorOne;
    MTLBlendFactor destinationAlphaBlendFactor = MTLBlendFactorZero;
    MTLBlendOperation alphaBlendOperation = MTLBlendOperationAdd;
    MTLColorWriteMask writeMask = MTLColorWriteMaskAll;

    void setPixelFormat(MTLPixelFormat f) { pixelFormat = f; }
    void setBlendingEnabled(bool b) { blendingEnabled = b; }
    void setSourceRGBBlendFactor(MTLBlendFactor f) { sourceRGBBlendFactor = f; }
    void setDestinationRGBBlendFactor(MTLBlendFactor f) { destinationRGBBlendFactor = f; }
    void setRgbBlendOperation(MTLBlendOperation o) { rgbBlendOperation = o; }
    void setSourceAlphaBlendFactor(MTLBlendFactor f) { sourceAlphaBlendFactor = f; }
    void setDestinationAlphaBlendFactor(MTLBlendFactor f) { destinationAlphaBlendFactor = f; }
    void setAlphaBlendOperation(MTLBlendOperation o) { alphaBlendOperation = o; }
    void setWriteMask(MTLColorWriteMask m) { writeMask = m; }

private:
    MTLRenderPipelineColorAttachmentDescriptor();
};

class MTLRenderPipelineDescriptor : public MTLObject
{
public:
    static MTLRenderPipelineDescriptor* New();
    static MTLClass* Class();

    MTLFunction* vertexFunction() const { return m_Vertex; }
    // Assign replaces the held reference, so setting a second function drops the hold on the
    // first.
    void setVertexFunction(MTLFunction* f) { Assign(m_Vertex, f); }
    MTLFunction* fragmentFunction() const { return m_Fragment; }
    void setFragmentFunction(MTLFunction* f) { Assign(m_Fragment, f); }
    // Retained; null when the vertex function reads no attributes.
    MTLVertexDescriptor* vertexDescriptor() const { return m_VertexDescriptor; }
    void setVertexDescriptor(MTLVertexDescriptor* d) { Assign(m_VertexDescriptor, d); }
    MTLDescriptorArray<MTLRenderPipelineColorAttachmentDescriptor, 8>* colorAttachments() { return &m_Colors; }
    const MTLDescriptorArray<MTLRenderPipelineColorAttachmentDescriptor, 8>* colorAttachments() const { return &m_Colors; }

    MTLPixelFormat depthAttachmentPixelFormat = MTLPixelFormatInvalid;
    MTLPixelFormat stencilAttachmentPixelFormat = MTLPixelFormatInvalid;
    uint64_t sampleCount = 1;
    bool alphaToCoverageEnabled = false;
    std::string label;

    void setDepthAttachmentPixelFormat(MTLPixelFormat f) { depthAttachmentPixelFormat = f; }
    void setStencilAttachmentPixelFormat(MTLPixelFormat f) { stencilAttachmentPixelFormat = f; }
    void setSampleCount(uint64_t n) { sampleCount = n; }
    void setAlphaToCoverageEnabled(bool b) { alphaToCoverageEnabled = b; }
    // A null text becomes an empty label; assigning a null pointer to std::string is undefined.
    // The bytes are copied, so the caller may free its text.
    void setLabel(const char* text) { label = text ? text : ""; }

private:
    MTLRenderPipelineDescriptor();
    // Needed for the raw pointers below; the colour array releases its own elements.
    ~MTLRenderPipelineDescriptor() override;
    MTLFunction* m_Vertex = nullptr;
    MTLFunction* m_Fragment = nullptr;
    MTLVertexDescriptor* m_VertexDescriptor = nullptr;
    MTLDescriptorArray<MTLRenderPipelineColorAttachmentDescriptor, 8> m_Colors;
};

// Built and filled in by MTLDevice alone, through the friend declaration, and read-only to
// everyone else.
class MTLRenderPipelineState : public MTLObject
{
public:
    // The pointer belongs to the state and dies with it.
    const char* label() const { return m_Label.c_str(); }
    PipelineNative* native() const { return m_Native; }

private:
    friend class MTLDevice;
    MTLRenderPipelineState();
    ~MTLRenderPipelineState() override;
    PipelineNative* m_Native = nullptr;
    std::string m_Label;
};

// Compute pipelines: the kernel function and the device's threadgroup limit.
class MTLComputePipelineDescriptor : public MTLObject
{
public:
    static MTLComputePipelineDescriptor* New();
    static MTLClass* Class();
    MTLFunction* computeFunction() const { return m_Function; }
    // Holds the function in the same way as the render descriptor's setters do.
    void setComputeFunction(MTLFunction* f) { Assign(m_Function, f); }
    std::string label;
    void setLabel(const char* text) { label = text ? text : ""; }

private:
    MTLComputePipelineDescriptor();
    ~MTLComputePipelineDescriptor() override;
    MTLFunction* m_Function = nullptr;
};

// Like the render state, it is filled in by MTLDevice; the thread limit reads 0 until then.
class MTLComputePipelineState : public MTLObject
{
public:
    uint64_t maxTotalThreadsPerThreadgroup() const { return m_MaxThreads; }
    PipelineNative* native() const { return m_Native; }

private:
    friend class MTLDevice;
    MTLComputePipelineState();
    ~MTLComputePipelineState() override;
    PipelineNative* m_Native = nullptr;
    uint64_t m_MaxThreads = 0;
};
} // namespace mtl
