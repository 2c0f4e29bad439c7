/*
 * Keeps one process-wide copy of the hook table, all null until set.
 */
#include "Runtime/PreloadManager/LoadModuleHooks.h"

namespace
{
LoadModuleHooks s_Hooks = {};
}

void SetLoadModuleHooks(const LoadModuleHooks& hooks)
{
    s_Hooks = hooks;
}

const LoadModuleHooks& GetLoadModuleHooks()
{
    return s_Hooks;
}
