#include "Scripts/RichText/Markup/SpriteAnimator.h"

#include "Scripts/RichText/Core/SpriteAsset.h"

namespace Scrivo
{
SCV_SpriteAnimator::SCV_SpriteAnimator()
    : m_animations(kMemRichText)
{
}

bool SCV_SpriteAnimator::DoSpriteAnimation(int32_t currentCharacter, SCV_SpriteAsset* spriteAsset, int32_t start, int32_t end, int32_t framerate)
{
    if (spriteAsset == nullptr || m_animations.find(currentCharacter) != m_animations.end())
        return false;
    const int32_t count = static_cast<int32_t>(spriteAsset->spriteInfoList.size());
    // Sprite count - 1 is the last sprite a run may reach.
    if (end > count - 1)
        end = count - 1;
    if (start < 0 || start > end)
        return false;
    m_animations.insert(currentCharacter, SCV_SpriteAnimation{spriteAsset, start, end, framerate});
    return true;
}

void SCV_SpriteAnimator::StopAllAnimations()
{
    m_animations.clear();
}

const SCV_SpriteAnimation* SCV_SpriteAnimator::AnimationAt(int32_t character) const
{
    auto it = m_animations.find(character);
    return it != m_animations.end() ? &it->second : nullptr;
}
} // namespace Scrivo
