#pragma once
// One sound asset: its format, how its data loads (decoded, compressed in
// memory or streamed), where the encoded data lies in a resource file, and
// the handle of the kit sound made from it. Main thread only.

#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/WeakPtr.h"

#include <cstdint>

class SoundChannel;

class SampleClip : public NamedObject
{
    VORLA_DECLARE_OBJECT(SampleClip, NamedObject)
    VORLA_DECLARE_SERIALIZE_OBJECT(SampleClip)
public:
    enum LoadType
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2,
    };

    void MainThreadCleanup() override;

    // The load state of the sound's instance (SoundHandleShared::LoadState), 0 without one.
    virtual int GetLoadState() const;

    // Both return true; with audio disabled they do nothing.
    bool LoadAudioData();
    bool UnloadAudioData();

    // A channel of the clip's sound, loading the sound first when there is
    // none; a non-zero start time delays it to that tick of the audio clock.
    // Empty when no channel could be made.
    SoundChannel AllocateChannel(bool paused, uint64_t startTime);

    FMOD_MODE CalculateFMODMode() const;
    uint32_t CalculateFlags() const;
    int GetCompressionFormat() const { return m_CompressionFormat; }
    const StreamedResource& GetResource() const { return m_Resource; }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }

    // Drops the clip's handle when it refers to the same instance (a used-up
    // stream), so the next play makes a fresh one.
    void ReleaseIfEqual(const SoundHandle& handle);

    // Gets the shared sound of the resource; nothing without a resource path.
    void LoadBaseSound();

    // The record kit sounds keep to find the clip; cleared when it dies.
    WeakPtr<SampleClip>::SharedData* GetWeakPtrSharedData() const { return m_WeakPtrSharedData; }

    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    bool m_Ambisonic = false;
    float m_Length = 0.0f;
    int m_LoadType = kDecompressOnLoad;
    int m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int m_CompressionFormat = 0;

    // Membership of the sound manager's list of clips whose loaded state was
    // changed at run time against their preload setting.
    ListNode<SampleClip> m_ModifiedClipNode{this};

protected:
    // Releases the sound and unloads the clip's instances from the sound
    // manager; nothing while audio is off.
    void ReleaseSound();

    SoundHandle m_Sound;

private:
    WeakPtr<SampleClip>::SharedData* m_WeakPtrSharedData = nullptr;
};

// True when audio operations must do nothing: no audio manager, or audio disabled.
bool IsAudioDisabledForClips();

void RegisterClass_SampleClip();
