// The player in this process, for the final blit of the display's target
// onto the screen through the screen manager's blit texture. On the
// multisampled Metal twin of the engine scene the engine renders into the
// MSAA texture and resolves into the target, which no drawable ever backs;
// every frame the blit takes the drawable and draws the target into it, and
// the layer presents it texel for texel; a frame without a drawable skips
// the blit. With a render size a third of the
// screen's, both APIs draw the target over the whole screen as numpy's
// bilinear sampling of it.

#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderingSurfaceMTL.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Runtime/Graphics/ImageTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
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

// Frames 1 to 10 as the twin runs; in frame 11 the layer has no drawable to
// give, and the frame presents nothing; frame 12 presents again.
class FinalBlitController : public CountingController
{
protected:
    void BeforeFrame(uint64_t frame) override
    {
        mtl::CAMetalLayer* layer = DisplayManager::Instance().mainDisplay()->surfaceMTL()->layer;
        if (frame == 11)
            layer->setNextDrawableTimeout(0.0);
        layer->setWithholdDrawables(frame == 11);
    }
    void AfterFrame(uint64_t frame) override
    {
        const VorlaDisplaySurfaceMTL& s = *DisplayManager::Instance().mainDisplay()->surfaceMTL();
        const auto* color = static_cast<const ColorRenderSurfaceMetal*>(s.engineColorBuffer);
        WaitForQueue(s.commandQueue);
        const int presented = s.layer->presentedCount();
        const int expected = frame == 11 ? 0 : 1;
        if (frame > 1 && presented != m_Presented + expected)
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
        if (frame == 10)
            m_Worst = s.targetColorTexture != nullptr ? PresentedAgainstTarget(*s.layer, *s.targetColorTexture, m_Quad) : -1;
        if (frame == 12)
            std::fprintf(stderr, "samples=%d presented=%d worst=%d quad=%s failures=[%s]\n", color != nullptr ? color->samples : 0,
                         presented, m_Worst, m_Quad.c_str(), m_Failures.c_str());
    }

private:
    void Fail(uint64_t frame, const std::string& what)
    {
        if (m_Failures.size() < 400)
            m_Failures += "frame " + std::to_string(frame) + ": " + what + "; ";
    }
    int m_Presented = 0;
    int m_Worst = -1;
    std::string m_Quad;
    std::string m_Failures;
};

// Rows in the same order for both images (Metal's top first, GL's bottom
// first): the sampling is the same either way.
struct Pixels
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

Pixels ReadGL(uint32_t framebuffer, int width, int height)
{
    Pixels p{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    VorlaBindFramebuffer(1, framebuffer);
    gGL->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gGL->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    return p;
}

Pixels ReadMetal(mtl::MTLTexture& texture)
{
    Pixels p{int(texture.width()), int(texture.height()), std::vector<uint8_t>(texture.width() * texture.height() * 4)};
    texture.getBytes(p.rgba.data(), texture.width() * 4, mtl::MTLRegionMake2D(0, 0, texture.width(), texture.height()), 0);
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        std::swap(p.rgba[i], p.rgba[i + 2]);
    return p;
}

// Screen pixels further than 2 from numpy's bilinear sampling of the target.
size_t OffTheReference(const Pixels& target, const Pixels& screen)
{
    const int32_t sizes[4] = {target.width, target.height, screen.width, screen.height};
    std::vector<uint8_t> input(sizeof(sizes));
    std::memcpy(input.data(), sizes, sizeof(sizes));
    input.insert(input.end(), target.rgba.begin(), target.rgba.end());
    std::ifstream script(VORLA_SOURCE_DIR "/Tests/Scripts/GfxDevice/blit_bilinear.py");
    std::stringstream program;
    program << script.rdbuf();
    const std::vector<uint8_t> reference = imagetests::RunPython(program.str(), input);
    if (reference.size() != screen.rgba.size())
        return screen.rgba.size();
    size_t off = 0;
    for (size_t i = 0; i < reference.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(reference[i + c]) - int(screen.rgba[i + c])) > 2)
            {
                ++off;
                break;
            }
    return off;
}

// Asks for a third of the screen's size before the third frame, as a
// script's resolution request does; after the eighth reports the target, the screen, the blit texture and how far the
// screen is from the reference.
class ReducedController : public CountingController
{
protected:
    void BeforeFrame(uint64_t frame) override
    {
        if (frame == 3)
            GetScreenManager().RequestResolution(375, 812, true, 60);
    }
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 8)
            return;
        const VorlaDisplaySurfaceBase* surface = DisplayManager::Instance().mainDisplay()->surface();
        auto* blit = dynamic_cast<LowerResBlitTexture*>(GetScreenManager().GetBlitTexture());
        Pixels target, screen;
        bool named = false;
        if (surface->api == apiMetal)
        {
            const auto& s = *static_cast<const VorlaDisplaySurfaceMTL*>(surface);
            WaitForQueue(s.commandQueue);
            named = blit != nullptr && s.targetColorTexture != nullptr &&
                    TexturesMetal::GetNativeTexture(blit->GetTextureID()) == s.targetColorTexture;
            if (s.targetColorTexture != nullptr)
                target = ReadMetal(*s.targetColorTexture);
            s.layer->ReadPresentedPixels(screen.rgba, screen.width, screen.height);
        }
        else
        {
            const auto& s = *static_cast<const VorlaDisplaySurfaceGLES*>(surface);
            const GLESTexture* record = blit != nullptr ? gles::QueryTexture(blit->GetTextureID()) : nullptr;
            named = record != nullptr && record->texture == s.targetColorTexture;
            target = ReadGL(s.targetFramebuffer, int(s.renderWidth), int(s.renderHeight));
            screen = ReadGL(s.systemFramebuffer, int(s.systemWidth), int(s.systemHeight));
        }
        const float texelY = blit != nullptr ? blit->GetTexelSize().y : 0.0f;
        std::fprintf(stderr, "target=%dx%d screen=%dx%d blit=%dx%d names the target=%d texel y=%s1/%g off=%zu\n", target.width,
                     target.height, screen.width, screen.height, blit != nullptr ? blit->GetDataWidth() : 0,
                     blit != nullptr ? blit->GetDataHeight() : 0, int(named), texelY < 0 ? "-" : "+",
                     texelY != 0 ? std::fabs(1.0f / texelY) : 0.0f, target.width > 0 ? OffTheReference(target, screen) : 0);
    }
};
} // namespace

