// The whole player on scenes whose camera clears to the sky: with a sky of six
// plain-coloured faces each pixel of the captures shows the face its view ray
// meets, as numpy finds from the camera's matrices; with the gradient sky on
// the sphere and a sun, each pixel is numpy's gradient and sun disc along its ray.
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace playerscene;

namespace
{
// The camera's turn, as skybox_reference.py takes it: yaw about y, then the
// pitch about x applied first (negative looks up).
constexpr float kYawDegrees = 45.0f;
constexpr float kPitchDegrees = -25.0f;

// The face textures and their colours, in the order of skybox_reference.py's FACES.
struct Face
{
    // Both the shader property the texture is bound to and the texture's own name.
    const char* property;
    uint8_t r, g, b;
};
// No two colours are alike, so faces swapped with one another show in the captures.
const Face kFaces[] = {{"_PosZTex", 220, 40, 40},  {"_NegZTex", 40, 200, 60},  {"_PosXTex", 40, 60, 220},
                       {"_NegXTex", 230, 210, 40}, {"_PosYTex", 210, 50, 200}, {"_NegYTex", 50, 210, 210}};

Quaternionf CameraRotation()
{
    // A quaternion takes half the angle, hence 360 and not 180: 45 degrees becomes 22.5 (0.3927
    // rad) and -25 becomes -12.5 (-0.2182 rad). The result is about (-0.200, 0.374, 0.083, 0.902).
    const float yaw = kYawDegrees * 3.14159265f / 360.0f, pitch = kPitchDegrees * 3.14159265f / 360.0f;
    const float sy = std::sin(yaw), cy = std::cos(yaw), sx = std::sin(pitch), cx = std::cos(pitch);
    // (0, sy, 0, cy) times (sx, 0, 0, cx).
    return Quaternionf(cy * sx, cx * sy, -sy * sx, cy * cx);
}

// What sky_gradient_reference.py draws: the sky colours and the sun.
const ColorRGBAf kSkyColor(0.2f, 0.4f, 0.9f, 1), kHorizonColor(0.8f, 0.8f, 0.7f, 1), kGroundColor(0.3f, 0.2f, 0.1f, 1);
const ColorRGBAf kSunColor(0.9f, 0.7f, 0.4f, 1);
// Points from the scene to the sun, with a length of about 0.992, so it is normalised before use.
// The camera looks along about (0.64, 0.42, 0.64), within three degrees of it, which puts the sun
// near the middle of the frame.
const Vector3f kTowardsSun(0.6f, 0.45f, 0.65f);

int MakeScene(Scene& scene);

int MakeGradientScene(Scene& scene)
{
    Camera* camera = scene.AddCamera();
    camera->SetClearFlags(kCameraClearSkybox);
    camera->GetGameObject().QueryComponent<Transform>()->SetRotation(CameraRotation());
    Shader* shader = GetScriptMapper().FindShader(core::string("Skybox/Gradient"));
    // The shader is looked up and not made here, so it is passed to ReferToLoaded and not added to
    // scene.objects as the new objects are. Either failure ends the scene with 1.
    if (shader == nullptr || !scene.ReferToLoaded(*shader))
    {
        std::fprintf(stderr, "the built gradient sky shader is missing\n");
        return 1;
    }
    auto* material = New<Material>();
    material->SetName("Gradient sky");
    material->SetShader(shader);
    material->SetColor(Lumaq::FastPropertyName("_SkyColor"), kSkyColor);
    material->SetColor(Lumaq::FastPropertyName("_HorizonColor"), kHorizonColor);
    material->SetColor(Lumaq::FastPropertyName("_GroundColor"), kGroundColor);
    scene.objects.push_back(material);

    GameObject* sun = scene.AddPlain("Sun");
    Quaternionf rotation;
    // A directional light shines along its forward axis, away from the sun, so the direction is
    // negated.
    LookRotationToQuaternion(-Normalize(kTowardsSun), Vector3f(0, 1, 0), rotation);
    sun->QueryComponent<Transform>()->SetRotation(rotation);
    auto* light = New<Light>();
    sun->AddComponentInternal(light);
    light->SetType(kLightDirectional);
    light->SetColor(kSunColor);
    light->SetIntensity(1.0f);
    scene.objects.push_back(light);

    auto* settings = New<RenderSettings>();
    settings->SetSkyboxMaterial(material);
    scene.objects.push_back(settings);
    return 0;
}

int MakeScene(Scene& scene)
{
    Camera* camera = scene.AddCamera();
    camera->SetClearFlags(kCameraClearSkybox);
    camera->GetGameObject().QueryComponent<Transform>()->SetRotation(CameraRotation());
    Shader* shader = GetScriptMapper().FindShader(core::string("Skybox/SixFaces"));
    if (shader == nullptr || !scene.ReferToLoaded(*shader))
    {
        std::fprintf(stderr, "the built six-face sky shader is missing\n");
        return 1;
    }
    auto* material = New<Material>();
    material->SetName("Six plain faces");
    material->SetShader(shader);
    // Added before its textures are set; material is a pointer, so the loop below still fills this
    // same object.
    scene.objects.push_back(material);
    for (const Face& face : kFaces)
    {
        auto* texture = New<Texture2D>();
        texture->SetName(face.property);
        // Sixteen equal texels make 64 bytes, just what a 4 by 4 RGBA32 texture without mipmaps
        // holds. With one colour throughout, filtering inside a face cannot change it.
        constexpr int kSize = 4;
        std::vector<uint8_t> pixels;
        for (int i = 0; i < kSize * kSize; ++i)
            pixels.insert(pixels.end(), {face.r, face.g, face.b, 255});
        if (!texture->InitTexture(kSize, kSize, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D) ||
            !texture->LoadRawTextureData(pixels.data(), pixels.size()))
        {
            std::fprintf(stderr, "no face texture\n");
            return 1;
        }
        // The texture is bound by writing its instance ID into the material's saved properties
        // under the face's property name, so the texture must already exist here.
        material->GetSavedProperties().m_TexEnvs[Lumaq::FastPropertyName(face.property)].m_Texture.instanceID =
            texture->GetInstanceID();
        scene.objects.push_back(texture);
    }
    auto* settings = New<RenderSettings>();
    settings->SetSkyboxMaterial(material);
    scene.objects.push_back(settings);
    return 0;
}

void CheckSky(const char* name, SceneMaker make, const char* reference)
{
    const std::string bundle = CopyOfBuiltBundle(name);
    ASSERT_FALSE(bundle.empty());
    // Runs in a child process, so the later steps see only what it left in the bundle copy on
    // disk, and the player has to run after it.
    EXPECT_EXIT(BootAndWriteScene(bundle, make), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder((std::string(name) + "-frames").c_str());
    const PlayerRun run = RunPlayer(name, bundle, frames, 10, 5);
    ASSERT_EQ(run.status, 0) << run.output;
    // Taken from the constants CameraRotation uses, so that scene and reference agree; the script
    // gets 45.000000 -25.000000.
    const std::string arguments = std::to_string(kYawDegrees) + " " + std::to_string(kPitchDegrees);
    for (int frame : {5, 10})
    {
        // Starts at -1 so that a status that was never set fails the check.
        int status = -1;
        const std::string compare = RunReference(reference, Capture(frames, frame), arguments, &status);
        EXPECT_EQ(status, 0) << "frame " << frame << "\n" << compare << run.output;
        std::printf("%s", compare.c_str());
    }
}
} // namespace

TEST(PlayerSkyboxSceneDeathTest, EachPixelShowsTheSkyFaceItsViewRayMeets)
{
    CheckSky("skybox", MakeScene, "skybox_reference.py");
}

TEST(PlayerSkyboxSceneDeathTest, TheGradientSkyAndItsSunFollowEachPixelsViewRay)
{
    CheckSky("gradient-sky", MakeGradientScene, "sky_gradient_reference.py");
}
