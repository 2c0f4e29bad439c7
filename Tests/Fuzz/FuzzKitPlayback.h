#pragma once
// The audio kit as sound harnesses drive it: a system that mixes into memory
// only, and a sound played fast to its end.

#include "Platform/Audio/AudioKit.h"

#include <vector>

namespace fuzzkitplayback
{
// A system with `channels` channels and no output device; mixInto pulls its blocks.
inline FMOD::System* SilentSystem(int channels)
{
    FMOD::System* s = nullptr;
    FMOD_System_Create(&s);
    s->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    s->init(channels, FMOD_INIT_NORMAL, nullptr);
    return s;
}

// Plays `sound` at 32 source frames per output frame (every chunk is still
// decoded, up to 2M frames: a module may last hours), up to 64 mixed blocks
// or until the channel stops. `beforeBlock(block, channel)` runs before each
// block is mixed.
template <typename BeforeBlock>
void PlayFastToEnd(FMOD::System* system, FMOD::Sound* sound, BeforeBlock&& beforeBlock)
{
    FMOD::Channel* channel = nullptr;
    if (system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel) != FMOD_OK)
        return;
    float frequency = 48000;
    sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    channel->setFrequency(frequency * 32);
    channel->setPaused(false);
    std::vector<float> out(1024 * 2);
    for (int block = 0; block < 64; ++block)
    {
        beforeBlock(block, channel);
        system->mixInto(out.data(), 1024);
        bool playing = false;
        if (channel->isPlaying(&playing) != FMOD_OK || !playing)
            break;
    }
    volatile float sink = out[0] + out[2047];
    (void)sink;
    channel->stop();
}
} // namespace fuzzkitplayback
