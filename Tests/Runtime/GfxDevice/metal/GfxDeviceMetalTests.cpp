// The Metal device on the stand-in: capabilities, state objects, frames in
// flight, passes started by load action, the viewport's flip and draws.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/PipelineStatesMetal.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Platform/Metal/MTLBuffer.h"
#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MetalNative.h"
#include "Tests/Runtime/GfxDevice/metal/MetalTestDevice.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <cstring>
#include <thread>
#include <vector>

using namespace mtl;

namespace
{
class GfxDeviceMetalTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        savedCaps = GetGraphicsCaps();
        savedShell = GetMetalShellHooks();
        if (!TextureIdMap::IsInitialized())
        {
            TextureIdMap::Initialize();
            ownsMap = true;
        }
        s_Queue = queue;
        MetalShellHooks shell = {};
        shell.getMetalCommandQueue = [] { return s_Queue; };
        SetMetalShellHooks(shell);
        InitMetalGraphicsCaps(GetGraphicsCaps(), QueryMetalCaps(device, 170000));
        gfx = new GfxDeviceMetal(device);
    }
    void TearDown() override
    {
        for (RenderSurfaceHandle& handle : surfaces)
            gfx->DestroyRenderSurface(handle);
        delete gfx;
        SetMetalShellHooks(savedShell);
        GetGraphicsCaps() = savedCaps;
        if (ownsMap)
            TextureIdMap::Cleanup();
        MetalDeviceTest::TearDown();
    }

    RenderSurfaceBase* Color(int width, int height)
    {
        surfaces.push_back(gfx->CreateRenderColorSurface(gfx->CreateTextureID(), width, height, 1, 1, kTexDim2D,
                                                         kRTFormatARGB32, 0));
        return surfaces.back().object;
    }
    RenderSurfaceBase* Depth(int width, int height)
    {
        surfaces.push_back(gfx->CreateRenderDepthSurface(gfx->CreateTextureID(), width, height, 1, 1, kTexDim2D,
                                                         kDepthFormatMin24bits_Stencil, 0));
        return surfaces.back().object;
    }
    static GfxRenderTargetSetup Target(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint8_t load)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.colorLoadAction[0] = load;
        setup.depthLoadAction = load;
        return setup;
    }

    static MTLCommandQueue* s_Queue;
    GfxDeviceMetal* gfx = nullptr;
    GraphicsCaps savedCaps;
    MetalShellHooks savedShell;
    bool ownsMap = false;
    std::vector<RenderSurfaceHandle> surfaces;
};
MTLCommandQueue* GfxDeviceMetalTest::s_Queue = nullptr;

TEST(GfxDeviceMetalCaps, TableFollowsDeviceAndSystem)
{
    struct Case
    {
        const char* name;
        int system;
        bool family2;
        bool family3v2;
        bool indices32;
        int mrts;
        bool astc;
        bool storeAndResolve;
    };
    const Case cases[] = {
        {"Intel Iris", 101303, false, false, false, 4, false, false},
        {"INTEL HD", 101304, false, false, true, 4, false, false},
        {"AMD Radeon", 101000, true, false, true, 8, true, false},
        {"Apple A11", 110000, true, true, true, 8, true, true},
    };
    for (const Case& c : cases)
    {
        MetalCapsQuery query;
        query.deviceName = c.name;
        query.systemVersion = c.system;
        query.gpuFamily2 = c.family2;
        query.gpuFamily3 = c.family3v2;
        query.gpuFamily3v2 = c.family3v2;
        query.sampleCountMask = 0b1011; // 1, 2 and 4 samples
        GraphicsCaps caps;
        InitMetalGraphicsCaps(caps, query);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.indices32, caps.has32BitIndexBuffer);
        EXPECT_EQ(c.mrts, caps.maxMRTs);
        EXPECT_EQ(c.family2, (caps.shaderCaps & kShaderRequireMRT8) != 0);
        EXPECT_EQ(0xCFF7u, caps.shaderCaps & ~uint32_t(kShaderRequireMRT8));
        EXPECT_EQ(c.astc, caps.supportsTextureFormat[48]);
        EXPECT_FALSE(caps.supportsTextureFormat[10]);
        EXPECT_TRUE(caps.supportsTextureFormat[4]);
        EXPECT_EQ(c.storeAndResolve, caps.metal.hasStoreAndResolve);
        EXPECT_EQ(!c.family3v2, caps.metal.useResolvedBufferWorkaround);
        // Bit k: 2^k samples.
        EXPECT_EQ(0b111u, caps.rtSampleCountMask[0]);
        EXPECT_TRUE(caps.usesReverseZ);
        EXPECT_STREQ(c.name, caps.rendererString.c_str());
        EXPECT_STREQ("Apple", caps.vendorString.c_str());
    }
}

TEST_F(GfxDeviceMetalTest, EqualStateDescriptionsShareOneObject)
{
    GfxBlendState blend;
    std::memset(&blend, 0, sizeof(blend));
    blend.renderTargets[0].writeMask = 15;
    GfxBlendState other = blend;
    const DeviceBlendState* a = gfx->CreateBlendState(blend);
    EXPECT_EQ(a, gfx->CreateBlendState(other));
    other.renderTargets[0].srcBlend = 1;
    EXPECT_NE(a, gfx->CreateBlendState(other));

    // Setting the current object again dirties nothing.
    GfxRasterState raster = {};
    const DeviceRasterState* r = gfx->CreateRasterState(raster);
    gfx->SetRasterState(r);
    gfx->ClearStateDirty();
    gfx->SetRasterState(r);
    EXPECT_FALSE(gfx->IsRasterDirty());
    gfx->SetWireframe(true);
    EXPECT_TRUE(gfx->IsRasterDirty());
    gfx->ClearStateDirty();
    GfxStencilState stencil = {};
    const DeviceStencilState* s = gfx->CreateStencilState(stencil);
    gfx->SetStencilState(s, 3);
    EXPECT_TRUE(gfx->IsDepthStencilDirty());
    gfx->ClearStateDirty();
    gfx->SetStencilState(s, 3);
    EXPECT_FALSE(gfx->IsDepthStencilDirty());
    // The same state with a new reference: the next draw sends it.
    gfx->SetStencilState(s, 4);
    EXPECT_TRUE(gfx->IsDepthStencilDirty());
}

