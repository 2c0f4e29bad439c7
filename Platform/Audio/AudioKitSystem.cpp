/*
 * Mixes sound in software behind the FMOD API: a graph of units is rendered block by block into
 * interleaved floats, and the System methods build that graph, feed it and move it on. RenderBlock
 * ranks the playing channels, then pulls from the sound card unit; Pull goes down through group
 * heads and channel heads to the channel sources, which read the samples. Callers and output
 * threads meet at the system's recursive lock, so an output thread has to be stopped outside it.
 * Channel slots are made once in init, while the handles callers hold are separate objects,
 * retired at a channel's end and reused after update. The format is fixed between init and close,
 * and close undoes init so that it can run again.
 */
#include "Platform/Audio/AudioKitInternal.h"
#include "Platform/Audio/AudioKitSoundInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace FMOD
{
namespace kit
{
namespace
{
// The hooks serve the whole process. A null here means the C heap for every memory type, and
// FMOD_Memory_Initialize takes the allocating and the freeing hook only as a pair, so testing this
// one is enough.
FMOD_MEMORY_ALLOCCALLBACK g_Alloc = nullptr;
FMOD_MEMORY_REALLOCCALLBACK g_Realloc = nullptr;
FMOD_MEMORY_FREECALLBACK g_Free = nullptr;
// Bits of the memory types the hooks serve; the other types go to malloc and free.
FMOD_MEMORY_TYPE g_HookedTypes = FMOD_MEMORY_ALL;
// Set and read without any system's lock, hence atomic.
std::atomic<unsigned int> g_DebugLevel{0};
// Systems alive: the memory hooks may change only while there are none, or a
// block would be freed by other hooks than the ones that gave it.
std::atomic<int> g_LiveSystems{0};

// memcpy of nothing may still not be handed a null pointer.
void CopyBytes(void* to, const void* from, size_t size)
{
    if (size != 0)
        std::memcpy(to, from, size);
}

// Picks the heap for Allocate and Free alike. Normal memory goes to the hooks whatever the mask
// holds; the other types need their bit set.
bool Hooked(FMOD_MEMORY_TYPE type)
{
    return g_Alloc != nullptr && (type == FMOD_MEMORY_NORMAL ? true : (g_HookedTypes & type) != 0);
}
}

void* Allocate(size_t size, FMOD_MEMORY_TYPE type)
{
    if (Hooked(type))
        return g_Alloc(static_cast<unsigned int>(size), type, "audiokit");
    return std::malloc(size);
}

// The type must be the one the block was allocated with, because Hooked picks the heap from it.
// Null is dropped first, so a user's hook is not handed a null pointer.
void Free(void* pointer, FMOD_MEMORY_TYPE type)
{
    if (pointer == nullptr)
        return;
    if (Hooked(type))
        g_Free(pointer, type, "audiokit");
    else
        std::free(pointer);
}

// The enum's value is the index, so the table has to follow the enum's order. A mode added to the
// enum without an entry here would count zero channels; a value outside the enum counts two.
int ChannelsOfSpeakerMode(FMOD_SPEAKERMODE mode)
{
    static const int counts[FMOD_SPEAKERMODE_MAX] = {2, 1, 2, 4, 5, 6, 8, 2};
    return mode >= 0 && mode < FMOD_SPEAKERMODE_MAX ? counts[mode] : 2;
}

// Makes a unit, ties its public handle and callback state back to it and lists it in s.dsps, which
// close and release walk to destroy units. It is joined to nothing yet. Null comes back, with the
// list untouched, when there is no memory.
DSPState* NewNode(SystemState& s, NodeKind kind, const char* name)
{
    DSPState* node = New<DSPState>();
    if (node == nullptr)
        return nullptr;
    node->system = &s;
    node->kind = kind;
    node->handle.state = node;
    node->dspState.instance = &node->handle;
    std::strncpy(node->desc.name, name, sizeof(node->desc.name) - 1);
    s.dsps.push_back(node);
    return node;
}

// Sound flows from `input` to `output`: Connect(c.source, dsp, nullptr) makes the channel's source
// read the unit. The edge is held in both units' lists, and Disconnect takes it out of both.
// Joining the same two twice gives two edges, and the input is then summed twice. `connection` may
// be null when the caller does not need the edge.
void Connect(DSPState* output, DSPState* input, DSPConnection** connection)
{
    DSPConnection* c = New<DSPConnection>();
    c->input = &input->handle;
    c->output = &output->handle;
    output->inputs.push_back(c);
    input->outputs.push_back(c);
    if (connection != nullptr)
        *connection = c;
}

// Frees the edge after erasing it from both lists. A loop over either list must therefore walk a
// copy, or read the list's end afresh each time as DisconnectAll does.
void Disconnect(DSPConnection* c)
{
    DSPState* in = c->input->state;
    DSPState* out = c->output->state;
    in->outputs.erase(std::remove(in->outputs.begin(), in->outputs.end(), c), in->outputs.end());
    out->inputs.erase(std::remove(out->inputs.begin(), out->inputs.end(), c), out->inputs.end());
    Delete(c);
}

void DisconnectAll(DSPState* node, bool inputs, bool outputs)
{
    while (inputs && !node->inputs.empty())
        Disconnect(node->inputs.back());
    while (outputs && !node->outputs.empty())
        Disconnect(node->outputs.back());
}

// Puts `unit` under `head`: it takes the head's inputs and becomes its one input.
void InsertBelow(DSPState* head, DSPState* unit, DSPConnection** connection)
{
    // The inputs and their gains are copied out first, because DisconnectAll frees the connections
    // that hold them.
    Vector<DSP*> inputs;
    Vector<float> mixes;
    for (DSPConnection* c : head->inputs)
    {
        inputs.push_back(c->input);
        mixes.push_back(c->mix);
    }
    DisconnectAll(head, true, false);
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        DSPConnection* c = nullptr;
        Connect(unit, inputs[i]->state, &c);
        c->mix = mixes[i];
    }
    // The head now reads the unit through a new connection, while the old gains stay on the unit's
    // own inputs.
    Connect(head, unit, connection);
}

// Takes `node` out, joining each of its inputs to each of its outputs.
void Unlink(DSPState* node)
{
    Vector<DSP*> ins, outs;
    Vector<float> inMixes, outMixes;
    for (DSPConnection* c : node->inputs)
    {
        ins.push_back(c->input);
        inMixes.push_back(c->mix);
    }
    for (DSPConnection* c : node->outputs)
    {
        outs.push_back(c->output);
        outMixes.push_back(c->mix);
    }
    DisconnectAll(node, true, true);
    // The joined connections keep the gains the two they replace had.
    for (size_t o = 0; o < outs.size(); ++o)
        for (size_t i = 0; i < ins.size(); ++i)
        {
            // For example, an input read at 0.4 by a unit that is itself read at 0.5 ends up
            // joined directly at 0.2. Two inputs and two outputs give four connections.
            DSPConnection* joined = nullptr;
            Connect(outs[o]->state, ins[i]->state, &joined);
            joined->mix = outMixes[o] * inMixes[i];
        }
    // Chains that ended at this unit end at the unit above it, so that what
    // joins later still passes through the rest of the chain.
    SystemState& s = *node->system;
    // The first output stands for the unit above. A unit that fed nothing leaves its group or
    // channel with the head as target. A mixTarget still naming this unit would dangle once
    // DestroyNode frees it.
    DSPState* above = outs.empty() ? nullptr : outs[0]->state;
    for (GroupState* g : s.groups)
        if (g->mixTarget == node)
            g->mixTarget = above != nullptr ? above : g->head;
    for (ChannelState* c : s.slots)
        if (c->mixTarget == node)
            c->mixTarget = above != nullptr ? above : c->head;
}

// Unlinking comes first, so neither the graph nor a mixTarget still leads to the unit when its
// release callback runs and its memory goes.
void DestroyNode(SystemState& s, DSPState* node)
{
    Unlink(node);
    if (node->kind == NodeKind::Custom && node->desc.release != nullptr)
        node->desc.release(&node->dspState);
    s.dsps.erase(std::remove(s.dsps.begin(), s.dsps.end(), node), s.dsps.end());
    Delete(node);
}

// Makes a group that holds just its head unit and has no parent. createChannelGroup then hangs it
// under the master, and init joins the master's head to the sound card. The head is marked as
// owned so that close destroys it, unlike the units callers made.
GroupState* NewGroup(SystemState& s, const char* name)
{
    GroupState* g = New<GroupState>();
    g->system = &s;
    g->name = name != nullptr ? name : "";
    g->handle.state = g;
    g->head = NewNode(s, NodeKind::GroupHead, "ChannelGroup");
    g->head->group = g;
    g->head->owned = true;
    g->mixTarget = g->head;
    s.groups.push_back(g);
    return g;
}

// Moves the child: it leaves its old parent's list and all its head's outputs are cut before it
// joins the new parent. It joins at mixTarget rather than at the head, so that it passes through
// the units in the parent's chain.
void AttachGroup(GroupState* parent, GroupState* child)
{
    if (child->parent != nullptr)
    {
        Vector<GroupState*>& list = child->parent->children;
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
        // A copy is walked, since Disconnect erases from the head's own list.
        for (DSPConnection* c : Vector<DSPConnection*>(child->head->outputs))
            Disconnect(c);
    }
    child->parent = parent;
    parent->children.push_back(child);
    Connect(parent->mixTarget, child->head, nullptr);
}

// The old outputs are cut first, or the channel would be heard in both groups. The group keeps no
// list of its channels here: c->group and the connection are the whole membership.
void AttachChannel(ChannelState* c, GroupState* g)
{
    for (DSPConnection* out : Vector<DSPConnection*>(c->head->outputs))
        Disconnect(out);
    c->group = g;
    Connect(g->mixTarget, c->head, nullptr);
}

namespace
{
// The channel's voice and the word its handle publishes change together.
void SetVirtual(ChannelState& c, bool isVirtual)
{
    c.isVirtual = isVirtual;
    if (c.handle != nullptr)
        c.handle->voice.store(isVirtual ? Channel::kVoiceVirtual : Channel::kVoiceReal, std::memory_order_release);
}
} // namespace

// Empties a slot; on a slot already empty it does nothing, so close and StartChannel may call it
// without looking. The mixer can call it in the middle of a block, so the user's end callback is
// not run here but left in pendingCallback for update. A caller that goes on with the channel
// afterwards must test its handle for null first, as RenderChannelSource does.
void EndChannel(SystemState& s, ChannelState& channel)
{
    ChannelState* c = &channel;
    if (c->handle == nullptr)
        return;
    Channel* h = c->handle;
    h->state = nullptr;
    h->voice.store(Channel::kVoiceEnded, std::memory_order_release);
    h->pendingCallback = c->callback;
    // The handle is reused only after the next update, so that a caller still
    // holding it reads invalid handle rather than steering another channel.
    s.ended.push_back(h);
    c->handle = nullptr;
    --s.liveChannels;
    c->callback = nullptr;
    // The sound is cleared only after this call, which expects to find it on the channel.
    ChannelSoundEnded(s, *c);
    c->sound = nullptr;
    // A played unit goes back out of the graph; the caller still owns it.
    if (c->playedDSP != nullptr)
    {
        // Just the connection into this channel's source is cut; others the caller made from the
        // unit stay.
        for (DSPConnection* conn : Vector<DSPConnection*>(c->playedDSP->outputs))
            if (conn->output->state == c->source)
                Disconnect(conn);
        c->playedDSP = nullptr;
    }
    // Units the caller added leave with the channel; the kit's own two stay.
    while (c->head->inputs.size() == 1 && c->head->inputs[0]->input->state != c->source)
        Unlink(c->head->inputs[0]->input->state);
    // Head and source stay joined to each other for the slot's next use. Only the head's way to
    // its group is cut, which takes the idle channel out of the mix until AttachChannel.
    c->mixTarget = c->head;
    for (DSPConnection* out : Vector<DSPConnection*>(c->head->outputs))
        Disconnect(out);
    c->group = nullptr;
    c->isVirtual = false;
}

// Hands out a retired handle before making a new one, with the last user's data cleared.
// allHandles owns the handles until close; freeHandles and s.ended only list those that are idle
// or waiting for update.
Channel* TakeHandle(SystemState& s)
{
    if (!s.freeHandles.empty())
    {
        Channel* h = s.freeHandles.back();
        s.freeHandles.pop_back();
        h->userData = nullptr;
        return h;
    }
    Channel* h = New<Channel>();
    h->owner = &s;
    s.allHandles.push_back(h);
    return h;
}

// The channel's volume times that of each group up to the master, where a mute anywhere gives
// zero. A channel at 0.5 in a group at 0.5, with all other factors at 1, gives 0.25. Distance is
// not part of it: ComputeGains multiplies the attenuation in when it stores the channel's
// audibility.
float Audibility(const ChannelState& c)
{
    float a = c.mute ? 0.0f : c.volume;
    for (const GroupState* g = c.group; g != nullptr; g = g->parent)
        a *= (g->mute ? 0.0f : g->volume) * g->audibilityFactor;
    return a;
}

// Free slot, or one taken from a less important channel; null when none.
ChannelState* FindSlot(SystemState& s, int priority)
{
    for (ChannelState* c : s.slots)
        if (c->handle == nullptr)
            return c;
    // A larger number means less important. A request at 128 leaves a channel at 100 alone but may
    // take one at 128 or 200, the 200 first. Between equal numbers the quieter one goes.
    ChannelState* weakest = nullptr;
    for (ChannelState* c : s.slots)
    {
        if (c->priority < priority)
            continue;
        if (weakest == nullptr || c->priority > weakest->priority ||
            (c->priority == weakest->priority && Audibility(*c) < Audibility(*weakest)))
            weakest = c;
    }
    // Ending the channel makes its slot usable at once, while the old handle waits in s.ended
    // until the next update.
    if (weakest != nullptr)
        EndChannel(s, *weakest);
    return weakest;
}

// The common path of playSound, which gives a sound, and playDSP, which gives a unit. It picks a
// slot, resets the channel's settings, prepares the sound, and joins the channel to the master
// group last. An index of zero or more takes that very slot, ending what plays there; a negative
// one lets FindSlot choose.
FMOD_RESULT StartChannel(SystemState& s, FMOD_CHANNELINDEX id, SoundState* sound, DSPState* dsp, bool paused, Channel** out)
{
    if (!s.initialised)
        return FMOD_ERR_UNINITIALIZED;
    ChannelState* slot = nullptr;
    if (id >= 0)
    {
        if (id >= static_cast<int>(s.slots.size()))
            return FMOD_ERR_INVALID_PARAM;
        slot = s.slots[id];
        EndChannel(s, *slot);
    }
    else
    {
        slot = FindSlot(s, 128);
        if (slot == nullptr)
            return FMOD_ERR_CHANNEL_ALLOC;
    }
    ChannelState& c = *slot;
    c.handle = TakeHandle(s);
    ++s.liveChannels;
    c.handle->state = &c;
    c.sound = sound;
    c.volume = 1;
    // A unit starts at the mixer's own rate, which makes Step exactly one frame per output frame,
    // so that nothing needs resampling until a caller changes the frequency.
    c.frequency = sound != nullptr ? sound->frequency : static_cast<float>(s.rate);
    c.pan = 0;
    c.paused = paused;
    c.mute = false;
    c.priority = 128;
    c.mode = sound != nullptr ? sound->mode : (FMOD_LOOP_OFF | FMOD_2D);
    // Positions are 32.32 fixed point: the whole frame in the upper 32 bits, the fraction in the
    // lower. Frame 2 and a half is 2.5 × 2^32.
    c.position = 0;
    std::fill(std::begin(c.delaySet), std::end(c.delaySet), false);
    std::fill(std::begin(c.delay), std::end(c.delay), 0);
    c.position3D = c.velocity3D = FMOD_VECTOR{0, 0, 0};
    c.minDistance = 1;
    c.maxDistance = 10000;
    c.spread = 0;
    c.panLevel = 1;
    c.dopplerLevel = 1;
    c.coneInside = c.coneOutside = 360;
    c.coneOutsideVolume = 1;
    c.coneOrientation = FMOD_VECTOR{0, 0, 1};
    c.reverb = FMOD_REVERB_CHANNELPROPERTIES{};
    SetVirtual(c, false);
    if (sound != nullptr)
    {
        const FMOD_RESULT r = PrepareChannelSound(s, c, *sound);
        if (r != FMOD_OK)
        {
            // Nothing was attached yet: the slot and handle go back at once.
            c.sound = nullptr;
            c.handle->state = nullptr;
            c.handle->voice.store(Channel::kVoiceEnded, std::memory_order_release);
            c.handle->pendingCallback = nullptr;
            // `out` is written only at the end of a successful start, so no caller has seen this
            // handle and it need not pass through s.ended.
            s.freeHandles.push_back(c.handle);
            c.handle = nullptr;
            --s.liveChannels;
            return r;
        }
    }
    if (dsp != nullptr)
    {
        // A played unit moves to this channel: whatever read it before, another channel included,
        // loses it.
        for (DSPConnection* conn : Vector<DSPConnection*>(dsp->outputs))
            Disconnect(conn);
        Connect(c.source, dsp, nullptr);
        c.playedDSP = dsp;
    }
    // Frames read ahead and the phase belong to the unit this slot played before.
    c.unitFrames.clear();
    c.unitPhase = 0;
    AttachChannel(&c, s.master);
    if (out != nullptr)
        *out = c.handle;
    return FMOD_OK;
}

// How far a position moves per output frame, in 32.32 fixed point: 44100 Hz into 48000 is 0.91875,
// stored as 3946001203. The test is written negated so that NaN gives 0 too, as zero and negative
// frequencies do. A step of 0 stands still, and MixSoundBackwards negates the frequency before it
// asks.
uint64_t Step(float frequency, int rate)
{
    if (!(frequency > 0))
        return 0;
    return static_cast<uint64_t>(std::llround(static_cast<double>(frequency) / rate * 4294967296.0));
}

bool ConvertPCM(const unsigned char* src, size_t bytes, FMOD_SOUND_FORMAT format, SampleVector& out);
int BytesOf(FMOD_SOUND_FORMAT format);

// One frame of every channel of the sound at a whole frame index.
inline const float* FrameAt(ChannelState& c, SoundState& snd, uint64_t frame)
{
    // Copy the frame out before asking for another: for a stream the next call may refill the
    // window and overwrite what the pointer shows.
    if (snd.source != nullptr)
        return SourceFrame(c, snd, frame);
    if (!snd.stream)
        return &snd.data[frame * snd.channels];
    if (frame < snd.windowStart || frame >= snd.windowStart + snd.windowFrames)
    {
        // Streams read forward a decode buffer at a time; any other frame
        // than the next one (a loop's wrap, a jump) is sought first.
        const bool first = snd.windowFrames == 0 && snd.windowStart == (~0ull >> 1);
        // A stream never read carries the start value tested above, and its reader stands at frame
        // 0. Otherwise the reader stands where the window ends: after 4096 frames from frame 4096
        // the next is 8192, and asking for exactly that one needs no seek.
        const uint64_t next = first ? 0 : snd.windowStart + snd.windowFrames;
        if (frame != next && snd.setPosition != nullptr)
            snd.setPosition(&snd.handle, 0, static_cast<unsigned int>(frame), FMOD_TIMEUNIT_PCM);
        snd.windowStart = frame;
        // The last window is cut at the sound's end: with 10000 frames and a decode buffer of
        // 4096, the one from frame 8192 holds 1808. The frame must lie below lengthFrames, or the
        // subtraction would wrap.
        snd.windowFrames = std::min<uint64_t>(snd.decodeFrames, snd.lengthFrames - frame);
        std::fill(snd.data.begin(), snd.data.end(), 0.0f);
        const size_t samples = static_cast<size_t>(snd.windowFrames) * snd.channels;
        if (snd.read != nullptr && snd.format == FMOD_SOUND_FORMAT_PCMFLOAT)
            snd.read(&snd.handle, snd.data.data(), static_cast<unsigned int>(samples * sizeof(float)));
        else if (snd.read != nullptr)
        {
            // Integer PCM is read as it comes and converted; a reader that
            // has nothing yet leaves silence.
            const size_t bytes = samples * BytesOf(snd.format);
            snd.raw.assign(bytes, 0);
            snd.read(&snd.handle, snd.raw.data(), static_cast<unsigned int>(bytes));
            ConvertPCM(snd.raw.data(), bytes, snd.format, snd.data);
            // ConvertPCM sizes the buffer to the samples it was given, so a short last window
            // shrinks it. Growing it back adds silence and restores the full decode buffer.
            snd.data.resize(static_cast<size_t>(snd.decodeFrames) * snd.channels, 0.0f);
        }
    }
    return &snd.data[(frame - snd.windowStart) * snd.channels];
}

float GroupPitch(const GroupState* g)
{
    float p = 1;
    for (; g != nullptr; g = g->parent)
        p *= g->pitch;
    return p;
}

// A pause anywhere up the tree counts, so pausing a group need not touch the groups and channels
// below it.
bool GroupPaused(const GroupState* g)
{
    for (; g != nullptr; g = g->parent)
        if (g->paused)
            return true;
    return false;
}

FMOD_VECTOR Sub(FMOD_VECTOR a, FMOD_VECTOR b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(FMOD_VECTOR a, FMOD_VECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
FMOD_VECTOR Cross(FMOD_VECTOR a, FMOD_VECTOR b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Gains per output channel: the pan law for mono, a balance for stereo, and
// the 3D pan and attenuation blended in by the pan level.
void ComputeGains(SystemState& s, ChannelState& c, int soundChannels)
{
    float pan = std::clamp(c.pan, -1.0f, 1.0f);
    float volume = c.mute ? 0.0f : c.volume;
    float attenuation = 1;
    // Doppler, gains and audibility are worked out afresh on each call. ChooseVoices does this for
    // the live channels before a block is mixed, which is why MixSound uses c.gains and c.doppler
    // without calling here.
    c.doppler = 1;
    if ((c.mode & FMOD_3D) != 0)
    {
        // Weighs the 2D result against the 3D one: at 0 distance and direction have no say, at 1
        // the channel's own pan has none. With a pan of 0, a pan3D of 0.6 and a level of 0.5 the
        // outcome is 0.3.
        const float level = std::clamp(c.panLevel, 0.0f, 1.0f);
        const FMOD_VECTOR d = Sub(c.position3D, s.listenerPos);
        const float distance = std::sqrt(Dot(d, d));
        float pan3D = 0;
        if (distance > 0)
        {
            // Up × forward points to the listener's right: (0, 1, 0) × (0, 0, 1) = (1, 0, 0). A
            // source at (3, 0, 4) from that listener is 5 away and gets a pan3D of 3 / 5 = 0.6.
            // Dividing by the length of `right` lets the two vectors be of any length; parallel
            // ones give no right, and the pan stays centred.
            const FMOD_VECTOR right = Cross(s.listenerUp, s.listenerForward);
            const float rightLength = std::sqrt(Dot(right, right));
            if (rightLength > 0)
                pan3D = Dot(d, right) / (distance * rightLength);
            // Spread draws the source towards the centre: 180 degrees halve the pan, 360 remove
            // it.
            pan3D *= 1.0f - std::clamp(c.spread, 0.0f, 360.0f) / 360.0f;
        }
        float gain3D;
        // A user's rolloff replaces the curve below as a whole, minimum and maximum distance
        // included. The cone is still applied to its result.
        if (s.rolloff != nullptr)
            gain3D = s.rolloff(c.handle, distance);
        else
        {
            // Inverse rolloff: with a minimum of 1 and a scale of 1, a source at 4 gets 1 / (1 +
            // 3) = 0.25. Past the maximum distance the gain stays where it is. The small floor
            // keeps a minimum of 0 at distance 0 from dividing zero by zero.
            const float minD = std::max(c.minDistance, 1e-6f);
            const float dd = std::clamp(distance, minD, std::max(minD, c.maxDistance));
            gain3D = minD / (minD + s.rolloffScale * (dd - minD));
        }
        // The cone (world space): full inside half the inner angle, the
        // outside volume beyond half the outer, linear between.
        if (c.coneInside < 360 && distance > 0)
        {
            const FMOD_VECTOR o = c.coneOrientation;
            const float length = std::sqrt(Dot(o, o));
            if (length > 0)
            {
                // `d` runs from the listener to the source, so its negative looks from the source
                // to the listener, the side the cone is judged from. The clamp keeps rounding from
                // handing acos a value just above 1, which would give NaN.
                const float cosine = std::clamp(-Dot(d, o) / (distance * length), -1.0f, 1.0f);
                // Twice the angle off the axis, in degrees, to compare with the cone's full
                // angles. A listener 45 degrees off the axis counts as 90: with an inner angle of
                // 60, an outer of 120 and an outside volume of 0, the cone is 1 - 30 / 60 = 0.5.
                const float angle = std::acos(cosine) * 360.0f / static_cast<float>(M_PI);
                float cone = 1;
                if (angle >= c.coneOutside)
                    cone = c.coneOutsideVolume;
                else if (angle > c.coneInside)
                    cone = 1 + (c.coneOutsideVolume - 1) * (angle - c.coneInside) / (c.coneOutside - c.coneInside);
                gain3D *= cone;
            }
        }
        pan = (1 - level) * pan + level * pan3D;
        attenuation = (1 - level) + level * gain3D;
        // Doppler along the line from the listener to the source: the
        // listener closing in raises the pitch, the source moving off lowers it.
        const float scale = s.dopplerScale * c.dopplerLevel;
        if (scale > 0 && distance > 0)
        {
            const float speed = 340.0f * s.distanceFactor;
            const FMOD_VECTOR dir = {d.x / distance, d.y / distance, d.z / distance};
            // Both speeds are held to nine tenths of the speed of sound, so the divisor stays
            // above zero and doppler stays positive: it cannot turn the direction of play around.
            // With a speed of 340, a listener closing in at 34 gives 374 / 340 = 1.1, and a source
            // leaving at 34 gives 340 / 374, about 0.91.
            const float listener = std::clamp(Dot(s.listenerVel, dir) * scale, -0.9f * speed, 0.9f * speed);
            const float source = std::clamp(Dot(c.velocity3D, dir) * scale, -0.9f * speed, 0.9f * speed);
            c.doppler = (speed + listener) / (speed + source);
        }
    }
    const int n = s.outChannels;
    std::fill(std::begin(c.gains), std::end(c.gains), 0.0f);
    const float g = volume * attenuation;
    // A balance that only turns one side down: the centre leaves both at 1, and a pan of 0.5 gives
    // 0.5 left and 1 right. Sounds of one or two channels reach the first two outputs alone, the
    // rest keep the zero from the fill; sounds of more channels ignore the pan.
    const float left = std::min(1.0f, 1.0f - pan), right = std::min(1.0f, 1.0f + pan);
    if (n == 1)
        c.gains[0] = g;
    else if (soundChannels <= 2)
    {
        c.gains[0] = g * left;
        c.gains[1] = g * right;
    }
    else
        for (int i = 0; i < n && i < 8; ++i)
            c.gains[i] = g;
    c.audibility = Audibility(c) * attenuation;
}

// A sample in memory at a negative frequency plays backwards: down to its
// first frame and ends, or, looping, from the loop start back to its end.
void MixSoundBackwards(SystemState& s, ChannelState& c, float* out, unsigned int begin, unsigned int end, bool audible)
{
    SoundState& snd = *c.sound;
    const int sc = snd.channels;
    const int oc = s.outChannels;
    const bool loop = (c.mode & FMOD_LOOP_NORMAL) != 0 || (c.mode & FMOD_LOOP_BIDI) != 0;
    const uint64_t start = std::min(snd.loopStart, snd.lengthFrames);
    const int64_t loopStart = static_cast<int64_t>(start);
    // std::clamp needs its lower bound no higher than its upper one. With the loop start at the
    // sound's very end, start + 1 would pass lengthFrames, hence the inner min; the loop is then
    // empty and the sound ends instead of wrapping.
    const int64_t loopEnd = static_cast<int64_t>(std::clamp(snd.loopEnd, std::min(start + 1, snd.lengthFrames), snd.lengthFrames));
    const int64_t loopLength = loopEnd - loopStart;
    const int64_t lowest = loop ? loopStart : 0;
    // Step knows only positive rates, so the product is negated going in and the step coming out.
    // The position is signed here because it has to be able to fall below frame 0.
    const int64_t step = -static_cast<int64_t>(Step(-c.frequency * c.doppler * GroupPitch(c.group), s.rate));
    const int64_t last = static_cast<int64_t>(snd.lengthFrames) - 1;
    // A position past the end is drawn back to the last frame with its highest fraction. The frame
    // after that one, which interpolation reads, is the spare frame of silence createSound leaves.
    int64_t pos = static_cast<int64_t>(std::min<uint64_t>(c.position, static_cast<uint64_t>(last) << 32 | 0xFFFFFFFFull));
    // Below the first frame (of the loop): wrap into the loop, or the end.
    auto inside = [&](int64_t& p) {
        const int64_t frame = p >> 32;
        if (frame >= lowest)
            return true;
        if (!loop || loopLength <= 0)
            return false;
        // % keeps the sign of a negative number, hence the second round. In a loop from 100 to
        // 150, frame 98 gives (-2 % 50 + 50) % 50 = 48 and lands on frame 148. The fraction is
        // kept, so the loop loses no time.
        const int64_t wrapped = loopStart + ((frame - loopStart) % loopLength + loopLength) % loopLength;
        p = (wrapped << 32) | (p & 0xFFFFFFFFll);
        return true;
    };
    // A voice that is not heard jumps the whole block at once. The check after the loop then wraps
    // it, however many times it went round, or ends it.
    if (!audible)
        pos += step * static_cast<int64_t>(end - begin);
    else
        for (unsigned int i = begin; i < end; ++i, pos += step)
        {
            if (!inside(pos))
                break;
            const uint64_t frame = static_cast<uint64_t>(pos >> 32);
            const float frac = static_cast<float>(static_cast<uint32_t>(pos)) * (1.0f / 4294967296.0f);
            // Interpolation still runs towards the following frame of the sound, although the
            // position falls. At the loop's last frame that neighbour is the loop start.
            uint64_t next = frame + 1;
            if (loop && static_cast<int64_t>(next) == loopEnd)
                next = static_cast<uint64_t>(loopStart);
            float sa[8], sb[8];
            const float* a = FrameAt(c, snd, frame);
            for (int k = 0; k < sc && k < 8; ++k)
                sa[k] = a[k];
            const float* b = FrameAt(c, snd, next);
            for (int k = 0; k < sc && k < 8; ++k)
                sb[k] = b[k];
            float* o = out + static_cast<size_t>(i) * oc;
            const int used = std::min(sc, 8);
            // A mono sound, or any sound into a mono output, goes through one value: the mean of
            // the sound's channels, then the gain of each output.
            if (sc == 1 || oc == 1)
            {
                float v = 0;
                for (int k = 0; k < used; ++k)
                    v += sa[k] + (sb[k] - sa[k]) * frac;
                v /= static_cast<float>(used);
                for (int k = 0; k < oc; ++k)
                    o[k] += v * c.gains[k];
            }
            else
                for (int k = 0; k < used && k < oc; ++k)
                    o[k] += (sa[k] + (sb[k] - sa[k]) * frac) * c.gains[k];
        }
    // Checked again after the last step, so a sound that ran out here ends with this block, and
    // the unsigned c.position is not given a negative value.
    if (!inside(pos))
    {
        c.position = 0;
        EndChannel(s, c);
        return;
    }
    c.position = static_cast<uint64_t>(pos);
}

void MixSound(SystemState& s, ChannelState& c, float* out, unsigned int begin, unsigned int end, bool audible)
{
    SoundState& snd = *c.sound;
    // Only samples held in memory turn around. For a stream or an encoded source a negative
    // frequency makes Step 0, and the channel holds its position.
    if (c.frequency * c.doppler * GroupPitch(c.group) < 0 && !snd.stream && snd.source == nullptr && snd.lengthFrames > 0)
    {
        MixSoundBackwards(s, c, out, begin, end, audible);
        return;
    }
    const int sc = snd.channels;
    const int oc = s.outChannels;
    const bool loop = (c.mode & FMOD_LOOP_NORMAL) != 0 || (c.mode & FMOD_LOOP_BIDI) != 0;
    const uint64_t loopStart = std::min(snd.loopStart, snd.lengthFrames);
    const uint64_t loopEnd = std::clamp(snd.loopEnd, loopStart + 1, snd.lengthFrames);
    const uint64_t length = loop ? loopEnd : snd.lengthFrames;
    const uint64_t step = Step(c.frequency * c.doppler * GroupPitch(c.group), s.rate);
    if (snd.lengthFrames == 0 || (loop && loopEnd <= loopStart))
    {
        EndChannel(s, c);
        return;
    }
    const bool nointerp = s.resampler == FMOD_DSP_RESAMPLER_NOINTERP;
    if (!audible)
    {
        // Virtual voices only move on.
        c.position += step * (end - begin);
        const uint64_t frame = c.position >> 32;
        // A block may go round a short loop several times, hence the remainder: in a loop from 100
        // to 150, frame 263 becomes 100 + 163 % 50 = 113. The fraction carries over.
        if (frame >= length)
        {
            if (!loop)
                EndChannel(s, c);
            else
                c.position = ((loopStart + (frame - loopStart) % (loopEnd - loopStart)) << 32) | (c.position & 0xFFFFFFFFull);
        }
        return;
    }
    if (sc == 1 && !snd.stream && snd.source == nullptr && !nointerp && oc >= 2)
    {
        // Mono into the first two outputs: runs of frames whose next sample is
        // the following one go through a tight loop; the loop's last frame,
        // whose next sample is the loop start, goes one at a time.
        const float* d = snd.data.data();
        const float g0 = c.gains[0], g1 = c.gains[1];
        // The tight loop reads d[idx + 1]. For a sound played once the neighbour of its last frame
        // is the spare silent frame behind the data, so the run may go up to the end. In a loop it
        // has to stop one frame early, and just that frame reaches the branch at the bottom.
        const uint64_t lastFast = loop ? loopEnd - 1 : length;
        unsigned int i = begin;
        uint64_t pos = c.position;
        const float scale = 1.0f / 4294967296.0f;
        while (i < end)
        {
            uint64_t frame = pos >> 32;
            if (frame >= length)
            {
                if (!loop)
                {
                    c.position = pos;
                    EndChannel(s, c);
                    return;
                }
                frame = loopStart + (frame - loopStart) % (loopEnd - loopStart);
                pos = (frame << 32) | (pos & 0xFFFFFFFFull);
            }
            unsigned int n = end - i;
            if (frame < lastFast)
            {
                if (step != 0)
                {
                    // Output frames left before the position reaches lastFast, rounded up: with
                    // 2.5 frames of room and a step of 1, three frames are taken, at 0, 1 and 2.
                    // Rounding down would leave a frame that still belongs to this run.
                    const uint64_t room = ((lastFast << 32) - pos + step - 1) / step;
                    if (room < n)
                        n = static_cast<unsigned int>(room);
                }
                float* o = out + static_cast<size_t>(i) * oc;
                for (unsigned int k = 0; k < n; ++k, o += oc)
                {
                    const uint64_t idx = pos >> 32;
                    const float frac = static_cast<float>(static_cast<uint32_t>(pos)) * scale;
                    const float a = d[idx];
                    const float v = a + (d[idx + 1] - a) * frac;
                    o[0] += v * g0;
                    o[1] += v * g1;
                    pos += step;
                }
                i += n;
            }
            else
            {
                // The loop's last frame: its next sample is the loop start.
                const float frac = static_cast<float>(static_cast<uint32_t>(pos)) * scale;
                const float a = d[frame];
                const float v = a + (d[loopStart] - a) * frac;
                float* o = out + static_cast<size_t>(i) * oc;
                o[0] += v * g0;
                o[1] += v * g1;
                pos += step;
                ++i;
            }
        }
        c.position = pos;
        return;
    }
    // The general path goes frame by frame and keeps c.position current throughout, because the
    // channel may end at any of them.
    for (unsigned int i = begin; i < end; ++i)
    {
        uint64_t frame = c.position >> 32;
        if (frame >= length)
        {
            if (!loop)
            {
                EndChannel(s, c);
                return;
            }
            frame = loopStart + (frame - loopStart) % (loopEnd - loopStart);
            c.position = (frame << 32) | (c.position & 0xFFFFFFFFull);
        }
        if (audible)
        {
            const float frac = static_cast<float>(static_cast<double>(c.position & 0xFFFFFFFFull) / 4294967296.0);
            uint64_t next = frame + 1;
            const float* a = FrameAt(c, snd, frame);
            float sa[8], sb[8];
            for (int k = 0; k < sc && k < 8; ++k)
                sa[k] = a[k];
            if (next >= length && loop)
                next = loopStart;
            // After the last frame of a sound played once the neighbour counts as silence, so the
            // tail slides to zero. Without interpolation the frame is its own neighbour, and the
            // fraction has no effect.
            if (next < snd.lengthFrames && !nointerp)
            {
                const float* b = FrameAt(c, snd, next);
                for (int k = 0; k < sc && k < 8; ++k)
                    sb[k] = b[k];
            }
            else
                for (int k = 0; k < sc && k < 8; ++k)
                    sb[k] = nointerp ? sa[k] : 0.0f;
            float* o = out + static_cast<size_t>(i) * oc;
            if (sc == 1)
            {
                const float v = sa[0] + (sb[0] - sa[0]) * frac;
                for (int k = 0; k < oc; ++k)
                    o[k] += v * c.gains[k];
            }
            else if (oc == 1)
            {
                // A mono output hears every channel of the sound, equally.
                float sum = 0;
                const int used = std::min(sc, 8);
                for (int k = 0; k < used; ++k)
                    sum += sa[k] + (sb[k] - sa[k]) * frac;
                o[0] += sum / static_cast<float>(used) * c.gains[0];
            }
            else
                for (int k = 0; k < sc && k < oc && k < 8; ++k)
                    o[k] += (sa[k] + (sb[k] - sa[k]) * frac) * c.gains[k];
        }
        c.position += step;
    }
}

const float* Pull(SystemState& s, DSPState* node, unsigned int frames, uint64_t tick);

// Adds the channel's block into `target`, or makes it the node's output;
// false when nothing was mixed.
bool RenderChannelSource(SystemState& s, DSPState* node, unsigned int frames, uint64_t tick, float* target);

// dst += src × mix, four lanes at a time (the compiler's cheap vectoriser
// leaves loops of unknown length scalar).
void Accumulate(float* dst, const float* src, size_t count, float mix)
{
    // A vector type of GCC and Clang. Loading and storing through memcpy means neither buffer has
    // to be aligned to 16 bytes.
    typedef float Lanes __attribute__((vector_size(16)));
    size_t i = 0;
    const Lanes m = {mix, mix, mix, mix};
    for (; i + 4 <= count; i += 4)
    {
        Lanes a, b;
        std::memcpy(&a, dst + i, sizeof(a));
        std::memcpy(&b, src + i, sizeof(b));
        a += b * m;
        std::memcpy(dst + i, &a, sizeof(a));
    }
    for (; i < count; ++i)
        dst[i] += src[i] * mix;
}

#if defined(__x86_64__)
// 128 bytes a step, one test per step; the caller checks that the machine has AVX2.
__attribute__((target("avx2"))) bool AllBitsZeroWide(const float* data, size_t count)
{
    size_t i = 0;
    for (; i + 32 <= count; i += 32)
    {
        const __m256 a = _mm256_loadu_ps(data + i), b = _mm256_loadu_ps(data + i + 8);
        const __m256 c = _mm256_loadu_ps(data + i + 16), d = _mm256_loadu_ps(data + i + 24);
        // The bits are joined, not the values compared, so a -0 counts as something: its sign bit
        // is set.
        const __m256i any = _mm256_castps_si256(_mm256_or_ps(_mm256_or_ps(a, b), _mm256_or_ps(c, d)));
        if (!_mm256_testz_si256(any, any))
            return false;
    }
    uint32_t rest = 0;
    for (; i < count; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, data + i, sizeof(bits));
        rest |= bits;
    }
    return rest == 0;
}
#endif

// Every sample's bits are zero: the buffer holds only +0, which mixing in at a
// finite gain leaves every sum as it was. Read once in wide steps where the
// machine has them; else the first sample is +0 and each equals the next (the
// library's compare is far quicker than a plain loop).
bool AllPositiveZeros(const float* data, size_t count)
{
#if defined(__x86_64__)
    // Asked once and kept. The wide version is compiled for AVX2 whatever the rest is built for,
    // so it may run only behind this test.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide)
        return AllBitsZeroWide(data, count);
#endif
    if (count == 0)
        return true;
    uint32_t first;
    std::memcpy(&first, data, sizeof(first));
    // Compares the buffer with itself moved on by one sample. {0, 0, 5} passes the first test and
    // fails at the last pair; a single sample has no pair and rests on the first test alone.
    return first == 0 && std::memcmp(data, data + 1, (count - 1) * sizeof(float)) == 0;
}

// A channel whose chain holds only the kit's own two units and that feeds
// only this node mixes straight into its buffer, skipping its own.
DSPState* DirectSource(DSPState* input, uint64_t tick)
{
    // Both units need this node as their one reader and must not have been rendered in this block:
    // the short cut leaves their own buffers unwritten, and another reader would find nothing of
    // this block there. The mix of 1 matters as well, since no gain is applied on the way.
    if (input->kind != NodeKind::ChannelHead || input->renderedTick == tick || input->outputs.size() != 1 ||
        input->inputs.size() != 1 || input->inputs[0]->mix != 1.0f)
        return nullptr;
    DSPState* source = input->inputs[0]->input->state;
    if (source->kind != NodeKind::ChannelSource || source->renderedTick == tick || source->outputs.size() != 1)
        return nullptr;
    return source;
}

// Sums a node's inputs into its input buffer.
void GatherInputs(SystemState& s, DSPState* node, unsigned int frames, uint64_t tick)
{
    const size_t count = static_cast<size_t>(frames) * s.outChannels;
    // `inZero` means the buffer still holds nothing but +0, so clearing it again can be spared. A
    // block of another length is still assigned anew.
    if (!node->inZero || node->in.size() != count)
        node->in.assign(count, 0.0f);
    // `silent` as the inputs are marked; `added` once anything is summed in.
    bool silent = true, added = false;
    for (DSPConnection* c : node->inputs)
    {
        DSPState* input = c->input->state;
        if (c->mix == 1.0f)
            if (DSPState* source = DirectSource(input, tick))
            {
                // Marks both units as Pull would have, so that a later pull in this block does not
                // render them a second time and move the channel on twice.
                input->renderedTick = source->renderedTick = tick;
                input->passThrough = nullptr;
                source->passThrough = nullptr;
                input->silentOut = source->silentOut = false;
                if (RenderChannelSource(s, source, frames, tick, node->in.data()))
                {
                    silent = false;
                    added = true;
                }
                continue;
            }
        const float* src = Pull(s, input, frames, tick);
        if (src != nullptr && !input->silentOut)
        {
            // The two flags answer different questions: silentIn whether any input gave sound at
            // all, inZero whether the buffer holds anything but +0. A unit that ran and wrote
            // zeros clears the first and leaves the second. The pointer test below leaves out
            // blocks passed through from another unit, which outZero does not describe; an
            // infinite mix is left out because infinity times zero is NaN.
            silent = false;
            // A unit's block of +0 adds nothing at a finite mix.
            if (src == input->out.data() && input->outZero && std::isfinite(c->mix))
                continue;
            Accumulate(node->in.data(), src, count, c->mix);
            added = true;
        }
    }
    node->silentIn = silent;
    node->inZero = !added;
}

// A played unit that only this channel reads, with no inputs of its own, is
// read at the channel's frequency and in its own channel count when either
// differs from the mixer's.
bool ReadsAtItsOwnPace(const SystemState& s, const ChannelState& c)
{
    // Reading at another pace takes more or fewer frames than the block has. Other readers of the
    // unit, or inputs below it, run at the mixer's pace and would come apart from it, so such a
    // unit takes the ordinary path.
    const DSPState& unit = *c.playedDSP;
    if (unit.kind != NodeKind::Custom || unit.desc.read == nullptr || !unit.inputs.empty() || unit.outputs.size() != 1)
        return false;
    // A channel count of zero in the description means the mixer's own.
    const int channels = unit.desc.channels > 0 ? unit.desc.channels : s.outChannels;
    return channels != s.outChannels || Step(c.frequency * c.doppler * GroupPitch(c.group), s.rate) != (1ull << 32);
}

// Mixes output frames [begin, end) of a played unit read at its own pace:
// linear interpolation between its frames, which are read as they are due.
void MixPlayedUnit(SystemState& s, ChannelState& c, float* target, unsigned int begin, unsigned int end)
{
    DSPState& unit = *c.playedDSP;
    // Capped at eight, the room in `v` and in the channel's gains.
    const int uc = std::min(unit.desc.channels > 0 ? unit.desc.channels : s.outChannels, 8);
    const int oc = s.outChannels;
    const uint64_t step = Step(c.frequency * c.doppler * GroupPitch(c.group), s.rate);
    // At no frequency (or below) a unit is silent and not read.
    if (end <= begin || step == 0)
        return;
    const unsigned int count = end - begin;
    // Frames the block reaches: the last output frame's and the one after
    // it, and at least up to where the next block starts.
    const uint64_t last = (static_cast<uint64_t>(c.unitPhase) + step * (count - 1)) >> 32;
    // At a step of 1.5 from phase 0, four output frames end at 4.5, which needs frames 4 and 5,
    // and the next block starts at 6: six frames either way. At a step of 3 the last output needs
    // 11 frames, but the next block starts at 12, so twelve are read and the unit's time keeps up
    // with the frames stepped over.
    const uint64_t next = (static_cast<uint64_t>(c.unitPhase) + step * count) >> 32;
    const size_t have = c.unitFrames.size() / uc;
    const size_t want = static_cast<size_t>(std::max(last + 2, next));
    if (want > have)
    {
        const size_t more = want - have;
        c.unitFrames.resize(want * uc, 0.0f);
        float* fresh = c.unitFrames.data() + have * uc;
        // A unit switched off or bypassed is not read: the zeros from the resize stand in for its
        // frames, and the channel keeps its pace.
        if (unit.active && !unit.bypass)
        {
            unit.in.assign(more * uc, 0.0f);
            unit.desc.read(&unit.dspState, unit.in.data(), fresh, static_cast<unsigned int>(more), uc, uc);
            // The unit may have written into its input, and the buffer's size is not that of a
            // mixer block, so the next GatherInputs must clear it again.
            unit.inZero = false;
        }
    }
    // ChooseVoices counted the mixer's channels for a channel without a sound. The pan depends on
    // the channel count, so the gains are worked out again with the unit's own.
    ComputeGains(s, c, uc);
    const float* f = c.unitFrames.data();
    uint64_t pos = c.unitPhase;
    for (unsigned int i = begin; i < end; ++i, pos += step)
    {
        const size_t idx = static_cast<size_t>(pos >> 32);
        const float frac = static_cast<float>(static_cast<uint32_t>(pos)) * (1.0f / 4294967296.0f);
        const float* a = f + idx * uc;
        const float* b = a + uc;
        float v[8];
        for (int k = 0; k < uc; ++k)
            v[k] = a[k] + (b[k] - a[k]) * frac;
        float* o = target + static_cast<size_t>(i) * oc;
        if (uc == 1)
            for (int k = 0; k < oc; ++k)
                o[k] += v[0] * c.gains[k];
        else if (oc == 1)
        {
            float sum = 0;
            for (int k = 0; k < uc; ++k)
                sum += v[k];
            o[0] += sum / static_cast<float>(uc) * c.gains[0];
        }
        else
            for (int k = 0; k < uc && k < oc; ++k)
                o[k] += v[k] * c.gains[k];
    }
    // Keep the frames from the one the next block starts at.
    const size_t used = std::min(static_cast<size_t>(pos >> 32), c.unitFrames.size() / uc);
    // At a step of 0.5 from phase 0, four output frames end at position 2.0: three frames were
    // read, frames 0 and 1 go, and frame 2 is kept as the first of the next block. With whole
    // frames dropped from the front, only the fraction is left to carry over.
    c.unitFrames.erase(c.unitFrames.begin(), c.unitFrames.begin() + used * uc);
    c.unitPhase = static_cast<uint32_t>(pos);
}

bool RenderChannelSource(SystemState& s, DSPState* node, unsigned int frames, uint64_t tick, float* target)
{
    // Pull passes no target, and the block goes into the unit's own output. GatherInputs passes
    // the reading unit's input buffer, which may already hold other channels, so everything below
    // adds and nothing overwrites.
    ChannelState& c = *node->channel;
    const size_t count = static_cast<size_t>(frames) * s.outChannels;
    const bool ownOut = target == nullptr;
    if (ownOut)
    {
        if (!node->outZero || node->out.size() != count)
            node->out.assign(count, 0.0f);
        node->outZero = true;
        target = node->out.data();
    }
    if (c.handle == nullptr || c.paused || GroupPaused(c.group))
        return false;
    unsigned int begin = 0, end = frames;
    if (c.delaySet[FMOD_DELAYTYPE_DSPCLOCK_START])
    {
        const uint64_t start = c.delay[FMOD_DELAYTYPE_DSPCLOCK_START];
        // Delays are given on the mixer's clock, where `tick` is the block's first frame. In a
        // block of 1024 from tick 1024, a start at 1500 begins at frame 476, while a start at 2048
        // belongs to the next block.
        if (start >= tick + frames)
            return false;
        if (start > tick)
            begin = static_cast<unsigned int>(start - tick);
    }
    bool endsHere = false, pausesHere = false;
    if (c.delaySet[FMOD_DELAYTYPE_DSPCLOCK_END] && c.delay[FMOD_DELAYTYPE_DSPCLOCK_END] < tick + frames)
    {
        const uint64_t stop = c.delay[FMOD_DELAYTYPE_DSPCLOCK_END];
        // A stop at 1500 in a block from 1024 mixes up to frame 476. One already past gives 0, and
        // the channel ends without another sample.
        end = stop > tick ? static_cast<unsigned int>(stop - tick) : 0;
        endsHere = true;
    }
    if (c.delaySet[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] && c.delay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] < tick + frames)
    {
        const uint64_t at = c.delay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE];
        end = std::min(end, at > tick ? static_cast<unsigned int>(at - tick) : 0u);
        pausesHere = true;
    }
    // Start and stop are set apart from each other, so the start may come later. Both then fall
    // together and nothing is mixed; without this the unsigned end - begin would wrap to a huge
    // count.
    begin = std::min(begin, end);
    if (ownOut)
        node->outZero = false;
    if (c.playedDSP != nullptr && ReadsAtItsOwnPace(s, c))
        MixPlayedUnit(s, c, target, begin, end);
    else if (c.playedDSP != nullptr)
    {
        // The unit is rendered for the whole block at the mixer's pace, even where a delay leaves
        // out part of it, so its own time does not stop. It lands in the source's input first,
        // because the gains apply only to this channel's copy.
        GatherInputs(s, node, frames, tick);
        ComputeGains(s, c, s.outChannels);
        const int oc = s.outChannels;
        for (unsigned int i = begin; i < end; ++i)
            for (int k = 0; k < oc; ++k)
                target[i * oc + k] += node->in[i * oc + k] * c.gains[k];
    }
    else if (c.sound != nullptr)
        MixSound(s, c, target, begin, end, !c.isVirtual);
    // MixSound may have ended the channel. What it mixed before that still counts, hence true, but
    // the end and pause handling below needs a live handle.
    if (c.handle == nullptr)
        return true;
    // When an end and a pause fall into the same block the channel ends, and mixing stopped at the
    // earlier of the two.
    if (endsHere)
        EndChannel(s, c);
    else if (pausesHere)
    {
        c.paused = true;
        // The pause is used up, or the channel would pause again in the block after a caller
        // resumes it.
        c.delaySet[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = false;
    }
    return true;
}

// Renders a unit into its output; true when that output is known silent.
bool RenderCustom(SystemState& s, DSPState* node, unsigned int frames, uint64_t tick)
{
    // The inputs are pulled even for a unit that is off, so the channels below it keep moving on
    // in time.
    GatherInputs(s, node, frames, tick);
    const size_t count = static_cast<size_t>(frames) * s.outChannels;
    const int oc = s.outChannels;
    // Resizing keeps zeros zeros.
    node->out.resize(count);
    // `out` = `in`, copied unless both are already silence.
    auto passOn = [node] {
        if (!(node->inZero && node->outZero))
            std::copy(node->in.begin(), node->in.end(), node->out.begin());
        node->outZero = node->inZero;
    };
    // A unit that is off cuts its chain to silence, while a bypassed one hands its input on
    // untouched.
    if (!node->active)
    {
        if (!node->outZero)
            std::fill(node->out.begin(), node->out.end(), 0.0f);
        node->outZero = true;
        return true;
    }
    if (node->bypass)
    {
        passOn();
        return node->silentIn;
    }
    if (node->kind == NodeKind::Custom && node->desc.read != nullptr)
    {
        // The unit sees zeros wherever it does not write.
        if (!node->outZero)
            std::fill(node->out.begin(), node->out.end(), 0.0f);
        node->desc.read(&node->dspState, node->in.data(), node->out.data(), frames, oc, oc);
        // Known zeros spare the next block's clearing and its outputs' sums;
        // the unit may have worked in place, so its input is checked as well.
        node->outZero = AllPositiveZeros(node->out.data(), count);
        node->inZero = AllPositiveZeros(node->in.data(), node->in.size());
        // A unit that was read is not reported silent even when its block is all +0: outZero
        // carries that on its own, and readers then skip the sum while still counting the unit as
        // sounding.
        return false;
    }
    node->outZero = false;
    switch (node->kind)
    {
    case NodeKind::Custom:
        passOn();
        return node->silentIn;
    case NodeKind::Oscillator:
    {
        // Parameter 0 the wave (0 sine), 1 the rate in Hz.
        const double hz = node->params.size() > 1 ? node->params[1] : 220.0;
        for (unsigned int i = 0; i < frames; ++i)
        {
            const float v = static_cast<float>(std::sin(node->phase * 2.0 * M_PI));
            node->phase += hz / s.rate;
            // Keeps the phase in [0, 1), where the step per sample does not drown in a growing
            // number over a long play.
            node->phase -= std::floor(node->phase);
            for (int k = 0; k < oc; ++k)
                node->out[i * oc + k] = v;
        }
        return false;
    }
    case NodeKind::Lowpass:
    {
        // One pole; parameter 0 the cutoff in Hz.
        const double cutoff = node->params.empty() ? 5000.0 : node->params[0];
        // The share of the distance to the input that is covered per frame: 5000 Hz at 48000 gives
        // 1 - exp(-0.654), about 0.48. The state per channel lives in the unit, so the filter runs
        // on across blocks without a step.
        const float a = static_cast<float>(1.0 - std::exp(-2.0 * M_PI * cutoff / s.rate));
        for (unsigned int i = 0; i < frames; ++i)
            for (int k = 0; k < oc && k < 8; ++k)
            {
                float& z = node->lowpassState[k];
                z += a * (node->in[i * oc + k] - z);
                node->out[i * oc + k] = z;
            }
        return false;
    }
    default:
        passOn();
        return node->silentIn;
    }
}

// Renders a unit once per block, stamped with the tick, and hands out the result to each unit that
// reads it. The pointer may lead into another unit's buffer and is good for this block only.
const float* Pull(SystemState& s, DSPState* node, unsigned int frames, uint64_t tick)
{
    // A block handed on lives in an input's buffer and was not written to this unit's `out`, so a
    // second reader has to be sent to the same place.
    if (node->renderedTick == tick)
        return node->passThrough != nullptr ? node->passThrough : node->out.data();
    // Marked first so that a loop in the graph reads silence, not the stack's end.
    node->renderedTick = tick;
    node->passThrough = nullptr;
    node->silentOut = false;
    bool silent = false;
    switch (node->kind)
    {
    case NodeKind::ChannelSource:
        silent = !RenderChannelSource(s, node, frames, tick, nullptr);
        break;
    case NodeKind::ChannelHead:
    case NodeKind::Mixer:
        // One input at full mix: hand its buffer on instead of copying it.
        if (node->inputs.size() == 1 && node->inputs[0]->mix == 1.0f)
        {
            DSPState* input = node->inputs[0]->input->state;
            node->passThrough = Pull(s, input, frames, tick);
            node->silentOut = input->silentOut;
            return node->passThrough;
        }
        GatherInputs(s, node, frames, tick);
        // Swapping turns the gathered sum into the output without a copy, and the zero flags go
        // along with their buffers. `in` then holds an older block, which the next GatherInputs
        // clears unless its flag says it is zero already.
        node->out.swap(node->in);
        std::swap(node->outZero, node->inZero);
        silent = node->silentIn;
        break;
    case NodeKind::GroupHead:
    {
        GatherInputs(s, node, frames, tick);
        const GroupState& g = *node->group;
        // Group volumes are applied here, once for everything below the group. A channel's gains
        // leave them out, and only its audibility counts them, for ranking.
        const float gain = g.mute ? 0.0f : g.volume;
        node->out.swap(node->in);
        std::swap(node->outZero, node->inZero);
        silent = node->silentIn;
        // +0 stays +0 at any finite gain (volumes are never negative).
        if (gain != 1.0f && !silent && !(node->outZero && std::isfinite(gain)))
        {
            for (float& v : node->out)
                v *= gain;
            node->outZero = false;
        }
        break;
    }
    default:
        silent = RenderCustom(s, node, frames, tick);
        break;
    }
    node->silentOut = silent;
    return node->out.data();
}

// Chooses which playing channels are mixed: the most important (lowest
// priority number, then the most audible) up to the real voice count.
void ChooseVoices(SystemState& s)
{
    // A kept list, with room reserved in init for all the slots, so that it need not grow while
    // mixing.
    Vector<ChannelState*>& live = s.liveScratch;
    live.clear();
    if (s.liveChannels == 0)
        return;
    for (ChannelState* c : s.slots)
        if (c->handle != nullptr)
        {
            ComputeGains(s, *c, c->sound != nullptr ? c->sound->channels : s.outChannels);
            live.push_back(c);
        }
    // Stable, so that equals stay in slot order and do not trade real and virtual places from one
    // block to the next.
    std::stable_sort(live.begin(), live.end(), [](const ChannelState* a, const ChannelState* b) {
        if (a->priority != b->priority)
            return a->priority < b->priority;
        return a->audibility > b->audibility;
    });
    int real = 0;
    for (ChannelState* c : live)
    {
        const bool playing = !c->paused && !GroupPaused(c->group);
        if (!playing)
        {
            // A paused channel takes no real voice away from the playing ones and is not called
            // virtual either.
            SetVirtual(*c, false);
            continue;
        }
        // With 32 software channels and 40 channels playing, the first 32 in order are mixed and 8
        // only move on. The flag matters to sounds; a played unit is rendered whatever it says.
        SetVirtual(*c, real >= s.softwareChannels);
        if (!c->isVirtual)
            ++real;
    }
}

void RenderBlock(SystemState& s, float* out, unsigned int frames)
{
    // The clock serves twice: it is the time of the block's first frame and the stamp in
    // renderedTick that says a unit is done. Each block must therefore move it on by at least one
    // frame, or the next would look rendered already. The caller holds the lock.
    const uint64_t tick = s.clockTicks.load(std::memory_order_relaxed);
    ChooseVoices(s);
    // Channels no group reaches still move on, as virtual voices do.
    const float* mix = Pull(s, s.soundCard, frames, tick);
    if (s.liveChannels != 0)
        for (ChannelState* c : s.slots)
            if (c->handle != nullptr && c->source->renderedTick != tick)
                Pull(s, c->source, frames, tick);
    if (out != nullptr)
        std::memcpy(out, mix, sizeof(float) * frames * s.outChannels);
    // Moved on only after rendering, so a callback that asks for the clock during the block gets
    // the block's start.
    s.clockTicks.store(tick + frames, std::memory_order_relaxed);
    if (s.observer != nullptr)
        s.observer(out, frames, s.outChannels, s.observerUser);
}

// What an output plug-in calls to get sound. `length` counts frames, not bytes or samples, and
// plugindata must still be the system init put there.
FMOD_RESULT ReadFromMixer(FMOD_OUTPUT_STATE* state, void* buffer, unsigned int length)
{
    SystemState* s = static_cast<SystemState*>(state->plugindata);
    if (s == nullptr || buffer == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return s->system->mixInto(static_cast<float*>(buffer), length);
}

void ResetConfiguration(SystemState& s)
{
    EnumerateOpenALDrivers(s.drivers);
}

// The channels playing the sound end first, while its data and extras still exist. Sub-sounds go
// with their parent. Each release erases its sound from s.sounds, which is what lets close loop on
// the list's last entry.
void ReleaseSoundState(SystemState& s, SoundState* sound)
{
    for (ChannelState* c : s.slots)
        if (c->handle != nullptr && c->sound == sound)
            EndChannel(s, *c);
    for (SoundState* sub : sound->subSounds)
        ReleaseSoundState(s, sub);
    ReleaseSoundExtras(s, sound);
    s.sounds.erase(std::remove(s.sounds.begin(), s.sounds.end(), sound), s.sounds.end());
    Delete(sound);
}

// Converts PCM of a format into floats.
bool ConvertPCM(const unsigned char* src, size_t bytes, FMOD_SOUND_FORMAT format, SampleVector& out)
{
    // The output gets one float per whole sample in `bytes`, and a cut-off sample at the end is
    // dropped. An unknown format returns false and leaves `out` as it was. The source need not be
    // aligned: samples are copied or put together from bytes.
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8:
        // Eight-bit samples are unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255
        // about 0.992.
        out.resize(bytes);
        for (size_t i = 0; i < bytes; ++i)
            out[i] = (static_cast<int>(src[i]) - 128) / 128.0f;
        return true;
    case FMOD_SOUND_FORMAT_PCM16:
        out.resize(bytes / 2);
        for (size_t i = 0; i < out.size(); ++i)
        {
            int16_t v;
            std::memcpy(&v, src + 2 * i, 2);
            out[i] = v / 32768.0f;
        }
        return true;
    case FMOD_SOUND_FORMAT_PCM24:
        out.resize(bytes / 3);
        for (size_t i = 0; i < out.size(); ++i)
        {
            // Three bytes, lowest first. Only the top one is read as signed, which carries the
            // sign into the whole: FF FF FF gives 65535 - 65536 = -1.
            int32_t v = src[3 * i] | (src[3 * i + 1] << 8) | (static_cast<int8_t>(src[3 * i + 2]) << 16);
            out[i] = v / 8388608.0f;
        }
        return true;
    case FMOD_SOUND_FORMAT_PCM32:
        out.resize(bytes / 4);
        for (size_t i = 0; i < out.size(); ++i)
        {
            int32_t v;
            std::memcpy(&v, src + 4 * i, 4);
            out[i] = static_cast<float>(v / 2147483648.0);
        }
        return true;
    case FMOD_SOUND_FORMAT_PCMFLOAT:
        out.resize(bytes / 4);
        if (!out.empty())
            std::memcpy(out.data(), src, out.size() * 4);
        return true;
    default:
        return false;
    }
}

// Zero says that the kit cannot take the format, and createSound and setSoftwareFormat use it as
// that test. It must know the same formats as ConvertPCM.
int BytesOf(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: return 1;
    case FMOD_SOUND_FORMAT_PCM16: return 2;
    case FMOD_SOUND_FORMAT_PCM24: return 3;
    case FMOD_SOUND_FORMAT_PCM32:
    case FMOD_SOUND_FORMAT_PCMFLOAT: return 4;
    default: return 0;
    }
}
}

