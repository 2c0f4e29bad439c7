// Physics reaching scripts in the whole player. A camera with a physics
// raycaster, an event system and two drawn cubes with box colliders: the
// left cube's event trigger hides a red image on a click, the right cube's
// script component hears the mouse messages that the camera's ray test finds
// it for. Taps come from a touches file; the captures are read with PIL. And
// a box falling onto a floor tells its script component once that the
// collision began, at the fixed step numpy's integration of the fall gives.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/UI/Events/EventTrigger.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace playerscene;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// World units: the camera looks along +z from 10 in front of the cubes; with
// its 60 degree view a unit cube at x = +-1.2 sits about 85 points from the
// screen's centre.
const Vector3f kCameraPosition(0, 0, -10);
constexpr float kCubeX = 1.2f;
// Canvas units from the screen's centre, y up.
constexpr float kRedX = 0, kRedY = 800, kRedW = 400, kRedH = 200;

// "frame:message", what the right cube's component heard. Plain text: no
// managed references.
std::vector<std::string> s_Heard;
uint64_t s_Frame = 0;

template<const char* Message>
void Hear(MonoBehaviourScript*)
{
    s_Heard.push_back(std::to_string(s_Frame) + ":" + Message);
}
constexpr char kDown[] = "OnMouseDown";
constexpr char kUpAsButton[] = "OnMouseUpAsButton";

constexpr uint32_t kMessage = kDravikMethodPrivate | kDravikMethodHideBySig;
// "enter <fixed time> <height>" for each collision begun on the falling box.
std::vector<std::string> s_Entered;

void HearCollisionEnter(MonoBehaviourScript*)
{
    GameObject* box = Named("Box");
    char line[96];
    std::snprintf(line, sizeof(line), "enter %.9g %.9g", GetTimeManager().fixedClock.curTime,
                  box != nullptr ? box->QueryComponent<Transform>()->GetPosition().y : -1.0f);
    s_Entered.push_back(line);
}

const DravikMethodDefinition kListenerMethods[] = {
    {"OnMouseDown", "System.Void", "", kMessage, DravikInstanceThunkFor<&Hear<kDown>>},
    {"OnMouseUpAsButton", "System.Void", "", kMessage, DravikInstanceThunkFor<&Hear<kUpAsButton>>},
};
const DravikMethodDefinition kCollisionListenerMethods[] = {
    {"OnCollisionEnter", "System.Void", "", kMessage, DravikInstanceThunkFor<&HearCollisionEnter>},
};
const DravikClassDefinition kClasses[] = {
    {"", "MouseListener", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(MonoBehaviourScript), {}, kListenerMethods},
    {"", "CollisionListener", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(MonoBehaviourScript), {}, kCollisionListenerMethods},
};

// The test's script classes, added to a script image of the player once.
DravikClass* TestClass(const char* name)
{
    static const bool added = dravik_image_add_classes(dravik_image_loaded(BleMeter::kBleMeterAssembly), kClasses);
    return added ? dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", name) : nullptr;
}

// A unit box collider drawn as the built-in cube in the material.
GameObject* AddCube(Scene& scene, const char* name, float x, Mesh& mesh, Material& material)
{
    GameObject* cube = scene.AddPlain(name);
    cube->QueryComponent<Transform>()->SetPosition(Vector3f(x, 0, 0));
    auto* box = New<BoxCollider>();
    cube->AddComponentInternal(box);
    auto* filter = New<MeshFilter>();
    cube->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(&mesh));
    auto* renderer = New<MeshRenderer>();
    cube->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(&material), 0);
    scene.objects.insert(scene.objects.end(), {box, filter, renderer});
    return cube;
}

