#include "Platform/AVFoundation/PlayerAudio.h"

namespace avfoundation
{
struct PlayerAudio::State
{
    AVAudioOutputObserver observer;
};

PlayerAudio::PlayerAudio() : m_State(new State) {}
PlayerAudio::~PlayerAudio() = default;
void PlayerAudio::SetObserver(AVAudioOutputObserver observer) { m_State->observer = observer; }
void PlayerAudio::Update(const std::shared_ptr<AVPlayerItem>&, double, double, bool) {}
void PlayerAudio::Wait() {}
} // namespace avfoundation
