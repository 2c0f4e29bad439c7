/*
 * Switches the GL wrapper between contexts, keeping for each a framebuffer manager and a default
 * vertex array. MakeCurrent drives it: it activates the GL context, looks the handle up, registers
 * an instance for a new one and then resets the wrapper's cache. The first instance registered
 * becomes the master, which the engine handle stands for from then on. The other methods work on
 * the current instance or walk over all of them.
 */
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

GfxContextGLES::~GfxContextGLES()
{
    for (auto& entry : m_Instances)
    {
        VORLA_DELETE(entry.second->framebuffer, kMemGfxDevice);
        VORLA_DELETE(entry.second, kMemGfxDevice);
    }
}

GfxContextGLES::Instance* GfxContextGLES::Register(ApiGLES& api, gl::ContextHandle handle)
{
    Instance* instance = VORLA_NEW(Instance, kMemGfxDevice)();
    instance->handle = handle;
    instance->api = &api;
    instance->framebuffer = VORLA_NEW(GfxFramebufferGLES, kMemGfxDevice)(api, instance);
    if (GetGraphicsCapsGLES().hasVertexArrayObject)
    {
        instance->defaultVertexArray = api.CreateVertexArray();
        // GL makes the object at its first bind; until then the name is no
        // vertex array and would be made again at the next look-up.
        api.BindVertexArray(instance->defaultVertexArray);
    }
    m_Instances.insert_one(handle, instance);
    if (m_Master == nullptr)
    {
        m_Master = instance;
        m_MasterHandle = handle;
    }
    return instance;
}

GfxContextGLES::Instance* GfxContextGLES::MakeCurrent(ApiGLES& api, gl::ContextHandle handle)
{
    // While there is no master, the engine handle goes on to the look-up below and is registered
    // under the key 1, not under the native handle. Later calls take the early return with the
    // master.
    if (handle == kEngineContext)
    {
        api.ActivateContext(GetCurrentContextGLES());
        if (m_Master != nullptr)
        {
            m_CurrentHandle = m_MasterHandle;
            m_Current = m_Master;
            api.Invalidate(*this);
            return m_Master;
        }
    }
    else
        api.ActivateContext(handle);
    if (handle != m_CurrentHandle || m_Current == nullptr)
    {
        auto found = m_Instances.find(handle);
        m_Current = found != m_Instances.end() ? found->second : Register(api, handle);
        m_CurrentHandle = handle;
    }
    api.Invalidate(*this);
    return m_Current;
}

void GfxContextGLES::Invalidate(ApiGLES& api)
{
    for (auto& entry : m_Instances)
    {
        entry.second->framebuffer->Invalidate();
        api.BindVertexArray(entry.second->defaultVertexArray);
    }
    // The instances and the master stay. With the current one cleared, MakeCurrent looks the
    // handle up again even if it is the same as before.
    m_CurrentHandle = 0;
    m_Current = nullptr;
}

gl::Handle GfxContextGLES::GetDefaultFBO() const
{
    if (m_Current != nullptr)
        return m_Current->framebuffer->GetDefaultFBO();
    return gl::Handle{ 0, gl::kNoContext };
}

gl::Handle GfxContextGLES::GetDefaultVertexArray()
{
    if (m_Current == nullptr)
        return gl::Handle{ 0, gl::kNoContext };
    ApiGLES* api = m_Current->api;
    if (GetGraphicsCapsGLES().hasVertexArrayObject && api != nullptr && !api->IsVertexArray(m_Current->defaultVertexArray))
    {
        m_Current->defaultVertexArray = api->CreateVertexArray();
        api->BindVertexArray(m_Current->defaultVertexArray);
    }
    return m_Current->defaultVertexArray;
}

void GfxContextGLES::AddRenderSurfaceToDeferredFBOInvalidateList(RenderSurfaceBase* surface)
{
    // Framebuffer names belong to one context, so deleting another context's names here could hit
    // unrelated objects of this one.
    for (auto& entry : m_Instances)
        if (entry.second != m_Current)
            entry.second->framebuffer->AddRenderSurfaceToDeferredFBOInvalidateList(surface);
}
