/*
 * Routes main-display surface queries and rebuild requests through two replaceable function
 * pointers.
 */
#include "Classes/UI/DisplaySurface.h"

namespace
{
const VorlaDisplaySurfaceBase* NoSurface()
{
    return nullptr;
}

void NoRecreate(RenderingSurfaceParams) {}

MainDisplayHooks s_Hooks = {NoSurface, NoRecreate};
} // namespace

void SetMainDisplayHooks(const MainDisplayHooks& hooks)
{
    // A null member falls back to the default here, so the calls below need no null check.
    s_Hooks.surface = hooks.surface ? hooks.surface : NoSurface;
    s_Hooks.recreateSurface = hooks.recreateSurface ? hooks.recreateSurface : NoRecreate;
}

const VorlaDisplaySurfaceBase* MainDisplaySurface()
{
    return s_Hooks.surface();
}

void MainDisplayRecreateSurface(RenderingSurfaceParams params)
{
    s_Hooks.recreateSurface(params);
}
