#pragma once
// Plays a run of sprites of a sprite asset in place of one character. A run
// is checked here: its end is clamped to the last sprite, and a start outside
// 0 ... end starts nothing. Main thread.

#include "Runtime/Containers/hash_map.h"

#include <cstdint>

namespace Scrivo
{
class SCV_SpriteAsset;

struct SCV_SpriteAnimation
{
    SCV_SpriteAsset* spriteAsset = nullptr;
    int32_t start = 0;
    int32_t end = 0;
    int32_t framerate = 0;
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

private:
    core::hash_map<int32_t, SCV_SpriteAnimation> m_animations;
};
} // namespace Scrivo
