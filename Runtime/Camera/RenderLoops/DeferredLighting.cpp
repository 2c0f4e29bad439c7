/*
 * Lights the scene one light at a time, drawing each as a mesh volume or a screen rectangle under
 * a stencil test. Both loops share one routine: a null buffer pointer selects the deferred path,
 * and a non-null one the pre-pass path with its lazily made light buffer. For each light the
 * routine sets shader values, fetches or renders the shadow map, rebinds the target if needed,
 * optionally marks the volume in the stencil and then draws the light. Shader values go into the
 * pass properties, the device's built-in parameters and the light material, and each light
 * overwrites those of the last. InitLightMeshes has to run first, or local lights are drawn as
 * rectangles.
 */
#include "Runtime/Camera/RenderLoops/DeferredLighting.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr uint8_t kCompareLessEqual = 4;
constexpr uint8_t kCompareEqual = 3;
constexpr uint8_t kCompareGreater = 5;
constexpr uint8_t kCompareNotEqual = 6;
constexpr uint8_t kCompareAlways = 8;
constexpr uint8_t kStencilKeep = 0;
constexpr uint8_t kStencilZero = 1;
constexpr uint8_t kStencilReplace = 2;
constexpr uint8_t kStencilInvert = 5;
// Reference bits for the marking pass, to which the light's layer bits are added.
constexpr uint32_t kMarkedReferenceBase = kDeferredStencilDrawn | kDeferredStencilNotLightmapped;

PPtr<Mesh> s_Icosahedron;
PPtr<Mesh> s_Icosphere;
PPtr<Mesh> s_Pyramid;
// Looked up on first need by AssignCookieToMaterial and reused afterwards.
const Texture* s_DefaultSpotCookie = nullptr;

// A name that is not a built-in matrix parameter is ignored without an error.
void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int index = -1;
    if (IsMatrixBuiltinParam(name, &index))
        device.GetBuiltinParamValues().GetWritableMatrixParam(BuiltinShaderMatrixParam(index)) = value;
}

// The operations are ordered pass, fail, depth fail, and all are bytes, so swapped arguments would
// still compile.
void SetBothFaces(GfxStencilState& state, uint8_t compare, uint8_t pass, uint8_t fail, uint8_t depthFail)
{
    state.stencilFuncFront = state.stencilFuncBack = compare;
    state.stencilPassOpFront = state.stencilPassOpBack = pass;
    state.stencilFailOpFront = state.stencilFailOpBack = fail;
    state.stencilZFailOpFront = state.stencilZFailOpBack = depthFail;
}

// Source factor 1 and destination factor 0 replace the target's contents. The argument masks the
// first target alone: 0 stops its colour writes and 15 enables all four channels.
GfxBlendState OpaqueBlend(uint8_t firstTargetMask)
{
    GfxBlendState blend = {};
    for (GfxBlendState::RenderTarget& target : blend.renderTargets)
    {
        target.writeMask = 15;
        target.srcBlend = target.srcBlendAlpha = 1;
        target.dstBlend = target.dstBlendAlpha = 0;
    }
    blend.renderTargets[0].writeMask = firstTargetMask;
    // Lets target 0 use a different write mask from the others.
    blend.separateMRTBlend = 1;
    return blend;
}

Mesh* LoadedMesh(const PPtr<Mesh>& mesh)
{
    return mesh.IsNull() ? nullptr : static_cast<Mesh*>(mesh);
}

// Can be called repeatedly. While the resource manager is not initialised the reference is set to
// id 0, which counts as null, so a later call tries again.
void LoadMesh(PPtr<Mesh>& mesh, const char* name)
{
    if (LoadedMesh(mesh) != nullptr)
        return;
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    mesh = PPtr<Mesh>(resources.IsInitialized() ? resources.GetResourceInstanceID(TypeOf<Mesh>(), name) : 0);
}

