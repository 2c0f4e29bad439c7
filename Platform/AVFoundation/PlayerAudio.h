#pragma once
// A player's audio processing thread: it decodes the item's enabled audio
// tracks from where the player stands up to the time it is told, through
// the time-pitch algorithm, the audio mix's taps and volumes, into the
// audio output.

#include "Platform/AVFoundation/AVPlayer.h"

#include <memory>

namespace avfoundation
{
class PlayerAudio
{
public:
    PlayerAudio();
    ~PlayerAudio();
    PlayerAudio(const PlayerAudio&) = delete;
    PlayerAudio& operator=(const PlayerAudio&) = delete;

    void SetObserver(AVAudioOutputObserver observer);
    // From the main thread: what plays now. A discontinuity (a seek, another
    // item, an edit of the timeline) restarts the decoding at the time. While
    // playing, the decoding reaches `aheadSeconds` of the clock past the time.
    void Update(const std::shared_ptr<AVPlayerItem>& item, double itemSeconds, double rate, bool discontinuity, double aheadSeconds = 0.0);
    // Until the thread has processed what Update asked so far.
    void Wait();

private:
    struct State;
    std::unique_ptr<State> m_State;
};
} // namespace avfoundation
