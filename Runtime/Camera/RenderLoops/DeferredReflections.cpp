/*
 * Fills one color target with the reflections seen at each drawn pixel, then blends that target
 * into the emission buffer. RenderReflections binds the target together with the camera's depth
 * surface, so the stencil bits left by the G-buffer pass decide which pixels are touched. It lays
 * down the default reflection first and blends the sorted probe boxes over it, drawing each box as
 * a screen quad, a stencil-marked volume or a plain volume according to ClassifyReflectionBox.
 * AddReflectionsToEmission must follow with the target it returned. Both functions use the same
 * lazily made material and set its blend factors anew, because the material keeps the values of
 * its last user.
 */
#include "Runtime/Camera/RenderLoops/DeferredReflections.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredLighting.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kReflectionsTargetType = 14;
constexpr uint8_t kCompareEqual = 3;
constexpr uint8_t kCompareGreater = 5;
constexpr uint8_t kCompareAlways = 8;
constexpr uint8_t kStencilKeep = 0;
constexpr uint8_t kStencilZero = 1;
constexpr int kRenderEventReflectionsStart = 21;
constexpr int kRenderEventReflectionsEnd = 22;
constexpr int kKeywordLightProbeSH = 16;

Material* s_DeferredReflectionsMaterial = nullptr;

// Writes the texture binding straight into the device's built-in parameter values, so isDirty has
// to be raised by hand for the change to be noticed.
void SetSpecCube0(GfxDevice& device, TextureID texture)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    Lumaq::FastPropertyName name;
    name.index = int32_t(uint32_t(kBuiltinTexEnvNameBits) + uint32_t(kShaderTexSpecCube0));
    Lumaq::TexEnv* binding = reinterpret_cast<Lumaq::TexEnv*>(&values.texEnvs[kShaderTexSpecCube0]);
    binding->SetTextureInfo(texture, kTexDimCUBE, 0, 0, name);
    values.isDirty = true;
}

// Without a camera or an event node queue there is nobody to notify, and the call does nothing.
void RaiseEvent(RenderLoopContext& context, int event, ShaderPassContext& pass)
{
    if (context.camera != nullptr && context.eventNodeQueue != nullptr)
        context.camera->InvokeRenderEventCB(event, pass, *context.eventNodeQueue);
}

// Front and back get identical operations, so the result does not depend on which side of a box is
// rasterized. This matters because some boxes are drawn with their front faces culled.
GfxStencilState BothFaces(uint8_t readMask, uint8_t writeMask, uint8_t compare, uint8_t pass, uint8_t fail,
                          uint8_t depthFail)
{
    GfxStencilState state = {};
    state.stencilEnable = 1;
    state.readMask = readMask;
    state.writeMask = writeMask;
    state.stencilFuncFront = state.stencilFuncBack = compare;
    state.stencilPassOpFront = state.stencilPassOpBack = pass;
    state.stencilFailOpFront = state.stencilFailOpBack = fail;
    state.stencilZFailOpFront = state.stencilZFailOpBack = depthFail;
    return state;
}

void SetReflectionStencil(GfxDevice& device, bool marked)
{
    int reference = 0;
    const GfxStencilState state = ReflectionStencilState(marked, reference);
    device.SetStencilState(device.CreateStencilState(state), reference);
}

void SetDrawnPixelsStencil(GfxDevice& device)
{
    SetReflectionStencil(device, false);
}

// The factors are stored on the shared material and persist until the next call, so they must be
// set before the pass that needs them is applied.
void SetBlend(Material& material, float src, float dst)
{
    material.SetFloat(Lumaq::FastPropertyName("_SrcBlend"), src);
    material.SetFloat(Lumaq::FastPropertyName("_DstBlend"), dst);
}

// Returns 0 for a missing shader, an unparsed one or one without sub-shaders, so a caller can test
// for a pass index without further checks.
int FirstSubShaderPassCount(const Material& material)
{
    const Shader* shader = material.GetShader();
    const Lumaq::IntShader* parsed = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaders().empty())
        return 0;
    return parsed->GetSubShaders()[0]->GetPassCount();
}

