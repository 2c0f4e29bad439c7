#include "Runtime/GfxDevice/SinglePassStereoSupport.h"

#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Writes down what the back-end half is asked to do.
class RecordingStereoImpl : public ISinglePassStereoImpl
{
public:
    void SetViewportPlatform(const RectT<int>& r) override { Add("Viewport(%d)", r.x); }
    void EnableScissorRectsPlatform() override { Add("EnableScissorRects"); }
    void SetScissorRectPlatform(const RectT<int>& r) override { Add("Scissor(%d)", r.x); }
    void UpdateActiveConstantBuffersPlatform(MonoOrStereoscopicEye eye, bool second) override
    {
        Add("ActiveBuffers(%d,%d)", int(eye), second ? 1 : 0);
    }
    void InitStereoGlobalsBuffersPlatform(int image, int, unsigned long size, const void*) override
    {
        Add("InitGlobals(%d,%lu)", image, size);
    }
    void SetStereoGlobalsBufferPlatform(int image, const void*) override { Add("Globals(%d)", image); }
    void SetStereoConstantPlatform(int image, unsigned offset, const Matrix4x4f& m) override
    {
        Add("Matrix(%d,%u,%g)", image, offset, m.m_Data[0]);
    }
    void SetStereoConstantPlatform(int image, unsigned offset, const Vector4f& v) override
    {
        Add("Vector(%d,%u,%g,%g,%g,%g)", image, offset, v.x, v.y, v.z, v.w);
    }
    void DrawBufferRangesPlatform(GfxBuffer*, int, const VertexStreamSource*, int, const DrawBuffersRange*, int,
                                  VertexDeclaration*, ShaderChannelMask, unsigned long, bool stereo) override
    {
        Add("Draw(%d)", stereo ? 1 : 0);
    }

    std::vector<std::string> calls;

private:
    template<class... T>
    void Add(const char* format, T... args)
    {
        char text[128];
        std::snprintf(text, sizeof(text), format, args...);
        calls.push_back(text);
    }
};

class SinglePassStereoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps() = GraphicsCaps();
        stereo().InitSinglePassStereoSupport(&impl, &device);
        // Left viewport and scissor at x 0, right at x 100.
        stereo().SetStereoViewport(kStereoscopicEyeLeft, RectT<int>(0, 0, 100, 100));
        stereo().SetStereoViewport(kStereoscopicEyeRight, RectT<int>(100, 0, 100, 100));
        const RectT<int> scissors[2] = { RectT<int>(0, 0, 10, 10), RectT<int>(100, 0, 10, 10) };
        stereo().SetStereoScissorRects(scissors);
        impl.calls.clear();
    }
    void TearDown() override
    {
        GetRenderingExtPlugins().clear();
        GetGraphicsCaps() = GraphicsCaps();
    }

    SinglePassStereoSupportExt& stereo() { return device.GetSinglePassStereoSupport(); }
    void Draw() { stereo().DrawBuffersStereo(nullptr, 2, nullptr, 0, nullptr, 0, nullptr, 1, 1); }

    GfxDeviceRecording device{ kGfxRendererOpenGLES3x };
    RecordingStereoImpl impl;
};

TEST_F(SinglePassStereoTest, InitialisationLeavesStereoOffWithBothEyesAndTheHalfWidthEyeOffsets)
{
    RecordingStereoImpl fresh;
    device.ClearRecord();
    stereo().InitSinglePassStereoSupport(&fresh, &device);
    EXPECT_EQ(kSinglePassStereoNone, device.GetSinglePassStereoMode());
    EXPECT_EQ(kMonoOrStereoscopicEyeMono, stereo().GetActiveMonoOrStereoscopicEye());
    EXPECT_EQ(3u, device.GetSinglePassStereoEyeMask());
    EXPECT_EQ((std::vector<std::string>{ "InitGlobals(0,1088)", "InitGlobals(1,1088)" }), fresh.calls);
    const StereoGlobalsConstantBuffer& pair = *stereo().GetStereoGlobalsCache(1);
    const float left[4] = { 0.5f, 1.0f, 0.0f, 0.0f };
    const float right[4] = { 0.5f, 1.0f, 0.5f, 0.0f };
    EXPECT_EQ(0, memcmp(left, reinterpret_cast<const uint8_t*>(&pair) + 1056, 16));
    EXPECT_EQ(0, memcmp(right, reinterpret_cast<const uint8_t*>(&pair) + 1072, 16));
    const float mono[4] = { 1.0f, 1.0f, 0.0f, 0.0f };
    EXPECT_EQ(0, memcmp(mono, &stereo().GetStereoGlobalsCache(0)->scaleOffset[1], 16));
    // The eye-index layout: a zero mono index, then 0 for the left eye and 1 for the right.
    std::vector<std::string> updates;
    for (const core::string& e : device.RecordOf("UpdateConstantBuffer"))
        updates.push_back(e.c_str());
    ASSERT_EQ(3u, updates.size());
    EXPECT_NE(std::string::npos, updates[0].find(",16,0)"));
    EXPECT_NE(std::string::npos, updates[1].find(",16,0)"));
    EXPECT_NE(std::string::npos, updates[2].find(",16,1)"));

    // The eye-indices layout uploads two 32-byte buffers, the pair's second half ones.
    RecordingStereoImpl indices;
    indices.m_UsesEyeIndicesLayout = true;
    device.ClearRecord();
    stereo().InitSinglePassStereoSupport(&indices, &device);
    updates.clear();
    for (const core::string& e : device.RecordOf("UpdateConstantBuffer"))
        updates.push_back(e.c_str());
    ASSERT_EQ(2u, updates.size());
    EXPECT_NE(std::string::npos, updates[0].find(",32,0)"));
    EXPECT_NE(std::string::npos, updates[1].find(",32,0)"));
}

