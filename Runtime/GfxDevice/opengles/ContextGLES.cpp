/*
 * Forwards context work to hooks installed by the shell. A null hook means nothing to do, except
 * in Create, where an already current context is accepted instead. SetContextGLESHooks therefore
 * has to run before Create if the shell's own context is to be used. One blit quad is shared by
 * the whole process: Create blanks it, GetBlitFramebuffer initializes it and Destroy frees it.
 */
#include "Runtime/GfxDevice/opengles/ContextGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BlitFramebufferGLES.h"
#include "Runtime/Misc/SystemInfo.h"

namespace
{
ContextGLESHooks s_ContextHooks = {};
BlitFramebufferDrawQuad s_Blit;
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
    const bool created =
        s_ContextHooks.create != nullptr ? s_ContextHooks.create(api) : GetCurrentContextGLES() != gl::kNoContext;
    // Blanked without any GL delete, so names kept from an earlier context are not deleted in this
    // one.
    s_Blit = BlitFramebufferDrawQuad{};
    return created;
}

// The shell's contexts are never lost, so they are always valid and never
// need recreating.
bool IsValid()
{
    return true;
}

void Destroy()
{
    // Must come before the destroy hook, because GL objects can be deleted only while their
    // context still exists.
    if (s_Blit.program != 0)
        gles::UninitializeBlitFramebuffer(s_Blit);
    if (s_ContextHooks.destroy != nullptr)
        s_ContextHooks.destroy();
}

bool HandleInvalidState(bool* recreated)
{
    if (recreated != nullptr)
        *recreated = false;
    return true;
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

BlitFramebufferDrawQuad& GetBlitFramebuffer()
{
    // Colour space 1 is linear.
    const bool toSRGB = GetActiveColorSpace() == 1 && GetGraphicsCaps().hasSRGBReadWrite;
    gles::InitializeBlitFramebuffer(s_Blit, kBlitFramebufferAlphaOpaque,
                                    toSRGB ? kBlitFramebufferLinearToSRGB : kBlitFramebufferColorSpaceNone);
    return s_Blit;
}
} // namespace ContextGLES
