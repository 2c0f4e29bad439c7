/*
 * Checks that constants written on the CPU reach the right shader slots, and that a write after a
 * bind does not disturb what earlier draws will read. A test registers buffers, writes them by
 * registration index and calls BindBuffers, which hands the current block to an encoder. The block
 * is then marked bound, and a later write that changes it goes to a copy further on in the scratch
 * buffer. Results are judged from rendered pixels, from compute output, or from block offsets and
 * states.
 */
#include "Runtime/GfxDevice/metal/ConstantBuffersMetal.h"
#include "Tests/Runtime/GfxDevice/metal/MetalTestDevice.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace mtl;

namespace
{
// The fragment adds two constant buffers, at Metal indices 2 and 3.
const char* kTwoBufferSource = R"(
#pragma entry vertex quadVertex
#pragma entry fragment sumFragment
#ifdef quadVertex
layout(location = 0) in vec2 position;
void main() { gl_Position = vec4(position, 0.5, 1.0); }
#endif
#ifdef sumFragment
layout(binding = 2) uniform First { vec4 first; };
layout(binding = 3) uniform Second { vec4 second; };
layout(location = 0) out vec4 result;
void main() { result = first + second; }
#endif
)";

// The upper half of a key holds the buffer's size, matching the size given at registration; the
// lower half tells apart buffers of equal size.
const CbKey kFirstKey = (CbKey(16) << 32) | 1;
const CbKey kSecondKey = (CbKey(16) << 32) | 2;

struct Rgba
{
    float v[4];
};
const Rgba kNone = {{0, 0, 0, 0}};
const Rgba kRed = {{1, 0, 0, 1}};
const Rgba kGreen = {{0, 1, 0, 1}};
// Alpha is 0 here, so blue plus red adds up to exactly (1, 0, 1, 1) with no channel clamped.
const Rgba kBlue = {{0, 0, 1, 0}};

class ConstantBuffersMetalTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        // Must follow the base SetUp, which provides the device, and precede the constant buffers,
        // which are built on this scratch buffer.
        scratch.reset(new MetalScratchBuffer(device, &orphans, kMetalScratchBufferDevice, 4 * 1024 * 1024, 16, 4));
        buffers.reset(new ConstantBuffersMetal(*scratch));
        buffers->Reset();
    }
    void TearDown() override
    {
        // Both are still null in a test that never called BeginPass.
        Release(pipeline);
        Release(target);
        // The constant buffers were built on a reference to the scratch buffer, so they go first,
        // and both go before the base class tears down.
        buffers.reset();
        scratch.reset();
        MetalDeviceTest::TearDown();
    }

    // A pass over a 32 x 16 target with the summing pipeline set.
    MTLRenderCommandEncoder* BeginPass(MTLCommandBuffer* commandBuffer)
    {
        std::string error;
        MTLLibrary* library = Compile(kTwoBufferSource, &error);
        EXPECT_NE(library, nullptr) << error;
        MTLVertexDescriptor* layout = MTLVertexDescriptor::vertexDescriptor();
        layout->attributes()->objectAtIndexedSubscript(0)->setFormat(MTLVertexFormatFloat2);
        layout->attributes()->objectAtIndexedSubscript(0)->setBufferIndex(0);
        // Two floats per vertex make 8 bytes. The vertices use buffer index 0, clear of the
        // constants at 2 and 3.
        layout->layouts()->objectAtIndexedSubscript(0)->setStride(8);
        pipeline = Pipeline(library, "quadVertex", "sumFragment", MTLPixelFormatRGBA8Unorm, layout);
        Release(library);
        EXPECT_NE(pipeline, nullptr);
        target = NewTexture(MTLPixelFormatRGBA8Unorm, 32, 16);
        MTLRenderCommandEncoder* encoder =
            commandBuffer->renderCommandEncoderWithDescriptor(metaltest::ColorPass(target, MTLLoadActionClear));
        encoder->setRenderPipelineState(pipeline);
        return encoder;
    }
    // Fills the left (0) or right (1) half of the target.
    static void DrawHalf(MTLRenderCommandEncoder* encoder, int half)
    {
        // In clip space half 0 spans x from -1 to 0 and half 1 from 0 to 1, which on the
        // 32-texel-wide target are columns 0 to 15 and 16 to 31.
        const float x0 = half == 0 ? -1.0f : 0.0f, x1 = x0 + 1.0f;
        const float quad[12] = {x0, -1, x1, -1, x1, 1, x0, -1, x1, 1, x0, 1};
        encoder->setVertexBytes(quad, sizeof(quad), 0);
        encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 6);
    }
    std::vector<uint8_t> Pixel(const std::vector<uint8_t>& pixels, int x, int y)
    {
        // Rows are 32 texels of 4 bytes, so (8, 8) starts at byte (8 * 32 + 8) * 4 = 1056. The
        // coordinates are not range-checked.
        const uint8_t* p = &pixels[(y * 32 + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    int32_t NormalBlockOffset() const { return buffers->GetBlock(kMetalCbNormal).blockOffset; }

    MetalScratchBufferManager orphans;
    std::unique_ptr<MetalScratchBuffer> scratch;
    std::unique_ptr<ConstantBuffersMetal> buffers;
    MTLRenderPipelineState* pipeline = nullptr;
    MTLTexture* target = nullptr;
};

TEST_F(ConstantBuffersMetalTest, ChangeAfterBindLeavesTheBoundBytesToTheGPU)
{
    buffers->RegisterConstantBuffer(kFirstKey, 16, false, kShaderFragment, 2);
    buffers->RegisterConstantBuffer(kSecondKey, 16, false, kShaderFragment, 3);
    EXPECT_EQ(buffers->GetBindings()[1].offset, 0u) << "laid out on first write";
    // The first buffer adds nothing to the shader's sum, so a pixel shows the second buffer's
    // colour alone.
    EXPECT_EQ(buffers->WriteConstant(0, 0, &kNone, 16), 1);
    EXPECT_EQ(buffers->WriteConstant(1, 0, &kRed, 16), 1);
    // A 16-byte buffer takes up a 64-byte place, which puts the second at 64 and makes the block
    // 128 bytes long.
    EXPECT_EQ(buffers->GetBindings()[1].offset, 64u);

    MTLCommandBuffer* commandBuffer = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = BeginPass(commandBuffer);
    buffers->BindBuffers(encoder);
    DrawHalf(encoder, 0);
    const int32_t boundAt = NormalBlockOffset();
    // The GPU starts only after the commit below, so writing green in place would turn the left
    // half green too.
    EXPECT_EQ(buffers->WriteConstant(1, 0, &kGreen, 16), 1);
    EXPECT_EQ(NormalBlockOffset(), boundAt + 128) << "the bound block is copied on";
    // The encoder still points at the old block; without this bind the right half would come out
    // red.
    buffers->BindBuffers(encoder);
    DrawHalf(encoder, 1);
    encoder->endEncoding();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();

    const std::vector<uint8_t> pixels = ReadRGBA8(target);
    EXPECT_EQ(Pixel(pixels, 8, 8), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(pixels, 24, 8), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(ConstantBuffersMetalTest, BuffersBoundBeforeAnyWriteKeepTheirOwnPlaces)
{
    buffers->RegisterConstantBuffer(kFirstKey, 16, false, kShaderFragment, 2);
    buffers->RegisterConstantBuffer(kSecondKey, 16, false, kShaderFragment, 3);
    MTLCommandBuffer* commandBuffer = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = BeginPass(commandBuffer);
    // Places are otherwise given out on the first write, so this bind has to lay the buffers out
    // itself. If both sat at one offset, red would overwrite blue and the sum would clamp to (255,
    // 0, 0, 255).
    buffers->BindBuffers(encoder);
    buffers->WriteConstant(0, 0, &kBlue, 16);
    buffers->WriteConstant(1, 0, &kRed, 16);
    buffers->BindBuffers(encoder);
    DrawHalf(encoder, 0);
    encoder->endEncoding();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    // Blue plus red: the two buffers did not land on one another.
    EXPECT_EQ(Pixel(ReadRGBA8(target), 8, 8), (std::vector<uint8_t>{255, 0, 255, 255}));
}

TEST_F(ConstantBuffersMetalTest, EqualShortWritesIntoABoundBlockCostNoCopy)
{
    EXPECT_EQ(buffers->WriteConstant(0, 0, &kRed, 16), 0) << "no binding, nothing written";
    buffers->RegisterConstantBuffer((CbKey(128) << 32) | 1, 128, false, kShaderFragment, 2);
    std::vector<uint8_t> bytes(128, 7);
    ASSERT_EQ(buffers->WriteConstant(0, 0, bytes.data(), 128), 1);
    const int32_t blockSize = buffers->GetBlock(kMetalCbNormal).blockSize;
    EXPECT_EQ(blockSize, 128);

    MTLCommandBuffer* commandBuffer = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = BeginPass(commandBuffer);
    buffers->BindBuffers(encoder);
    const int32_t bound = NormalBlockOffset();

    // The cases run in order on one block, each starting from the state the one before it left, so
    // they cannot be reordered.
    struct Case
    {
        uint32_t length;
        int written;
        int32_t blockOffset;
        int state;
    };
    // 16 equal bytes are compared away; 65 are copied on even though equal;
    // the copy is dirty, so the next write goes in place.
    const Case cases[] = {
        {16, 0, bound, ConstantBuffersMetal::kBlockBound},
        {65, 1, bound + blockSize, ConstantBuffersMetal::kBlockDirty},
        {16, 1, bound + blockSize, ConstantBuffersMetal::kBlockDirty},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(buffers->WriteConstant(0, 0, bytes.data(), c.length), c.written) << c.length;
        EXPECT_EQ(NormalBlockOffset(), c.blockOffset) << c.length;
        EXPECT_EQ(buffers->GetBlock(kMetalCbNormal).state, c.state) << c.length;
    }
    // The 65-byte write supplied only the start of the copy; the remaining 63 bytes must have come
    // from the bound block.
    EXPECT_EQ(0, memcmp(buffers->GetBindingData(0), bytes.data(), 128)) << "the copy keeps the block's bytes";
    // Metal requires an encoder to be ended before its command buffer is committed, even though
    // nothing was drawn.
    encoder->endEncoding();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
}
} // namespace

namespace
{
TEST_F(ConstantBuffersMetalTest, ComputeStageBuffersGoToTheComputeEncoder)
{
    MTLLibrary* library = Compile(R"(
#pragma entry kernel copyParams
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(binding = 2) uniform Params { uvec4 params; };
layout(binding = 1) buffer Out { uint values[]; };
void main() { uint i = gl_GlobalInvocationID.x; values[i] = params[i]; }
)");
    ASSERT_NE(library, nullptr);
    MTLFunction* function = library->newFunctionWithName("copyParams");
    MTLComputePipelineState* state = device->newComputePipelineStateWithFunction(function, nullptr);
    ASSERT_NE(state, nullptr);
    MTLBuffer* out = device->newBufferWithLength(16, 0);

    // A compute program's buffer registers with stage 0; a vertex one beside
    // it must not land in the compute encoder's table.
    const uint32_t params[4] = {5, 6, 7, 8};
    const uint32_t other[4] = {9, 9, 9, 9};
    buffers->RegisterConstantBuffer(kFirstKey, 16, false, kShaderNone, 2);
    // Index 1 is also where the output buffer sits. If this vertex buffer were bound to the
    // compute encoder, it would replace the output, and the shader's results would not reach it.
    buffers->RegisterConstantBuffer(kSecondKey, 16, false, kShaderVertex, 1);
    ASSERT_EQ(buffers->WriteConstant(0, 0, params, 16), 1);
    ASSERT_EQ(buffers->WriteConstant(1, 0, other, 16), 1);

    MTLCommandBuffer* commandBuffer = queue->commandBuffer();
    MTLComputeCommandEncoder* encoder = commandBuffer->computeCommandEncoder();
    encoder->setComputePipelineState(state);
    encoder->setBuffer(out, 0, 1);
    buffers->BindBuffers(nullptr, encoder);
    EXPECT_EQ(buffers->GetBlock(kMetalCbNormal).state, ConstantBuffersMetal::kBlockBound);
    // One group of 4 threads gives invocation ids 0 to 3, each copying one component of params
    // into the 16-byte output.
    encoder->dispatchThreadgroups(MTLSize{1, 1, 1}, MTLSize{4, 1, 1});
    encoder->endEncoding();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    // Options of 0 mean shared storage, so the CPU can read the results directly once the command
    // buffer has completed.
    EXPECT_EQ(0, memcmp(out->contents(), params, 16));

    // Objects from the new... calls are owned by the caller and released here; the command buffer
    // and encoder are not, as their methods don't pass on ownership.
    out->release();
    state->release();
    function->release();
    library->release();
}
} // namespace