// The camera's viewport point at depth z, as the quad corner's normal.
void QuadCorner(GfxDevice& device, Camera& camera, float x, float y, float z)
{
    const Vector3f ray = camera.ViewportToCameraPoint(Vector3f(x, y, z));
    device.ImmediateNormal(ray.x, ray.y, ray.z);
    device.ImmediateVertex(x, y, 0.0f);
}
} // namespace

// At most one flag comes out true. A spot light crossing only the near plane is insideNear, and
// one crossing both planes is asQuad. A light crossing only the far plane gets no flag and is
// drawn by its front faces. Marking needs a real-time local light clear of both planes, because a
// clipped volume would lose faces that the marking has to count.
LightVolumeKind ClassifyLightVolume(const ActiveLight& light)
{
    const bool local = light.type == kLightSpot || light.type == kLightPoint;
    LightVolumeKind kind;
    kind.asQuad = (light.intersectsNear && light.intersectsFar) || light.type == kLightDirectional;
    kind.marked = !light.intersectsNear && !light.intersectsFar && light.lightmapMode == 0 && local;
    kind.insideNear = light.intersectsNear && !light.intersectsFar && local;
    return kind;
}

// A pixel passes when its drawn bit is set, the other required bits are set and the layer bits are
// clear. The layer bits are in the read mask but not in the reference, so a pixel carrying one of
// them fails. Without mode1 the not-lightmapped bit is left out of the mask and either value
// passes. All bits have to fit in one byte.
GfxStencilState DeferredLightStencilState(bool marked, bool mode1, uint32_t layerBits, int& outReference)
{
    const uint32_t base = mode1 ? kDeferredStencilDrawn | kDeferredStencilNotLightmapped : kDeferredStencilDrawn;
    const uint32_t volume = marked ? kDeferredStencilLightVolume : 0u;
    GfxStencilState state = {};
    state.stencilEnable = 1;
    state.readMask = uint8_t(layerBits | base | volume);
    // Limits the zeroing to the volume bit, so that the drawn and layer bits survive for later
    // lights.
    state.writeMask = marked ? uint8_t(kDeferredStencilLightVolume) : uint8_t(0xFF);
    // Clearing the volume bit where the light drew leaves it zero for the next light.
    const uint8_t op = marked ? kStencilZero : kStencilKeep;
    // The same operation on all three outcomes also clears marks on pixels that the stencil or
    // depth test rejects.
    SetBothFaces(state, kCompareEqual, op, op, op);
    outReference = int(base | volume);
    return state;
}

// Each face that fails the depth test flips the volume bit. For a surface inside the volume the
// front face passes and the back face fails, so one flip sets the bit. A surface in front fails
// both and flips twice, back to 0; a surface behind passes both and flips none. This needs the bit
// to start at 0 and both faces to be drawn.
GfxStencilState StencilMarkingState(uint32_t layerBits)
{
    GfxStencilState state = {};
    state.stencilEnable = 1;
    state.readMask = 0xFF;
    state.writeMask = kDeferredStencilLightVolume;
    // With layer bits present, a pixel whose whole stencil value equals the reference is skipped.
    // Without them every covered pixel takes part.
    SetBothFaces(state, layerBits != 0 ? kCompareNotEqual : kCompareAlways, kStencilKeep, kStencilKeep,
                 kStencilInvert);
    return state;
}

// Replace writes the caller's reference value where the depth test passes, limited to the G-buffer
// bits. The read mask has no effect because the compare is always true.
GfxStencilState GBufferStencilState()
{
    GfxStencilState state = {};
    state.stencilEnable = 1;
    state.readMask = 0xFF;
    state.writeMask = kDeferredStencilGBufferWriteMask;
    SetBothFaces(state, kCompareAlways, kStencilReplace, kStencilKeep, kStencilKeep);
    return state;
}

