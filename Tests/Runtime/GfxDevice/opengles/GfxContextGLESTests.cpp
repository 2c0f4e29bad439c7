// The context layer on two real contexts of one share group (llvmpipe): the
// engine's context behind handle 1, a second one like a plug-in's, each with
// its own default vertex array and framebuffer manager.

#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"

#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Checks the context layer against two real GL contexts in one share group. The fixture makes
// both, leaves the first current and builds the wrapper before the layer; a test then switches the
// GL context itself and tells the layer through MakeCurrent. The wrapper's glBindFramebuffer entry
// is swapped for a recorder, so a test can compare the very names that reach GL. Raw gl calls go
// round the wrapper, either to change state without its knowledge or to ask GL what is really
// bound.
std::vector<GLuint> s_FramebufferBinds;
decltype(ApiGLES::glBindFramebuffer) s_BindFramebuffer = nullptr;
// Notes the name and passes the call on, so GL's own binding stays real. Start must save the true
// entry before it installs this one; in the other order the function would call itself without
// end.
void GL_APIENTRY RecordBindFramebuffer(GLenum target, GLuint name)
{
    s_FramebufferBinds.push_back(name);
    s_BindFramebuffer(target, name);
}

// Asks GL and not the wrapper, so a stale cache cannot answer. The value stays 0 if the query
// fails.
GLint Get(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

class GfxContextGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Engine.reset(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
        ASSERT_NE(m_Engine, nullptr) << "EGL with Mesa's llvmpipe is required";
        // Joining the engine's share group shares buffers and textures, but GL never shares vertex
        // arrays or framebuffers between contexts. The tests below rest on that difference.
        m_Other.reset(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3, m_Engine->GetSharegroup()));
        ASSERT_NE(m_Other, nullptr);
        ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(m_Engine.get()));
        Start(kGfxLevelES31);
    }
    // Can run again inside a test to get another level. The old layer goes first, because the
    // wrapper it worked with is replaced on the next line.
    void Start(int requested)
    {
        m_Contexts.reset();
        m_Api = std::make_unique<ApiGLES>();
        int level = requested;
        m_Api->Init(GetCurrentContextGLES(), level);
        ASSERT_EQ(level, requested);
        m_Contexts = std::make_unique<GfxContextGLES>();
        s_FramebufferBinds.clear();
        s_BindFramebuffer = m_Api->glBindFramebuffer;
        m_Api->glBindFramebuffer = &RecordBindFramebuffer;
    }
    void TearDown() override
    {
        // GL hands back one error flag per call, so this loops until none is left. It needs a
        // current context, which is why it comes before everything is taken down.
        while (glGetError() != GL_NO_ERROR)
            ;
        m_Contexts.reset();
        m_Api.reset();
        GetGraphicsCapsGLES() = GraphicsCapsGLES{};
        GraphicsCaps::CleanupGraphicsCapsMemory();
        eagl::EAGLContext::SetCurrentContext(nullptr);
    }
    static gl::ContextHandle HandleOf(eagl::EAGLContext* context) { return reinterpret_cast<gl::ContextHandle>(context); }

    // Members are destroyed in reverse order, so the contexts declared here outlast the wrapper
    // and the layer, and the share group's first context goes last.
    std::unique_ptr<eagl::EAGLContext> m_Engine;
    std::unique_ptr<eagl::EAGLContext> m_Other;
    std::unique_ptr<ApiGLES> m_Api;
    std::unique_ptr<GfxContextGLES> m_Contexts;
};

