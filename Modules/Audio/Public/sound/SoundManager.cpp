/*
 * Creates kit sounds and takes each from opening to deletion by way of three lists. LoadFMODSound
 * makes an instance that is on no list, and IntegrateFMODSound puts it on the loading or the
 * loaded list. Update moves an opened sound on to the loaded list and a failed one to the disposed
 * list, from which AdvanceDisposed deletes it. An instance has a single m_ManagerNode, so the code
 * relies on a push to one list taking it off the one before. WaitUntil runs the same Update in a
 * loop, so flushing and shutdown take no other path than normal updates.
 */
#include "Modules/Audio/Public/sound/SoundManager.h"

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/SampleClip.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Word.h"

#include <chrono>
#include <cstdlib>

namespace
{
const char* const kSourceFile = "SoundManager";

// The kit's sound-bank type, suggested for clip data.
constexpr int kSoundTypeBank = 8;
// The kit reads files through 32-bit offsets and sizes.
constexpr uint64_t kKitFileLimit = uint64_t(1) << 32;
// Against the stall limit of 5 seconds this allows about 500 rounds without progress before a wait
// gives up.
constexpr double kFlushPollSeconds = 0.01;

// A steady clock, so that a change of the system time can neither fake nor hide a stall.
double SteadySeconds(void*)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ThreadSleep(double seconds, void*)
{
    Thread::Sleep(seconds);
}

// `path` must be printable text; LoadFMODSound formats names that are really handles as pointers
// first.
void LogCreationFailure(const char* path, const char* reason)
{
    ErrorString(Format("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", path, reason).c_str());
}

// Gives 0 when the instance has no parent clip or the clip is gone.
int ClipInstanceID(const SoundHandle::Instance& instance)
{
    const SampleClip* clip = instance.GetParentClip();
    return clip != nullptr ? clip->GetInstanceID() : 0;
}

// How far the instances on a list have come: changes whenever one of them is
// released or moves on.
struct ListProgress
{
    int count = 0;
    // The sum of the load states. It is compared together with the count because either alone can
    // miss a change: of four disposed instances in states 3, 1, 1 and 2 the first is deleted while
    // the others move to 2, 2 and 3, so the sum stays 7 but the count falls from 4 to 3.
    uint64_t states = 0;
    bool operator==(const ListProgress&) const = default;
};

ListProgress ProgressOf(List<ListNode<SoundHandle::Instance>>& list)
{
    ListProgress progress;
    for (ListNode<SoundHandle::Instance>& node : list)
    {
        ++progress.count;
        progress.states += static_cast<uint64_t>(node->m_LoadState);
    }
    return progress;
}
} // namespace

void __audio_mainthread_check_internal(const char* name)
{
    if (Thread::CurrentThreadIsMainThread())
        return;
    ErrorString(Format("Function %s may only be called from main thread!", name).c_str());
    // Ends the process rather than returning: the manager's lists have no lock, and going on from
    // another thread could corrupt them.
    std::abort();
}

FMOD::Sound* GetFMODSubSound(FMOD::Sound* sound, int index)
{
    if (sound == nullptr)
        return nullptr;
    int count = 0;
    if (VORLA_FMOD_CHECK(sound->getNumSubSounds(&count)) != FMOD_OK || count <= 0)
        return nullptr;
    FMOD::Sound* subSound = nullptr;
    // A failed lookup simply gives null, and IntegrateFMODSound then plays the created sound
    // itself. GetHandleFromFMODSound counts on this when it passes index -1.
    if (sound->getSubSound(index, &subSound) != FMOD_OK)
        return nullptr;
    return subSound;
}