// The GPU completes nothing while the first frame's completion is held:
// four frames go through, the fifth waits until a completion signals.
TEST_F(GfxDeviceMetalTest, FifthPresentWaitsForACompletion)
{
    RenderSurfaceBase* color = Color(8, 8);
    gfx->SetBackBufferColorDepthSurface(color, nullptr);
    std::atomic<bool> gate{false};
    gfx->PrepareCommandBufferIfNeeded();
    ASSERT_NE(nullptr, gfx->GetContext().commandBuffer);
    // Handlers run in commit order on the queue's thread: holding the first
    // holds every later one.
    gfx->GetContext().commandBuffer->addCompletedHandler([&gate](MTLCommandBuffer*) {
        while (!gate.load())
            std::this_thread::yield();
    });
    for (int i = 0; i < 4; ++i)
        gfx->PresentFrame();
    EXPECT_EQ(0, gfx->GetFrameSemaphore().GetCount());
    std::atomic<bool> presented{false};
    std::thread fifth([&] {
        MTLAutoreleasePool threadPool;
        gfx->PresentFrame();
        presented = true;
    });
    // A count of -1: the fifth call is blocked in its wait.
    while (gfx->GetFrameSemaphore().GetCount() != -1)
        std::this_thread::yield();
    EXPECT_FALSE(presented.load());
    gate = true;
    fifth.join();
    EXPECT_TRUE(presented.load());
    gfx->FinishRendering();
    gfx->GetContext().commandBuffer->commit();
    gfx->GetContext().commandBuffer->waitUntilCompleted();
    Release(gfx->GetContext().commandBuffer);
    gfx->GetContext().commandBuffer = nullptr;
    // The last frame end recorded the counter before the next frame began.
    EXPECT_EQ(metal::g_FrameCounter.load() - 1, metal::g_SafeFrame.load());
}

// A target set with load action clear and no values clears colour to
// (0, 0, 0, 0), depth to 1 (reversed: 1 - 0) and stencil to 0.
TEST_F(GfxDeviceMetalTest, ValuelessLoadActionClear)
{
    const int W = 4, H = 4;
    RenderSurfaceBase* color = Color(W, H);
    RenderSurfaceBase* depth = Depth(W, H);
    gfx->SetRenderTargets(Target(color, depth, kGfxRTLoadActionLoad));
    gfx->Clear(kGfxClearAll, ColorRGBAf(1, 0.5f, 0.25f, 1), 0.25f, 7);
    gfx->Flush();

    MTLTexture* colorTexture = static_cast<RenderSurfaceMetal*>(color)->texture;
    DepthRenderSurfaceMetal* ds = static_cast<DepthRenderSurfaceMetal*>(depth);
    ASSERT_NE(nullptr, ds->stencilTexture);
    std::vector<uint8_t> pixels(W * H * 4);
    std::vector<float> depths(W * H);
    std::vector<uint8_t> stencils(W * H);
    auto readBack = [&] {
        gfx->FinishRendering();
        MTLCommandBuffer* buffer = s_Queue->commandBuffer();
        buffer->commit();
        buffer->waitUntilCompleted();
        colorTexture->getBytes(pixels.data(), W * 4, MTLRegionMake2D(0, 0, W, H), 0);
        ds->texture->getBytes(depths.data(), W * 4, MTLRegionMake2D(0, 0, W, H), 0);
        ds->stencilTexture->getBytes(stencils.data(), W, MTLRegionMake2D(0, 0, W, H), 0);
    };
    readBack();
    // ARGB32 targets are BGRA8 on this device.
    ASSERT_EQ(MTLPixelFormatBGRA8Unorm, colorTexture->pixelFormat());
    EXPECT_NEAR(64, pixels[0], 1);
    EXPECT_NEAR(128, pixels[1], 1);
    EXPECT_EQ(255, pixels[2]);
    EXPECT_NEAR(0.75f, depths[0], 1e-6f);
    EXPECT_EQ(7, stencils[0]);

    gfx->SetRenderTargets(Target(gfx->GetBackBufferColorSurface(), gfx->GetBackBufferDepthSurface(), 0));
    gfx->SetRenderTargets(Target(color, depth, kGfxRTLoadActionClear));
    gfx->BeforeDrawCall();
    ASSERT_NE(nullptr, gfx->GetRenderEncoder());
    gfx->Flush();
    readBack();
    for (int i = 0; i < W * H; ++i)
    {
        EXPECT_EQ(0, pixels[i * 4 + 0] | pixels[i * 4 + 1] | pixels[i * 4 + 2] | pixels[i * 4 + 3]) << i;
        EXPECT_EQ(1.0f, depths[i]) << i;
        EXPECT_EQ(0, stencils[i]) << i;
    }
}

TEST_F(GfxDeviceMetalTest, SameTargetKeepsTheOpenPass)
{
    RenderSurfaceBase* color = Color(4, 4);
    gfx->SetRenderTargets(Target(color, nullptr, kGfxRTLoadActionLoad));
    gfx->BeforeDrawCall();
    MTLRenderCommandEncoder* encoder = gfx->GetRenderEncoder();
    ASSERT_NE(nullptr, encoder);
    gfx->SetRenderTargets(Target(color, nullptr, kGfxRTLoadActionClear));
    EXPECT_EQ(encoder, gfx->GetRenderEncoder());
    EXPECT_TRUE(metal::g_VorlaFBOActivated);
    EXPECT_EQ(kGfxRTLoadActionLoad, metal::g_VorlaFBO.colorLoadAction[0]);
    gfx->Flush();
}

