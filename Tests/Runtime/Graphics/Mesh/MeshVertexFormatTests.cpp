/*
 * Checks how vertex layouts become shared formats and cached declarations, and how rendering data
 * manages its buffers. Most layouts come from one helper that packs a channel mask into a single
 * stream; the tests then ask a format for a wanted mask and inspect where each channel reads from.
 * Channels the mesh lacks come from a lower UV or from a default stream, and the stream numbers in
 * the declaration have to agree with the buffers appended for drawing. A recording device stands
 * in for the real one, so tests count the declarations and buffers made. The last test releases
 * one object from several threads at once.
 */
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace meshtests;

namespace
{
// Packs the channels of the mask one after another into stream 0. Mask 0x09, position and first
// UV, puts the UV at offset 12, behind three floats. The record is zeroed first so that two calls
// with one mask give equal bytes.
VertexChannelsInfo SingleStream(ShaderChannelMask channels)
{
    VertexChannelsInfo info;
    memset(&info, 0, sizeof(info));
    BuildSingleStreamChannelInfo(channels, VertexLayouts::kVertexChannelsDefault, info.channels);
    return info;
}

// Compares whole records, whose fields are in the order stream, offset, format, dimension.
bool SameRecord(const ChannelInfo& a, const ChannelInfo& b)
{
    return memcmp(&a, &b, sizeof(a)) == 0;
}

class MeshVertexFormats : public RecordingDeviceTest
{
protected:
    // Each test gets its own manager, so format IDs start again at 1.
    MeshVertexFormatManager m_Manager{ kMemDefault };
};
} // namespace

TEST_F(MeshVertexFormats, EqualLayoutsShareOneFormat)
{
    MeshVertexFormat* a = m_Manager.GetMeshVertexFormat(SingleStream(0x09));
    MeshVertexFormat* b = m_Manager.GetMeshVertexFormat(SingleStream(0x09));
    EXPECT_EQ(a, b);
    EXPECT_EQ(1u, a->GetID());
    VertexChannelsInfo half = SingleStream(0x09);
    // Changes the format alone; the mask stays 0x09, so the two layouts can be told apart only by
    // the channel record.
    half.channels[kShaderChannelTexCoord0].format = kVertexFormatFloat16;
    MeshVertexFormat* c = m_Manager.GetMeshVertexFormat(half);
    EXPECT_NE(a, c);
    EXPECT_EQ(2u, c->GetID());
    EXPECT_EQ(0x09u, c->GetChannelMask());
}

TEST_F(MeshVertexFormats, MissingUVsReadTheNearestLowerOne)
{
    MeshVertexFormat* format = m_Manager.GetMeshVertexFormat(SingleStream(0x09));
    // 0x29 asks for position, UV0 and UV2. The mesh has no UV2, so its record becomes a copy of
    // UV0's.
    const VertexChannelsInfo decl = format->BuildDeclarationChannels(0x29, nullptr, false);
    EXPECT_TRUE(SameRecord(decl.channels[kShaderChannelTexCoord0], decl.channels[kShaderChannelTexCoord2]));
    EXPECT_EQ(12, decl.channels[kShaderChannelTexCoord2].offset);

    // Without a lower UV a wanted UV1 stays absent: the device has no default for it.
    MeshVertexFormat* positions = m_Manager.GetMeshVertexFormat(SingleStream(0x01));
    EXPECT_EQ(0, positions->BuildDeclarationChannels(0x11, nullptr, false).channels[kShaderChannelTexCoord1].dimension);
}

