/*
 * Implements the calls on the public audio handles: channel groups, channels, DSP units and their
 * connections, sounds and reverbs. A typical call rejects a handle without state, takes the
 * system's recursive lock, checks its arguments, and then reads or writes a field of the state
 * object behind the handle. Changes to the mixing graph go through shared helpers such as
 * AttachChannel, Unlink and InsertBelow, and channels are stopped through EndChannel. A group does
 * not list its channels here: membership is found by scanning s.slots and comparing each live
 * channel's group pointer. Some calls, such as Channel::isVirtual and the DSP user data accessors,
 * skip the lock.
 */
#include "Platform/Audio/AudioKitInternal.h"
#include "Platform/Audio/AudioKitSoundInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace FMOD
{
using namespace kit;

// Expands to several statements that declare s, guard and st in the calling method, so the lock is
// held until that method returns. It therefore works once per scope and cannot be the body of an
// unbraced if. The mutex is recursive, so a handle call made on the same thread while the lock is
// already held does not deadlock.
#define KIT_OBJECT(s, st)                            \
    if (state == nullptr)                           \
        return FMOD_ERR_INVALID_HANDLE;             \
    SystemState& s = *state->system;                \
    std::lock_guard<std::recursive_mutex> guard(s.lock); \
    auto& st = *state

// Returns from the calling method. Its place relative to the handle check decides which error is
// reported when both the handle and the pointer are bad.
#define KIT_NOT_NULL(p)               \
    if ((p) == nullptr)               \
        return FMOD_ERR_INVALID_PARAM

// --- Channel groups -------------------------------------------------------

FMOD_RESULT ChannelGroup::release()
{
    KIT_OBJECT(s, g);
    // The master group has to stay: it is the fallback parent below and the group a channel gets
    // when setChannelGroup is called with null.
    if (&g == s.master)
        return FMOD_ERR_INVALID_PARAM;
    // Children and channels move up to the parent.
    GroupState* parent = g.parent != nullptr ? g.parent : s.master;
    // The loop walks a copy of the child list, because attaching a child elsewhere can change
    // g.children during the walk.
    for (GroupState* child : Vector<GroupState*>(g.children))
        AttachGroup(parent, child);
    // Slots without a handle carry no live channel and are skipped. Live channels must leave
    // before the group is deleted, or their group pointer would dangle.
    for (ChannelState* c : s.slots)
        if (c->handle != nullptr && c->group == &g)
            AttachChannel(c, parent);
    if (g.parent != nullptr)
    {
        // The parent holds a raw pointer to this group, so it has to be dropped from the list
        // before the delete. A group with no parent has nothing to drop.
        Vector<GroupState*>& list = g.parent->children;
        list.erase(std::remove(list.begin(), list.end(), &g), list.end());
    }
    // Units the caller added stay the caller's; only the head goes.
    DSPState* head = g.head;
    // Each pass detaches the unit directly below the head and then looks at the head again, so a
    // chain comes off from the top. The loop ends when the head has no input, has several inputs,
    // or has an input whose state belongs to this group.
    while (head->inputs.size() == 1 && head->inputs[0]->input->state->group != &g)
        Unlink(head->inputs[0]->input->state);
    DestroyNode(s, head);
    s.groups.erase(std::remove(s.groups.begin(), s.groups.end(), &g), s.groups.end());
    // The handle is a member of the group state, so deleting the state also destroys the object
    // this method runs on. The handle is cleared first and nothing of it is touched afterwards.
    // The guard can still unlock, since s refers to the system and not to the group.
    GroupState* self = &g;
    state = nullptr;
    Delete(self);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getSystemObject(System** system)
{
    // The macro binds both names in every method; the cast to void silences the unused variable
    // warning where one of them is not needed.
    KIT_OBJECT(s, g);
    (void)g;
    KIT_NOT_NULL(system);
    *system = s.system;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    KIT_OBJECT(s, g);
    (void)s;
    if (group == nullptr || group->state == nullptr || group->state == &g)
        return FMOD_ERR_INVALID_PARAM;
    // Walks from this group up to the root and refuses a group found on the way, since adding an
    // ancestor would close the tree into a ring. With master > A > B, B.addGroup(A) visits B, then
    // A, and fails there.
    for (const GroupState* p = &g; p != nullptr; p = p->parent)
        if (p == group->state)
            return FMOD_ERR_INVALID_PARAM;
    AttachGroup(&g, group->state);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    KIT_OBJECT(s, g);
    (void)s;
    if (dsp == nullptr || dsp->state == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The unit is first taken out of wherever it is wired now, so moving it from another channel
    // or group needs no separate remove call.
    Unlink(dsp->state);
    // Has to be read before the insert. While the head is its own mix target there is no unit
    // below it, and the first unit added takes over as target. Later units go in directly below
    // the head and leave the target alone: adding A and then B gives head, B, A with the target
    // still A.
    const bool atBottom = g.mixTarget == g.head;
    InsertBelow(g.head, dsp->state, connection);
    if (atBottom)
        g.mixTarget = dsp->state;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    KIT_OBJECT(s, g);
    (void)s;
    KIT_NOT_NULL(dsp);
    *dsp = &g.head->handle;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumChannels(int* numchannels)
{
    KIT_OBJECT(s, g);
    KIT_NOT_NULL(numchannels);
    int n = 0;
    // Counts channels attached directly to this group; those in child groups point to their own
    // group and are not included.
    for (ChannelState* c : s.slots)
        n += c->handle != nullptr && c->group == &g ? 1 : 0;
    *numchannels = n;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    KIT_OBJECT(s, g);
    KIT_NOT_NULL(channel);
    int n = 0;
    // The index counts matching channels in slot order, as n++ runs only after the first two tests
    // pass. If slots 3 and 7 belong to this group, index 1 gives the channel in slot 7. A negative
    // or too large index matches nothing and ends in the error below. Indices shift when an
    // earlier channel ends or moves, so they should not be kept.
    for (ChannelState* c : s.slots)
        if (c->handle != nullptr && c->group == &g && n++ == index)
        {
            *channel = c->handle;
            return FMOD_OK;
        }
    return FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT ChannelGroup::getNumGroups(int* numgroups)
{
    KIT_OBJECT(s, g);
    (void)s;
    KIT_NOT_NULL(numgroups);
    *numgroups = static_cast<int>(g.children.size());
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    KIT_OBJECT(s, g);
    (void)s;
    KIT_NOT_NULL(group);
    // The bounds are tested here because operator[] on the list does no check of its own.
    if (index < 0 || index >= static_cast<int>(g.children.size()))
        return FMOD_ERR_INVALID_PARAM;
    *group = &g.children[index]->handle;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    // A group without a parent answers null together with FMOD_OK, so callers climbing the tree
    // stop on the pointer and not on an error code.
    KIT_OBJECT(s, g);
    (void)s;
    KIT_NOT_NULL(group);
    *group = g.parent != nullptr ? &g.parent->handle : nullptr;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getName(char* name, int namelen)
{
    KIT_OBJECT(s, g);
    (void)s;
    if (name == nullptr || namelen <= 0)
        return FMOD_ERR_INVALID_PARAM;
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand.
    // A longer name is cut without an error: "Music" with namelen 4 gives "Mus".
    std::strncpy(name, g.name.c_str(), namelen - 1);
    name[namelen - 1] = '\0';
    return FMOD_OK;
}

// Defines a locked setter. The parameter is named value, and expr refers to it by that name, so a
// limit can be applied before the field is stored.
#define GROUP_SET(method, type, field, expr) \
    FMOD_RESULT ChannelGroup::method(type value) \
    {                                            \
        KIT_OBJECT(s, g);                        \
        (void)s;                                 \
        g.field = (expr);                        \
        return FMOD_OK;                          \
    }
// Defines the matching getter. The handle is checked before the pointer, so a dead handle is
// reported even when value is null.
#define GROUP_GET(method, type, field)           \
    FMOD_RESULT ChannelGroup::method(type* value) \
    {                                            \
        KIT_OBJECT(s, g);                        \
        (void)s;                                 \
        KIT_NOT_NULL(value);                     \
        *value = g.field;                        \
        return FMOD_OK;                          \
    }

// Negative volumes, pitches and factors are raised to 0 without an error. The argument order
// matters for NaN: std::max keeps its first argument when the comparison fails, so NaN also
// becomes 0.
GROUP_SET(setVolume, float, volume, std::max(0.0f, value))
GROUP_GET(getVolume, float, volume)
GROUP_SET(setPitch, float, pitch, std::max(0.0f, value))
GROUP_GET(getPitch, float, pitch)
GROUP_SET(setMute, bool, mute, value)
GROUP_GET(getMute, bool, mute)
GROUP_SET(setPaused, bool, paused, value)
GROUP_SET(setAudibilityFactor, float, audibilityFactor, std::max(0.0f, value))
GROUP_SET(setUserData, void*, userData, value)
GROUP_GET(getUserData, void*, userData)

FMOD_RESULT ChannelGroup::stop()
{
    KIT_OBJECT(s, g);
    // Ends the channels attached directly to this group. Channels in child groups do not match the
    // pointer test.
    for (ChannelState* c : s.slots)
        if (c->handle != nullptr && c->group == &g)
            EndChannel(s, *c);
    return FMOD_OK;
}

// --- Channels ---------------------------------------------------------------

// Ended channels keep their handle until the end callback ran: user data
// stays readable, everything else answers invalid handle.
#define KIT_CHANNEL(s, c)                                    \
    if (state == nullptr)                                   \
        return FMOD_ERR_INVALID_HANDLE;                     \
    SystemState& s = *state->system;                        \
    std::lock_guard<std::recursive_mutex> guard(s.lock);    \
    if (state == nullptr)                                   \
        return FMOD_ERR_INVALID_HANDLE;                     \
    ChannelState& c = *state

FMOD_RESULT Channel::getSystemObject(System** system)
{
    // Reads owner instead of state, so an ended channel can still name its system while its end
    // callback runs.
    KIT_NOT_NULL(system);
    if (owner == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    *system = owner->system;
    return FMOD_OK;
}

FMOD_RESULT Channel::stop()
{
    // KIT_CHANNEL tests state a second time once it holds the lock, because the channel may have
    // ended on another thread while this one waited.
    KIT_CHANNEL(s, c);
    EndChannel(s, c);
    return FMOD_OK;
}

// The channel counterpart of GROUP_SET, built on the macro that also refuses ended channels.
#define CHANNEL_SET(method, type, field, expr) \
    FMOD_RESULT Channel::method(type value)    \
    {                                          \
        KIT_CHANNEL(s, c);                     \
        (void)s;                               \
        c.field = (expr);                      \
        return FMOD_OK;                        \
    }
// Unlike the group getter this one checks the pointer first, so a null pointer on an ended channel
// gives FMOD_ERR_INVALID_PARAM.
#define CHANNEL_GET(method, type, field)       \
    FMOD_RESULT Channel::method(type* value)   \
    {                                          \
        KIT_NOT_NULL(value);                   \
        KIT_CHANNEL(s, c);                     \
        (void)s;                               \
        *value = c.field;                      \
        return FMOD_OK;                        \
    }

// Values outside a range are pulled to its nearest end and still return FMOD_OK: setPan(2) stores
// 1 and set3DSpread(400) stores 360.
CHANNEL_SET(setPaused, bool, paused, value)
CHANNEL_GET(getPaused, bool, paused)
CHANNEL_SET(setVolume, float, volume, std::max(0.0f, value))
CHANNEL_GET(getVolume, float, volume)
CHANNEL_GET(getFrequency, float, frequency)
CHANNEL_SET(setPan, float, pan, std::clamp(value, -1.0f, 1.0f))
CHANNEL_GET(getPan, float, pan)
CHANNEL_SET(setMute, bool, mute, value)
CHANNEL_GET(getMute, bool, mute)
CHANNEL_GET(getPriority, int, priority)
CHANNEL_GET(getMode, FMOD_MODE, mode)
CHANNEL_SET(set3DSpread, float, spread, std::clamp(value, 0.0f, 360.0f))
CHANNEL_SET(set3DPanLevel, float, panLevel, std::clamp(value, 0.0f, 1.0f))
CHANNEL_SET(set3DDopplerLevel, float, dopplerLevel, std::clamp(value, 0.0f, 5.0f))
CHANNEL_SET(setCallback, FMOD_CHANNEL_CALLBACK, callback, value)

// Asked for every live channel once per pass of the audio sources: one read,
// no lock. The answer is this handle's, as of the last voice change.
FMOD_RESULT Channel::isVirtual(bool* value)
{
    KIT_NOT_NULL(value);
    // The voice is loaded once into a local, so the ended test and the answer come from the same
    // value even if another thread changes it in between.
    const uint8_t current = voice.load(std::memory_order_acquire);
    if (current == kVoiceEnded)
        return FMOD_ERR_INVALID_HANDLE;
    *value = current == kVoiceVirtual;
    return FMOD_OK;
}

FMOD_RESULT Channel::setFrequency(float frequency)
{
    KIT_CHANNEL(s, c);
    (void)s;
    // NaN and infinity are refused before they reach the field. Zero and negative rates pass.
    if (!std::isfinite(frequency))
        return FMOD_ERR_INVALID_PARAM;
    // Below 0 a sample plays backwards.
    c.frequency = frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPriority(int priority)
{
    KIT_CHANNEL(s, c);
    (void)s;
    // Both ends are valid, so there are 257 priorities.
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    c.priority = priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    KIT_CHANNEL(s, c);
    (void)s;
    // The delay type is used as an array index below, so it has to be checked before the store.
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // With delayhi 1 and delaylo 5 the result is 4294967301.
    c.delay[delaytype] = (static_cast<uint64_t>(delayhi) << 32) | delaylo;
    // A value of 0 switches a delay off, except for FMOD_DELAYTYPE_DSPCLOCK_START, where 0 still
    // counts as set.
    c.delaySet[delaytype] = c.delay[delaytype] != 0 || delaytype == FMOD_DELAYTYPE_DSPCLOCK_START;
    return FMOD_OK;
}

FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    KIT_CHANNEL(s, c);
    (void)s;
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // Splits the 64-bit value back into the halves setDelay took. Either pointer may be null if
    // the caller wants just one half.
    if (delayhi != nullptr)
        *delayhi = static_cast<unsigned int>(c.delay[delaytype] >> 32);
    if (delaylo != nullptr)
        *delaylo = static_cast<unsigned int>(c.delay[delaytype]);
    return FMOD_OK;
}

FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    KIT_CHANNEL(s, c);
    (void)s;
    // A channel without a sound has no length to seek in.
    if (c.sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Both units end up as a frame number. The milliseconds are multiplied in 64 bits, since
    // 100000 ms at 44100 Hz already exceeds 32 bits before the division. For example, 1500 ms at
    // 44100 Hz is frame 66150.
    uint64_t frame = position;
    if (postype == FMOD_TIMEUNIT_MS)
        frame = static_cast<uint64_t>(position) * static_cast<uint64_t>(c.sound->frequency) / 1000;
    else if (postype != FMOD_TIMEUNIT_PCM)
        return FMOD_ERR_FORMAT;
    // The last valid position is lengthFrames - 1; seeking exactly to the end is refused.
    if (frame >= c.sound->lengthFrames)
        return FMOD_ERR_INVALID_PARAM;
    // Positions are fixed point, with the whole frame in the upper 32 bits and the fraction in the
    // lower 32. A seek starts with fraction 0.
    c.position = frame << 32;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype)
{
    KIT_NOT_NULL(position);
    KIT_CHANNEL(s, c);
    (void)s;
    // Drops the fraction, and the conversion to milliseconds rounds down again. A position set as
    // 1 ms at 44100 Hz is frame 44 and reads back as 0 ms.
    const uint64_t frame = c.position >> 32;
    // Frames can be reported without a sound, but milliseconds need its frequency, so that case
    // falls through to FMOD_ERR_FORMAT.
    if (postype == FMOD_TIMEUNIT_PCM)
        *position = static_cast<unsigned int>(frame);
    else if (postype == FMOD_TIMEUNIT_MS && c.sound != nullptr)
        *position = static_cast<unsigned int>(frame * 1000 / static_cast<uint64_t>(c.sound->frequency));
    else
        return FMOD_ERR_FORMAT;
    return FMOD_OK;
}

FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    KIT_CHANNEL(s, c);
    (void)s;
    // The loop bits and the 2D/3D bits are two separate choices. Each is replaced as a whole, and
    // only if the caller passes a bit of it, so FMOD_3D alone leaves the looping as it was and 0
    // changes nothing. Bits outside both masks are ignored.
    const FMOD_MODE loops = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI;
    const FMOD_MODE dims = FMOD_2D | FMOD_3D;
    if ((mode & loops) != 0)
        c.mode = (c.mode & ~loops) | (mode & loops);
    if ((mode & dims) != 0)
        c.mode = (c.mode & ~dims) | (mode & dims);
    return FMOD_OK;
}

FMOD_RESULT Channel::setLoopCount(int loopcount)
{
    KIT_CHANNEL(s, c);
    (void)s;
    if (loopcount < -1)
        return FMOD_ERR_INVALID_PARAM;
    c.mode = (c.mode & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL)) | (loopcount == 0 ? FMOD_LOOP_OFF : FMOD_LOOP_NORMAL);
    return FMOD_OK;
}

FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    KIT_NOT_NULL(prop);
    KIT_CHANNEL(s, c);
    (void)s;
    // The whole structure is copied, so the caller's block need not outlive the call.
    c.reverb = *prop;
    return FMOD_OK;
}

FMOD_RESULT Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    KIT_NOT_NULL(prop);
    KIT_CHANNEL(s, c);
    (void)s;
    *prop = c.reverb;
    return FMOD_OK;
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    KIT_CHANNEL(s, c);
    // Null moves the channel back to the master group. A group handle that has lost its state is
    // an error instead.
    GroupState* g = channelgroup != nullptr ? channelgroup->state : s.master;
    if (g == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    AttachChannel(&c, g);
    return FMOD_OK;
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    KIT_NOT_NULL(channelgroup);
    KIT_CHANNEL(s, c);
    (void)s;
    *channelgroup = c.group != nullptr ? &c.group->handle : nullptr;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    KIT_CHANNEL(s, c);
    (void)s;
    // A null pointer leaves that value as it is, so position and velocity can be updated
    // separately.
    if (pos != nullptr)
        c.position3D = *pos;
    if (vel != nullptr)
        c.velocity3D = *vel;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    KIT_CHANNEL(s, c);
    (void)s;
    if (pos != nullptr)
        *pos = c.position3D;
    if (vel != nullptr)
        *vel = c.velocity3D;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    KIT_CHANNEL(s, c);
    (void)s;
    // The tests are written as negations so that NaN, which fails every comparison, is refused
    // too. Equal distances are accepted.
    if (!(mindistance >= 0) || !(maxdistance >= mindistance))
        return FMOD_ERR_INVALID_PARAM;
    c.minDistance = mindistance;
    c.maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    KIT_CHANNEL(s, c);
    (void)s;
    if (mindistance != nullptr)
        *mindistance = c.minDistance;
    if (maxdistance != nullptr)
        *maxdistance = c.maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    KIT_CHANNEL(s, c);
    (void)s;
    // Accepted settings satisfy 0 <= inside <= outside <= 360 degrees, with a volume from 0 to 1.
    // Everything is tested before the first store, so a refused call leaves the old cone whole.
    if (insideconeangle < 0 || outsideconeangle < insideconeangle || outsideconeangle > 360 || outsidevolume < 0 || outsidevolume > 1)
        return FMOD_ERR_INVALID_PARAM;
    c.coneInside = insideconeangle;
    c.coneOutside = outsideconeangle;
    c.coneOutsideVolume = outsidevolume;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    KIT_NOT_NULL(orientation);
    KIT_CHANNEL(s, c);
    (void)s;
    c.coneOrientation = *orientation;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DConeOrientation(FMOD_VECTOR* orientation)
{
    KIT_NOT_NULL(orientation);
    KIT_CHANNEL(s, c);
    (void)s;
    *orientation = c.coneOrientation;
    return FMOD_OK;
}

FMOD_RESULT Channel::addDSP(DSP* dsp, DSPConnection** connection)
{
    KIT_CHANNEL(s, c);
    (void)s;
    if (dsp == nullptr || dsp->state == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Unlink(dsp->state);
    // The same order as in ChannelGroup::addDSP: unlink, read the target, insert, and move the
    // target if the head had no unit below it.
    const bool atBottom = c.mixTarget == c.head;
    InsertBelow(c.head, dsp->state, connection);
    if (atBottom)
        c.mixTarget = dsp->state;
    return FMOD_OK;
}

FMOD_RESULT Channel::getDSPHead(DSP** dsp)
{
    KIT_NOT_NULL(dsp);
    KIT_CHANNEL(s, c);
    (void)s;
    *dsp = &c.head->handle;
    return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* isplaying)
{
    KIT_NOT_NULL(isplaying);
    // Tested ahead of KIT_CHANNEL, which would turn an ended channel into an error. A handle
    // without an owner is still reported as invalid.
    if (state == nullptr)
    {
        // An ended channel is simply not playing.
        *isplaying = false;
        return owner != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
    }
    KIT_CHANNEL(s, c);
    (void)s;
    *isplaying = c.handle != nullptr;
    return FMOD_OK;
}

FMOD_RESULT Channel::getAudibility(float* audibility)
{
    KIT_NOT_NULL(audibility);
    KIT_CHANNEL(s, c);
    // The gains are worked out anew for this call, so changes made since the last mix are
    // included. A channel without a sound is computed for the system's output channel count.
    ComputeGains(s, c, c.sound != nullptr ? c.sound->channels : s.outChannels);
    *audibility = c.audibility;
    return FMOD_OK;
}

FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    KIT_NOT_NULL(sound);
    KIT_CHANNEL(s, c);
    (void)s;
    *sound = c.sound != nullptr ? &c.sound->handle : nullptr;
    return FMOD_OK;
}

FMOD_RESULT Channel::getIndex(int* index)
{
    KIT_NOT_NULL(index);
    KIT_CHANNEL(s, c);
    (void)s;
    *index = c.index;
    return FMOD_OK;
}

FMOD_RESULT Channel::setUserData(void* userdata)
{
    // The pointer is kept in the handle and not in the channel state, which is why owner is tested
    // and why the data outlives the end of the channel.
    if (owner == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Channel::getUserData(void** userdata)
{
    KIT_NOT_NULL(userdata);
    if (owner == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    *userdata = userData;
    return FMOD_OK;
}

// --- Effects --------------------------------------------------------------

FMOD_RESULT DSPConnection::setMix(float volume)
{
    // Refuses negative values and NaN. There is no upper limit, so a connection may amplify.
    if (!(volume >= 0))
        return FMOD_ERR_INVALID_PARAM;
    mix = volume;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getMix(float* volume)
{
    KIT_NOT_NULL(volume);
    *volume = mix;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getInput(DSP** dsp)
{
    KIT_NOT_NULL(dsp);
    *dsp = input;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getOutput(DSP** dsp)
{
    KIT_NOT_NULL(dsp);
    *dsp = output;
    return FMOD_OK;
}

FMOD_RESULT DSP::release()
{
    KIT_OBJECT(s, d);
    // The kit's own heads go with their channel or group.
    if (d.owned)
        return FMOD_ERR_INVALID_PARAM;
    // Channels playing this unit hold a pointer to it, so they are ended before the unit is
    // destroyed.
    for (ChannelState* c : s.slots)
        if (c->playedDSP == &d)
            EndChannel(s, *c);
    DestroyNode(s, &d);
    return FMOD_OK;
}

FMOD_RESULT DSP::getSystemObject(System** system)
{
    KIT_OBJECT(s, d);
    (void)d;
    KIT_NOT_NULL(system);
    *system = s.system;
    return FMOD_OK;
}

FMOD_RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    KIT_OBJECT(s, d);
    (void)s;
    if (target == nullptr || target->state == nullptr || target->state == &d)
        return FMOD_ERR_INVALID_PARAM;
    // The target becomes an input of this unit, so sound flows from target into this one.
    Connect(&d, target->state, connection);
    return FMOD_OK;
}

FMOD_RESULT DSP::disconnectFrom(DSP* target)
{
    KIT_OBJECT(s, d);
    (void)s;
    // Cuts connections in both directions. A null target matches every connection, and the lists
    // are copied because Disconnect can change them during the walk.
    for (DSPConnection* c : Vector<DSPConnection*>(d.inputs))
        if (target == nullptr || c->input == target)
            Disconnect(c);
    for (DSPConnection* c : Vector<DSPConnection*>(d.outputs))
        if (target == nullptr || c->output == target)
            Disconnect(c);
    return FMOD_OK;
}

FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    KIT_OBJECT(s, d);
    (void)s;
    DisconnectAll(&d, inputs, outputs);
    return FMOD_OK;
}

FMOD_RESULT DSP::remove()
{
    KIT_OBJECT(s, d);
    (void)s;
    // Heads belonging to a channel or group must stay in place, since addDSP inserts below them.
    // Other units are just taken out of the chain; unlike release, this leaves the unit alive to
    // be added again.
    if (d.owned)
        return FMOD_ERR_INVALID_PARAM;
    Unlink(&d);
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumInputs(int* numinputs)
{
    KIT_OBJECT(s, d);
    (void)s;
    KIT_NOT_NULL(numinputs);
    *numinputs = static_cast<int>(d.inputs.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumOutputs(int* numoutputs)
{
    KIT_OBJECT(s, d);
    (void)s;
    KIT_NOT_NULL(numoutputs);
    *numoutputs = static_cast<int>(d.outputs.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    KIT_OBJECT(s, d);
    (void)s;
    if (index < 0 || index >= static_cast<int>(d.inputs.size()))
        return FMOD_ERR_INVALID_PARAM;
    // Either output may be null when the caller wants just the unit or just the connection.
    if (input != nullptr)
        *input = d.inputs[index]->input;
    if (inputconnection != nullptr)
        *inputconnection = d.inputs[index];
    return FMOD_OK;
}

FMOD_RESULT DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    KIT_OBJECT(s, d);
    (void)s;
    if (index < 0 || index >= static_cast<int>(d.outputs.size()))
        return FMOD_ERR_INVALID_PARAM;
    if (output != nullptr)
        *output = d.outputs[index]->output;
    if (outputconnection != nullptr)
        *outputconnection = d.outputs[index];
    return FMOD_OK;
}

FMOD_RESULT DSP::setActive(bool active)
{
    KIT_OBJECT(s, d);
    (void)s;
    d.active = active;
    return FMOD_OK;
}

FMOD_RESULT DSP::getActive(bool* active)
{
    KIT_OBJECT(s, d);
    (void)s;
    KIT_NOT_NULL(active);
    *active = d.active;
    return FMOD_OK;
}

FMOD_RESULT DSP::setBypass(bool bypass)
{
    KIT_OBJECT(s, d);
    (void)s;
    d.bypass = bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    KIT_OBJECT(s, d);
    (void)s;
    KIT_NOT_NULL(bypass);
    *bypass = d.bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    KIT_OBJECT(s, d);
    (void)s;
    if (index < 0 || index >= static_cast<int>(d.params.size()))
        return FMOD_ERR_INVALID_PARAM;
    // Ranges are known for custom units that describe their parameters. In the other cases the
    // value is stored without a range check.
    if (d.kind == NodeKind::Custom && d.desc.paramdesc != nullptr)
    {
        const FMOD_DSP_PARAMETERDESC& p = d.desc.paramdesc[index];
        if (value < p.min || value > p.max)
            return FMOD_ERR_INVALID_PARAM;
    }
    // The value is stored first and then passed to the unit's own callback, whose result becomes
    // the result of this call.
    d.params[index] = value;
    if (d.kind == NodeKind::Custom && d.desc.setparameter != nullptr)
        return d.desc.setparameter(&d.dspState, index, value);
    return FMOD_OK;
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    KIT_OBJECT(s, d);
    (void)s;
    if (index < 0 || index >= static_cast<int>(d.params.size()))
        return FMOD_ERR_INVALID_PARAM;
    // The buffer starts zeroed, so a unit without a getparameter callback yields an empty string.
    // A callback must stay within these 32 bytes.
    char text[32] = {};
    // The stored value is the default answer; a custom unit's callback may replace it. If the
    // callback fails, the method returns before it writes to the caller's outputs.
    float v = d.params[index];
    if (d.kind == NodeKind::Custom && d.desc.getparameter != nullptr)
    {
        const FMOD_RESULT r = d.desc.getparameter(&d.dspState, index, &v, text);
        if (r != FMOD_OK)
            return r;
    }
    if (value != nullptr)
        *value = v;
    if (valuestr != nullptr && valuestrlen > 0)
    {
        // As in getName, the last byte is set by hand because strncpy may leave the text
        // unterminated when it is cut.
        std::strncpy(valuestr, text, valuestrlen - 1);
        valuestr[valuestrlen - 1] = '\0';
    }
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumParameters(int* numparams)
{
    KIT_OBJECT(s, d);
    (void)s;
    KIT_NOT_NULL(numparams);
    *numparams = static_cast<int>(d.params.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    KIT_OBJECT(s, d);
    if (name != nullptr)
    {
        // Copies the full fixed-size name array whatever the length of the text, so the caller's
        // buffer must have at least that many bytes.
        std::memcpy(name, d.desc.name, sizeof(d.desc.name));
        name[sizeof(d.desc.name) - 1] = '\0';
    }
    if (version != nullptr)
        *version = d.desc.version;
    // This is the system's output channel count, not a property of the unit.
    if (channels != nullptr)
        *channels = s.outChannels;
    if (configwidth != nullptr)
        *configwidth = 0;
    if (configheight != nullptr)
        *configheight = 0;
    return FMOD_OK;
}

FMOD_RESULT DSP::reset()
{
    KIT_OBJECT(s, d);
    (void)s;
    // Clears what the unit has built up while running, the phase and the filter history, so old
    // sound does not leak into the next use. Parameters keep their values.
    d.phase = 0;
    std::fill(std::begin(d.lowpassState), std::end(d.lowpassState), 0.0f);
    if (d.kind == NodeKind::Custom && d.desc.reset != nullptr)
        return d.desc.reset(&d.dspState);
    return FMOD_OK;
}

// User data is read from callbacks on the mixer thread; no lock for it.
FMOD_RESULT DSP::setUserData(void* userdata)
{
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    state->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT DSP::getUserData(void** userdata)
{
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    KIT_NOT_NULL(userdata);
    *userdata = state->userData;
    return FMOD_OK;
}

// --- Sounds ---------------------------------------------------------------

FMOD_RESULT Sound::release()
{
    KIT_OBJECT(s, snd);
    // A sub-sound belongs to its parent and cannot be released alone.
    if (snd.parent != nullptr)
        return FMOD_ERR_INVALID_PARAM;
    ReleaseSoundState(s, &snd);
    return FMOD_OK;
}

FMOD_RESULT Sound::getSystemObject(System** system)
{
    KIT_OBJECT(s, snd);
    (void)snd;
    KIT_NOT_NULL(system);
    *system = s.system;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    KIT_OBJECT(s, snd);
    (void)s;
    KIT_NOT_NULL(length);
    // The time is taken at the sound's own frequency and rounded down: 88200 frames at 44100 Hz
    // give 2000 ms. A channel playing at another rate takes a different time.
    if (lengthtype == FMOD_TIMEUNIT_PCM)
        *length = static_cast<unsigned int>(snd.lengthFrames);
    else if (lengthtype == FMOD_TIMEUNIT_MS)
        *length = static_cast<unsigned int>(snd.lengthFrames * 1000 / static_cast<uint64_t>(snd.frequency));
    else
        return FMOD_ERR_FORMAT;
    return FMOD_OK;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    KIT_OBJECT(s, snd);
    (void)s;
    if (format != nullptr)
        *format = snd.format;
    if (channels != nullptr)
        *channels = snd.channels;
    // Formats other than the three integer ones listed are reported as 32 bits.
    if (bits != nullptr)
        *bits = snd.format == FMOD_SOUND_FORMAT_PCM8 ? 8 : snd.format == FMOD_SOUND_FORMAT_PCM16 ? 16 : snd.format == FMOD_SOUND_FORMAT_PCM24 ? 24 : 32;
    return FMOD_OK;
}

FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    KIT_OBJECT(s, snd);
    (void)s;
    // Only the frequency comes from the sound; volume, pan and priority are the same fixed
    // defaults for every sound.
    if (frequency != nullptr)
        *frequency = snd.frequency;
    if (volume != nullptr)
        *volume = 1;
    if (pan != nullptr)
        *pan = 0;
    if (priority != nullptr)
        *priority = 128;
    return FMOD_OK;
}

FMOD_RESULT Sound::setMode(FMOD_MODE mode)
{
    KIT_OBJECT(s, snd);
    (void)s;
    // Only the loop bits can be changed on a sound. Other bits, such as FMOD_3D, are ignored and
    // the call still succeeds.
    const FMOD_MODE loops = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI;
    if ((mode & loops) != 0)
        snd.mode = (snd.mode & ~loops) | (mode & loops);
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    KIT_OBJECT(s, snd);
    (void)s;
    KIT_NOT_NULL(mode);
    *mode = snd.mode;
    return FMOD_OK;
}

FMOD_RESULT Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype)
{
    KIT_OBJECT(s, snd);
    (void)s;
    if (loopstarttype != FMOD_TIMEUNIT_PCM || loopendtype != FMOD_TIMEUNIT_PCM)
        return FMOD_ERR_FORMAT;
    // The end is the last frame of the loop, inclusive.
    if (loopstart > loopend || loopend >= snd.lengthFrames)
        return FMOD_ERR_INVALID_PARAM;
    snd.loopStart = loopstart;
    // Stored as one past the last frame, so end minus start is the loop length: frames 0 to 999
    // are kept as 0 and 1000. The cast comes before the addition so the largest unsigned value
    // cannot wrap to 0.
    snd.loopEnd = static_cast<uint64_t>(loopend) + 1;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT, unsigned int* loopend, FMOD_TIMEUNIT)
{
    KIT_OBJECT(s, snd);
    (void)s;
    if (loopstart != nullptr)
        *loopstart = static_cast<unsigned int>(snd.loopStart);
    // Turns the stored end back into the inclusive last frame. An end of 0 is answered as 0, since
    // subtracting 1 would wrap to a huge number. The answers are in frames whatever time units are
    // passed.
    if (loopend != nullptr)
        *loopend = static_cast<unsigned int>(snd.loopEnd == 0 ? 0 : snd.loopEnd - 1);
    return FMOD_OK;
}

FMOD_RESULT Sound::getNumSubSounds(int* numsubsounds)
{
    KIT_OBJECT(s, snd);
    (void)s;
    KIT_NOT_NULL(numsubsounds);
    *numsubsounds = static_cast<int>(snd.subSounds.size());
    return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int index, Sound** subsound)
{
    KIT_OBJECT(s, snd);
    (void)s;
    KIT_NOT_NULL(subsound);
    if (index < 0 || index >= static_cast<int>(snd.subSounds.size()))
        return FMOD_ERR_INVALID_PARAM;
    *subsound = &snd.subSounds[index]->handle;
    return FMOD_OK;
}

FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy)
{
    KIT_OBJECT(s, snd);
    (void)s;
    // Sub-sounds open with their bank.
    const SoundState& top = snd.parent != nullptr ? *snd.parent : snd;
    // While a load job exists, its phase decides the answer, with 0 meaning connecting and other
    // values loading. Without a job the stored state is returned.
    if (openstate != nullptr)
        *openstate = top.job != nullptr ? (top.job->phase.load() == 0 ? FMOD_OPENSTATE_CONNECTING : FMOD_OPENSTATE_LOADING) : top.openState;
    // A stream that plays tells how full its read-ahead is; it starves when
    // the streaming thread has nothing ready for the mixer.
    unsigned int percent = top.job != nullptr ? 0 : 100;
    bool hungry = false;
    if (snd.source != nullptr && snd.source->stream && snd.source->cursor != nullptr)
    {
        SoundCursor& cursor = *snd.source->cursor;
        // The queue lock is taken while the system lock is held. Code that needs both must keep
        // this order, or two threads can block each other.
        std::lock_guard<std::mutex> q(cursor.queueLock);
        // Without an active cursor, or with nextStart at its all-ones marker, the queue says
        // nothing useful: the percentage chosen above stands and the sound does not count as
        // starving.
        if (cursor.active && cursor.nextStart != ~0ull)
        {
            // Multiplying before dividing keeps a partly filled queue from rounding to 0. With 3
            // of 4 blocks ready this gives 75.
            percent = static_cast<unsigned int>(cursor.count * 100 / SoundCursor::kQueue);
            hungry = cursor.count == 0;
        }
    }
    if (percentbuffered != nullptr)
        *percentbuffered = percent;
    if (starving != nullptr)
        *starving = hungry;
    if (diskbusy != nullptr)
        *diskbusy = false;
    return FMOD_OK;
}

FMOD_RESULT Sound::getSoundType(FMOD_SOUND_TYPE* type)
{
    KIT_OBJECT(s, snd);
    (void)s;
    KIT_NOT_NULL(type);
    *type = snd.type;
    return FMOD_OK;
}

FMOD_RESULT Sound::setUserData(void* userdata)
{
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    // Stored in the sound's state without the lock, as for DSP units.
    state->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    KIT_NOT_NULL(userdata);
    *userdata = state->userData;
    return FMOD_OK;
}

// --- Reverbs: kept settings, not mixed yet --------------------------------

FMOD_RESULT Reverb::release()
{
    // A reverb has no separate state: the handle is the object itself, and the lock is reached
    // through its system.
    if (system == nullptr || system->state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    SystemState& s = *system->state;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Taken off the system's list before the delete so that no dangling pointer stays there. The
    // guard still unlocks properly, because s belongs to the system and not to this object.
    s.reverbs.erase(std::remove(s.reverbs.begin(), s.reverbs.end(), this), s.reverbs.end());
    Delete(this);
    return FMOD_OK;
}

FMOD_RESULT Reverb::set3DAttributes(const FMOD_VECTOR* pos, float mindistance, float maxdistance)
{
    // Both distances are checked before anything is stored, so a refused call changes nothing. A
    // null pos keeps the old position while the distances are updated.
    if (mindistance < 0 || maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    if (pos != nullptr)
        position = *pos;
    minDistance = mindistance;
    maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::get3DAttributes(FMOD_VECTOR* pos, float* mindistance, float* maxdistance)
{
    if (pos != nullptr)
        *pos = position;
    if (mindistance != nullptr)
        *mindistance = minDistance;
    if (maxdistance != nullptr)
        *maxdistance = maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setProperties(const FMOD_REVERB_PROPERTIES* props)
{
    KIT_NOT_NULL(props);
    // Copied by value, so the caller may reuse its structure at once.
    properties = *props;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getProperties(FMOD_REVERB_PROPERTIES* props)
{
    KIT_NOT_NULL(props);
    *props = properties;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setActive(bool value)
{
    active = value;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getActive(bool* value)
{
    KIT_NOT_NULL(value);
    *value = active;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setUserData(void* userdata)
{
    userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getUserData(void** userdata)
{
    KIT_NOT_NULL(userdata);
    *userdata = userData;
    return FMOD_OK;
}
}