TEST_F(SinglePassStereoTest, ModeOneDrawsEachCallForBothEyesAndAlternatesTheEyeOrder)
{
    device.SetSinglePassStereo(kSinglePassStereoSideBySide);
    EXPECT_EQ((std::vector<std::string>{ "Viewport(0)" }), impl.calls);
    impl.calls.clear();
    Draw();
    EXPECT_EQ((std::vector<std::string>{ "Draw(0)", "Viewport(100)", "ActiveBuffers(1,1)", "Draw(0)" }), impl.calls);
    impl.calls.clear();
    Draw();
    EXPECT_EQ((std::vector<std::string>{ "Draw(0)", "Viewport(0)", "ActiveBuffers(0,1)", "Draw(0)" }), impl.calls);

    // One eye in the mask draws once; the active eye switches to it when it is the other one.
    device.SetSinglePassStereoEyeMask(kTargetEyeMaskRight);
    impl.calls.clear();
    Draw();
    EXPECT_EQ((std::vector<std::string>{ "Viewport(100)", "ActiveBuffers(1,1)", "Draw(0)" }), impl.calls);
    impl.calls.clear();
    Draw();
    EXPECT_EQ((std::vector<std::string>{ "Draw(0)" }), impl.calls);

    // A rendering-extension plug-in that takes both eyes itself: one draw.
    device.SetSinglePassStereoEyeMask(kTargetEyeMaskBoth);
    GetRenderingExtPlugins().push_back(RenderingExtPluginDesc{ 0, nullptr, [](int query) { return query == 8; } });
    impl.calls.clear();
    Draw();
    EXPECT_EQ((std::vector<std::string>{ "Draw(0)" }), impl.calls);

    // Leaving mode 1 puts the device's own viewport back.
    impl.calls.clear();
    device.SetSinglePassStereo(kSinglePassStereoNone);
    EXPECT_EQ((std::vector<std::string>{ "Viewport(0)" }), impl.calls);
    EXPECT_EQ(kMonoOrStereoscopicEyeMono, stereo().GetActiveMonoOrStereoscopicEye());
    EXPECT_TRUE(device.IsViewportChanged());
}

