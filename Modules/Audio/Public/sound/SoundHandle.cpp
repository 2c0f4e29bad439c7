/*
 * Keeps sounds alive by counting the handles to them, and makes the channels that play them. A
 * handle points to a shared record and the record to the instance; the getters fall back to
 * neutral values when either is missing. The instance holds one reference itself, so a count of 1
 * means that no handle is left and a finished sound goes to the manager for disposal.
 * UpdateLoadState moves the loading forward, and CreateChannel either starts the sound paused and
 * attaches it or parks the channel as pending.
 */
#include "Modules/Audio/Public/sound/SoundHandle.h"

#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/SampleClip.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char* const kSourceFile = "SoundHandle";

// Null covers two cases alike: a handle that never had a sound, and one whose instance has cleared
// the record.
SoundHandle::Instance* InstanceOf(const SoundHandleAPI::SharedData* data)
{
    return data != nullptr ? data->Get() : nullptr;
}

int ClipInstanceID(const SoundHandle::Instance& instance)
{
    const SampleClip* clip = instance.GetParentClip();
    return clip != nullptr ? clip->GetInstanceID() : 0;
}

// Stops every channel made from the instance; a channel that was never
// attached is gone on return.
void StopChannels(SoundHandle::Instance& instance)
{
    // Waiting channels are only unlinked here. CreateChannel puts them in m_Channels as well, so
    // the second loop stops them.
    while (!instance.m_PendingChannels.empty())
        instance.m_PendingChannels.front()->RemoveFromList();
    while (!instance.m_Channels.empty())
    {
        ListNode<SoundChannelInstance>* node = instance.m_Channels.front();
        // Unlinked before the stop for two reasons: an attached channel may outlive Stop until its
        // end notification, which would keep this loop from ending, and an unattached one is
        // deleted by Stop together with its node.
        node->RemoveFromList();
        node->GetData()->Stop();
    }
}
}

// --- What a handle shows ----------------------------------------------------

SoundHandleShared::LoadState SoundHandleAPI::GetLoadState() const
{
    const SoundHandle::Instance* instance = InstanceOf(m_Data);
    return instance != nullptr ? static_cast<LoadState>(instance->m_LoadState) : kLoadStateNone;
}

FMOD::Sound* SoundHandleAPI::GetSound() const
{
    const SoundHandle::Instance* instance = InstanceOf(m_Data);
    return instance != nullptr ? instance->m_Sound : nullptr;
}

FMOD_MODE SoundHandleAPI::GetMode() const
{
    const SoundHandle::Instance* instance = InstanceOf(m_Data);
    return instance != nullptr ? instance->m_Mode : 0;
}

uint32_t SoundHandleAPI::GetFlags() const
{
    const SoundHandle::Instance* instance = InstanceOf(m_Data);
    return instance != nullptr ? instance->m_Flags : 0;
}

int SoundHandleAPI::GetSubSoundIndex() const
{
    const SoundHandle::Instance* instance = InstanceOf(m_Data);
    // The fallback is -1 because 0 is a valid sub-sound index.
    return instance != nullptr ? instance->m_SubSoundIndex : -1;
}

const StreamedResource& SoundHandleAPI::GetResource() const
{
    // The getter returns a reference, so the fallback has to outlive the call.
    static const StreamedResource empty;
    const SoundHandle::Instance* instance = InstanceOf(m_Data);
    return instance != nullptr ? instance->m_Resource : empty;
}

// --- Handles ----------------------------------------------------------------

SoundHandle::SoundHandle(Instance* instance)
{
    // An instance that was disposed has no record any more, and the handle then stays empty.
    if (instance != nullptr && instance->m_HandleData != nullptr)
    {
        m_Data = instance->m_HandleData;
        m_Data->AddRef();
    }
}

SoundHandle::SoundHandle(const SoundHandle& other) : SoundHandleAPI()
{
    m_Data = other.m_Data;
    if (m_Data != nullptr)
        m_Data->AddRef();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    if (other.m_Data != nullptr)
        other.m_Data->AddRef();
    Release();
    m_Data = other.m_Data;
    return *this;
}

SoundHandle::~SoundHandle()
{
    Release();
}