// stencilEnable stays 0 from the initialiser. The full masks and keep operations make the rest of
// the state neutral.
GfxStencilState DisabledStencilState()
{
    GfxStencilState state = {};
    state.readMask = state.writeMask = 0xFF;
    SetBothFaces(state, kCompareAlways, kStencilKeep, kStencilKeep, kStencilKeep);
    return state;
}

// Has to be paired with the raster state for the same flag. With the camera's near plane inside
// the volume the back faces are drawn, and the greater test accepts pixels whose surface lies in
// front of them.
GfxDepthState DeferredLightDepthState(bool insideNear)
{
    return GfxDepthState{0, insideNear ? kCompareGreater : kCompareLessEqual};
}

GfxRasterState DeferredLightRasterState(bool insideNear)
{
    GfxRasterState raster = {};
    // Front faces cut by the near plane would leave holes in the light, so the back faces stand in
    // for them.
    raster.cullMode = insideNear ? kCullFront : kCullBack;
    raster.depthClip = 1;
    return raster;
}

// Builds the matrix that takes a world position to the light's cookie or attenuation space. The
// rightmost factor applies first, so worldToLocal is multiplied in last. For other light types it
// returns false and leaves out untouched.
bool DeferredWorldToLight(const SharedLightData& light, Matrix4x4f& out)
{
    Matrix4x4f m;
    switch (light.type)
    {
    case kLightPoint:
        out = light.worldToLocal;
        return true;
    case kLightDirectional:
        m.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        // Maps one cookie tile to 0..1: with a cookie size of 10, local x of -5 gives 0 and 5
        // gives 1. The size must not be zero. Depth is flattened to 0.
        m.Scale(Vector3f(1.0f / light.cookieSize, 1.0f / light.cookieSize, 0.0f));
        break;
    case kLightSpot:
    {
        Matrix4x4f projection, flip;
        // The offset of 0.5 is applied after the projection and so is scaled by w. A point on the
        // spot's axis therefore ends at 0.5, 0.5 after the divide.
        m.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        projection.SetPerspectiveCotan(light.cotanHalfSpotAngle, 0.0f, light.GetEffectiveRange());
        m *= projection;
        flip.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        m *= flip;
        break;
    }
    default:
        return false;
    }
    m *= light.worldToLocal;
    out = m;
    return true;
}

// A light without a cookie, whatever its type, gets the default spot cookie. The lookup is
// repeated for later lights until it yields a texture.
void AssignCookieToMaterial(const SharedLightData& light, Material& material)
{
    const Texture* cookie = light.cookie;
    if (cookie == nullptr)
    {
        if (s_DefaultSpotCookie == nullptr && GetRenderSettingsPtr() != nullptr)
            s_DefaultSpotCookie = GetRenderSettingsPtr()->GetDefaultSpotCookie();
        cookie = s_DefaultSpotCookie;
    }
    material.SetTexture(Lumaq::FastPropertyName("_LightTexture0"), cookie);
}

void InitLightMeshes()
{
    LoadMesh(s_Icosahedron, "icosahedron.fbx");
    LoadMesh(s_Icosphere, "icosphere.fbx");
    LoadMesh(s_Pyramid, "pyramid.fbx");
}

// The vertices are in 0..1 viewport units at depth 0, so the caller must have loaded the
// full-screen orthographic matrix. The z argument affects only the rays stored in the normals.
void RenderFullScreenQuad(GfxDevice& device, Camera& camera, ShaderChannelMask channels, const Rectf& rect, float z)
{
    device.ImmediateBegin(kPrimitiveQuads, channels);
    QuadCorner(device, camera, rect.x, rect.y, z);
    QuadCorner(device, camera, rect.x, rect.y + rect.height, z);
    QuadCorner(device, camera, rect.x + rect.width, rect.y + rect.height, z);
    QuadCorner(device, camera, rect.x + rect.width, rect.y, z);
    device.ImmediateEnd();
}