TEST_F(SinglePassStereoTest, ModeTwoWithOneEyeZeroesTheOtherEyesMatricesForTheDrawOnly)
{
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.m_Data[0] = 3.0f;
    stereo().SetStereoMatrix(kMonoOrStereoscopicEyeRight, 0, projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    stereo().SetStereoMatrix(kMonoOrStereoscopicEyeRight, 1, identity);
    const StereoGlobalsConstantBuffer before = *stereo().GetStereoGlobalsCache(1);
    device.SetSinglePassStereo(kSinglePassStereoInstancing);
    device.SetSinglePassStereoEyeMask(kTargetEyeMaskLeft);
    impl.calls.clear();
    stereo().BeforeDrawCallStereo();
    const StereoGlobalsConstantBuffer& during = *stereo().GetStereoGlobalsCache(1);
    Matrix4x4f zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(0, memcmp(&zero, &during.projection[1], sizeof(zero)));
    EXPECT_EQ(0, memcmp(&zero, &during.viewProjection[1], sizeof(zero)));
    EXPECT_FALSE(stereo().GetStereoDrawFlag());
    Draw();
    stereo().AfterDrawCallStereo();
    EXPECT_EQ((std::vector<std::string>{ "Matrix(1,64,0)", "Matrix(1,448,0)", "ActiveBuffers(0,0)", "Draw(0)",
                                         "Matrix(1,64,3)", "Matrix(1,448,3)" }),
              impl.calls);
    EXPECT_EQ(0, memcmp(&before, stereo().GetStereoGlobalsCache(1), sizeof(before)));
    EXPECT_TRUE(stereo().GetStereoDrawFlag());

    // Both eyes: one stereo draw; modes 0 and 3 one plain draw; above 3 none.
    device.SetSinglePassStereoEyeMask(kTargetEyeMaskBoth);
    const struct
    {
        SinglePassStereo mode;
        std::vector<std::string> draws;
    } cases[] = { { kSinglePassStereoInstancing, { "Draw(1)" } },
                  { kSinglePassStereoMultiview, { "Draw(0)" } },
                  { kSinglePassStereoNone, { "Draw(0)" } },
                  { SinglePassStereo(4), {} } };
    for (const auto& c : cases)
    {
        device.SetSinglePassStereoMode(c.mode);
        impl.calls.clear();
        Draw();
        EXPECT_EQ(c.draws, impl.calls) << int(c.mode);
    }
}

TEST_F(SinglePassStereoTest, StereoMatricesGoToTheirEyesPlacesAndUnsupportedParametersAreReported)
{
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetIdentity();
    cameraToWorld.m_Data[12] = 1.0f;
    cameraToWorld.m_Data[13] = 2.0f;
    cameraToWorld.m_Data[14] = 3.0f;
    device.SetStereoMatrix(kMonoOrStereoscopicEyeRight, 5, cameraToWorld);
    EXPECT_EQ((std::vector<std::string>{ "Matrix(1,960,1)", "Vector(1,1040,1,2,3,1)" }), impl.calls);
    const float position[4] = { 1.0f, 2.0f, 3.0f, 1.0f };
    EXPECT_EQ(0, memcmp(position, reinterpret_cast<const uint8_t*>(stereo().GetStereoGlobalsCache(1)) + 1040, 16));
    Matrix4x4f read;
    device.GetStereoMatrix(kMonoOrStereoscopicEyeRight, 5, read);
    EXPECT_EQ(0, memcmp(&cameraToWorld, &read, sizeof(read)));

    // The mono eye's view goes to image 0 at the left place, and with copying to both eyes.
    Matrix4x4f view;
    view.SetIdentity();
    view.m_Data[12] = 7.0f;
    impl.calls.clear();
    stereo().SetCopyMonoTransformsToStereo(true);
    device.SetViewMatrix(view);
    device.GetStereoMatrix(kMonoOrStereoscopicEyeRight, 1, read);
    EXPECT_EQ(7.0f, read.m_Data[12]);
    EXPECT_EQ(7.0f, stereo().GetStereoGlobalsCache(1)->view[1].m_Data[12]);
    EXPECT_EQ(-7.0f, stereo().GetStereoGlobalsCache(1)->inverseView[1].m_Data[12]);

    LogCapture log;
    impl.calls.clear();
    device.SetStereoMatrix(kMonoOrStereoscopicEyeLeft, 2, view);
    EXPECT_TRUE(log.Contains("Trying to set an unsupported stereo matrix."));
    EXPECT_TRUE(log.Contains("Invalid param to SetStereoMatrix()"));
    EXPECT_TRUE(impl.calls.empty());
    Matrix4x4f untouched = view;
    device.GetStereoMatrix(kMonoOrStereoscopicEyeLeft, 2, untouched);
    EXPECT_TRUE(log.Contains("Trying to get an unsupported stereo matrix."));
    EXPECT_EQ(0, memcmp(&view, &untouched, sizeof(view)));
}

TEST_F(SinglePassStereoTest, SavedConstantsComeBackWholeAndTheSecondEyeTakesItsScissor)
{
    stereo().SaveStereoConstants();
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[0] = 9.0f;
    stereo().SetStereoMatrix(kMonoOrStereoscopicEyeLeft, 4, m);
    impl.calls.clear();
    stereo().RestoreStereoConstants();
    EXPECT_EQ((std::vector<std::string>{ "Globals(1)" }), impl.calls);
    EXPECT_EQ(0.0f, stereo().GetStereoGlobalsCache(1)->worldToCamera[0].m_Data[0]);

    device.SetScissorRect(RectT<int>(0, 0, 1, 1));
    device.SetSinglePassStereo(kSinglePassStereoSideBySide);
    impl.calls.clear();
    stereo().BeforeSecondEyeDrawCall();
    EXPECT_EQ((std::vector<std::string>{ "Viewport(100)", "Scissor(100)", "ActiveBuffers(1,1)" }), impl.calls);
}
} // namespace
