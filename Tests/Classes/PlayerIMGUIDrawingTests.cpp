// The immediate-mode GUI drawing in the whole player: a Tools-written scene
// of a grey camera and an OnGUI script that, inside a scrolled GUI clip,
// paints a style's nine-sliced box from the built-in skin, a bordered GUI
// texture, a rounded rectangle and a label in the built-in font, each but
// the box crossing an edge of the clip. The capture is compared with
// PIL/numpy's drawing of the same textures, nine-slice, clip and font.
// The script class is this executable's, so the player runs in this process.
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Input/InputEvent.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace playerscene;

namespace
{
// In GUI points; the clip is scrolled by (-40, -30), so its content at
// local (x, y) lands at (x + 60, y + 170).
const Rectf kClip(100, 200, 600, 400);
const Vector2f kScroll(-40, -30);
const Rectf kBox(60, 50, 200, 120);
// The border the built-in skin's box style slices its image with.
const RectOffset kBoxBorder{6, 6, 6, 6};
const Rectf kWindow(460, 60, 220, 160);
const int kWindowBorder = 8;
const Rectf kRounded(80, 340, 300, 120);
const float kRoundedWidths[4] = {6, 6, 6, 6};
const float kRoundedRadii[4] = {20, 20, 20, 20};
const ColorRGBA32 kRoundedColour(220, 120, 40, 255);
const Rectf kLabel(560, 260, 300, 40);
const char* const kLabelText = "Vorla 25.0 GUI";

std::string s_Folder;
int s_Repaints = 0;
bool s_Written = false;

struct PainterScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
};

Texture2D* SkinTexture(const char* name)
{
    return static_cast<Texture2D*>(GetBuiltinResourceManager().GetResource(TypeOf<Texture2D>(), name));
}

// "W H filter wrapU wrapV\n", then the texels row by row as stored (row 0
// at v = 0).
bool WriteTexels(Texture2D* texture, const std::string& path)
{
    if (texture == nullptr)
        return false;
    const int w = texture->GetDataWidth(), h = texture->GetDataHeight();
    std::vector<ColorRGBA32> texels(size_t(w) * h);
    if (!texture->GetPixels32(0, texels.data(), int(texels.size())))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const TextureSettings& settings = texture->GetSettings();
    std::fprintf(file, "%d %d %d %d %d\n", w, h, settings.m_FilterMode, settings.m_WrapU, settings.m_WrapV);
    const bool written = std::fwrite(texels.data(), sizeof(ColorRGBA32), texels.size(), file) == texels.size();
    return std::fclose(file) == 0 && written;
}

void Line(FILE* file, const char* name, const Rectf& r)
{
    std::fprintf(file, "%s %g %g %g %g", name, r.x, r.y, r.width, r.height);
}

// What the reference draws, from the values this script paints with.
bool WriteScene(const GUIState& state)
{
    FILE* file = std::fopen((s_Folder + "/scene.txt").c_str(), "w");
    if (file == nullptr)
        return false;
    std::fprintf(file, "pixels-per-point %g\n", state.pixelsPerPoint);
    Line(file, "clip", kClip);
    std::fprintf(file, " %g %g\n", kScroll.x, kScroll.y);
    Line(file, "nineslice", kBox);
    std::fprintf(file, " %d %d %d %d box.raw\n", kBoxBorder.left, kBoxBorder.right, kBoxBorder.top, kBoxBorder.bottom);
    Line(file, "nineslice", kWindow);
    std::fprintf(file, " %d %d %d %d window.raw\n", kWindowBorder, kWindowBorder, kWindowBorder, kWindowBorder);
    Line(file, "rounded", kRounded);
    std::fprintf(file, " %g %g %g %g %g %g %g %g %d %d %d %d\n", kRoundedWidths[0], kRoundedWidths[1],
                 kRoundedWidths[2], kRoundedWidths[3], kRoundedRadii[0], kRoundedRadii[1], kRoundedRadii[2],
                 kRoundedRadii[3], kRoundedColour.r, kRoundedColour.g, kRoundedColour.b, kRoundedColour.a);
    Line(file, "label", kLabel);
    std::fprintf(file, " %s\n", kLabelText);
    return std::fclose(file) == 0 && WriteTexels(SkinTexture("GameSkin/box.png"), s_Folder + "/box.raw") &&
           WriteTexels(SkinTexture("GameSkin/window.png"), s_Folder + "/window.raw");
}

