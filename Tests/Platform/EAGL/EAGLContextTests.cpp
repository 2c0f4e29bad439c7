/*
 * Checks EAGL contexts against a real software driver: creating them, making them current, sharing
 * objects and refusing an API. InitWithAPI hands back a raw pointer that the caller owns, or null
 * on refusal. GL calls act on the context current on the calling thread, so SetCurrentContext
 * comes before each group of them. The display, the API support settings and the request count
 * belong to the process rather than to a context, so the test that changes the support settings
 * resets them before and after.
 */
#include "Platform/EAGL/EAGLContext.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

namespace
{
using eagl::EAGLContext;

// No GPU on these machines: Mesa's llvmpipe through EGL is the GPU, and
// these tests fail when it is missing.
TEST(EAGLContext, HeadlessContextsLiveOnTheSurfacelessDisplay)
{
    std::unique_ptr<EAGLContext> context(EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
    ASSERT_NE(context, nullptr) << "EGL with Mesa's llvmpipe is required";
    EXPECT_TRUE(eagl::IsSurfacelessDisplay());
    // Chosen once: a later choice does not replace the open display.
    void* display = eagl::GetDisplay();
    EXPECT_TRUE(eagl::SelectDisplay(nullptr));
    EXPECT_EQ(eagl::GetDisplay(), display);

    ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
    EXPECT_EQ(EAGLContext::GetCurrentContext(), context.get());
    // Compares just the 13 characters of the prefix; the driver's own text may follow.
    EXPECT_EQ(std::strncmp(reinterpret_cast<const char*>(glGetString(GL_VERSION)), "OpenGL ES 3.2", 13), 0) << "llvmpipe answers 3.2";
    EXPECT_NE(std::strstr(reinterpret_cast<const char*>(glGetString(GL_RENDERER)), "llvmpipe"), nullptr);
    EXPECT_TRUE(EAGLContext::SetCurrentContext(nullptr));
}

TEST(EAGLContext, SharegroupSharesObjectsAndEndsWithItsLastContext)
{
    std::unique_ptr<EAGLContext> first(EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
    ASSERT_NE(first, nullptr);
    // Borrowed from the contexts: the pointer stays good while at least one member of the group
    // lives, which is why it can be used after first is gone.
    eagl::EAGLSharegroup* group = first->GetSharegroup();
    std::unique_ptr<EAGLContext> second(EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES2, group));
    std::unique_ptr<EAGLContext> alone(EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(second->GetSharegroup(), group);
    EXPECT_EQ(group->GetContextCount(), 2);
    EXPECT_NE(alone->GetSharegroup(), group);

    ASSERT_TRUE(EAGLContext::SetCurrentContext(first.get()));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures merely reserves a name; glIsTexture answers true once the name has been bound.
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(second.get()));
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(EAGLContext::SetCurrentContext(alone.get()));
    EXPECT_FALSE(glIsTexture(texture));

    // The group outlives the context that made it.
    first.reset();
    EXPECT_EQ(group->GetContextCount(), 1);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(second.get()));
    EXPECT_TRUE(glIsTexture(texture));
    glDeleteTextures(1, &texture);
    EXPECT_TRUE(EAGLContext::SetCurrentContext(nullptr));
}

TEST(EAGLContext, CurrentContextIsPerThreadAndClearedWhenDestroyed)
{
    EAGLContext* context = EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context));
    // Starts non-null, so reading null afterwards proves the other thread wrote it.
    EAGLContext* seenOnOtherThread = context;
    std::thread([&] { seenOnOtherThread = EAGLContext::GetCurrentContext(); }).join();
    EXPECT_EQ(seenOnOtherThread, nullptr);
    delete context;
    EXPECT_EQ(EAGLContext::GetCurrentContext(), nullptr);
}

TEST(EAGLContext, RefusedAPIsMakeNoContextButCountAsRequests)
{
    // Also zeroes the request count, so the 2 expected below is the two refused calls.
    eagl::ResetAPISupport();
    eagl::SetAPISupported(eagl::kEAGLRenderingAPIOpenGLES3, false);
    EXPECT_EQ(EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3), nullptr);
    // Refused although this test did not switch it off.
    EXPECT_EQ(EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES1), nullptr);
    EXPECT_EQ(eagl::GetContextRequestCount(), 2);
    // Later tests in the process need OpenGL ES 3 to be available again.
    eagl::ResetAPISupport();
}

TEST(EAGLContext, ResolverAnswersDriverNames)
{
    EXPECT_NE(eagl::GetProcAddress("glGetString"), nullptr);
    EXPECT_NE(eagl::GetProcAddress("eglGetPlatformDisplayEXT"), nullptr);
}
} // namespace