TEST_F(GfxDeviceMetalTest, ViewportIsFlippedOnTheBackBuffer)
{
    RenderSurfaceBase* color = Color(200, 200);
    gfx->SetBackBufferColorDepthSurface(color, nullptr);
    gfx->SetRenderTargets(Target(gfx->GetBackBufferColorSurface(), gfx->GetBackBufferDepthSurface(), 0));
    gfx->SetViewport(RectT<int>(0, 0, 100, 50));
    EXPECT_EQ(150, metal::g_VorlaFBOSetup[0].y);
    EXPECT_EQ(50, metal::g_VorlaFBOSetup[0].height);
    EXPECT_EQ(0, gfx->GetViewport().y);
    // An off-screen target is not flipped.
    gfx->SetRenderTargets(Target(Color(200, 200), nullptr, 0));
    gfx->SetViewport(RectT<int>(0, 0, 100, 50));
    EXPECT_EQ(0, metal::g_VorlaFBOSetup[0].y);
}

// Colour attachments 0 and 2 with the depth attachment at 1 reach colour
// indices 0 and 1; an input that is the depth attachment reads index 7,
// which no colour attachment reaches.
TEST_F(GfxDeviceMetalTest, SubPassRemapsAttachmentsAroundDepth)
{
    RenderPassSetup pass;
    pass.attachments.resize_initialized(3);
    pass.attachments[0].surface = Color(4, 4);
    pass.attachments[1].surface = Depth(4, 4);
    pass.attachments[2].surface = Color(4, 4);
    pass.depthAttachmentIndex = 1;
    RenderPassSetup::SubPass sub;
    sub.colorAttachments.push_back(0);
    sub.colorAttachments.push_back(2);
    sub.inputs.push_back(1);
    pass.subPasses.push_back(sub);
    gfx->BeginRenderPass(pass);
    const MetalIORemapState& state = gfx->GetIORemapState();
    EXPECT_EQ(0x76543217u, state.inputs);
    EXPECT_EQ(0x76543210u, state.outputs);
    EXPECT_EQ(2u, metal::g_VorlaFBO.colorCount);
    gfx->EndRenderPass();
    EXPECT_TRUE(gfx->GetIORemapState().IsIdentity());

    // Each slot to its own attachment compiles nothing new.
    RenderPassSetup plain;
    plain.attachments.resize_initialized(2);
    plain.attachments[0].surface = Color(4, 4);
    plain.attachments[1].surface = Color(4, 4);
    RenderPassSetup::SubPass both;
    both.colorAttachments.push_back(0);
    both.colorAttachments.push_back(1);
    plain.subPasses.push_back(both);
    gfx->BeginRenderPass(plain);
    EXPECT_TRUE(gfx->GetIORemapState().IsIdentity());
    gfx->EndRenderPass();
}
} // namespace

namespace
{
// The render thread has no pool of its own: each command runs in one that
// the Metal back end provides, so the objects a frame autoreleases are gone
// when the command returns.
TEST_F(GfxDeviceMetalTest, RenderThreadCommandsRunInAutoreleasePools)
{
    delete gfx;
    gfx = nullptr;
    metal::InstallMetalGfxDevice();
    GfxDeviceMetal* real = new (kMemGfxDevice, 16, __FILE__, __LINE__) GfxDeviceMetal(device);
    RenderSurfaceHandle back = real->CreateRenderColorSurface(real->CreateTextureID(), 16, 16, 1, 1, kTexDim2D,
                                                              kRTFormatARGB32, 0);
    real->SetBackBufferColorDepthSurface(back.object, nullptr);
    const GfxThreadingMode savedMode = GetGfxThreadingMode();
    SetGfxThreadingMode(kGfxThreadingModeThreaded);
    GfxDeviceClient* client = VORLA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, 0, GfxDeviceClient::kMainQueueSize);
    ASSERT_NE(nullptr, client->GetWorker());
    client->GetWorker()->SetRealDevice(real);
    client->SetRealDevice(real);
    client->GetWorker()->Startup();

    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i)
        {
            client->BeginFrame();
            client->Clear(kGfxClearAll, ColorRGBAf(0.2f, 0.3f, 0.4f, 1), 1.0f, 0);
            client->EndFrame();
            client->PresentFrame();
        }
        client->FinishRendering();
        // Every frame committed so far has completed once a later buffer of
        // the same queue has; completed buffers let their resources go.
        MTLAutoreleasePool local;
        MTLCommandBuffer* last = s_Queue->commandBuffer();
        last->commit();
        last->waitUntilCompleted();
    };
    // The scratch pool may take one more buffer when the GPU lags: it is
    // bounded and counted apart.
    auto live = [&] { return LiveObjectCount() - static_cast<int64_t>(real->GetScratchBuffer().GetPoolSize()); };
    frames(10);
    // The queue's thread lets a completed buffer go just after the wait
    // returns, so a count taken at once may still hold it: the lowest count
    // over a moment is the settled one.
    int64_t settled = live();
    for (int spin = 0; spin < 100000; ++spin)
    {
        settled = std::min(settled, live());
        std::this_thread::yield();
    }
    for (int round = 0; round < 5; ++round)
    {
        frames(20);
        // Give the queue's thread the same moment. A scratch buffer taken
        // while the GPU lagged may bring one object more than it counts for:
        // a step of one, where a leak grows by every frame's objects.
        for (int spin = 0; spin < 100000 && live() > settled; ++spin)
            std::this_thread::yield();
        EXPECT_LE(live(), settled + 1) << "round " << round;
    }

    VORLA_DELETE(client, kMemGfxDevice);
    SetGfxThreadingMode(savedMode);
    metal::DestroyRenderSurface(static_cast<RenderSurfaceMetal*>(back.object));
    VORLA_FREE(kMemGfxDevice, back.object);
}
} // namespace

