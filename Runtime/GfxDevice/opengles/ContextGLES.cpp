#include "Runtime/GfxDevice/opengles/ContextGLES.h"

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace
{
ContextGLESHooks s_ContextHooks = {};
} // namespace

void SetContextGLESHooks(const ContextGLESHooks& hooks)
{
    s_ContextHooks = hooks;
}

const ContextGLESHooks& GetContextGLESHooks()
{
    return s_ContextHooks;
}

namespace ContextGLES
{
bool Create(int api)
{
    return s_ContextHooks.create != nullptr ? s_ContextHooks.create(api) : GetCurrentContextGLES() != gl::kNoContext;
}

bool IsValid()
{
    return s_ContextHooks.isValid == nullptr || s_ContextHooks.isValid();
}

void Destroy()
{
    if (s_ContextHooks.destroy != nullptr)
        s_ContextHooks.destroy();
}

bool HandleInvalidState(bool* recreated)
{
    if (recreated != nullptr)
        *recreated = false;
    return s_ContextHooks.handleInvalidState == nullptr || s_ContextHooks.handleInvalidState(recreated);
}

void Acquire()
{
    if (s_ContextHooks.acquire != nullptr)
        s_ContextHooks.acquire();
}

void Release()
{
    if (s_ContextHooks.release != nullptr)
        s_ContextHooks.release();
}

void Present()
{
    if (s_ContextHooks.present != nullptr)
        s_ContextHooks.present();
}

uint32_t GetBlitFramebuffer()
{
    return s_ContextHooks.getBlitFramebuffer != nullptr ? s_ContextHooks.getBlitFramebuffer() : 0;
}
} // namespace ContextGLES
