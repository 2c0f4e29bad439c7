// The device output: an OpenAL Soft streaming source fed block by block from
// the kit's mixer thread, which is the only thread running effect callbacks.
#include "Platform/Audio/AudioKitInternal.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace FMOD
{
namespace kit
{
class OpenALOutput
{
public:
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    Vector<ALuint> buffers;
    ALenum format = 0;
    std::thread thread;
    std::atomic<bool> running{false};
    // The device list as last seen by the thread, and a changed one for the
    // next update to take.
    Vector<Driver> seen;
    std::mutex listLock;
    Vector<Driver> posted;
    bool changed = false;
};

namespace
{
ALenum FloatFormat(int channels)
{
    switch (channels)
    {
    case 1: return AL_FORMAT_MONO_FLOAT32;
    case 2: return AL_FORMAT_STEREO_FLOAT32;
    case 4: return alGetEnumValue("AL_FORMAT_QUAD32");
    case 6: return alGetEnumValue("AL_FORMAT_51CHN32");
    case 8: return alGetEnumValue("AL_FORMAT_71CHN32");
    default: return 0;
    }
}

void Feed(SystemState& s, OpenALOutput& out, ALuint buffer, Vector<float>& block)
{
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        RenderBlock(s, block.data(), s.blockLength);
    }
    alBufferData(buffer, out.format, block.data(), static_cast<ALsizei>(block.size() * sizeof(float)), s.rate);
    alSourceQueueBuffers(out.source, 1, &buffer);
}

bool SameNames(const Vector<Driver>& a, const Vector<Driver>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name)
            return false;
    return true;
}

// Looks at the device list now and then, here rather than on the caller's
// thread: listing may ask a sound server and take a while.
void WatchDevices(OpenALOutput& out, std::chrono::steady_clock::time_point& next)
{
    const auto now = std::chrono::steady_clock::now();
    if (now < next)
        return;
    next = now + std::chrono::seconds(1);
    Vector<Driver> list;
    EnumerateOpenALDrivers(list);
    if (SameNames(list, out.seen))
        return;
    out.seen = list;
    std::lock_guard<std::mutex> guard(out.listLock);
    out.posted = list;
    out.changed = true;
}

void Run(SystemState* s, OpenALOutput* out)
{
    Vector<float> block(static_cast<size_t>(s->blockLength) * s->outChannels, 0.0f);
    alcMakeContextCurrent(out->context);
    for (ALuint b : out->buffers)
        Feed(*s, *out, b, block);
    alSourcePlay(out->source);
    const auto wait = std::chrono::microseconds(static_cast<long long>(1e6 * s->blockLength / s->rate / 4));
    auto nextLook = std::chrono::steady_clock::now();
    while (out->running.load())
    {
        WatchDevices(*out, nextLook);
        ALint processed = 0;
        alGetSourcei(out->source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0)
        {
            ALuint b = 0;
            alSourceUnqueueBuffers(out->source, 1, &b);
            Feed(*s, *out, b, block);
        }
        ALint stateValue = 0;
        alGetSourcei(out->source, AL_SOURCE_STATE, &stateValue);
        // An underrun stops the source; start it again with what is queued.
        if (stateValue != AL_PLAYING)
            alSourcePlay(out->source);
        std::this_thread::sleep_for(wait);
    }
    alSourceStop(out->source);
}
}

namespace
{
// A stable 16-byte identity from the device name (two FNV-1a hashes).
FMOD_GUID IdentityOf(const std::string& name)
{
    uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull ^ 0x9E3779B97F4A7C15ull;
    for (unsigned char ch : name)
    {
        h1 = (h1 ^ ch) * 1099511628211ull;
        h2 = (h2 ^ ch) * 1469598103934665603ull + 1;
    }
    FMOD_GUID g;
    g.Data1 = static_cast<unsigned int>(h1 >> 32);
    g.Data2 = static_cast<unsigned short>(h1 >> 16);
    g.Data3 = static_cast<unsigned short>(h1);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<unsigned char>(h2 >> (8 * i));
    return g;
}
}

void EnumerateOpenALDrivers(Vector<Driver>& drivers)
{
    drivers.clear();
    const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    const ALCenum listKey = all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER;
    const ALCenum defaultKey = all ? ALC_DEFAULT_ALL_DEVICES_SPECIFIER : ALC_DEFAULT_DEVICE_SPECIFIER;
    const char* defaultName = alcGetString(nullptr, defaultKey);
    const std::string first = defaultName != nullptr ? defaultName : "";
    if (!first.empty())
        drivers.push_back(Driver{first, IdentityOf(first)});
    // The list is names each ended by a zero, and a zero after the last.
    for (const char* p = alcGetString(nullptr, listKey); p != nullptr && *p != '\0'; p += std::strlen(p) + 1)
        if (first != p)
            drivers.push_back(Driver{p, IdentityOf(p)});
    if (drivers.empty())
        drivers.push_back(Driver{"Default output", IdentityOf("Default output")});
}

bool TakeChangedDrivers(SystemState& s)
{
    if (s.openal == nullptr)
        return false;
    Vector<Driver> list;
    {
        std::lock_guard<std::mutex> guard(s.openal->listLock);
        if (!s.openal->changed)
            return false;
        s.openal->changed = false;
        list.swap(s.openal->posted);
    }
    // The selected device keeps its place by name; gone, the default is selected.
    const std::string current = s.driver >= 0 && s.driver < static_cast<int>(s.drivers.size()) ? s.drivers[s.driver].name : "";
    s.driver = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == current)
            s.driver = static_cast<int>(i);
    s.drivers.swap(list);
    return true;
}

FMOD_RESULT OpenOpenALOutput(SystemState& s)
{
    std::unique_ptr<OpenALOutput> out(new OpenALOutput());
    // Driver 0 is the default device; others open by their listed name.
    const char* deviceName = s.driver > 0 && s.driver < static_cast<int>(s.drivers.size()) ? s.drivers[s.driver].name.c_str() : nullptr;
    out->device = alcOpenDevice(deviceName);
    if (out->device == nullptr)
        return FMOD_ERR_OUTPUT_INIT;
    // Floats need the extension; without it there is no device we can feed.
    out->context = alcCreateContext(out->device, nullptr);
    out->format = FloatFormat(s.outChannels);
    if (out->context == nullptr || !alcMakeContextCurrent(out->context) || out->format == 0 || out->format == -1)
    {
        if (out->context != nullptr)
        {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(out->context);
        }
        alcCloseDevice(out->device);
        return FMOD_ERR_OUTPUT_INIT;
    }
    out->seen = s.drivers;
    alGenSources(1, &out->source);
    out->buffers.resize(s.numBuffers);
    alGenBuffers(s.numBuffers, out->buffers.data());
    alcMakeContextCurrent(nullptr);
    out->running.store(true);
    OpenALOutput* raw = out.get();
    out->thread = std::thread(&Run, &s, raw);
    s.openal = out.release();
    return FMOD_OK;
}

void CloseOpenALOutput(SystemState& s)
{
    if (s.openal == nullptr)
        return;
    OpenALOutput& out = *s.openal;
    out.running.store(false);
    if (out.thread.joinable())
        out.thread.join();
    alcMakeContextCurrent(out.context);
    alSourcei(out.source, AL_BUFFER, 0);
    alDeleteSources(1, &out.source);
    alDeleteBuffers(static_cast<ALsizei>(out.buffers.size()), out.buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(out.context);
    alcCloseDevice(out.device);
    delete s.openal;
    s.openal = nullptr;
}
}
}