namespace
{
MTLDevice* s_ShellDevice = nullptr;

// Device creation through the back-end record: the shell's device, the caps
// logged with its name, renderer 16; no device without one.
TEST_F(GfxDeviceMetalTest, CreatedThroughTheBackendHooks)
{
    delete gfx;
    gfx = nullptr;
    const GfxDeviceBackendHooks savedBackends = GetGfxDeviceBackendHooks();
    metal::InstallMetalGfxDevice();
    ASSERT_NE(nullptr, GetGfxDeviceBackendHooks().createMetalDevice);

    MetalShellHooks shell = GetMetalShellHooks();
    shell.getMetalDevice = [] { return static_cast<MTLDevice*>(nullptr); };
    SetMetalShellHooks(shell);
    EXPECT_EQ(nullptr, GetGfxDeviceBackendHooks().createMetalDevice());

    s_ShellDevice = device;
    shell.getMetalDevice = [] { return s_ShellDevice; };
    SetMetalShellHooks(shell);
    LogCapture log;
    GfxDevice* created = GetGfxDeviceBackendHooks().createMetalDevice();
    ASSERT_NE(nullptr, created);
    EXPECT_TRUE(log.Contains((std::string("Initializing Metal device caps: ") + device->name()).c_str())) << log.Text();
    EXPECT_EQ(kGfxRendererMetal, created->GetRenderer());
    EXPECT_EQ(device, created->GetNativeGfxDevice());
    EXPECT_STREQ(device->name(), GetGraphicsCaps().rendererString.c_str());
    VORLA_DELETE(created, kMemGfxDevice);
    SetGfxDeviceBackendHooks(savedBackends);
}
} // namespace