// Touches none of the manager's lists, which is what lets it run on the loading thread. The
// instance it stores belongs to the caller until IntegrateFMODSound lists it.
FMOD_RESULT LoadFMODSound(SoundHandle::Instance** slot, const char* path, FMOD_MODE mode, SampleClip* clip,
                          uint64_t length, uint64_t offset, FMOD_CREATESOUNDEXINFO* info)
{
    if (slot == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *slot = nullptr;
    if (path == nullptr)
        path = "";

    // Zeroed because the kit takes a zero field as "not given".
    FMOD_CREATESOUNDEXINFO local = {};
    // Offset and length are each tested first, so their 64-bit sum cannot wrap. A range of 3 GiB
    // at offset 2 GiB passes both single tests but is refused for its sum of 5 GiB. After that the
    // casts below lose nothing. A caller's own `info` is used without this test.
    if (info == nullptr)
    {
        // A range the kit cannot address would be read from another place of
        // the file after truncation: refuse it.
        if (offset >= kKitFileLimit || length >= kKitFileLimit || offset + length > kKitFileLimit)
        {
            ErrorString(Format("Error: Cannot create FMOD::Sound instance for resource %s, (the range of %llu bytes at offset %llu lies beyond 4 GiB)",
                               path, static_cast<unsigned long long>(length), static_cast<unsigned long long>(offset))
                            .c_str());
            return FMOD_ERR_INVALID_PARAM;
        }
        local.cbsize = sizeof(local);
        local.length = static_cast<unsigned int>(length);
        local.fileoffset = static_cast<unsigned int>(offset);
        // Suggested for blocking opens only: there a wrong guess comes back from createSound at
        // once as FMOD_ERR_FORMAT and can be retried, while a non-blocking open reports such
        // errors later.
        if ((mode & FMOD_NONBLOCKING) == 0)
            local.suggestedsoundtype = kSoundTypeBank;
    }
    FMOD_CREATESOUNDEXINFO* used = info != nullptr ? info : &local;

    AudioManager* audio = GetAudioManagerPtr();
    FMOD::System* system = audio != nullptr ? audio->GetFMODSystem() : nullptr;
    if (system == nullptr)
    {
        LogCreationFailure(path, FMOD_ErrorString(FMOD_ERR_UNINITIALIZED));
        return FMOD_ERR_UNINITIALIZED;
    }

    SoundHandle::Instance* instance = VORLA_NEW(SoundHandle::Instance, kMemAudio)(mode, clip);
    *slot = instance;
    // A provisional state; IntegrateFMODSound overwrites it.
    instance->m_LoadState = (mode & FMOD_NONBLOCKING) != 0 ? SoundHandle::kLoadStateOpening : SoundHandle::kLoadStateSubSoundOpening;
    // Set before createSound so that the sound carries the pointer from its creation on. It points
    // into the instance, which therefore has to outlive the kit sound. This also overwrites the
    // `userdata` of a caller's `info`.
    used->userdata = &instance->m_UserData;

    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = system->createSound(path, mode, used, &sound);
    // One retry without the suggested type lets the kit detect the format itself. A caller's own
    // `info` is not second-guessed.
    if (result == FMOD_ERR_FORMAT && used == &local)
    {
        local.suggestedsoundtype = 0;
        result = system->createSound(path, mode, used, &sound);
    }
    if (result != FMOD_OK)
    {
        // Through the caller's file hooks the name is the hooks' own handle
        // (a download, say), not text to print.
        const bool opaqueName = used->useropen != nullptr && (mode & FMOD_OPENMEMORY) == 0;
        LogCreationFailure(opaqueName ? Format("%p", static_cast<const void*>(path)).c_str() : path, FMOD_ErrorString(result));
        // The slot already holds this instance, so it is cleared along with the delete; otherwise
        // the caller would be left with a dangling pointer.
        VORLA_DELETE(instance, kMemAudio);
        *slot = nullptr;
        return result;
    }
    // The created sound is kept as a possible container until the playable one is chosen.
    // IntegrateFMODSound chooses at once for blocking sounds; for the others this waits until the
    // kit has opened them.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return FMOD_OK;
}

// --- The manager ------------------------------------------------------------

SoundManager::SoundManager(FMOD::System* system) : m_System(system)
{
    m_FlushClock.now = &SteadySeconds;
    m_FlushClock.sleep = &ThreadSleep;
    GlobalCallbacks::Get().exitPlayModeAfterOnEnableInEditMode.Register(&OnExitPlayModeStatic);
}

SoundManager::~SoundManager()
{
    GlobalCallbacks::Get().exitPlayModeAfterOnEnableInEditMode.Unregister(&OnExitPlayModeStatic);
    // Sounds that finish opening here reach the loaded list and can then be disposed like the
    // rest.
    WaitUntil([](const SoundManager& m) { return m.m_LoadingInstances.empty(); }, m_LoadingInstances, "still opening at shutdown",
              "they are released unopened.");
    // The loop ends only because Dispose moves the instance from the loaded to the disposed list.
    while (!m_LoadedInstances.empty())
        m_LoadedInstances.front()->GetData()->Dispose();
    FlushDisposedSounds();
    // What never finished opening goes with the kit, and so does what the
    // flush's updates saw open after the wait gave up on it.
    for (List<ListNode<SoundHandle::Instance>>* list : {&m_LoadingInstances, &m_LoadedInstances, &m_DisposedInstances})
        while (!list->empty())
            DestroyInstance(list->front()->GetData());
    m_Channels.clear();
    m_ModifiedClips.clear();
}

// Only loaded instances are searched, so a second request made while the first sound is still
// opening gets an instance of its own. The clip is not part of the match: a shared instance keeps
// the parent clip it has.
SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags,
                                    SampleClip* clip, bool forceNew)
{
    AUDIO_MAINTHREAD_CHECK();
    if (!forceNew)
    {
        for (ListNode<SoundHandle::Instance>& node : m_LoadedInstances)
        {
            SoundHandle::Instance& instance = *node;
            if (instance.m_Resource == resource && instance.m_SubSoundIndex == subSoundIndex && instance.m_Mode == mode &&
                (instance.m_Flags & SoundHandle::kOneChannelPerInstance) == 0)
                return SoundHandle(&instance);
        }
    }
    SoundHandle::Instance* instance = nullptr;
    if (LoadFMODSound(&instance, resource.m_Source.c_str(), mode, clip, resource.m_Size, resource.m_Offset) != FMOD_OK)
        return SoundHandle();
    // The opening state is passed for blocking modes too; IntegrateFMODSound turns it into the
    // loaded state for them.
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandle::kLoadStateOpening);
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags,
                                             int subSoundIndex, int loadState)
{
    AUDIO_MAINTHREAD_CHECK();
    if (instance == nullptr)
        return SoundHandle();
    // With a container and a valid index, m_FSB keeps the container and m_Sound becomes the
    // sub-sound. Without a sub-sound the created sound moves from m_FSB to m_Sound, so that it is
    // never held in both fields.
    if (loadState == SoundHandle::kLoadStateOpening && (instance->m_Mode & FMOD_NONBLOCKING) == 0)
    {
        // Created blocking: the sound is open already.
        if (FMOD::Sound* subSound = GetFMODSubSound(instance->m_FSB, subSoundIndex))
            instance->m_Sound = subSound;
        else if (instance->m_FSB != nullptr)
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        loadState = SoundHandle::kLoadStateLoaded;
    }
    instance->m_Flags = flags;
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = loadState;
    instance->m_Resource = resource;
    // A sub-sound is a kit object of its own and does not have the user data given to its
    // container at creation. For sounds still opening m_Sound is null here and nothing is set.
    if (instance->m_Sound != nullptr)
        VORLA_FMOD_CHECK(instance->m_Sound->setUserData(&instance->m_UserData));
    if (loadState == SoundHandle::kLoadStateLoaded)
        m_LoadedInstances.push_back(instance->m_ManagerNode);
    else
        m_LoadingInstances.push_back(instance->m_ManagerNode);
    SetLoopPointsForClip(instance->GetParentClip(), instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound);
    return SoundHandle(instance);
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip)
{
    AUDIO_MAINTHREAD_CHECK();
    FMOD::Sound* sound = instance == nullptr ? nullptr : instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound == nullptr)
        return SoundHandle();
    for (ListNode<SoundHandle::Instance>& node : m_LoadedInstances)
        if (node->m_Sound == sound)
            return SoundHandle(node.GetData());
    // Puts the fields back as LoadFMODSound leaves them, so that IntegrateFMODSound can make its
    // choice afresh even if m_Sound had been set.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    if (clip != nullptr)
        instance->SetParentClip(clip);
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateOpening);
}