TEST(PlayerFinalBlitDeathTest, AThirdSizeTargetIsDrawnOverTheWholeScreenThroughTheBlitTextureOnBothAPIs)
{
    struct Case
    {
        const char* folder;
        const char* texelY;
    };
    const std::string gl = VORLA_BUILT_PLAYER_DATA;
    const std::string glFolder = gl.substr(0, gl.rfind('/'));
    const Case cases[] = {{glFolder.c_str(), "\\+"}, {VORLA_ENGINE_SCENE_FOLDER_METAL, "-"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        EXPECT_EXIT(
            {
                mtl::MTLAutoreleasePool pool;
                std::exit(RunPlayerHere("final-blit-reduced", c.folder, *new ReducedController(), 8));
            },
            ::testing::ExitedWithCode(0),
            std::string("target=375x812 screen=1125x2436 blit=375x812 names the target=1 texel y=") + c.texelY + "1/812 off=0\n");
    }
}

TEST(PlayerFinalBlitDeathTest, EveryFrameOfTheMultisampledTwinIsBlittedOntoThePresentedDrawableAndOneWithoutADrawableShowsNothing)
{
    // The process's outermost pool, as the entry has.
    EXPECT_EXIT(
        {
            mtl::MTLAutoreleasePool pool;
            std::exit(RunPlayerHere("metal-final-blit", VORLA_ENGINE_SCENE_FOLDER_METAL_MSAA, *new FinalBlitController(), 12));
        },
        ::testing::ExitedWithCode(0), "samples=4 presented=[0-9]+ worst=0 quad=255,128,64 failures=\\[\\]\n");
}

namespace
{
// Captures every fifth frame through the shell's frame reader; with the
// layer made framebuffer-only before the first frame its drawables cannot
// be read, and the capture reads the engine's frame instead, as it does in
// a frame the layer has no drawable for (the screen is then a proxy no blit
// drew into).
enum class Screen
{
    Readable,
    FramebufferOnly,
    NoDrawableInFrame5,
};

class ScreenCaptureController : public CountingController
{
public:
    explicit ScreenCaptureController(Screen screen) : m_Screen(screen) {}

protected:
    void BeforeFrame(uint64_t frame) override
    {
        mtl::CAMetalLayer* layer = DisplayManager::Instance().mainDisplay()->surfaceMTL()->layer;
        if (frame == 1)
            layer->setFramebufferOnly(m_Screen == Screen::FramebufferOnly);
        layer->setWithholdDrawables(m_Screen == Screen::NoDrawableInFrame5 && frame == 5);
    }

private:
    Screen m_Screen;
};
} // namespace

TEST(PlayerFinalBlitDeathTest, AFramebufferOnlyOrDrawableLessScreenIsCapturedFromTheEnginesFrame)
{
    const struct
    {
        Screen screen;
        const char* name;
    } cases[] = {{Screen::Readable, "final-blit-readable"},
                 {Screen::FramebufferOnly, "final-blit-framebuffer-only"},
                 {Screen::NoDrawableInFrame5, "final-blit-no-drawable"}};
    std::vector<std::string> folders;
    for (const auto& c : cases)
    {
        const std::string folder = MakeTestFolder(c.name);
        folders.push_back(folder);
        EXPECT_EXIT(
            {
                mtl::MTLAutoreleasePool pool;
                std::string error;
                if (!ConfigureScreenshotOptions(folder.c_str(), "5", &CountingController::Frame, &VorlaReadFramePixels, error))
                    std::exit(2);
                std::exit(RunPlayerHere("final-blit-capture", VORLA_ENGINE_SCENE_FOLDER_METAL_MSAA,
                                        *new ScreenCaptureController(c.screen), 5));
            },
            ::testing::ExitedWithCode(0), "");
    }
    const std::string readable = FileBytes(Capture(folders[0], 5));
    ASSERT_FALSE(readable.empty());
    // Render and screen sizes are equal: the engine's frame is the screen's.
    for (size_t i = 1; i < folders.size(); ++i)
        EXPECT_TRUE(readable == FileBytes(Capture(folders[i], 5))) << cases[i].name;
}
