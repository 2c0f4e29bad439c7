#include "Runtime/Misc/PlayerGraphicsHooks.h"

namespace
{
PlayerGraphicsHooks s_Hooks = {};
}

void SetPlayerGraphicsHooks(const PlayerGraphicsHooks& hooks)
{
    s_Hooks = hooks;
}

const PlayerGraphicsHooks& GetPlayerGraphicsHooks()
{
    return s_Hooks;
}
