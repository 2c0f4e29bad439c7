// Timed playback of an animated sprite: the first step only waits, the
// second takes the character's quad, and each step whose time is up writes
// the next sprite's corners and sheet coordinates into that quad, wrapping
// at the run's end (backwards for a negative rate).
#include "Scripts/RichText/Markup/SpriteAnimator.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/Markup/TextInfo.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Scrivo;

namespace
{
struct SpriteAnimation : ::testing::Test
{
    SCV_FontAsset font;
    SCV_SpriteAsset sprites;
    SCV_TextInfo info;
    Texture2D* sheet = nullptr;
    std::vector<int32_t> changed;

    void SetUp() override
    {
        UITests::EnsureUIClasses();
        sheet = static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        sheet->Reset();
        ASSERT_TRUE(sheet->InitTexture(128, 32, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, -1, 0, kTexDim2D));
        sprites.spriteSheet = sheet;
        // Four 32-pixel sprites side by side, drawn 10 above the baseline's 0.
        for (int i = 0; i < 4; ++i)
        {
            SCV_Sprite sprite;
            sprite.x = 32.0f * i;
            sprite.width = sprite.height = 32.0f;
            sprite.yOffset = 24.0f;
            sprite.scale = 1.0f;
            sprites.spriteInfoList.push_back(sprite);
        }
        FaceInfo face;
        face.ascender = 64.0f;
        font.AddFaceInfo(face);
        info.characterInfo[2].fontAsset = &font;
        info.characterInfo[2].origin = 100.0f;
        info.characterInfo[2].baseLine = -10.0f;
        info.characterInfo[2].scale = 0.5f;
        info.characterInfo[2].vertexIndex = 4;
        info.meshInfo[0].vertices.resize_initialized(12);
        info.meshInfo[0].uvs0.resize_initialized(12);
    }
    void TearDown() override { DestroySingleObject(sheet); }

    void Step(SCV_SpriteAnimator& animator, float dt)
    {
        animator.Step(dt, info, [&](int32_t index) { changed.push_back(index); });
    }
    float FirstU() const { return info.meshInfo[0].uvs0[4].x; }
};

TEST_F(SpriteAnimation, EachStepPastItsTimeShowsTheNextSpriteAndWrapsAtTheEnd)
{
    SCV_SpriteAnimator animator;
    ASSERT_TRUE(animator.DoSpriteAnimation(2, &sprites, 1, 3, 10));
    Step(animator, 0.06f);
    Step(animator, 0.06f);
    EXPECT_TRUE(changed.empty()) << "the first step waits, the second starts the clock";
    std::vector<float> shown;
    for (int i = 0; i < 8; ++i)
    {
        Step(animator, 0.06f);
        if (!changed.empty())
            shown.push_back(FirstU() * 4.0f);
        changed.clear();
    }
    // 0.1 s a sprite at 0.06 s steps: a sprite every second step, 1, 2, 3, then 1 again.
    EXPECT_EQ(shown, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));

    // Sprite 1 at scale 64 / 32 x 1 x 0.5 = 1: from (100, -10 - 8) to (132, -10 + 24).
    const SCV_MeshInfo& mesh = info.meshInfo[0];
    EXPECT_EQ(mesh.vertices[4], Vector3f(100.0f, -18.0f, 0.0f));
    EXPECT_EQ(mesh.vertices[5], Vector3f(100.0f, 14.0f, 0.0f));
    EXPECT_EQ(mesh.vertices[6], Vector3f(132.0f, 14.0f, 0.0f));
    EXPECT_EQ(mesh.vertices[7], Vector3f(132.0f, -18.0f, 0.0f));
    EXPECT_EQ(mesh.uvs0[5], Vector2f(0.25f, 1.0f));
    EXPECT_EQ(mesh.uvs0[7], Vector2f(0.5f, 0.0f));
    EXPECT_EQ(mesh.vertices[0], Vector3f(0.0f, 0.0f, 0.0f)) << "other quads untouched";
}

TEST_F(SpriteAnimation, ANegativeRateRunsBackwardsAndNoRateOrAShortBufferShowsNothing)
{
    SCV_SpriteAnimator backwards;
    ASSERT_TRUE(backwards.DoSpriteAnimation(2, &sprites, 0, 2, -20));
    std::vector<float> shown;
    for (int i = 0; i < 10; ++i)
    {
        Step(backwards, 0.06f);
        if (!changed.empty())
            shown.push_back(FirstU() * 4.0f);
        changed.clear();
    }
    EXPECT_EQ(shown, (std::vector<float>{0.0f, 2.0f, 1.0f, 0.0f, 2.0f, 1.0f, 0.0f, 2.0f}));

    SCV_SpriteAnimator still;
    ASSERT_TRUE(still.DoSpriteAnimation(2, &sprites, 0, 2, 0));
    for (int i = 0; i < 10; ++i)
        Step(still, 1.0f);
    EXPECT_TRUE(changed.empty()) << "a rate of 0 never moves on";

    info.characterInfo[2].vertexIndex = 10;   // a quad past the 12 vertices
    SCV_SpriteAnimator outside;
    ASSERT_TRUE(outside.DoSpriteAnimation(2, &sprites, 0, 2, 10));
    for (int i = 0; i < 10; ++i)
        Step(outside, 1.0f);
    EXPECT_TRUE(changed.empty());
}
} // namespace
