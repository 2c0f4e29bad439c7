/*
 * Holds the two halves of sampler setup: a freely editable description of filtering, addressing
 * and depth comparison, and a finished state object that exposes only its label and native handle.
 * The state's constructor and fields are private with MTLDevice as friend, so callers fill in a
 * descriptor while the device is what can create and populate a state.
 */
#pragma once
// Sampler states, made apart from textures and bound to their own slots.

#include <string>

#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLTypes.h"

namespace mtl
{
// Left incomplete here; includers can pass the pointer around without seeing the native layout.
struct SamplerNative;

class MTLSamplerDescriptor : public MTLObject
{
public:
    static MTLSamplerDescriptor* New();
    static MTLClass* Class();

    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMinMagFilter magFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMipFilter mipFilter = MTLSamplerMipFilterNotMipmapped;
    // The setter stores the value as given, with no clamping here; 1 means no anisotropic
    // filtering.
    uint64_t maxAnisotropy = 1;
    MTLSamplerAddressMode sAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode tAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode rAddressMode = MTLSamplerAddressModeClampToEdge;
    // Depth comparison for shadow lookups; Never (the default) compares
    // nothing.
    MTLCompareFunction compareFunction = MTLCompareFunctionNever;
    std::string label;

    void setMinFilter(MTLSamplerMinMagFilter f) { minFilter = f; }
    void setMagFilter(MTLSamplerMinMagFilter f) { magFilter = f; }
    void setMipFilter(MTLSamplerMipFilter f) { mipFilter = f; }
    void setMaxAnisotropy(uint64_t a) { maxAnisotropy = a; }
    void setSAddressMode(MTLSamplerAddressMode m) { sAddressMode = m; }
    void setTAddressMode(MTLSamplerAddressMode m) { tAddressMode = m; }
    void setRAddressMode(MTLSamplerAddressMode m) { rAddressMode = m; }
    void setCompareFunction(MTLCompareFunction f) { compareFunction = f; }
    // Null becomes an empty label, since building a std::string from null is undefined.
    void setLabel(const char* text) { label = text ? text : ""; }

private:
    MTLSamplerDescriptor();
};

class MTLSamplerState : public MTLObject
{
public:
    // The pointer refers to this object's own string, so it must not outlive the state.
    const char* label() const { return m_Label.c_str(); }
    SamplerNative* native() const { return m_Native; }

private:
    friend class MTLDevice;
    MTLSamplerState();
    ~MTLSamplerState() override;
    SamplerNative* m_Native = nullptr;
    std::string m_Label;
};
} // namespace mtl
