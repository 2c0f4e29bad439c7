#pragma once
// The GL contexts the GL device has rendered through: the engine's own
// (handle 1 stands for it) and any a plug-in or the shell makes current for
// a while. Each keeps its own framebuffer manager and default vertex array,
// since GL shares neither between contexts, and making one current resets
// the wrapper's cache. The GL context's owner thread only.

#include "Runtime/GfxDevice/opengles/ApiConstantsGLES.h"
#include "Runtime/Containers/vector_map.h"

class ApiGLES;
class GfxFramebufferGLES;
struct RenderSurfaceBase;

class GfxContextGLES
{
public:
    // The engine's own context, whatever the shell's current one is.
    static constexpr gl::ContextHandle kEngineContext = 1;

    struct Instance
    {
        gl::ContextHandle handle = gl::kNoContext;
        ApiGLES* api = nullptr;
        // The context's framebuffer manager, made with the instance.
        GfxFramebufferGLES* framebuffer = nullptr;
        // {0, no context} where vertex array objects do not exist.
        gl::Handle defaultVertexArray = gl::Handle{ 0, gl::kNoContext };
    };

    GfxContextGLES() = default;
    ~GfxContextGLES();
    GfxContextGLES(const GfxContextGLES&) = delete;
    GfxContextGLES& operator=(const GfxContextGLES&) = delete;

    // Makes the context current for the wrapper (a new instance the first
    // time a handle is seen, made in the then current GL context) and resets
    // the wrapper's cache, even when the handle did not change.
    Instance* MakeCurrent(ApiGLES& api, gl::ContextHandle handle);
    // After the GL objects of every context were lost: the next MakeCurrent
    // selects afresh.
    void Invalidate(ApiGLES& api);

    // Null before a context was made current.
    GfxFramebufferGLES* GetFramebuffer() const { return m_Current != nullptr ? m_Current->framebuffer : nullptr; }
    // The current context's default framebuffer; name 0 before a context
    // was made current.
    gl::Handle GetDefaultFBO() const;
    // Made again first when GL no longer knows it.
    gl::Handle GetDefaultVertexArray();
    // Every context but the current one invalidates the surface's cached
    // framebuffers when it next becomes current.
    void AddRenderSurfaceToDeferredFBOInvalidateList(RenderSurfaceBase* surface);

    gl::ContextHandle GetCurrentHandle() const { return m_CurrentHandle; }
    Instance* GetCurrent() const { return m_Current; }
    Instance* GetMaster() const { return m_Master; }

private:
    Instance* Register(ApiGLES& api, gl::ContextHandle handle);

    vector_map<gl::ContextHandle, Instance*> m_Instances;
    gl::ContextHandle m_CurrentHandle = gl::kNoContext;
    Instance* m_Current = nullptr;
    gl::ContextHandle m_MasterHandle = gl::kNoContext;
    Instance* m_Master = nullptr;
};