TEST_F(GfxContextGLESTest, HandleOneRegistersTheEnginesContextAsMasterAndEveryMakeCurrentResetsTheCache)
{
    GfxContextGLES::Instance* engine = m_Contexts->MakeCurrent(*m_Api, GfxContextGLES::kEngineContext);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->handle, GfxContextGLES::kEngineContext);
    EXPECT_EQ(m_Contexts->GetMaster(), engine);
    EXPECT_EQ(m_Api->GetContext(), HandleOf(m_Engine.get())) << "handle 1 activates the shell's current context";
    EXPECT_TRUE(m_Api->IsCacheOn());
    // The default vertex array belongs to the engine's GL context and is bound.
    EXPECT_EQ(engine->defaultVertexArray.context, HandleOf(m_Engine.get()));
    EXPECT_TRUE(glIsVertexArray(engine->defaultVertexArray.name));
    EXPECT_EQ(static_cast<GLuint>(Get(GL_VERTEX_ARRAY_BINDING)), engine->defaultVertexArray.name);

    // State changed behind the cache's back is put right by a second
    // MakeCurrent of the same handle.
    glEnable(GL_BLEND);
    glBindVertexArray(0);
    EXPECT_EQ(m_Contexts->MakeCurrent(*m_Api, GfxContextGLES::kEngineContext), engine);
    // The handle was already current, so a MakeCurrent that returned early for an unchanged handle
    // would leave blending on and fail here.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(static_cast<GLuint>(Get(GL_VERTEX_ARRAY_BINDING)), engine->defaultVertexArray.name);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GfxContextGLESTest, EachContextKeepsItsDefaultVertexArrayAndAnotherContextsFramebufferBindsAsNoName)
{
    GfxContextGLES::Instance* engine = m_Contexts->MakeCurrent(*m_Api, GfxContextGLES::kEngineContext);
    // The handle carries the context it was made in next to the GL name. The binds further down
    // depend on that pair.
    const gl::Handle engineFramebuffer = m_Api->CreateFramebuffer();
    EXPECT_EQ(engineFramebuffer.context, HandleOf(m_Engine.get()));

    // The GL context is switched before the layer is told, so that the vertex array made by
    // MakeCurrent belongs to the second context.
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(m_Other.get()));
    const gl::ContextHandle other = HandleOf(m_Other.get());
    GfxContextGLES::Instance* plugin = m_Contexts->MakeCurrent(*m_Api, other);
    ASSERT_NE(plugin, engine);
    EXPECT_EQ(m_Contexts->GetMaster(), engine);
    EXPECT_EQ(m_Contexts->GetCurrentHandle(), other);
    EXPECT_EQ(plugin->defaultVertexArray.context, other);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_VERTEX_ARRAY_BINDING)), plugin->defaultVertexArray.name);
    EXPECT_FALSE(m_Api->IsVertexArray(engine->defaultVertexArray));

    // The engine's framebuffer is never bound by accident in another context.
    s_FramebufferBinds.clear();
    m_Api->BindFramebuffer(gl::kDrawFramebuffer, engineFramebuffer);
    // Exactly one bind must arrive, with the invalid name. Framebuffer names are counted per
    // context, so the engine's plain number could name a different framebuffer here.
    EXPECT_EQ(s_FramebufferBinds, std::vector<GLuint>{ gl::kInvalidName });
    // Binding a name GL never gave out can raise an error; it is drained so that it does not show
    // up in a later check.
    while (glGetError() != GL_NO_ERROR)
        ;

    // Handle 1 goes back to the master, with its own vertex array.
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(m_Engine.get()));
    EXPECT_EQ(m_Contexts->MakeCurrent(*m_Api, GfxContextGLES::kEngineContext), engine);
    EXPECT_EQ(m_Contexts->GetDefaultVertexArray(), engine->defaultVertexArray);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_VERTEX_ARRAY_BINDING)), engine->defaultVertexArray.name);
    s_FramebufferBinds.clear();
    m_Api->BindFramebuffer(gl::kDrawFramebuffer, engineFramebuffer);
    // The same handle now reaches GL under its real name. An empty record would mean that the
    // cache had carried a binding over from the other context.
    EXPECT_EQ(s_FramebufferBinds, std::vector<GLuint>{ engineFramebuffer.name });
    // Seen before: the plug-in's context gets its instance back.
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(m_Other.get()));
    EXPECT_EQ(m_Contexts->MakeCurrent(*m_Api, other), plugin);
    // The framebuffer exists only in the engine's context, so that context has to be current again
    // before the delete.
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(m_Engine.get()));
    m_Contexts->MakeCurrent(*m_Api, GfxContextGLES::kEngineContext);
    gl::Handle owned = engineFramebuffer;
    m_Api->DeleteFramebuffer(owned, gl::Handle{ 0, m_Api->GetContext() });
}

TEST_F(GfxContextGLESTest, AVertexArrayGLLostIsMadeAgainAfterTheContextsAreInvalidated)
{
    GfxContextGLES::Instance* engine = m_Contexts->MakeCurrent(*m_Api, GfxContextGLES::kEngineContext);
    // The name is copied because MakeCurrent may put a new one into the same instance.
    const GLuint lost = engine->defaultVertexArray.name;
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &lost);
    // Invalidating forgets which instance is current but keeps the instances: the next MakeCurrent
    // returns the same pointer. The new name is not compared with the lost one, since GL may give
    // a freed name out again.
    m_Contexts->Invalidate(*m_Api);
    EXPECT_EQ(m_Contexts->GetCurrent(), nullptr);
    EXPECT_EQ(m_Contexts->GetCurrentHandle(), 0u);

    EXPECT_EQ(m_Contexts->MakeCurrent(*m_Api, GfxContextGLES::kEngineContext), engine);
    EXPECT_TRUE(glIsVertexArray(engine->defaultVertexArray.name));
    EXPECT_EQ(static_cast<GLuint>(Get(GL_VERTEX_ARRAY_BINDING)), engine->defaultVertexArray.name);
}

TEST_F(GfxContextGLESTest, OnTheES30LevelNoVertexArrayIsMadeOrBound)
{
    Start(kGfxLevelES3);
    GfxContextGLES::Instance* engine = m_Contexts->MakeCurrent(*m_Api, GfxContextGLES::kEngineContext);
    // The empty handle has neither a name nor an owning context, and binding 0 is GL's built-in
    // vertex array.
    EXPECT_EQ(engine->defaultVertexArray, (gl::Handle{ 0, gl::kNoContext }));
    EXPECT_EQ(Get(GL_VERTEX_ARRAY_BINDING), 0);
}

} // namespace
