#pragma once
// The kit's inner state: the effect graph the mixer pulls, channel slots and
// the handles callers hold. Callers see only AudioKit.h.

#include "Platform/Audio/AudioKit.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace FMOD
{
namespace kit
{
void* Allocate(size_t size, FMOD_MEMORY_TYPE type);
void Free(void* pointer, FMOD_MEMORY_TYPE type);

// Vectors of the kit allocate through the memory hooks, tagged with the
// memory type the hooks sort by.
template <typename T, FMOD_MEMORY_TYPE Type = FMOD_MEMORY_NORMAL>
struct Allocator
{
    typedef T value_type;
    template <typename U>
    struct rebind
    {
        typedef Allocator<U, Type> other;
    };
    Allocator() = default;
    template <typename U>
    Allocator(const Allocator<U, Type>&) {}
    T* allocate(size_t n)
    {
        void* p = Allocate(n * sizeof(T), Type);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { Free(p, Type); }
    template <typename U>
    bool operator==(const Allocator<U, Type>&) const { return true; }
};
template <typename T>
using Vector = std::vector<T, Allocator<T>>;
// Sound data, and the mixer's per-unit block buffers.
using SampleVector = std::vector<float, Allocator<float, FMOD_MEMORY_SAMPLEDATA>>;
using BlockVector = std::vector<float, Allocator<float, FMOD_MEMORY_DSP_OUTPUTBUFFER>>;

template <typename T, typename... Args>
T* New(Args&&... args)
{
    void* p = Allocate(sizeof(T), FMOD_MEMORY_NORMAL);
    return p != nullptr ? new (p) T(std::forward<Args>(args)...) : nullptr;
}
template <typename T>
void Delete(T* object)
{
    if (object != nullptr)
    {
        object->~T();
        Free(object, FMOD_MEMORY_NORMAL);
    }
}

struct SoundSource;
struct SoundCursor;
struct OpenJob;
struct SoundWorker;

enum class NodeKind
{
    Custom,        // a description's callbacks
    ChannelHead,   // top of a channel's chain
    ChannelSource, // resampled, panned sound (or a played unit) of a channel
    GroupHead,     // applies the group's volume
    Mixer,         // sums its inputs
    Oscillator,
    Lowpass,
};

struct DSPState
{
    SystemState* system = nullptr;
    DSP handle;
    NodeKind kind = NodeKind::Custom;
    FMOD_DSP_DESCRIPTION desc = {};
    FMOD_DSP_STATE dspState = {};
    Vector<DSPConnection*> inputs;
    Vector<DSPConnection*> outputs;
    bool active = true;
    bool bypass = false;
    void* userData = nullptr;
    Vector<float> params;
    uint64_t renderedTick = ~0ull;
    const float* passThrough = nullptr; // this block's output when it is an input's buffer
    // This block's output is known to be all zeros: mixing it in is skipped.
    // False while the block renders, so a loop in the graph mixes as before.
    bool silentOut = false;
    bool silentIn = false;              // the same of `in` once its inputs are gathered
    // The buffer holds only zeros: a silent block need not clear it again.
    bool inZero = false;
    bool outZero = false;
    BlockVector in;
    BlockVector out;
    ChannelState* channel = nullptr;
    GroupState* group = nullptr;
    double phase = 0;
    float lowpassState[8] = {};
    bool owned = false; // made by the kit for a channel or group, released with it
};

struct GroupState
{
    SystemState* system = nullptr;
    ChannelGroup handle;
    std::string name;
    GroupState* parent = nullptr;
    Vector<GroupState*> children;
    DSPState* head = nullptr;
    DSPState* mixTarget = nullptr; // lowest unit of the chain: channels and children join here
    float volume = 1.0f;
    float pitch = 1.0f;
    bool mute = false;
    bool paused = false;
    float audibilityFactor = 1.0f;
    void* userData = nullptr;
};

struct SoundState
{
    SystemState* system = nullptr;
    Sound handle;
    FMOD_MODE mode = 0;
    int channels = 1;
    float frequency = 48000;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    uint64_t lengthFrames = 0;
    uint64_t loopStart = 0;
    uint64_t loopEnd = 0; // exclusive
    SampleVector data;    // whole sample, or a stream's window
    bool stream = false;
    uint64_t windowStart = 0;
    uint64_t windowFrames = 0;
    unsigned int decodeFrames = 0;
    Vector<unsigned char> raw;
    FMOD_SOUND_PCMREADCALLBACK read = nullptr;
    FMOD_SOUND_PCMSETPOSCALLBACK setPosition = nullptr;
    void* userData = nullptr;
    Vector<SoundState*> subSounds;
    SoundState* parent = nullptr;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_USER;
    // Sounds from files that are not decoded whole: compressed samples
    // (decoded per channel) and streams (decoded by the streaming thread).
    SoundSource* source = nullptr;
    // Non-blocking opens: the state callers see, set in `update`.
    FMOD_OPENSTATE openState = FMOD_OPENSTATE_READY;
    OpenJob* job = nullptr;
};

// A sound of the system in the mode asked, looping off and 2D unless the
// mode says otherwise; null when the memory hooks refuse.
inline SoundState* NewSoundState(SystemState& system, FMOD_MODE mode)
{
    SoundState* sound = New<SoundState>();
    if (sound == nullptr)
        return nullptr;
    sound->system = &system;
    sound->handle.state = sound;
    sound->mode = mode;
    if ((mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) == 0)
        sound->mode |= FMOD_LOOP_OFF;
    if ((mode & FMOD_3D) == 0)
        sound->mode |= FMOD_2D;
    return sound;
}

struct ChannelState
{
    SystemState* system = nullptr;
    int index = 0;
    Channel* handle = nullptr; // null while the slot is free
    SoundState* sound = nullptr;
    DSPState* source = nullptr;   // ChannelSource node
    DSPState* head = nullptr;     // ChannelHead node
    DSPState* mixTarget = nullptr;
    DSPState* playedDSP = nullptr; // playDSP's unit
    // A played unit read at its own rate or channel count: its frames from
    // the one the next output frame starts at, and the fraction past it.
    BlockVector unitFrames;
    uint32_t unitPhase = 0;
    GroupState* group = nullptr;
    float volume = 1.0f;
    float frequency = 48000;
    float pan = 0;
    bool paused = false;
    bool mute = false;
    int priority = 128;
    FMOD_MODE mode = 0;
    uint64_t position = 0; // 32.32 frames
    bool delaySet[FMOD_DELAYTYPE_MAX] = {};
    uint64_t delay[FMOD_DELAYTYPE_MAX] = {};
    FMOD_VECTOR position3D = {0, 0, 0};
    FMOD_VECTOR velocity3D = {0, 0, 0};
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float spread = 0;
    float panLevel = 1.0f;
    float dopplerLevel = 1.0f;
    float doppler = 1.0f; // this block's pitch factor from the 3D velocities
    float coneInside = 360, coneOutside = 360, coneOutsideVolume = 1;
    FMOD_VECTOR coneOrientation = {0, 0, 1};
    FMOD_REVERB_CHANNELPROPERTIES reverb = {};
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    bool isVirtual = false;
    float audibility = 0;
    float gains[8] = {};
    SoundCursor* cursor = nullptr; // a compressed sample's own decoder
};

struct Driver
{
    std::string name;
    FMOD_GUID guid;
};

struct PluginOutput
{
    FMOD_OUTPUT_DESCRIPTION desc;
    FMOD_OUTPUT_STATE state;
};

class OpenALOutput;

struct SystemState
{
    System* system = nullptr;
    std::recursive_mutex lock;
    bool initialised = false;
    // Configuration.
    int rate = 48000;
    unsigned int blockLength = 1024;
    int numBuffers = 4;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    int outChannels = 2;
    int maxInputChannels = 6;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    int softwareChannels = 64;
    int maxChannels = 0;
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    int driver = 0;
    Vector<Driver> drivers;
    Vector<PluginOutput*> plugins;
    PluginOutput* activePlugin = nullptr;
    // Hooks.
    FMOD_FILE_OPENCALLBACK fileOpen = nullptr;
    FMOD_FILE_CLOSECALLBACK fileClose = nullptr;
    FMOD_FILE_READCALLBACK fileRead = nullptr;
    FMOD_FILE_SEEKCALLBACK fileSeek = nullptr;
    FMOD_SYSTEM_CALLBACK callback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloff = nullptr;
    FMOD_CLOCK_CALLBACK clock = nullptr;
    void* clockUser = nullptr;
    double clockBase = -1;
    FMOD_MIX_OBSERVER observer = nullptr;
    void* observerUser = nullptr;
    void* userData = nullptr;
    // 3D.
    float dopplerScale = 1, distanceFactor = 1, rolloffScale = 1;
    FMOD_VECTOR listenerPos = {0, 0, 0}, listenerVel = {0, 0, 0};
    FMOD_VECTOR listenerForward = {0, 0, 1}, listenerUp = {0, 1, 0};
    // Mixing.
    std::atomic<uint64_t> clockTicks{0};
    GroupState* master = nullptr;
    DSPState* soundCard = nullptr; // the root the master group's head feeds
    Vector<GroupState*> groups;
    Vector<DSPState*> dsps;
    Vector<SoundState*> sounds;
    Vector<Reverb*> reverbs;
    Vector<ChannelState*> slots;
    int liveChannels = 0;   // slots with a handle: a block with none skips walking them
    Vector<Channel*> freeHandles;
    Vector<Channel*> allHandles;
    Vector<Channel*> ended; // end callbacks due at the next update
    Vector<float> block;
    Vector<ChannelState*> liveScratch; // the mixer's voice choice, kept to allocate nothing per block
    OpenALOutput* openal = nullptr;
    // The streaming thread and the loader of non-blocking opens.
    SoundWorker* worker = nullptr;
};

// Graph and channel helpers, all called under the system's lock.
void Connect(DSPState* output, DSPState* input, DSPConnection** connection);
void Disconnect(DSPConnection* c);
void DisconnectAll(DSPState* node, bool inputs, bool outputs);
void InsertBelow(DSPState* head, DSPState* unit, DSPConnection** connection);
void Unlink(DSPState* node);
void DestroyNode(SystemState& s, DSPState* node);
void AttachGroup(GroupState* parent, GroupState* child);
void AttachChannel(ChannelState* c, GroupState* g);
void EndChannel(SystemState& s, ChannelState& channel);
void ReleaseSoundState(SystemState& s, SoundState* sound);
float Audibility(const ChannelState& c);
bool GroupPaused(const GroupState* g);
void ComputeGains(SystemState& s, ChannelState& c, int soundChannels);

// Renders `frames` (at most one block) of the final mix into `out` (null: the
// mix is made and the clock moves on, but nobody reads the block).
void RenderBlock(SystemState& s, float* out, unsigned int frames);
// Every sample's bits are zero (only +0: no -0, NaN or denormal).
bool AllPositiveZeros(const float* data, size_t count);
int ChannelsOfSpeakerMode(FMOD_SPEAKERMODE mode);

// OpenAL Soft output: a device fed by a streaming source from a thread.
FMOD_RESULT OpenOpenALOutput(SystemState& s);
// The devices OpenAL Soft lists, the default first; one named default when it lists none.
void EnumerateOpenALDrivers(Vector<Driver>& drivers);
// A device list the output's thread saw change becomes the system's; true when it did.
bool TakeChangedDrivers(SystemState& s);
void CloseOpenALOutput(SystemState& s);
}
}
