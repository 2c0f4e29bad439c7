// A drawable's renderbuffer storage and its present, headless: the frame
// lands in the drawable's pbuffer and reads back, and the present leaves the
// GL state it found.

#include "Platform/EAGL/EAGLContext.h"
#include "Platform/EAGL/EAGLDrawable.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using eagl::EAGLContext;

// Size and format sit in plain members, so a test can change them between calls. The default
// properties lead to RGBA8 storage.
struct TestDrawable : eagl::EAGLDrawable
{
    int drawablePixelWidth() const override { return width; }
    int drawablePixelHeight() const override { return height; }
    eagl::EAGLDrawableProperties drawableProperties() const override { return properties; }
    unsigned long nativeWindow() const override { return 0; }
    int width = 30;
    int height = 20;
    eagl::EAGLDrawableProperties properties;
};

// For state of a single integer. The scissor box and the viewport write four values, so the tests
// query those into an array.
GLint Get(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Each test starts with its own current context and a bound renderbuffer that has no storage yet;
// RenderbufferStorageFromDrawable acts on that binding.
class EAGLDrawableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Context.reset(EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // m_Context without checking it.
        ASSERT_NE(m_Context, nullptr) << "EGL with Mesa's llvmpipe is required";
        ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context.get()));
        glGenRenderbuffers(1, &m_Renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
    }
    void TearDown() override
    {
        // Deletes in whichever context is current, so a test that switches contexts must make
        // m_Context current again before it ends.
        glDeleteRenderbuffers(1, &m_Renderbuffer);
        EAGLContext::SetCurrentContext(nullptr);
    }
    // Fills the renderbuffer: red, with a green rectangle from (2, 3) of 4 x 5.
    void Paint()
    {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // The renderbuffer needs storage by now, or the framebuffer is incomplete and the next
        // check fails.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        // The scissor also limits glClear, so the second clear turns just x 2 to 5 and y 3 to 7
        // green.
        glScissor(2, 3, 4, 5);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        // Leaves framebuffer 0 bound and the scissor test off, while the renderbuffer binding
        // stays as it was.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
    }

    std::unique_ptr<EAGLContext> m_Context;
    GLuint m_Renderbuffer = 0;
};

TEST_F(EAGLDrawableTest, StorageOfTheDrawablesSizeIsPresentedAndKeptForReadBack)
{
    TestDrawable drawable;
    ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &drawable));
    GLint value = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &value);
    EXPECT_EQ(value, 30);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &value);
    EXPECT_EQ(value, 20);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &value);
    EXPECT_EQ(value, GL_RGBA8);
    Paint();

    // The engine's state at present time: framebuffers of its own bound, a
    // scissor on, its viewport.
    GLuint engine[2] = {};
    glGenFramebuffers(2, engine);
    // Different names for drawing and reading, so a present that restored one of them to both
    // targets would be caught.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, engine[0]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, engine[1]);
    glEnable(GL_SCISSOR_TEST);
    // A 2 x 2 box that is active during the present: were it honoured, just four pixels would
    // arrive.
    glScissor(1, 1, 2, 2);
    glViewport(3, 4, 5, 6);
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    // Having storage and painted content is not enough; there is a frame to read back only after a
    // present.
    EXPECT_FALSE(m_Context->ReadPresentedPixels(&drawable, pixels, width, height)) << "nothing presented yet";

    ASSERT_TRUE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(engine[0]));
    EXPECT_EQ(Get(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(engine[1]));
    // The present works from this binding and must leave it in place for the next frame.
    EXPECT_EQ(Get(GL_RENDERBUFFER_BINDING), static_cast<GLint>(m_Renderbuffer));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{ 1, 1, 2, 2 }));
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{ 3, 4, 5, 6 }));
    // glGetError keeps the first error until asked, so this covers the calls made since the start
    // of the test.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The whole frame arrived, scissor or not.
    ASSERT_TRUE(m_Context->ReadPresentedPixels(&drawable, pixels, width, height));
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 20);
    // Rows are tightly packed at four bytes per pixel: (2, 3) starts at byte (3 * 30 + 2) * 4 =
    // 368. Row y is the same row as in glScissor, so nothing is flipped.
    auto at = [&](int x, int y) { return std::vector<uint8_t>(&pixels[(y * width + x) * 4], &pixels[(y * width + x) * 4] + 4); };
    EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{ 255, 0, 0, 255 }));
    EXPECT_EQ(at(29, 19), (std::vector<uint8_t>{ 255, 0, 0, 255 }));
    EXPECT_EQ(at(2, 3), (std::vector<uint8_t>{ 0, 255, 0, 255 }));
    // The last green pixel, at 2 + 4 - 1 and 3 + 5 - 1; (6, 7) is the first one past the right
    // edge.
    EXPECT_EQ(at(5, 7), (std::vector<uint8_t>{ 0, 255, 0, 255 }));
    EXPECT_EQ(at(6, 7), (std::vector<uint8_t>{ 255, 0, 0, 255 }));
    // The read-back, like the present, must put both framebuffer bindings back.
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(engine[0]));
    EXPECT_EQ(Get(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(engine[1]));
    glDeleteFramebuffers(2, engine);
}