FMOD_RESULT SoundManager::CreateSoundInternal(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info, SoundHandle& handle,
                                              uint32_t flags, SampleClip* clip)
{
    AUDIO_MAINTHREAD_CHECK();
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result = LoadFMODSound(&instance, name, mode, clip, 0, 0, info);
    if (result != FMOD_OK)
    {
        // The caller's handle is emptied on failure as well, which drops whatever it referred to
        // before.
        handle = SoundHandle();
        return result;
    }
    // The created sound is taken as the playable one without looking for sub-sounds, and goes
    // straight to the loaded list whatever the mode.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    handle = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoaded);
    return FMOD_OK;
}

void SoundManager::Update()
{
    AUDIO_MAINTHREAD_CHECK();
    UpdateChannels();
    // The walk has to survive the loss of its current node, since both outcomes below move the
    // instance to another list.
    SafeIterator<ListNode<SoundHandle::Instance>> walk(m_LoadingInstances);
    while (ListNode<SoundHandle::Instance>* node = walk.Next())
    {
        SoundHandle::Instance* instance = node->GetData();
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded)
        {
            // Needs m_Sound, so it runs only once the loaded state is reached.
            StartPendingChannels(*instance);
            m_LoadedInstances.push_back(instance->m_ManagerNode);
        }
        else if (instance->m_LoadState == SoundHandle::kLoadStateFailed)
            DisposeSound(instance);
    }
    // Runs after the loading walk, so a sound that failed in this update is deleted in the same
    // one.
    AdvanceDisposed();
}

