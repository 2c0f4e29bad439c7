/*
 * Draws a sky material around the camera by replacing the device's world and projection matrices,
 * writing the sun into the built-in shader parameters and then drawing one of two generated
 * meshes. RenderSkybox does this set-up and picks the path: RenderSingleFace for six-pass unlit
 * materials, RenderAllFaces for the rest. Both look up the active sub-shader again, apply a pass
 * through the shared pass context and hand the resulting channel mask to DrawVertices. They set no
 * matrices or sun values themselves, so a direct caller must have these in place.
 */
#include "Runtime/Camera/Skybox.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxGenerator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// A counter rather than a flag, so overlapping raises can nest as long as each is matched by a
// decrement.
int Skybox::m_DisableSun = 0;

namespace
{
// Indices cast to BuiltinShaderVectorParam in SetupSun. They must agree with that enum, or the sun
// would be written into other parameters.
constexpr int kVecWorldSpaceLightPos0 = 34;
constexpr int kVecLightColor0 = 35;
constexpr uint32_t kPassNotApplied = 0xFFFFFFFFu;
// The capability record's depth-epsilon factor: 1 on every device set-up.
constexpr float kDepthEpsilonFactor = 1.0f;

bool IsLitLightMode(int mode)
{
    return mode == Lumaq::kPassVertex || mode == Lumaq::kPassForwardBase || mode == Lumaq::kPassForwardAdd ||
           mode == 6 || mode == 7; // the two light pre-pass modes
}

// Looks through every sub-shader, not just the active one, so a lit pass in an unused sub-shader
// also counts.
bool ShaderHasLitPass(const Lumaq::IntShader& shader)
{
    for (const Lumaq::SubShader* sub : shader.GetSubShaders())
        for (int i = 0; i < sub->GetPassCount(); ++i)
            if (IsLitLightMode(sub->GetPass(i)->GetLightMode()))
                return true;
    return false;
}

// The runtime form's active sub-shader, or null while the material has none.
Lumaq::SubShader* ActiveSubShader(Material& material, int& index)
{
    // index is written only on success; callers must check for null before relying on it.
    Shader* shader = material.GetShader();
    Lumaq::IntShader* form = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (form == nullptr || form->GetSubShaders().empty())
        return nullptr;
    index = form->GetActiveSubShaderIndex();
    return &form->GetActiveSubShader();
}

void DrawVertices(GfxBuffer* buffer, uint32_t stride, MeshVertexFormat* format, uint32_t channels, uint32_t first,
                  uint32_t count)
{
    // A mesh that could not be provided or an empty range ends here, before any device work.
    if (buffer == nullptr || format == nullptr || count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    MeshBuffers buffers;
    buffers.vertexStreamCount = 1;
    buffers.vertexStreams[0].buffer = buffer;
    buffers.vertexStreams[0].stride = stride;
    buffers.vertexDecl = format->GetVertexDeclaration(channels, nullptr, false);
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.firstVertex = first;
    range.vertexCount = count;
    // Takes both the channels the pass reads and those the format has, so that channels the mesh
    // lacks can be served by default streams.
    AddDefaultStreamsToMeshBuffers(device, buffers, range, channels, format->GetChannelMask());
    device.DrawBuffers(nullptr, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1, buffers.vertexDecl,
                       channels);
}
} // namespace

void Skybox::RenderSkybox(Material* material, const Camera& camera)
{
    if (material == nullptr || g_SharedPassContext == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Holds the current matrices and puts them back when it goes out of scope, which also covers
    // the early return for a material without a sub-shader.
    DeviceMVPMatricesState saved(device);

    Matrix4x4f world;
    world.SetTranslate(camera.GetPosition());
    // The mesh size follows the far distance: far 1000 gives a scale of 10000. It can exceed the
    // far plane because the projection below does not clip there.
    const float scale = 10.0f * camera.GetFar();
    world.Scale(Vector3f(scale, scale, scale));

    // The near plane is pulled in to a hundredth of the camera's, so 0.3 becomes 0.003. An
    // orthographic camera keeps the identity matrix as the base for the entries written below.
    const float n = 0.01f * camera.GetNear();
    Matrix4x4f projection = Matrix4x4f::identity;
    if (!camera.GetOrthographic())
        camera.GetSkyboxProjectionMatrix(n, projection);
    // No far plane: everything beyond the near plane lands just inside the far depth.
    const float e = 1e-6f * kDepthEpsilonFactor;
    // For a perspective base, a point at distance d gets depth (1 - e) - n * (2 - e) / d. That is
    // -1 at d = n and approaches 1 - e as d grows, so distant sky stays just short of the far
    // depth instead of being clipped.
    projection.Get(2, 2) = e - 1.0f;
    projection.Get(2, 3) = n * (e - 2.0f);
    projection.Get(3, 2) = -1.0f;
    device.SetProjectionMatrix(projection);
    device.UpdateViewProjectionMatrix();
    device.SetWorldMatrix(world);

    SetupSun(camera, device);

    int subShaderIndex = 0;
    Lumaq::SubShader* sub = ActiveSubShader(*material, subShaderIndex);
    if (sub == nullptr)
        return;
    const Shader* shader = material->GetShader();
    // The pass count comes from the active sub-shader, the lit test from the whole shader. Six
    // passes of which one is forward base therefore go to RenderAllFaces.
    if (sub->GetPassCount() == 6 && !ShaderHasLitPass(*shader->GetIntShader()))
    {
        for (int face = 0; face < 6; ++face)
            RenderSingleFace(*material, face);
    }
    else
        RenderAllFaces(*material);
}

void Skybox::SetupSun(const Camera&, GfxDevice& device)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    const Light* sun = settings != nullptr ? settings->GetSun() : nullptr;
    // Without a sun the shader still gets a valid direction, (0, 0, -1), and a black colour.
    Vector4f position(0.0f, 0.0f, -1.0f, 0.0f);
    Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
    if (sun != nullptr)
    {
        // The forward axis below is read from the light's stored matrix, so that matrix has to be
        // refreshed first.
        sun->EnsureLightDataTransformsUpToDate();
        const SharedLightData& data = sun->GetLightData();
        const Vector3f f = data.GetForward();
        // Negated because the shader expects the direction towards the light, not the way it
        // shines; w 0 marks it as directional.
        position = Vector4f(-f.x, -f.y, -f.z, 0.0f);
        if (m_DisableSun <= 0)
        {
            // The vertex-light colour is already in the form the active colour space needs, unlike
            // finalColor, which stays linear. It is as current as the light's last Precalc.
            const ColorRGBAf& c = data.vertexLight.color;
            color = Vector4f(c.r, c.g, c.b, c.a);
        }
    }
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.GetWritableVectorParam(BuiltinShaderVectorParam(kVecWorldSpaceLightPos0)) = position;
    values.GetWritableVectorParam(BuiltinShaderVectorParam(kVecLightColor0)) = color;
    // Written explicitly so that ambient harmonics left by earlier draws do not tint the sky.
    SphericalHarmonicsL2 none;
    none.SetZero();
    SetSHConstants(values, none);
}

void Skybox::RenderSingleFace(Material& material, int face)
{
    int subShaderIndex = 0;
    Lumaq::SubShader* sub = ActiveSubShader(material, subShaderIndex);
    // Also guards direct calls: face indexes the pass list, and the pass context is dereferenced
    // below.
    if (sub == nullptr || face < 0 || face >= sub->GetPassCount() || g_SharedPassContext == nullptr)
        return;
    if (sub->GetPass(face)->GetType() != Lumaq::Pass::kPassNormal)
        return;
    // Returns the vertex channels the applied pass reads, or all bits set when it could not be
    // applied.
    const uint32_t channels = material.SetPassSlow(face, *g_SharedPassContext, subShaderIndex);
    if (channels == kPassNotApplied)
        return;
    GfxBuffer* buffer = SkyboxGenerator::GetSixFaceSkyboxVB();
    const int perFace = SkyboxGenerator::GetSixFaceVertexCountPerFace();
    // Faces lie one after another in a single buffer, so a face's first vertex is its index times
    // the per-face count: with 6 vertices per face, face 2 would start at 12.
    DrawVertices(buffer, 24, SkyboxGenerator::GetSixFaceSkyboxVertexFormat().GetVertexFormat(), channels,
                 uint32_t(perFace * face), uint32_t(perFace));
}

void Skybox::RenderAllFaces(Material& material)
{
    int subShaderIndex = 0;
    Lumaq::SubShader* sub = ActiveSubShader(material, subShaderIndex);
    if (sub == nullptr || g_SharedPassContext == nullptr)
        return;
    for (int i = 0; i < sub->GetPassCount(); ++i)
    {
        const Lumaq::Pass& pass = *sub->GetPass(i);
        const int mode = pass.GetLightMode();
        // Only always, vertex and forward-base passes draw the sky; others, such as forward-add,
        // are skipped.
        if (pass.GetType() != Lumaq::Pass::kPassNormal ||
            (mode != Lumaq::kPassAlways && mode != Lumaq::kPassVertex && mode != Lumaq::kPassForwardBase))
            continue;
        const uint32_t channels = material.SetPassSlow(i, *g_SharedPassContext, subShaderIndex);
        // A pass that fails to apply is skipped without stopping the ones after it.
        if (channels == kPassNotApplied)
            continue;
        GfxBuffer* buffer = SkyboxGenerator::GetCubemapSkyboxVB();
        // Each eligible pass draws the complete mesh from vertex 0, so later passes land on top of
        // earlier ones over the same geometry.
        DrawVertices(buffer, sizeof(SkyboxGenerator::CubemapSkyboxVertex), SkyboxGenerator::GetCubemapSkyboxVertexFormat(),
                     channels, 0, SkyboxGenerator::GetCubemapSkyboxVertexCount());
    }
}