// The marking and lighting draws both go through here with the same light and matrices, so they
// cover the same pixels. Only the vertex channels differ, following the material pass in use.
void RenderLightGeom(GfxDevice& device, Camera& camera, const ActiveLight& light, const Vector3f& position,
                     const Matrix4x4f& lightToWorld, bool asQuad, ShaderChannelMask channels)
{
    const SharedLightData& data = *light.lightData;
    const float range = data.GetEffectiveRange();
    Mesh* mesh = nullptr;
    Matrix4x4f matrix;
    if (!asQuad && light.type == kLightPoint)
    {
        matrix.SetTranslate(position);
        matrix.Scale(Vector3f(range, range, range));
        // Lights whose screen rectangle is taller than a quarter of the viewport get the
        // icosphere, and smaller ones the icosahedron. A height of exactly 0.25 still takes the
        // icosahedron.
        mesh = LoadedMesh(light.screenRect[0].height > 0.25f ? s_Icosphere : s_Icosahedron);
    }
    else if (!asQuad && light.type == kLightSpot)
    {
        // The cone's half width at full range is the range times the tangent of the half angle. A
        // range of 10 with a cotangent of 2 gives 5. The cotangent must not be zero.
        const float side = range / data.cotanHalfSpotAngle;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(side, side, range));
        matrix = lightToWorld;
        matrix *= scale;
        mesh = LoadedMesh(s_Pyramid);
    }
    if (mesh != nullptr)
    {
        DrawUtil::DrawMesh(channels, *mesh, matrix, -1);
        return;
    }
    // Quads, and a light whose mesh is missing: the light's screen rectangle.
    DeviceViewProjMatricesState saved(device);
    // For a real quad the caller has already loaded this matrix. Only the missing-mesh fallback
    // needs it here, and the saved state undoes it on return.
    if (!asQuad)
        LoadFullScreenOrthoMatrix(0.0f, camera.GetFar(), device);
    // Slightly beyond the near plane: a near distance of 0.3 gives 0.3003.
    RenderFullScreenQuad(device, camera, channels, light.screenRect[0], camera.GetNear() * 1.001f);
}

// Returns the vertex channels the marking material needs, for the RenderLightGeom call that
// follows. They are 0 when there is no such material.
ShaderChannelMask SetRenderStateForStencilMarking(GfxDevice& device, ShaderPassContext& pass, uint32_t layerBits,
                                                  uint32_t referenceBase)
{
    ShaderChannelMask channels = 0;
    if (Material* material = Material::GetStencilWriteMaterial())
        channels = material->SetPassSlow(0, pass, material->GetShader()->GetActiveSubShaderIndex());
    device.SetBlendState(device.CreateBlendState(OpaqueBlend(0)));
    GfxRasterState raster = {};
    // Both faces have to be rasterised, because the inside test counts their depth failures.
    raster.cullMode = kCullOff;
    raster.depthClip = 1;
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetDepthState(device.CreateDepthState(GfxDepthState{0, kCompareLessEqual}));
    const GfxStencilState stencil = StencilMarkingState(layerBits);
    device.SetStencilState(device.CreateStencilState(stencil), int(layerBits | referenceBase));
    return channels;
}

// Only the blend state is put back, to re-enable colour writes. The lighting draw sets its own
// raster, depth and stencil states.
void CleanupRenderStateAfterStencilMarking(GfxDevice& device)
{
    device.SetBlendState(device.CreateBlendState(OpaqueBlend(15)));
}

