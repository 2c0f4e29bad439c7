/*
 * Carries one playback of a sound from its creation, through its attachment to an FMOD channel, to
 * its deletion. A setter stores its value in the buffer; without a kit channel it also marks the
 * value as pending, and with one it clears the mark and sends the value at once. SetFMODChannel
 * flushes the marked values, then sends volume, pitch and pause. An attached instance is deleted
 * from the kit's end callback, an unattached one by Stop itself. SoundChannel references share a
 * counted record that the instance clears as it dies, so they read null afterwards instead of
 * pointing at freed memory.
 */
#include "Modules/Audio/Public/sound/SoundChannel.h"

#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/Allocator/MemoryMacros.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kSourceFile = "Modules/Audio/Public/sound/SoundChannel";

typedef SoundChannelInstance::ParameterBuffer Buffer;

FMOD_MODE LoopMode(bool loop)
{
    return loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF;
}

// What the kit gets of the 3D values the buffer keeps as they were set. The
// kit refuses a negative minimum distance outright, so buffered values go
// through the same clamps as direct ones: otherwise a source's distances set
// while loading would be lost at attachment.
float KitSpread(float angle)
{
    return std::clamp(angle, 0.0f, 360.0f);
}

float KitPanLevel(float level)
{
    return std::clamp(level, 0.0f, 1.0f);
}

// The minimum is raised to 0 first and the maximum then to that minimum, so the pair sent is never
// inverted: (5, 2) goes out as (5, 5) and (-1, -3) as (0, 0). The caller passes its own line so
// that a logged failure points at the caller and not at this helper.
FMOD_RESULT SendDistances(FMOD::Channel* channel, float minDistance, float maxDistance, int line)
{
    const float low = std::max(minDistance, 0.0f);
    const float high = std::max(maxDistance, low);
    return LogAudioKitResult(channel->set3DMinMaxDistance(low, high), "channel->set3DMinMaxDistance(min, max)",
                             kSourceFile, line);
}
} // namespace

// The top bit sums up the others: Mark sets it with every value, so an instance with nothing new
// leaves after one test. A new buffered parameter needs a mark, a setter that marks it and a block
// here that sends it and clears the mark.
void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    if (!IsPending(kSomethingPending))
        return;
    // Cleared first because the blocks below clear just their own marks. A velocity left without a
    // position keeps its mark but no longer counts as work; the next Mark call brings the buffer
    // back here.
    Clear(kSomethingPending);
    if (IsPending(kMute))
    {
        VORLA_FMOD_CHECK(channel->setMute(mute));
        Clear(kMute);
    }
    if (IsPending(kLoop))
    {
        // The loop mode's result is not looked at: a sound may refuse it.
        channel->setMode(LoopMode(loop));
        Clear(kLoop);
    }
    if (IsPending(kPositionPCM))
    {
        VORLA_FMOD_CHECK(channel->setPosition(positionPCM, FMOD_TIMEUNIT_PCM));
        Clear(kPositionPCM);
    }
    if (IsPending(kChannelGroup))
    {
        VORLA_FMOD_CHECK(channel->setChannelGroup(channelGroup));
        Clear(kChannelGroup);
    }
    if (IsPending(kPriority))
    {
        VORLA_FMOD_CHECK(channel->setPriority(priority));
        Clear(kPriority);
    }
    if (IsPending(kReverbProperties))
    {
        VORLA_FMOD_CHECK(channel->setReverbProperties(&reverbProperties));
        Clear(kReverbProperties);
    }
    // Delay type 0 is kept for getDelay only; the kit's end-in-milliseconds is never sent from here.
    for (FMOD_DELAYTYPE type : {FMOD_DELAYTYPE_DSPCLOCK_START, FMOD_DELAYTYPE_DSPCLOCK_END, FMOD_DELAYTYPE_DSPCLOCK_PAUSE})
    {
        // Testing the high mark is enough because setDelay marks both words together. For type 1
        // the marks are bit 8 and bit 12, and both are cleared below.
        if (!IsPending(DelayHighMark(type)))
            continue;
        VORLA_FMOD_CHECK(channel->setDelay(type, delayHigh[type], delayLow[type]));
        Clear(DelayHighMark(type) | DelayLowMark(type));
    }
    if (IsPending(kPan))
    {
        VORLA_FMOD_CHECK(channel->setPan(pan));
        Clear(kPan);
    }
    // A velocity alone means nothing to the kit without a position.
    if (IsPending(kPosition))
    {
        // The velocity goes along even when it was not set; it is then zero from the constructor's
        // memset.
        VORLA_FMOD_CHECK(channel->set3DAttributes(&position, &velocity));
        Clear(kPosition | kVelocity);
    }
    // IsPending is true when at least one of the given marks is set, and the setter marks both
    // distances, so the pair is sent in one call.
    if (IsPending(kMinDistance | kMaxDistance))
    {
        SendDistances(channel, minDistance, maxDistance, __LINE__);
        Clear(kMinDistance | kMaxDistance);
    }
    if (IsPending(kPanLevel))
    {
        VORLA_FMOD_CHECK(channel->set3DPanLevel(KitPanLevel(panLevel)));
        Clear(kPanLevel);
    }
    if (IsPending(kSpread))
    {
        VORLA_FMOD_CHECK(channel->set3DSpread(KitSpread(spread)));
        Clear(kSpread);
    }
}

