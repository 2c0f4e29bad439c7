/*
 * Builds the scenes that the canvas tests run on and takes them down again. The object classes are
 * registered once per process, through a hook chained in front of the player test classes and run
 * from a global test environment. For each test the fixture starts a job queue and sets the screen
 * size; its factories then note what they make in m_Roots, m_Meshes or m_Assets, and TearDown
 * destroys from those lists. The device fixture puts a recording device under the same scene,
 * whose static members let a test look at the state at each draw. A Python writer supplies stored
 * bytes made independently of the C++ code.
 */
#include "Tests/Runtime/UI/CanvasTestSupport.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TwoStageTestShader.h"

#include <cstdlib>

namespace canvastests
{
// Pastes `call` verbatim into a small Python program, so it must be valid Python that writes to
// `out`. The bytes leave through stdout.buffer, which does no text encoding. A failing run marks
// the test as failed but does not stop it; whatever was printed is still returned.
std::vector<uint8_t> PythonCanvasWriter(const std::string& call)
{
    // The pieces around VORLA_SOURCE_DIR are joined by the compiler, so the macro must expand to a
    // string literal.
    const std::string program = "import sys\nsys.path.insert(0, '" VORLA_SOURCE_DIR
                                "/Tests/Runtime/UI')\nfrom canvas_writer import *\nout = Out()\n" +
                                call + "\nsys.stdout.buffer.write(bytes(out.b))\n";
    // Through the environment: the program holds quotes the shell would read.
    setenv("VORLA_CANVAS_PROGRAM", program.c_str(), 1);
    int status = -1;
    // The double quotes keep the expanded program one argument, newlines included, and the shell
    // does not parse quotes that come out of an expansion.
    const std::string out = RunCommand("python3 -c \"$VORLA_CANVAS_PROGRAM\"", &status);
    EXPECT_EQ(status, 0);
    return std::vector<uint8_t>(out.begin(), out.end());
}

DimensionRecorder::DimensionRecorder(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

DimensionRecorder::~DimensionRecorder()
{
}

// Callbacks are registered for the type, not for an object: the receiver arrives as a void pointer
// and is cast back to the recorder whose counter goes up.
void DimensionRecorder::InitializeClass()
{
    MessageHandler::Get().RegisterMessageCallback(
        TypeOf<DimensionRecorder>(), kRectTransformDimensionsChange,
        [](void* receiver, int, MessageData&) { ++static_cast<DimensionRecorder*>(receiver)->count; }, nullptr);
    MessageHandler::Get().RegisterMessageCallback(
        TypeOf<DimensionRecorder>(), kCanvasGroupChanged,
        [](void* receiver, int, MessageData&) { ++static_cast<DimensionRecorder*>(receiver)->groupChanges; }, nullptr);
}

VORLA_IMPLEMENT_REGISTER_CLASS(DimensionRecorder, 90301, "", kHasInitializeClass)

namespace
{
// The hook that was installed before this one; null when there was none.
void (*s_OtherClasses)() = nullptr;

// Runs the earlier hook first, so installing this one does not drop the classes another test file
// registers.
void RegisterCanvasTestClasses()
{
    if (s_OtherClasses != nullptr)
        s_OtherClasses();
    RegisterClass_TagManager();
    RegisterClass_Shader();
    RegisterClass_ScriptMapper();
    RegisterClass_Material();
    RegisterClass_Mesh();
    RegisterClass_GraphicsSettings();
    RegisterClass_Camera();
    UI::RegisterClass_Canvas();
    UI::RegisterClass_CanvasRenderer();
    UI::RegisterClass_CanvasGroup();
    RegisterClass_DimensionRecorder();
}

// Google Test runs an environment's SetUp before the first test, so the classes exist even for
// tests that do not use the fixtures here.
class CanvasClasses : public ::testing::Environment
{
public:
    void SetUp() override { EnsureCanvasClasses(); }
};
// Registered during static initialisation. Google Test takes ownership and deletes the
// environment, so it must come from new and must not be deleted here.
[[maybe_unused]] ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new CanvasClasses);
} // namespace

// Can be called repeatedly: the environment and the SetUp of each fixture both do so, and calls
// after the first return at once.
void EnsureCanvasClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    // Saving this function as its own predecessor would make it call itself without end. The hook
    // is put in place before EnsurePlayerObjectClasses is called.
    if (g_RegisterMorePlayerTestClasses != &RegisterCanvasTestClasses)
    {
        s_OtherClasses = g_RegisterMorePlayerTestClasses;
        g_RegisterMorePlayerTestClasses = &RegisterCanvasTestClasses;
    }
    EnsurePlayerObjectClasses();
    TypeManager::Get().CallPostInitializeTypes();
    // These two are shared by the whole process, so they are made only if nothing else has made
    // them yet.
    if (!IsBatchDeleteInitialized())
        InitializeBatchDelete();
    if (GetScreenManagerPtr() == nullptr)
        InitScreenManager();
}

