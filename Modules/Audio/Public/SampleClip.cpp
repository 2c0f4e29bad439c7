/*
 * Turns a clip's settings into a kit sound and hands out channels that play it. CalculateFMODMode
 * and CalculateFlags derive the creation options, LoadBaseSound passes them to the sound manager
 * and keeps the result in m_Sound, and AllocateChannel makes channels from that handle.
 * LoadAudioData and UnloadAudioData change the loaded state at run time and tell the sound manager
 * when the result goes against the preload setting. Loading, unloading and playing do nothing
 * while audio is off. MainThreadCleanup gives the sound back and cuts the weak record through
 * which kit sounds find the clip.
 */
#include "Modules/Audio/Public/SampleClip.h"

#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
const char kSourceFile[] = "SampleClip";
}

bool IsAudioDisabledForClips()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled();
}

SampleClip::SampleClip(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_WeakPtrSharedData(WeakPtr<SampleClip>::CreateSharedData(kMemAudio, this))
{
}

SampleClip::~SampleClip()
{
    // Still set only when MainThreadCleanup has not run, because that method nulls the pointer
    // after releasing the record.
    if (m_WeakPtrSharedData != nullptr)
    {
        m_WeakPtrSharedData->Clear();
        m_WeakPtrSharedData->Release();
    }
}

// Only the name: the fields are the stored clip's (AudioClip).
template<class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(SampleClip)

void SampleClip::MainThreadCleanup()
{
    // The sound goes first, while the clip is still whole, because ReleaseSound hands `this` to
    // the sound manager.
    ReleaseSound();
    m_ModifiedClipNode.RemoveFromList();
    // Kit sounds that outlive the clip find no parent.
    if (m_WeakPtrSharedData != nullptr)
    {
        m_WeakPtrSharedData->Clear();
        m_WeakPtrSharedData->Release();
        // Nulled so that the destructor does not release the same record a second time.
        m_WeakPtrSharedData = nullptr;
    }
    Super::MainThreadCleanup();
}

FMOD_MODE SampleClip::CalculateFMODMode() const
{
    FMOD_MODE mode;
    if (m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8)
        mode = FMOD_LOOP_NORMAL | FMOD_3D | FMOD_HARDWARE;
    else
        mode = FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE;

    // This branch never adds FMOD_NONBLOCKING, so a tracker clip loads blocking even when
    // background loading is set; it only logs the error.
    if (m_IsTrackerFormat)
    {
        mode |= FMOD_ACCURATETIME;
        if (m_LoadInBackground)
            ErrorStringObject("At present background loading of tracked music files is not supported and will "
                              "therefore block the system. Consider changing the load type of the AudioClip such "
                              "that it is loaded when the scene is initialized.",
                              GetInstanceID());
    }
    else if (m_LoadInBackground)
    {
        mode |= FMOD_NONBLOCKING;
    }

    // Short streams are cheaper kept compressed in memory; many-channel
    // compressed data is too big to keep and is streamed.
    int loadType = m_LoadType;
    // A stereo clip of 0.4 s set to streaming becomes compressed in memory, while one of exactly
    // 0.5 s stays a stream. A 6-channel clip set to compressed in memory becomes a stream unless
    // its compression format is 0. m_LoadType itself is not changed.
    if (m_Channels < 3)
    {
        if (loadType == kStreaming && m_Length < 0.5f)
            loadType = kCompressedInMemory;
    }
    else if (loadType == kCompressedInMemory && m_CompressionFormat != 0)
    {
        loadType = kStreaming;
    }

    switch (loadType)
    {
    case kStreaming: mode |= FMOD_CREATESTREAM; break;
    case kCompressedInMemory: mode |= FMOD_CREATECOMPRESSEDSAMPLE; break;
    case kDecompressOnLoad: mode |= FMOD_CREATESAMPLE; break;
    default: break;
    }
    return mode;
}

uint32_t SampleClip::CalculateFlags() const
{
    uint32_t flags = 0;
    // Tests the computed mode, not m_LoadType, so a clip that was switched to or from streaming
    // above gets the flag that fits how it is really opened.
    if ((CalculateFMODMode() & FMOD_CREATESTREAM) != 0)
        flags |= SoundHandleShared::kOneChannelPerInstance;
    if (m_IsTrackerFormat && m_LoadType == kCompressedInMemory)
        flags |= SoundHandleShared::kOneChannelPerInstance;
    return flags;
}

int SampleClip::GetLoadState() const
{
    if (IsAudioDisabledForClips())
        return SoundHandleShared::kLoadStateNone;
    return m_Sound->GetLoadState();
}

void SampleClip::LoadBaseSound()
{
    // On these early returns m_Sound keeps whatever it held before, so callers must still check
    // the handle.
    if (IsAudioDisabledForClips() || m_Resource.m_Source.empty())
        return;
    SoundManager* manager = GetSoundManagerPtr();
    if (manager == nullptr)
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, CalculateFMODMode(), CalculateFlags(), this, false);
}