SoundChannelInstance::SoundChannelInstance(const SoundHandle& handle, bool paused)
    : m_Paused(paused), m_Handle(handle)
{
    // The buffer has no initializers of its own. Zeroing it means that nothing is pending and that
    // getDelay reports 0 for a delay nobody set. This holds only while the struct stays plain
    // data.
    std::memset(&m_Buffer, 0, sizeof(m_Buffer));
    m_UserData.Set(this);
    m_SharedData = WeakPtr<SoundChannelInstance>::CreateSharedData(kMemAudio, this);
    if (SoundManager* manager = GetSoundManagerPtr())
        manager->m_Channels.push_back(m_LiveNode);
}

// The instance leaves its three lists before its memory goes, since the nodes are members and a
// list would otherwise keep a pointer into it. The handle is a member too and is dropped after
// this body, which can send the sound itself to disposal if this was its last user.
SoundChannelInstance::~SoundChannelInstance()
{
    ReleaseAmbisonicDSP();
    m_PendingNode.RemoveFromList();
    m_ChannelNode.RemoveFromList();
    m_LiveNode.RemoveFromList();
    // A stream read from a resource is used up: its clip must make a new one.
    if ((m_Handle->GetMode() & FMOD_CREATESTREAM) != 0 && m_Handle->GetResource().m_Size != 0)
        m_Handle.UnbindFromSampleClip();
    // Clearing makes the outstanding SoundChannel references read null. The release gives up just
    // the instance's own count, so the record lives on until the last of those references lets go.
    m_SharedData->Clear();
    m_SharedData->Release();
    m_SharedData = nullptr;
}

// Called from both Stop and the destructor. Nulling the pointer turns the second call into a
// no-op, so the effect is released once.
void SoundChannelInstance::ReleaseAmbisonicDSP()
{
    if (m_AmbisonicDSP == nullptr)
        return;
    VORLA_FMOD_CHECK(m_AmbisonicDSP->release());
    m_AmbisonicDSP = nullptr;
}

