// The whole player on a scene of a flat box facing the camera and a
// projector with the built-in projected-colour material: the captures show
// that colour exactly where numpy finds the box's face inside the
// projector's frustum matrix's six planes.
#include "Runtime/Camera/Projector.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace playerscene;

namespace
{
// The values projector_scene_reference.py uses.
int MakeScene(Scene& scene)
{
    scene.AddCamera();
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    auto* cube = static_cast<Mesh*>(resources.GetResource(TypeOf<Mesh>(), "Cube.fbx"));
    Shader* unlit = GetScriptMapper().FindShader(core::string("Unlit/Color"));
    Shader* projected = GetScriptMapper().FindShader(core::string("Hidden/Internal-ProjectedColor"));
    if (cube == nullptr || unlit == nullptr || projected == nullptr || !scene.ReferToLoaded(*cube) ||
        !scene.ReferToLoaded(*unlit) || !scene.ReferToLoaded(*projected))
    {
        std::fprintf(stderr, "the built-in cube or the colour shaders are missing\n");
        return 1;
    }
    Material* wallMaterial = New<Material>();
    wallMaterial->SetShader(unlit);
    wallMaterial->SetColor(Lumaq::FastPropertyName("_Color"), ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    Material* projectorMaterial = New<Material>();
    projectorMaterial->SetShader(projected);
    projectorMaterial->SetColor(Lumaq::FastPropertyName("_Color"), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // What New makes is added to scene.objects by hand, here and below; the game objects from
    // AddPlain are not.
    scene.objects.insert(scene.objects.end(), {wallMaterial, projectorMaterial});

    GameObject* wall = scene.AddPlain("Wall");
    Transform* transform = wall->QueryComponent<Transform>();
    transform->SetPosition(Vector3f(0, 0, 6));
    // Scales the unit cube to a thin plate, 10 by 10 and 0.02 deep, so its face towards smaller z
    // lies at z = 5.99.
    transform->SetLocalScale(Vector3f(10, 10, 0.02f));
    auto* filter = New<MeshFilter>();
    wall->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(cube));
    auto* renderer = New<MeshRenderer>();
    wall->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(wallMaterial), 0);
    scene.objects.insert(scene.objects.end(), {filter, renderer});

    GameObject* lamp = scene.AddPlain("Projector");
    Transform* lampTransform = lamp->QueryComponent<Transform>();
    lampTransform->SetPosition(Vector3f(0.4f, -0.3f, 1.0f));
    // Half of 10 degrees in radians, about 0.0873, because a quaternion holds the sine and cosine
    // of half the angle. The projector is turned 10 degrees about y, from +z towards +x, so its
    // outline on the wall is slanted and off centre, and a mirrored or unturned projection would
    // not match.
    const float half = 10.0f * 3.14159265f / 360.0f;
    lampTransform->SetRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
    auto* projector = New<Projector>();
    lamp->AddComponentInternal(projector);
    // Along the projector's axis the wall is about 5.07 away, well between the clip planes at 0.5
    // and 20. With 30 degrees as the vertical angle, the half-width angle is atan(1.5 · tan 15°),
    // about 21.9 degrees. The lit part at the projector's height then runs from x = -0.65 to 3.51,
    // inside the wall's edges at -5 and 5, so all four sides of the outline can be seen.
    projector->m_FieldOfView = 30.0f;
    projector->m_AspectRatio = 1.5f;
    projector->m_NearClipPlane = 0.5f;
    projector->m_FarClipPlane = 20.0f;
    projector->m_Material = projectorMaterial;
    scene.objects.push_back(projector);
    return 0;
}
} // namespace

TEST(PlayerProjectorSceneDeathTest, ProjectedColourCoversTheWallInsideTheProjectorsFrustum)
{
    const char* name = "projector";
    const std::string bundle = CopyOfBuiltBundle(name);
    ASSERT_FALSE(bundle.empty());
    // The scene is written by a child process, and the player run below then loads the same bundle
    // from disk.
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("projector-frames");
    // Ten frames with a capture at every fifth, which gives the two pictures the loop reads.
    const PlayerRun run = RunPlayer(name, bundle, frames, 10, 5);
    ASSERT_EQ(run.status, 0) << run.output;
    for (int frame : {5, 10})
    {
        // Starts as a failure, so a reference run that sets no status can't pass.
        int status = -1;
        const std::string compare = RunReference("projector_scene_reference.py", Capture(frames, frame), "", &status);
        EXPECT_EQ(status, 0) << "frame " << frame << "\n" << compare << run.output;
    }
}
