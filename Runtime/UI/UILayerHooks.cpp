// Installs the canvas classes into the player's class registration at
// start-up, after the classes registered before them.
#include "Runtime/Misc/Player.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

void InstallUILayerHooks(void*);

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterCanvasClasses()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    UI::RegisterClass_Canvas();
    UI::RegisterClass_CanvasRenderer();
    UI::RegisterClass_CanvasGroup();
}

// After the order-0 installers, whose class registration it extends.
RegisterRuntimeInitializeAndCleanup s_UIHooksRegistration(&InstallUILayerHooks, nullptr, 1);
} // namespace

void InstallUILayerHooks(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    if (startup.registerMoreClasses != &RegisterCanvasClasses)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterCanvasClasses;
    SetPlayerStartupHooks(startup);
}
