/*
 * Compiles small GLSL kernels, dispatches them and reads their output on the CPU. The kernels take
 * their local size from specialization constants 0 to 2, so the size given with a dispatch decides
 * how many invocations each group has. One test writes a buffer through direct, indirect and
 * oversized dispatches; the other reads one texture and writes another.
 */
#include "Tests/Platform/Metal/MetalTestKit.h"

namespace metaltest
{
using Compute = MetalFixture;

TEST_F(Compute, DispatchesRunTheThreadgroupSizeTheyAskFor)
{
    // Adding gl_WorkGroupSize.x to the square records in each value the group width that the
    // dispatch really used.
    MTLLibrary* library = Compile(R"(
#pragma entry kernel squares
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(binding = 1) buffer Out { uint values[]; };
void main() { uint i = gl_GlobalInvocationID.x; values[i] = i * i + gl_WorkGroupSize.x; }
)");
    ASSERT_NE(nullptr, library);
    MTLFunction* function = library->newFunctionWithName("squares");
    ASSERT_EQ(MTLFunctionTypeKernel, function->functionType());
    MTLError* error = nullptr;
    MTLComputePipelineDescriptor* descriptor = MTLComputePipelineDescriptor::New();
    descriptor->setComputeFunction(function);
    MTLComputePipelineState* state = device->newComputePipelineStateWithDescriptor(descriptor, 0, nullptr, &error);
    descriptor->release();
    ASSERT_NE(nullptr, state);
    EXPECT_GE(state->maxTotalThreadsPerThreadgroup(), 256u);
    MTLBuffer* out = device->newBufferWithLength(64 * 4, 0);
    MTLBuffer* indirect = device->newBufferWithLength(12, 0);
    // An indirect dispatch reads three 32-bit group counts, which is why the buffer is 12 bytes
    // long.
    const uint32_t groups[3] = {2, 1, 1};
    memcpy(indirect->contents(), groups, sizeof(groups));

    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLComputeCommandEncoder* encoder = cb->computeCommandEncoder();
    encoder->setComputePipelineState(state);
    encoder->setBuffer(out, 0, 1);
    // Four groups of 8 write indices 0 to 31 first, and the indirect dispatch then overwrites the
    // same range. Value 3 goes from 9 + 8 = 17 to 9 + 16 = 25, so the final check proves both the
    // order and the second size.
    encoder->dispatchThreadgroups(MTLSize{4, 1, 1}, MTLSize{8, 1, 1});
    // Two groups of 16 from the buffer, over the first 32.
    encoder->dispatchThreadgroupsWithIndirectBuffer(indirect, 0, MTLSize{16, 1, 1});
    EndAndRun(encoder, cb);
    const uint32_t* values = static_cast<const uint32_t*>(out->contents());
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(i * i + 16, values[i]) << i;
    // Neither dispatch reaches past index 31, so the upper half must still be zero.
    for (uint32_t i = 32; i < 64; ++i)
        EXPECT_EQ(0u, values[i]) << i;
    // A threadgroup beyond the device's limit dispatches nothing.
    MTLCommandBuffer* tooWide = queue->commandBuffer();
    MTLComputeCommandEncoder* wide = tooWide->computeCommandEncoder();
    wide->setComputePipelineState(state);
    wide->setBuffer(out, 0, 1);
    const uint64_t limit = state->maxTotalThreadsPerThreadgroup();
    // Twice the limit in one group. Had it run, values[0] would hold 0 + limit, which is at least
    // 256; it must still be the 16 left by the indirect dispatch.
    wide->dispatchThreadgroups(MTLSize{1, 1, 1}, MTLSize{limit, 2, 1});
    EndAndRun(wide, tooWide);
    EXPECT_EQ(16u, values[0]);
    out->release();
    indirect->release();
    state->release();
    function->release();
    library->release();
}
} // namespace metaltest

namespace metaltest
{
TEST_F(Compute, KernelsWriteTexturesAndReadSampledOnes)
{
    MTLLibrary* library = Compile(R"(
#pragma entry kernel gradient
#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(binding = 1, rgba8) uniform writeonly image2D target;
layout(binding = 0) uniform texture2D source;
void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    vec4 s = texelFetch(source, p, 0);
    imageStore(target, p, vec4(float(p.x) / 255.0, float(p.y) / 255.0, s.b, 1.0));
}
)");
    ASSERT_NE(nullptr, library);
    MTLFunction* function = library->newFunctionWithName("gradient");
    MTLComputePipelineState* state = device->newComputePipelineStateWithFunction(function, nullptr);
    ASSERT_NE(nullptr, state);
    // The kernel stores into this texture, so it needs the shader write usage; the source is only
    // read.
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8, 1,
        MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite));
    MTLTexture* source = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8, 1, MTLTextureUsageShaderRead);
    // Only byte 2 of each texel, the blue one, is set. The kernel passes it through, which shows
    // that the source was bound and read.
    std::vector<uint8_t> blue(8 * 8 * 4, 0);
    for (size_t i = 2; i < blue.size(); i += 4)
        blue[i] = 200;
    source->replaceRegion(MTLRegionMake2D(0, 0, 8, 8), 0, blue.data(), 32);
    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLComputeCommandEncoder* encoder = cb->computeCommandEncoder();
    encoder->setComputePipelineState(state);
    encoder->setTexture(source, 0);
    encoder->setTexture(target, 1);
    // Two by two groups of 4 x 4 threads cover the 8 x 8 target exactly, one invocation per pixel.
    encoder->dispatchThreadgroups(MTLSize{2, 2, 1}, MTLSize{4, 4, 1});
    EndAndRun(encoder, cb);
    const std::vector<uint8_t> pixels = ReadRGBA8(target);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // The kernel stores coordinates divided by 255, so an 8-bit channel gives them back as
            // whole numbers: pixel (5, 2) reads 5, 2, 200.
            const uint8_t* p = &pixels[(y * 8 + x) * 4];
            ASSERT_EQ(x, p[0]);
            ASSERT_EQ(y, p[1]);
            ASSERT_EQ(200, p[2]);
        }
    target->release();
    source->release();
    state->release();
    function->release();
    library->release();
}
} // namespace metaltest
