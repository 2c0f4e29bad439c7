// The player in this process on the multisampled Metal twin of the engine
// scene: the engine renders into the MSAA texture and resolves into the
// display's target, which no drawable ever backs; every frame the final blit
// takes the drawable, draws the target into it through the screen manager's
// blit texture, and the layer presents it. The presented frame is the
// resolved target, texel for texel.

#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderingSurfaceMTL.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace playerscene;

namespace
{
// Waits until the GPU has done everything the device committed on the
// display's queue: the layer has shown what those buffers presented.
void WaitForQueue(mtl::MTLCommandQueue* queue)
{
    mtl::MTLAutoreleasePool pool;
    mtl::MTLCommandBuffer* buffer = queue->commandBuffer();
    buffer->commit();
    buffer->waitUntilCompleted();
}

// The largest channel difference between the layer's last presented frame
// (RGBA, top row first) and the target's texels (BGRA, top row first); -1
// when either cannot be read.
int PresentedAgainstTarget(mtl::CAMetalLayer& layer, mtl::MTLTexture& target, std::string& quad)
{
    std::vector<uint8_t> shown;
    int width = 0, height = 0;
    if (!layer.ReadPresentedPixels(shown, width, height) || width != int(target.width()) || height != int(target.height()))
        return -1;
    std::vector<uint8_t> texels(size_t(width) * height * 4);
    target.getBytes(texels.data(), uint64_t(width) * 4, mtl::MTLRegionMake2D(0, 0, uint64_t(width), uint64_t(height)), 0);
    int worst = 0;
    for (size_t i = 0; i < size_t(width) * height; ++i)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(shown[i * 4 + c]) - int(texels[i * 4 + 2 - c])));
    // Inside the scene's quad, above the screen's middle.
    const size_t inside = (size_t(height) * 41 / 100 * width + width / 2) * 4;
    quad = std::to_string(shown[inside]) + "," + std::to_string(shown[inside + 1]) + "," + std::to_string(shown[inside + 2]);
    return worst;
}

class FinalBlitController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        const VorlaDisplaySurfaceMTL& s = *DisplayManager::Instance().mainDisplay()->surfaceMTL();
        const auto* color = static_cast<const ColorRenderSurfaceMetal*>(s.engineColorBuffer);
        WaitForQueue(s.commandQueue);
        const int presented = s.layer->presentedCount();
        if (frame > 1 && presented != m_Presented + 1)
            Fail(frame, "presented " + std::to_string(presented - m_Presented) + " frames");
        m_Presented = presented;
        if (s.targetMsaaTexture == nullptr || s.targetColorTexture == nullptr || color == nullptr ||
            color->texture != s.targetMsaaTexture || color->resolveTexture != s.targetColorTexture ||
            color->pendingDrawableSurface != nullptr)
            Fail(frame, "the engine does not render into the MSAA texture resolving into the target");
        auto* blit = dynamic_cast<LowerResBlitTexture*>(GetScreenManager().GetBlitTexture());
        if (blit == nullptr || TexturesMetal::GetNativeTexture(blit->GetTextureID()) != s.targetColorTexture)
            Fail(frame, "the blit texture is not the target");
        else if (blit->GetDataWidth() != int(s.renderWidth) || blit->GetDataHeight() != int(s.renderHeight) ||
                 blit->GetTexelSize().x != 1.0f / float(s.renderWidth) || blit->GetTexelSize().y != -1.0f / float(s.renderHeight))
            Fail(frame, "blit texture " + std::to_string(blit->GetDataWidth()) + "x" + std::to_string(blit->GetDataHeight()) +
                            " texel " + std::to_string(blit->GetTexelSize().x) + "," + std::to_string(blit->GetTexelSize().y));
        if (frame != 10)
            return;
        std::string quad;
        const int worst = s.targetColorTexture != nullptr ? PresentedAgainstTarget(*s.layer, *s.targetColorTexture, quad) : -1;
        std::fprintf(stderr, "samples=%d presented=%d worst=%d quad=%s failures=[%s]\n", color != nullptr ? color->samples : 0,
                     presented, worst, quad.c_str(), m_Failures.c_str());
    }

private:
    void Fail(uint64_t frame, const std::string& what)
    {
        if (m_Failures.size() < 400)
            m_Failures += "frame " + std::to_string(frame) + ": " + what + "; ";
    }
    int m_Presented = 0;
    std::string m_Failures;
};
} // namespace

TEST(PlayerMetalFinalBlitDeathTest, EveryFrameOfTheMultisampledTwinIsBlittedOntoThePresentedDrawable)
{
    // The process's outermost pool, as the entry has.
    EXPECT_EXIT(
        {
            mtl::MTLAutoreleasePool pool;
            std::exit(RunPlayerHere("metal-final-blit", VORLA_ENGINE_SCENE_FOLDER_METAL_MSAA, *new FinalBlitController(), 10));
        },
        ::testing::ExitedWithCode(0), "samples=4 presented=[0-9]+ worst=0 quad=255,128,64 failures=\\[\\]\n");
}