// Run inside a frame of the booted runtime, whose classes and scripts it needs.
int MakeScene(Scene& scene)
{
    Camera* camera = scene.AddCamera();
    GameObject& cameraObject = camera->GetGameObject();
    cameraObject.QueryComponent<Transform>()->SetPosition(kCameraPosition);
    DravikObject* raycaster = scene.AddScript(cameraObject, "PhysicsRaycaster");
    const bool events = scene.AddEventSystem();

    GameObject* canvasObject = scene.AddCanvas();
    GameObject* redObject = scene.Add("Red", canvasObject, kRedX, kRedY, kRedW, kRedH);
    GraphicScript* red = scene.AddGraphic(*redObject, "Image", {1, 0, 0, 1});

    auto* mesh = static_cast<Mesh*>(GetBuiltinResourceManager().GetResource(TypeOf<Mesh>(), "Cube.fbx"));
    Shader* unlit = GetScriptMapper().FindShader(core::string("Unlit/Color"));
    if (mesh == nullptr || unlit == nullptr || !scene.ReferToLoaded(*mesh) || !scene.ReferToLoaded(*unlit))
    {
        std::fprintf(stderr, "the built-in cube or the colour shader is missing\n");
        return 1;
    }
    Material* blue = New<Material>();
    blue->SetShader(unlit);
    blue->SetColor(Lumaq::FastPropertyName("_Color"), ColorRGBAf(0, 0, 1, 1));
    scene.objects.push_back(blue);

    GameObject* left = AddCube(scene, "Left", -kCubeX, *mesh, *blue);
    auto* trigger = reinterpret_cast<EventTriggerScript*>(scene.AddScript(*left, "EventTrigger"));
    GameObject* right = AddCube(scene, "Right", kCubeX, *mesh, *blue);
    DravikClass* listener = TestClass("MouseListener");
    DravikObject* heard = listener != nullptr ? scene.AddScript(*right, listener) : nullptr;
    if (raycaster == nullptr || !events || red == nullptr || trigger == nullptr || heard == nullptr)
    {
        std::fprintf(stderr, "scene parts missing\n");
        return 1;
    }
    EventTriggerEntryScript* click = NewEventTriggerEntry(kTriggerPointerClick);
    if (!StoreDeactivatingCall(click->callback, *redObject))
    {
        std::fprintf(stderr, "the click listener was not stored\n");
        return 1;
    }
    dravik_list_add(EventTriggerTriggers(trigger), click);
    return 0;
}

constexpr int kFrames = 40;

class ListeningController : public CountingController
{
    void preStartVorla() override
    {
        TestClass("MouseListener");
        CountingController::preStartVorla();
    }
    void BeforeFrame(uint64_t frame) override { s_Frame = frame; }
};

int RunWithTaps(const std::string& bundle, const std::string& frames)
{
    UseHeadlessClock(false);
    SetTimeSinceStartupFunction(&ClockSeconds);
    HereOptions options;
    // Points, y from the top: (x, y) is the pixel (3x, 2436 - 3y), the
    // screen's centre (187.5, 406). Between the cubes, on the left one, on
    // the right one.
    options.touchLines = "10 0 began 187 406\n"
                         "11 0 ended 187 406\n"
                         "20 0 began 103 406\n"
                         "21 0 ended 103 406\n"
                         "30 0 began 272 406\n"
                         "31 0 ended 272 406\n";
    options.frames = frames;
    options.every = 5;
    options.frame = &CountingController::Frame;
    const int status = RunPlayerHere("physics-raycast", bundle, *new ListeningController(), kFrames, options);
    std::string heard;
    for (const std::string& e : s_Heard)
        heard += (heard.empty() ? "" : ",") + e;
    std::fprintf(stderr, "status=%d heard=%s\n", status, heard.c_str());
    return status == 0 && heard == "30:OnMouseDown,31:OnMouseUpAsButton" ? 0 : 1;
}
} // namespace