// The order matters. The user data is set before the callback, which finds the instance through
// it, and the base frequency is read before the buffer is applied, because UpdatePitch multiplies
// by it and its initial 0 would send a frequency of 0.
void SoundChannelInstance::SetFMODChannel(FMOD::Channel* channel)
{
    AUDIO_MAINTHREAD_CHECK();
    m_FMODChannel = channel;
    if (channel == nullptr)
        return;
    // The effect may have been created by AddAmbisonicDSP while there was no kit channel to add it
    // to.
    if (m_AmbisonicDSP != nullptr)
        VORLA_FMOD_CHECK(channel->addDSP(m_AmbisonicDSP, nullptr));
    VORLA_FMOD_CHECK(channel->setUserData(&m_UserData));
    VORLA_FMOD_CHECK(channel->setCallback(&SoundChannelInstance::FMODChannelCallback));
    VORLA_FMOD_CHECK(channel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_FMODChannel == nullptr)
        return;
    // The pause state goes last: the kit channel was started paused, so nothing is heard until
    // position, volume and pitch are in place.
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

void SoundChannelInstance::Update()
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_FMODChannel == nullptr || !m_Buffer.IsPending(Buffer::kPositionPCM))
        return;
    // Failures stay pending for the next update, unlogged.
    if (m_FMODChannel->setPosition(m_Buffer.positionPCM, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_Buffer.Clear(Buffer::kPositionPCM);
}

// An unattached instance deletes itself here, so a caller must not touch its raw pointer after
// this call; a SoundChannel reference reads null instead. An attached one is left to
// FMODChannelCallback.
void SoundChannelInstance::Stop()
{
    AUDIO_MAINTHREAD_CHECK();
    ReleaseAmbisonicDSP();
    if (m_FMODChannel == nullptr)
    {
        vorla_delete(this, kMemAudio);
        return;
    }
    // The kit's end notification destroys the instance. A kit channel that
    // has already ended (its sound ran out, or an earlier stop) only waits for
    // that notification: stopping its spent handle again would fail, as it
    // did at quit when a source's stop was followed by its clip's.
    bool playing = false;
    // Only a successful answer of not playing skips the stop. If the query itself fails, the stop
    // is still tried and its failure is logged.
    if (m_FMODChannel->isPlaying(&playing) == FMOD_OK && !playing)
        return;
    // The end notification deletes the instance, so no member may be used after this call.
    VORLA_FMOD_CHECK(m_FMODChannel->stop());
}

// A null pointer leaves that half of the buffer as it was: a call with just a position stores and
// marks the position and keeps the earlier velocity. With a kit channel the pointers are passed on
// as given, nulls included.
FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity)
{
    AUDIO_MAINTHREAD_CHECK();
    uint32_t marks = 0;
    if (position != nullptr)
    {
        m_Buffer.position = *position;
        marks |= Buffer::kPosition;
    }
    if (velocity != nullptr)
    {
        m_Buffer.velocity = *velocity;
        marks |= Buffer::kVelocity;
    }
    if (m_FMODChannel == nullptr)
    {
        // Mark also sets the summary bit, so marking with 0 would announce work that does not
        // exist.
        if (marks != 0)
            m_Buffer.Mark(marks);
        return FMOD_OK;
    }
    m_Buffer.Clear(marks);
    return VORLA_FMOD_CHECK(m_FMODChannel->set3DAttributes(position, velocity));
}

FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    AUDIO_MAINTHREAD_CHECK();
    // The buffer keeps the distances as given, negative ones included, and the clamping happens at
    // the moment of sending. GetParameterBuffer therefore shows what the caller set, not what the
    // kit received.
    m_Buffer.minDistance = minDistance;
    m_Buffer.maxDistance = maxDistance;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.Mark(Buffer::kMinDistance | Buffer::kMaxDistance);
        return FMOD_OK;
    }
    m_Buffer.Clear(Buffer::kMinDistance | Buffer::kMaxDistance);
    return SendDistances(m_FMODChannel, minDistance, maxDistance, __LINE__);
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float level)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.panLevel = level;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.Mark(Buffer::kPanLevel);
        return FMOD_OK;
    }
    m_Buffer.Clear(Buffer::kPanLevel);
    return VORLA_FMOD_CHECK(m_FMODChannel->set3DPanLevel(KitPanLevel(level)));
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float angle)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.spread = angle;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.Mark(Buffer::kSpread);
        return FMOD_OK;
    }
    m_Buffer.Clear(Buffer::kSpread);
    return VORLA_FMOD_CHECK(m_FMODChannel->set3DSpread(KitSpread(angle)));
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.channelGroup = group;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.Mark(Buffer::kChannelGroup);
        return FMOD_OK;
    }
    m_Buffer.Clear(Buffer::kChannelGroup);
    return VORLA_FMOD_CHECK(m_FMODChannel->setChannelGroup(group));
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE type, unsigned int high, unsigned int low)
{
    AUDIO_MAINTHREAD_CHECK();
    // The type indexes the two delay arrays and shifts the marks, so it is checked before either
    // use. The cast catches a negative value even if the enum's underlying type is unsigned.
    if (static_cast<int>(type) < 0 || type >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    m_Buffer.delayHigh[type] = high;
    m_Buffer.delayLow[type] = low;
    const uint32_t marks = Buffer::DelayHighMark(type) | Buffer::DelayLowMark(type);
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.Mark(marks);
        return FMOD_OK;
    }
    m_Buffer.Clear(marks);
    return VORLA_FMOD_CHECK(m_FMODChannel->setDelay(type, high, low));
}

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.mute = mute;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.Mark(Buffer::kMute);
        return FMOD_OK;
    }
    m_Buffer.Clear(Buffer::kMute);
    return VORLA_FMOD_CHECK(m_FMODChannel->setMute(mute));
}

FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.pan = pan;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.Mark(Buffer::kPan);
        return FMOD_OK;
    }
    m_Buffer.Clear(Buffer::kPan);
    return VORLA_FMOD_CHECK(m_FMODChannel->setPan(pan));
}