using namespace kit;

// Opens a public method: the lock is held until the method returns. It is recursive because public
// methods call one another, as getDriverInfo calls getNumDrivers, and because callbacks run under
// it may call back into the system on the same thread.
#define KIT_SYSTEM(s)                 \
    if (state == nullptr)             \
        return FMOD_ERR_INVALID_HANDLE; \
    SystemState& s = *state;          \
    std::lock_guard<std::recursive_mutex> guard(s.lock)

FMOD_RESULT System::release()
{
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    close();
    SystemState* s = state;
    // close leaves the units callers created, and this is where they go, their release callbacks
    // with them. DestroyNode takes each off the list, so the loop comes to an end.
    while (!s->dsps.empty())
        DestroyNode(*s, s->dsps.back());
    for (PluginOutput* p : s->plugins)
        Delete(p);
    s->plugins.clear();
    state = nullptr;
    Delete(s);
    Delete(this);
    // Counted down after the last block went back: from zero on FMOD_Memory_Initialize may change
    // the hooks, and a block freed later could go to the wrong ones.
    --g_LiveSystems;
    return FMOD_OK;
}

FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose,
    FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek, int)
{
    KIT_SYSTEM(s);
    // These serve raw files whose own description brings no open callback. When open or read is
    // null, ReadRawFile turns to the C library.
    s.fileOpen = useropen;
    s.fileClose = userclose;
    s.fileRead = userread;
    s.fileSeek = userseek;
    return FMOD_OK;
}

