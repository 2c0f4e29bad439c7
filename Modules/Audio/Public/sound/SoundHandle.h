#pragma once
// Counted references to the kit's sounds. One SoundHandle::Instance exists per
// kit sound; handles point at its shared record, which outlives the instance:
// once the instance is disposed the record points at nothing, and a handle to
// it behaves like an empty one (load state 0, no channel). Handles may be
// copied and dropped on any thread (the counts are atomic); everything else
// here is main-thread only.

#include "Modules/Audio/Public/sound/SoundUserDataGeneric.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/WeakPtr.h"

#include <cstdint>

class SampleClip;
class SoundChannel;
class SoundChannelInstance;

typedef List<ListNode<SoundChannelInstance>> SoundChannelInstanceList;

struct SoundHandleShared
{
    enum LoadState
    {
        kLoadStateNone = 0,
        // The created sound is still opening (non-blocking creation).
        kLoadStateOpening = 1,
        // The chosen sub-sound is still opening.
        kLoadStateSubSoundOpening = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };
    enum Flags : uint32_t
    {
        // Every channel gets an instance of its own (streams).
        kOneChannelPerInstance = 1u << 0,
    };
};

class SoundHandleInstance;

// What a handle shows of its instance; answers as for no instance when the
// handle is empty or its instance was disposed.
class SoundHandleAPI : public SoundHandleShared
{
public:
    typedef WeakPtr<SoundHandleInstance>::SharedData SharedData;

    LoadState GetLoadState() const;
    // The playable kit sound; null until known.
    FMOD::Sound* GetSound() const;
    FMOD_MODE GetMode() const;
    uint32_t GetFlags() const;
    int GetSubSoundIndex() const;
    // Empty for sounds not read from a resource.
    const StreamedResource& GetResource() const;

protected:
    SharedData* m_Data = nullptr;
};

class SoundHandle : public SoundHandleAPI
{
public:
    typedef SoundHandleInstance Instance;

    SoundHandle() = default;
    // A new reference to the instance (none for null).
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    Instance* GetInstance() const;
    bool IsValid() const { return GetInstance() != nullptr; }
    // Same instance (two empty handles are equal).
    bool operator==(const SoundHandle& other) const { return GetInstance() == other.GetInstance(); }

    const SoundHandleAPI* operator->() const { return this; }

    // A channel on the handle's sound; may move this handle to a new
    // instance of the same resource (one channel per instance). Empty when
    // no channel can be made.
    SoundChannel CreateChannel(bool paused);
    // Drops the reference; the handle becomes empty.
    void Release();
    // Makes the parent clip drop its handle when it is this one.
    void UnbindFromSampleClip();

    SharedData* GetSharedData() const { return m_Data; }
};

// One kit sound and the channels made from it. Created by LoadFMODSound (on
// any thread); belongs to the sound manager once integrated.
class SoundHandleInstance : public SoundHandleShared
{
public:
    SoundHandleInstance(FMOD_MODE mode, SampleClip* clip);
    // Stops the channels still listed, releases the kit sound, leaves all lists.
    ~SoundHandleInstance();

    SoundHandleInstance(const SoundHandleInstance&) = delete;
    SoundHandleInstance& operator=(const SoundHandleInstance&) = delete;

    // Reassigns `handle` when the instance needs a new one (one channel per
    // instance).
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    // Moves on from states 1 and 2 when the kit has opened the sound.
    void UpdateLoadState();
    // Stops the channels, detaches the handles, queues the instance for release.
    void Dispose();
    // Queues a loaded or failed instance for release once no handle is left.
    void ReleaseIfNotReferenced();

    SampleClip* GetParentClip() const { return m_ParentClip.Get(); }
    const WeakPtr<SampleClip>& GetParentClipWeakPtr() const { return m_ParentClip; }
    void SetParentClip(SampleClip* clip);

    // Membership of the manager's loading, loaded or disposed list.
    ListNode<SoundHandleInstance> m_ManagerNode{this};
    SoundUserDataGeneric m_UserData;
    int32_t m_SubSoundIndex = -1;
    SoundChannelInstanceList m_Channels;
    // The sound as created (a container with sub-sounds); null once the
    // playable sound is the created sound itself.
    FMOD::Sound* m_FSB = nullptr;
    FMOD::Sound* m_Sound = nullptr;
    int32_t m_LoadState = kLoadStateNone;
    FMOD_MODE m_Mode = 0;
    uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    // Channels waiting for the sound to finish loading.
    SoundChannelInstanceList m_PendingChannels;
    bool m_Disposed = false;
    // The handles' record; the instance holds one reference itself.
    SoundHandleAPI::SharedData* m_HandleData = nullptr;

private:
    WeakPtr<SampleClip> m_ParentClip;
};

template<>
inline const char* SoundUserDataGeneric::GetUserDataString<SoundHandleInstance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
}

// The instance's parent clip, null when there is none or it is gone.
SampleClip* GetParentSampleClipFromInstance(SoundHandle::Instance* instance);
