#include "Modules/Audio/AudioModule.h"

#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Modules/Video/BaseVideoTexture.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"

namespace
{
AudioModule* s_AudioModule = nullptr;

void AudioFixedUpdateStep()
{
    if (IsWorldPlayingThisFrame())
        GetIAudio()->FixedUpdate();
}

void UpdateAudioStep()
{
    GetIAudio()->Update();
}

void UpdateVideoTexturesStep()
{
    if (NeedToPerformRendering() && IsGfxDevice() && GetPlayerGfxDevice().IsValidState())
        GetIAudio()->UpdateVideoTextures();
}

} // namespace

// The module's classes in its order; filters and mixers are no engine types
// yet and join this list as they come. The camera texture lives with the
// shell's capture, which names its own record.
void SetAudioClassesModuleName()
{
    for (Vorla::Type* type : {&TypeContainer<AudioManager>::rtti, &TypeContainer<AudioListener>::rtti,
                              &TypeContainer<AudioSource>::rtti, &TypeContainer<AudioClip>::rtti,
                              &TypeContainer<AudioBehaviour>::rtti, &TypeContainer<SampleClip>::rtti,
                              &TypeContainer<BaseVideoTexture>::rtti})
        type->module = "Audio";
}

void AudioModule::SetListenerPause(bool pause) { GetAudioManager().SetListenerPause(pause); }
void AudioModule::SetApplicationPause(bool pause) { GetAudioManager().SetApplicationPause(pause); }
void AudioModule::FixedUpdate() { GetAudioManager().FixedUpdate(); }

// The sound manager's frame work follows the manager's once sounds exist.
void AudioModule::Update()
{
    GetAudioManager().Update();
    if (SoundManager* sounds = GetSoundManagerPtr())
        sounds->Update();
}

// The playables' audio clock asks these every frame, also before the global
// managers exist: 0 then, as without a running kit.
uint64_t AudioModule::GetDSPClock()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetDSPClock() : 0;
}
uint32_t AudioModule::GetDSPSampleRate()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? static_cast<uint32_t>(manager->GetDSPSampleRate()) : 0;
}
uint32_t AudioModule::GetDSPBlockSize()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? static_cast<uint32_t>(manager->GetDSPBlockSize()) : 0;
}

void AudioModule::StopVideoTextures() { BaseVideoTexture::StopVideoTextures(); }
void AudioModule::UpdateVideoTextures() { BaseVideoTexture::UpdateVideoTextures(); }
void AudioModule::PauseVideoTextures() { BaseVideoTexture::PauseVideoTextures(); }
void AudioModule::SuspendVideoTextures() { BaseVideoTexture::SuspendVideoTextures(); }
void AudioModule::ResumeVideoTextures() { BaseVideoTexture::ResumeVideoTextures(); }

// A clip over a download; one the stream cannot start is destroyed at once.
AudioClip* AudioModule::CreateAudioClipFromWWW(IWWWStream* stream, const char* url, bool streamed, bool compressed,
                                               int type)
{
    AudioClip* clip = static_cast<AudioClip*>(
        Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    clip->EnableLegacyMode();
    clip->Reset();
    if (!clip->InitStream(stream, url, nullptr, streamed, compressed, type))
    {
        DestroySingleObject(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::IsFormatSupportedByPlatform(const char* extension)
{
    return extension != nullptr && AudioClip::IsFormatSupportedByPlatform(core::string(extension));
}

FMOD::DSP* AudioModule::GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) { return filter->GetOrCreateDSP(); }

AudioCustomFilter* AudioModule::CreateAudioCustomFilter(MonoBehaviour* behaviour)
{
    return VORLA_NEW(AudioCustomFilter, kMemAudio)(behaviour);
}

void AudioModule::DeleteAudioCustomFilter(AudioCustomFilter* filter)
{
    if (filter != nullptr)
        VORLA_DELETE(filter, kMemAudio);
}

FMOD::DSP* AudioModule::GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) { return filter->GetDSP(); }

void AudioModule::SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) { dsp->setBypass(bypass); }

void AudioModule::AudioManagerAwakeFromLoad(AwakeFromLoadMode mode) { GetAudioManager().AwakeFromLoad(mode); }

bool AudioModule::SetActiveOutputDriver(void* identity)
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->SetActiveOutputDriver(static_cast<const FMOD_GUID*>(identity));
}

void AudioModule::SetDefaultMicrophoneDriver(void* identity)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetDefaultMicrophoneDriver(static_cast<const FMOD_GUID*>(identity));
}

int AudioModule::GetNumDevices()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetNumDevices() : 0;
}

bool AudioModule::IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled();
}

void InitializeModule_Audio()
{
    if (s_AudioModule != nullptr)
        return;
    s_AudioModule = VORLA_NEW(AudioModule, kMemAudio)();
    SetIAudio(s_AudioModule);
    PlayerLoopCallbacks& loop = gPlayerLoopCallbacks;
    loop.FixedUpdate.AudioFixedUpdate = &AudioFixedUpdateStep;
    loop.PostLateUpdate.UpdateAudio = &UpdateAudioStep;
    loop.PostLateUpdate.UpdateVideoTextures = &UpdateVideoTexturesStep;
}

// The audio internal calls are registered with the engine's others.
void RegisterModuleICalls_Audio()
{
}

void CleanupAudioModule()
{
    if (s_AudioModule == nullptr)
        return;
    PlayerLoopCallbacks& loop = gPlayerLoopCallbacks;
    loop.FixedUpdate.AudioFixedUpdate = nullptr;
    loop.PostLateUpdate.UpdateAudio = nullptr;
    loop.PostLateUpdate.UpdateVideoTextures = nullptr;
    if (GetIAudio() == s_AudioModule)
        SetIAudio(nullptr);
    VORLA_DELETE(s_AudioModule, kMemAudio);
}

void CleanupModule_Audio()
{
    CleanupAudioModule();
}

void RegisterModule_Audio()
{
    SetAudioClassesModuleName();
    ModuleManager* manager = ModuleManager::Get();
    manager->GetRegisterInternalCallsCallbacks().Register(&RegisterModuleICalls_Audio);
    manager->GetInitializeModuleCallbacks().Register(&InitializeModule_Audio);
    manager->GetCleanupModuleCallbacks().Register(&CleanupModule_Audio);
}
