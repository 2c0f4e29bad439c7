// The player registers the audio manager's and audio behaviour's classes
// with the others at start-up, so that the manager's slot is typed and loaded
// from the global managers file; a class a test or tool registered already is
// left alone.
#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

void InstallAudioClasses(void*);

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterAudioClassesAtStartup()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    if (TypeManager::Get().FindTypeByPersistentTypeID(11) == nullptr)
        RegisterClass_AudioManager();
    if (TypeManager::Get().FindTypeByPersistentTypeID(180) == nullptr)
        RegisterClass_AudioBehaviour();
}

RegisterRuntimeInitializeAndCleanup s_AudioClassesRegistration(&InstallAudioClasses, nullptr, 0);
} // namespace

void InstallAudioClasses(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    if (startup.registerMoreClasses == &RegisterAudioClassesAtStartup)
        return;
    s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterAudioClassesAtStartup;
    SetPlayerStartupHooks(startup);
}
