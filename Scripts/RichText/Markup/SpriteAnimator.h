#pragma once
// Plays a run of sprites of a sprite asset in place of one character. A run
// is checked here: its end is clamped to the last sprite, and a start outside
// 0 ... end starts nothing. Step advances every run by one frame of time and
// rewrites the character's quad in its material's vertex buffers. Main thread.

#include "Runtime/Containers/hash_map.h"

#include <cstdint>
#include <functional>

namespace Scrivo
{
class SCV_SpriteAsset;
struct SCV_TextInfo;

struct SCV_SpriteAnimation
{
    SCV_SpriteAsset* spriteAsset = nullptr;
    int32_t start = 0;
    int32_t end = 0;
    int32_t framerate = 0;
    // Playback: the first step only waits a frame, the second takes the
    // character's quad.
    int32_t steps = 0;
    int32_t currentFrame = 0;
    float elapsed = 0.0f;
    float target = 0.0f;
    int32_t materialReferenceIndex = 0;
    int32_t vertexIndex = 0;
};

class SCV_SpriteAnimator
{
public:
    SCV_SpriteAnimator();

    // Starts the run for the character unless one plays there already;
    // false when nothing starts.
    bool DoSpriteAnimation(int32_t currentCharacter, SCV_SpriteAsset* spriteAsset, int32_t start, int32_t end, int32_t framerate);
    void StopAllAnimations();
    const SCV_SpriteAnimation* AnimationAt(int32_t character) const;
    int32_t AnimationCount() const { return static_cast<int32_t>(m_animations.size()); }

    // One frame for every run: a run whose time is up shows its next sprite
    // in the character's quad of info and reports that material slot to
    // changed. Records or buffers too short for the quad leave it as it is.
    void Step(float deltaTime, SCV_TextInfo& info, const std::function<void(int32_t materialReferenceIndex)>& changed);

private:
    core::hash_map<int32_t, SCV_SpriteAnimation> m_animations;
};
} // namespace Scrivo
