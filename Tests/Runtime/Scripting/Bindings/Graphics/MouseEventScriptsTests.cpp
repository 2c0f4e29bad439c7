#include "Scripts/Engine/MouseEventScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Tests/Runtime/Input/LoadedInputManager.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
constexpr int kLeftMouseButton = 323;
constexpr int k3D = 1;

template<class T>
T* NativeOf(void* wrapper)
{
    return static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(static_cast<ScriptingObjectPtr>(wrapper)));
}

// Hits whatever game object it is set to.
struct PointedRaycast : IRaycast
{
    int32_t Raycast(const Ray&, float, uint32_t) override
    {
        ++casts;
        return hit;
    }
    int32_t hit = 0;
    int casts = 0;
};

class MouseEventsTest : public BatchDeleteTest
{
protected:
    void SetUp() override
    {
        BatchDeleteTest::SetUp();
        GraphicsSettings::InitializeClass();
        SetRaycastInterface(&m_Raycast);
        // Start from no hits and nothing pressed.
        SendMouseEventsStatics& s = MouseEvents();
        for (DravikArray* hits : {s.lastHits, s.downHits, s.currentHits})
            for (uint32_t i = 0; i < dravik_array_length(hits); ++i)
                *Hit(hits, int(i)) = HitInfoScript{};
        s.mouseUsed = false;
    }
    void TearDown() override
    {
        SetRaycastInterface(nullptr);
        for (int32_t id : m_Objects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(static_cast<GameObject*>(go));
        m_Objects.clear();
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->AddRemoveCamerasDelayed();
        BatchDeleteTest::TearDown();
    }
    static HitInfoScript* Hit(DravikArray* hits, int i)
    {
        return static_cast<HitInfoScript*>(dravik_array_addr(hits, sizeof(HitInfoScript), uint32_t(i)));
    }
    GameObjectScript* MakeGameObject(const char* name)
    {
        GameObjectScript* go = NewGameObject(dravik_string_new(name));
        m_Objects.push_back(NativeOf<GameObject>(go)->GetInstanceID());
        return go;
    }
    CameraScript* MakeCamera(int clearFlags)
    {
        auto* camera = reinterpret_cast<CameraScript*>(AddComponent(MakeGameObject("eye"), ScriptTypeOf<CameraScript>()));
        Camera& native = *NativeOf<Camera>(camera);
        native.SetClearFlags(clearFlags);
        // The camera sees a surface of its own, so its pixel rectangle has a size.
        m_Color = {};
        m_Color.width = 64;
        m_Color.height = 64;
        m_Color.colorSurface = true;
        RenderSurfaceHandle handle(&m_Color);
        native.SetTargetTextureBuffers(nullptr, 0, 1, &handle, RenderSurfaceHandle(), nullptr);
        const_cast<Camera::CopiableState&>(native.GetState()).eventMask = 0xFFFFFFFFu;
        GetRenderManager().AddRemoveCamerasDelayed();
        return camera;
    }
    void PointAt(GameObjectScript* go) { m_Raycast.hit = go != nullptr ? NativeOf<GameObject>(go)->GetInstanceID() : 0; }
    void Frame(bool held)
    {
        InputManager& input = m_Input.Get();
        input.SetMousePosition(Vector2f(1, 1));
        input.SetKeyState(kLeftMouseButton, held);
        SendMouseEventsDoSendMouseEvents(0);
        input.InputEndFrame();
    }
    GameObjectScript* Last() { return Hit(MouseEvents().lastHits, k3D)->target; }
    GameObjectScript* Down() { return Hit(MouseEvents().downHits, k3D)->target; }

    RenderSurfaceBase m_Color;
    LoadedInputManager m_Input;
    PointedRaycast m_Raycast;
    std::vector<int32_t> m_Objects;
};
} // namespace

TEST_F(MouseEventsTest, APressKeepsItsObjectUntilReleaseWhileTheHoveredOneFollowsTheMouse)
{
    MakeCamera(1);
    GameObjectScript* a = MakeGameObject("a");
    GameObjectScript* b = MakeGameObject("b");
    PointAt(a);
    Frame(true);
    EXPECT_EQ(a, Down());
    EXPECT_EQ(a, Last());
    EXPECT_GE(m_Raycast.casts, 1);

    PointAt(b);
    Frame(true);
    EXPECT_EQ(a, Down());
    EXPECT_EQ(b, Last());

    Frame(false);
    EXPECT_EQ(nullptr, Down());
    EXPECT_EQ(b, Last());
}

TEST_F(MouseEventsTest, AMovedMouseHitsNothingForAFrameAndASkyboxCameraMissingClearsTheHit)
{
    MakeCamera(1);
    GameObjectScript* a = MakeGameObject("a");
    PointAt(a);
    Frame(false);
    ASSERT_EQ(a, Last());

    // Something else used the mouse: no casts, every hit empties.
    const int casts = m_Raycast.casts;
    SendMouseEventsSetMouseMoved();
    Frame(false);
    EXPECT_EQ(casts, m_Raycast.casts);
    EXPECT_EQ(nullptr, Last());

    Frame(false);
    EXPECT_EQ(a, Last());
    PointAt(nullptr);
    Frame(false);
    EXPECT_EQ(nullptr, Last());
}

TEST_F(MouseEventsTest, WithNoCamerasOnlyExitsAreLeftToSend)
{
    GameObjectScript* a = MakeGameObject("a");
    CameraScript* camera = MakeCamera(1);
    *Hit(MouseEvents().lastHits, k3D) = HitInfoScript{a, camera};
    NativeOf<Camera>(camera)->SetEnabled(false);
    GetRenderManager().AddRemoveCamerasDelayed();
    ASSERT_EQ(0, CameraAllCamerasCount());
    Frame(false);
    EXPECT_EQ(0, m_Raycast.casts);
    EXPECT_EQ(nullptr, Last());
}