// Null until the built-in resources are initialized; the probe loop then falls back to full-screen
// quads.
Mesh* CubeMesh()
{
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    if (!resources.IsInitialized())
        return nullptr;
    return static_cast<Mesh*>(resources.GetResource(TypeOf<Mesh>(), "Cube.fbx"));
}

// Callers set their own raster, depth and stencil states after this call, since applying a pass
// brings the pass's own render state with it. The returned channels are the vertex inputs the
// following draw has to supply.
void ApplyPass0(Material& material, ShaderPassContext& pass, ShaderChannelMask& channels)
{
    channels = material.SetPassSlow(0, pass, material.GetShader()->GetActiveSubShaderIndex());
}
} // namespace

GfxStencilState ReflectionStencilState(bool marked, int& reference)
{
    // Unmarked draws compare the drawn bit alone and keep the stencil on each outcome, so the full
    // write mask changes nothing.
    if (!marked)
    {
        reference = int(kDeferredStencilDrawn);
        return BothFaces(kDeferredStencilDrawn, 0xFF, kCompareEqual, kStencilKeep, kStencilKeep, kStencilKeep);
    }
    // Marked draws need both bits set. Zeroing on pass, fail and depth fail clears the volume bit
    // wherever the box is rasterized, and the write mask confines this to that bit, so the drawn
    // bit survives for the next probe.
    const uint8_t test = kDeferredStencilDrawn | kDeferredStencilLightVolume;
    reference = int(test);
    return BothFaces(test, kDeferredStencilLightVolume, kCompareEqual, kStencilZero, kStencilZero, kStencilZero);
}

// Later probes are blended over earlier ones, so the order decides which one dominates. Importance
// 1 comes before 2; at equal importance, extents (5,5,5) with squared length 75 come before
// (1,1,1) with 3. Both comparisons are strict, so equal probes yield false in both directions, as
// std::sort requires.
bool ReflProbeSorter::operator()(const DeferredReflectionProbe* a, const DeferredReflectionProbe* b) const
{
    const int16_t ia = a != nullptr ? a->importance : int16_t(1);
    const int16_t ib = b != nullptr ? b->importance : int16_t(1);
    if (ia != ib)
        return ia < ib;
    const float ea = a != nullptr ? SqrMagnitude(a->box.m_Extent) : 0.0f;
    const float eb = b != nullptr ? SqrMagnitude(b->box.m_Extent) : 0.0f;
    return ea > eb;
}

ReflectionBoxKind ClassifyReflectionBox(const DeferredReflectionProbe& probe, const Vector3f& axis,
                                        const Vector3f& cameraPosition, float nearPlane, float farPlane)
{
    // The box is replaced by the sphere around its extents grown by the blend distance, and the
    // sphere's span along the view direction is tested. With extents (1,2,2) and no blending r is
    // 3: at distance 10 the span is 7 to 13 and the box is marked, while at distance 2 it is -1 to
    // 5, which reaches the near plane.
    const float b = probe.blendDistance;
    const Vector3f& e = probe.box.m_Extent;
    const float r = Magnitude(Vector3f(e.x + b, e.y + b, e.z + b));
    const float d = Dot(probe.box.m_Center - cameraPosition, -axis);
    ReflectionBoxKind kind;
    // The margins of a thousandth count a box that barely clears a plane as touching it. With a
    // near plane of 0.3 the limit is 0.3003, the same depth at which the full-screen quads are
    // drawn.
    kind.nearTouched = d - r <= nearPlane * 1.001f;
    kind.farTouched = d + r >= farPlane * 0.999f;
    kind.asQuad = kind.nearTouched && kind.farTouched;
    // A box touching just one of the planes gets neither asQuad nor marked and is drawn as a
    // volume without a marking pass.
    kind.marked = !kind.nearTouched && !kind.farTouched;
    return kind;
}

Material* GetDeferredReflectionsMaterial()
{
    // While the settings are unavailable this returns null without remembering the failure, so a
    // later call tries again.
    if (s_DeferredReflectionsMaterial == nullptr && GetGraphicsSettingsPtr() != nullptr)
        GetGraphicsSettings()
            .GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections)
            .CreateMaterialIfNeeded(&s_DeferredReflectionsMaterial, 1);
    return s_DeferredReflectionsMaterial;
}

