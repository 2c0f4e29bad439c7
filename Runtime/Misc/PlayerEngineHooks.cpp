#include "Runtime/Misc/PlayerEngineHooks.h"

namespace
{
PlayerEngineHooks s_Hooks = {};
}

void SetPlayerEngineHooks(const PlayerEngineHooks& hooks)
{
    s_Hooks = hooks;
}

const PlayerEngineHooks& GetPlayerEngineHooks()
{
    return s_Hooks;
}
