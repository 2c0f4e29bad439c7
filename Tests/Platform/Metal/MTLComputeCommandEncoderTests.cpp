#include "Tests/Platform/Metal/MetalTestKit.h"

namespace metaltest
{
using Compute = MetalFixture;

TEST_F(Compute, DispatchesRunTheThreadgroupSizeTheyAskFor)
{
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
    MTLComputePipelineState* state = device->newComputePipelineStateWithFunction(function, &error);
    ASSERT_NE(nullptr, state);
    EXPECT_GE(state->maxTotalThreadsPerThreadgroup(), 256u);
    MTLBuffer* out = device->newBufferWithLength(64 * 4, 0);
    MTLBuffer* indirect = device->newBufferWithLength(12, 0);
    const uint32_t groups[3] = {2, 1, 1};
    memcpy(indirect->contents(), groups, sizeof(groups));

    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLComputeCommandEncoder* encoder = cb->computeCommandEncoder();
    encoder->setComputePipelineState(state);
    encoder->setBuffer(out, 0, 1);
    encoder->dispatchThreadgroups(MTLSize{4, 1, 1}, MTLSize{8, 1, 1});
    // Two groups of 16 from the buffer, over the first 32.
    encoder->dispatchThreadgroupsWithIndirectBuffer(indirect, 0, MTLSize{16, 1, 1});
    encoder->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    const uint32_t* values = static_cast<const uint32_t*>(out->contents());
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(i * i + 16, values[i]) << i;
    for (uint32_t i = 32; i < 64; ++i)
        EXPECT_EQ(0u, values[i]) << i;
    out->release();
    indirect->release();
    state->release();
    function->release();
    library->release();
}
} // namespace metaltest