void DeferredRenderLoop::RenderReflections(RenderTexture* cameraTarget, RenderTexture*& reflections)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context->camera;
    ShaderPassContext& pass = SharedPassContextOrDefault();
    Material* material = GetDeferredReflectionsMaterial();
    // Cleared first and assigned at the very end, so an early return leaves null and the caller
    // skips the emission step.
    reflections = nullptr;
    CameraStackRenderingState* stack =
        GetRenderManagerPtr() != nullptr ? GetRenderManager().GetCurrentCameraStackState() : nullptr;
    if (material == nullptr || stack == nullptr)
        return;
    const bool hdr = camera.IsRenderingIntoHDR();
    const int width = cameraTarget != nullptr ? cameraTarget->GetWidth() : device.GetActiveRenderSurfaceWidth();
    const int height = cameraTarget != nullptr ? cameraTarget->GetHeight() : device.GetActiveRenderSurfaceHeight();
    // The target has no depth buffer of its own because the camera's depth surface is bound beside
    // it.
    RenderTexture* target = stack->GetOrCreateBuiltinRT(kReflectionsTargetType, width, height, kDepthFormatNone,
                                                        GetRenderTextureColorFormat(hdr, true, false), 0u, 0, 0, 1);
    if (target == nullptr || (!target->IsCreated() && !target->Create()))
        return;
    target->SetName("Deferred Reflections");
    target->SetFilterMode(kTexFilterNearest);

    const RenderSurfaceHandle color = target->GetColorSurfaceHandle();
    const RenderSurfaceHandle depth = cameraTarget != nullptr ? cameraTarget->GetDepthSurfaceHandle()
                                                              : RenderSurfaceHandle(device.GetBackBufferDepthSurface());
    RenderTexture::SetActive(1, &color, depth, target, 0, -1, 0, 0);
    // Color alone is cleared: the depth and stencil belong to the camera and hold the surfaces and
    // drawn bits that the draws below test against.
    device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetBackfaceMode(false);
    RaiseEvent(*context, kRenderEventReflectionsStart, pass);

    Vector3f axis = camera.GetCameraToWorldMatrix().GetAxisZ();
    const float length = Magnitude(axis);
    // Normalizing keeps a scaled camera matrix from distorting the distances in
    // ClassifyReflectionBox, and a near-zero axis becomes the zero vector instead of being divided
    // by its length.
    axis = length > 1e-5f ? axis / length : Vector3f(0, 0, 0);
    const float nearPlane = camera.GetNear(), farPlane = camera.GetFar();
    const Vector3f cameraPosition = context->cameraPosition;

    // For a box that reaches the near plane the front faces may be clipped away. Its back faces
    // are drawn instead, and the greater compare accepts pixels whose surface lies in front of
    // them.
    GfxRasterState frontCulled = {};
    frontCulled.cullMode = kCullFront;
    frontCulled.depthClip = 1;
    const DeviceRasterState* insideRaster = device.CreateRasterState(frontCulled);
    const DeviceDepthState* depthGreater = device.CreateDepthState(GfxDepthState{0, kCompareGreater});
    const DeviceDepthState* depthAlways = device.CreateDepthState(GfxDepthState{0, kCompareAlways});
    GfxStencilState off = {};
    off.readMask = off.writeMask = 0xFF;
    off.stencilFuncFront = off.stencilFuncBack = kCompareAlways;
    const DeviceStencilState* disabled = device.CreateStencilState(off);
    Mesh* cube = CubeMesh();

    // The default reflection, over every drawn pixel.
    const ReflectionProbes* probes = GetReflectionProbesPtr();
    // Starts as true so that a missing probe manager skips the default draw below.
    bool isBlack = true;
    const Texture* defaultTexture = probes != nullptr ? probes->GetDefaultTexture(isBlack) : nullptr;
    const ReflectionProbesContext& table = context->scene->reflectionProbes;
    const float inf = std::numeric_limits<float>::infinity();
    SetSpecCube0(device, defaultTexture != nullptr ? defaultTexture->GetTextureID()
                                                   : builtintex::GetBlackCubeTextureID());
    SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_SpecCube0_HDR",
                           table.defaultSample.entries[0].hdrDecodeValues);
    // Infinite bounds mean that no position lies outside the default reflection. The w of the
    // probe position is the box projection flag, 0 here, and the w of the second position is the
    // blend distance, as in the probe loop.
    SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_SpecCube0_BoxMin", Vector4f(-inf, -inf, -inf, 1));
    SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_SpecCube0_BoxMax", Vector4f(inf, inf, inf, 1));
    SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_SpecCube0_ProbePosition", Vector4f(0, 0, 0, 0));
    SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_SpecCube1_ProbePosition", Vector4f(0, 0, 0, 1));
    const Lumaq::FastPropertyName lightAsQuad("_LightAsQuad");
    pass.properties.SetFloat(lightAsQuad, 1.0f);
    SetBlend(*material, 1.0f, 0.0f);
    // The keyword stays enabled on return; DoDeferredRenderLoop restores its saved keyword set
    // when it finishes.
    pass.keywords.Enable(kKeywordLightProbeSH);
    SetSHConstants(device.GetBuiltinParamValues(), lightProbeContext.ambientProbe);
    ShaderChannelMask channels = 0;
    // The target is already cleared to zero, so drawing a black default reflection would add
    // nothing.
    if (!isBlack)
    {
        DeviceViewProjMatricesState saved(device);
        LoadFullScreenOrthoMatrix(0.0f, farPlane, device);
        ApplyPass0(*material, pass, channels);
        device.SetDepthState(depthAlways);
        SetDrawnPixelsStencil(device);
        // The quad sits slightly beyond the near plane so that it is not clipped; a near plane of
        // 0.3 gives a depth of 0.3003.
        RenderFullScreenQuad(device, camera, channels, Rectf(0, 0, 1, 1), nearPlane * 1.001f);
    }

    // The probes of the table, larger and less important ones first.
    dynamic_array<DeferredReflectionProbe> list(kMemTempAlloc);
    list.reserve(table.GetSlotCount());
    for (size_t slot = 0; slot < table.GetSlotCount() && slot < table.cubeInfos.size(); ++slot)
    {
        const ReflectionProbesContext::ReflectionProbeCubeInfo& info = table.cubeInfos[slot];
        DeferredReflectionProbe& probe = list.emplace_back();
        probe.box = table.probeBounds[slot];
        probe.blendDistance = info.blendDistance;
        probe.importance = int16_t(info.importance);
        probe.boxProjection = info.boxProjection;
        // An instance ID of 0 means no texture, and the possibly stale texture stored in the table
        // is then ignored.
        probe.texture = info.textureInstanceID != 0 ? info.texture : TextureID();
        probe.hdrDecodeValues = info.hdrDecodeValues;
        probe.position = info.localToWorld.GetPosition();
    }
    // Pointers are sorted instead of the larger structs. They point into list, which must not grow
    // from here on.
    dynamic_array<const DeferredReflectionProbe*> sorted(kMemTempAlloc);
    for (const DeferredReflectionProbe& probe : list)
        sorted.push_back(&probe);
    std::sort(sorted.begin(), sorted.end(), ReflProbeSorter());
    SetBlend(*material, 5.0f, 10.0f);

    for (const DeferredReflectionProbe* probe : sorted)
    {
        const Vector3f c = probe->box.m_Center, e = probe->box.m_Extent;
        const float b = probe->blendDistance;
        // The drawn box is grown by the blend distance so that the fade zone is covered, while
        // BoxMin and BoxMax below keep the original bounds. The scale is the full size: extent 1
        // with blend distance 0.5 gives a width of 3.
        Matrix4x4f box;
        box.SetTranslate(c);
        box.Scale((e + Vector3f(b, b, b)) * 2.0f);
        SetSpecCube0(device, probe->texture);
        SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_SpecCube0_HDR", probe->hdrDecodeValues);
        SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_SpecCube0_BoxMin",
                               Vector4f(c.x - e.x, c.y - e.y, c.z - e.z, 1));
        SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_SpecCube0_BoxMax",
                               Vector4f(c.x + e.x, c.y + e.y, c.z + e.z, 1));
        SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_SpecCube0_ProbePosition",
                         Vector4f(probe->position.x, probe->position.y, probe->position.z,
                                  probe->boxProjection ? 1.0f : 0.0f));
        // The lower limit of 0.001 keeps the blend distance above zero for probes that do not
        // blend.
        SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_SpecCube1_ProbePosition",
                               Vector4f(0, 0, 0, std::max(b, 0.001f)));
        const ReflectionBoxKind kind = ClassifyReflectionBox(*probe, axis, cameraPosition, nearPlane, farPlane);

        // Scoped to one probe, so the orthographic matrices of a quad do not carry over to the
        // next box.
        DeviceViewProjMatricesState saved(device);
        if (kind.asQuad)
            LoadFullScreenOrthoMatrix(0.0f, farPlane, device);
        pass.properties.SetFloat(lightAsQuad, kind.asQuad ? 1.0f : 0.0f);
        if (kind.marked)
        {
            // The marking pass flips the volume bit for each face behind the surface. A surface
            // inside the box has just the back face behind it, one flip, and ends up set; a
            // surface in front of the box gets two flips and one beyond it none, so both end up
            // clear.
            const ShaderChannelMask marking = SetRenderStateForStencilMarking(device, pass, 0, kDeferredStencilDrawn);
            if (cube != nullptr)
                DrawUtil::DrawMesh(marking, *cube, box, -1);
            CleanupRenderStateAfterStencilMarking(device);
        }
        // Applied after the marking, which sets a pass and states of its own.
        ApplyPass0(*material, pass, channels);
        if (kind.asQuad || cube == nullptr)
        {
            const bool flip = device.GetInvertProjectionMatrix();
            // A flipped projection reverses the winding of the quad, so culling is forced off for
            // it and the override is lifted afterwards.
            if (flip)
                device.SetForceCullMode(kCullOff);
            if (!kind.asQuad)
                LoadFullScreenOrthoMatrix(0.0f, farPlane, device);
            SetDrawnPixelsStencil(device);
            RenderFullScreenQuad(device, camera, channels, Rectf(0, 0, 1, 1), nearPlane * 1.001f);
            if (flip)
                device.SetForceCullMode(kCullUnknown);
            continue;
        }
        // Boxes touching both planes were handled above, so this is the near plane alone. A box
        // touching the far plane alone keeps the raster and depth state of the pass.
        if (kind.nearTouched)
        {
            device.SetRasterState(insideRaster);
            device.SetDepthState(depthGreater);
        }
        SetReflectionStencil(device, kind.marked);
        DrawUtil::DrawMesh(channels, *cube, box, -1);
    }
    // Later draws would otherwise still be limited to drawn pixels.
    device.SetStencilState(disabled, 0);
    RaiseEvent(*context, kRenderEventReflectionsEnd, pass);
    reflections = target;
}