namespace
{
// The light buffer of the pre-pass loop: black in HDR, white otherwise, so
// that lights add or multiply into it.
RenderTexture* CreateLightBuffer(const DeferredLightArgs& args)
{
    CameraStackRenderingState* stack =
        GetRenderManagerPtr() != nullptr ? GetRenderManager().GetCurrentCameraStackState() : nullptr;
    Camera& camera = *args.context.camera;
    GfxDevice& device = GetGfxDevice();
    const bool hdr = camera.IsRenderingIntoHDR();
    // Sized like the camera target because the buffer is bound together with that target's depth
    // surface.
    const int width = args.cameraTarget != nullptr ? args.cameraTarget->GetWidth() : device.GetActiveRenderSurfaceWidth();
    const int height =
        args.cameraTarget != nullptr ? args.cameraTarget->GetHeight() : device.GetActiveRenderSurfaceHeight();
    RenderTexture* buffer =
        stack != nullptr ? stack->GetOrCreateBuiltinRT(8, width, height, kDepthFormatNone,
                                                       hdr ? device.GetDefaultHDRRTFormat() : kRTFormatARGB32, 0u, 1,
                                                       0, 1)
                         : nullptr;
    // A null result leaves the caller's buffer pointer null, so the next light tries again.
    if (buffer == nullptr)
        return nullptr;
    buffer->SetName("Light Buffer");
    if (!buffer->IsCreated() && !buffer->Create())
        return nullptr;
    buffer->SetFilterMode(kTexFilterNearest);
    const RenderSurfaceHandle color = buffer->GetColorSurfaceHandle();
    // Sharing the camera's depth surface lets the light draws test against the scene's depth and
    // stencil.
    const RenderSurfaceHandle depth =
        args.cameraTarget != nullptr ? args.cameraTarget->GetDepthSurfaceHandle() : RenderSurfaceHandle();
    // The old colour need not be kept, since the clear below overwrites it.
    RenderTexture::SetActive(1, &color, depth, buffer, 0, -1, 0, RenderTexture::kSetActiveDontCareColor);
    const float start = hdr ? 0.0f : 1.0f;
    device.Clear(kGfxClearColor, ColorRGBAf(start, start, start, start), 1.0f, 0);
    return buffer;
}

// Serves both loops: lightBuffer is null for the deferred path and points to the caller's buffer
// variable for the pre-pass path.
void RenderOneLight(const DeferredLightArgs& args, const LightingContext& context, RenderTexture** lightBuffer)
{
    const bool prePass = lightBuffer != nullptr;
    const ActiveLight& light = *context.light;
    const SharedLightData& data = *light.lightData;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *args.context.camera;
    ShaderPassContext& pass = args.pass;
    Material* material = args.lightMaterial;
    if (material == nullptr)
        return;
    // Made by the first light that gets this far and reused by later ones, so it is cleared once
    // and their light accumulates.
    if (prePass && *lightBuffer == nullptr)
        *lightBuffer = CreateLightBuffer(args);
    RenderTexture* target = prePass ? *lightBuffer : args.lightTarget;
    const RenderSurfaceHandle color0 = target != nullptr ? target->GetColorSurfaceHandle() : RenderSurfaceHandle();
    // The explicit depth surface counts only on the deferred path. Otherwise the camera target's
    // depth is used, or an empty handle when there is no camera target.
    const RenderSurfaceHandle depth = !prePass && args.depthSurface.IsValid() ? args.depthSurface
                                      : args.cameraTarget != nullptr ? args.cameraTarget->GetDepthSurfaceHandle()
                                                                     : RenderSurfaceHandle();
    const QualitySettings* quality = GetQualitySettingsPtr();

    SetupLightShaderKeyword(light, pass);
    if (!prePass)
        SetupBakedOcclusionForLight(quality != nullptr && quality->GetCurrent().shadowmaskMode == 0, light, pass);
    Matrix4x4f worldToLight;
    if (DeferredWorldToLight(data, worldToLight))
        SetBuiltinMatrix(device, "vorla_WorldToLight", worldToLight);
    AssignCookieToMaterial(data, *material);

    const LightVolumeKind kind = ClassifyLightVolume(light);
    const Vector3f position = data.GetPosition();
    const Vector3f forward = data.GetForward();
    const float range = data.GetEffectiveRange();
    pass.properties.SetFloat(Lumaq::FastPropertyName("_LightAsQuad"), kind.asQuad ? 1.0f : 0.0f);
    // The w component is the inverse squared range, 0.01 for a range of 10. A squared distance
    // times w reaches 1 at the light's edge. The range must not be zero.
    pass.properties.SetVector(Lumaq::FastPropertyName("_LightPos"),
                              Vector4f(position.x, position.y, position.z, 1.0f / (range * range)));
    pass.properties.SetVector(Lumaq::FastPropertyName("_LightDir"), Vector4f(forward.x, forward.y, forward.z, 0.0f));
    const ColorRGBAf& color = data.vertexLight.color;
    pass.properties.SetVector(Lumaq::FastPropertyName("_LightColor"), Vector4f(color.r, color.g, color.b, color.a));
    material->SetTexture(Lumaq::FastPropertyName("_LightTextureB0"), builtintex::GetAttenuationTexture());

    // Shadows: a cached map, or one the shadow side renders now.
    RenderTexture* shadowMap = nullptr;
    bool releaseAfter = false;
    if (args.shadowQuality != 0 && (context.shadowJob != nullptr || context.cachedShadow != nullptr))
    {
        // Quality 1 reduces every enabled shadow type to hard shadows and leaves a light without
        // shadows as it is.
        const int shadowType = data.shadowType != kShadowNone && args.shadowQuality == 1 ? kShadowHard : data.shadowType;
        SetShadowsKeywords(pass, data.type, shadowType, args.shadowProjection, false, true);
        // Rendering the map leaves the light's last view and projection on the device.
        const Matrix4x4f savedView = device.GetViewMatrix();
        const Matrix4x4f savedProjection = device.GetProjectionMatrix();
        device.SetViewMatrix(args.context.worldToCamera);
        // Keeps the stencil test of an earlier light from rejecting shadow casters.
        device.SetStencilState(args.disabledStencil, 0);
        ShadowCachingData record;
        const bool cached = context.cachedShadow != nullptr;
        if (cached)
        {
            record = *context.cachedShadow;
            // A cached map skips RenderShadowMaps, so the point-light values needed to read it are
            // set here.
            if (data.type == kLightPoint)
            {
                SetBuiltinVectorByName(device.GetBuiltinParamValues(), "_LightPositionRange",
                                 Vector4f(position.x, position.y, position.z, 1.0f / data.range));
                SetBuiltinVectorByName(device.GetBuiltinParamValues(), "_LightProjectionParams",
                                 PointLightProjectionParams(data.range, data.shadowNearPlane, data.shadowBias));
            }
        }
        else
        {
            const ShadowMapJobHeader& job = *context.shadowJob;
            device.IgnoreNextUnresolveOnCurrentRenderTarget();
            record.shadowMap = RenderShadowMaps(*context.shadowJob, pass, 0);
            record.cascadeCount = job.cascadeCount;
            for (int i = 0; i < kMaxShadowCascades; ++i)
            {
                record.worldToShadow[i] = job.worldToShadowMatrices[i];
                record.splitDistances[i] = job.splitDistances[i];
                record.splitSpheres[i] = job.splitSpheres[i];
            }
        }
        shadowMap = record.shadowMap;
        if (shadowMap != nullptr)
        {
            // A strength of 0.8 is stored as 0.2. The value is set here for the screen-space
            // shadow step and replaced before the light itself is drawn.
            SetBuiltinVectorByName(device.GetBuiltinParamValues(), "_LightShadowData",
                                   Vector4f(1.0f - data.shadowStrength, 0, 0, 0));
            if (data.type == kLightSpot || data.type == kLightDirectional)
                SetBuiltinMatrix(device, "vorla_WorldToShadow0", record.worldToShadow[0]);
            if (data.type == kLightDirectional)
            {
                float splits[kMaxShadowCascades + 1];
                for (int i = 0; i < kMaxShadowCascades; ++i)
                    splits[i] = record.splitDistances[i];
                // The extra last entry closes the final cascade at the shadow distance.
                splits[kMaxShadowCascades] = args.context.shadowJobData.shadowDistance;
                SetCascadedShadowShaderParams(record.worldToShadow, record.cascadeCount, splits, record.splitSpheres,
                                              pass);
                if (!cached)
                {
                    shadowMap = ComputeScreenSpaceShadowMap(camera, light, shadowMap, shadowType,
                                                            args.shadowProjection, pass, 0);
                    // The cache then stores the screen-space result instead of the cascade map. A
                    // map taken from the cache does not go through this step again.
                    record.shadowMap = shadowMap;
                }
            }
        }
        // A map that came from the cache is neither stored again nor released here, because
        // releaseAfter stays false.
        if (!cached)
        {
            const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
            const DeferredShadowCaching caching = DecideDeferredShadowCaching(
                data.type == kLightDirectional, args.forwardShadowReceivers,
                graphics != nullptr && graphics->GetActiveTierSettings().useCascadedShadowMaps, prePass,
                shadowMap != nullptr);
            if (caching.store)
                StoreShadowMapInCache(args.context.shadowMapCache, record, data.instanceID);
            releaseAfter = caching.releaseAfter;
        }
        if (shadowMap != nullptr)
        {
            // Half a texel in each direction: a map 1024 wide gives an hx of about 0.000488. The
            // four offsets form the corners of a one-texel square around the sample point.
            const float hx = 0.5f / float(shadowMap->GetWidth()), hy = 0.5f / float(shadowMap->GetHeight());
            SetBuiltinVectorByName(device.GetBuiltinParamValues(), "_ShadowOffsets0", Vector4f(-hx, -hy, 0, 0));
            SetBuiltinVectorByName(device.GetBuiltinParamValues(), "_ShadowOffsets1", Vector4f(hx, -hy, 0, 0));
            SetBuiltinVectorByName(device.GetBuiltinParamValues(), "_ShadowOffsets2", Vector4f(-hx, hy, 0, 0));
            SetBuiltinVectorByName(device.GetBuiltinParamValues(), "_ShadowOffsets3", Vector4f(hx, hy, 0, 0));
            material->SetTexture(Lumaq::FastPropertyName("_ShadowMapTexture"), shadowMap);
        }
        else
            SetNoShadowsKeywords(pass);
        // Rendering shadows changed the target.
        if (prePass && shadowMap != nullptr && target != nullptr)
            RenderTexture::SetActive(1, &color0, depth, target, 0, -1, 0, 0);
        device.SetProjectionMatrix(savedProjection);
        device.SetViewMatrix(savedView);
        // Comes after both matrices are restored, so the clip planes are not set up under the
        // shadow pass's view.
        SetClippingPlaneShaderProps(device);
        device.SetBackfaceMode(false);
    }
    else
        SetNoShadowsKeywords(pass);

    // Rendering shadows may have changed the target.
    if (!prePass && target != nullptr &&
        (device.GetActiveRenderColorSurface(0).object != color0.object ||
         device.GetActiveRenderDepthSurface().object != depth.object))
        RenderTexture::SetActive(1, &color0, depth, target, 0, -1, 0, 0);

    // An inverted projection reverses the quad's winding, and back-face culling would then drop
    // it. The override is lifted after the draw.
    const bool flipCulling = !prePass && kind.asQuad && device.GetInvertProjectionMatrix();
    if (flipCulling)
        device.SetForceCullMode(kCullOff);
    {
        // Restores the view and projection when this block ends, so the quad matrix does not reach
        // the next light.
        DeviceViewProjMatricesState savedMatrices(device);
        if (kind.asQuad)
            LoadFullScreenOrthoMatrix(0.0f, camera.GetFar(), device);
        const uint32_t layerBits = LightMask(light.cullingMask, args.layers);
        // Marking applies a different material and device states, so it has to finish before the
        // light's own pass is set.
        if (kind.marked)
        {
            const ShaderChannelMask channels =
                SetRenderStateForStencilMarking(device, pass, layerBits, kMarkedReferenceBase);
            RenderLightGeom(device, camera, light, position, data.localToWorld, kind.asQuad, channels);
            CleanupRenderStateAfterStencilMarking(device);
        }
        const Vector4f& fade = args.shadowFade;
        const bool realtime = light.lightmapMode == 0;
        // The fade's z and w go to one of two parameters. A real-time light gets them in
        // _LightShadowData, any other light in vorla_LightmapFade, and the unused pair is 0.
        SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_LightmapFade",
                         Vector4f(fade.x, fade.y, realtime ? 0.0f : fade.z, realtime ? 0.0f : fade.w));
        SetBuiltinVectorByName(device.GetBuiltinParamValues(), "_LightShadowData",
                         Vector4f(1.0f - data.shadowStrength, fade.y, realtime ? fade.z : 0.0f,
                                  realtime ? fade.w : 0.0f));

        const bool hdr = camera.IsRenderingIntoHDR();
        int lightPass = 0;
        // The pre-pass path picks one of two shader passes. The deferred path stays on pass 0 and
        // varies the blend factors instead; in HDR both are 1, so lights add up. The factors have
        // to be set before SetPassSlow applies the material.
        if (prePass)
            lightPass = hdr ? 1 : 0;
        else
        {
            material->SetFloat(Lumaq::FastPropertyName("_SrcBlend"), hdr ? 1.0f : 2.0f);
            material->SetFloat(Lumaq::FastPropertyName("_DstBlend"), hdr ? 1.0f : 0.0f);
        }
        const ShaderChannelMask channels =
            material->SetPassSlow(lightPass, pass, material->GetShader()->GetActiveSubShaderIndex());

        int reference = 0;
        const GfxStencilState stencil =
            DeferredLightStencilState(kind.marked, light.lightmapMode == 1, layerBits, reference);
        // Set after the material pass, so that these states are the ones in effect for the draw.
        device.SetStencilState(device.CreateStencilState(stencil), reference);
        device.SetRasterState(device.CreateRasterState(DeferredLightRasterState(kind.insideNear)));
        device.SetDepthState(device.CreateDepthState(DeferredLightDepthState(kind.insideNear)));
        RenderLightGeom(device, camera, light, position, data.localToWorld, kind.asQuad, channels);
    }
    if (flipCulling)
        device.SetForceCullMode(kCullUnknown);
    // Released only after the draw that samples it.
    if (releaseAfter && shadowMap != nullptr && GetRenderBufferManagerPtr() != nullptr)
        GetRenderBufferManagerPtr()->ReleaseTempBuffer(shadowMap);
}
} // namespace

// Storing and releasing exclude each other, so a freshly rendered map has one owner. A directional
// light without cascaded maps is released even when forward receivers exist. With receivers, a
// point light in the pre-pass is stored only if it has a map, while on the deferred path the
// record is stored even without one.
DeferredShadowCaching DecideDeferredShadowCaching(bool directional, bool forwardShadowReceivers,
                                                  bool cascadedShadowMaps, bool prePass, bool haveMap)
{
    DeferredShadowCaching out;
    out.store = forwardShadowReceivers && !(directional && !cascadedShadowMaps) && (haveMap || !prePass);
    out.releaseAfter = !out.store;
    return out;
}

// The null pointer selects the deferred path, which draws into args.lightTarget.
void RenderLightDeferred(const DeferredLightArgs& args, const LightingContext& context)
{
    RenderOneLight(args, context, nullptr);
}

// The caller should pass the same variable, null at first, for all lights of a camera, so that
// they share one buffer. It stays null if no light creates it.
void RenderLight(const DeferredLightArgs& args, const LightingContext& context, RenderTexture*& lightBuffer)
{
    RenderOneLight(args, context, &lightBuffer);
}
