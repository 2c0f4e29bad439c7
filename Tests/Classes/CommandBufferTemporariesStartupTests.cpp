// Command buffers in the whole player on llvmpipe, for what needs real render
// textures: temporaries from the pool found by name, released and missed
// afterwards, and shadow-map sampling modes put back at the end of a run.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/CommandBufferRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace playerscene;

namespace
{
// Boots the player in a death-test child, runs two command-buffer scenarios inside one frame and
// judges them by the text they print to stderr. The boot function installs a render hook, the hook
// waits for its frame and then runs the temporaries scenario followed by the shadow-map one,
// sharing a single queue. The test's pattern expects their lines in that order, so a changed
// format string or call order has to be matched there.
int32_t Name(const char* name)
{
    return CommandBufferRecorder::Name(name);
}

ColorRGBA32 PixelOfActiveTarget()
{
    // The pixel stays 0,0,0,0 when the readback fails, which cannot pass for the blue the test
    // expects. The copy of 4 bytes is one whole RGBA32 pixel.
    Image image(1, 1, kTexFormatRGBA32);
    ColorRGBA32 pixel(0, 0, 0, 0);
    if (GetGfxDevice().ReadbackImage(image, 4, 4, 1, 1, 0, 0))
        std::memcpy(&pixel, image.GetImageData(), 4);
    return pixel;
}

void Execute(RenderingCommandBuffer& buffer, RenderNodeQueue& queue)
{
    buffer.ExecuteCommandBuffer(*g_SharedPassContext, queue, 0, nullptr, kComputeQueueTypeGraphics, nullptr);
}

void Temporaries(RenderNodeQueue& queue)
{
    RenderTextureDesc desc;
    desc.width = 16;
    desc.height = 16;
    desc.depthFormat = kDepthFormatNone;
    const float green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};

    // Two temporaries of one name: the release takes the first, later
    // lookups find the second.
    RenderingCommandBuffer* buffer = VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "Temporaries");
    CommandBufferRecorder r(*buffer);
    r.GetTempRT("_Temp", desc);
    r.SetRenderTarget(nullptr, 0, Name("_Temp"));
    r.Clear(kGfxClearColor, green, 1.0f, 0);
    r.GetTempRT("_Temp", desc);
    r.ReleaseTempRT("_Temp");
    r.SetRenderTarget(nullptr, 0, Name("_Temp"));
    r.Clear(kGfxClearColor, blue, 1.0f, 0);
    Execute(*buffer, queue);
    const TempRTArray& left = buffer->GetOwnTemporaries();
    // Any count other than one leaves this null, so the black default gets printed and the pattern
    // fails without a null texture being made active.
    RenderTexture* kept = left.size() == 1 ? left[0].second : nullptr;
    ColorRGBA32 pixel(0, 0, 0, 0);
    if (kept != nullptr)
    {
        RenderTexture::SetActive(kept);
        pixel = PixelOfActiveTarget();
        RenderTexture::SetActive(nullptr);
    }
    // Looked up before the clean-up below, so it reports whether the name is still set in the
    // shared pass properties after the run. A negative offset means not found.
    const int global = g_SharedPassContext->properties.FindTextureOffset(Lumaq::FastPropertyName("_Temp"));
    std::fprintf(stderr, "temporaries=%d pixel=%d,%d,%d global=%s\n", int(left.size()), pixel.r, pixel.g, pixel.b,
                 global >= 0 ? "yes" : "no");
    buffer->CleanupCommandBuffer();
    std::fprintf(stderr, "after clean-up=%d\n", int(buffer->GetOwnTemporaries().size()));

    // Released, the name finds nothing.
    buffer->ClearCommands();
    CommandBufferRecorder again(*buffer);
    again.GetTempRT("_Temp", desc);
    again.ReleaseTempRT("_Temp");
    // With the only temporary already released, this lookup misses and logs the "not found"
    // message the test waits for. The message carries the buffer's name, Temporaries, and the
    // command, SetRenderTarget.
    again.SetRenderTarget(nullptr, 0, Name("_Temp"));
    Execute(*buffer, queue);
    buffer->CleanupCommandBuffer();
    buffer->Release();
}

RenderTexture* NewShadowMap()
{
    RenderTexture* texture = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetWidth(16);
    texture->SetHeight(16);
    texture->SetColorFormat(kRTFormatShadowMap);
    // Filter 1 makes the switch visible: the expected output has filter=0 on the texture still in
    // raw sampling and filter=1 on the one put back.
    texture->SetFilterMode(1);
    return texture;
}

// Two shadow maps switched to raw sampling: the run puts back only the second.
void ShadowSampling(RenderNodeQueue& queue)
{
    RenderTexture* first = NewShadowMap();
    RenderTexture* second = NewShadowMap();
    RenderingCommandBuffer* buffer = VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "Shadows");
    CommandBufferRecorder r(*buffer);
    r.SetShadowSamplingMode(first, kShadowSamplingNone);
    r.SetShadowSamplingMode(second, kShadowSamplingNone);
    Execute(*buffer, queue);
    // Printed ahead of the clean-up and the destruction, so the values are what the execution
    // itself left behind.
    std::fprintf(stderr, "first mode=%d filter=%d second mode=%d filter=%d\n", int(first->GetShadowSamplingMode()),
                 first->GetSettings().m_FilterMode, int(second->GetShadowSamplingMode()), second->GetSettings().m_FilterMode);
    buffer->CleanupCommandBuffer();
    buffer->Release();
    DestroySingleObject(first);
    DestroySingleObject(second);
}

void RunBuffersOnce(int display)
{
    // The hook takes a display index and can be called on many frames; this lets the scenarios run
    // for display 0 on frame 3 only.
    if (display != 0 || CountingController::Frame() != 3)
        return;
    RenderNodeQueue queue(kMemTempAlloc);
    Temporaries(queue);
    ShadowSampling(queue);
    queue.Cleanup();
}

void BootAndRunTheBuffers()
{
    // Engine log messages must reach stderr, because that is the stream the death test matches.
    SetConsoleFile(stderr);
    shellprocesstest::PrepareProcess();
    // Reading the current hooks, changing one and storing the set back keeps the others as they
    // were.
    PlayerEngineHooks hooks = GetPlayerEngineHooks();
    hooks.renderDisplayCameras = &RunBuffersOnce;
    SetPlayerEngineHooks(hooks);
    exit(shellprocesstest::RunApplication(*new CountingController(), 4));
}
} // namespace

TEST(CommandBufferTemporariesDeathTest, TemporariesAreFoundByNameAndShadowModesComeBack)
{
    // The first two lines must follow each other directly, while (.|\n)* lets other log output
    // stand between the later parts.
    EXPECT_EXIT(BootAndRunTheBuffers(), ::testing::ExitedWithCode(0),
                "temporaries=1 pixel=0,0,255 global=yes\nafter clean-up=0\n(.|\n)*"
                "CommandBuffer: temporary render texture _Temp not found while executing Temporaries \\(SetRenderTarget\\)"
                "(.|\n)*first mode=1 filter=0 second mode=0 filter=1\n");
}