void Paint(PainterScript*)
{
    GUIState& state = GetGUIState();
    InputEvent& event = *state.currentEvent;
    if (event.type != 7)
        return;
    ++s_Repaints;
    state.clipState.Push(event, kClip, kScroll, Vector2f(0, 0));

    GUIStyle box;
    box.m_Normal.m_Background = SkinTexture("GameSkin/box.png");
    box.m_Border = kBoxBorder;
    GUIContent& content = GUIContent::Temp();
    content.SetText("");
    box.Draw(state, kBox, content, false, false, false, false);

    DrawGUITexture(kWindow, SkinTexture("GameSkin/window.png"), kWindowBorder, kWindowBorder, kWindowBorder,
                   kWindowBorder, 1.0f, ColorRGBA32(255, 255, 255, 255), GetGUIBlendMaterial(), -1);
    DrawGUITexture(kRounded, builtintex::GetWhiteTexture(), Rectf(0, 0, 1, 1), 0, 0, 0, 0, 1.0f, kRoundedColour, kRoundedWidths,
                   kRoundedRadii, GetGUIRoundedRectMaterial(), -1);

    GUIStyle label;
    label.m_Normal.m_TextColor = ColorRGBAf(1, 1, 1, 1);
    content.SetText(kLabelText);
    label.Draw(state, kLabel, content, false, false, false, false);

    state.clipState.Pop(event);
    if (s_Repaints == 1)
        s_Written = WriteScene(state);
}

const DravikMethodDefinition kPainterMethods[] = {
    {"OnGUI", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&Paint>},
};
const DravikClassDefinition kClasses[] = {
    {"IMGUIDrawingTests", "GUIPainter", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(PainterScript), {},
     kPainterMethods},
};

// In the player's own script assembly, which every built folder lists.
DravikClass* PainterClass()
{
    static DravikImage* const image = [] {
        DravikImage* assembly = dravik_image_register("Assembly-CSharp.dll");
        return dravik_image_add_classes(assembly, kClasses) ? assembly : nullptr;
    }();
    return image != nullptr ? dravik_class_from_name(image, "IMGUIDrawingTests", "GUIPainter") : nullptr;
}

int MakeScene(Scene& scene)
{
    scene.AddCamera();
    DravikClass* klass = PainterClass();
    if (klass == nullptr)
    {
        std::fprintf(stderr, "the test script class could not be made\n");
        return 1;
    }
    scene.AddScript(*scene.AddPlain("GUI painter"), klass);
    return 0;
}

[[noreturn]] void RunHere(const std::string& bundle, const std::string& frames)
{
    PainterClass();
    HereOptions options;
    options.frames = frames;
    options.every = 3;
    options.frame = &CountingController::Frame;
    const int status = RunPlayerHere("imgui-drawing", bundle, *new CountingController(), 3, options);
    std::fprintf(stderr, "repaints %d, scene written %d\n", s_Repaints, int(s_Written));
    std::exit(status == 0 && s_Written ? 0 : 1);
}
} // namespace

TEST(PlayerIMGUIDrawingDeathTest, AClippedStyleTextureRoundedRectAndLabelMatchPILsDrawing)
{
    const std::string bundle = CopyOfBuiltBundle("imgui-drawing");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("imgui-drawing-frames");
    s_Folder = frames;
    EXPECT_EXIT(RunHere(bundle, frames), ::testing::ExitedWithCode(0), "repaints");
    int status = -1;
    const std::string compare = RunReference("imgui_frame_reference.py", Capture(frames, 3), "", &status);
    EXPECT_EQ(status, 0) << compare;
    std::printf("%s", compare.c_str());
}
