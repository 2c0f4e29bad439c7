#pragma once
// Creates the kit's sounds for clips and shares one between all users of the
// same data, keeps sounds that are still opening until they are ready, starts
// the channels asked for meanwhile, and releases kit sounds once nothing
// refers to them and the kit has finished opening them. The audio manager
// owns the one sound manager while the kit runs. Main thread only, except
// LoadFMODSound.

#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class SampleClip;

// Stops the process with "Function %s may only be called from main thread!"
// when called on any other thread.
void __audio_mainthread_check_internal(const char* name);
#define AUDIO_MAINTHREAD_CHECK() __audio_mainthread_check_internal(__func__)

// Creates the kit sound of a new instance and stores the instance in `slot`;
// callable from the loading thread. Without `info` the range [offset,
// offset + length) of the file at `path` is read, preferably as a sound bank;
// a range the kit cannot address (beyond 32 bits) is refused. 0 on success,
// else the kit's result with the slot cleared.
FMOD_RESULT LoadFMODSound(SoundHandle::Instance** slot, const char* path, FMOD_MODE mode, SampleClip* clip,
                          uint64_t length, uint64_t offset, FMOD_CREATESOUNDEXINFO* info = nullptr);

// The sub-sound `index` of a created sound; null when it has none (the
// created sound itself is then the playable one).
FMOD::Sound* GetFMODSubSound(FMOD::Sound* sound, int index);

class SoundManager
{
public:
    // The clock and the pause of FlushDisposedSounds; tests drive both.
    struct FlushClock
    {
        double (*now)(void* userData) = nullptr;
        void (*sleep)(double seconds, void* userData) = nullptr;
        void* userData = nullptr;
    };
    // Without progress for this long, a flush gives up and leaves the rest
    // to later updates.
    static constexpr double kFlushStallSeconds = 5.0;

    explicit SoundManager(FMOD::System* system);
    // Waits for sounds still opening (up to the stall limit), then releases
    // every kit sound; handles see nothing afterwards. The kit must still run.
    ~SoundManager();

    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Unless `forceNew`, shares the first loaded instance of the same
    // resource, sub-sound and mode that does not keep one channel per
    // instance; else creates one. Empty when the kit sound cannot be created.
    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags,
                          SampleClip* clip, bool forceNew);
    // Takes over an instance made by LoadFMODSound.
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags,
                                   int subSoundIndex, int loadState);
    // A handle for a kit sound made elsewhere (streams, movies).
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    FMOD_RESULT CreateSoundInternal(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info, SoundHandle& handle,
                                    uint32_t flags, SampleClip* clip);

    void Update();
    void UpdateChannels();
    // Updates until every disposed instance is released, or until nothing
    // moved for kFlushStallSeconds (logged; later updates go on).
    void FlushDisposedSounds();
    void DisposeSound(SoundHandle::Instance* instance);

    void UnloadClip(SampleClip* clip);
    void RegisterModifiedClip(SampleClip* clip);
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();
    static void SetLoopPointsForClip(SampleClip* clip, FMOD::Sound* sound);

    // The kit's sound-creation memory scope; nothing to do.
    static FMOD_RESULT OnCreateSoundPushAllocation(void* owner);
    static FMOD_RESULT OnCreateSoundPopAllocation();

    void SetFlushClock(const FlushClock& clock);

    FMOD::System* GetFMODSystem() const { return m_System; }
    const List<ListNode<SoundHandle::Instance>>& GetLoadingInstances() const { return m_LoadingInstances; }
    const List<ListNode<SoundHandle::Instance>>& GetLoadedInstances() const { return m_LoadedInstances; }
    const List<ListNode<SoundHandle::Instance>>& GetDisposedInstances() const { return m_DisposedInstances; }

    // Every live channel instance; channel instances add and remove themselves.
    SoundChannelInstanceList m_Channels;
    // Clips whose loaded state was changed against their preload setting.
    List<ListNode<SampleClip>> m_ModifiedClips;

private:
    friend class SoundHandleInstance;
    void StartPendingChannels(SoundHandle::Instance& instance);
    void DestroyInstance(SoundHandle::Instance* instance);
    void AdvanceDisposed();
    // Updates until `done`, or until nothing moved for kFlushStallSeconds:
    // then logs how many of `waiting` are left, what they waited for and
    // what follows.
    void WaitUntil(bool (*done)(const SoundManager&), const List<ListNode<SoundHandle::Instance>>& waiting, const char* what,
                   const char* outcome);

    FMOD::System* m_System;
    List<ListNode<SoundHandle::Instance>> m_LoadingInstances;
    List<ListNode<SoundHandle::Instance>> m_LoadedInstances;
    List<ListNode<SoundHandle::Instance>> m_DisposedInstances;
    FlushClock m_FlushClock;
};

// The audio manager's sound manager (main thread only); null while the kit
// is not running.
SoundManager& GetSoundManager();
SoundManager* GetSoundManagerPtr();