TEST_F(EAGLDrawableTest, AnotherContextOfTheSharegroupPresentsTheSameRenderbuffer)
{
    TestDrawable drawable;
    drawable.properties.colorFormat = eagl::kEAGLColorFormatRGB565;
    ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &drawable));
    GLint format = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGB565);
    Paint();
    // The painting must be complete before another context uses the shared renderbuffer.
    glFinish();

    std::unique_ptr<EAGLContext> display(EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3, m_Context->GetSharegroup()));
    std::unique_ptr<EAGLContext> alone(EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
    ASSERT_NE(display, nullptr);
    ASSERT_NE(alone, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(alone.get()));
    // Binding a name this group has not seen creates a separate, empty renderbuffer there. The
    // number matches but the object does not, so a lookup by number alone would present wrongly.
    glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
    EXPECT_FALSE(alone->PresentRenderbuffer(GL_RENDERBUFFER)) << "another share group's name";
    ASSERT_TRUE(EAGLContext::SetCurrentContext(display.get()));
    // Objects are shared within the group, but bindings belong to each context, so the name is
    // bound again here.
    glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
    // The storage was made through m_Context, yet display is current at this point, and a present
    // goes through the current context.
    EXPECT_FALSE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER)) << "not the current context";
    ASSERT_TRUE(display->PresentRenderbuffer(GL_RENDERBUFFER));
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(display->ReadPresentedPixels(&drawable, pixels, width, height));
    // Full red in five bits reads back as 255, and the missing alpha as opaque.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{ 255, 0, 0, 255 }));
    // TearDown deletes the renderbuffer in the current context.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context.get()));
}

TEST_F(EAGLDrawableTest, RefusalsAndStorageTakenAwayOrResized)
{
    TestDrawable drawable;
    // The height is still 20, so one zero dimension is enough for a refusal.
    drawable.width = 0;
    EXPECT_FALSE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &drawable)) << "no size";
    EXPECT_FALSE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER)) << "no drawable storage";
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // A valid size again, which leaves the missing binding as the reason for the next refusal.
    drawable.width = 8;
    EXPECT_FALSE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &drawable)) << "nothing bound";
    glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
    // Size and binding are both good here, so the target alone is at fault.
    EXPECT_FALSE(m_Context->RenderbufferStorageFromDrawable(GL_FRAMEBUFFER, &drawable)) << "not a renderbuffer target";

    ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &drawable));
    ASSERT_TRUE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER));
    // A new size gives new storage, and the next present a frame of that size.
    drawable.width = 12;
    drawable.height = 6;
    ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &drawable));
    ASSERT_TRUE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER));
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(m_Context->ReadPresentedPixels(&drawable, pixels, width, height));
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 6);

    // A null drawable succeeds and detaches: the renderbuffer keeps its name and binding but has
    // no storage.
    ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr));
    GLint value = -1;
    // Starting from -1 shows that the query really wrote the 0.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &value);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER)) << "the storage was taken away";
    // The refusals above must not leave a GL error behind for the caller to trip over.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
