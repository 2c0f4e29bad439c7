/*
 * Checks how shader parameters turn into Metal buffer slots and how constant data reaches the
 * buffers of each shader stage. The binding test follows the required order: clear the bindings,
 * register the buffers of each stage, build the matrix cache from those bindings, then write
 * values and record the content for comparison. Parameters are filled in by hand, so no shader is
 * compiled.
 */
#include "Runtime/GfxDevice/metal/ShaderBindingsMetal.h"

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/ConstantBuffersMetal.h"
#include "Tests/Runtime/GfxDevice/metal/MetalTestDevice.h"

#include <cstring>
#include <memory>

namespace
{
// Provides constant buffers on top of a scratch buffer, which in turn uses the test device and the
// orphan manager.
class ShaderBindingsMetalTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the scratch buffer is constructed with the device.
        MetalDeviceTest::SetUp();
        scratch.reset(new MetalScratchBuffer(device, &orphans, kMetalScratchBufferDevice, 1024 * 1024, 16, 4));
        buffers.reset(new ConstantBuffersMetal(*scratch));
    }
    void TearDown() override
    {
        // Reverse order of construction: the constant buffers were built on a reference to the
        // scratch buffer, which was built with the device.
        buffers.reset();
        scratch.reset();
        MetalDeviceTest::TearDown();
    }
    // Declared before the scratch buffer that is given its address. Members are destroyed in
    // reverse order, so the manager outlives it.
    MetalScratchBufferManager orphans;
    std::unique_ptr<MetalScratchBuffer> scratch;
    std::unique_ptr<ConstantBuffersMetal> buffers;
};
} // namespace

TEST(ShaderBindingsMetal, StreamsStartAfterTheVertexProgramsBuffersModulo32)
{
    GpuProgramParameters parameters;
    EXPECT_EQ(metal::FirstVertexBufferSlot(nullptr), 0);
    EXPECT_EQ(metal::FirstVertexBufferSlot(&parameters), 0);
    parameters.AddBufferParam("a", 0, nullptr);
    parameters.AddBufferParam("b", 1, nullptr);
    parameters.AddConstantBuffer("c", 16, 2, kConstantBufferOrdinary);
    EXPECT_EQ(metal::FirstVertexBufferSlot(&parameters), 3);
    // Brings the total to 33 buffers at indices 0 to 32, and 33 modulo 32 is 1.
    for (int i = 0; i < 30; ++i)
        parameters.AddBufferParam("more", 3 + i, nullptr);
    EXPECT_EQ(metal::FirstVertexBufferSlot(&parameters), 1);
}

// One buffer read by both stages at different indices; the matrix slot is
// used at offset 64 in the vertex stage and 0 in the fragment stage of
// another buffer, so the same matrix lands at two places.
TEST_F(ShaderBindingsMetalTest, MatricesGoToEveryStageThatReadsTheirSlot)
{
    GpuProgramParameters vertex, fragment;
    vertex.AddConstantBuffer("Globals", 128, 0, kConstantBufferOrdinary);
    fragment.AddConstantBuffer("Globals", 128, 1, kConstantBufferOrdinary);
    fragment.AddConstantBuffer("PerDraw", 64, 2, kConstantBufferOrdinary);
    const uint32_t globals = 5, perDraw = 6;
    vertex.m_ConstantBuffers[0].nameID = fragment.m_ConstantBuffers[0].nameID = globals;
    fragment.m_ConstantBuffers[1].nameID = perDraw;
    // The first value is the matrix's byte offset, followed by its 4 x 4 shape, the name of the
    // buffer holding it and that buffer's size. Name and size must match a registered buffer for
    // the cache to find the binding.
    vertex.m_InstanceMatrices[0] = {64, 4, 4, globals, 128, 0};
    fragment.m_InstanceMatrices[0] = {0, 4, 4, perDraw, 64, 0};

    buffers->ClearBindings();
    metal::RegisterConstantBuffers(*buffers, kShaderVertex, vertex);
    metal::RegisterConstantBuffers(*buffers, kShaderFragment, fragment);
    const int globalsBinding = buffers->FindCbIndex(metal::ConstantBufferKey(globals, 128));
    const int perDrawBinding = buffers->FindCbIndex(metal::ConstantBufferKey(perDraw, 64));
    ASSERT_GE(globalsBinding, 0);
    ASSERT_GE(perDrawBinding, 0);
    // Both stages share one binding because name and size agree; the binding keeps a separate
    // index for each stage.
    EXPECT_EQ(buffers->GetBindings()[globalsBinding].bindIndex[kShaderVertex], 0);
    EXPECT_EQ(buffers->GetBindings()[globalsBinding].bindIndex[kShaderFragment], 1);

    const GpuProgramParameters* stages[kShaderTypeCount] = {nullptr, &vertex, &fragment, nullptr, nullptr, nullptr};
    metal::MetalMatrixCache cache;
    // Has to follow registration, since the cache stores positions in the binding list.
    metal::RebuildMatrixCache(cache, stages, *buffers);
    EXPECT_EQ(cache.slots[0].binding[kShaderVertex], globalsBinding);
    EXPECT_EQ(cache.slots[0].binding[kShaderFragment], perDrawBinding);
    // No stage reads slot 1, which is marked by -1 and not by 0, a valid binding position.
    EXPECT_EQ(cache.slots[1].binding[kShaderVertex], -1);

    // The added half keeps every element different from zero, so untouched zero memory cannot pass
    // for a written matrix.
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i) + 0.5f;
    metal::WriteInstanceMatrix(*buffers, cache, 0, matrix);
    ConstantBufferContentMetal content;
    buffers->RecordBufferContent(content);
    const uint8_t* block = content.data[kMetalCbInstancing];
    ASSERT_NE(block, nullptr);
    // The position is the buffer's offset in the block plus the matrix's own offset of 64; in the
    // other buffer the matrix starts at 0.
    EXPECT_EQ(memcmp(block + buffers->GetBindings()[globalsBinding].offset + 64, matrix, 64), 0);
    EXPECT_EQ(memcmp(block + buffers->GetBindings()[perDrawBinding].offset, matrix, 64), 0);

    // Whole-buffer updates reach only registered keys.
    uint8_t bytes[64];
    memset(bytes, 9, sizeof(bytes));
    metal::UpdateConstantBuffer(*buffers, metal::ConstantBufferKey(perDraw, 64), bytes, 64);
    // The name is registered with size 64, not 32, so this key matches nothing and the null data
    // must not be read.
    metal::UpdateConstantBuffer(*buffers, metal::ConstantBufferKey(perDraw, 32), nullptr, 64);
    buffers->RecordBufferContent(content);
    EXPECT_EQ(memcmp(content.data[kMetalCbInstancing] + buffers->GetBindings()[perDrawBinding].offset, bytes, 64), 0);

    const CbKey keys[] = {metal::ConstantBufferKey(globals, 128)};
    const CbKey newKeys[] = {metal::ConstantBufferKey(globals, 256)};
    // Exchanges the key of an existing binding: its position stays the same while its size grows
    // from 128 to 256.
    metal::AdjustInstancingConstantBufferBindings(*buffers, keys, newKeys, 1);
    EXPECT_EQ(buffers->GetBindings()[globalsBinding].size, 256u);
}
