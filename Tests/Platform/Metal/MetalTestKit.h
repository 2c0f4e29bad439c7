#pragma once
// What the Metal stand-in's tests share: the device and a queue, sources
// compiled into functions, render targets read back, and numpy run as the
// reference of what a draw must produce.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

namespace metaltest
{
using namespace mtl;

struct MetalFixture : ::testing::Test
{
    MTLAutoreleasePool* pool = nullptr;
    MTLDevice* device = nullptr;
    MTLCommandQueue* queue = nullptr;

    void SetUp() override
    {
        pool = new MTLAutoreleasePool();
        device = MTLCreateSystemDefaultDevice();
        ASSERT_NE(nullptr, device) << "no Vulkan 1.3 device";
        queue = device->newCommandQueue();
    }
    void TearDown() override
    {
        Release(queue);
        Release(device);
        delete pool;
    }

    MTLLibrary* Compile(const std::string& source, std::string* errorText = nullptr)
    {
        MTLError* error = nullptr;
        MTLCompileOptions* options = MTLCompileOptions::New();
        MTLLibrary* library = device->newLibraryWithSource(source.c_str(), options, &error);
        options->release();
        if (errorText)
            *errorText = error ? std::string(error->localizedDescription()) + "\n" + error->localizedFailureReason() : "";
        return library;
    }

    MTLTexture* NewTexture(MTLPixelFormat format, uint64_t width, uint64_t height, uint64_t samples = 1,
        MTLTextureUsage usage = MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget))
    {
        MTLTextureDescriptor* d = MTLTextureDescriptor::New();
        d->setPixelFormat(format);
        d->setWidth(width);
        d->setHeight(height);
        d->setUsage(usage);
        if (samples > 1)
        {
            d->setTextureType(MTLTextureType2DMultisample);
            d->setSampleCount(samples);
        }
        MTLTexture* texture = device->newTextureWithDescriptor(d);
        d->release();
        return texture;
    }

    // A pipeline of two functions of one library; null with the error text.
    MTLRenderPipelineState* Pipeline(MTLLibrary* library, const char* vertex, const char* fragment,
        MTLPixelFormat color, MTLVertexDescriptor* vertexDescriptor = nullptr, std::string* errorText = nullptr,
        MTLPixelFormat depth = MTLPixelFormatInvalid, MTLPixelFormat stencil = MTLPixelFormatInvalid,
        uint64_t samples = 1)
    {
        MTLRenderPipelineDescriptor* d = MTLRenderPipelineDescriptor::New();
        MTLFunction* v = library->newFunctionWithName(vertex);
        MTLFunction* f = fragment ? library->newFunctionWithName(fragment) : nullptr;
        d->setVertexFunction(v);
        d->setFragmentFunction(f);
        d->setVertexDescriptor(vertexDescriptor);
        d->colorAttachments()->objectAtIndexedSubscript(0)->setPixelFormat(color);
        d->setDepthAttachmentPixelFormat(depth);
        d->setStencilAttachmentPixelFormat(stencil);
        d->setSampleCount(samples);
        MTLError* error = nullptr;
        MTLRenderPipelineState* state = device->newRenderPipelineStateWithDescriptor(d, &error);
        if (errorText)
            *errorText = error ? error->localizedFailureReason() : "";
        Release(v);
        Release(f);
        d->release();
        return state;
    }

    std::vector<uint8_t> ReadRGBA8(MTLTexture* texture)
    {
        std::vector<uint8_t> pixels(texture->width() * texture->height() * 4);
        texture->getBytes(pixels.data(), texture->width() * 4, MTLRegionMake2D(0, 0, texture->width(), texture->height()), 0);
        return pixels;
    }
};

// Ends the encoder, then commits its command buffer and waits for it.
inline void EndAndRun(MTLCommandEncoder* encoder, MTLCommandBuffer* cb)
{
    encoder->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
}

// A render pass on one colour texture with the given load action.
inline MTLRenderPassDescriptor* ColorPass(MTLTexture* target, MTLLoadAction load, MTLClearColor clear = {0, 0, 0, 1})
{
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::renderPassDescriptor();
    MTLRenderPassColorAttachmentDescriptor* color = pass->colorAttachments()->objectAtIndexedSubscript(0);
    color->setTexture(target);
    color->setLoadAction(load);
    color->setStoreAction(MTLStoreActionStore);
    color->setClearColor(clear);
    return pass;
}

// Runs a numpy script and returns what it printed; fails the test on error.
inline std::string Numpy(const std::string& script)
{
    const std::string path = MakeTestFolder("numpy") + "/reference.py";
    FILE* file = fopen(path.c_str(), "w");
    fputs(script.c_str(), file);
    fclose(file);
    int status = -1;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + path + " 2>&1", &status);
    EXPECT_EQ(0, status) << out;
    return out;
}
} // namespace metaltest
