#include "Modules/Audio/Public/SampleClip.h"

#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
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
    ReleaseSound();
    m_ModifiedClipNode.RemoveFromList();
    // Kit sounds that outlive the clip find no parent.
    if (m_WeakPtrSharedData != nullptr)
    {
        m_WeakPtrSharedData->Clear();
        m_WeakPtrSharedData->Release();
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
    if ((CalculateFMODMode() & FMOD_CREATESTREAM) != 0)
        flags |= SoundHandleShared::kOneChannelPerInstance;
    if (m_IsTrackerFormat && m_LoadType == kCompressedInMemory)
        flags |= SoundHandleShared::kOneChannelPerInstance;
    return flags;
}

int SampleClip::GetLoadState() const
{
    return 0;
}

void SampleClip::LoadBaseSound()
{
}

bool SampleClip::LoadAudioData()
{
    return true;
}

bool SampleClip::UnloadAudioData()
{
    return true;
}

void SampleClip::ReleaseIfEqual(const SoundHandle&)
{
}

void SampleClip::ReleaseSound()
{
}

VORLA_IMPLEMENT_REGISTER_CLASS(SampleClip, 271, "", kNoClassCallbacks)