namespace
{
// What a frame drew into the back buffer does not show through the next
// frame's first pass, even though the target stays the same.
TEST_F(GfxDeviceMetalTest, FirstPassOfAFrameClearsTheBackBuffer)
{
    const int W = 4, H = 4;
    RenderSurfaceBase* color = Color(W, H);
    gfx->SetBackBufferColorDepthSurface(color, nullptr);
    gfx->SetRenderTargets(Target(gfx->GetBackBufferColorSurface(), gfx->GetBackBufferDepthSurface(), 0));
    gfx->Clear(kGfxClearColor, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    gfx->PresentFrame();
    gfx->BeforeDrawCall();
    ASSERT_NE(nullptr, gfx->GetRenderEncoder());
    gfx->FinishRendering();
    MTLCommandBuffer* buffer = s_Queue->commandBuffer();
    buffer->commit();
    buffer->waitUntilCompleted();
    std::vector<uint8_t> pixels(W * H * 4, 0xCD);
    metal::g_BackBufferColorSurface.texture->getBytes(pixels.data(), W * 4, MTLRegionMake2D(0, 0, W, H), 0);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(0, pixels[i]) << i;
}
} // namespace

namespace
{
// The render thread hands names over in command-queue bytes that are reused
// afterwards: a buffer that moves to a fresh area later must still carry the
// name it was given, not whatever those bytes became.
TEST_F(GfxDeviceMetalTest, BufferNameOutlivesTheCallersText)
{
    GfxBufferDesc desc = {256, kGfxBufferTargetVertex, kGfxBufferModeDynamic, 16};
    GfxBuffer* buffer = gfx->CreateBuffer(desc, nullptr, 0);
    ASSERT_NE(nullptr, buffer);
    char text[32] = "Terrain vertices";
    gfx->SetBufferName(buffer, text);
    std::strcpy(text, "reused bytes");
    BufferMetal* metalBuffer = static_cast<BufferMetal*>(buffer);
    // Used by the current frame, which the GPU has not finished: the write moves.
    metalBuffer->Touch();
    ASSERT_NE(nullptr, gfx->BeginBufferWrite(buffer, 0, 0));
    ASSERT_TRUE(metalBuffer->WasMoved());
    gfx->EndBufferWrite(buffer, 256);
    EXPECT_STREQ("Terrain vertices", metalBuffer->GetMTLBuffer()->label());
    gfx->DeleteBuffer(buffer);
}
} // namespace

TEST_F(GfxDeviceMetalTest, DestroyedProgramTakesItsPipelinesAlong)
{
    const char* const vertexSource = "#pragma entry vertex vmain\n"
                                     "layout(location = 0) in vec4 in_POSITION0;\n"
                                     "void main() { gl_Position = in_POSITION0; }\n";
    const char* const fragmentSource = "#pragma entry fragment fmain\n"
                                       "layout(location = 0) out vec4 o_Color;\n"
                                       "void main() { o_Color = vec4(1.0); }\n";
    MTLDevice* device = gfx->GetMTLDevice();
    GpuProgramMetal* vertex = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
    GpuProgramMetal* fragment = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
    ASSERT_TRUE(vertex->CreateFromSource(kShaderVertex, vertexSource, strlen(vertexSource), "vmain"));
    ASSERT_TRUE(fragment->CreateFromSource(kShaderFragment, fragmentSource, strlen(fragmentSource), "fmain"));
    GpuProgramMetal other(device);
    ASSERT_TRUE(other.CreateFromSource(kShaderFragment, fragmentSource, strlen(fragmentSource), "fmain"));

    metal::PipelineStateCache& cache = gfx->GetPipelineCache();
    metal::RTFormatDesc rgba = {};
    rgba.colorFormats[0] = MTLPixelFormatRGBA8Unorm;
    rgba.colorCount = 1;
    rgba.sampleCount = 1;
    const int formatIndex = cache.FormatIndex(rgba);
    VertexChannelsInfo info = {};
    info.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    VertexDeclarationMetal declaration(info);
    const uint32_t stride[] = {12};
    const MetalIORemapState identity;
    const int8_t attributeOfChannel[kShaderChannelCount] = {0, 1, 2, 3, 4, 5, 6, 7};
    const uint32_t mask = 1u << kShaderChannelVertex;
    const size_t before = cache.PipelineCount();
    ASSERT_NE(cache.GetPipeline(metal::MakePipeKey(vertex, fragment, &declaration, nullptr, identity, stride, 1,
                                                   mask, formatIndex, 0),
                                attributeOfChannel),
              nullptr);
    ASSERT_NE(cache.GetPipeline(metal::MakePipeKey(vertex, &other, &declaration, nullptr, identity, stride, 1, mask,
                                                   formatIndex, 0),
                                attributeOfChannel),
              nullptr);
    EXPECT_EQ(before + 2, cache.PipelineCount());

    GpuProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = vertex;
    programs[kShaderFragment] = fragment;
    gfx->SetShadersThreadable(programs, nullptr, nullptr);
    ASSERT_TRUE(gfx->IsShaderActive(kShaderFragment));
    // The fragment program's pipeline goes, the vertex program's other one stays.
    gfx->DestroyGpuProgram(fragment);
    EXPECT_EQ(before + 1, cache.PipelineCount());
    EXPECT_FALSE(gfx->IsShaderActive(kShaderFragment));
    EXPECT_TRUE(gfx->IsShaderActive(kShaderVertex));
    gfx->DestroyGpuProgram(vertex);
    EXPECT_EQ(before, cache.PipelineCount());
    EXPECT_FALSE(gfx->IsShaderActive(kShaderVertex));
}

namespace
{
// The colour channel is read at attribute 5: only the program's channel
// table, not the channel number, finds it.
const char* const kColourVertexSource = "#pragma entry vertex vmain\n"
                                        "layout(location = 0) in vec4 in_POSITION0;\n"
                                        "layout(location = 5) in vec4 in_COLOR0;\n"
                                        "layout(location = 0) out vec4 v_Color;\n"
                                        "void main() { gl_Position = in_POSITION0; v_Color = in_COLOR0; }\n";
const char* const kColourFragmentSource = "#pragma entry fragment fmain\n"
                                          "layout(location = 0) in vec4 v_Color;\n"
                                          "layout(location = 0) out vec4 o_Color;\n"
                                          "void main() { o_Color = v_Color; }\n";

// Binds the pair on the device; the device destroys them.
void BindColourPrograms(GfxDeviceMetal* gfx, GpuProgramMetal*& vertex, GpuProgramMetal*& fragment)
{
    MTLDevice* device = gfx->GetMTLDevice();
    vertex = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
    fragment = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
    ASSERT_TRUE(vertex->CreateFromSource(kShaderVertex, kColourVertexSource, strlen(kColourVertexSource), "vmain"));
    ASSERT_TRUE(fragment->CreateFromSource(kShaderFragment, kColourFragmentSource, strlen(kColourFragmentSource),
                                           "fmain"));
    const int32_t inputs[kShaderChannelCount] = {0, -1, 5, -1, -1, -1, -1, -1};
    std::memcpy(vertex->m_PassThrough, inputs, sizeof(inputs));
    GpuProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = vertex;
    programs[kShaderFragment] = fragment;
    gfx->SetShadersThreadable(programs, nullptr, nullptr);
}

// One triangle over the whole target.
const float kCovering[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
const ShaderChannelMask kPositionAndColour =
    ShaderChannelMask((1u << kShaderChannelVertex) | (1u << kShaderChannelColor));
} // namespace

// Draws through the device: the pipeline comes from the bound programs, the
// vertex program's channel table, the streams and the target; the raster
// state from the device's state and global bias.
TEST_F(GfxDeviceMetalTest, DrawsBuildPipelinesFromTheDeviceState)
{
    const int W = 8, H = 8;
    RenderSurfaceBase* color = Color(W, H);
    gfx->SetRenderTargets(Target(color, nullptr, kGfxRTLoadActionClear));
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
    BindColourPrograms(gfx, vertex, fragment);
    GfxRasterState rasterDesc = {};
    rasterDesc.depthBias = 3;
    rasterDesc.slopeScaledDepthBias = 0.5f;
    gfx->SetRasterState(gfx->CreateRasterState(rasterDesc));
    gfx->SetGlobalDepthBias(1.0f, 2.0f);

    // One triangle over the whole target, as packed float3 and in 16-byte strides.
    const float* packed = kCovering;
    const float padded[] = {-1, -1, 0, 0, 3, -1, 0, 0, -1, 3, 0, 0};
    GfxBufferDesc desc = {};
    desc.target = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeImmutable;
    desc.size = sizeof(kCovering);
    GfxBuffer* packedBuffer = gfx->CreateBuffer(desc, kCovering, 0);
    desc.size = sizeof(padded);
    GfxBuffer* paddedBuffer = gfx->CreateBuffer(desc, padded, 0);
    VertexChannelsInfo info = {};
    info.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    VertexDeclaration* declaration = gfx->GetVertexDeclaration(info);
    // The mesh has no colour: the draw asks for one and reads (1, 1, 1, 1).
    const ShaderChannelMask channels = kPositionAndColour;
    DrawBuffersRange range = {};
    range.vertexCount = 3;

    metal::PipelineStateCache& cache = gfx->GetPipelineCache();
    const size_t before = cache.PipelineCount();
    gfx->ResetFrameStats();
    struct Draw
    {
        GfxPrimitiveType topology;
        GfxBuffer* buffer;
        uint32_t stride;
        size_t pipelines;
    };
    const Draw draws[] = {
        {kPrimitiveTriangles, packedBuffer, 12, before + 1},
        {kPrimitiveTriangleStrip, packedBuffer, 12, before + 1}, // the topology alone shares it
        {kPrimitiveTriangles, paddedBuffer, 16, before + 2},     // a stride makes another
    };
    for (const Draw& d : draws)
    {
        range.topology = d.topology;
        const VertexStreamSource stream = {d.buffer, d.stride};
        gfx->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, declaration, channels);
        EXPECT_EQ(d.pipelines, cache.PipelineCount()) << d.topology << " " << d.stride;
    }
    // One call and one triangle per draw (the strip of three is one too).
    EXPECT_EQ(3u, gfx->GetFrameStats().m_Draws.calls);
    EXPECT_EQ(3u, gfx->GetFrameStats().m_Draws.primitives);
    EXPECT_EQ(9u, gfx->GetFrameStats().m_Draws.vertices);
    // Bias (1, 2) with the state's (3, 0.5), negated for this device's depth.
    ASSERT_NE(nullptr, gfx->GetRenderEncoder());
    EXPECT_FLOAT_EQ(-4.0f, gfx->GetRenderEncoder()->native()->depthBias);
    EXPECT_FLOAT_EQ(-2.5f, gfx->GetRenderEncoder()->native()->slopeScale);

