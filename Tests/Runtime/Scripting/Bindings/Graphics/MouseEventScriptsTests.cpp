/*
 * Checks which objects the per-frame mouse pass treats as hovered and pressed, and which messages
 * it sends them. Ray casts are answered by stubs, so a test chooses the object under the pointer
 * by instance id. The first fixture sets the mouse state directly and reads the static hit arrays
 * after a pass; the second builds on it, feeds finger events through the input step and compares
 * the ordered messages that recorder components write down. Hit arrays and input state outlive a
 * single test, so the fixtures reset them.
 */
#include "Scripts/Engine/MouseEventScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Tests/Support/RaycastStub.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Tests/Runtime/Input/LoadedInputManager.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
constexpr int kLeftMouseButton = 323;
// Index into the hit arrays; what the stubbed Raycast hits shows up in this slot.
constexpr int k3D = 1;

template<class T>
T* NativeOf(void* wrapper)
{
    // Nothing checks T against the wrapper's real native type; the caller has to name the right
    // one.
    return static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(static_cast<ScriptingObjectPtr>(wrapper)));
}

// Hits whatever game object it is set to.
struct PointedRaycast : RaycastStub
{
    bool Raycast(const Ray&, float, int, QueryTriggerInteraction, RaycastHit&) override
    {
        ++casts;
        // The target is kept as an id and looked up at each cast, and id 0 is a miss. The result
        // follows the id, not the lookup.
        hitObject = static_cast<GameObject*>(Object::IDToPointer(hit));
        return hit != 0;
    }
    int32_t hit = 0;
    int casts = 0;
};

class MouseEventsTest : public BatchDeleteTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, around everything added here.
        BatchDeleteTest::SetUp();
        GraphicsSettings::InitializeClass();
        SetRaycastInterface(&m_Raycast);
        // Start from no hits and nothing pressed.
        SendMouseEventsStatics& s = MouseEvents();
        // The arrays are static, so a hit left by an earlier test would otherwise look like an
        // object the mouse is still over or still pressing.
        for (DravikArray* hits : {s.lastHits, s.downHits, s.currentHits})
            for (uint32_t i = 0; i < dravik_array_length(hits); ++i)
                *Hit(hits, int(i)) = HitInfoScript{};
        s.mouseUsed = false;
    }
    void TearDown() override
    {
        // The stub is a member of the fixture, so the global pointer to it has to go before the
        // fixture does.
        SetRaycastInterface(nullptr);
        // Ids are kept instead of pointers because a test may destroy an object itself; its lookup
        // then gives null and it is skipped.
        for (int32_t id : m_Objects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(static_cast<GameObject*>(go));
        m_Objects.clear();
        // Applies pending camera changes now, so the next test does not start with cameras from
        // this one.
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
        // Registering the id here is what gets the object destroyed in TearDown.
        m_Objects.push_back(NativeOf<GameObject>(go)->GetInstanceID());
        return go;
    }
    // Returns a camera the mouse pass can use at once. In these tests clear flags 1 stand for the
    // skybox camera and 3 for the depth-only one.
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
        // Sets all 32 bits, so no layer is masked out of mouse events. The state is cast to
        // non-const to write the mask directly.
        const_cast<Camera::CopiableState&>(native.GetState()).eventMask = 0xFFFFFFFFu;
        // Brings the new camera into the render manager's list before the first pass.
        GetRenderManager().AddRemoveCamerasDelayed();
        return camera;
    }
    void PointAt(GameObjectScript* go) { m_Raycast.hit = go != nullptr ? NativeOf<GameObject>(go)->GetInstanceID() : 0; }
    // Runs one frame with the mouse at (1, 1), inside the camera's 64 x 64 rectangle. The input
    // frame is closed only after the pass, which still has to read this frame's button state.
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

    // Shared by all cameras of a test, which point at it through handles. A further MakeCamera
    // call resets it to the same size, so earlier cameras keep a valid rectangle.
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

    // The button stays held, so moving onto b is no new press: the pressed slot keeps a while the
    // hovered one changes.
    PointAt(b);
    Frame(true);
    EXPECT_EQ(a, Down());
    EXPECT_EQ(b, Last());

    // Releasing empties only the pressed slot; the pointer is still over b.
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

    // The used mark lasts for one pass: with the same object under the pointer, the next frame
    // finds it again.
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
    // The hovered object was written into lastHits by hand, so there is something to exit although
    // no frame has run with a camera.
    NativeOf<Camera>(camera)->SetEnabled(false);
    GetRenderManager().AddRemoveCamerasDelayed();
    // Counts every enabled camera, so one left over from elsewhere would stop the test here.
    ASSERT_EQ(0, CameraAllCamerasCount());
    Frame(false);
    EXPECT_EQ(0, m_Raycast.casts);
    EXPECT_EQ(nullptr, Last());
}

