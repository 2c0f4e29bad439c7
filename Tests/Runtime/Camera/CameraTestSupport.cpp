/*
 * Installs a hook that registers the camera layer's classes together with the player test classes,
 * and builds and destroys the cameras that CameraTest hands out. NewCamera puts a camera on a game
 * object of its own and lists that object; TearDown destroys whatever is still listed, and Destroy
 * takes one object out early. Both strip the components from an object before deleting it, and the
 * job queue lives from SetUp to the end of TearDown.
 */
#include "Tests/Runtime/Camera/CameraTestSupport.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>

namespace
{
void RegisterCameraTestClasses()
{
    RegisterClass_Shader();
    RegisterClass_ScriptMapper();
    RegisterClass_GraphicsSettings();
    RegisterClass_Camera();
    RegisterClass_Light();
}

struct InstallRegistration
{
    // Runs during static initialisation, so the pointer is set before a test body can reach
    // EnsurePlayerObjectClasses.
    InstallRegistration() { g_RegisterMorePlayerTestClasses = &RegisterCameraTestClasses; }
} s_InstallRegistration;
} // namespace

void EnsureCameraClasses()
{
    EnsurePlayerObjectClasses();
}

void CameraTest::SetUp()
{
    EnsureCameraClasses();
    CreateJobQueue("Camera Jobs", "Camera Worker", m_Workers);
}

void CameraTest::TearDown()
{
    for (GameObject* gameObject : m_GameObjects)
    {
        while (gameObject->GetComponentCount() > 0)
        {
            Vorla::Component* component = gameObject->GetComponentPtrAtIndex(0);
            // As the high-level destruction does: components leave their managers first.
            component->Deactivate(kDeactivateToDestroyComponent);
            // Erased before it is destroyed, so the game object never holds a deleted component;
            // the next one moves to index 0, which the loop reads again.
            gameObject->GetComponentContainerInternal().erase(gameObject->GetComponentContainerInternal().begin());
            DestroySingleObject(component);
        }
        DestroySingleObject(gameObject);
    }
    m_GameObjects.clear();
    DestroyJobQueue();
}

Camera* CameraTest::NewCamera(const char* name, const Vector3f& position, bool active)
{
    GameObject* gameObject = NewPlayerTestGameObject(name);
    gameObject->QueryComponent<Transform>()->SetPosition(position);
    m_GameObjects.push_back(gameObject);
    Camera* camera = NewPlayerTestObject<Camera>();
    camera->Reset();
    gameObject->AddComponentInternal(camera);
    if (active)
        gameObject->Activate();
    return camera;
}

void CameraTest::Destroy(Camera* camera)
{
    GameObject* gameObject = camera->GetGameObjectPtr();
    auto found = std::find(m_GameObjects.begin(), m_GameObjects.end(), gameObject);
    // Without this, TearDown would destroy the same object a second time.
    if (found != m_GameObjects.end())
        m_GameObjects.erase(found);
    while (gameObject->GetComponentCount() > 0)
    {
        Vorla::Component* component = gameObject->GetComponentPtrAtIndex(0);
        component->Deactivate(kDeactivateToDestroyComponent);
        gameObject->GetComponentContainerInternal().erase(gameObject->GetComponentContainerInternal().begin());
        DestroySingleObject(component);
    }
    DestroySingleObject(gameObject);
}

void CameraRecordingDevice::Start()
{
    ShaderPassContextInitialize();
    meshtests::RecordingDeviceTest::SetUp();
}
