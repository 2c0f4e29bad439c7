// The multisampled twin of the engine-scene folder, run in this process: the
// main display renders into a four-sample framebuffer, and every frame is
// resolved from it into the screen's framebuffer once before it is presented.

#include "Classes/UI/DisplayManager.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace playerscene;

namespace
{
std::string MSAABundle()
{
    const std::string data = VORLA_MSAA_PLAYER_DATA;
    return data.substr(0, data.rfind('/'));
}

// The framebuffers bound for reading and drawing at each blit of the frame.
std::vector<std::pair<GLint, GLint>>& FrameBlits()
{
    static std::vector<std::pair<GLint, GLint>> blits;
    return blits;
}

decltype(ApiGLES::glBlitFramebuffer) s_DriverBlit = nullptr;

void WatchedBlit(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1,
                 GLint dstY1, GLbitfield mask, GLenum filter)
{
    GLint read = 0, draw = 0;
    gGL->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    gGL->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    FrameBlits().emplace_back(read, draw);
    s_DriverBlit(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
}

// Counts, frame by frame, the blits from the display's multisampled
// framebuffer into the one it presents; reports them after the last frame.
class ResolveCountingController : public CountingController
{
protected:
    void BeforeFrame(uint64_t) override
    {
        if (gGL != nullptr && gGL->glBlitFramebuffer != &WatchedBlit)
        {
            s_DriverBlit = gGL->glBlitFramebuffer;
            gGL->glBlitFramebuffer = &WatchedBlit;
        }
        FrameBlits().clear();
    }
    void AfterFrame(uint64_t frame) override
    {
        const VorlaDisplaySurfaceGLES& main = *DisplayManager::Instance().mainDisplay()->surfaceGLES();
        const GLint presented = static_cast<GLint>(main.targetFramebuffer != 0 ? main.targetFramebuffer : main.systemFramebuffer);
        int resolves = 0;
        for (const auto& [read, draw] : FrameBlits())
            resolves += main.msaaFramebuffer != 0 && read == static_cast<GLint>(main.msaaFramebuffer) && draw == presented;
        m_Resolves += std::to_string(resolves);
        if (frame != 10)
            return;
        // What the driver gave the colour buffer, not only what was asked.
        GLint bound = 0, samples = 0;
        gGL->glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
        gGL->glBindRenderbuffer(GL_RENDERBUFFER, main.msaaColorRenderbuffer);
        gGL->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
        gGL->glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(bound));
        std::fprintf(stderr, "samples=%d multisampled framebuffer=%s resolves per frame=%s\n", samples,
                     main.msaaFramebuffer != 0 ? "yes" : "no", m_Resolves.c_str());
    }

private:
    std::string m_Resolves;
};

TEST(PlayerMSAATwinDeathTest, EveryFrameIsResolvedFromTheFourSampleFramebufferOnce)
{
    EXPECT_EXIT(std::exit(RunPlayerHere("msaa-twin", MSAABundle(), *new ResolveCountingController(), 10)),
                ::testing::ExitedWithCode(0), "samples=4 multisampled framebuffer=yes resolves per frame=1111111111\n");
}
} // namespace
