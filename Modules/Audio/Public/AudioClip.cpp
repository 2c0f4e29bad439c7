#include "Modules/Audio/Public/AudioClip.h"

#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

AudioClip::AudioClip(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

AudioClip::~AudioClip()
{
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

void AudioClip::AwakeFromLoadThreaded()
{
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
}

bool AudioClip::LoadSound()
{
    return false;
}

SoundHandle AudioClip::CreateSound()
{
    return SoundHandle();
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

int AudioClip::GetFormatFromExtension(const core::string& extension)
{
    struct Entry
    {
        const char* extension;
        int type;
    };
    static const Entry kTypes[] = {
        {"ogg", kClipSoundTypeOGGVORBIS}, {"mp2", kClipSoundTypeMPEG}, {"mp3", kClipSoundTypeMPEG},
        {"wav", kClipSoundTypeWAV},       {"it", kClipSoundTypeIT},    {"xm", kClipSoundTypeXM},
        {"s3m", kClipSoundTypeS3M},       {"mod", kClipSoundTypeMOD},
    };
    const core::string lower = ToLower(extension);
    for (const Entry& entry : kTypes)
        if (lower == entry.extension)
            return entry.type;
    return kClipSoundTypeNone;
}

bool AudioClip::IsFormatSupportedByPlatform(const core::string& extension)
{
    const int type = GetFormatFromExtension(extension);
    return type != kClipSoundTypeNone && type != kClipSoundTypeMPEG;
}

VORLA_IMPLEMENT_REGISTER_CLASS(AudioClip, 83, "", kNoClassCallbacks)