bool SampleClip::LoadAudioData()
{
    if (IsAudioDisabledForClips())
        return true;
    AUDIO_MAINTHREAD_CHECK();
    LoadBaseSound();
    SoundManager* manager = GetSoundManagerPtr();
    // Only a clip not meant to be preloaded counts as modified by loading it; UnloadAudioData does
    // the reverse.
    if (!m_PreloadAudioData && manager != nullptr)
        manager->RegisterModifiedClip(this);
    return true;
}

bool SampleClip::UnloadAudioData()
{
    if (IsAudioDisabledForClips())
        return true;
    AUDIO_MAINTHREAD_CHECK();
    if (m_Sound.IsValid())
    {
        const SoundHandleShared::LoadState state = m_Sound->GetLoadState();
        // A failed load counts as finished here, so unloading it gives no warning. The unload goes
        // ahead in either case.
        if (state != SoundHandleShared::kLoadStateLoaded && state != SoundHandleShared::kLoadStateFailed)
            WarningStringObject("Dynamically unloading a sound that hasn't finished loading yet. If you see this "
                                "message a lot, some scripts may be doing too many dynamic load/unload operations "
                                "which will negatively affect performance.",
                                GetInstanceID());
    }
    SoundManager* manager = GetSoundManagerPtr();
    if (manager == nullptr)
        return true;
    manager->UnloadClip(this);
    if (m_PreloadAudioData)
        manager->RegisterModifiedClip(this);
    return true;
}

SoundChannel SampleClip::AllocateChannel(bool paused, uint64_t startTime)
{
    if (IsAudioDisabledForClips())
        return SoundChannel();
    AUDIO_MAINTHREAD_CHECK();
    if (!m_Sound.IsValid())
        LoadBaseSound();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // The kit takes the 64-bit clock tick as two 32-bit halves: 0x100000002 is passed as high 1
    // and low 2. Zero means no delay is set.
    if (channel.IsValid() && startTime != 0)
        VORLA_FMOD_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned int>(startTime >> 32),
                                           static_cast<unsigned int>(startTime & 0xFFFFFFFFu)));
    return channel;
}

void SampleClip::ReleaseIfEqual(const SoundHandle& handle)
{
    // The comparison protects a newer sound: when the clip has loaded another instance since, a
    // call with the old handle leaves it alone.
    if (m_Sound.IsValid() && m_Sound == handle)
        m_Sound.Release();
}

void SampleClip::ReleaseSound()
{
    if (IsAudioDisabledForClips())
        return;
    m_Sound.Release();
    SoundManager* manager = GetSoundManagerPtr();
    if (!m_Resource.m_Source.empty() && manager != nullptr)
        manager->UnloadClip(this);
}

VORLA_IMPLEMENT_REGISTER_CLASS(SampleClip, 271, "", kNoClassCallbacks)
