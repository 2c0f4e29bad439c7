/*
 * Brings up the engine's type system once per process and gives each audio test its own manager to
 * start and stop. Static registrations fill a list before main, the first EnsureAudioTestClasses
 * call drains it, and StartTestAudioManager makes that call itself. Every start needs a matching
 * stop, because the manager slot, the headless clock and the file system are process-wide.
 */
#include "Tests/Modules/Audio/AudioTestSupport.h"

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <cstdlib>
#include <vector>

namespace
{
// A function-local static, so registrations in other source files can append during static
// initialisation, whatever order the files initialise in.
std::vector<void (*)()>& ExtraClasses()
{
    static std::vector<void (*)()> classes;
    return classes;
}
} // namespace

AudioTestClassRegistration::AudioTestClassRegistration(void (*registerClass)())
{
    ExtraClasses().push_back(registerClass);
}

void EnsureAudioTestClasses()
{
    // The static's initialiser runs once. A class added to the list after that is never
    // registered.
    static const bool ready = [] {
        // OpenAL Soft finds no backend of this name, so opening a device
        // fails whatever the machine has.
        setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        RegisterAllClasses();
        RegisterClass_AudioManager();
        RegisterClass_SampleClip();
        RegisterClass_AudioClip();
        for (void (*registerClass)() : ExtraClasses())
            registerClass();
        TypeManager::Get().InitializeAllTypes();
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        if (!IsBatchDeleteInitialized())
            InitializeBatchDelete();
        return true;
    }();
    (void)ready;
}

AudioManager* StartTestAudioManager(double (*clock)(void*))
{
    EnsureAudioTestClasses();
    FileSystem::Start();
    SetAudioHeadlessClock(clock, nullptr);
    AudioManager* audio = static_cast<AudioManager*>(
        Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    audio->Reset();
    SetManagerPtrInContext(kAudioManager, audio);
    return audio;
}

void StopTestAudioManager(AudioManager* audio, const std::vector<int>& clipIDs)
{
    // A clip that is already gone gives a null pointer here and is skipped.
    for (int id : clipIDs)
        if (Object* clip = Object::IDToPointer(id))
            DestroySingleObject(clip);
    // The manager goes while the clock and the file system it was started on are still up.
    DestroySingleObject(audio);
    SetManagerPtrInContext(kAudioManager, nullptr);
    SetAudioHeadlessClock(nullptr, nullptr);
    FileSystem::Shutdown();
}