TEST_F(MeshVertexFormats, NormalAndColourShareOneDefaultStream)
{
    MeshVertexFormat* format = m_Manager.GetMeshVertexFormat(SingleStream(0x09));
    // 0x0F adds normal and colour to what the mesh has. Both land in stream 1, the first after the
    // mesh's own stream 0.
    const VertexChannelsInfo decl = format->BuildDeclarationChannels(0x0F, nullptr, false);
    EXPECT_TRUE(SameRecord(ChannelInfo{ 1, 0, kVertexFormatColor, 4 }, decl.channels[kShaderChannelNormal]));
    EXPECT_TRUE(SameRecord(ChannelInfo{ 1, 8, kVertexFormatColor, 4 }, decl.channels[kShaderChannelColor]));

    MeshBuffers buffers;
    // Stands for the mesh's own stream. The default stream must be appended at index 1, because
    // that is the number the declaration above gave it.
    buffers.vertexStreamCount = 1;
    AddDefaultStreamsToMeshBuffers(Device(), buffers, 4, 0x0F, 0x09);
    ASSERT_EQ(2, buffers.vertexStreamCount);
    EXPECT_NE(nullptr, buffers.vertexStreams[1].buffer);
    EXPECT_EQ(16u, buffers.vertexStreams[1].stride);
    // Nothing wanted is missing this time, so no stream is added and the count stays at 2.
    AddDefaultStreamsToMeshBuffers(Device(), buffers, 4, 0x09, 0x09);
    EXPECT_EQ(2, buffers.vertexStreamCount);

    // Float defaults: normal and tangent in their own stream, colour in another, numbered in channel order.
    const VertexChannelsInfo floats = format->BuildDeclarationChannels(0x8F, nullptr, true);
    EXPECT_TRUE(SameRecord(ChannelInfo{ 1, 0, kVertexFormatFloat, 3 }, floats.channels[kShaderChannelNormal]));
    EXPECT_TRUE(SameRecord(ChannelInfo{ 1, 12, kVertexFormatFloat, 4 }, floats.channels[kShaderChannelTangent]));
    EXPECT_TRUE(SameRecord(ChannelInfo{ 2, 8, kVertexFormatColor, 4 }, floats.channels[kShaderChannelColor]));
}

TEST_F(MeshVertexFormats, ASecondFormatOverridesAndFollowsTheFirstStreams)
{
    VertexChannelsInfo first = SingleStream(0x09);
    first.channels[kShaderChannelTexCoord0].stream = 2;
    MeshVertexFormat* a = m_Manager.GetMeshVertexFormat(first);
    // The count is the highest stream number plus one: streams 0 and 2 are in use, which gives 3
    // although stream 1 is empty.
    EXPECT_EQ(3, a->GetUsedStreamCount());
    MeshVertexFormat* b = m_Manager.GetMeshVertexFormat(SingleStream(0x08));
    const VertexChannelsInfo decl = a->BuildDeclarationChannels(0x09, b, false);
    // The second format's stream 0 is moved behind the first one's three streams and becomes
    // stream 3. Its UV replaces the first format's, at offset 0 because it is alone in its layout.
    EXPECT_EQ(3, decl.channels[kShaderChannelTexCoord0].stream);
    EXPECT_EQ(0, decl.channels[kShaderChannelTexCoord0].offset);
    VertexChannelsInfo empty = {};
    // A layout without channels still counts one stream.
    EXPECT_EQ(1, MeshVertexFormat(9, empty, false).GetUsedStreamCount());
}