// Reads m_Workers, so a fixture that wants another number must set it before calling this. Tests
// that do not choose a screen size get 1125 x 2436 and some compare against it.
void CanvasTest::SetUp()
{
    EnsureCanvasClasses();
    CreateJobQueue("Canvas Jobs", "Canvas Worker", m_Workers);
    SetScreenSize(1125, 2436);
}

// Scene objects go first, while the meshes and materials they use are still alive. The job queue
// goes last, after everything that may have work on it.
void CanvasTest::TearDown()
{
    for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
        DestroyObjectHighLevel(*it);
    for (Mesh* mesh : m_Meshes)
        DestroySingleObject(mesh);
    // In reverse, because the factories record a shader before the material that uses it: the
    // material is destroyed first.
    for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
        DestroySingleObject(*it);
    m_Roots.clear();
    m_Meshes.clear();
    m_Assets.clear();
    DestroyJobQueue();
}

void CanvasTest::SetScreenSize(int width, int height)
{
    g_ViewInfo.width = width;
    g_ViewInfo.height = height;
}

// The rect transform is added and parented before Activate, so the object becomes active at its
// final place in the hierarchy. Only an object without a parent goes into m_Roots; a child is
// destroyed along with its root, and listing it too would destroy it twice.
GameObject* CanvasTest::NewUIObject(const char* name, GameObject* parent)
{
    GameObject* go = NewPlayerTestObject<GameObject>();
    go->Reset();
    go->SetName(name);
    UI::RectTransform* rect = NewPlayerTestObject<UI::RectTransform>();
    rect->Reset();
    go->AddComponentInternal(rect);
    if (parent != nullptr)
        rect->SetParent(&TransformOf(*parent), Transform::kSetParentKeepLocalPose);
    else
        m_Roots.push_back(go);
    go->Activate();
    return go;
}

// The canvas is added to an object that is already active and starts in world space; the mode is
// set afterwards.
UI::Canvas* CanvasTest::NewCanvas(const char* name, GameObject* parent, int renderMode)
{
    GameObject* go = NewUIObject(name, parent);
    UI::Canvas* canvas = Add<UI::Canvas>(*go);
    canvas->SetRenderMode(renderMode);
    return canvas;
}

UI::CanvasRenderer* CanvasTest::NewRenderer(const char* name, GameObject* parent)
{
    return Add<UI::CanvasRenderer>(*NewUIObject(name, parent));
}

// Here the camera is added before Activate, so it comes up together with its object. As in
// NewUIObject, a child is left out of m_Roots.
Camera* CanvasTest::NewCamera(const char* name, GameObject* parent)
{
    GameObject* go = NewPlayerTestGameObject(name, parent != nullptr ? &TransformOf(*parent) : nullptr);
    if (parent == nullptr)
        m_Roots.push_back(go);
    Camera* camera = Add<Camera>(*go);
    go->Activate();
    return camera;
}

// Sub-meshes share no vertices, so totals are 3 * subMeshes. Sub-mesh 1 has the points (1,0),
// (1,1), (2,1) and the indices 3, 4, 5. The name is part of the warning text that the renderer
// tests count.
Mesh* CanvasTest::NewMesh(int subMeshes)
{
    Mesh* mesh = NewPlayerTestObject<Mesh>();
    mesh->Reset();
    mesh->SetName("ui mesh");
    std::vector<Vector3f> points;
    for (int i = 0; i < subMeshes; ++i)
    {
        points.push_back(Vector3f(float(i), 0, 0));
        points.push_back(Vector3f(float(i), 1, 0));
        points.push_back(Vector3f(float(i) + 1, 1, 0));
    }
    mesh->SetVertices(points.data(), points.size());
    // The count is set before the indices, because SetIndices below names a sub-mesh by its
    // number.
    mesh->SetSubMeshCount(uint32_t(subMeshes), false);
    for (int i = 0; i < subMeshes; ++i)
    {
        const uint32_t triangle[3] = {uint32_t(3 * i), uint32_t(3 * i + 1), uint32_t(3 * i + 2)};
        mesh->SetIndices(triangle, 3, uint32_t(i), kPrimitiveTriangles);
    }
    m_Meshes.push_back(mesh);
    return mesh;
}

// Given colours must hold four entries, in the order of the corners. Rectf(0, 0, 100, 100) gives
// (0,0), (0,100), (100,100), (100,0).
Mesh* CanvasTest::NewQuadMesh(const Rectf& r, const ColorRGBA32* colors)
{
    Mesh* mesh = NewPlayerTestObject<Mesh>();
    mesh->Reset();
    mesh->SetName("quad");
    const Vector3f corners[4] = {Vector3f(r.x, r.y, 0), Vector3f(r.x, r.y + r.height, 0),
                                 Vector3f(r.x + r.width, r.y + r.height, 0), Vector3f(r.x + r.width, r.y, 0)};
    mesh->SetVertices(corners, 4);
    const ColorRGBA32 white[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                  ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255)};
    mesh->SetColors(colors != nullptr ? colors : white, 4);
    // Pairs of u and v in the order of the corners, so (0,0) falls on the rect's origin and (1,1)
    // on the opposite corner.
    const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    mesh->SetUv(0, uv, 2, 4);
    mesh->SetSubMeshCount(1, false);
    // Two triangles with the same winding that share the diagonal from corner 0 to corner 2.
    const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    m_Meshes.push_back(mesh);
    return mesh;
}

