#include "Classes/VorlaSettings.h"

#include "Runtime/Misc/PlayerLoop.h"

extern "C" {
// The player settings are not read yet: their default, which pauses.
int VorlaGetAppBackgroundBehavior()
{
    return 0;
}

int VorlaGetTargetFPS()
{
    const int target = GetTargetFrameRate();
    return target >= 1 ? target : 30;
}
}
