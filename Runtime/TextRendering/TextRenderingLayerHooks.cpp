// Installs the text-rendering classes into the player's class registration at
// start-up, after the classes registered before them, and adds the script
// Font's internal calls to the runtime's registrations.
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/TextRendering/FontBindings.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

void InstallTextRenderingLayerHooks(void*);

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterTextRenderingClasses()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    TextRendering::RegisterClass_Font();
    TextRenderingPrivate::RegisterClass_TextMesh();
}

// After the order-0 installers, whose class registration it extends.
RegisterRuntimeInitializeAndCleanup s_TextRenderingHooksRegistration(&InstallTextRenderingLayerHooks, nullptr, 1);
} // namespace

void InstallTextRenderingLayerHooks(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    if (startup.registerMoreClasses != &RegisterTextRenderingClasses)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterTextRenderingClasses;
    SetPlayerStartupHooks(startup);
    AddInternalCallRegistration(&RegisterFontBindings);
}