Material* CanvasTest::NewMaterial(const char* name)
{
    Shader* shader = NewPlayerTestObject<Shader>();
    shader->Reset();
    m_Assets.push_back(shader);
    Material* material = NewPlayerTestObject<Material>();
    material->Reset();
    material->SetName(name);
    material->SetShader(shader);
    m_Assets.push_back(material);
    return material;
}

// The slot count comes first: SetMaterial refuses an index outside the list. Calls without a
// material get a new one each, so two such elements do not share a material.
UI::CanvasRenderer* CanvasTest::NewDrawnElement(GameObject& parent, const Rectf& rect, Material* material)
{
    UI::CanvasRenderer* renderer = NewRenderer("drawn", &parent);
    renderer->SetMesh(NewQuadMesh(rect));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material != nullptr ? material : NewMaterial(), 0);
    return renderer;
}

void CanvasTest::UpdateCanvases()
{
    UI::GetCanvasManager().UpdateRootCanvases();
}

Material* CanvasRecordingDevice::s_Watched = nullptr;
std::vector<bool> CanvasRecordingDevice::s_ClipKeywordAtDraws;
std::function<void(const VertexStreamSource*, const DrawBuffersRange*, int)> CanvasRecordingDevice::s_AtDraw;

// Both observers run before the call is passed on. The keyword is sampled here because it may
// change between draws: the list gets one entry per draw while a material is watched.
void CanvasRecordingDevice::DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams,
                                        int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                        VertexDeclaration* declaration, ShaderChannelMask channels)
{
    if (s_Watched != nullptr)
        s_ClipKeywordAtDraws.push_back(s_Watched->IsKeywordEnabled("VORLA_UI_CLIP_RECT"));
    if (s_AtDraw)
        s_AtDraw(streams, ranges, rangeCount);
    GfxDeviceRecording::DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount, declaration,
                                    channels);
}

// The hooks must be installed before InitializeGfxDevice, which would otherwise not create the
// recording device.
void CanvasDeviceTest::SetUp()
{
    CanvasTest::SetUp();
    ShaderPassContextInitialize();
    // Programs of the test shaders that run on the recording device: position, colour, UV0.
    m_Hooks.Install(&NewRecordingDevice<CanvasRecordingDevice>,
                    [](ShaderGpuProgramType, const dynamic_array<uint8_t>&, CreateGpuProgramOutput& output) -> GpuProgram* {
                        output.backendResult = 1 | 4 | 8;
                        return VORLA_NEW(GpuProgram, kMemGfxDevice)();
                    });
    // A failed ASSERT returns from this function, so nothing below runs without a device.
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    GraphicsCaps& caps = GetGraphicsCaps();
    // Adds the type once: a repeated set-up finds it in the list, and a full table is left as it
    // is.
    if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
        caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
    CanvasRecordingDevice::s_Watched = nullptr;
    CanvasRecordingDevice::s_ClipKeywordAtDraws.clear();
    CanvasRecordingDevice::s_AtDraw = nullptr;
}

// The scene is destroyed while the recording device is still in place. s_Watched is cleared
// because its material may just have been destroyed; the hooks are restored last.
void CanvasDeviceTest::TearDown()
{
    CanvasTest::TearDown();
    CanvasRecordingDevice::s_Watched = nullptr;
    CanvasRecordingDevice::s_AtDraw = nullptr;
    m_Hooks.Restore();
}

// The default grabPass of -1 equals no index, so each pass gets type 0. With passes = 3 and
// grabPass = 1 the types are 0, 2, 0.
Shader* CanvasDeviceTest::NewPassShader(const char* name, int passes, int grabPass)
{
    Shader* shader = NewPlayerTestObject<Shader>();
    shader->GetParsedForm()->m_Name = name;
    std::vector<Lumaq::SerializedPass> made;
    for (int i = 0; i < passes; ++i)
    {
        Lumaq::SerializedPass pass = TwoStageTestPass();
        pass.m_Type = i == grabPass ? 2 : 0;
        SetStencilAlways(pass.m_State);
        pass.m_State.rtBlend[0].colMask.val = 15;
        made.push_back(pass);
    }
    BuildTwoStageTestShader(*shader, made);
    m_Assets.push_back(shader);
    return shader;
}

// Unlike NewMaterial, the shader here has a built pass. NewPassShader records it before the
// material is recorded, which keeps the destruction order right.
Material* CanvasDeviceTest::NewDrawingMaterial(const char* name)
{
    Material* material = NewPlayerTestObject<Material>();
    material->Reset();
    material->SetName(name);
    material->SetShader(NewPassShader(name));
    m_Assets.push_back(material);
    return material;
}
} // namespace canvastests
