#include "Tests/Runtime/UI/CanvasTestSupport.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

namespace canvastests
{
DimensionRecorder::DimensionRecorder(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

DimensionRecorder::~DimensionRecorder()
{
}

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
void (*s_OtherClasses)() = nullptr;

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

class CanvasClasses : public ::testing::Environment
{
public:
    void SetUp() override { EnsureCanvasClasses(); }
};
[[maybe_unused]] ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new CanvasClasses);
} // namespace

void EnsureCanvasClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    if (g_RegisterMorePlayerTestClasses != &RegisterCanvasTestClasses)
    {
        s_OtherClasses = g_RegisterMorePlayerTestClasses;
        g_RegisterMorePlayerTestClasses = &RegisterCanvasTestClasses;
    }
    EnsurePlayerObjectClasses();
    TypeManager::Get().CallPostInitializeTypes();
    if (!IsBatchDeleteInitialized())
        InitializeBatchDelete();
    if (GetScreenManagerPtr() == nullptr)
        InitScreenManager();
}

void CanvasTest::SetUp()
{
    EnsureCanvasClasses();
    SetScreenSize(1125, 2436);
    UI::ResetScheduledUIJobs();
    UI::ResetEmittedGeometry();
}

void CanvasTest::TearDown()
{
    for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
        DestroyObjectHighLevel(*it);
    for (Mesh* mesh : m_Meshes)
        DestroySingleObject(mesh);
    m_Roots.clear();
    m_Meshes.clear();
}

void CanvasTest::SetScreenSize(int width, int height)
{
    g_ViewInfo.width = width;
    g_ViewInfo.height = height;
}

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

Camera* CanvasTest::NewCamera(const char* name, GameObject* parent)
{
    GameObject* go = NewPlayerTestGameObject(name, parent != nullptr ? &TransformOf(*parent) : nullptr);
    if (parent == nullptr)
        m_Roots.push_back(go);
    Camera* camera = Add<Camera>(*go);
    go->Activate();
    return camera;
}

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
    mesh->SetSubMeshCount(uint32_t(subMeshes), false);
    for (int i = 0; i < subMeshes; ++i)
    {
        const uint32_t triangle[3] = {uint32_t(3 * i), uint32_t(3 * i + 1), uint32_t(3 * i + 2)};
        mesh->SetIndices(triangle, 3, uint32_t(i), kPrimitiveTriangles);
    }
    m_Meshes.push_back(mesh);
    return mesh;
}

void CanvasTest::UpdateCanvases()
{
    UI::GetCanvasManager().UpdateRootCanvases();
}
} // namespace canvastests