FMOD_RESULT System::getVersion(unsigned int* version)
{
    if (version == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *version = FMOD_VERSION;
    return FMOD_OK;
}

FMOD_RESULT System::registerOutput(FMOD_OUTPUT_DESCRIPTION* description, unsigned int* handle)
{
    KIT_SYSTEM(s);
    if (description == nullptr || description->init == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // A plug-in registered again (as at every restart) keeps its handle.
    for (size_t i = 0; i < s.plugins.size(); ++i)
        if (s.plugins[i]->desc.init == description->init && s.plugins[i]->desc.name == description->name && s.activePlugin != s.plugins[i])
        {
            // A match means the same init function and the same name pointer, not equal text. The
            // plug-in now running is passed over and keeps the description it was started with;
            // registering it then makes a new entry.
            s.plugins[i]->desc = *description;
            if (handle != nullptr)
                *handle = static_cast<unsigned int>(i);
            return FMOD_OK;
        }
    PluginOutput* p = New<PluginOutput>();
    p->desc = *description;
    p->state.plugindata = nullptr;
    p->state.readfrommixer = nullptr;
    s.plugins.push_back(p);
    // The handle is the index in s.plugins. Entries stay until the system is released, so a handle
    // keeps its meaning across close and init.
    if (handle != nullptr)
        *handle = static_cast<unsigned int>(s.plugins.size() - 1);
    return FMOD_OK;
}

FMOD_RESULT System::createOutput(unsigned int handle, FMOD_OUTPUTTYPE* type)
{
    KIT_SYSTEM(s);
    if (handle >= s.plugins.size())
        return FMOD_ERR_INVALID_PARAM;
    if (s.initialised)
        return FMOD_ERR_INITIALIZED;
    // The plug-in's index is folded into the output type: handle 2 becomes FMOD_OUTPUTTYPE_PLUGIN
    // + 2, and getNumDrivers, getDriverInfo and init subtract the base to find the entry again.
    s.output = static_cast<FMOD_OUTPUTTYPE>(FMOD_OUTPUTTYPE_PLUGIN + handle);
    if (type != nullptr)
        *type = s.output;
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT)
{
    KIT_SYSTEM(s);
    return filebuffersize == 0 ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    KIT_SYSTEM(s);
    // Called for changed devices from update, outside the lock, and at both ends of createSound,
    // under it.
    s.callback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    KIT_SYSTEM(s);
    // Runs from ComputeGains, so on whichever thread is mixing and with the system's lock held.
    s.rolloff = callback;
    return FMOD_OK;
}

FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    KIT_SYSTEM(s);
    if (numdrivers == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (s.output >= FMOD_OUTPUTTYPE_PLUGIN)
    {
        PluginOutput* p = s.plugins[s.output - FMOD_OUTPUTTYPE_PLUGIN];
        *numdrivers = 1;
        if (p->desc.getnumdrivers != nullptr)
            return p->desc.getnumdrivers(&p->state, numdrivers);
        return FMOD_OK;
    }
    *numdrivers = s.output == FMOD_OUTPUTTYPE_NOSOUND ? 1 : static_cast<int>(s.drivers.size());
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    KIT_SYSTEM(s);
    if (driver == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *driver = s.driver;
    return FMOD_OK;
}

FMOD_RESULT System::setDriver(int driver)
{
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    SystemState& s = *state;
    bool reopen = false;
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        int count = 0;
        getNumDrivers(&count);
        if (driver < -1 || driver >= count)
            return FMOD_ERR_INVALID_PARAM;
        // -1 asks for the default and is kept as driver 0.
        s.driver = driver < 0 ? 0 : driver;
        // Only a running OpenAL output has to be moved. In the other cases the number is picked up
        // by the next init.
        reopen = s.initialised && s.openal != nullptr;
    }
    // A live OpenAL output moves to the new device at once; its thread takes
    // the lock for every block, so it is stopped outside the lock.
    if (reopen)
    {
        CloseOpenALOutput(s);
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        if (OpenOpenALOutput(s) != FMOD_OK)
            return FMOD_ERR_OUTPUT_INIT;
    }
    return FMOD_OK;
}

FMOD_RESULT System::getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid)
{
    KIT_SYSTEM(s);
    int count = 0;
    getNumDrivers(&count);
    if (id < 0 || id >= count)
        return FMOD_ERR_INVALID_PARAM;
    std::string text;
    FMOD_GUID identity = {};
    if (s.output >= FMOD_OUTPUTTYPE_PLUGIN)
    {
        PluginOutput* p = s.plugins[s.output - FMOD_OUTPUTTYPE_PLUGIN];
        char buffer[256] = {};
        if (p->desc.getdrivername != nullptr)
            p->desc.getdrivername(&p->state, id, buffer, sizeof(buffer));
        else if (p->desc.name != nullptr)
            std::strncpy(buffer, p->desc.name, sizeof(buffer) - 1);
        text = buffer;
        // A plug-in gives no GUID of its own, so one is made from a fixed tag and the output type.
        // It is alike for all drivers of one plug-in and differs between plug-ins.
        std::memcpy(identity.Data4, "plugin", 6);
        identity.Data1 = static_cast<unsigned int>(s.output);
    }
    else if (s.output == FMOD_OUTPUTTYPE_NOSOUND)
        text = "No sound (virtual driver)";
    else
    {
        text = s.drivers[id].name;
        identity = s.drivers[id].guid;
    }
    if (name != nullptr && namelen > 0)
    {
        // strncpy writes no terminator when the text fills the buffer, hence the explicit last
        // byte. A long name is cut to namelen - 1 characters.
        std::strncpy(name, text.c_str(), namelen - 1);
        name[namelen - 1] = '\0';
    }
    if (guid != nullptr)
        *guid = identity;
    return FMOD_OK;
}

FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    KIT_SYSTEM(s);
    int count = 0;
    getNumDrivers(&count);
    if (id < 0 || id >= count)
        return FMOD_ERR_INVALID_PARAM;
    if (caps != nullptr)
        *caps = FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT;
    if (controlpaneloutputrate != nullptr)
        *controlpaneloutputrate = 48000;
    if (controlpanelspeakermode != nullptr)
        *controlpanelspeakermode = FMOD_SPEAKERMODE_STEREO;
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    KIT_SYSTEM(s);
    if (s.initialised)
        return FMOD_ERR_INITIALIZED;
    // A plug-in type counts only while it names a registered entry; init and the driver queries
    // index s.plugins with it unchecked.
    if (output >= FMOD_OUTPUTTYPE_PLUGIN ? static_cast<size_t>(output - FMOD_OUTPUTTYPE_PLUGIN) >= s.plugins.size()
                                         : (output < FMOD_OUTPUTTYPE_AUTODETECT || output > FMOD_OUTPUTTYPE_OPENAL))
        return FMOD_ERR_INVALID_PARAM;
    s.output = output;
    return FMOD_OK;
}

FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    KIT_SYSTEM(s);
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = s.output;
    return FMOD_OK;
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    KIT_SYSTEM(s);
    if (s.initialised)
        return FMOD_ERR_INITIALIZED;
    if (speakermode < 0 || speakermode >= FMOD_SPEAKERMODE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    s.speakerMode = speakermode;
    // setSoftwareFormat can set the channel count too, and the later call wins.
    s.outChannels = ChannelsOfSpeakerMode(speakermode);
    return FMOD_OK;
}

// The format getters take no lock: the mixer thread holds it for a whole
// block, effect callbacks included, and a caller asking for the format while
// holding a lock one of those callbacks waits for would never get it. The
// format changes only while the system is closed, when no mixer runs.
#define KIT_FORMAT(s)                   \
    if (state == nullptr)               \
        return FMOD_ERR_INVALID_HANDLE; \
    const SystemState& s = *state

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    KIT_FORMAT(s);
    if (speakermode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *speakermode = s.speakerMode;
    return FMOD_OK;
}

FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    KIT_SYSTEM(s);
    if (s.initialised)
        return FMOD_ERR_INITIALIZED;
    // The lower bound also keeps the block length from being zero, which update divides by.
    if (bufferlength < 16 || bufferlength > 8192 || numbuffers < 2 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    s.blockLength = bufferlength;
    s.numBuffers = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    KIT_FORMAT(s);
    if (bufferlength != nullptr)
        *bufferlength = s.blockLength;
    if (numbuffers != nullptr)
        *numbuffers = s.numBuffers;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels, FMOD_DSP_RESAMPLER resamplemethod)
{
    KIT_SYSTEM(s);
    if (s.initialised)
        return FMOD_ERR_INITIALIZED;
    // The mixer works in floats whatever format is asked for.
    if (samplerate < 8000 || samplerate > 96000 || BytesOf(format) == 0 || numoutputchannels < 0 ||
        numoutputchannels > 8 || maxinputchannels < 0 || maxinputchannels > 16 ||
        resamplemethod < FMOD_DSP_RESAMPLER_NOINTERP || resamplemethod > FMOD_DSP_RESAMPLER_LINEAR + 2)
        return FMOD_ERR_INVALID_PARAM;
    s.rate = samplerate;
    // Zero keeps the count set before. Eight is the most the mixing loops hold for one frame.
    if (numoutputchannels > 0)
        s.outChannels = numoutputchannels;
    if (maxinputchannels > 0)
        s.maxInputChannels = maxinputchannels;
    // The mixer knows two ways to read between frames, the nearest whole one or linear, so each
    // interpolating method is kept as linear.
    s.resampler = resamplemethod == FMOD_DSP_RESAMPLER_NOINTERP ? FMOD_DSP_RESAMPLER_NOINTERP : FMOD_DSP_RESAMPLER_LINEAR;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits)
{
    KIT_FORMAT(s);
    if (samplerate != nullptr)
        *samplerate = s.rate;
    if (format != nullptr)
        *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    if (numoutputchannels != nullptr)
        *numoutputchannels = s.outChannels;
    if (maxinputchannels != nullptr)
        *maxinputchannels = s.maxInputChannels;
    if (resamplemethod != nullptr)
        *resamplemethod = s.resampler;
    if (bits != nullptr)
        *bits = 32;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareChannels(int numsoftwarechannels)
{
    KIT_SYSTEM(s);
    if (s.initialised)
        return FMOD_ERR_INITIALIZED;
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    s.softwareChannels = numsoftwarechannels;
    return FMOD_OK;
}

// Builds the part of the graph that stays until close: the sound card unit reads the master
// group's head, and each slot gets its source and head, joined. Playing a sound later needs no new
// units. The output is opened last, when there is a graph to pull.
FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS, void* extradriverdata)
{
    KIT_SYSTEM(s);
    if (s.initialised)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels < 1 || maxchannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    s.maxChannels = maxchannels;
    s.clockTicks.store(0);
    // Below zero means no reading yet: update takes the virtual clock's first value as its zero.
    s.clockBase = -1;
    s.master = NewGroup(s, "FMOD master group");
    s.soundCard = NewNode(s, NodeKind::Mixer, "FMOD SoundCard Unit");
    s.soundCard->owned = true;
    Connect(s.soundCard, s.master->head, nullptr);
    for (int i = 0; i < maxchannels; ++i)
    {
        ChannelState* c = New<ChannelState>();
        c->system = &s;
        c->index = i;
        c->source = NewNode(s, NodeKind::ChannelSource, "Channel");
        c->head = NewNode(s, NodeKind::ChannelHead, "ChannelHead");
        c->source->channel = c->head->channel = c;
        c->source->owned = c->head->owned = true;
        Connect(c->head, c->source, nullptr);
        c->mixTarget = c->head;
        s.slots.push_back(c);
    }
    s.block.assign(static_cast<size_t>(s.blockLength) * s.outChannels, 0.0f);
    s.liveScratch.reserve(s.slots.size());
    // Set before the output starts, because mixInto refuses blocks until then and a plug-in may
    // ask for its first one from inside its init.
    s.initialised = true;
    FMOD_RESULT result = FMOD_OK;
    if (s.output >= FMOD_OUTPUTTYPE_PLUGIN)
    {
        PluginOutput* p = s.plugins[s.output - FMOD_OUTPUTTYPE_PLUGIN];
        p->state.plugindata = &s;
        p->state.readfrommixer = &ReadFromMixer;
        s.activePlugin = p;
        int rate = s.rate;
        FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
        result = p->desc.init(&p->state, s.driver, FMOD_INIT_NORMAL, &rate, s.outChannels, &format,
            static_cast<int>(s.blockLength), s.numBuffers, extradriverdata);
        // Forgotten before close runs, so that a plug-in whose init failed does not get a close
        // call.
        if (result != FMOD_OK)
            s.activePlugin = nullptr;
    }
    else if (s.output != FMOD_OUTPUTTYPE_NOSOUND)
        result = OpenOpenALOutput(s);
    if (result != FMOD_OK)
    {
        // No output thread runs after a failed start, so closing under the lock is safe.
        close();
        return result;
    }
    return FMOD_OK;
}

