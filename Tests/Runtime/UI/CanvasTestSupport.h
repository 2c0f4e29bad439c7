#pragma once
// Game objects with rect transforms, canvases, canvas renderers and groups,
// the mesh, material, camera and tag classes registered once per process,
// and a main screen of a chosen size.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class Material;

namespace canvastests
{
void EnsureCanvasClasses();

// The bytes the independent writer (canvas_writer.py) stores for `call`, which fills `out`.
std::vector<uint8_t> PythonCanvasWriter(const std::string& call);

// Counts the "OnRectTransformDimensionsChange" and "OnCanvasGroupChanged"
// messages its game object gets.
class DimensionRecorder : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(DimensionRecorder, Vorla::Component)
public:
    static void InitializeClass();
    int count = 0;
    int groupChanges = 0;
};
void RegisterClass_DimensionRecorder();

class CanvasTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object with a rect transform under the parent.
    GameObject* NewUIObject(const char* name, GameObject* parent = nullptr);
    template<class T>
    T* Add(GameObject& go)
    {
        return static_cast<T*>(AddComponentUnchecked(go, TypeOf<T>()));
    }
    UI::Canvas* NewCanvas(const char* name, GameObject* parent = nullptr, int renderMode = UI::kRenderModeScreenSpaceOverlay);
    UI::CanvasRenderer* NewRenderer(const char* name, GameObject* parent);
    // A camera on a plain game object, added to the render manager.
    Camera* NewCamera(const char* name, GameObject* parent = nullptr);
    // subMeshes sub-meshes of one triangle (three vertices) each.
    Mesh* NewMesh(int subMeshes);
    // A quad over rect (x, y, width, height) in the element's own space,
    // vertex colours (255, 255, 255, 255) unless given.
    Mesh* NewQuadMesh(const Rectf& rect, const ColorRGBA32* colors = nullptr);
    // A material over a plain shader, destroyed with the fixture.
    Material* NewMaterial(const char* name = "ui material");
    // An element under parent whose renderer draws a quad over rect with
    // the material (a new one when null).
    UI::CanvasRenderer* NewDrawnElement(GameObject& parent, const Rectf& rect, Material* material = nullptr);
    // What the canvas step of a frame does after the script event.
    void UpdateCanvases();
    void SetScreenSize(int width, int height);
    static Transform& TransformOf(GameObject& go) { return *go.QueryComponent<Transform>(); }

    std::vector<GameObject*> m_Roots;
    std::vector<Mesh*> m_Meshes;
    std::vector<Object*> m_Assets;
    // Workers of the job queue the fixture makes.
    int m_Workers = 2;
};

// The recording device on the OpenGL ES 3 renderer as the main device; at
// every draw it notes whether the watched material had the clip keyword.
class CanvasRecordingDevice : public meshtests::DeclaringRecordingDevice
{
public:
    explicit CanvasRecordingDevice(GfxDeviceRenderer renderer) : DeclaringRecordingDevice(renderer) {}
    using GfxDeviceRecording::DrawBuffers;
    void DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     ShaderChannelMask channels) override;
    static Material* s_Watched;
    static std::vector<bool> s_ClipKeywordAtDraws;
    // Sees every draw while the state it was made under is still current;
    // empty after each test's set-up.
    static std::function<void(const VertexStreamSource* streams, const DrawBuffersRange* ranges, int rangeCount)>
        s_AtDraw;
};

class CanvasDeviceTest : public CanvasTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    CanvasRecordingDevice& Device() { return static_cast<CanvasRecordingDevice&>(GetGfxDevice()); }
    // A shader of the passes, each of a vertex and a fragment program the
    // recording device accepts; the pass at grabPass, if any, is a grab pass.
    Shader* NewPassShader(const char* name, int passes = 1, int grabPass = -1);
    Material* NewDrawingMaterial(const char* name = "drawing material");

    RecordingDeviceHooks m_Hooks;
};
} // namespace canvastests
