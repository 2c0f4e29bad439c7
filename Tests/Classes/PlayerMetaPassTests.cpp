// The meta pass in the whole player: a "Standard" plane with a red albedo
// and an orange emission, drawn after a few frames into a 16 x 16 GI target
// at its place there, gives numpy's albedo (sRGB-stored, clamped to
// the maximum output) and linear emission inside its square and nothing
// outside; the post-processed albedo is the dilation reference's result of
// the raw one.
#include "Runtime/GI/MetaPass.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace playerscene;

namespace
{
constexpr int kSize = 16;
// Red above the maximum output: the draw clamps it.
const ColorRGBAf kAlbedo(1.0f, 0.15f, 0.1f, 1.0f);
const ColorRGBAf kEmission(0.5f, 0.25f, 0.0f, 1.0f);
// The plane's charts fill u 0.125 to 0.625 and v 0.5 to 0.75 of the system:
// texels 2 to 9 of rows 8 to 11, row 0 at v = 0.
const Vector4f kLightmapST(0.5f, 0.25f, 0.125f, 0.5f);

std::string& DumpFolder()
{
    static std::string folder;
    return folder;
}

int MakeScene(Scene& scene)
{
    scene.AddCamera();
    Shader* shader = GetScriptMapper().FindShader(core::string("Standard"));
    if (shader == nullptr || !scene.ReferToLoaded(*shader))
    {
        std::fprintf(stderr, "the built-in shader is missing\n");
        return 1;
    }
    Mesh* mesh = New<Mesh>();
    mesh->SetName("MetaPlane");
    const Vector3f positions[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    // The static lightmap UVs collapse to a point: the albedo draw must take the realtime ones.
    const float collapsed[8] = {};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUv(0, uv, 2, 4);
    mesh->SetUv(1, collapsed, 2, 4);
    mesh->SetUv(2, uv, 2, 4);
    const uint32_t indices[6] = {0, 2, 1, 0, 3, 2};
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    Material* material = New<Material>();
    material->SetShader(shader);
    material->SetColor(Lumaq::FastPropertyName("_Color"), kAlbedo);
    material->SetColor(Lumaq::FastPropertyName("_EmissionColor"), kEmission);
    material->SetLightmapFlags(1);
    scene.objects.insert(scene.objects.end(), {mesh, material});

    GameObject* plane = scene.AddPlain("Plane");
    plane->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 4));
    auto* filter = New<MeshFilter>();
    plane->AddComponentInternal(filter);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    auto* renderer = New<MeshRenderer>();
    plane->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    scene.objects.insert(scene.objects.end(), {filter, renderer});
    return 0;
}

bool Dump(const char* name, const void* data, size_t bytes)
{
    std::ofstream out(DumpFolder() + "/" + name, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(bytes));
    return bool(out);
}

class MetaPassController : public CountingController
{
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 3)
            return;
        MeshRenderer* renderer = ObjectNamed<MeshRenderer>("Plane");
        if (renderer == nullptr)
        {
            std::fprintf(stderr, "no plane\n");
            std::exit(1);
        }
        dynamic_array<AlbedoRendererObject> objects(kMemTempAlloc);
        objects.push_back({renderer->GetInstanceID(), kLightmapST, Vector2f(1, 1), Vector2f(0, 0)});
        ColorRGBA32 raw[kSize * kSize], post[kSize * kSize / 4];
        Geo::GeoFp16Texture::Pixel emission[kSize * kSize];
        const bool ok = RenderAlbedoAndEmissive(kSize, kSize, objects, raw, 1, 1, kGIRenderAlbedo, false, nullptr) &&
                        RenderAlbedoAndEmissive(kSize, kSize, objects, post, 1, 1, kGIRenderAlbedo, true, nullptr) &&
                        RenderEmissive(kSize, kSize, objects, emission, 1, 1, kGIRenderRealtimeEmissive, false, nullptr);
        std::exit(ok && Dump("albedo.raw", raw, sizeof(raw)) && Dump("albedo-post.raw", post, sizeof(post)) &&
                          Dump("emission.raw", emission, sizeof(emission))
                      ? 0
                      : 1);
    }
};
} // namespace

TEST(PlayerMetaPassDeathTest, RedPlaneGivesNumpysAlbedoAndEmissionInItsCharts)
{
    const std::string bundle = CopyOfBuiltBundle("meta-pass");
    ASSERT_FALSE(bundle.empty());
    DumpFolder() = bundle;
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(RunPlayerHere("meta-pass", bundle, *new MetaPassController(), 10)),
                ::testing::ExitedWithCode(0), "");
    char colours[160];
    std::snprintf(colours, sizeof(colours), "%g,%g,%g %g,%g,%g", kAlbedo.r, kAlbedo.g, kAlbedo.b, kEmission.r,
                  kEmission.g, kEmission.b);
    int status = -1;
    const std::string compare = RunReference("meta_pass_reference.py", bundle, colours, &status);
    EXPECT_EQ(status, 0) << compare;
}