FMOD_RESULT System::close()
{
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    SystemState& s = *state;
    // Output threads take the lock for every block: stop them first, outside
    // it (a plug-in's close may wait for its own thread to pull one more).
    CloseOpenALOutput(s);
    PluginOutput* plugin = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        plugin = s.activePlugin;
        // Taken away under the lock, so that update, which calls the plug-in under the same lock,
        // no longer reaches it while it closes.
        s.activePlugin = nullptr;
    }
    if (plugin != nullptr && plugin->desc.close != nullptr)
        plugin->desc.close(&plugin->state);
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Closing a system that is not running is no error. The outputs were seen to above either way.
    if (!s.initialised)
        return FMOD_OK;
    // The order from here on follows who points at whom: channels let go of their sounds before
    // the sounds go, and sounds leave before the worker that serves them stops.
    for (ChannelState* c : s.slots)
        EndChannel(s, *c);
    while (!s.sounds.empty())
        ReleaseSoundState(s, s.sounds.back());
    StopSoundWorker(s);
    for (Reverb* r : s.reverbs)
        Delete(r);
    s.reverbs.clear();
    // The kit's own units go; the caller's stay valid, unplugged, until
    // released or until the system is, as callers may still hold them
    // across a restart.
    for (DSPState* node : Vector<DSPState*>(s.dsps))
        if (node->owned)
            DestroyNode(s, node);
        else
            DisconnectAll(node, true, true);
    s.soundCard = nullptr;
    // Slots and groups go only after the units, because destroying a unit walks both lists to mend
    // their mixTargets.
    for (ChannelState* c : s.slots)
        Delete(c);
    s.slots.clear();
    s.liveChannels = 0;
    for (GroupState* g : s.groups)
        Delete(g);
    s.groups.clear();
    s.master = nullptr;
    // All channel handles end here, those still waiting in s.ended among them, whose end callbacks
    // are then not run.
    for (Channel* h : s.allHandles)
        Delete(h);
    s.allHandles.clear();
    s.freeHandles.clear();
    s.ended.clear();
    s.initialised = false;
    return FMOD_OK;
}