    MTLTexture* texture = static_cast<RenderSurfaceMetal*>(color)->texture;
    auto pixels = [&] {
        gfx->FinishRendering();
        MTLCommandBuffer* buffer = s_Queue->commandBuffer();
        buffer->commit();
        buffer->waitUntilCompleted();
        std::vector<uint8_t> bytes(W * H * 4);
        texture->getBytes(bytes.data(), W * 4, MTLRegionMake2D(0, 0, W, H), 0);
        return bytes;
    };
    EXPECT_EQ(std::vector<uint8_t>(W * H * 4, 255), pixels());

    // The immediate path (the drawn clear's) supplies its colour: BGRA (0, 255, 0, 255).
    gfx->ImmediateBegin(kPrimitiveTriangles, channels);
    gfx->ImmediateColor(0.0f, 1.0f, 0.0f, 1.0f);
    for (int v = 0; v < 3; ++v)
        gfx->ImmediateVertex(packed[v * 3], packed[v * 3 + 1], packed[v * 3 + 2]);
    gfx->ImmediateEnd();
    const std::vector<uint8_t> green = pixels();
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), std::vector<uint8_t>(green.begin() + i * 4, green.begin() + i * 4 + 4)) << i;

    gfx->DeleteBuffer(packedBuffer);
    gfx->DeleteBuffer(paddedBuffer);
    gfx->DestroyGpuProgram(vertex);
    gfx->DestroyGpuProgram(fragment);
    EXPECT_EQ(before, cache.PipelineCount());
}

// A target's pass opens lazily, here when the programs are bound after the
// stencil state was set: the reference must survive the pass's start.
TEST_F(GfxDeviceMetalTest, StencilReferenceSurvivesThePassOpenedAfterIt)
{
    const int W = 4, H = 4;
    RenderSurfaceBase* color = Color(W, H);
    RenderSurfaceBase* depth = Depth(W, H);
    gfx->SetRenderTargets(Target(color, depth, kGfxRTLoadActionClear)); // stencil 0
    GfxDepthState depthDesc = {0, 8}; // always, no writes
    gfx->SetDepthState(gfx->CreateDepthState(depthDesc));
    // Passes where the stencil is not equal to the reference 1.
    GfxStencilState stencilDesc = {1, 0xFF, 0xFF, 0, 6, 0, 0, 0, 6, 0, 0, 0};
    gfx->SetStencilState(gfx->CreateStencilState(stencilDesc), 1);
    ASSERT_EQ(nullptr, gfx->GetRenderEncoder());
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
    BindColourPrograms(gfx, vertex, fragment);

    GfxBufferDesc desc = {};
    desc.target = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeImmutable;
    desc.size = sizeof(kCovering);
    GfxBuffer* positions = gfx->CreateBuffer(desc, kCovering, 0);
    VertexChannelsInfo info = {};
    info.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    const VertexStreamSource stream = {positions, 12};
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.vertexCount = 3;
    gfx->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, gfx->GetVertexDeclaration(info), kPositionAndColour);

    gfx->FinishRendering();
    MTLCommandBuffer* buffer = s_Queue->commandBuffer();
    buffer->commit();
    buffer->waitUntilCompleted();
    std::vector<uint8_t> pixels(W * H * 4);
    static_cast<RenderSurfaceMetal*>(color)->texture->getBytes(pixels.data(), W * 4, MTLRegionMake2D(0, 0, W, H), 0);
    EXPECT_EQ(std::vector<uint8_t>(W * H * 4, 255), pixels);
    gfx->DeleteBuffer(positions);
    gfx->DestroyGpuProgram(vertex);
    gfx->DestroyGpuProgram(fragment);
}

// Null geometry: no declaration or streams; the vertex program makes its
// positions from the vertex index. Indexed, the draw starts at first index ×
// the index size.
TEST_F(GfxDeviceMetalTest, NullGeometryDrawsWithoutStreams)
{
    const char* const vertexSource =
        "#pragma entry vertex vmain\n"
        "void main() { vec2 p = vec2(float((gl_VertexIndex & 1) * 4 - 1), float((gl_VertexIndex & 2) * 2 - 1));\n"
        "              gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char* const fragmentSource = "#pragma entry fragment fmain\n"
                                       "layout(location = 0) out vec4 o_Color;\n"
                                       "void main() { o_Color = vec4(0.0, 0.0, 1.0, 1.0); }\n";
    MTLDevice* device = gfx->GetMTLDevice();
    GpuProgramMetal* vertex = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
    GpuProgramMetal* fragment = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
    ASSERT_TRUE(vertex->CreateFromSource(kShaderVertex, vertexSource, strlen(vertexSource), "vmain"));
    ASSERT_TRUE(fragment->CreateFromSource(kShaderFragment, fragmentSource, strlen(fragmentSource), "fmain"));
    const int W = 4, H = 4;
    RenderSurfaceBase* color = Color(W, H);
    // Indices 0-2 make an empty triangle, 3-5 one over the whole target.
    const uint16_t indices[] = {0, 0, 0, 0, 1, 2};
    GfxBufferDesc desc = {};
    desc.target = kGfxBufferTargetIndex;
    desc.mode = kGfxBufferModeImmutable;
    desc.size = sizeof(indices);
    desc.stride = 2;
    GfxBuffer* indexBuffer = gfx->CreateBuffer(desc, indices, 0);

    for (bool indexed : {false, true})
    {
        SCOPED_TRACE(indexed ? "indexed" : "direct");
        gfx->SetRenderTargets(Target(color, nullptr, kGfxRTLoadActionClear));
        GpuProgram* programs[kShaderTypeCount] = {};
        programs[kShaderVertex] = vertex;
        programs[kShaderFragment] = fragment;
        gfx->SetShadersThreadable(programs, nullptr, nullptr);
        if (indexed)
            gfx->DrawIndexedNullGeometry(kPrimitiveTriangles, indexBuffer, 3, 0, 3);
        else
            gfx->DrawNullGeometry(kPrimitiveTriangles, 3, 0);
        gfx->FinishRendering();
        MTLCommandBuffer* buffer = s_Queue->commandBuffer();
        buffer->commit();
        buffer->waitUntilCompleted();
        std::vector<uint8_t> pixels(W * H * 4);
        static_cast<RenderSurfaceMetal*>(color)->texture->getBytes(pixels.data(), W * 4, MTLRegionMake2D(0, 0, W, H), 0);
        // BGRA: blue first.
        for (int i = 0; i < W * H; ++i)
            ASSERT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), std::vector<uint8_t>(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4)) << i;
        // Leave the target so the next round opens (and clears) it again.
        gfx->SetRenderTargets(Target(gfx->GetBackBufferColorSurface(), gfx->GetBackBufferDepthSurface(), 0));
    }
    gfx->DeleteBuffer(indexBuffer);
    gfx->DestroyGpuProgram(vertex);
    gfx->DestroyGpuProgram(fragment);
}

