#include "Runtime/Camera/Projector.h"

#include "Runtime/Allocator/AtomicPageAllocator.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/SceneManager/VorlaScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

using namespace graphicstests;

namespace
{
void NoDraw(const RenderNodeQueue&, int, ShaderChannelMask, int)
{
}

class ProjectorTest : public meshtests::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        m_Shader = NewBuiltShader("Test/Projected", 1);
        meshtests::RecordingDeviceTest::SetUp();
        if (GetRenderManagerPtr() == nullptr)
        {
            RenderManager::InitializeClass();
            m_OwnRenderManager = true;
        }
        m_Material = NewMaterial(m_Shader);
        m_CameraObject = NewActiveGameObject("camera");
        m_Camera = AddNew<Camera>(*m_CameraObject);
        GetRenderManager().SetCurrentCameraAndStackState(m_Camera, nullptr);
        m_ProjectorObject = NewActiveGameObject("projector");
        m_Projector = AddNew<Projector>(*m_ProjectorObject);
        m_Projector->m_NearClipPlane = 0.5f;
        m_Projector->m_FarClipPlane = 10.0f;
        m_Projector->m_Material = m_Material;
    }
    void TearDown() override
    {
        m_Queue.Cleanup();
        GetRenderManager().SetCurrentCameraAndStackState(nullptr, nullptr);
        DestroyGameObject(m_ProjectorObject);
        DestroyGameObject(m_CameraObject);
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        DestroySingleObject(m_Shader);
        if (m_OwnRenderManager)
            RenderManager::CleanupClass();
        meshtests::RecordingDeviceTest::TearDown();
    }

    Material* NewMaterial(Shader* shader)
    {
        Material* material = NewPlayerTestObject<Material>();
        material->Reset();
        material->SetShader(shader);
        m_Materials.push_back(material);
        return material;
    }

    // Renderer nodes at the centres on the layers, each with the materials.
    void Nodes(const std::vector<Vector3f>& centres, const std::vector<uint32_t>& layers,
               const std::vector<Material*>& materials = {}, uint16_t subMeshCount = 0)
    {
        m_Queue.GetNodes().resize_uninitialized(centres.size() + 1);
        for (size_t i = 0; i < centres.size(); ++i)
        {
            RenderNode& node = m_Queue.GetNode(int(i));
            std::memset(static_cast<void*>(&node), 0, sizeof(node));
            node.worldMatrix.SetTranslate(centres[i]);
            node.worldAABB = AABB(centres[i], Vector3f(0.5f, 0.5f, 0.5f));
            node.layer = layers[i];
            node.staticBatchInfo = {0, subMeshCount};
            node.executeCallback = &NoDraw;
            node.materialCount = int(materials.size());
            node.materials = static_cast<RenderNodeMaterial*>(
                AllocateFromPages(m_Thread, sizeof(RenderNodeMaterial) * (materials.size() + 1)));
            for (size_t k = 0; k < materials.size(); ++k)
                node.materials[k] = {materials[k]->AcquireSharedMaterialData(), -1};
        }
        m_Queue.SetPreparedCount(int(centres.size()));
    }

    bool Prepare()
    {
        const int index = m_Queue.GetPreparedCount();
        if (!Projector::PrepareRenderNode(m_Projector->GetInstanceID(), index, *m_Projector, m_Queue, m_Thread))
            return false;
        m_Queue.SetProjectorNodeCount(1);
        return true;
    }
    const ProjectorNodeData& Data() const
    {
        return *static_cast<const ProjectorNodeData*>(m_Queue.GetNode(m_Queue.GetPreparedCount()).rendererData);
    }

    RenderNodeQueue m_Queue{kMemTempAlloc};
    PerThreadPageAllocator m_Thread{m_Queue.GetPageAllocator()};
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    std::vector<Material*> m_Materials;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    GameObject* m_ProjectorObject = nullptr;
    Projector* m_Projector = nullptr;
    bool m_OwnRenderManager = false;
};
} // namespace

TEST_F(ProjectorTest, EnablingPutsTheProjectorInTheRenderManagersMap)
{
    EXPECT_EQ(GetRenderManager().GetProjectors().count_one(m_Projector->GetInstanceID()), 1u);
    m_Projector->SetEnabled(false);
    EXPECT_EQ(GetRenderManager().GetProjectors().count_one(m_Projector->GetInstanceID()), 0u);
}

TEST_F(ProjectorTest, ALayerTheCameraCullsGivesNoNode)
{
    Nodes({Vector3f(0, 0, 5)}, {0});
    m_ProjectorObject->SetLayer(5);
    m_Camera->SetCullingMask(~(1u << 5));
    EXPECT_FALSE(Prepare());
    m_Camera->SetCullingMask(1u << 5);
    ASSERT_TRUE(Prepare());
    const RenderNode& node = m_Queue.GetNode(1);
    EXPECT_EQ(node.auxWord0, 1u);
    EXPECT_EQ(node.layer, uint32_t(m_Projector->GetInstanceID()));
    EXPECT_EQ(Data().touchedCount, 1u);
    // Without a material there is no node either.
    m_Projector->m_Material = PPtr<Material>();
    EXPECT_FALSE(Prepare());
}

