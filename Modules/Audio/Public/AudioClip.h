#pragma once
// The stored audio clip: the serialized fields, loading of the kit sound on
// the loading thread for clips that preload, and the sound's creation.
// Main thread only, except AwakeFromLoadThreaded.

#include "Modules/Audio/Public/SampleClip.h"
#include "Runtime/Core/String.h"

class AudioClip : public SampleClip
{
    VORLA_DECLARE_OBJECT(AudioClip, SampleClip)
    VORLA_DECLARE_SERIALIZE_OBJECT(AudioClip)
public:
    // Clips fed by download streams, movies or script readers; none here yet,
    // so the pointer stays null.
    struct LegacyData;

    void AwakeFromLoadThreaded() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // Cleanup, then a new sound; true when it refers to an instance.
    bool LoadSound();
    SoundHandle CreateSound();
    void Cleanup();
    // Leaves the modified-clip list and, for a stored clip, reads it again
    // from disk (running the awake steps again).
    void Reload();

    // The kit sound type of a file extension, compared whole and without
    // case; FMOD_SOUND_TYPE_UNKNOWN for any other.
    static FMOD_SOUND_TYPE GetFormatFromExtension(const core::string& extension);
    // Known and not MPEG.
    static bool IsFormatSupportedByPlatform(const core::string& extension);

    LegacyData* GetLegacyData() const { return m_LegacyData; }

private:
    LegacyData* m_LegacyData = nullptr;
    // Made on the loading thread, handed to the sound manager on the main one.
    SoundHandle::Instance* m_ThreadedLoadInstance = nullptr;
};

void RegisterClass_AudioClip();
