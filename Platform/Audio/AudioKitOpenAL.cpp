// The device output: an OpenAL Soft streaming source fed block by block from
// the kit's mixer thread, which is the only thread running effect callbacks.
#include "Platform/Audio/AudioKitInternal.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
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

void Run(SystemState* s, OpenALOutput* out)
{
    Vector<float> block(static_cast<size_t>(s->blockLength) * s->outChannels, 0.0f);
    alcMakeContextCurrent(out->context);
    for (ALuint b : out->buffers)
        Feed(*s, *out, b, block);
    alSourcePlay(out->source);
    const auto wait = std::chrono::microseconds(static_cast<long long>(1e6 * s->blockLength / s->rate / 4));
    while (out->running.load())
    {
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

FMOD_RESULT OpenOpenALOutput(SystemState& s)
{
    std::unique_ptr<OpenALOutput> out(new OpenALOutput());
    out->device = alcOpenDevice(nullptr);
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
