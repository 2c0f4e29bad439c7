#include "Modules/Video/Public/VideoAudioData.h"

#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
// Kit failures of the sink are reported under the audio source, which owns it.
const char* const kSourceFile = "Modules/Audio/Public/AudioSource";
const uint32_t kSampleBytes = sizeof(float);

void FillSilence(float* samples, uint32_t count)
{
    if (count > 0)
        std::memset(samples, 0, size_t(count) * kSampleBytes);
}
} // namespace

uint32_t VideoAudioData::RingCapacityFor(uint32_t channels, uint32_t sampleRate)
{
    // 2^floor(log2(bytes − 1)): the largest power of two below eight bytes
    // per channel and frame per second.
    const uint64_t bytes = uint64_t(channels) * sampleRate * 8;
    if (bytes <= 2)
        return 1;
    return static_cast<uint32_t>(std::min<uint64_t>(std::bit_floor(bytes - 1), 1u << 31));
}

VideoAudioData::VideoAudioData(uint32_t channels, uint32_t sampleRate)
    : m_Channels(channels)
    , m_Ring(kMemAudio, RingCapacityFor(channels, sampleRate))
    , m_SampleRate(sampleRate)
    , m_Discontinuity(static_cast<uint16_t>(channels), true)
    , m_SilenceOwed(m_Discontinuity.FadeSampleCount())
{
}

VideoAudioData::~VideoAudioData()
{
    m_Channel.Release();
}

void VideoAudioData::DropReference(VideoAudioData* data)
{
    if (data != nullptr && data->m_References.fetch_sub(1) == 1)
        VORLA_DELETE(data, kMemVideo);
}

bool VideoAudioData::InitFMOD(AudioSource*)
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return false;

    FMOD_DSP_DESCRIPTION dspDesc;
    std::memset(&dspDesc, 0, sizeof(dspDesc));
    std::strncpy(dspDesc.name, "Video Audio", sizeof(dspDesc.name) - 1);
    dspDesc.channels = static_cast<int>(m_Channels);
    dspDesc.read = &VideoAudioData::PCMReadCallback;
    dspDesc.userdata = this;

    FMOD::DSP* customdsp = nullptr;
    VORLA_FMOD_CHECK(system->createDSP(&dspDesc, &customdsp));
    if (customdsp == nullptr)
        return false;

    FMOD::Channel* customchannel = nullptr;
    VORLA_FMOD_CHECK(system->playDSP(FMOD_CHANNEL_FREE, customdsp, true, &customchannel));
    if (customchannel == nullptr)
    {
        VORLA_FMOD_CHECK(customdsp->release());
        return false;
    }

    const FMOD_MODE mode = FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE;
    VORLA_FMOD_CHECK(customchannel->setMode(mode));
    // Written as the log names the call: the rate converts to the kit's float.
    VORLA_FMOD_CHECK(customchannel->setFrequency(m_SampleRate));

    m_Dsp = customdsp;
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    m_Channel->SetFMODChannel(customchannel);
    m_Channel->m_Paused = false;
    m_Channel->UpdatePauseState();
    return true;
}

void VideoAudioData::ReleaseFMOD()
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        // A running channel goes now, not with the kit's end notice: when the
        // kit closes right after (a restart, the quit) no notice comes. One
        // that ended already (another took its slot) has its notice on the
        // way, and that destroys the instance.
        bool playing = false;
        FMOD::Channel* customchannel = instance->GetFMODChannel();
        if (customchannel != nullptr && customchannel->isPlaying(&playing) == FMOD_OK && playing)
        {
            VORLA_FMOD_CHECK(customchannel->setUserData(nullptr));
            VORLA_FMOD_CHECK(customchannel->stop());
            instance->SetFMODChannel(nullptr);
        }
        instance->Stop();
    }
    m_Channel.Release();
    if (m_Dsp != nullptr)
    {
        VORLA_FMOD_CHECK(m_Dsp->release());
        m_Dsp = nullptr;
    }
}

void VideoAudioData::SkipQueuedSampleFrames()
{
    if (m_Channels == 0)
        return;
    m_FramesToSkip.fetch_add(m_Ring.GetFilledBytes() / (m_Channels * kSampleBytes));
}

void VideoAudioData::GetSampleFrames(float* output, uint32_t samples)
{
    using RingbufferTemplates::ReadValuesFromRingBuffer;
    if (m_Channels == 0 || m_Ring.IsEmpty())
    {
        FillSilence(output, samples);
        return;
    }
    const uint32_t c = m_Channels;
    const uint32_t fadeSamples = m_Discontinuity.FadeSampleCount();
    float* view = output;
    uint32_t viewLength = samples;

    const int64_t skip = m_FramesToSkip.load();
    if (skip > 0)
    {
        // The first frames of what is skipped fade out; the rest is dropped.
        // The ring reads whole frames only.
        const uint64_t fadeLength = std::min<uint64_t>({fadeSamples, uint64_t(skip) * c, viewLength});
        const uint32_t read = ReadValuesFromRingBuffer<float>(m_Ring, view, static_cast<uint32_t>(fadeLength), c);
        m_Discontinuity.ApplyFadeOut(view, read, view);
        m_SilenceOwed = fadeSamples;
        view += read;
        viewLength -= read;

        const uint64_t readFrames = read / c;
        const uint64_t restBytes = (uint64_t(skip) - std::min<uint64_t>(readFrames, skip)) * c * kSampleBytes;
        const uint32_t dropped = static_cast<uint32_t>(std::min<uint64_t>(restBytes, m_Ring.GetFilledBytes()));
        m_Ring.m_ReadPosition.fetch_add(dropped);
        m_FramesToSkip.fetch_sub(static_cast<int64_t>(dropped / (c * kSampleBytes) + readFrames));
    }
    else if (m_Discontinuity.IsFadeOutApplied())
    {
        // After a start or an underrun, 64 frames of silence before the
        // fade-in. Reads shorter than that owe the rest to the next ones:
        // starting the silence anew each time would never let a sample out.
        const uint32_t silence = std::min(m_SilenceOwed, viewLength);
        FillSilence(view, silence);
        m_SilenceOwed -= silence;
        view += silence;
        viewLength -= silence;
    }

    const uint32_t got = ReadValuesFromRingBuffer<float>(m_Ring, view, viewLength, c);
    if (got > 0 && m_Discontinuity.IsFadeOutApplied())
        m_Discontinuity.ApplyFadeIn(view, got);
    if (m_Ring.IsEmpty() || got < viewLength)
    {
        const uint32_t fadeLength = std::min(fadeSamples, got);
        m_Discontinuity.ApplyFadeOut(view, got, view + (got - fadeLength));
        m_SilenceOwed = fadeSamples;
        FillSilence(view + got, viewLength - got);
    }
}

FMOD_RESULT VideoAudioData::PCMReadCallback(FMOD_DSP_STATE* state, float*, float* output, unsigned int length,
                                            int inputChannels, int)
{
    const uint32_t samples = length * static_cast<uint32_t>(std::max(inputChannels, 0));
    FMOD::DSP* dsp = state != nullptr ? state->instance : nullptr;
    VideoAudioData* data = nullptr;
    if (dsp == nullptr || VORLA_FMOD_CHECK(dsp->getUserData((void**)&data)) != FMOD_OK || data == nullptr)
    {
        FillSilence(output, samples);
        return FMOD_OK;
    }
    data->GetSampleFrames(output, samples);
    return FMOD_OK;
}