FMOD_RESULT System::update()
{
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    SystemState& s = *state;
    FMOD_SYSTEM_CALLBACK devicesChanged = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        if (!s.initialised)
            return FMOD_ERR_UNINITIALIZED;
        if (s.output == FMOD_OUTPUTTYPE_NOSOUND && s.clock != nullptr)
        {
            // With the no-sound output no device asks for blocks, so the caller's thread renders
            // as many as the clock calls for, catching up on a long gap in one call.
            const double now = s.clock(s.clockUser);
            if (s.clockBase < 0)
                s.clockBase = now;
            // A block is due once the clock has passed its start, as a device
            // asks for it before playing it: the mix always reaches the clock.
            const double seconds = std::max(0.0, now - s.clockBase);
            const uint64_t samples = static_cast<uint64_t>(seconds * s.rate);
            // Rounded up: at 48000 Hz with blocks of 1024, 0.03 seconds are 1440 samples and make
            // two blocks due, while a clock still at its base makes none.
            const uint64_t dueBlocks = (samples + s.blockLength - 1) / s.blockLength;
            // Without an observer nobody reads the block: it is not copied out.
            float* out = s.observer != nullptr ? s.block.data() : nullptr;
            while (s.clockTicks.load() / s.blockLength < dueBlocks)
                RenderBlock(s, out, s.blockLength);
        }
        if (s.activePlugin != nullptr && s.activePlugin->desc.update != nullptr)
            s.activePlugin->desc.update(&s.activePlugin->state);
        PublishOpens(s);
        // End callbacks run here, on the caller's thread, never on the mixer's.
        Vector<Channel*> ended;
        // Taken aside first: a callback may end or start channels, which adds to s.ended. Those
        // wait for the next update.
        ended.swap(s.ended);
        for (Channel* h : ended)
        {
            FMOD_CHANNEL_CALLBACK cb = h->pendingCallback;
            h->pendingCallback = nullptr;
            if (cb != nullptr)
                cb(h, FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
            // Handed back only after its callback, so a channel started inside the callback gets
            // another handle than the one just reported.
            s.freeHandles.push_back(h);
        }
        if (TakeChangedDrivers(s))
            devicesChanged = s.callback;
    }
    // Outside the lock: following the change may move the output to another
    // device, which stops its thread, and that thread takes the lock.
    if (devicesChanged != nullptr)
        devicesChanged(s.system, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    KIT_SYSTEM(s);
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!s.initialised)
        return FMOD_ERR_UNINITIALIZED;
    *channelgroup = &s.master->handle;
    return FMOD_OK;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    KIT_SYSTEM(s);
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!s.initialised)
        return FMOD_ERR_UNINITIALIZED;
    // A new group hangs under the master until it is moved, so what plays in it is heard without
    // further calls.
    GroupState* g = NewGroup(s, name);
    AttachGroup(s.master, g);
    *channelgroup = &g->handle;
    return FMOD_OK;
}