SoundHandle::Instance* SoundHandle::GetInstance() const
{
    return InstanceOf(m_Data);
}

// With one handle left the count is 2, the instance's own and this one. Releasing it leaves 1, and
// ReleaseIfNotReferenced takes that as the sign to dispose of the sound. The member is nulled
// first, so a nested call on this handle finds nothing to release.
void SoundHandle::Release()
{
    SharedData* data = m_Data;
    m_Data = nullptr;
    if (data == nullptr)
        return;
    // The instance holds a reference of its own, so the record outlives this
    // release while the instance is there.
    Instance* instance = data->Get();
    data->Release();
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    AUDIO_MAINTHREAD_CHECK();
    Instance* instance = GetInstance();
    if (instance == nullptr)
        return SoundChannel();
    // The handle is passed by reference and may come back bound to another instance, when this one
    // already has its single channel.
    return instance->CreateChannel(*this, paused);
}

void SoundHandle::UnbindFromSampleClip()
{
    const Instance* instance = GetInstance();
    if (instance == nullptr)
        return;
    // The instance holds its clip weakly, so the clip may be gone already; there is then nothing
    // to unbind.
    if (SampleClip* clip = instance->GetParentClip())
        clip->ReleaseIfEqual(*this);
}

// --- Instances --------------------------------------------------------------

SoundHandleInstance::SoundHandleInstance(FMOD_MODE mode, SampleClip* clip) : m_Mode(mode)
{
    m_UserData.Set(this);
    // The count this creates is the instance's own, the 1 that ReleaseIfNotReferenced compares
    // with.
    m_HandleData = WeakPtr<SoundHandleInstance>::CreateSharedData(kMemAudio, this);
    SetParentClip(clip);
}

SoundHandleInstance::~SoundHandleInstance()
{
    // Handles see nothing from here on, so the channels stopped below cannot
    // queue this instance again as they drop their handles.
    if (m_HandleData != nullptr)
    {
        m_HandleData->Clear();
        m_HandleData->Release();
        m_HandleData = nullptr;
    }
    // The channels go before the sound they play. Of the two pointers below just one is released:
    // the container when there is one, else the sound itself.
    StopChannels(*this);
    // The container releases its sub-sounds with it.
    if (m_FSB != nullptr)
        VORLA_FMOD_CHECK(m_FSB->release());
    else if (m_Sound != nullptr)
        VORLA_FMOD_CHECK(m_Sound->release());
    m_FSB = m_Sound = nullptr;
    m_ManagerNode.RemoveFromList();
}

void SoundHandleInstance::SetParentClip(SampleClip* clip)
{
    m_ParentClip = WeakPtr<SampleClip>(clip != nullptr ? clip->GetWeakPtrSharedData() : nullptr);
}