TEST_F(MeshVertexFormats, DeclarationsAreCachedPerReducedMask)
{
    MeshVertexFormat* format = m_Manager.GetMeshVertexFormat(SingleStream(0x09));
    VertexDeclaration* a = format->GetVertexDeclaration(0x09, nullptr, false);
    // UV1 is kept (it reads UV0); a wanted bit 8 and above is not a channel.
    VertexDeclaration* b = format->GetVertexDeclaration(0x09 | 0x100, nullptr, false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(1, Device().declarationsMade);
    // The float-defaults flag is part of the cache key even where no default is needed, so this
    // makes a second declaration.
    EXPECT_NE(a, format->GetVertexDeclaration(0x09, nullptr, true));
    EXPECT_EQ(2, Device().declarationsMade);
    const RecordedDeclaration* recorded = static_cast<const RecordedDeclaration*>(a);
    EXPECT_EQ(3, recorded->channels.channels[kShaderChannelPosition].dimension);
}

TEST(MeshVertexFormatDefaults, ChannelsToAddForABatch)
{
    // Nothing but position is there, so all four wanted channels are added.
    EXPECT_EQ(0x8Eu, CalculateDefaultChannelsToAdd(0x8E, 0x01));
    // UV1 and UV2 can both read the UV0 that is present, so nothing is added.
    EXPECT_EQ(0x00u, CalculateDefaultChannelsToAdd(0x30, 0x09));
    // A wanted UV2 with no UV at all adds UV0, not UV2 itself.
    EXPECT_EQ(0x08u, CalculateDefaultChannelsToAdd(0x20, 0x01));
}

TEST_F(MeshVertexFormats, StaticDefaultFormatsResolveAtGraphicsStart)
{
    InitializeMeshVertexFormatManager();
    MeshVertexFormat* warmup = GetShaderWarmupVertexFormat();
    ASSERT_NE(nullptr, warmup);
    EXPECT_EQ(0x9Fu, warmup->GetChannelMask());
    // The lookup goes through the global manager, not the fixture's: a format is shared only
    // within its own manager.
    EXPECT_EQ(warmup, GetMeshVertexFormatManager().GetMeshVertexFormat(SingleStream(0x9F)));
    CleanupMeshVertexFormatManager();
    EXPECT_EQ(nullptr, GetShaderWarmupVertexFormat());
}

TEST_F(MeshVertexFormats, StaticIndexBuffersAreRecreatedDynamicOnesRefilled)
{
    SharedMeshRenderingData* data = CreateSharedMeshRenderingData(kMemGeometry);
    const uint16_t indices[3] = { 0, 1, 2 };
    GfxBufferDesc desc = {};
    // Three 16-bit indices make 6 bytes.
    desc.size = 6;
    desc.target = kGfxBufferTargetIndex;
    desc.mode = kGfxBufferModeImmutable;
    desc.stride = 2;
    data->CreateOrUpdateIndexBuffer(desc, indices, 0);
    // Forgets the first creation, so the counts below belong to the second call alone.
    Device().ClearRecord();
    data->CreateOrUpdateIndexBuffer(desc, indices, 0);
    EXPECT_EQ(1u, Device().RecordOf("DeleteBuffer").size());
    EXPECT_EQ(1u, Device().RecordOf("CreateBuffer").size());

    desc.mode = kGfxBufferModeDynamic;
    data->CreateOrUpdateIndexBuffer(desc, indices, 0);
    GfxBuffer* dynamic = data->indexBuffer;
    Device().ClearRecord();
    data->CreateOrUpdateIndexBuffer(desc, indices, 0);
    EXPECT_EQ(dynamic, data->indexBuffer);
    EXPECT_EQ(1u, Device().RecordOf("UpdateBuffer").size());
    EXPECT_EQ(0u, Device().RecordOf("CreateBuffer").size());

    // Two indices would fit in the old buffer, yet a different size makes a new one instead of
    // refilling it.
    desc.size = 4;
    data->CreateOrUpdateIndexBuffer(desc, indices, 0);
    EXPECT_EQ(1u, Device().RecordOf("CreateBuffer").size());

    // A stream without a buffer keeps its stride.
    data->vertexStreams[2].stride = 12;
    data->UnloadVertexStream(2);
    EXPECT_EQ(12u, data->vertexStreams[2].stride);
    data->Unload();
    EXPECT_EQ(nullptr, data->indexBuffer);
    data->Release();
}

TEST(SharedMeshRenderingData, TheLastOfThreeReferencesFreesOnce)
{
    for (int round = 0; round < 50; ++round)
    {
        SharedMeshRenderingData* data = CreateSharedMeshRenderingData(kMemGeometry);
        // Creation gives the first reference and these two calls the others, one for each thread.
        data->AddRef();
        data->AddRef();
        std::atomic<int> go{ 0 };
        std::thread threads[3];
        for (std::thread& t : threads)
            t = std::thread([&] {
                go.fetch_add(1);
                // Each thread waits until all three have started, so that the releases overlap as
                // closely as possible.
                while (go.load() < 3)
                {
                }
                data->Release();
            });
        for (std::thread& t : threads)
            t.join();
    }
    // Nothing is compared: a double free or a use after free would show as a crash or in a memory
    // checker.
    SUCCEED();
}