TEST(PlayerPhysicsRaycastDeathTest, TapsOnCollidersReachTheEventTriggerAndTheMouseMessages)
{
    const std::string bundle = CopyOfBuiltBundle("physics-raycast");
    ASSERT_FALSE(bundle.empty());
    const std::string frames = MakeTestFolder("physics-raycast-frames");
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(RunWithTaps(bundle, frames)), ::testing::ExitedWithCode(0), "heard=30:OnMouseDown,31:OnMouseUpAsButton");
    // The taps' pixels: the cubes are drawn where the touches land.
    EXPECT_EQ(ColoursAt(Capture(frames, 15), {{3 * 103 - 562.5f, 0}, {0, 0}, {3 * 272 - 562.5f, 0}}), "blue (64, 64, 64) blue");
    EXPECT_EQ(ColoursAt(Capture(frames, 15), {{kRedX, kRedY}, {kRedX, kRedY - kRedH / 2 - 20}}), "red (64, 64, 64)")
        << "the tap between the cubes hides nothing";
    EXPECT_EQ(ColoursAt(Capture(frames, 25), {{kRedX, kRedY}}), "(64, 64, 64)") << "the tap on the left cube hid the image";
}

namespace
{
std::string& TrackFile()
{
    static std::string file;
    return file;
}

// A static floor whose top is 0 and a unit box with a body at y = 10 above it.
int MakeFallScene(Scene& scene)
{
    scene.AddCamera();
    GameObject* floor = scene.AddPlain("Floor");
    floor->QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
    auto* floorBox = New<BoxCollider>();
    floor->AddComponentInternal(floorBox);
    floorBox->SetSize(Vector3f(20, 1, 20));
    GameObject* box = scene.AddPlain("Box");
    box->QueryComponent<Transform>()->SetPosition(Vector3f(0, 10, 0));
    auto* body = New<Rigidbody>();
    box->AddComponentInternal(body);
    auto* boxCollider = New<BoxCollider>();
    box->AddComponentInternal(boxCollider);
    scene.objects.insert(scene.objects.end(), {floorBox, body, boxCollider});
    DravikClass* listener = TestClass("CollisionListener");
    if (listener == nullptr || scene.AddScript(*box, listener) == nullptr)
    {
        std::fprintf(stderr, "the listener is missing\n");
        return 1;
    }
    return 0;
}

constexpr int kFallFrames = 150;

// Each frame "frame <fixed time> <height> <contact offset>", then the entries heard.
class FallController : public CountingController
{
    void preStartVorla() override
    {
        TestClass("CollisionListener");
        CountingController::preStartVorla();
    }
    void AfterFrame(uint64_t frame) override
    {
        GameObject* box = Named("Box");
        if (box == nullptr)
            return;
        if (m_Out == nullptr)
            m_Out = std::fopen(TrackFile().c_str(), "w");
        std::fprintf(m_Out, "frame %.9g %.9g %.9g\n", GetTimeManager().fixedClock.curTime, box->QueryComponent<Transform>()->GetPosition().y,
                     GetPhysicsManager().GetDefaultContactOffset());
        if (frame < kFallFrames)
            return;
        for (const std::string& line : s_Entered)
            std::fprintf(m_Out, "%s\n", line.c_str());
        std::fclose(m_Out);
        std::exit(0);
    }
    FILE* m_Out = nullptr;
};

int RunFall(const std::string& bundle)
{
    UseHeadlessClock(false);
    SetTimeSinceStartupFunction(&ClockSeconds);
    return RunPlayerHere("physics-fall-enter", bundle, *new FallController(), kFallFrames + 5);
}
} // namespace

TEST(PlayerPhysicsRaycastDeathTest, AFallingBoxHearsOneCollisionEnterAtTheStepItMeetsTheFloor)
{
    const std::string bundle = CopyOfBuiltBundle("physics-fall-enter");
    ASSERT_FALSE(bundle.empty());
    TrackFile() = bundle + "/track.txt";
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeFallScene), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(RunFall(bundle)), ::testing::ExitedWithCode(0), "");
    int status = -1;
    const std::string compare = RunReference("physics_enter_reference.py", TrackFile(), "", &status);
    EXPECT_EQ(status, 0) << compare;
    std::printf("%s", compare.c_str());
}
