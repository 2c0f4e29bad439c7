#pragma once
// The Metal device over Vulkan 1.3: the CPU device (Mesa's lavapipe) is
// preferred, else the first device that offers Vulkan 1.3 and dynamic
// rendering. Creation calls take any thread; `new...` results hold one
// reference, the caller's.

#include <string>

#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLTypes.h"

namespace mtl
{
class MTLBuffer;
class MTLCommandQueue;
class MTLCompileOptions;
class MTLComputePipelineDescriptor;
class MTLComputePipelineState;
class MTLDepthStencilDescriptor;
class MTLDepthStencilState;
class MTLFunction;
class MTLLibrary;
class MTLRenderPipelineDescriptor;
class MTLRenderPipelineState;
class MTLSamplerDescriptor;
class MTLSamplerState;
class MTLTexture;
class MTLTextureDescriptor;
struct DeviceNative;

class MTLDevice : public MTLObject
{
public:
    const char* name() const { return m_Name.c_str(); }
    // Which feature sets the device claims: every iOS family up to 3 v2
    // (formats the driver cannot sample still give no texture: see
    // PixelFormatIsSampleable).
    bool supportsFeatureSet(MTLFeatureSet set) const;
    // The counts up to 4 the driver renders colour and depth with (1 and 4
    // on lavapipe). The selector can be removed for an older runtime; a
    // method added at run time then answers.
    bool supportsTextureSampleCount(uint64_t count);
    MTLSize maxThreadsPerThreadgroup() const;

    MTLCommandQueue* newCommandQueue();
    MTLBuffer* newBufferWithLength(uint64_t length, MTLResourceOptions options);
    MTLBuffer* newBufferWithBytes(const void* bytes, uint64_t length, MTLResourceOptions options);
    // Null when Vulkan has no such format, usage or size (the PVRTC formats
    // among them).
    MTLTexture* newTextureWithDescriptor(const MTLTextureDescriptor* descriptor);
    MTLSamplerState* newSamplerStateWithDescriptor(const MTLSamplerDescriptor* descriptor);
    MTLDepthStencilState* newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* descriptor);
    // With errors (compile errors, and warnings beside a library) an
    // autoreleased error in *error when error is given.
    MTLLibrary* newLibraryWithSource(const char* source, const MTLCompileOptions* options, MTLError** error);
    MTLRenderPipelineState* newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor,
        MTLError** error);
    MTLComputePipelineState* newComputePipelineStateWithFunction(MTLFunction* function, MTLError** error);
    // The descriptor's function; options and reflection are not offered
    // (reflection must be null).
    MTLComputePipelineState* newComputePipelineStateWithDescriptor(const MTLComputePipelineDescriptor* descriptor,
        uint64_t options, void* reflection, MTLError** error);

    DeviceNative* native() const { return m_Native; }
    // Tests: answers as a device of another name (vendor checks).
    void setNameForTesting(const char* name) { m_Name = name; }

    static MTLClass* Class();

private:
    friend MTLDevice* MTLCreateSystemDefaultDevice();
    MTLDevice();
    ~MTLDevice() override;
    DeviceNative* m_Native = nullptr;
    std::string m_Name;
};

// The system's default device (one reference, the caller's); null when
// Vulkan offers no usable device.
MTLDevice* MTLCreateSystemDefaultDevice();
} // namespace mtl
