// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote with the UI script components: a
// camera clearing to grey, an overlay canvas with a nine-sliced image, a
// raw image without texture, a text with an outline, an image under a
// stencil mask and one under a rect mask, each larger than its mask. The
// capture of frame 3 is compared with a PIL drawing of the slices and
// rectangles; the text's pixels must lie inside the extents its generator lays
// out in.
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Scripts/UI/Effects/Shadow.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/RawImage.h"
#include "Scripts/UI/Text.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace playerscene;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// The scene's layout, in canvas units from the screen's centre, y up; the
// reference script draws the same numbers.
constexpr float kSlicedX = -250, kSlicedY = 600, kSlicedW = 200, kSlicedH = 100;
constexpr int kSliceTexels = 16;   // the sprite is 3 by 3 blocks of this size
constexpr float kRawX = 250, kRawY = 600, kRawW = 120, kRawH = 60;
constexpr float kTextX = 0, kTextY = 300, kTextW = 400, kTextH = 80;
constexpr float kOutlineDistance = 3;   // the text's black outline, copies at (+-3, +-3)
// A stencil mask with a child twice its size, and a rect mask with a child
// larger than it; the children are centred on their masks.
constexpr float kMaskX = -250, kMaskY = 0, kMaskW = 100, kMaskH = 100, kMaskChild = 200;
constexpr float kRectMaskX = 250, kRectMaskY = 0, kRectMaskW = 100, kRectMaskH = 60, kRectMaskChildW = 160, kRectMaskChildH = 120;

// 3 by 3 blocks: red corners, green edges, a blue centre; nearest filtering.
Texture2D* SliceTexture()
{
    Texture2D* texture = New<Texture2D>();
    texture->SetName("Slices");
    const int n = 3 * kSliceTexels;
    if (!texture->InitTexture(n, n, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D))
        return nullptr;
    std::vector<ColorRGBA32> pixels(size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const int edges = (x / kSliceTexels == 1 ? 0 : 1) + (y / kSliceTexels == 1 ? 0 : 1);
            pixels[size_t(y) * n + x] = edges == 2 ? ColorRGBA32(255, 0, 0, 255) : edges == 1 ? ColorRGBA32(0, 255, 0, 255) : ColorRGBA32(0, 0, 255, 255);
        }
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    texture->SetFilterMode(kTexFilterNearest);
    return texture;
}

// Run inside a frame of the booted runtime, whose classes and scripts it needs.
int MakeScene(Scene& scene)
{
    scene.AddCamera();
    GameObject* canvasObject = scene.AddCanvas();

    Texture2D* texture = SliceTexture();
    Sprite* sprite = New<Sprite>();
    sprite->SetName("Slices");
    const float n = 3.0f * kSliceTexels, b = kSliceTexels;
    sprite->Initialize(texture, Rectf(0, 0, n, n), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect, Vector4f(b, b, b, b), -1, false,
                       nullptr, nullptr, false);
    scene.objects.push_back(texture);
    scene.objects.push_back(sprite);

    GameObject* slicedObject = scene.Add("Sliced", canvasObject, kSlicedX, kSlicedY, kSlicedW, kSlicedH);
    auto* sliced = reinterpret_cast<ImageScript*>(scene.AddGraphic(*slicedObject, "Image"));
    ImageSetSprite(sliced, reinterpret_cast<SpriteScript*>(Scripting::ScriptingWrapperFor(sprite)));
    ImageSetType(sliced, kImageSliced);

    GameObject* rawObject = scene.Add("Raw", canvasObject, kRawX, kRawY, kRawW, kRawH);
    auto* raw = reinterpret_cast<RawImageScript*>(scene.AddGraphic(*rawObject, "RawImage"));
    reinterpret_cast<GraphicScript*>(raw)->m_Color = {1.0f, 0.0f, 1.0f, 1.0f};

    GameObject* maskObject = scene.Add("Mask", canvasObject, kMaskX, kMaskY, kMaskW, kMaskH);
    auto* maskGraphic = reinterpret_cast<GraphicScript*>(scene.AddGraphic(*maskObject, "Image"));
    DravikObject* mask = scene.AddScript(*maskObject, "Mask");
    GameObject* maskedObject = scene.Add("Masked", maskObject, 0, 0, kMaskChild, kMaskChild);
    auto* masked = reinterpret_cast<GraphicScript*>(scene.AddGraphic(*maskedObject, "Image"));

    GameObject* rectMaskObject = scene.Add("RectMask", canvasObject, kRectMaskX, kRectMaskY, kRectMaskW, kRectMaskH);
    DravikObject* rectMask = scene.AddScript(*rectMaskObject, "RectMask2D");
    GameObject* clippedObject = scene.Add("Clipped", rectMaskObject, 0, 0, kRectMaskChildW, kRectMaskChildH);
    auto* clipped = reinterpret_cast<GraphicScript*>(scene.AddGraphic(*clippedObject, "Image"));

    TextRenderingPrivate::FontImpl* font = TextRenderingPrivate::GetBuiltinFontImpl();
    GameObject* textObject = scene.Add("Text", canvasObject, kTextX, kTextY, kTextW, kTextH);
    auto* text = reinterpret_cast<TextScript*>(scene.AddGraphic(*textObject, "Text"));
    auto* outline = reinterpret_cast<ShadowScript*>(scene.AddScript(*textObject, "Outline"));
    if (font == nullptr || sliced == nullptr || raw == nullptr || text == nullptr || maskGraphic == nullptr || mask == nullptr ||
        masked == nullptr || rectMask == nullptr || clipped == nullptr || outline == nullptr)
    {
        std::fprintf(stderr, "scene parts missing\n");
        return 1;
    }
    text->m_FontData->m_Font = reinterpret_cast<FontScript*>(Scripting::ScriptingWrapperFor(&font->GetFont()));
    text->m_FontData->m_FontSize = 48;
    text->m_FontData->m_Alignment = 4;
    text->m_Text = dravik_string_new("Vorla 25.0");
    reinterpret_cast<GraphicScript*>(text)->m_Color = {1.0f, 1.0f, 0.0f, 1.0f};
    maskGraphic->m_Color = {0.0f, 0.0f, 0.5f, 1.0f};
    masked->m_Color = {1.0f, 0.5f, 0.0f, 1.0f};
    clipped->m_Color = {0.0f, 1.0f, 1.0f, 1.0f};
    outline->m_EffectColor = {0.0f, 0.0f, 0.0f, 1.0f};
    outline->m_EffectDistance = {kOutlineDistance, -kOutlineDistance};
    scene.ReferToBuiltinFont(font->GetFont());
    return 0;
}
} // namespace

TEST(PlayerUISceneDeathTest, AStoredSceneOfImagesAndTextDrawsAsAPILReference)
{
    const std::string bundle = CopyOfBuiltBundle("ui-scene");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("ui-scene-frames");
    const PlayerRun run = RunPlayer("ui-scene", bundle, frames, 3, 3);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    int status = -1;
    const std::string compare = RunReference("ui_scene_reference.py", Capture(frames, 3), "", &status);
    EXPECT_EQ(status, 0) << compare << run.output;
}