// The programs' values stream through the device: the fragment stage's
// constant reaches its buffer, its texture its slot, and the draw reads both.
TEST_F(GfxDeviceMetalTest, ProgramValuesReachConstantBuffersAndTextures)
{
    const char* const vertexSource = "#pragma entry vertex vmain\n"
                                     "layout(location = 0) in vec4 in_POSITION0;\n"
                                     "void main() { gl_Position = in_POSITION0; }\n";
    const char* const fragmentSource = "#pragma entry fragment fmain\n"
                                       "layout(std140, binding = 0) uniform FGlobals { vec4 _Tint; };\n"
                                       "layout(binding = 0) uniform texture2D _MainTex;\n"
                                       "layout(binding = 0) uniform sampler sampler_MainTex;\n"
                                       "layout(location = 0) out vec4 o_Color;\n"
                                       "void main() { o_Color = texture(sampler2D(_MainTex, sampler_MainTex),"
                                       " vec2(0.5)) * _Tint; }\n";
    MTLDevice* device = gfx->GetMTLDevice();
    GpuProgramMetal* vertex = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
    GpuProgramMetal* fragment = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
    ASSERT_TRUE(vertex->CreateFromSource(kShaderVertex, vertexSource, strlen(vertexSource), "vmain"));
    ASSERT_TRUE(fragment->CreateFromSource(kShaderFragment, fragmentSource, strlen(fragmentSource), "fmain"));
    const int32_t inputs[kShaderChannelCount] = {0, -1, -1, -1, -1, -1, -1, -1};
    std::memcpy(vertex->m_PassThrough, inputs, sizeof(inputs));

    const TextureID textureID = gfx->CreateTextureID();
    const uint8_t texel[4] = {200, 100, 50, 255};
    gfx->UploadTexture2D(textureID, kTexDim2D, texel, sizeof(texel), 1, 1,
                         GetGraphicsFormat(kTexFormatRGBA32, kTexColorSpaceLinear), 1, 0);

    GpuProgramParameters vertexParameters;
    GpuProgramParameters fragmentParameters;
    const int cb = fragmentParameters.AddConstantBuffer("FGlobals", 16, 0, kConstantBufferOrdinary);
    fragmentParameters.AddVectorParam("_Tint", 0, 0, kShaderParamFloat, 4, cb, -1, nullptr);
    std::vector<uint8_t> stream;
    auto word = [&](uint32_t w) { stream.insert(stream.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 4); };
    word(kValueBlockEnd); // nothing outside the buffers
    word(0 | (1u << 16));
    for (float v : {0.5f, 1.0f, 2.0f, 1.0f})
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        word(bits);
    }
    word(kValueBlockEnd);
    word(1);
    GfxTextureParam texture = {};
    texture.textureID = textureID;
    const uint8_t* textureBytes = reinterpret_cast<const uint8_t*>(&texture);
    stream.insert(stream.end(), textureBytes, textureBytes + sizeof(texture));
    word(kBufferSectionEnd);

    const int W = 4, H = 4;
    RenderSurfaceBase* color = Color(W, H);
    gfx->SetRenderTargets(Target(color, nullptr, kGfxRTLoadActionClear));
    GpuProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = vertex;
    programs[kShaderFragment] = fragment;
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    parameters[kShaderVertex] = &vertexParameters;
    parameters[kShaderFragment] = &fragmentParameters;
    const uint8_t* values[kShaderTypeCount] = {};
    values[kShaderFragment] = stream.data();
    gfx->SetShadersThreadable(programs, parameters, values);

    GfxBufferDesc desc = {};
    desc.target = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeImmutable;
    desc.size = sizeof(kCovering);
    GfxBuffer* positions = gfx->CreateBuffer(desc, kCovering, 0);
    VertexChannelsInfo info = {};
    info.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    const VertexStreamSource vertexStream = {positions, 12};
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.vertexCount = 3;
    gfx->DrawBuffers(nullptr, 2, &vertexStream, 1, &range, 1, gfx->GetVertexDeclaration(info),
                     ShaderChannelMask(1u << kShaderChannelVertex));

    gfx->FinishRendering();
    MTLCommandBuffer* buffer = s_Queue->commandBuffer();
    buffer->commit();
    buffer->waitUntilCompleted();
    std::vector<uint8_t> pixels(W * H * 4);
    static_cast<RenderSurfaceMetal*>(color)->texture->getBytes(pixels.data(), W * 4, MTLRegionMake2D(0, 0, W, H), 0);
    // (200, 100, 50) × (0.5, 1, 2), stored BGRA.
    const int expected[4] = {100, 100, 100, 255};
    for (int i = 0; i < W * H; ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(expected[c], pixels[i * 4 + c], 1) << i << " " << c;
    gfx->DeleteBuffer(positions);
    gfx->DeleteTexture(textureID);
    gfx->DestroyGpuProgram(vertex);
    gfx->DestroyGpuProgram(fragment);
}

