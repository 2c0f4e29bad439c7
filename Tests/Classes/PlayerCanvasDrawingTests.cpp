// The whole player drawing canvases: at the first frame the test gives the
// first scene's overlay renderers quads through their canvas renderers (the
// built-in white texture, two materials of the GUI texture shader, which
// doubles the vertex colour) and adds a world-space canvas in front of the
// camera; the capture of frame 3 is compared with a PIL drawing of the
// overlay in the canvases' order and a numpy projection of the world quad.
#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/UI/ScreenshotCapture.h"
#include "Classes/VorlaAppController.h"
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
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
uint64_t s_Frame = 0;

GameObject* Named(const char* name)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<GameObject>(), gameObjects);
    for (Object* object : gameObjects)
        if (std::string(static_cast<GameObject*>(object)->GetName()) == name)
            return static_cast<GameObject*>(object);
    return nullptr;
}

template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A quad over (left, bottom)-(right, top), every vertex of the colour.
Mesh* Quad(float left, float bottom, float right, float top, ColorRGBA32 color)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->Reset();
    const Vector3f corners[4] = {Vector3f(left, bottom, 0), Vector3f(left, top, 0), Vector3f(right, top, 0),
                                 Vector3f(right, bottom, 0)};
    const ColorRGBA32 colors[4] = {color, color, color, color};
    const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    mesh->SetVertices(corners, 4);
    mesh->SetColors(colors, 4);
    mesh->SetUv(0, uv, 2, 4);
    mesh->SetSubMeshCount(1, false);
    const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    return mesh;
}

void Draw(UI::CanvasRenderer& renderer, Mesh* mesh, Material* material, const ColorRGBAf& color)
{
    renderer.SetMesh(mesh);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
    renderer.SetTexture(builtintex::GetWhiteTexture());
    renderer.SetColor(color);
}

UI::CanvasRenderer* RendererOf(const char* name)
{
    GameObject* go = Named(name);
    return go != nullptr ? go->QueryComponent<UI::CanvasRenderer>() : nullptr;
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

class DrawingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        ++s_Frame;
        if (s_Frame == 1)
            Give();
        VorlaAppController::repaintDisplayLink();
    }
    static uint64_t Frame() { return s_Frame; }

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

void RunAndCapture(std::string folder)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    shellprocesstest::PrepareProcess();
    std::string error;
    if (!ConfigureScreenshotOptions(folder.c_str(), "3", &DrawingController::Frame, &VorlaReadBoundFramebuffer, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        exit(2);
    }
    exit(shellprocesstest::RunApplication(*new DrawingController(), 3));
}

std::string Compare(const std::string& png, int& status)
{
    const std::string command = std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR
                                "/Tests/Classes/canvas_frame_reference.py' '" + png + "' 2>&1";
    return RunCommand(command, &status);
}
} // namespace

TEST(PlayerCanvasDrawingDeathTest, OverlayAndWorldCanvasesDrawWhereAPILDrawingAndANumpyProjectionPutThem)
{
    const std::string folder = MakeTestFolder("canvas-frames");
    EXPECT_EXIT(RunAndCapture(folder), ::testing::ExitedWithCode(0), "");
    int status = -1;
    const std::string out = Compare(folder + "/frame-00003.png", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("overlay mismatched 0 of "), std::string::npos) << out;
}