namespace
{
// Script components that write down every mouse message their game object
// receives, as "object:message".
std::vector<std::string> s_Messages;
// Maps a recorder component's address to its object's name. It is cleared in SetUp, so an address
// used again cannot bring back an old name.
std::vector<std::pair<const void*, std::string>> s_RecorderNames;

// Adds no data to the base; it exists to give the recorder class a type and an instance size.
struct MouseRecorderScript
{
    MonoBehaviourScript base;
};

// Instantiated once per message, so each function knows its message without an argument. A
// component that is not in s_RecorderNames writes nothing.
template<const char* const* Message>
void Record(MouseRecorderScript* self)
{
    for (const auto& [recorder, name] : s_RecorderNames)
        if (recorder == self)
            s_Messages.push_back(name + ":" + *Message);
}

// A string literal cannot be a template argument, but the address of a static variable can, so
// each message gets a variable for Record to point at.
const char* const kDown = kMouseDownMessage;
const char* const kDrag = kMouseDragMessage;
const char* const kUpAsButton = kMouseUpAsButtonMessage;
const char* const kUp = kMouseUpMessage;
const char* const kOver = kMouseOverMessage;
const char* const kEnter = kMouseEnterMessage;
const char* const kExit = kMouseExitMessage;

// The method name and the text Record writes come from the same constant in each row, so a
// recorded message names the method that was really called.
const DravikMethodDefinition kRecorderMethods[] = {
    {kMouseDownMessage, "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&Record<&kDown>>},
    {kMouseDragMessage, "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&Record<&kDrag>>},
    {kMouseUpAsButtonMessage, "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&Record<&kUpAsButton>>},
    {kMouseUpMessage, "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&Record<&kUp>>},
    {kMouseOverMessage, "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&Record<&kOver>>},
    {kMouseEnterMessage, "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&Record<&kEnter>>},
    {kMouseExitMessage, "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&Record<&kExit>>},
};
const DravikClassDefinition kRecorderClasses[] = {
    {"MouseTests", "MouseRecorder", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(MouseRecorderScript), {}, kRecorderMethods},
};

DravikObject* RecorderType()
{
    // The static makes registration happen once per process, however many listeners ask for the
    // type.
    static const bool registered = dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kRecorderClasses);
    (void)registered;
    return dravik_class_get_type_object(dravik_class_from_name(dravik_image_loaded("ScriptingTests.dll"), "MouseTests", "MouseRecorder"));
}

// Answers each camera's cast in turn from a list: one entry per camera.
struct PerCameraRaycast : RaycastStub
{
    bool Raycast(const Ray&, float, int, QueryTriggerInteraction, RaycastHit&) override
    {
        // Casts beyond the end of the list miss, but still advance next, which thus counts all
        // casts since Pass last reset it.
        const int32_t hit = next < hits.size() ? hits[next] : 0;
        ++next;
        hitObject = static_cast<GameObject*>(Object::IDToPointer(hit));
        return hit != 0;
    }
    std::vector<int32_t> hits;
    size_t next = 0;
};

// Only its address is used, to identify the view the finger belongs to.
const char kView = 0;

// A finger in a 500 x 1000 point view on a 1000 x 2000 pixel screen, near
// the bottom-left corner, inside the cameras' 64 x 64 pixel rectangle.
PlatformTouch Finger(int phase, double timestamp)
{
    PlatformTouch t{};
    // A constant identity makes successive calls describe one finger going through its phases.
    t.identity = reinterpret_cast<const void*>(uintptr_t(0x3000));
    t.view = &kView;
    t.phase = phase;
    t.timestamp = timestamp;
    t.tapCount = 1;
    // Touch y runs downwards: 990 of 1000 is 10 points above the bottom. At 2 pixels per point
    // that is pixel (20, 20), inside the 64 x 64 rectangle.
    t.inOwnView.location = Vector2f(10, 990);
    t.inOwnView.previousLocation = t.inOwnView.location;
    t.inOwnView.boundsSize = Vector2f(500.0f, 1000.0f);
    t.inMainView = t.inOwnView;
    return t;
}

class MouseMessagesTest : public MouseEventsTest
{
protected:
    void SetUp() override
    {
        MouseEventsTest::SetUp();
        // Has to follow the base SetUp, which installs its own stub.
        SetRaycastInterface(&m_PerCamera);
        // Twice the bounds that Finger reports, which gives the scale of 2 pixels per point.
        g_ViewInfo.width = 1000;
        g_ViewInfo.height = 2000;
        // Touch state is global, so it is initialised and stepped both here and in TearDown to
        // keep a finger from carrying over between tests.
        InputInit();
        InputProcess();
        InputProcess();
        s_Messages.clear();
        s_RecorderNames.clear();
    }
    void TearDown() override
    {
        InputInit();
        InputProcess();
        InputProcess();
        MouseEventsTest::TearDown();
    }
    GameObjectScript* MakeListener(const char* name)
    {
        GameObjectScript* go = MakeGameObject(name);
        DravikObject* recorder = reinterpret_cast<DravikObject*>(AddComponent(go, RecorderType()));
        // The pairing must exist before the first pass, or the component's messages would be
        // dropped.
        s_RecorderNames.push_back({recorder, name});
        return go;
    }
    // Null gives 0, which the raycast stubs treat as a miss.
    int32_t IDOf(GameObjectScript* go) { return go != nullptr ? NativeOf<GameObject>(go)->GetInstanceID() : 0; }
    // One frame: the finger's event (if any), the input step that turns
    // touches into the mouse, then the mouse pass; the messages it sent.
    std::vector<std::string> Pass(std::vector<int32_t> hits, const PlatformTouch* finger = nullptr)
    {
        if (finger != nullptr)
        {
            const void* all[] = {finger->identity};
            iphone::OnProcessTouchEvents(finger, 1, all, 1);
        }
        InputProcess();
        m_PerCamera.hits = std::move(hits);
        m_PerCamera.next = 0;
        // Cleared right before the mouse pass, so the result holds this pass's messages alone.
        s_Messages.clear();
        SendMouseEventsDoSendMouseEvents(0);
        m_Input.Get().InputEndFrame();
        return s_Messages;
    }
    PerCameraRaycast m_PerCamera;
};
} // namespace

// The finger presses on a and lifts over b: a gets its release but no
// release-as-button, b is entered and hovered; a press and release on one
// object is a button release.
TEST_F(MouseMessagesTest, APressOnOneObjectReleasedOverAnotherIsNoButtonRelease)
{
    MakeCamera(1);
    GameObjectScript* a = MakeListener("a");
    GameObjectScript* b = MakeListener("b");
    const PlatformTouch began = Finger(kTouchBegan, 1.0), moved = Finger(kTouchMoved, 1.1), ended = Finger(kTouchEnded, 1.2);
    typedef std::vector<std::string> Messages;
    // The press is handled before the hover, so OnMouseDown comes ahead of OnMouseEnter even on an
    // object the mouse was not over before.
    EXPECT_EQ((Messages{"a:OnMouseDown", "a:OnMouseEnter", "a:OnMouseOver"}), Pass({IDOf(a)}, &began));
    EXPECT_EQ((Messages{"a:OnMouseDrag", "a:OnMouseExit", "b:OnMouseEnter", "b:OnMouseOver"}), Pass({IDOf(b)}, &moved));
    // The release still goes to a, the pressed object, but without OnMouseUpAsButton because b is
    // under the finger.
    EXPECT_EQ((Messages{"a:OnMouseUp", "b:OnMouseOver"}), Pass({IDOf(b)}, &ended));

    const PlatformTouch again = Finger(kTouchBegan, 2.0), lifted = Finger(kTouchEnded, 2.1);
    // b is still hovered from the pass before, so no second OnMouseEnter is sent.
    EXPECT_EQ((Messages{"b:OnMouseDown", "b:OnMouseOver"}), Pass({IDOf(b)}, &again));
    EXPECT_EQ((Messages{"b:OnMouseUpAsButton", "b:OnMouseUp", "b:OnMouseOver"}), Pass({IDOf(b)}, &lifted));
}

// Something else used the mouse: that pass casts nothing and leaves the
// hovered object; a later skybox camera that hits nothing hides what the
// earlier one hit, a depth-only one does not; with no camera only exits go.
TEST_F(MouseMessagesTest, UsedMouseLaterOpaqueCamerasAndNoCamerasSendExits)
{
    typedef std::vector<std::string> Messages;
    CameraScript* first = MakeCamera(1);
    GameObjectScript* a = MakeListener("a");
    EXPECT_EQ((Messages{"a:OnMouseEnter", "a:OnMouseOver"}), Pass({IDOf(a)}));
    SendMouseEventsSetMouseMoved();
    // The list offers a hit on a, but it is never asked for; the zero cast count below confirms
    // it.
    EXPECT_EQ((Messages{"a:OnMouseExit"}), Pass({IDOf(a)}));
    EXPECT_EQ(0u, m_PerCamera.next);
    EXPECT_EQ((Messages{"a:OnMouseEnter", "a:OnMouseOver"}), Pass({IDOf(a)}));

    CameraScript* second = MakeCamera(1);
    // The higher depth puts the second camera after the first, so in the lists below entry 0
    // answers the first camera and entry 1 the second.
    NativeOf<Camera>(second)->SetDepth(NativeOf<Camera>(first)->GetDepth() + 1);
    GetRenderManager().AddRemoveCamerasDelayed();
    // The first camera hits a, then the second one misses with clear flags 1 and wipes that hit.
    EXPECT_EQ((Messages{"a:OnMouseExit"}), Pass({IDOf(a), 0}));
    NativeOf<Camera>(second)->SetClearFlags(3);
    EXPECT_EQ((Messages{"a:OnMouseEnter", "a:OnMouseOver"}), Pass({IDOf(a), 0}));

    NativeOf<Camera>(first)->SetEnabled(false);
    NativeOf<Camera>(second)->SetEnabled(false);
    GetRenderManager().AddRemoveCamerasDelayed();
    EXPECT_EQ((Messages{"a:OnMouseExit"}), Pass({}));
    // The exit emptied the hovered slot, so it is not sent again.
    EXPECT_EQ((Messages{}), Pass({}));
}

// What is pressed and what is under the finger, each possibly nothing or
// gone: a press on nothing presses nothing; the pressed object keeps its drag
// and release away from every object; a destroyed one gets neither.
TEST_F(MouseMessagesTest, PressesOnNothingAndReleasesOverNothing)
{
    typedef std::vector<std::string> Messages;
    MakeCamera(1);
    GameObjectScript* a = MakeListener("a");
    GameObjectScript* b = MakeListener("b");
    enum Under { kNothing, kA, kB };
    struct Step
    {
        int phase;
        Under under;
        // Destroys b before the step's pass, while b is both pressed and hovered.
        bool destroyB;
        Messages expected;
    };
    // The steps build on each other: each one starts from the pressed and hovered objects left by
    // the one before. Step 0 presses nothing, so steps 1 and 2 bring a neither drag nor release.
    // Step 8 destroys b, which then gets no drag or exit, and no release in step 9.
    const Step steps[] = {
        {kTouchBegan, kNothing, false, {}},
        {kTouchMoved, kA, false, {"a:OnMouseEnter", "a:OnMouseOver"}},
        {kTouchEnded, kA, false, {"a:OnMouseOver"}},
        {kTouchBegan, kA, false, {"a:OnMouseDown", "a:OnMouseOver"}},
        {kTouchMoved, kNothing, false, {"a:OnMouseDrag", "a:OnMouseExit"}},
        {kTouchMoved, kNothing, false, {"a:OnMouseDrag"}},
        {kTouchEnded, kNothing, false, {"a:OnMouseUp"}},
        {kTouchBegan, kB, false, {"b:OnMouseDown", "b:OnMouseEnter", "b:OnMouseOver"}},
        {kTouchMoved, kNothing, true, {}},
        {kTouchEnded, kA, false, {"a:OnMouseEnter", "a:OnMouseOver"}},
        {kTouchBegan, kNothing, false, {"a:OnMouseExit"}},
        {kTouchEnded, kNothing, false, {}},
    };
    double time = 1.0;
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const Step& step = steps[i];
        if (step.destroyB)
            DestroyObjectHighLevel(NativeOf<GameObject>(b));
        // IDOf(b) is evaluated only for kB, which no step uses once b is destroyed.
        const int32_t hit = step.under == kA ? IDOf(a) : step.under == kB ? IDOf(b) : 0;
        // Timestamps rise by 0.1 per step, from 1.1 on, so events arrive in time order.
        const PlatformTouch finger = Finger(step.phase, time += 0.1);
        EXPECT_EQ(step.expected, Pass({hit}, &finger)) << "step " << i;
    }
}