void SoundManager::UpdateChannels()
{
    AUDIO_MAINTHREAD_CHECK();
    SafeIterator<ListNode<SoundChannelInstance>> walk(m_Channels);
    while (ListNode<SoundChannelInstance>* node = walk.Next())
    {
        SoundChannelInstance* channel = node->GetData();
        channel->Update();
    }
}

void SoundManager::StartPendingChannels(SoundHandle::Instance& instance)
{
    SafeIterator<ListNode<SoundChannelInstance>> walk(instance.m_PendingChannels);
    while (ListNode<SoundChannelInstance>* node = walk.Next())
    {
        SoundChannelInstance* channel = node->GetData();
        FMOD::Channel* kitChannel = nullptr;
        // Started paused, so that nothing is heard before the buffered settings are applied.
        const FMOD_RESULT result = m_System->playSound(FMOD_CHANNEL_FREE, instance.m_Sound, true, &kitChannel);
        if (result == FMOD_OK && kitChannel != nullptr)
        {
            // Applies everything buffered, then volume, pitch and pause.
            channel->SetFMODChannel(kitChannel);
            channel->m_PendingNode.RemoveFromList();
        }
        else if (result == FMOD_ERR_CHANNEL_ALLOC)
            WarningStringObject("Ran out of virtual channels. Sound will not be played.", ClipInstanceID(instance));
        else if (result == FMOD_ERR_NOTREADY)
            WarningString(Format("Streaming system overload -- deferring playback. FMOD Error: %s", FMOD_ErrorString(result)).c_str());
        else
            ErrorString(Format("Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result)).c_str());
    }
}

// A sound still opening is only polled, because releasing it now would make the kit block until
// the open ends. One that goes from state 2 to 3 in this pass is deleted in the next.
void SoundManager::AdvanceDisposed()
{
    SafeIterator<ListNode<SoundHandle::Instance>> walk(m_DisposedInstances);
    while (ListNode<SoundHandle::Instance>* node = walk.Next())
    {
        SoundHandle::Instance* instance = node->GetData();
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded || instance->m_LoadState == SoundHandle::kLoadStateFailed)
            DestroyInstance(instance);
        else
            instance->UpdateLoadState();
    }
}

// The destructor takes the instance off its list; the clean-up loops in ~SoundManager end because
// of that.
void SoundManager::DestroyInstance(SoundHandle::Instance* instance)
{
    VORLA_DELETE(instance, kMemAudio);
}

// Only queues the instance; channels and handles are dealt with by the instance's own Dispose. A
// second call does nothing, thanks to m_Disposed.
void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    AUDIO_MAINTHREAD_CHECK();
    if (instance == nullptr || instance->m_Disposed)
        return;
    m_DisposedInstances.push_back(instance->m_ManagerNode);
    instance->m_Disposed = true;
}

// Progress is an instance released or a load state moving on. Giving up
// loses nothing: what is left stays listed for later updates.
void SoundManager::WaitUntil(bool (*done)(const SoundManager&), const List<ListNode<SoundHandle::Instance>>& waiting,
                             const char* what, const char* outcome)
{
    ListProgress disposed = ProgressOf(m_DisposedInstances), loading = ProgressOf(m_LoadingInstances);
    double lastProgressAt = m_FlushClock.now(m_FlushClock.userData);
    while (!done(*this))
    {
        Update();
        m_System->update();
        // Tested again straight after the update, so that a finished wait does not sleep once
        // more.
        if (done(*this))
            break;
        // Both lists are watched whichever one is waited for, so a sound that moves on in the
        // other list also restarts the time limit. With progress at 0 and at 4.9 seconds, the wait
        // gives up no earlier than 9.9.
        const ListProgress disposedNow = ProgressOf(m_DisposedInstances), loadingNow = ProgressOf(m_LoadingInstances);
        const double time = m_FlushClock.now(m_FlushClock.userData);
        if (disposedNow != disposed || loadingNow != loading)
        {
            disposed = disposedNow;
            loading = loadingNow;
            lastProgressAt = time;
        }
        else if (time - lastProgressAt >= kFlushStallSeconds)
        {
            ErrorString(Format("%d sound(s) %s made no progress for %.0f seconds; %s",
                               waiting.size(), what, kFlushStallSeconds, outcome)
                            .c_str());
            return;
        }
        m_FlushClock.sleep(kFlushPollSeconds, m_FlushClock.userData);
    }
}

