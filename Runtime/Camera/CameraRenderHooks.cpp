/*
 * Holds the single hook table, all null until one is set.
 */
#include "Runtime/Camera/CameraRenderHooks.h"

namespace
{
CameraRenderHooks s_Hooks = {};
}

void SetCameraRenderHooks(const CameraRenderHooks& hooks)
{
    s_Hooks = hooks;
}

const CameraRenderHooks& GetCameraRenderHooks()
{
    return s_Hooks;
}