FMOD_RESULT System::createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    KIT_SYSTEM(s);
    if (description == nullptr || dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!s.initialised)
        return FMOD_ERR_UNINITIALIZED;
    DSPState* node = NewNode(s, NodeKind::Custom, "");
    node->desc = *description;
    // The copied description replaced the name NewNode had written, so its end is made certain
    // again.
    node->desc.name[sizeof(node->desc.name) - 1] = '\0';
    node->userData = description->userdata;
    // Parameters start at their described defaults, or at zero when the caller gives a count but
    // no descriptions.
    for (int i = 0; i < description->numparameters; ++i)
        node->params.push_back(description->paramdesc != nullptr ? description->paramdesc[i].defaultval : 0.0f);
    if (node->desc.create != nullptr)
    {
        const FMOD_RESULT r = node->desc.create(&node->dspState);
        if (r != FMOD_OK)
        {
            // A unit whose create failed has nothing to release, so DestroyNode must not find the
            // callback.
            node->desc.release = nullptr;
            DestroyNode(s, node);
            return r;
        }
    }
    *dsp = &node->handle;
    return FMOD_OK;
}

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    KIT_SYSTEM(s);
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!s.initialised)
        return FMOD_ERR_UNINITIALIZED;
    DSPState* node = nullptr;
    switch (type)
    {
    case FMOD_DSP_TYPE_MIXER:
        node = NewNode(s, NodeKind::Mixer, "Mixer");
        break;
    case FMOD_DSP_TYPE_OSCILLATOR:
        node = NewNode(s, NodeKind::Oscillator, "Oscillator");
        // The order is the one RenderCustom reads: here the rate in Hz comes second, while the
        // low-pass below has its cutoff first.
        node->params = {0.0f, 220.0f};
        break;
    case FMOD_DSP_TYPE_LOWPASS:
        node = NewNode(s, NodeKind::Lowpass, "Lowpass");
        node->params = {5000.0f, 1.0f};
        break;
    default:
        return FMOD_ERR_UNSUPPORTED;
    }
    *dsp = &node->handle;
    return FMOD_OK;
}