void DeferredRenderLoop::AddReflectionsToEmission(RenderTexture* reflections, RenderTexture* emission)
{
    Material* material = GetDeferredReflectionsMaterial();
    // The composition uses pass 1, so a shader with a single pass cannot do it and the emission
    // buffer is left as it was.
    if (material == nullptr || FirstSubShaderPassCount(*material) < 2)
        return;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context->camera;
    ShaderPassContext& pass = SharedPassContextOrDefault();
    const bool hdr = camera.IsRenderingIntoHDR();
    // RenderReflections leaves the factors 5 and 10 on this material, so they have to be replaced
    // before pass 1 is applied. The choice depends on whether the emission buffer is the HDR
    // camera target.
    SetBlend(*material, hdr ? 1.0f : 2.0f, hdr ? 1.0f : 0.0f);
    pass.properties.SetTexture(FastTexturePropertyName(Lumaq::FastPropertyName("_CameraReflectionsTexture")),
                               reflections);
    pass.properties.SetFloat(Lumaq::FastPropertyName("_LightAsQuad"), 1.0f);
    const int stereo = device.GetSinglePassStereoMode();
    RenderTexture::SetActive(emission, 0, -1, stereo == 2 || stereo == 3 ? -1 : 0);
    device.IgnoreNextUnresolveOnCurrentRenderTarget();
    DeviceViewProjMatricesState saved(device);
    LoadFullScreenOrthoMatrix(0.0f, camera.GetFar(), device);
    const ShaderChannelMask channels = material->SetPassSlow(1, pass, material->GetShader()->GetActiveSubShaderIndex());
    RenderFullScreenQuad(device, camera, channels, Rectf(0, 0, 1, 1), camera.GetNear() * 1.001f);
}
