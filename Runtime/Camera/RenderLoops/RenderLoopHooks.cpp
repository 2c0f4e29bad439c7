/*
 * Holds one process-wide hook table, all null until set; setting replaces every member.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopHooks.h"

namespace
{
RenderLoopHooks s_Hooks = {};
}

void SetRenderLoopHooks(const RenderLoopHooks& hooks)
{
    s_Hooks = hooks;
}

const RenderLoopHooks& GetRenderLoopHooks()
{
    return s_Hooks;
}