// The camera's scene must share a bit with the projector's, and a camera
// that replaces shaders gets no projector node.
TEST_F(ProjectorTest, TheCamerasSceneAndReplacementShaderGateTheNode)
{
    Nodes({Vector3f(0, 0, 5)}, {0});
    Transform& root = *m_ProjectorObject->QueryComponent<Transform>();
    VorlaScene projectorScene(9001, kMemTempAlloc, "Assets/Projector.vorla", "", VorlaGUID(), 7, false);
    projectorScene.SetSceneCullingMask(0x30);
    VorlaScene::RemoveRootFromScene(root, false);
    VorlaScene::AddRootToScene(projectorScene, root);
    VorlaScene cameraScene(9002, kMemTempAlloc, "Assets/Camera.vorla", "", VorlaGUID(), 8, false);
    m_Camera->SetScene(&cameraScene);
    cameraScene.SetSceneCullingMask(0x0C);
    EXPECT_FALSE(Prepare());
    cameraScene.SetSceneCullingMask(0x14);
    EXPECT_TRUE(Prepare());
    m_Camera->SetScene(nullptr);
    VorlaScene::RemoveRootFromScene(root, false);
    m_Camera->SetReplacementShader(m_Shader, core::string());
    EXPECT_FALSE(Prepare());
    m_Camera->SetReplacementShader(nullptr, core::string());
    EXPECT_TRUE(Prepare());
}

TEST_F(ProjectorTest, TouchesTheNodesInsideItsFrustumExceptIgnoredLayers)
{
    // In front on layer 0 and 3, far to the side, behind, past the far plane.
    Nodes({Vector3f(0, 0, 5), Vector3f(0.5f, 0, 4), Vector3f(20, 0, 5), Vector3f(0, 0, -5), Vector3f(0, 0, 30)},
          {0, 3, 0, 0, 0});
    m_Projector->m_IgnoreLayers = 1u << 3;
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(Data().touchedCount, 1u);
    EXPECT_EQ(Data().touched[0], 0u);
    m_Projector->m_IgnoreLayers = 0;
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(Data().touchedCount, 2u);
    EXPECT_EQ(Data().touched[1], 1u);
    // Only ignored objects in the frustum: no node.
    m_Projector->m_IgnoreLayers = 1u << 0 | 1u << 3;
    EXPECT_FALSE(Prepare());
}

TEST_F(ProjectorTest, MatricesEqualTheReferenceProducts)
{
    struct Case
    {
        Vector3f position;
        float yaw, fov, aspect, nearPlane, farPlane;
        bool orthographic;
        float size;
    };
    const Case cases[] = {
        {Vector3f(1, 2, 3), 30, 60, 1.5f, 0.5f, 10, false, 2},
        {Vector3f(-2, 0, 1), -75, 35, 0.75f, 0.1f, 40, true, 3},
    };
    for (const Case& c : cases)
    {
        Transform& transform = *m_ProjectorObject->QueryComponent<Transform>();
        transform.SetPosition(c.position);
        const float half = c.yaw * 3.14159265f / 360.0f;
        transform.SetRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
        m_Projector->m_FieldOfView = c.fov;
        m_Projector->m_AspectRatio = c.aspect;
        m_Projector->m_NearClipPlane = c.nearPlane;
        m_Projector->m_FarClipPlane = c.farPlane;
        m_Projector->m_Orthographic = c.orthographic;
        m_Projector->m_OrthographicSize = c.size;
        ProjectorRenderSettings settings;
        m_Projector->SetupProjectorSettings(m_Material, settings);
        EXPECT_EQ(settings.passCount, 1);

        char command[512];
        std::snprintf(command, sizeof(command), "%s %s/Tests/Runtime/Camera/projector_matrices_reference.py %g %g %g %g %g %g %g %g %d %g",
                      VORLA_NUMPY_PYTHON, VORLA_SOURCE_DIR, c.position.x, c.position.y, c.position.z, c.yaw, c.fov,
                      c.aspect, c.nearPlane, c.farPlane, c.orthographic ? 1 : 0, c.size);
        FILE* pipe = popen(command, "r");
        ASSERT_NE(pipe, nullptr);
        std::string text;
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            text += buffer;
        ASSERT_EQ(pclose(pipe), 0) << command;
        std::istringstream values(text);
        const Matrix4x4f* ours[] = {&settings.projectorMatrix, &settings.distanceMatrix, &settings.clipMatrix,
                                    &settings.frustumMatrix};
        for (int m = 0; m < 4; ++m)
            for (int i = 0; i < 16; ++i)
            {
                float expected = 0;
                values >> expected;
                EXPECT_NEAR(ours[m]->GetPtr()[i], expected, 1e-5f * std::max(1.0f, std::fabs(expected)))
                    << "matrix " << m << " element " << i;
            }
    }
}

TEST_F(ProjectorTest, StoredFormIsTheFieldListOfAnIndependentWriterBothWays)
{
    const std::string stored =
        RunCommand("python3 " VORLA_SOURCE_DIR "/Tests/Runtime/Camera/write_probe_components.py projector");
    const std::vector<uint8_t> bytes(stored.begin(), stored.end());
    ASSERT_EQ(56u, bytes.size());
    Projector* projector = NewPlayerTestObject<Projector>();
    projector->Reset();
    EXPECT_EQ(56u, ReadValue(*projector, bytes));
    EXPECT_EQ(projector->m_NearClipPlane, 0.25f);
    EXPECT_EQ(projector->m_FarClipPlane, 40.0f);
    EXPECT_EQ(projector->m_FieldOfView, 35.0f);
    EXPECT_EQ(projector->m_AspectRatio, 1.5f);
    EXPECT_TRUE(projector->m_Orthographic);
    EXPECT_EQ(projector->m_OrthographicSize, 3.0f);
    EXPECT_EQ(projector->m_Material.GetInstanceID(), 7001);
    EXPECT_EQ(projector->m_IgnoreLayers, 0x8008u);
    EXPECT_EQ(bytes, WriteValue(*projector));
    DestroySingleObject(projector);
}
