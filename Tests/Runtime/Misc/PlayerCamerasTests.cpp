// The player on the built data folder renders its first scene's camera: over
// ten frames the camera on "Main" is listed and current, and of the scene's
// two quads the one in front of it became visible, the one behind it never.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/RecordingGfxDevice.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/VorlaScene.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/ChildChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const std::string kData = VORLA_BUILT_PLAYER_DATA;
// Collects the outcome of the checks made in the child process. A failed check does not stop the
// run; its count decides the exit code at the end.
ChildChecks Check;
std::vector<std::string> s_BecameVisible;

void RecordBecameVisible(void* receiver, int, MessageData&)
{
    // The cast relies on the callback being registered for Transform alone. A transform without a
    // game object is recorded under an empty name.
    GameObject* gameObject = static_cast<Transform*>(receiver)->GetGameObjectPtr();
    const std::string name = gameObject != nullptr ? gameObject->GetName() : "";
    // Names are kept once, however many frames report them, so the list answers whether an object
    // was ever visible, not how often.
    if (std::find(s_BecameVisible.begin(), s_BecameVisible.end(), name) == s_BecameVisible.end())
        s_BecameVisible.push_back(name);
}

void BootAndRenderTenFrames()
{
    InstallFileSystemRuntimeHooks();
    RuntimeInitialize();
    const core::string data(kData.c_str());
    // The application folder is the parent of the data folder: "/build/Data" gives "/build".
    const core::string application(kData.substr(0, kData.rfind('/')).c_str());
    Check(PlayerInitEngineNoGraphics(data, application), "stage one");
    // The engine is handed a bare pointer, so the device is static and stays valid for the rest of
    // the process. It is installed before stage two, which brings up graphics.
    static RecordingGfxDevice recording;
    SetPlayerGfxDevice(&recording);
    Check(PlayerInitEngineGraphics(false), "stage two");
    // The renderers' notice reaches every component of their object, the transform among them.
    MessageHandler::Get().RegisterMessageCallback(TypeOf<Transform>(), kBecameVisible, &RecordBecameVisible, nullptr);
    // Registration and resolving both come before the scene is loaded, so the callback is in place
    // before a renderer of that scene can send its notice.
    MessageHandler::Get().ResolveCallbacks();

    // A null result means the scene loaded; the lookups below still tolerate null, so a failed
    // load is reported through the checks and does not crash the child.
    Check(PlayerLoadFirstScene(false) == nullptr, "first scene");
    VorlaScene* scene = GetSceneManager().GetActiveScene();
    Transform* root = scene != nullptr ? scene->GetFirstRoot() : nullptr;
    Camera* camera = root != nullptr ? root->GetGameObject().QueryComponent<Camera>() : nullptr;
    Check(camera != nullptr, "a camera on Main");
    for (int frame = 0; frame < 10; ++frame)
    {
        // The rendering flag is set again before each loop pass, so that none of the ten frames
        // depends on what the previous pass left in it.
        SetNeedToPerformRendering(true);
        PlayerLoop();
    }

    RenderManager* manager = GetRenderManagerPtr();
    bool listed = false;
    // The list holds PPtr references, so entries are matched to the camera by instance ID.
    if (manager != nullptr)
        for (const PPtr<Camera>& entry : manager->GetOnscreenCameras())
            listed = listed || (camera != nullptr && entry.GetInstanceID() == camera->GetInstanceID());
    Check(listed, "the camera is an on-screen camera");
    Check(manager != nullptr && camera != nullptr && manager->GetCurrentCameraPtr() == camera, "the camera is current");
    std::string seen;
    for (const std::string& name : s_BecameVisible)
        seen += name + " ";
    // The recorded names cover all ten frames: "Left" passes if it appeared in any of them, while
    // "Right" fails if it appeared in even one.
    Check(std::find(s_BecameVisible.begin(), s_BecameVisible.end(), "Left") != s_BecameVisible.end(),
          "the quad in front became visible (seen: " + seen + ")");
    Check(std::find(s_BecameVisible.begin(), s_BecameVisible.end(), "Right") == s_BecameVisible.end(),
          "the quad behind stayed invisible (seen: " + seen + ")");
    std::exit(Check.failures == 0 ? 0 : 1);
}

TEST(PlayerCamerasDeathTest, TheFirstScenesCameraRendersTheQuadInFrontOfIt)
{
    // Booting the engine changes process-wide state and ends in std::exit, so it runs in a child
    // and leaves the other tests of this process untouched.
    EXPECT_EXIT(BootAndRenderTenFrames(), testing::ExitedWithCode(0), "");
}
} // namespace
