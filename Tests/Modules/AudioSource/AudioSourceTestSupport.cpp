#include "Tests/Modules/AudioSource/AudioSourceTestSupport.h"

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

namespace
{
void (*s_OtherClasses)() = nullptr;

void RegisterAudioClasses()
{
    if (s_OtherClasses != nullptr)
        s_OtherClasses();
    RegisterClass_AudioManager();
    RegisterClass_SampleClip();
    RegisterClass_AudioClip();
    RegisterClass_AudioBehaviour();
    RegisterClass_AudioListener();
    RegisterClass_AudioSource();
}
} // namespace

void EnsureAudioSourceTestClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    s_OtherClasses = g_RegisterMorePlayerTestClasses;
    g_RegisterMorePlayerTestClasses = &RegisterAudioClasses;
    EnsurePhysicsTestClasses();
}

AudioSource* NewBareAudioSource()
{
    EnsureAudioSourceTestClasses();
    return NewPlayerTestObject<AudioSource>();
}

std::string RunAudioSourceReference(const std::string& arguments)
{
    int status = 0;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR +
                                           "/Tests/Modules/AudioSource/audio_source_reference.py " + arguments,
                                       &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}