void SoundManager::FlushDisposedSounds()
{
    AUDIO_MAINTHREAD_CHECK();
    WaitUntil([](const SoundManager& m) { return m.m_DisposedInstances.empty(); }, m_DisposedInstances, "waiting for release",
              "later updates release them.");
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    AUDIO_MAINTHREAD_CHECK();
    if (clip == nullptr)
        return;
    for (List<ListNode<SoundHandle::Instance>>* list : {&m_LoadingInstances, &m_LoadedInstances})
    {
        SafeIterator<ListNode<SoundHandle::Instance>> walk(*list);
        while (ListNode<SoundHandle::Instance>* node = walk.Next())
        {
            SoundHandle::Instance* instance = node->GetData();
            // An instance that has a parent must belong to this clip. One without a live parent is
            // matched by its resource instead. An instance of another clip stays, even if it reads
            // the same data.
            const SampleClip* parent = instance->GetParentClip();
            if (parent == clip || (parent == nullptr && instance->m_Resource == clip->GetResource()))
                instance->Dispose();
        }
    }
    // Blocks the main thread until all disposed sounds are gone, not just this clip's, or until
    // the stall limit is reached.
    FlushDisposedSounds();
    // OnExitPlayMode then no longer visits this clip.
    clip->m_ModifiedClipNode.RemoveFromList();
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    AUDIO_MAINTHREAD_CHECK();
    // A clip has one node for this list, so registering it again moves it to the front instead of
    // listing it twice.
    if (clip != nullptr)
        m_ModifiedClips.push_front(clip->m_ModifiedClipNode);
}

void SoundManager::OnExitPlayMode()
{
    AUDIO_MAINTHREAD_CHECK();
    SafeIterator<ListNode<SampleClip>> walk(m_ModifiedClips);
    while (ListNode<SampleClip>* node = walk.Next())
    {
        SampleClip* clip = node->GetData();
        // Brings the clip back to its preload setting: preloaded ones are loaded again, the others
        // unloaded.
        if (clip->m_PreloadAudioData)
        {
            if (AudioClip* audioClip = dynamic_pptr_cast<AudioClip>(clip))
                audioClip->Reload();
        }
        else
            clip->UnloadAudioData();
    }
}

void SoundManager::OnExitPlayModeStatic()
{
    if (SoundManager* manager = GetSoundManagerPtr())
        manager->OnExitPlayMode();
}

// Applies only to clips whose compression format is 7. Both ends are shifted by the same 2112
// samples: 2 seconds at 44100 Hz give a start of 2112 and an end of 88200 + 2112 = 90312.
void SoundManager::SetLoopPointsForClip(SampleClip* clip, FMOD::Sound* sound)
{
    if (clip == nullptr || sound == nullptr || clip->GetCompressionFormat() != 7)
        return;
    const unsigned int start = 2112;
    const unsigned int end = static_cast<unsigned int>(clip->m_Length * static_cast<float>(clip->m_Frequency) + 2112.0f);
    VORLA_FMOD_CHECK(sound->setLoopPoints(start, FMOD_TIMEUNIT_PCM, end, FMOD_TIMEUNIT_PCM));
}

FMOD_RESULT SoundManager::OnCreateSoundPushAllocation(void*)
{
    return FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT SoundManager::OnCreateSoundPopAllocation()
{
    return FMOD_OK;
}

// A null function falls back to the real clock or sleep, so WaitUntil can call both without a
// test.
void SoundManager::SetFlushClock(const FlushClock& clock)
{
    m_FlushClock.now = clock.now != nullptr ? clock.now : &SteadySeconds;
    m_FlushClock.sleep = clock.sleep != nullptr ? clock.sleep : &ThreadSleep;
    m_FlushClock.userData = clock.userData;
}

SoundManager& GetSoundManager()
{
    AUDIO_MAINTHREAD_CHECK();
    // Dereferences without a test, so the kit must be running; code that may run outside that time
    // uses GetSoundManagerPtr and checks for null, as OnExitPlayModeStatic does.
    return *GetAudioManager().GetSoundManager();
}

SoundManager* GetSoundManagerPtr()
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr ? audio->GetSoundManager() : nullptr;
}