FMOD_RESULT SoundChannelInstance::setPriority(int priority)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.priority = priority;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.Mark(Buffer::kPriority);
        return FMOD_OK;
    }
    m_Buffer.Clear(Buffer::kPriority);
    return VORLA_FMOD_CHECK(m_FMODChannel->setPriority(priority));
}

// The structure is copied, so while the channel is unattached the caller's own need not outlive
// the call. Null without a kit channel changes nothing and still returns FMOD_OK; with one it is
// handed to the kit.
FMOD_RESULT SoundChannelInstance::setReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    AUDIO_MAINTHREAD_CHECK();
    if (properties != nullptr)
        m_Buffer.reverbProperties = *properties;
    if (m_FMODChannel == nullptr)
    {
        if (properties != nullptr)
            m_Buffer.Mark(Buffer::kReverbProperties);
        return FMOD_OK;
    }
    m_Buffer.Clear(Buffer::kReverbProperties);
    return VORLA_FMOD_CHECK(m_FMODChannel->setReverbProperties(properties));
}

// Returns FMOD_OK whatever the kit answers: a kit that is not ready leaves the position pending
// for Update, and other failures are logged here and not retried.
FMOD_RESULT SoundChannelInstance::SetPositionPCM(uint32_t position)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.positionPCM = position;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.Mark(Buffer::kPositionPCM);
        return FMOD_OK;
    }
    // An older position still waiting for a retry is dropped before the new one is tried;
    // otherwise Update would seek a second time after this call had succeeded.
    m_Buffer.Clear(Buffer::kPositionPCM);
    const FMOD_RESULT result = m_FMODChannel->setPosition(position, FMOD_TIMEUNIT_PCM);
    // A stream that is not ready yet takes the position in a later update.
    if (result == FMOD_ERR_NOTREADY)
        m_Buffer.Mark(Buffer::kPositionPCM);
    else
        LogAudioKitResult(result, "m_FMODChannel->setPosition(position, FMOD_TIMEUNIT_PCM)", kSourceFile, __LINE__);
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.loop = loop;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.Mark(Buffer::kLoop);
        return FMOD_OK;
    }
    m_Buffer.Clear(Buffer::kLoop);
    return VORLA_FMOD_CHECK(m_FMODChannel->setMode(LoopMode(loop)));
}

// Answers from the buffer, which setDelay fills with or without a kit channel. Either output may
// be null when the caller wants one word.
FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE type, unsigned int* high, unsigned int* low) const
{
    AUDIO_MAINTHREAD_CHECK();
    if (static_cast<int>(type) < 0 || type >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    if (high != nullptr)
        *high = m_Buffer.delayHigh[type];
    if (low != nullptr)
        *low = m_Buffer.delayLow[type];
    return FMOD_OK;
}

// The buffered values are written first, so they are the answer when there is no kit channel; with
// one, the kit is asked to fill the same structure.
FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    AUDIO_MAINTHREAD_CHECK();
    if (properties != nullptr)
        *properties = m_Buffer.reverbProperties;
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    return VORLA_FMOD_CHECK(m_FMODChannel->getReverbProperties(properties));
}

FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing)
{
    AUDIO_MAINTHREAD_CHECK();
    // The answer without a kit channel, and where the kit's fails.
    *playing = false;
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    return m_FMODChannel->isPlaying(playing);
}

// The answer is preset to true, so an instance without a kit channel counts as virtual: nothing of
// it is audible yet.
FMOD_RESULT SoundChannelInstance::isVirtual(bool* isVirtual)
{
    AUDIO_MAINTHREAD_CHECK();
    *isVirtual = true;
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    return m_FMODChannel->isVirtual(isVirtual);
}

void SoundChannelInstance::UpdateVolume()
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_FMODChannel == nullptr)
        return;
    float volume = m_SourceVolume;
    if ((m_Flags & kFlagOneShot) != 0)
        volume *= m_OneShotVolumeScale;
    VORLA_FMOD_CHECK(m_FMODChannel->setVolume(volume));
}

void SoundChannelInstance::UpdatePitch()
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_FMODChannel == nullptr)
        return;
    // The kit takes a frequency, not a ratio: pitch 1.5 with Doppler 0.5 on a 44100 Hz sound sends
    // 33075. The base is the frequency read at attachment, so repeated calls do not compound.
    VORLA_FMOD_CHECK(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_FMODChannel == nullptr)
        return;
    VORLA_FMOD_CHECK(m_FMODChannel->setPaused(m_Paused));
}

