/*
 * Plays sprite runs by overwriting the four positions and UVs of a character's quad.
 * DoSpriteAnimation stores a run under its character index, and Step advances the stored runs and
 * calls ShowFrame when a frame is due. Only the CPU arrays change, so the callback must see to
 * uploading the material slot it is given. A run keeps the slot and vertex offset it read on its
 * second step, so it has to be stopped and started again when a new layout moves the quad.
 */
#include "Scripts/RichText/Markup/SpriteAnimator.h"

#include "Runtime/Graphics/Texture.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/Markup/TextInfo.h"

#include <cstdlib>
#include <limits>

namespace Scrivo
{
namespace
{
// The sprite at the run's current frame into the character's quad; false when
// anything it needs is missing.
bool ShowFrame(const SCV_SpriteAnimation& run, int32_t character, SCV_TextInfo& info)
{
    if (character < 0 || static_cast<size_t>(character) >= info.characterInfo.size())
        return false;
    const SCV_CharacterInfo& ci = info.characterInfo[character];
    if (run.materialReferenceIndex < 0 || static_cast<size_t>(run.materialReferenceIndex) >= info.meshInfo.size())
        return false;
    SCV_MeshInfo& mesh = info.meshInfo[run.materialReferenceIndex];
    // A negative vertexIndex would wrap to a huge value here; the next test rejects it before
    // first is used.
    const size_t first = static_cast<size_t>(run.vertexIndex);
    if (run.vertexIndex < 0 || first + 4 > mesh.vertices.size() || first + 4 > mesh.uvs0.size())
        return false;
    if (run.currentFrame < 0 || static_cast<size_t>(run.currentFrame) >= run.spriteAsset->spriteInfoList.size())
        return false;
    const SCV_Sprite& sprite = run.spriteAsset->spriteInfoList[run.currentFrame];
    if (ci.fontAsset == nullptr || ci.fontAsset->fontInfo() == nullptr || sprite.height == 0.0f)
        return false;
    const Texture* sheet = run.spriteAsset->spriteSheet;
    const float w = sheet != nullptr ? static_cast<float>(sheet->GetDataWidth()) : 0.0f;
    const float h = sheet != nullptr ? static_cast<float>(sheet->GetDataHeight()) : 0.0f;
    if (w <= 0.0f || h <= 0.0f)
        return false;

    const float ox = ci.origin, oy = ci.baseLine;
    // Fits the sprite's height to the font's ascender, then applies both scales. Ascender 40,
    // height 80, sprite scale 1 and character scale 0.5 give 0.25, so the sprite stands 20 units
    // tall.
    const float s = ci.fontAsset->fontInfo()->ascender / sprite.height * sprite.scale * ci.scale;
    // yOffset is the top edge measured from the baseline. With a scale of 0.25, offset 60 and
    // height 80, the quad runs from -5 to 15.
    const Vector3f bl(ox + sprite.xOffset * s, oy + (sprite.yOffset - sprite.height) * s, 0.0f);
    const Vector3f tl(bl.x, oy + sprite.yOffset * s, 0.0f);
    const Vector3f tr(ox + (sprite.xOffset + sprite.width) * s, tl.y, 0.0f);
    const Vector3f br(tr.x, bl.y, 0.0f);
    mesh.vertices[first + 0] = bl;
    mesh.vertices[first + 1] = tl;
    mesh.vertices[first + 2] = tr;
    mesh.vertices[first + 3] = br;
    // Sheet pixels become fractions of the sheet, in the same corner order as the positions. On a
    // sheet 256 wide, x 64 and width 32 give u from 0.25 to 0.375.
    mesh.uvs0[first + 0] = Vector2f(sprite.x / w, sprite.y / h);
    mesh.uvs0[first + 1] = Vector2f(sprite.x / w, (sprite.y + sprite.height) / h);
    mesh.uvs0[first + 2] = Vector2f((sprite.x + sprite.width) / w, (sprite.y + sprite.height) / h);
    mesh.uvs0[first + 3] = Vector2f((sprite.x + sprite.width) / w, sprite.y / h);
    return true;
}
} // namespace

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
    // Tested after the clamp, so an empty asset, whose end became -1, is refused too. With 10
    // sprites, start 12 and end 20 also start nothing.
    if (start < 0 || start > end)
        return false;
    SCV_SpriteAnimation run;
    run.spriteAsset = spriteAsset;
    run.start = start;
    run.end = end;
    run.framerate = framerate;
    m_animations.insert(currentCharacter, run);
    return true;
}

void SCV_SpriteAnimator::StopAllAnimations()
{
    m_animations.clear();
}

// The pointer leads into the map, so it must not be kept across starting or stopping runs.
const SCV_SpriteAnimation* SCV_SpriteAnimator::AnimationAt(int32_t character) const
{
    auto it = m_animations.find(character);
    return it != m_animations.end() ? &it->second : nullptr;
}

// changed is called while the map is being walked, so it must not start or stop runs.
void SCV_SpriteAnimator::Step(float deltaTime, SCV_TextInfo& info, const std::function<void(int32_t)>& changed)
{
    for (auto& entry : m_animations)
    {
        const int32_t character = entry.first;
        SCV_SpriteAnimation& run = entry.second;
        if (run.steps++ == 0)
            continue;
        // Reached once per run, on its second step, since steps has just been raised from 1.
        if (run.steps == 2)
        {
            run.currentFrame = run.start;
            if (character >= 0 && static_cast<size_t>(character) < info.characterInfo.size())
            {
                run.materialReferenceIndex = info.characterInfo[character].materialReferenceIndex;
                run.vertexIndex = info.characterInfo[character].vertexIndex;
            }
            run.elapsed = 0.0f;
            // A frame rate of 0 never moves on.
            const int32_t rate = run.framerate == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : std::abs(run.framerate);
            // Seconds per sprite; 10 and -10 both give 0.1, as the sign only sets the direction.
            // The lowest int32_t is replaced above because its absolute value does not fit.
            run.target = rate != 0 ? 1.0f / static_cast<float>(rate) : std::numeric_limits<float>::infinity();
        }
        // The excess over the target is dropped, so sprites change on whole steps: at a target of
        // 0.1 and steps of 0.04, every third step shows one.
        if (run.elapsed > run.target)
        {
            run.elapsed = 0.0f;
            if (ShowFrame(run, character, info))
                changed(run.materialReferenceIndex);
            // Both ends are included. From 2 to 4 a positive rate shows 2, 3, 4, 2; a negative one
            // also begins at start and shows 2, 4, 3, 2. The frame moves on even if ShowFrame drew
            // nothing.
            if (run.framerate > 0)
                run.currentFrame = run.currentFrame < run.end ? run.currentFrame + 1 : run.start;
            else
                run.currentFrame = run.currentFrame > run.start ? run.currentFrame - 1 : run.end;
        }
        run.elapsed += deltaTime;
    }
}
} // namespace Scrivo