// An empty result means nothing will play: the sound failed to load, was disposed or was refused
// by the kit. Otherwise the channel is attached or pending, and its setters work the same way in
// both cases.
SoundChannel SoundHandleInstance::CreateChannel(SoundHandle& handle, bool paused)
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_LoadState == kLoadStateFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        ErrorString("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SoundManager& manager = GetSoundManager();

    // Such a sound cannot be shared between channels, so a second one gets its own instance with
    // the same resource, sub-sound, mode, flags and clip.
    if ((m_Flags & kOneChannelPerInstance) != 0 && !m_Channels.empty())
    {
        SoundHandle fresh = manager.GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, GetParentClip(), true);
        SoundHandle::Instance* instance = fresh.GetInstance();
        if (instance == nullptr)
            return SoundChannel();
        if (instance->m_LoadState == kLoadStateFailed)
        {
            manager.DisposeSound(instance);
            return SoundChannel();
        }
        // Rebinds the caller's handle to the instance that will play. This comes after the failure
        // checks, so a failed attempt leaves the handle on the old sound, which its own channel's
        // handle still keeps alive.
        handle = fresh;
        if (instance->m_LoadState == kLoadStateLoaded)
            return instance->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        // The pending list holds channels waiting for the sound, while m_Channels lets
        // StopChannels reach them before they are attached.
        instance->m_PendingChannels.push_back(channel->m_PendingNode);
        instance->m_Channels.push_back(channel->m_ChannelNode);
        return channel;
    }

    SoundChannel channel = SoundChannel::Create(handle, paused);
    if (m_LoadState != kLoadStateLoaded)
    {
        // Its parameters are buffered until the sound is ready.
        m_PendingChannels.push_back(channel->m_PendingNode);
        m_Channels.push_back(channel->m_ChannelNode);
        return channel;
    }

    FMOD::Channel* kitChannel = nullptr;
    // Started paused so that SetFMODChannel can apply the buffered values before anything is
    // heard; it then sends the pause state the caller asked for.
    const FMOD_RESULT result = manager.GetFMODSystem()->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &kitChannel);
    if (result == FMOD_OK && kitChannel != nullptr)
    {
        channel->SetFMODChannel(kitChannel);
        m_Channels.push_back(channel->m_ChannelNode);
        return channel;
    }
    // A busy streaming system is no failure: the channel stays valid and pending, with its
    // parameters buffered.
    if (result == FMOD_ERR_NOTREADY)
    {
        WarningString(Format("Streaming system overload -- deferring playback. FMOD Error: %s", FMOD_ErrorString(result)).c_str());
        m_PendingChannels.push_back(channel->m_PendingNode);
        m_Channels.push_back(channel->m_ChannelNode);
        return channel;
    }
    if (result == FMOD_ERR_CHANNEL_ALLOC)
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", ClipInstanceID(*this));
    else
        ErrorString(Format("Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result)).c_str());
    // Never attached: stopping it frees it at once.
    channel->Stop();
    return SoundChannel();
}

// Advances by at most one state per call: from opening to sub-sound opening to loaded, or straight
// from opening to loaded when the container yields no sub-sound. In other states it does nothing.
// A query that fails leaves the state alone, so the next call asks again.
void SoundHandleInstance::UpdateLoadState()
{
    AUDIO_MAINTHREAD_CHECK();
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    if (m_LoadState == kLoadStateOpening && m_FSB != nullptr)
    {
        if (m_FSB->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            if (FMOD::Sound* subSound = GetFMODSubSound(m_FSB, m_SubSoundIndex))
            {
                // Both pointers are kept: the sub-sound is what plays, the container is what the
                // destructor releases.
                m_Sound = subSound;
                m_LoadState = kLoadStateSubSoundOpening;
            }
            else
            {
                // The opened sound is itself the one to play. Clearing m_FSB leaves a single
                // owner, so the destructor releases it once.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                m_LoadState = kLoadStateLoaded;
            }
        }
    }
    else if (m_LoadState == kLoadStateSubSoundOpening && m_Sound != nullptr)
    {
        if (m_Sound->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            VORLA_FMOD_CHECK(m_Sound->setUserData(&m_UserData));
            m_LoadState = kLoadStateLoaded;
        }
    }
    else
        return;
    // Reached from both opening states, so an error in the container or in the sub-sound ends the
    // loading for good.
    if (state == FMOD_OPENSTATE_ERROR)
        m_LoadState = kLoadStateFailed;
}

// Ends the sound although handles may still exist; they read as empty from then on. With the
// record gone, ReleaseIfNotReferenced returns at its first test.
void SoundHandleInstance::Dispose()
{
    AUDIO_MAINTHREAD_CHECK();
    StopChannels(*this);
    if (m_HandleData != nullptr)
    {
        m_HandleData->Clear();
        m_HandleData->Release();
        m_HandleData = nullptr;
    }
    GetSoundManager().DisposeSound(this);
}

void SoundHandleInstance::ReleaseIfNotReferenced()
{
    if (m_HandleData == nullptr || m_HandleData->GetRefCount() != 1)
        return;
    // A sound still opening is left alone even without handles; disposal waits for a final state,
    // loaded or failed.
    if (m_LoadState != kLoadStateLoaded && m_LoadState != kLoadStateFailed)
        return;
    // Not integrated yet: nothing but its creator knows of it.
    if (!m_ManagerNode.IsInList())
        return;
    GetSoundManager().DisposeSound(this);
}

SampleClip* GetParentSampleClipFromInstance(SoundHandle::Instance* instance)
{
    return instance != nullptr ? instance->GetParentClip() : nullptr;
}