void SoundChannelInstance::UpdateRolloffEvaluationID(int id)
{
    AUDIO_MAINTHREAD_CHECK();
    // Setting the cone orientation again makes the kit evaluate the rolloff anew.
    if (id != m_RolloffEvaluationID && m_FMODChannel != nullptr)
    {
        // The orientation is read back and written unchanged, so the call has its side effect
        // without turning the cone. An unchanged id skips both kit calls.
        FMOD_VECTOR orientation = {0, 0, 0};
        VORLA_FMOD_CHECK(m_FMODChannel->get3DConeOrientation(&orientation));
        VORLA_FMOD_CHECK(m_FMODChannel->set3DConeOrientation(&orientation));
    }
    m_RolloffEvaluationID = id;
}

// Creates the effect at most once; while one exists, later calls return it whatever their flags.
// The instance owns it and frees it in ReleaseAmbisonicDSP, so the caller must not release the
// returned pointer. Without a kit channel it waits for SetFMODChannel to add it.
FMOD::DSP* SoundChannelInstance::AddAmbisonicDSP(uint32_t flags, void* ambisonicData)
{
    AUDIO_MAINTHREAD_CHECK();
    AudioManager* manager = GetAudioManagerPtr();
    AudioEffectInternalDefinition* definition = manager != nullptr ? manager->GetCurrentAmbisonicDefinition(flags) : nullptr;
    if (definition != nullptr && m_AmbisonicDSP == nullptr)
        m_AmbisonicDSP = definition->CreateDSP(manager->GetFMODSystem(), nullptr, nullptr, ambisonicData);
    if (m_AmbisonicDSP != nullptr && m_FMODChannel != nullptr)
        VORLA_FMOD_CHECK(m_FMODChannel->addDSP(m_AmbisonicDSP, nullptr));
    return m_AmbisonicDSP;
}

// The normal end of an attached instance, whether its sound ran out or Stop ended it. Other kinds
// of notification are ignored, and so is a channel without an owner.
FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    AUDIO_MAINTHREAD_CHECK();
    void* userData = nullptr;
    channel->getUserData(&userData);
    SoundChannelInstance* instance = SoundUserDataGeneric::GetOwner<SoundChannelInstance>(userData);
    if (instance == nullptr || type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    // The user data is a member of the instance, so the kit channel must stop pointing at it
    // before the instance is deleted.
    VORLA_FMOD_CHECK(channel->setUserData(nullptr));
    vorla_delete(instance, kMemAudio);
    return FMOD_OK;
}

// Takes a count of its own beside the one the instance holds. A null instance gives an empty
// reference.
SoundChannel::SoundChannel(SoundChannelInstance* instance)
    : m_Data(instance != nullptr ? instance->GetSharedData() : nullptr)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

SoundChannel::SoundChannel(const SoundChannel& other) : m_Data(other.m_Data)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

// The count moves over with the pointer, so neither side touches it; the source is left empty and
// its destructor releases nothing.
SoundChannel::SoundChannel(SoundChannel&& other) noexcept : m_Data(other.m_Data)
{
    other.m_Data = nullptr;
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    if (other.m_Data != nullptr)
        other.m_Data->AddRef();
    Release();
    m_Data = other.m_Data;
    return *this;
}

SoundChannel& SoundChannel::operator=(SoundChannel&& other) noexcept
{
    // Without this check, moving a reference onto itself would release its count and leave it
    // empty.
    if (this != &other)
    {
        Release();
        m_Data = other.m_Data;
        other.m_Data = nullptr;
    }
    return *this;
}

SoundChannel::~SoundChannel()
{
    Release();
}

// Gives up the reference and not the sound: the instance plays on without references until it is
// stopped or ends. Nulling the pointer makes a second call harmless.
void SoundChannel::Release()
{
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
}

void SoundChannel::ClearInstance()
{
    if (m_Data != nullptr)
        m_Data->Clear();
}

// The returned reference is weak and does not own the instance. Whoever creates a channel must
// attach it, queue it or call Stop, because an instance left unattached gets no end notification
// to delete it.
SoundChannel SoundChannel::Create(const SoundHandle& handle, bool paused)
{
    AUDIO_MAINTHREAD_CHECK();
    return SoundChannel(VORLA_NEW(SoundChannelInstance, kMemAudio)(handle, paused));
}

// Gives null once the instance is gone, so check IsValid first when the channel may have ended.
SoundChannelInstance* SoundChannel::operator->() const
{
    AUDIO_MAINTHREAD_CHECK();
    return GetInstance();
}
