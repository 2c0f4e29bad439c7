// Bodies in the whole player: a unit box with a rigid body and a cube mesh
// at y = 10 over a static floor whose top is 0 falls by the fixed steps as
// numpy's float32 semi-implicit Euler does, then rests on the floor; the
// captures show the cube where it is.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace playerscene;

namespace
{
constexpr int kFrames = 240;

std::string& TrackFile()
{
    static std::string file;
    return file;
}

// The camera and colours physics_fall_reference.py draws with.
const Vector3f kCameraPosition(0, 5, -15);
const ColorRGBAf kCubeColour(1.0f, 0.5f, 0.25f, 1.0f);

int MakeScene(Scene& scene)
{
    scene.AddCamera()->GetGameObject().QueryComponent<Transform>()->SetPosition(kCameraPosition);
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    auto* cube = static_cast<Mesh*>(resources.GetResource(TypeOf<Mesh>(), "Cube.fbx"));
    Shader* unlit = GetScriptMapper().FindShader(core::string("Unlit/Color"));
    if (cube == nullptr || unlit == nullptr || !scene.ReferToLoaded(*cube) || !scene.ReferToLoaded(*unlit))
    {
        std::fprintf(stderr, "the built-in cube or the colour shader is missing\n");
        return 1;
    }
    Material* material = New<Material>();
    material->SetShader(unlit);
    material->SetColor(Lumaq::FastPropertyName("_Color"), kCubeColour);
    scene.objects.push_back(material);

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
    auto* filter = New<MeshFilter>();
    box->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(cube));
    auto* renderer = New<MeshRenderer>();
    box->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    scene.objects.insert(scene.objects.end(), {floorBox, body, boxCollider, filter, renderer});
    return 0;
}

// Each frame: the fixed clock's time, the box's height, the contact offset
// and the box's rotation.
class TrackingController : public CountingController
{
    void AfterFrame(uint64_t frame) override
    {
        GameObject* box = Named("Box");
        if (box == nullptr || box->QueryComponent<Rigidbody>() == nullptr)
        {
            std::fprintf(stderr, "no body\n");
            std::exit(1);
        }
        if (m_Out == nullptr)
            m_Out = std::fopen(TrackFile().c_str(), "w");
        Transform* transform = box->QueryComponent<Transform>();
        const Quaternionf q = transform->GetRotation();
        std::fprintf(m_Out, "%d %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", int(frame), GetTimeManager().fixedClock.curTime,
                     transform->GetPosition().y, GetPhysicsManager().GetDefaultContactOffset(), q.x, q.y, q.z, q.w);
        std::fflush(m_Out);
        if (frame == kFrames)
        {
            std::fclose(m_Out);
            std::exit(0);
        }
    }
    FILE* m_Out = nullptr;
};

// The run loop on the headless clock, as the other in-process scene runs,
// capturing every 30th frame.
int RunOnHeadlessClock(const std::string& bundle, const std::string& frames)
{
    UseHeadlessClock(false);
    SetTimeSinceStartupFunction(&ClockSeconds);
    HereOptions options;
    options.frames = frames;
    options.every = 30;
    options.frame = &CountingController::Frame;
    return RunPlayerHere("physics-scene", bundle, *new TrackingController(), kFrames + 5, options);
}
} // namespace

// The heights follow the Euler steps; the captures of frames 30 to 240 show
// the cube where the track puts it.
TEST(PlayerPhysicsSceneDeathTest, AFallingBoxFollowsNumpysEulerStepsThenRestsOnTheFloor)
{
    const std::string bundle = CopyOfBuiltBundle("physics-scene");
    ASSERT_FALSE(bundle.empty());
    const std::string frames = MakeTestFolder("physics-scene-frames");
    TrackFile() = bundle + "/track.txt";
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(RunOnHeadlessClock(bundle, frames)),
                ::testing::ExitedWithCode(0), "");
    int status = -1;
    const std::string compare = RunReference("physics_fall_reference.py", TrackFile(), "'" + frames + "'", &status);
    EXPECT_EQ(status, 0) << compare;
    for (const char* capture : {"frame-00030.png", "frame-00060.png", "frame-00240.png"})
        EXPECT_NE(compare.find(capture), std::string::npos) << compare;
    std::printf("%s", compare.c_str());
}
