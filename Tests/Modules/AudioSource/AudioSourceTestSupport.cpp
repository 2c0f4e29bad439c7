/*
 * Builds the scene the source tests run in and tears it down again. Class registration is chained
 * through a process-wide hook and happens once, while manager, clip and game objects are made anew
 * for each test. Time comes from s_Now alone: the kit reads it through TestClock, and Frame()
 * moves it before the manager updates, so playback depends on the number of frames and not on real
 * time.
 */
#include "Tests/Modules/AudioSource/AudioSourceTestSupport.h"

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Modules/Audio/AudioSceneTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
void (*s_OtherClasses)() = nullptr;

void RegisterAudioClasses()
{
    // The hook that was installed earlier still gets its turn, ahead of the audio classes; null
    // means there was none.
    if (s_OtherClasses != nullptr)
        s_OtherClasses();
    RegisterClass_AudioManager();
    RegisterClass_SampleClip();
    RegisterClass_AudioClip();
    RegisterClass_AudioBehaviour();
    RegisterClass_AudioListener();
    RegisterClass_AudioSource();
}

double s_Now = 0.0;
double TestClock(void*)
{
    return s_Now;
}

// The 0.5 s tone every scene plays.
const ToneBank& GetToneBank()
{
    // Packed on first use and shared by later scenes, so the folder and the tone are made once per
    // process. A failed pack is reported once, in the test that asked first.
    static const ToneBank bank = [] {
        ToneBank made;
        std::string error;
        EXPECT_TRUE(PackToneBank(MakeTestFolder("audio-source"), 0.5, made, error)) << error;
        return made;
    }();
    return bank;
}
} // namespace

void EnsureAudioSourceTestClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    // The old hook must be saved before the slot is overwritten: in the other order s_OtherClasses
    // would hold RegisterAudioClasses itself, which would then call itself without end.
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

void AudioSourceSceneTest::SetUp()
{
    EnsureAudioSourceTestClasses();
    EnsurePhysicsTestManagers();
    InitializeModule_Physics();
    FileSystem::Start();
    // s_Now outlives a test, so it goes back to zero before the new manager starts on this clock.
    s_Now = 0.0;
    SetAudioHeadlessClock(&TestClock, nullptr);
    AudioManager* manager = NewPlayerTestObject<AudioManager>();
    StartAudioManagerInSlot(*manager);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    m_Manager = manager->GetInstanceID();

    AudioClip* clip = NewPlayerTestObject<AudioClip>();
    FillClipFromToneBank(*clip, GetToneBank());
    m_Clip = clip->GetInstanceID();
    SetIsWorldPlaying(false);
}

void AudioSourceSceneTest::TearDown()
{
    // A test may have destroyed an object already; its ID then finds nothing and is skipped.
    for (int id : m_Objects)
        if (GameObject* go = static_cast<GameObject*>(InstanceIDToObject(id)))
            DestroyObjectHighLevel(go);
    m_Objects.clear();
    // The kit's end notifications of stopped channels arrive with its update.
    Frame();
    // Clip and manager go after the frame above, because Frame() dereferences the manager and the
    // ended channels are still being reported there.
    if (Object* clip = InstanceIDToObject(m_Clip))
        DestroySingleObject(clip);
    if (Object* manager = InstanceIDToObject(m_Manager))
        DestroySingleObject(manager);
    SetManagerPtrInContext(kAudioManager, nullptr);
    SetAudioHeadlessClock(nullptr, nullptr);
    SetIsWorldPlaying(false);
    FileSystem::Shutdown();
}

AudioManager& AudioSourceSceneTest::Manager() const
{
    return *static_cast<AudioManager*>(InstanceIDToObject(m_Manager));
}

AudioClip& AudioSourceSceneTest::Clip() const
{
    return *static_cast<AudioClip*>(InstanceIDToObject(m_Clip));
}

AudioSource& AudioSourceSceneTest::Source(int id) const
{
    return *static_cast<AudioSource*>(InstanceIDToObject(id));
}

void AudioSourceSceneTest::Frame()
{
    // Sixty calls make one second, so the 0.5 s tone spans about thirty frames.
    s_Now += 1.0 / 60.0;
    Manager().Update();
}
