// The player registers the audio manager's and the audio classes scenes
// hold with the others at start-up, so that the manager's slot is typed and
// loaded from the global managers file; a class a test or tool registered
// already is left alone.
#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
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
    // Scenes hold listeners; the base comes first.
    if (TypeManager::Get().FindTypeByPersistentTypeID(180) == nullptr)
        RegisterClass_AudioBehaviour();
    if (TypeManager::Get().FindTypeByPersistentTypeID(81) == nullptr)
        RegisterClass_AudioListener();
    if (TypeManager::Get().FindTypeByPersistentTypeID(11) == nullptr)
        RegisterClass_AudioManager();
    if (TypeManager::Get().FindTypeByPersistentTypeID(271) == nullptr)
        RegisterClass_SampleClip();
    if (TypeManager::Get().FindTypeByPersistentTypeID(83) == nullptr)
        RegisterClass_AudioClip();
    if (TypeManager::Get().FindTypeByPersistentTypeID(82) == nullptr)
        RegisterClass_AudioSource();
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
