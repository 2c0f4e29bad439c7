/*
 * Drives a recording graphics device and checks its results against constants, Eigen or a small
 * model of the rule. The fixture gives its tests a new device each and resets the shared
 * capabilities around them, so a capability changed in one test does not reach the next. Tests
 * call setters and then read either the device's state or the text record of the calls it took,
 * clearing the record or the changed bits first where earlier calls would blur the answer. The
 * later tests check the record itself, then compare the built-in view matrices bit for bit with a
 * plain inverse and product.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/MatrixVectorUnit.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <Eigen/Dense>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{
// The capabilities are one global object that tests write through GetGraphicsCaps(), so they are
// reset on both sides of a test. The device member is constructed before SetUp runs, which means
// its constructor sees the values the previous TearDown left, not those of this SetUp.
class GfxDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { GetGraphicsCaps() = GraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = GraphicsCaps(); }

    GfxDeviceRecording device{ kGfxRendererOpenGLES3x };
};

// Eigen matrices are column-major by default, so mapping m_Data directly treats element 4 * column
// + row as (row, column). The map only views the floats; returning a Matrix4f by value copies
// them, so the result stays valid when m changes.
Eigen::Matrix4f ToEigen(const Matrix4x4f& m)
{
    return Eigen::Map<const Eigen::Matrix4f>(m.m_Data);
}

// Builds an affine matrix whose entries differ enough to expose a swapped row or column. The
// diagonal gets 3 extra, and the last row is forced to 0, 0, 0, 1. Sample(1) has 1 + 0 + 3 = 4 at
// element 0, 1 + 2.5 + 3 = 6.5 at element 5 and 1 + 7 = 8 at element 14.
Matrix4x4f Sample(float base)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = base + float(i) * 0.5f + (i % 5 == 0 ? 3.0f : 0.0f);
    // Elements 3, 7, 11 and 15 form the last row in column-major order. The built-in inverse is
    // compared with a full Eigen inverse later, and an affine input keeps the two comparable.
    m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
    m.m_Data[15] = 1.0f;
    return m;
}

// The identifiers count per process: the check runs in a fresh one, which
// the re-executing death-test style gives even after other tests made IDs.
TEST(GfxDeviceIDsDeathTest, FirstTextureIDIsElevenAndFirstComputeBufferIDIsOne)
{
    // The threadsafe style runs the statement in a newly executed process, so the counters start
    // from their initial values there. The child reports through stderr, which the matcher reads,
    // and must leave by exit code 0; a failed expectation inside the child would not reach the
    // parent by itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GfxDeviceRecording device(kGfxRendererOpenGLES3x);
            const bool textures = device.CreateTextureID().m_ID == 11u && device.CreateTextureID().m_ID == 12u;
            const bool buffers = device.CreateComputeBufferID().m_ID == 1u && device.CreateComputeBufferID().m_ID == 2u;
            std::fprintf(stderr, "textures %s buffers %s\n", textures ? "yes" : "no", buffers ? "yes" : "no");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "textures yes buffers yes");
}

// The vertex count is rounded up to a power of two, with one vertex as the least. A request for 0
// gives 1 * 28 = 28 bytes, 5 gives 8 * 28 = 224, and 3 of the 16-byte vertices give 4 * 16 = 64.
TEST_F(GfxDeviceTest, DefaultVertexBuffersHoldTheirFixedVerticesAndGrowToPowersOfTwo)
{
    uint32_t stride = 0;
    GfxBuffer* normals = device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferNormalTangent, 0, stride);
    ASSERT_NE(nullptr, normals);
    EXPECT_EQ(28u, stride);
    EXPECT_EQ(28u, normals->GetBufferSize());
    device.ClearRecord();
    // Growing replaces the buffer: the old one is deleted before the new one is created, as the
    // record shows. The pointer in normals is therefore dead from here on, and the rest of the
    // test goes through grown.
    GfxBuffer* grown = device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferNormalTangent, 5, stride);
    EXPECT_EQ(224u, grown->GetBufferSize());
    EXPECT_EQ((std::vector<std::string>{ "DeleteBuffer(28)", "CreateBuffer(1,224,1)" }),
              std::vector<std::string>(device.GetRecord().begin(), device.GetRecord().end()));
    // Enough room: the same buffer.
    EXPECT_EQ(grown, device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferNormalTangent, 8, stride));

    GfxBuffer* colors = device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferBlackWhite, 3, stride);
    EXPECT_EQ(16u, stride);
    EXPECT_EQ(64u, colors->GetBufferSize());
    // Each kind keeps one buffer of its own, so two are live although three were created.
    EXPECT_EQ(2, device.GetLiveBufferCount());

    // The bytes: read them back through a write mapping of the recording buffer.
    const uint8_t* colorBytes = static_cast<const uint8_t*>(device.BeginBufferWrite(colors, 48, 16));
    // Offset 48 is the last of the four 16-byte vertices, so the comparison also proves that the
    // vertices added by rounding up were filled, not just the three asked for.
    const uint8_t expectedColor[16] = { 0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0 };
    EXPECT_EQ(0, memcmp(expectedColor, colorBytes, 16));
    // Offset 196 is 7 * 28, the last of the eight vertices. It holds seven floats, three and then
    // four, which make up the stride of 28.
    const float* normalFloats = static_cast<const float*>(device.BeginBufferWrite(grown, 196, 28));
    const float expectedNormal[7] = { 0, 0, -1, 1, 0, 0, -1 };
    EXPECT_EQ(0, memcmp(expectedNormal, normalFloats, sizeof(expectedNormal)));
}

TEST_F(GfxDeviceTest, ZeroStrideDefaultStreamsReturnTheExistingBufferWithStrideZero)
{
    GetGraphicsCaps().hasZeroStrideDefaultStreams = true;
    // Starts at a value the call never returns, so the 0 checked below must have been written by
    // the call. With this capability the size request is ignored: no buffer exists yet, so null
    // comes back and nothing is created even for 100 vertices.
    uint32_t stride = 99;
    EXPECT_EQ(nullptr, device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferNormalTangent, 100, stride));
    EXPECT_EQ(0u, stride);
    EXPECT_TRUE(device.RecordOf("CreateBuffer").empty());
}

// The source is scaled to the largest size that fits with its aspect kept, then centred. For 3x2
// in 10x10 the width is 10, the height 10 * 2 / 3 = 6 after truncation, and y is (10 - 6) / 2 = 2.
// A source with one zero side keeps that side at zero and sits on the centre line, without a
// division by zero.
TEST(GfxDeviceDrawRect, FitsTheSourceCentredWithIntegerArithmetic)
{
    struct Case
    {
        int sw, sh, dw, dh;
        RectT<int> expected;
    };
    const Case cases[] = {
        { 100, 50, 200, 200, { 0, 50, 200, 100 } },
        { 50, 100, 200, 200, { 50, 0, 100, 200 } },
        { 100, 100, 300, 200, { 50, 0, 200, 200 } },
        { 0, 100, 200, 200, { 100, 0, 0, 200 } },
        { 100, 0, 200, 200, { 0, 100, 200, 0 } },
        { 3, 2, 10, 10, { 0, 2, 10, 6 } },
    };
    for (const Case& c : cases)
    {
        const RectT<int> r = GetDrawRect(c.sw, c.sh, c.dw, c.dh);
        EXPECT_EQ(c.expected, r) << c.sw << "x" << c.sh << " in " << c.dw << "x" << c.dh << ": " << r.x << "," << r.y
                                 << "," << r.width << "," << r.height;
    }
}

// The highest requirement present decides the model, and the lower ones need not be set: 1 << 12
// alone already gives 40, the same as the full mask 0x1FF7. An empty mask is a case of its own and
// gives 30, while the single lowest bit gives 20.
TEST(GfxDeviceShaderTarget, RequirementMasksGiveLevelsAndShaderModels)
{
    struct Case
    {
        uint32_t mask;
        int model;
    };
    const Case cases[] = {
        { 0, 30 }, { 1, 20 }, { 0x21, 25 }, { 0xE3, 30 }, { 0xFF7, 35 }, { 0x1FF7, 40 }, { 0xCFF7, 45 },
        { 0x31FF7, 46 }, { 0x3DFF7, 50 }, { 1u << 4, 30 }, { 1u << 12, 40 }, { 0x24000, 50 }, { 1u << 18, 50 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.model, GetShaderModelNumericValueFromRequirementsMask(c.mask)) << std::hex << c.mask;
}

// The expected matrix is built with Eigen row operations on the same input. With openGL set, only
// the depth row may change and the invert flag has no effect, which the first case checks.
// Otherwise invert negates row 1, and the depth row is remapped from the range -w..w to 0..w, or
// to w..0 when reversed.
TEST_F(GfxDeviceTest, DeviceProjectionRemapsDepthAsTheConventionsSay)
{
    const Matrix4x4f p = Sample(1.0f);
    struct Case
    {
        bool openGL, reversed, invert;
    };
    for (const Case& c : { Case{ true, false, true }, Case{ true, true, false }, Case{ false, false, false },
                           Case{ false, false, true }, Case{ false, true, false }, Case{ false, true, true } })
    {
        GetGraphicsCaps().usesReverseZ = c.reversed;
        // The function works in place, so it gets a fresh copy of p in each round.
        Matrix4x4f m = p;
        device.CalculateDeviceProjectionMatrix(m, c.openGL, c.invert);
        Eigen::Matrix4f expected = ToEigen(p);
        if (c.openGL)
        {
            if (c.reversed)
                expected.row(2) = -expected.row(2);
        }
        else
        {
            if (c.invert)
                expected.row(1) = -expected.row(1);
            // With z = -w this gives -0.5w + 0.5w = 0, and with z = w it gives w; the reversed
            // sign swaps the two ends. For Sample(1), element 14 is 8 and row 3 adds 0.5, so the
            // result is 4.5, or -3.5 when reversed.
            expected.row(2) = (c.reversed ? -0.5f : 0.5f) * expected.row(2) + 0.5f * expected.row(3);
        }
        EXPECT_TRUE(ToEigen(m).isApprox(expected)) << c.openGL << c.reversed << c.invert << "\n" << ToEigen(m);
    }
}

// The setter compares the flag with the current one, so a second call with the same value must
// leave the matrix alone. Were it to negate again, the signs would return to where they began and
// the loop below would fail.
TEST_F(GfxDeviceTest, InvertingTheProjectionTwiceNegatesItOnce)
{
    device.SetProjectionMatrix(Sample(2.0f));
    // Must be a copy: the setter changes the matrix inside the device, and a reference would make
    // both sides of the comparison the same object.
    const Matrix4x4f before = device.GetDeviceProjectionMatrix();
    device.ClearMatrixChangedBits();
    device.SetInvertProjectionMatrix(true);
    device.SetInvertProjectionMatrix(true);
    const Matrix4x4f& after = device.GetDeviceProjectionMatrix();
    // The flip changes the sign of elements 5 and 13 alone. Elements 1 and 9 of the same row keep
    // theirs, unlike in CalculateDeviceProjectionMatrix, which negates the whole row.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i == 5 || i == 13 ? -before.m_Data[i] : before.m_Data[i], after.m_Data[i]) << i;
    EXPECT_EQ(-1.0f, device.GetBuiltinParamValues().vectors[kShaderVecProjectionParams].x);
    // The value 2 is the projection's bit and 1 the view's. The bits were cleared after
    // SetProjectionMatrix, so this one comes from the inversion.
    EXPECT_EQ(2u, device.GetMatrixChangedBits());
    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(1.0f, device.GetBuiltinParamValues().vectors[kShaderVecProjectionParams].x);
    EXPECT_EQ(before.m_Data[5], device.GetDeviceProjectionMatrix().m_Data[5]);
}

// Setting a view puts the world back to identity, so a caller must set the view first and the
// world after it. The world is set too early here on purpose: afterwards world-view equals the
// view alone, and only the second SetWorldMatrix makes it view * world.
TEST_F(GfxDeviceTest, ViewMatrixResetsTheWorldAndFeedsTheBuiltInMatrices)
{
    const Matrix4x4f world = Sample(3.0f);
    const Matrix4x4f view = Sample(-1.0f);
    device.SetProjectionMatrix(Sample(0.5f));
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    EXPECT_TRUE(ToEigen(device.GetWorldMatrix()).isApprox(Eigen::Matrix4f::Identity()));
    EXPECT_TRUE(ToEigen(device.GetWorldViewMatrix()).isApprox(ToEigen(view)));
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // The inverse and the products get a looser tolerance than the plain copies, since the device
    // and Eigen round their float steps differently.
    EXPECT_TRUE(ToEigen(values.matrices[kShaderMatInvView]).isApprox(ToEigen(view).inverse(), 1e-4f));
    EXPECT_TRUE(ToEigen(values.matrices[kShaderMatViewProj])
                    .isApprox(ToEigen(values.matrices[kShaderMatProj]) * ToEigen(view), 1e-4f));
    // Both the projection bit 2 and the view bit 1 are pending, as nothing has cleared them.
    // Setting the world adds no bit of its own.
    EXPECT_EQ(3u, device.GetMatrixChangedBits());
    device.SetWorldMatrix(world);
    EXPECT_TRUE(ToEigen(device.GetWorldViewMatrix()).isApprox(ToEigen(view) * ToEigen(world), 1e-4f));
}

// Two calls must reach the device, one for each change of winding: 1 when the transform turns
// mirrored and 0 when it turns back. The matrix is identity both times, so the transform type
// alone drives the switch.
TEST_F(GfxDeviceTest, MirroredWorldTransformFlipsTheWinding)
{
    device.SetWorldMatrixAndType(Matrix4x4f::identity, kOddNegativeScaleTransform);
    device.SetWorldMatrixAndType(Matrix4x4f::identity, kUniformScaleTransform);
    const dynamic_array<core::string> record = device.RecordOf("SetBackfaceMode");
    EXPECT_EQ((std::vector<std::string>{ "SetBackfaceMode(1)", "SetBackfaceMode(0)" }),
              std::vector<std::string>(record.begin(), record.end()));
}

// The target size is halved for mip level 1 with truncation, so 1125x2436 counts as 562x1218. The
// viewport must match that size and also start at 0, 0: a shift by one pixel with the right size
// no longer covers the target.
TEST_F(GfxDeviceTest, ViewportCoversTheTargetOnlyAtTheActiveMipSize)
{
    device.SetRenderTargets([&] {
        GfxRenderTargetSetup setup;
        setup.colorCount = 1;
        setup.color[0] = device.GetBackBufferColorSurface();
        setup.depth = device.GetBackBufferDepthSurface();
        setup.mipLevel = 1;
        return setup;
    }());
    device.SetViewport(RectT<int>(0, 0, 1125, 2436));
    EXPECT_FALSE(device.IsViewportFullscreen());
    device.SetViewport(RectT<int>(0, 0, 562, 1218));
    EXPECT_TRUE(device.IsViewportFullscreen());
    device.SetViewport(RectT<int>(1, 0, 562, 1218));
    EXPECT_FALSE(device.IsViewportFullscreen());
}

TEST_F(GfxDeviceTest, ReloadingShadersIsRefusedWithAnErrorAndTheOtherBitsGoOn)
{
    LogCapture log;
    // 7 is 4 + 2 + 1 and 5 is 4 + 1, so the bit with value 2 is the one that asks for shaders and
    // causes the error. The log is cleared in between, or the first message would still be found
    // by the second check.
    device.CommonReloadResources(7);
    EXPECT_EQ(1u, log.Count("Cannot reload shaders on this platform"));
    log.Clear();
    device.CommonReloadResources(5);
    EXPECT_FALSE(log.Contains("Cannot reload shaders"));
}

TEST_F(GfxDeviceTest, StatisticsSaveAndRestoreTheCountersButNotTheFrameStart)
{
    GfxDeviceStats& stats = device.GetFrameStats();
    // An upload to a buffer with two targets counts in full under each: both the vertex and the
    // index counters get one upload and 100 bytes, so their sum can exceed what was really
    // uploaded.
    stats.AddBufferUpload(kGfxBufferTargetVertex | kGfxBufferTargetIndex, 100);
    device.AddSetPassStat();
    EXPECT_EQ(1u, stats.m_Uploads.vertexBufferUploads);
    EXPECT_EQ(1u, stats.m_Uploads.indexBufferUploads);
    EXPECT_EQ(100u, stats.m_Uploads.indexBufferBytes);
    // Marks the start of the frame without clearing the counters, so the set-pass call added
    // before it is still there to be saved.
    device.BeginFrameStats();
    const double start = stats.m_Timing.frameStart;
    EXPECT_TRUE(stats.m_Timing.insideFrame);
    device.SaveDrawStats();
    // The reset zeroes the counters but must keep frameStart, because EndFrameStats still needs it
    // to work out the elapsed time of the running frame.
    device.ResetFrameStats();
    EXPECT_EQ(0u, stats.m_Draws.setPassCalls);
    EXPECT_EQ(start, stats.m_Timing.frameStart);
    device.RestoreDrawStats();
    EXPECT_EQ(1u, stats.m_Draws.setPassCalls);
    EXPECT_EQ(100u, stats.m_Uploads.vertexBufferBytes);
    device.EndFrameStats();
    EXPECT_FALSE(stats.m_Timing.insideFrame);
    // Zero is allowed, as start and end may fall on the same clock reading.
    EXPECT_GE(stats.m_Timing.clientFrameTime, 0.0f);
}

// OnCreateBuffer and OnDeleteBuffer only enter a buffer in the live list or take it out;
// CreateBuffer and DeleteBuffer also make and destroy it. Taking out a buffer that is not listed
// does nothing, so the second call leaves the count at 0 instead of lowering it further.
TEST_F(GfxDeviceTest, LiveBufferListFollowsCreationAndDeletion)
{
    GfxBufferDesc desc = { 8, kGfxBufferTargetIndex, kGfxBufferModeDynamic, 2 };
    GfxBuffer* a = device.CreateBuffer(desc, nullptr, 0);
    GfxBuffer* b = device.CreateBuffer(desc, nullptr, 0);
    EXPECT_EQ(2, device.GetLiveBufferCount());
    device.DeleteBuffer(a);
    EXPECT_EQ(1, device.GetLiveBufferCount());
    device.OnDeleteBuffer(b);
    device.OnDeleteBuffer(b);
    EXPECT_EQ(0, device.GetLiveBufferCount());
    // Lists b again before the real deletion, so that DeleteBuffer finds it in the list as it
    // would any live buffer.
    device.OnCreateBuffer(b);
    device.DeleteBuffer(b);
}
} // namespace

namespace
{
TEST_F(GfxDeviceTest, StereoDrawFilterOnlyActsInSinglePassModeOne)
{
    // The same arguments are refused in mode 1 by the second case below, so this call shows that
    // the mask is ignored in other modes.
    EXPECT_TRUE(device.ShouldIssueDrawCall(1, 1, 0));
    device.SetSinglePassStereoMode(1);
    struct Case
    {
        int eye;
        uint32_t mask;
        int swap;
        bool draw;
    };
    // In mode 1 a draw goes out when the mask has the bit for the eye, and a swap of 1 exchanges
    // the two eyes first. Eye 0 with swap 1 looks at the bit of eye 1, so mask 2 draws and mask 1
    // does not; mask 3 has both bits and draws either way.
    for (const Case& c : { Case{ 0, 1, 0, true }, Case{ 1, 1, 0, false }, Case{ 1, 2, 0, true }, Case{ 0, 2, 1, true },
                           Case{ 0, 1, 1, false }, Case{ 1, 3, 1, true } })
        EXPECT_EQ(c.draw, device.ShouldIssueDrawCall(c.eye, c.mask, c.swap)) << c.eye << c.mask << c.swap;
}

TEST_F(GfxDeviceTest, DrawingWithoutAStrideTakesTheIndexBuffersOwn)
{
    GfxBufferDesc desc = { 64, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 4 };
    GfxBuffer* indices = device.CreateBuffer(desc, nullptr, 0);
    DrawBuffersRange range = {};
    range.indexCount = 3;
    // The third argument, the stride, is 0, so the device falls back to the 4 in the index
    // buffer's description. With no index buffer there is nothing to fall back on and 0 is
    // recorded.
    device.DrawBuffers(indices, nullptr, 0, &range, 1, nullptr, 1);
    device.DrawBuffers(nullptr, nullptr, 0, &range, 1, nullptr, 1);
    const dynamic_array<core::string> draws = device.RecordOf("DrawBuffers");
    ASSERT_EQ(2u, draws.size());
    // A find result of 0 means the entry starts with this text, which checks the stride and leaves
    // the other arguments open.
    EXPECT_EQ(0u, draws[0].find("DrawBuffers(4,"));
    EXPECT_EQ(0u, draws[1].find("DrawBuffers(0,"));
    device.DeleteBuffer(indices);
}

// Has static storage because the callbacks are passed as plain function pointers: a lambda that
// captured a local would not convert to one.
int s_MarkerEvent = 0;

// The callback has already run when the call returns, since the variable is read straight
// afterwards. Foreign code may change graphics state, so the device invalidates its own around it,
// which accounts for the two entries.
TEST_F(GfxDeviceTest, CustomMarkersRunAtOnceBetweenStateInvalidations)
{
    device.ClearRecord();
    device.InsertCustomMarkerCallback([](int id) { s_MarkerEvent = id; }, 42);
    EXPECT_EQ(42, s_MarkerEvent);
    EXPECT_EQ(2u, device.RecordOf("InvalidateState").size());
    // The data pointer refers to the variable the callback also writes. It still holds 42 from the
    // first marker, so 6 + 42 = 48; the two halves of this test depend on their order.
    device.InsertCustomMarkerCallbackAndData([](int id, void* data) { s_MarkerEvent = id + *static_cast<int*>(data); }, 6,
                                             &s_MarkerEvent, 0);
    EXPECT_EQ(48, s_MarkerEvent);
}
} // namespace

namespace
{
TEST_F(GfxDeviceTest, MappedConstantBuffersReachTheDeviceWhenUnmapped)
{
    // A key carries the size in its upper 32 bits and the buffer's identifier in the lower ones.
    // The first one packs size 64 and identifier 7, which come back in the record as
    // UpdateConstantBuffer(7,64,...).
    const CbKey keys[2] = { (CbKey(64) << 32) | 7, (CbKey(16) << 32) | 9 };
    unsigned long sizes[2] = { 64, 16 };
    void* blocks[2] = {};
    device.MapConstantBuffers(blocks, keys, sizes, 2);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(nullptr, blocks[i]);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks[i]) % 16);
        const uint32_t value = 100 + i;
        // Puts a different first word in each block, 100 and 101, which the record prints as its
        // last argument. That shows which block went to which buffer.
        memcpy(blocks[i], &value, sizeof(value));
    }
    JobFence none;
    // The written data goes to the device here, in the order of the keys. The call also nulls the
    // block pointers, so a caller cannot go on writing through them.
    device.UnmapConstantBuffers(none, blocks, keys, sizes, 2);
    const dynamic_array<core::string> updates = device.RecordOf("UpdateConstantBuffer");
    ASSERT_EQ(2u, updates.size());
    EXPECT_STREQ("UpdateConstantBuffer(7,64,100)", updates[0].c_str());
    EXPECT_STREQ("UpdateConstantBuffer(9,16,101)", updates[1].c_str());
    EXPECT_EQ(nullptr, blocks[0]);
}

TEST_F(GfxDeviceTest, ContextDataCarriesMatricesAndStateToAnotherDevice)
{
    device.SetProjectionMatrix(Sample(1.0f));
    device.SetViewMatrix(Sample(2.0f));
    // Has to follow SetViewMatrix, which would otherwise reset the world to identity and leave
    // less to compare.
    device.SetWorldMatrix(Sample(3.0f));
    device.SetInvertProjectionMatrix(true);
    device.SetGlobalDepthBias(1.5f, 2.5f);
    device.SetUserBackfaceMode(true);
    GfxDeviceRecording other(kGfxRendererOpenGLES3x);
    other.CopyContextDataFrom(&device);
    EXPECT_TRUE(ToEigen(other.GetWorldViewMatrix()).isApprox(ToEigen(device.GetWorldViewMatrix())));
    // Compared as 64 raw bytes, the 16 floats, because the matrix should be copied and not
    // computed again with other rounding.
    EXPECT_EQ(0, memcmp(device.GetDeviceProjectionMatrix().m_Data, other.GetDeviceProjectionMatrix().m_Data, 64));
    EXPECT_TRUE(other.GetInvertProjectionMatrix());
    EXPECT_TRUE(other.GetUserBackfaceMode());
    float factor = 0, units = 0;
    other.GetGlobalDepthBias(factor, units);
    EXPECT_EQ(1.5f, factor);
    EXPECT_EQ(2.5f, units);
    // The flag came across: inverting again changes nothing.
    other.ClearMatrixChangedBits();
    other.SetInvertProjectionMatrix(true);
    EXPECT_EQ(0u, other.GetMatrixChangedBits());
}

TEST_F(GfxDeviceTest, ThreadableDevicesRefuseShadersFromTheMainThread)
{
    // The programs are not looked at; any storage stands for them.
    alignas(16) static unsigned char programs[64] = {};
    LogCapture log;
    // The call must log its error once and return without reading the programs, since the storage
    // behind the reference holds no real object.
    device.SetShadersMainThread(*reinterpret_cast<const Lumaq::SubPrograms*>(programs), nullptr, nullptr);
    EXPECT_EQ(1u, log.Count("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
}
} // namespace

namespace
{
// The record is written out when read: each entry must read as printf would
// have written it at the call, in call order, a text argument included even
// after its buffer is gone, and the limit must drop the oldest half.
TEST_F(GfxDeviceTest, RecordReadsAsPrintfWroteItInCallOrderAcrossTheLimit)
{
    device.ClearRecord();
    // The values are chosen to strain the number formatting: tiny and huge floats, a third that %g
    // has to round, and 4000000000, which does not fit a signed 32-bit integer and would print as
    // negative under %d.
    device.Clear(GfxClearFlags(7), ColorRGBAf(0.1f, -2.5f, 1e-7f, 3.0e9f), 1.0f / 3.0f, 4000000000u);
    {
        char name[16];
        std::snprintf(name, sizeof(name), "skin%d", 42);
        device.SetComputeProgramName(ComputeProgramHandle(), name);
        // Overwrites the name after the call, and the block's end then gives its storage up. A
        // record that kept the pointer instead of the characters would not read skin42 later.
        std::memset(name, 'x', sizeof(name) - 1);
    }
    device.AdjustInstancingConstantBufferBindings(nullptr, nullptr, 123456789012ul, 5u);
    device.DisableScissor();
    char expected[256];
    std::snprintf(expected, sizeof(expected), "Clear(%d,%g,%g,%g,%g,%g,%u)", 7, double(0.1f), -2.5, double(1e-7f),
                  double(3.0e9f), double(1.0f / 3.0f), 4000000000u);
    const dynamic_array<core::string>& record = device.GetRecord();
    ASSERT_EQ(record.size(), 4u);
    EXPECT_STREQ(record[0].c_str(), expected);
    EXPECT_STREQ(record[1].c_str(), "SetComputeProgramName(null,skin42)");
    EXPECT_STREQ(record[2].c_str(), "AdjustInstancingConstantBufferBindings(123456789012,5)");
    EXPECT_STREQ(record[3].c_str(), "DisableScissor");

    device.ClearRecord();
    // With a limit of 100, for example, this makes 110 calls: call 101 finds 100 entries and drops
    // 50, leaving 51 with itself, and nine more make 60, which is 50 + 10. The survivors are the
    // latest calls, so the first one left is number 110 - 60 = 50.
    const size_t calls = GfxDeviceRecording::kRecordLimit + 10;
    for (size_t i = 0; i < calls; ++i)
        device.SetViewport(RectT<int>(int(i), -int(i), 2 * int(i), 3));
    ASSERT_EQ(device.GetRecord().size(), GfxDeviceRecording::kRecordLimit / 2 + 10);
    const size_t first = calls - device.GetRecord().size();
    std::snprintf(expected, sizeof(expected), "SetViewport(%d,%d,%d,%d)", int(first), -int(first), 2 * int(first), 3);
    EXPECT_STREQ(device.GetRecord().front().c_str(), expected);
    std::snprintf(expected, sizeof(expected), "SetViewport(%d,%d,%d,%d)", int(calls - 1), -int(calls - 1),
                  2 * int(calls - 1), 3);
    EXPECT_STREQ(device.GetRecord().back().c_str(), expected);
}

// Calls formatted at once and calls formatted when read keep their order
// when read midway, across the limit's drops of read and unread entries.
TEST_F(GfxDeviceTest, RecordKeepsTextAndDeferredCallsInOrderAcrossReadsAndTheLimit)
{
    device.ClearRecord();
    std::vector<std::string> expected;
    char text[64];
    const size_t calls = 2 * GfxDeviceRecording::kRecordLimit + 7;
    for (size_t i = 0; i < calls; ++i)
    {
        if (i % 3 == 0)
        {
            char name[16];
            std::snprintf(name, sizeof(name), "p%zu", i);
            device.SetComputeProgramName(ComputeProgramHandle(), name);
            std::snprintf(text, sizeof(text), "SetComputeProgramName(null,p%zu)", i);
        }
        else
        {
            device.SetViewport(RectT<int>(int(i), 1, 2, 3));
            std::snprintf(text, sizeof(text), "SetViewport(%d,1,2,3)", int(i));
        }
        expected.push_back(text);
        if (i == GfxDeviceRecording::kRecordLimit / 4 || i == GfxDeviceRecording::kRecordLimit + 5)
            device.GetRecord();
    }
    const dynamic_array<core::string>& record = device.GetRecord();
    ASSERT_LE(record.size(), GfxDeviceRecording::kRecordLimit);
    ASSERT_GE(record.size(), GfxDeviceRecording::kRecordLimit / 2);
    // The record may hold anything from half the limit to the whole of it, but it must be the
    // unbroken tail of the calls. Its first entry is thus the one that many places from the end.
    const size_t first = calls - record.size();
    for (size_t i = 0; i < record.size(); ++i)
        ASSERT_EQ(expected[first + i], record[i].c_str()) << i;
}

// The record against a plain model of its rule: the calls in order, the
// oldest half dropped whenever a call finds the limit reached. Reads,
// clears and calls written as text at once must not change what survives,
// however many times the pending calls wrap.
TEST_F(GfxDeviceTest, RecordMatchesTheDropHalfRuleAcrossWrapsReadsAndClears)
{
    const size_t limit = GfxDeviceRecording::kRecordLimit;
    struct Case
    {
        const char* name;
        size_t calls;
        size_t textEvery; // 0: no call written as text at once
        // Call indices in ascending order. The loop waits for one at a time, so an index out of
        // order would never match and would hold back those behind it.
        std::vector<size_t> readsAfter;
        size_t clearAfter; // 0: never cleared
    };
    // The call counts go past the limit several times. With an even limit L, 3L + 5 calls drop
    // half at calls L + 1, 1.5L + 1, 2L + 1, 2.5L + 1 and 3L + 1, and end with L / 2 + 5 entries.
    // The reads are placed just below the limit, near half of it and after a wrap, where the
    // pending part of the record is in a different position.
    const Case cases[] = {
        {"unread deferred calls", 3 * limit + 5, 0, {}, 0},
        {"unread with texts", 3 * limit + 5, 2, {}, 0},
        {"every call a text", 2 * limit + 3, 1, {limit / 3, limit, 5 * limit / 3}, 0},
        {"read below half the limit", 2 * limit + 9, 7, {limit / 4, limit + limit / 4}, 0},
        {"read just under the limit", 2 * limit + 1, 5, {limit - 2, limit - 1}, 0},
        {"read after the first wrap", 4 * limit, 11, {2 * limit + limit / 2, 3 * limit + 1}, 0},
        {"cleared after a wrap", 3 * limit + 17, 3, {limit / 2, 2 * limit + 3}, 2 * limit + limit / 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.ClearRecord();
        std::deque<std::string> model;
        size_t nextRead = 0;
        char text[64];
        // ASSERT inside a lambda returns from the lambda alone, so each caller checks
        // HasFatalFailure afterwards and leaves the test itself.
        auto compare = [&](size_t afterCall) {
            const dynamic_array<core::string>& record = device.GetRecord();
            ASSERT_EQ(model.size(), record.size()) << "after call " << afterCall;
            for (size_t i = 0; i < record.size(); ++i)
                ASSERT_EQ(model[i], record[i].c_str()) << "entry " << i << " after call " << afterCall;
        };
        for (size_t i = 0; i < c.calls; ++i)
        {
            // The drop comes before the append, as in the device: a record of exactly the limit
            // stays whole until the next call arrives.
            if (model.size() >= limit)
                model.erase(model.begin(), model.begin() + limit / 2);
            // Testing for 0 first also keeps the remainder from dividing by zero.
            if (c.textEvery != 0 && i % c.textEvery == 0)
            {
                char name[24];
                std::snprintf(name, sizeof(name), "p%zu", i);
                device.SetComputeProgramName(ComputeProgramHandle(), name);
                std::snprintf(text, sizeof(text), "SetComputeProgramName(null,p%zu)", i);
            }
            else
            {
                device.SetViewport(RectT<int>(int(i), -int(i % 97), 2, 3));
                std::snprintf(text, sizeof(text), "SetViewport(%d,%d,2,3)", int(i), -int(i % 97));
            }
            model.push_back(text);
            if (nextRead < c.readsAfter.size() && c.readsAfter[nextRead] == i)
            {
                ++nextRead;
                compare(i);
                if (HasFatalFailure())
                    return;
            }
            // Comes after the read for the same call, so a read and a clear at one index would
            // compare the full record first and then empty both sides.
            if (c.clearAfter != 0 && c.clearAfter == i)
            {
                device.ClearRecord();
                model.clear();
            }
        }
        compare(c.calls);
        if (HasFatalFailure())
            return;
    }
}

// The identity view takes a short way to its inverse; every view must still
// leave the bits the general inverse and product give, an identity with a
// negative zero included, whose inverse differs from the identity's in its
// zero signs.
TEST_F(GfxDeviceTest, ViewMatrixBuiltInsHaveTheGeneralPathsBitsForIdentityAndNearIdentity)
{
    // Changes one element of the identity. A negative zero compares equal to zero as a float, so a
    // shortcut that tested the view with == would take such a matrix for the identity and give an
    // inverse with other zero signs.
    auto identityWith = [](int index, float value) {
        Matrix4x4f m = Matrix4x4f::identity;
        m.m_Data[index] = value;
        return m;
    };
    struct Case
    {
        const char* name;
        Matrix4x4f view;
    };
    // The identity comes first and last, so the shortcut runs both from a fresh start and after a
    // general view has filled the built-ins.
    const Case cases[] = {
        {"identity", Matrix4x4f::identity},
        {"negative zero off the diagonal", identityWith(1, -0.0f)},
        {"negative zero in the translation", identityWith(12, -0.0f)},
        {"negative zero in the last row", identityWith(3, -0.0f)},
        {"one ulp over one", identityWith(0, std::nextafter(1.0f, 2.0f))},
        {"a translation", identityWith(13, 2.5f)},
        {"a mirror", identityWith(10, -1.0f)},
        {"a general view", Sample(-1.0f)},
        {"identity again", Matrix4x4f::identity},
    };
    // The second projection has a negative zero on its diagonal, which makes the signs of zeros in
    // the product depend on the full multiplication.
    const Matrix4x4f projections[] = {Sample(0.5f), identityWith(5, -0.0f)};
    for (const Matrix4x4f& projection : projections)
    {
        device.SetProjectionMatrix(projection);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Gives the world something other than identity, so the check below shows that
            // SetViewMatrix reset it.
            device.SetWorldMatrix(Sample(3.0f));
            device.ClearMatrixChangedBits();
            device.SetViewMatrix(c.view);
            const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
            Matrix4x4f inverse;
            // The expected values come from the same inverse and multiply routines as the general
            // path, since another implementation could round differently. memcmp then compares
            // bits, where a float comparison would let 0 and -0 pass as equal.
            InvertMatrix4x4_General3D(c.view.m_Data, inverse.m_Data);
            Matrix4x4f viewProjection;
            MultiplyMatrices4x4_NEON(values.matrices[kShaderMatProj].m_Data, c.view.m_Data, viewProjection.m_Data);
            EXPECT_EQ(0, memcmp(c.view.m_Data, values.matrices[kShaderMatView].m_Data, 64));
            EXPECT_EQ(0, memcmp(inverse.m_Data, values.matrices[kShaderMatInvView].m_Data, 64));
            EXPECT_EQ(0, memcmp(viewProjection.m_Data, values.matrices[kShaderMatViewProj].m_Data, 64));
            EXPECT_EQ(0, memcmp(Matrix4x4f::identity.m_Data, device.GetWorldMatrix().m_Data, 64));
            // Only the view's bit is pending, because the others were cleared just before. The
            // shortcut must report the change too, even when the identity follows an identity.
            EXPECT_EQ(1u, device.GetMatrixChangedBits());
        }
    }
}
// The identity view keeps the view-projection it made while the projection
// and the built-in itself are as it left them. Each step disturbs one of
// them, from outside the setters included, and the built-in must hold the
// product of the current projection and view bit for bit after every view.
TEST_F(GfxDeviceTest, IdentityViewRemakesItsViewProjectionWhenAnInputOrTheBuiltInChanged)
{
    using Disturb = void (*)(GfxDeviceRecording&);
    struct Step
    {
        const char* name;
        Disturb before;
        Matrix4x4f view;
    };
    Matrix4x4f translation = Matrix4x4f::identity;
    translation.m_Data[12] = 3.0f;
    translation.m_Data[14] = -5.0f;
    Matrix4x4f negativeZero = Matrix4x4f::identity;
    negativeZero.m_Data[4] = -0.0f;
    const Step steps[] = {
        {"first identity", [](GfxDeviceRecording&) {}, Matrix4x4f::identity},
        {"identity again", [](GfxDeviceRecording&) {}, Matrix4x4f::identity},
        {"built-in overwritten",
         [](GfxDeviceRecording& d) { d.GetBuiltinParamValues().GetWritableMatrixParam(kShaderMatViewProj) = Sample(9.0f); },
         Matrix4x4f::identity},
        {"projection set", [](GfxDeviceRecording& d) { d.SetProjectionMatrix(Sample(2.0f)); }, Matrix4x4f::identity},
        {"projection written in place",
         [](GfxDeviceRecording& d) { d.GetBuiltinParamValues().GetWritableMatrixParam(kShaderMatProj).m_Data[0] += 1.0f; },
         Matrix4x4f::identity},
        {"projection inverted", [](GfxDeviceRecording& d) { d.SetInvertProjectionMatrix(true); }, Matrix4x4f::identity},
        {"another view", [](GfxDeviceRecording&) {}, translation},
        {"identity after another view", [](GfxDeviceRecording&) {}, Matrix4x4f::identity},
        {"first projection again", [](GfxDeviceRecording& d) { d.SetInvertProjectionMatrix(false); d.SetProjectionMatrix(Sample(0.5f)); },
         Matrix4x4f::identity},
        {"identity with a negative zero", [](GfxDeviceRecording&) {}, negativeZero},
        {"identity after the negative zero", [](GfxDeviceRecording&) {}, Matrix4x4f::identity},
        {"context copied in",
         [](GfxDeviceRecording& d) {
             // Brings in another projection, view and view-projection together without going
             // through this device's matrix setters. The source device is gone when the lambda
             // returns, before the view is set.
             GfxDeviceRecording other(kGfxRendererOpenGLES3x);
             other.SetProjectionMatrix(Sample(4.0f));
             other.SetViewMatrix(Sample(1.0f));
             d.CopyContextDataFrom(&other);
         },
         Matrix4x4f::identity},
        {"identity after the copy", [](GfxDeviceRecording&) {}, Matrix4x4f::identity},
    };
    device.SetProjectionMatrix(Sample(0.5f));
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.before(device);
        device.SetViewMatrix(step.view);
        const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        Matrix4x4f expected;
        // Uses the projection as it stands in the built-ins now, so a step that inverted it or
        // wrote into it is covered without tracking its value here.
        MultiplyMatrices4x4_NEON(values.matrices[kShaderMatProj].m_Data, step.view.m_Data, expected.m_Data);
        EXPECT_EQ(0, memcmp(expected.m_Data, values.matrices[kShaderMatViewProj].m_Data, 64));
        EXPECT_EQ(0, memcmp(step.view.m_Data, values.matrices[kShaderMatView].m_Data, 64));
    }
}
} // namespace