// Single-pass stereo, without geometry and from an arguments buffer: side by
// side draws each eye of the mask into its half, starting with the active
// eye, which stays switched after a draw of both eyes in the same target (an
// empty one here), so a one-eye draw may come while the other eye is active.
// Both passes without geometry are one batch; instancing draws them once
// with twice the instances, an indirect draw once per eye (the arguments
// hold one instance).
TEST_F(GfxDeviceMetalTest, StereoDrawsWithoutStreamsFollowTheEyeMask)
{
    const char* const vertexSource =
        "#pragma entry vertex vmain\n"
        "void main() { vec2 p = vec2(float((gl_VertexIndex & 1) * 4 - 1), float((gl_VertexIndex & 2) * 2 - 1));\n"
        "              gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char* const fragmentSource = "#pragma entry fragment fmain\n"
                                       "layout(location = 0) out vec4 o_Color;\n"
                                       "void main() { o_Color = vec4(0.0, 0.0, 1.0, 1.0); }\n";
    MTLDevice* device = gfx->GetMTLDevice();
    GpuProgramMetal* vertex = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
    GpuProgramMetal* fragment = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
    ASSERT_TRUE(vertex->CreateFromSource(kShaderVertex, vertexSource, strlen(vertexSource), "vmain"));
    ASSERT_TRUE(fragment->CreateFromSource(kShaderFragment, fragmentSource, strlen(fragmentSource), "fmain"));
    const int W = 8, H = 4;
    RenderSurfaceBase* color = Color(W, H);
    const RectT<int> left(0, 0, 4, 4), right(4, 0, 4, 4);
    gfx->SetStereoViewport(kStereoscopicEyeLeft, left);
    gfx->SetStereoViewport(kStereoscopicEyeRight, right);
    // {vertex count, instance count, first vertex, first instance}.
    const uint32_t arguments[4] = {3, 1, 0, 0};
    GfxBufferDesc desc = {};
    desc.size = sizeof(arguments);
    desc.target = GfxBufferTarget(1u << 6);
    desc.mode = kGfxBufferModeImmutable;
    desc.computeID = gfx->CreateComputeBufferID();
    GfxBuffer* argumentsBuffer = gfx->CreateBuffer(desc, arguments, 0);
    GetGraphicsCaps().metal.hasIndirectDraws = true;
    VertexChannelsInfo info = {};
    info.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    VertexDeclaration* declaration = gfx->GetVertexDeclaration(info);

    struct Round
    {
        SinglePassStereo mode;
        uint32_t mask;
        bool afterBoth; // the right eye is active
        bool left, right;
        uint32_t draws;
        uint64_t primitives;
    };
    const Round rounds[] = {
        {kSinglePassStereoSideBySide, kTargetEyeMaskBoth, false, true, true, 2, 2},
        {kSinglePassStereoSideBySide, kTargetEyeMaskLeft, true, true, false, 1, 1},
        {kSinglePassStereoSideBySide, kTargetEyeMaskRight, true, false, true, 1, 1},
        {kSinglePassStereoSideBySide, kTargetEyeMaskRight, false, false, true, 1, 1},
        {kSinglePassStereoInstancing, kTargetEyeMaskBoth, false, true, true, 1, 2},
    };
    for (bool indirect : {false, true})
        for (const Round& round : rounds)
        {
            SCOPED_TRACE(testing::Message() << (indirect ? "indirect" : "null geometry") << " mode " << round.mode
                                            << " mask " << round.mask << (round.afterBoth ? " after both" : ""));
            gfx->SetSinglePassStereo(round.mode);
            // A new target starts again with the left eye.
            gfx->SetRenderTargets(Target(color, nullptr, kGfxRTLoadActionClear));
            if (round.mode == kSinglePassStereoSideBySide)
            {
                // The render loop sets the eyes' viewports per target; the active one applies.
                gfx->SetStereoViewport(kStereoscopicEyeLeft, left);
                gfx->SetStereoViewport(kStereoscopicEyeRight, right);
            }
            else
                gfx->SetViewport(RectT<int>(0, 0, W, H));
            GpuProgram* programs[kShaderTypeCount] = {};
            programs[kShaderVertex] = vertex;
            programs[kShaderFragment] = fragment;
            gfx->SetShadersThreadable(programs, nullptr, nullptr);
            if (round.afterBoth)
            {
                gfx->SetSinglePassStereoEyeMask(kTargetEyeMaskBoth);
                gfx->DrawNullGeometry(kPrimitiveTriangles, 0, 0);
            }
            gfx->SetSinglePassStereoEyeMask(round.mask);
            gfx->ResetFrameStats();
            if (indirect)
                gfx->DrawBuffersIndirect(nullptr, nullptr, 0, declaration, ShaderChannelMask(0), kPrimitiveTriangles,
                                         desc.computeID, 0);
            else
            {
                gfx->DrawNullGeometry(kPrimitiveTriangles, 3, 0);
                EXPECT_EQ(1u, gfx->GetFrameStats().m_Draws.calls);
                EXPECT_EQ(round.draws, gfx->GetFrameStats().m_Draws.ranges);
                EXPECT_EQ(round.primitives, gfx->GetFrameStats().m_Draws.primitives);
            }

            gfx->FinishRendering();
            MTLCommandBuffer* buffer = s_Queue->commandBuffer();
            buffer->commit();
            buffer->waitUntilCompleted();
            std::vector<uint8_t> pixels(W * H * 4);
            static_cast<RenderSurfaceMetal*>(color)->texture->getBytes(pixels.data(), W * 4,
                                                                        MTLRegionMake2D(0, 0, W, H), 0);
            const std::vector<uint8_t> blue = {255, 0, 0, 255}, cleared = {0, 0, 0, 0};
            for (int i = 0; i < W * H; ++i)
            {
                const bool drawn = i % W < 4 ? round.left : round.right;
                ASSERT_EQ(drawn ? blue : cleared,
                          std::vector<uint8_t>(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4))
                    << "pixel " << i;
            }
            // Leave the target so the next round opens (and clears) it again.
            gfx->SetRenderTargets(Target(gfx->GetBackBufferColorSurface(), gfx->GetBackBufferDepthSurface(), 0));
        }
    gfx->SetSinglePassStereo(kSinglePassStereoNone);
    gfx->DeleteBuffer(argumentsBuffer);
    gfx->DestroyGpuProgram(vertex);
    gfx->DestroyGpuProgram(fragment);
}
