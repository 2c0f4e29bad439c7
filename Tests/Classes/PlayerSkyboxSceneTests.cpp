// The whole player on a scene whose camera clears to the sky and whose render
// settings' sky is six plain-coloured faces: each pixel of the captures shows
// the face its view ray meets, as numpy finds from the camera's matrices.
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
    const char* property;
    uint8_t r, g, b;
};
const Face kFaces[] = {{"_PosZTex", 220, 40, 40},  {"_NegZTex", 40, 200, 60},  {"_PosXTex", 40, 60, 220},
                       {"_NegXTex", 230, 210, 40}, {"_PosYTex", 210, 50, 200}, {"_NegYTex", 50, 210, 210}};

Quaternionf CameraRotation()
{
    const float yaw = kYawDegrees * 3.14159265f / 360.0f, pitch = kPitchDegrees * 3.14159265f / 360.0f;
    const float sy = std::sin(yaw), cy = std::cos(yaw), sx = std::sin(pitch), cx = std::cos(pitch);
    // (0, sy, 0, cy) times (sx, 0, 0, cx).
    return Quaternionf(cy * sx, cx * sy, -sy * sx, cy * cx);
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
    scene.objects.push_back(material);
    for (const Face& face : kFaces)
    {
        auto* texture = New<Texture2D>();
        texture->SetName(face.property);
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
        material->GetSavedProperties().m_TexEnvs[Lumaq::FastPropertyName(face.property)].m_Texture.instanceID =
            texture->GetInstanceID();
        scene.objects.push_back(texture);
    }
    auto* settings = New<RenderSettings>();
    settings->SetSkyboxMaterial(material);
    scene.objects.push_back(settings);
    return 0;
}
} // namespace

TEST(PlayerSkyboxSceneDeathTest, EachPixelShowsTheSkyFaceItsViewRayMeets)
{
    const std::string bundle = CopyOfBuiltBundle("skybox");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("skybox-frames");
    const PlayerRun run = RunPlayer("skybox", bundle, frames, 10, 5);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string arguments = std::to_string(kYawDegrees) + " " + std::to_string(kPitchDegrees);
    for (int frame : {5, 10})
    {
        int status = -1;
        const std::string compare = RunReference("skybox_reference.py", Capture(frames, frame), arguments, &status);
        EXPECT_EQ(status, 0) << "frame " << frame << "\n" << compare << run.output;
        std::printf("%s", compare.c_str());
    }
}
