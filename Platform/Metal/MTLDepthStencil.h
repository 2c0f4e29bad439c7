/*
 * Holds depth and stencil settings in two forms: descriptors that callers edit, and a state that
 * offers getters only. The state keeps each face by value as an MTLStencilFace and has no pointer
 * to a descriptor, so later edits to a descriptor don't reach it.
 */
#pragma once
// Depth and stencil test states; the encoder applies them to the draws that
// follow.

#include <string>

#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLTypes.h"

namespace mtl
{
// With the defaults the test passes every fragment and keeps the stored value, so a fresh
// descriptor has no visible effect.
class MTLStencilDescriptor : public MTLObject
{
public:
    static MTLStencilDescriptor* New();
    static MTLClass* Class();

    MTLCompareFunction stencilCompareFunction = MTLCompareFunctionAlways;
    // One of the three operations applies per sample: this one if the stencil test fails, the next
    // if it passes but the depth test fails, the third if both pass.
    MTLStencilOperation stencilFailureOperation = MTLStencilOperationKeep;
    MTLStencilOperation depthFailureOperation = MTLStencilOperationKeep;
    MTLStencilOperation depthStencilPassOperation = MTLStencilOperationKeep;
    uint32_t readMask = 0xFF;
    // Only bits set here are changed. With mask 0x0F, writing 0x3C over 0xA5 leaves 0xAC.
    uint32_t writeMask = 0xFF;

    void setStencilCompareFunction(MTLCompareFunction f) { stencilCompareFunction = f; }
    void setStencilFailureOperation(MTLStencilOperation o) { stencilFailureOperation = o; }
    void setDepthFailureOperation(MTLStencilOperation o) { depthFailureOperation = o; }
    void setDepthStencilPassOperation(MTLStencilOperation o) { depthStencilPassOperation = o; }
    void setReadMask(uint32_t m) { readMask = m; }
    void setWriteMask(uint32_t m) { writeMask = m; }

private:
    MTLStencilDescriptor();
};

class MTLDepthStencilDescriptor : public MTLObject
{
public:
    static MTLDepthStencilDescriptor* New();
    static MTLClass* Class();

    MTLCompareFunction depthCompareFunction() const { return m_DepthCompare; }
    void setDepthCompareFunction(MTLCompareFunction f) { m_DepthCompare = f; }
    bool isDepthWriteEnabled() const { return m_DepthWrite; }
    void setDepthWriteEnabled(bool enabled) { m_DepthWrite = enabled; }
    // Retained; null disables the stencil test on that face.
    MTLStencilDescriptor* frontFaceStencil() const { return m_Front; }
    // Keeps the object itself, not a copy: edits made to the stencil descriptor afterwards show
    // here too, and one descriptor can serve both faces.
    void setFrontFaceStencil(MTLStencilDescriptor* stencil) { Assign(m_Front, stencil); }
    MTLStencilDescriptor* backFaceStencil() const { return m_Back; }
    void setBackFaceStencil(MTLStencilDescriptor* stencil) { Assign(m_Back, stencil); }
    const char* label() const { return m_Label.c_str(); }
    // A std::string can't be assigned from a null pointer, so null becomes an empty label.
    void setLabel(const char* text) { m_Label = text ? text : ""; }

private:
    MTLDepthStencilDescriptor();
    ~MTLDepthStencilDescriptor() override;
    // Always, with writes off, means that depth neither rejects a fragment nor changes.
    MTLCompareFunction m_DepthCompare = MTLCompareFunctionAlways;
    bool m_DepthWrite = false;
    MTLStencilDescriptor* m_Front = nullptr;
    MTLStencilDescriptor* m_Back = nullptr;
    std::string m_Label;
};

// One face's stencil test as the state keeps it.
struct MTLStencilFace
{
    // Stands in for the descriptor's null pointer, as a face held by value can't be null.
    bool enabled = false;
    MTLCompareFunction compare = MTLCompareFunctionAlways;
    MTLStencilOperation fail = MTLStencilOperationKeep;
    MTLStencilOperation depthFail = MTLStencilOperationKeep;
    MTLStencilOperation pass = MTLStencilOperationKeep;
    uint32_t readMask = 0xFF;
    uint32_t writeMask = 0xFF;
};

class MTLDepthStencilState : public MTLObject
{
public:
    const char* label() const { return m_Label.c_str(); }
    MTLCompareFunction depthCompareFunction() const { return m_DepthCompare; }
    bool isDepthWriteEnabled() const { return m_DepthWrite; }
    // The reference is to a member, so it is valid only while the state lives.
    const MTLStencilFace& front() const { return m_Front; }
    const MTLStencilFace& back() const { return m_Back; }

private:
    friend class MTLDevice;
    MTLDepthStencilState();
    MTLCompareFunction m_DepthCompare = MTLCompareFunctionAlways;
    bool m_DepthWrite = false;
    MTLStencilFace m_Front, m_Back;
    std::string m_Label;
};
} // namespace mtl
