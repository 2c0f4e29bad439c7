#include "Modules/Audio/Public/AudioClip.h"

#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/Core/Modules/IWWWStream.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The awake mode's bit for objects read (and AwakeFromLoadThreaded run) by the loader.
constexpr int kDidLoadThreaded = 2;
} // namespace

AudioClip::AudioClip(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

AudioClip::~AudioClip()
{
    if (m_LegacyData != nullptr && m_LegacyData->downloadStream != nullptr)
        m_LegacyData->downloadStream->Release();
    VORLA_DELETE(m_LegacyData, kMemAudio);
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // No object references: only the resource is visited.
        transfer.Transfer(m_Resource, "m_Resource");
    }
    else
    {
        transfer.Transfer(m_LoadType, "m_LoadType");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
        transfer.Transfer(m_Ambisonic, "m_Ambisonic");
        transfer.Align();
        transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
        transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
        transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
        transfer.Transfer(m_Legacy3D, "m_Legacy3D");
        transfer.Align();
        transfer.Transfer(m_Resource, "m_Resource");
        transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
        transfer.Align();
    }
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

// Loading thread: creates the kit sound of a preloading clip so that the main
// thread only integrates it. A failure leaves no instance, so the first play
// tries again on the main thread.
void AudioClip::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    if (IsAudioDisabledForClips())
        return;
    if (m_PreloadAudioData && m_LoadType != kStreaming && !m_Resource.m_Source.empty())
        LoadFMODSound(&m_ThreadedLoadInstance, m_Resource.m_Source.c_str(), CalculateFMODMode(), this,
                      m_Resource.m_Size, m_Resource.m_Offset);
}

// The sound made on the loading thread goes to the sound manager, which
// finishes opening it (or is freed when there is no manager).
void AudioClip::IntegrateThreadedLoadInstance()
{
    SoundHandle::Instance* instance = m_ThreadedLoadInstance;
    m_ThreadedLoadInstance = nullptr;
    if (SoundManager* manager = GetSoundManagerPtr())
        m_Sound = manager->IntegrateFMODSound(instance, m_Resource, CalculateFlags(), m_SubsoundIndex,
                                              SoundHandleShared::kLoadStateOpening);
    else
        VORLA_DELETE(instance, kMemAudio);
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsAudioDisabledForClips())
        return;
    if ((mode & kDidLoadThreaded) != 0 && m_ThreadedLoadInstance != nullptr)
    {
        IntegrateThreadedLoadInstance();
        return;
    }
    if ((mode & kDidLoadThreaded) == 0 && m_PreloadAudioData && m_LoadType != kStreaming)
        LoadSound();
}

// A clip that dies between its loading step and its awake step still holds
// the sound made on the loading thread: hand it to the sound manager so the
// clip's unloading releases it once the kit has opened it.
void AudioClip::MainThreadCleanup()
{
    if (m_ThreadedLoadInstance != nullptr && !IsAudioDisabledForClips())
        IntegrateThreadedLoadInstance();
    Super::MainThreadCleanup();
    // After the sound is gone: the kit reads the download until then.
    if (m_LegacyData != nullptr && m_LegacyData->downloadStream != nullptr)
    {
        m_LegacyData->downloadStream->Release();
        m_LegacyData->downloadStream = nullptr;
    }
}

bool AudioClip::LoadSound()
{
    if (IsAudioDisabledForClips())
        return false;
    AUDIO_MAINTHREAD_CHECK();
    Cleanup();
    m_Sound = CreateSound();
    return m_Sound.IsValid();
}

SoundHandle AudioClip::CreateSound()
{
    if (IsAudioDisabledForClips())
        return SoundHandle();
    if (m_LegacyData != nullptr && (m_LegacyData->externalSource || m_LegacyData->scriptCreated))
        return CreateLegacySound();
    LoadBaseSound();
    return m_Sound;
}

void AudioClip::Cleanup()
{
    ReleaseSound();
}

void AudioClip::Reload()
{
    m_ModifiedClipNode.RemoveFromList();
    if (IsPersistent())
        GetPersistentManager().ReloadFromDisk(this);
}

FMOD_SOUND_TYPE AudioClip::GetFormatFromExtension(const core::string& extension)
{
    struct Entry
    {
        const char* extension;
        FMOD_SOUND_TYPE type;
    };
    static const Entry kTypes[] = {
        {"ogg", FMOD_SOUND_TYPE_OGGVORBIS}, {"mp2", FMOD_SOUND_TYPE_MPEG}, {"mp3", FMOD_SOUND_TYPE_MPEG},
        {"wav", FMOD_SOUND_TYPE_WAV},       {"it", FMOD_SOUND_TYPE_IT},    {"xm", FMOD_SOUND_TYPE_XM},
        {"s3m", FMOD_SOUND_TYPE_S3M},       {"mod", FMOD_SOUND_TYPE_MOD},
    };
    const core::string lower = ToLower(extension);
    for (const Entry& entry : kTypes)
        if (lower == entry.extension)
            return entry.type;
    return FMOD_SOUND_TYPE_UNKNOWN;
}

bool AudioClip::IsFormatSupportedByPlatform(const core::string& extension)
{
    const FMOD_SOUND_TYPE type = GetFormatFromExtension(extension);
    return type != FMOD_SOUND_TYPE_UNKNOWN && type != FMOD_SOUND_TYPE_MPEG;
}

VORLA_IMPLEMENT_REGISTER_CLASS(AudioClip, 83, "", kNoClassCallbacks)
