#include "Runtime/Misc/PlayerDisplayManager.h"

namespace
{
PlayerDisplayManager s_DefaultDisplays;
PlayerDisplayManager* s_Displays = &s_DefaultDisplays;
} // namespace

void SetPlayerDisplayManager(PlayerDisplayManager* manager)
{
    s_Displays = manager != nullptr ? manager : &s_DefaultDisplays;
}

PlayerDisplayManager& GetPlayerDisplayManager()
{
    return *s_Displays;
}
