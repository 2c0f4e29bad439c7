// The whole player drawing canvases: at the first frame the test gives the
// first scene's overlay renderers quads through their canvas renderers (the
// built-in white texture, two materials of the GUI texture shader, which
// doubles the vertex colour) and adds a world-space canvas in front of the
// camera; the capture of frame 3 is compared with a PIL drawing of the
// overlay in the canvases' order and a numpy projection of the world quad.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
// A quad over (left, bottom)-(right, top), every vertex of the colour.
Mesh* Quad(float left, float bottom, float right, float top, ColorRGBA32 color)
{
    const Vector3f corners[4] = {Vector3f(left, bottom, 0), Vector3f(left, top, 0), Vector3f(right, top, 0),
                                 Vector3f(right, bottom, 0)};
    const ColorRGBA32 colors[4] = {color, color, color, color};
    const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    return NewMesh(corners, 4, indices, 6, colors, uv);
}

void Draw(UI::CanvasRenderer& renderer, Mesh* mesh, Material* material, const ColorRGBAf& color)
{
    GiveMesh(renderer, mesh, material, builtintex::GetWhiteTexture(), color);
}

// A world-space canvas 3 units in front of the camera with one magenta quad.
void AddWorldCanvas(Material* material)
{
    GameObject* root = &CreateGameObject("World Canvas", "RectTransform", "Canvas", nullptr);
    root->QueryComponent<UI::Canvas>()->SetRenderMode(UI::kRenderModeWorldSpace);
    root->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, 3));
    GameObject* element = &CreateGameObject("World Quad", "RectTransform", "CanvasRenderer", nullptr);
    element->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    Draw(*element->QueryComponent<UI::CanvasRenderer>(), Quad(-0.5f, -1.0f, 0.5f, -0.2f, ColorRGBA32(255, 255, 255, 255)),
         material, ColorRGBAf(128 / 255.0f, 0, 128 / 255.0f, 1));
}

class DrawingController : public CountingController
{
    void BeforeFrame(uint64_t frame) override
    {
        if (frame == 1)
            Give();
    }

    static void Give()
    {
        Shader* shader = GetScriptMapper().FindShader(core::string("Hidden/Internal-GUITexture"));
        if (shader == nullptr)
        {
            std::fprintf(stderr, "no GUI texture shader\n");
            return;
        }
        Material* first = Material::CreateMaterial(*shader, 0);
        Material* second = Material::CreateMaterial(*shader, 0);
        UI::CanvasRenderer* a = RendererOf("A");
        UI::CanvasRenderer* b = RendererOf("B");
        UI::CanvasRenderer* c = RendererOf("C");
        UI::CanvasRenderer* d = RendererOf("D");
        if (a == nullptr || b == nullptr || c == nullptr || d == nullptr)
        {
            std::fprintf(stderr, "renderers missing\n");
            return;
        }
        // Halves of the colours the frame shows.
        const ColorRGBA32 white(255, 255, 255, 255);
        Draw(*a, Quad(-500, -100, 500, 1000, white), first, ColorRGBAf(64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1));
        Draw(*b, Quad(0, -100, 300, 300, white), second, ColorRGBAf(0, 128 / 255.0f, 0, 1));
        Draw(*c, Quad(-300, 100, 300, 500, white), first, ColorRGBAf(0, 0, 128 / 255.0f, 1));
        Draw(*d, Quad(200, 200, 400, 700, white), second, ColorRGBAf(128 / 255.0f, 128 / 255.0f, 0, 1));
        AddWorldCanvas(first);
    }
};

} // namespace

TEST(PlayerCanvasDrawingDeathTest, OverlayAndWorldCanvasesDrawWhereAPILDrawingAndANumpyProjectionPutThem)
{
    const std::string folder = MakeTestFolder("canvas-frames");
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new DrawingController(), 3, folder, 3)), ::testing::ExitedWithCode(0), "");
    int status = -1;
    const std::string out = RunReference("canvas_frame_reference.py", Capture(folder, 3), "", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("overlay mismatched 0 of "), std::string::npos) << out;
}