namespace
{
// Reads a raw PCM file whole through the sound's file callbacks, else the
// system's, else the C library; from the file offset, for the given length
// when there is one. A short read is the end of the file, not a failure.
FMOD_RESULT ReadRawFile(SystemState& s, const char* name, const FMOD_CREATESOUNDEXINFO& info, Vector<unsigned char>& bytes)
{
    // The four callbacks come as a set from whichever side has the open: a file handle opened by
    // one side must not be read or closed by the other.
    FMOD_FILE_OPENCALLBACK open = info.useropen != nullptr ? info.useropen : s.fileOpen;
    FMOD_FILE_CLOSECALLBACK close = info.useropen != nullptr ? info.userclose : s.fileClose;
    FMOD_FILE_READCALLBACK read = info.useropen != nullptr ? info.userread : s.fileRead;
    FMOD_FILE_SEEKCALLBACK seek = info.useropen != nullptr ? info.userseek : s.fileSeek;
    if (open == nullptr || read == nullptr)
    {
        std::FILE* f = std::fopen(name, "rb");
        if (f == nullptr)
            return FMOD_ERR_FILE_NOTFOUND;
        if (std::fseek(f, static_cast<long>(info.fileoffset), SEEK_SET) != 0)
        {
            std::fclose(f);
            return FMOD_ERR_FILE_BAD;
        }
        unsigned char chunk[65536];
        size_t n;
        // Whole chunks are read, so the last may overshoot the length asked for: 100000 bytes are
        // read as up to 131072 and cut at the end of the function.
        while ((info.length == 0 || bytes.size() < info.length) && (n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    }
    else
    {
        unsigned int size = 0;
        void* handle = nullptr;
        void* user = nullptr;
        FMOD_RESULT r = open(name, 0, &size, &handle, &user);
        if (r != FMOD_OK)
            return r;
        if (info.fileoffset > size)
            r = FMOD_ERR_FILE_BAD;
        else if (info.fileoffset != 0)
            r = seek != nullptr ? seek(handle, info.fileoffset, user) : FMOD_ERR_FILE_BAD;
        if (r == FMOD_OK)
        {
            unsigned int want = size - info.fileoffset;
            if (info.length != 0 && info.length < want)
                want = info.length;
            bytes.resize(want);
            unsigned int got = 0;
            r = read(handle, bytes.data(), want, &got, user);
            // A callback that reports more than it was asked for must not stretch the data past
            // what was read.
            bytes.resize(std::min(got, want));
            if (r == FMOD_ERR_FILE_EOF)
                r = FMOD_OK;
        }
        // Once open has succeeded the file is closed on this one path, whether or not seeking and
        // reading went well, and only then is the error returned.
        if (close != nullptr)
            close(handle, user);
        if (r != FMOD_OK)
            return r;
    }
    if (info.length != 0 && bytes.size() > info.length)
        bytes.resize(info.length);
    return FMOD_OK;
}

// Tells the system callback that the allocations between open and close of
// this scope belong to one sound.
struct SoundCreationScope
{
    SystemState& s;
    // A key for the callback to tell scopes apart; nothing is read through it here. createSound
    // passes its name or data pointer.
    void* owner;
    SoundCreationScope(SystemState& system, void* key) : s(system), owner(key)
    {
        // The last argument tells the two calls apart: 1 opens the scope, null closes it.
        if (s.callback != nullptr)
            s.callback(s.system, FMOD_SYSTEM_CALLBACKTYPE_MEMORYALLOCATIONSCOPE, owner, reinterpret_cast<void*>(1));
    }
    ~SoundCreationScope()
    {
        if (s.callback != nullptr)
            s.callback(s.system, FMOD_SYSTEM_CALLBACKTYPE_MEMORYALLOCATIONSCOPE, owner, nullptr);
    }
};
}

FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    KIT_SYSTEM(s);
    // Made after the lock is taken, so it is undone before the lock is let go, on each way out of
    // the function, errors included.
    SoundCreationScope scope(s, const_cast<char*>(name_or_data));
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!s.initialised)
        return FMOD_ERR_UNINITIALIZED;
    // Sound files and encoded data in memory; below, user sounds and raw PCM.
    if ((mode & (FMOD_OPENUSER | FMOD_OPENRAW)) == 0)
        return CreateFileSound(s, name_or_data, mode, exinfo, sound);
    // A raw source that is neither memory nor user callbacks: the name is then a path.
    const bool rawFile = (mode & FMOD_OPENRAW) != 0 && (mode & (FMOD_OPENUSER | FMOD_OPENMEMORY)) == 0;
    if ((mode & (FMOD_OPENUSER | FMOD_OPENMEMORY)) == 0 && !rawFile)
        return FMOD_ERR_FORMAT;
    if (exinfo == nullptr || exinfo->numchannels < 1 || exinfo->numchannels > 8 || exinfo->defaultfrequency <= 0)
        return FMOD_ERR_INVALID_PARAM;
    const FMOD_SOUND_FORMAT format = exinfo->format == FMOD_SOUND_FORMAT_NONE ? FMOD_SOUND_FORMAT_PCMFLOAT : exinfo->format;
    const int sampleBytes = BytesOf(format);
    if (sampleBytes == 0)
        return FMOD_ERR_FORMAT;
    if ((mode & FMOD_OPENMEMORY) != 0 && ((mode & FMOD_OPENRAW) == 0 || name_or_data == nullptr))
        return FMOD_ERR_FORMAT;
    // Lengths come from the caller and from files: one the memory hooks
    // cannot give is the kit's memory error, not a throw out of the kit.
    SoundState* snd = nullptr;
    try
    {
        Vector<unsigned char> fileBytes;
        if (rawFile)
        {
            if (name_or_data == nullptr)
                return FMOD_ERR_INVALID_PARAM;
            const FMOD_RESULT r = ReadRawFile(s, name_or_data, *exinfo, fileBytes);
            if (r != FMOD_OK)
                return r;
        }
        snd = NewSoundState(s, mode);
        if (snd == nullptr)
            return FMOD_ERR_MEMORY;
        snd->channels = exinfo->numchannels;
        snd->frequency = static_cast<float>(exinfo->defaultfrequency);
        snd->format = format;
        snd->userData = exinfo->userdata;
        snd->type = (mode & FMOD_OPENRAW) != 0 ? FMOD_SOUND_TYPE_RAW : FMOD_SOUND_TYPE_USER;
        const size_t frameBytes = static_cast<size_t>(sampleBytes) * snd->channels;
        // Only whole frames count: 1001 bytes of 16-bit stereo are 250 frames, and the odd byte is
        // dropped.
        snd->lengthFrames = (rawFile ? fileBytes.size() : exinfo->length) / frameBytes;
        snd->loopStart = 0;
        snd->loopEnd = snd->lengthFrames;
        snd->read = exinfo->pcmreadcallback;
        snd->setPosition = exinfo->pcmsetposcallback;
        // Only user sounds are streamed on this path. Raw data asked for as a stream is loaded
        // whole like any sample.
        if ((mode & FMOD_CREATESTREAM) != 0 && (mode & FMOD_OPENUSER) != 0 && !rawFile)
        {
            // Streams are read a decode buffer at a time.
            snd->stream = true;
            snd->decodeFrames = exinfo->decodebuffersize != 0 ? exinfo->decodebuffersize : 4096;
            snd->data.assign(static_cast<size_t>(snd->decodeFrames) * snd->channels, 0.0f);
            snd->windowStart = ~0ull >> 1;
            snd->windowFrames = 0;
        }
        else
        {
            Vector<unsigned char> bytes(snd->lengthFrames * frameBytes, 0);
            // An empty sound copies nothing: its buffers may have no storage.
            if (rawFile)
                CopyBytes(bytes.data(), fileBytes.data(), bytes.size());
            else if ((mode & FMOD_OPENMEMORY) != 0)
                CopyBytes(bytes.data(), name_or_data, bytes.size());
            else if (snd->read != nullptr)
            {
                // A user sample is read whole at creation, in decode-buffer steps.
                const size_t chunk = std::max<size_t>(frameBytes, (exinfo->decodebuffersize != 0 ? exinfo->decodebuffersize : 16384) * frameBytes);
                for (size_t at = 0; at < bytes.size(); at += chunk)
                {
                    // A reader that fails part of the way leaves the rest of `bytes` at zero, and
                    // the sound is still created at its full length.
                    const FMOD_RESULT r = snd->read(&snd->handle, bytes.data() + at, static_cast<unsigned int>(std::min(chunk, bytes.size() - at)));
                    if (r != FMOD_OK)
                        break;
                }
            }
            ConvertPCM(bytes.data(), bytes.size(), format, snd->data);
            // One frame past the end keeps the resampler's lookahead inside the buffer.
            snd->data.resize(static_cast<size_t>(snd->lengthFrames + 1) * snd->channels, 0.0f);
        }
    }
    catch (const std::bad_alloc&)
    {
        Delete(snd);
        return FMOD_ERR_MEMORY;
    }
    // Listed only once it is complete, so the failure path above can delete the sound without
    // taking it off any list.
    s.sounds.push_back(snd);
    *sound = &snd->handle;
    return FMOD_OK;
}

FMOD_RESULT System::createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    return createSound(name_or_data, mode | FMOD_CREATESTREAM, exinfo, sound);
}

FMOD_RESULT System::createReverb(Reverb** reverb)
{
    KIT_SYSTEM(s);
    if (reverb == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Reverb* r = New<Reverb>();
    r->system = this;
    s.reverbs.push_back(r);
    *reverb = r;
    return FMOD_OK;
}

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    KIT_SYSTEM(s);
    if (sound == nullptr || sound->state == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return StartChannel(s, channelid, sound->state, nullptr, paused, channel);
}

FMOD_RESULT System::playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel)
{
    KIT_SYSTEM(s);
    if (dsp == nullptr || dsp->state == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return StartChannel(s, channelid, nullptr, dsp->state, paused, channel);
}

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    KIT_SYSTEM(s);
    // The distance factor scales the speed of sound, which the doppler formula divides by, so it
    // must be above zero. At 3.28 units to the metre sound travels 340 × 3.28 = 1115.2 units a
    // second.
    if (dopplerscale < 0 || distancefactor <= 0 || rolloffscale < 0)
        return FMOD_ERR_INVALID_PARAM;
    s.dopplerScale = dopplerscale;
    s.distanceFactor = distancefactor;
    s.rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    KIT_SYSTEM(s);
    if (dopplerscale != nullptr)
        *dopplerscale = s.dopplerScale;
    if (distancefactor != nullptr)
        *distancefactor = s.distanceFactor;
    if (rolloffscale != nullptr)
        *rolloffscale = s.rolloffScale;
    return FMOD_OK;
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    KIT_SYSTEM(s);
    // One listener only.
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (pos != nullptr)
        s.listenerPos = *pos;
    if (vel != nullptr)
        s.listenerVel = *vel;
    // Forward and up may have any length, as ComputeGains divides by the length of their cross
    // product. An argument left null keeps its last value.
    if (forward != nullptr)
        s.listenerForward = *forward;
    if (up != nullptr)
        s.listenerUp = *up;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    if (state == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    // One atomic read without the lock, so a caller does not wait for a block being mixed, and
    // both halves come from the same moment.
    const uint64_t ticks = state->clockTicks.load();
    if (hi != nullptr)
        *hi = static_cast<unsigned int>(ticks >> 32);
    if (lo != nullptr)
        *lo = static_cast<unsigned int>(ticks);
    return FMOD_OK;
}

FMOD_RESULT System::getChannelsPlaying(int* channels)
{
    KIT_SYSTEM(s);
    if (channels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    int n = 0;
    // Virtual channels count, and so do channels held only by a paused group; just the channel's
    // own pause leaves it out.
    for (ChannelState* c : s.slots)
        n += c->handle != nullptr && !c->paused ? 1 : 0;
    *channels = n;
    return FMOD_OK;
}

FMOD_RESULT System::setUserData(void* userdata)
{
    KIT_SYSTEM(s);
    s.userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT System::getUserData(void** userdata)
{
    KIT_SYSTEM(s);
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = s.userData;
    return FMOD_OK;
}

FMOD_RESULT System::setVirtualClock(FMOD_CLOCK_CALLBACK clock, void* userdata)
{
    KIT_SYSTEM(s);
    s.clock = clock;
    s.clockUser = userdata;
    // The next update takes the new clock's first reading as its zero, so the clock may start at
    // any value.
    s.clockBase = -1;
    return FMOD_OK;
}

FMOD_RESULT System::mixInto(float* buffer, unsigned int frames)
{
    KIT_SYSTEM(s);
    if (buffer == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!s.initialised)
        return FMOD_ERR_UNINITIALIZED;
    while (frames > 0)
    {
        // A request may be of any length: 2500 frames with blocks of 1024 are rendered as 1024,
        // 1024 and 452. The units size their buffers to each block, so the short one needs no
        // special care.
        const unsigned int n = std::min(frames, s.blockLength);
        RenderBlock(s, buffer, n);
        buffer += static_cast<size_t>(n) * s.outChannels;
        frames -= n;
    }
    return FMOD_OK;
}

FMOD_RESULT System::setMixObserver(FMOD_MIX_OBSERVER observer, void* userdata)
{
    KIT_SYSTEM(s);
    // Called at the end of RenderBlock, on the mixing thread and under the lock. With the no-sound
    // output its presence also makes update copy each block out.
    s.observer = observer;
    s.observerUser = userdata;
    return FMOD_OK;
}
}

FMOD_RESULT FMOD_Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc,
    FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE memtypeflags)
{
    using namespace FMOD::kit;
    // No pool: the hooks or the C heap.
    if (poolmem != nullptr || poollen != 0)
        return FMOD_ERR_UNSUPPORTED;
    // Half a pair would take blocks from one heap and return them to another. Both null goes back
    // to the C heap.
    if ((useralloc == nullptr) != (userfree == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    if (g_LiveSystems.load() != 0)
        return FMOD_ERR_INITIALIZED;
    g_Alloc = useralloc;
    g_Realloc = userrealloc;
    g_Free = userfree;
    g_HookedTypes = memtypeflags;
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_Create(FMOD::System** system)
{
    using namespace FMOD::kit;
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    FMOD::System* sys = New<FMOD::System>();
    SystemState* s = New<SystemState>();
    if (sys == nullptr || s == nullptr)
    {
        Delete(sys);
        Delete(s);
        return FMOD_ERR_MEMORY;
    }
    s->system = sys;
    sys->state = s;
    // Counted only once both objects exist, so a failed create does not keep the memory hooks
    // locked.
    ++g_LiveSystems;
    // Lists the drivers now, so they can be counted and chosen before init.
    ResetConfiguration(*s);
    *system = sys;
    return FMOD_OK;
}

// The level is kept as given; no build of the kit refuses one.
FMOD_RESULT FMOD_Debug_SetLevel(unsigned int level)
{
    FMOD::kit::g_DebugLevel.store(level);
    return FMOD_OK;
}

FMOD_RESULT FMOD_Debug_GetLevel(unsigned int* level)
{
    if (level == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *level = FMOD::kit::g_DebugLevel.load();
    return FMOD_OK;
}
