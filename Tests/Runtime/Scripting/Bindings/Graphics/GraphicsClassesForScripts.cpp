// The scripting environment registers the object classes of the libraries'
// start-up steps; the rendering classes come with the player's graphics
// stage, which these tests have not. They join the other classes here.

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/Player.h"

namespace
{
void (*s_OtherClasses)() = nullptr;

void RegisterRenderingClasses()
{
    if (s_OtherClasses != nullptr)
        s_OtherClasses();
    if (TypeManager::Get().FindTypeByPersistentTypeID(78) == nullptr)
        RegisterClass_TagManager();
    if (GetPlayerStartupHooks().registerGraphicsClasses != nullptr)
        GetPlayerStartupHooks().registerGraphicsClasses();
}

struct Install
{
    Install()
    {
        PlayerStartupHooks startup = GetPlayerStartupHooks();
        s_OtherClasses = startup.registerMoreClasses;
        startup.registerMoreClasses = &RegisterRenderingClasses;
        SetPlayerStartupHooks(startup);
    }
} s_Install;
} // namespace
