// The running player on the built data folder holds the audio module: it is
// the registered audio interface, its three player-loop steps are filled, its
// three module-manager entries are listed, its classes carry its name, and
// the player's pause reaches the audio manager through it.
#include "Modules/Audio/AudioModule.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Does its checking inside the running player, in one callback, and keeps the results in `check`
// and `reached` for the test body to read once the run has returned.
class AudioModuleController : public playerscene::CountingController
{
public:
    ChildChecks check;
    // Set before the first check. A run that ended before frame 3 would have made no checks and so
    // have no failures; this flag tells it from a run that passed.
    bool reached = false;

protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 3)
            return;
        reached = true;
        IAudio* audio = GetIAudio();
        // A null interface fails here too, since dynamic_cast of null gives null. The return
        // matters because the lines further down call through `audio` without testing it.
        if (!check(dynamic_cast<AudioModule*>(audio) != nullptr, "the audio interface is the audio module"))
            return;
        check(gPlayerLoopCallbacks.FixedUpdate.AudioFixedUpdate != nullptr, "the fixed-step slot");
        check(gPlayerLoopCallbacks.PostLateUpdate.UpdateAudio != nullptr, "the frame-update slot");
        check(gPlayerLoopCallbacks.PostLateUpdate.UpdateVideoTextures != nullptr, "the video-texture slot");

        ModuleManager* modules = ModuleManager::Get();
        check(modules->GetRegisterInternalCallsCallbacks().IsRegistered(&RegisterModuleICalls_Audio),
              "the internal-call entry");
        check(modules->GetInitializeModuleCallbacks().IsRegistered(&InitializeModule_Audio), "the initialisation entry");
        check(modules->GetCleanupModuleCallbacks().IsRegistered(&CleanupModule_Audio), "the clean-up entry");

        for (const char* name : {"AudioManager", "AudioListener", "AudioSource", "AudioClip", "AudioBehaviour", "SampleClip",
                                 "BaseVideoTexture", "WebCamTexture"})
        {
            const Vorla::Type* type = TypeManager::Get().FindTypeByName(name, Vorla::Type::kCaseSensitive);
            // The module name is read only from a type that was found, so a missing class is
            // reported and the loop goes on to the next name.
            if (check(type != nullptr, std::string(name) + " is registered"))
                check(std::strcmp(type->GetModule(), "Audio") == 0,
                      std::string(name) + " belongs to " + type->GetModule());
        }

        check(!audio->IsAudioDisabled(), "audio is on");
        check(audio->GetNumDevices() == 1, "one output driver, got " + std::to_string(audio->GetNumDevices()));
        check(audio->GetDSPSampleRate() == 48000u, "48000 Hz, got " + std::to_string(audio->GetDSPSampleRate()));
        check(audio->IsFormatSupportedByPlatform("ogg") && !audio->IsFormatSupportedByPlatform("mp3"),
              "ogg is played, mp3 is not");

        AudioManager& manager = GetAudioManager();
        // Each state is read straight after the call that sets it, so the pause has to reach the
        // audio manager at once, not on a later frame. The player is set running again before the
        // callback returns.
        SetPlayerPause(kPlayerPaused);
        check(manager.GetApplicationPause(), "the player's pause pauses audio");
        SetPlayerPause(kPlayerRunning);
        check(!manager.GetApplicationPause(), "running again resumes audio");
    }
};
} // namespace

TEST(PlayerAudioModuleDeathTest, TheRunningPlayerHoldsTheAudioModule)
{
    auto run = [] {
        AudioModuleController* controller = new AudioModuleController();
        const int status = playerscene::RunBuiltPlayerHere(*controller, 4);
        // Must come before the failure count is read below, so that a run that stopped early ends
        // with 3 instead of 0.
        controller->check(controller->reached, "frame 3 was reached");
        return status == 0 && controller->check.failures == 0 ? 0 : 3;
    };
    // The death test runs the player in a child process, so its globals stay out of the test
    // process and the verdict comes back as the exit code.
    EXPECT_EXIT(std::exit(run()), ::testing::ExitedWithCode(0), "");
}
