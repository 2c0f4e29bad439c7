#include "Runtime/Graphics/ImageFilters.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/CameraQueries.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kEngineMadeHideFlags = 61;
constexpr uint32_t kChannelsOfNoProgram = 0xFFFFFFFFu;
// Position and texture coordinate 0.
constexpr uint32_t kQuadChannels = (1u << 0) | (1u << 3);
// Stereo matrix slots of the device.
constexpr int kStereoProjection = 0;
constexpr int kStereoView = 1;

const char* const s_BlitCopyShaderNames[ImageFilters::kBlitCopyModeCount] = {
    "Hidden/BlitCopy",
    "Hidden/VR/BlitTexArraySlice",
    "Hidden/BlitCopyDepth",
    "Hidden/ConvertTexture",
    "Hidden/BlitToDepth",
    "Hidden/BlitToDepth_MSAA",
    "Hidden/VR/BlitTexArraySliceToDepth",
    "Hidden/VR/BlitTexArraySliceToDepth_MSAA",
};

// By instance ID, so that a copy material destroyed elsewhere is made again.
PPtr<Material> s_BlitCopyMaterials[ImageFilters::kBlitCopyModeCount];

RegisterRuntimeInitializeAndCleanup gAutoCleanup(nullptr, &CleanupImageFilterGlobals, 0);

const FastTexturePropertyName& MainTexName()
{
    static const FastTexturePropertyName name("_MainTex", "_MainTex_ST", "_MainTex_TexelSize", "_MainTex_HDR");
    return name;
}

// The camera depth textures' scale-offset names, set to the eye's placement.
const Lumaq::FastPropertyName* DepthScaleOffsetNames()
{
    static const Lumaq::FastPropertyName names[4] = {
        Lumaq::FastPropertyName("_CameraDepthTexture_ST"), Lumaq::FastPropertyName("_CameraDepthNormalsTexture_ST"),
        Lumaq::FastPropertyName("_LastCameraDepthTexture_ST"),
        Lumaq::FastPropertyName("_LastCameraDepthNormalsTexture_ST")};
    return names;
}

int StereoKeyword(int mode)
{
    switch (mode)
    {
        case kSinglePassStereoSideBySide:
            return kKeywordSinglePassStereo;
        case kSinglePassStereoInstancing:
            return kKeywordStereoInstancingOn;
        case kSinglePassStereoMultiview:
            return kKeywordStereoMultiviewOn;
        default:
            return -1;
    }
}

void SwitchStereoKeyword(ShaderPassContext& context, int from, int to)
{
    if (StereoKeyword(from) >= 0)
        context.keywords.Disable(StereoKeyword(from));
    if (StereoKeyword(to) >= 0)
        context.keywords.Enable(StereoKeyword(to));
}

class SetAndRestoreWireframeMode
{
public:
    explicit SetAndRestoreWireframeMode(GfxDevice& device) : m_Device(device), m_Saved(device.GetWireframe())
    {
        device.SetWireframe(false);
    }
    ~SetAndRestoreWireframeMode() { m_Device.SetWireframe(m_Saved); }
    SetAndRestoreWireframeMode(const SetAndRestoreWireframeMode&) = delete;
    SetAndRestoreWireframeMode& operator=(const SetAndRestoreWireframeMode&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Saved;
};

void GetSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    if (texture != nullptr && texture->Create())
    {
        color = texture->GetColorSurfaceHandle();
        depth = texture->GetDepthSurfaceHandle();
        return;
    }
    GfxDevice& device = GetGfxDevice();
    color = RenderSurfaceHandle(device.GetBackBufferColorSurface());
    depth = RenderSurfaceHandle(device.GetBackBufferDepthSurface());
}

// The unit square at z 0.1 over the UV rectangle (0, 0, right, top).
void DrawQuad(GfxDevice& device, bool flipV, float right, float top)
{
    const float low = flipV ? top : 0.0f, high = flipV ? 0.0f : top;
    device.ImmediateBegin(kPrimitiveQuads, ShaderChannelMask(kQuadChannels));
    device.ImmediateTexCoord(0, 0.0f, low, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoord(0, 0.0f, high, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoord(0, right, high, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoord(0, right, low, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}
} // namespace

void CleanupImageFilterGlobals(void*)
{
    for (PPtr<Material>& material : s_BlitCopyMaterials)
        material = PPtr<Material>();
}

Material* ImageFilters::GetBlitCopyMaterial(BlitCopyMode mode)
{
    if (mode < 0 || mode >= kBlitCopyModeCount)
        return nullptr;
    if (Material* cached = s_BlitCopyMaterials[mode])
        return cached;
    Shader* shader = FindBuiltinShader(s_BlitCopyShaderNames[mode]);
    if (shader == nullptr)
    {
        ErrorString("Unable to blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = Material::CreateMaterial(*shader, kEngineMadeHideFlags, false);
    s_BlitCopyMaterials[mode] = PPtr<Material>(material);
    return material;
}

void ImageFilters::Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
                        const Vector2f& scale, const Vector2f& offset, bool keepViewport)
{
    if (source == nullptr && destination != nullptr)
    {
        RectT<int> rect(0, 0, destination->GetGPUWidth(), destination->GetGPUHeight());
        const CameraQueryHooks& cameras = GetCameraQueryHooks();
        if (Camera* camera = GetCurrentCameraPtr(); camera != nullptr && cameras.getRenderRectangle != nullptr)
            rect = RectfToRectInt(cameras.getRenderRectangle(*camera));
        destination->GrabPixels(rect.x, rect.y, rect.width, rect.height);
        return;
    }
    if (source == destination)
        return;
    Material* material = GetBlitCopyMaterial(source != nullptr && source->IsDepthTexture() ? kBlitCopyDepth : kBlitCopy);
    if (material == nullptr)
        return;
    const BlitFlags flags = BlitFlags(kBlitSetRenderTarget | (keepViewport ? uint32_t(kBlitKeepViewport) : 0u));
    Blit(context, source, destination, depthSlice, material, -1, flags, -1, scale, offset);
}

void ImageFilters::Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
                        Material* material, int pass, BlitFlags flags, int cubeFace, const Vector2f& scale,
                        const Vector2f& offset)
{
    if (material == nullptr)
        return;
    // Acquiring the shared data brings stale hashes up to date first.
    const SharedMaterialData* data = material->AcquireSharedMaterialData();
    if (data == nullptr)
        return;
    if (material->HasProperty(MainTexName().name))
        flags = BlitFlags(flags | kBlitSetMainTexture);
    Blit(context, source, destination, depthSlice, data, material->GetName(), material->GetShader(), pass, flags,
         cubeFace, scale, offset);
    data->Release();
}

void ImageFilters::Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
                        const SharedMaterialData* data, const char* materialName, Shader* shader, int pass,
                        BlitFlags flags, int cubeFace, const Vector2f& scale, const Vector2f& offset)
{
    if (data == nullptr || shader == nullptr || shader->GetIntShader() == nullptr ||
        shader->GetIntShader()->GetSubShaders().empty())
        return;
    Lumaq::SubShader& subShader = *shader->GetIntShader()->GetSubShaders()[0];
    const int passes = subShader.GetPassCount();
    if (pass != -1 && (pass < 0 || pass >= passes))
    {
        ErrorString(Format("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                           materialName != nullptr ? materialName : "", passes)
                        .c_str());
        return;
    }
    const int firstPass = pass == -1 ? 0 : pass;
    const int endPass = pass == -1 ? passes : pass + 1;

    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState savedMatrices(device);
    SetAndRestoreWireframeMode wireframe(device);
    BlitStereoHelper stereo(device, context, destination);
    SetupRenderTargetCommon(device, source, destination, depthSlice, flags, cubeFace);

    const bool flipV = source != nullptr && source->GetTexelSize().y < 0.0f;
    float right = 1.0f, top = 1.0f;
    if (source != nullptr && source->GetUsageMode() == kTexUsageAlwaysPadded && source->GetGPUWidth() > 0 &&
        source->GetGPUHeight() > 0)
    {
        right = float(source->GetDataWidth()) / float(source->GetGPUWidth());
        top = float(source->GetDataHeight()) / float(source->GetGPUHeight());
    }

    const ShaderKeywordSet savedKeywords = context.keywords;
    context.keywords |= data->GetKeywords();
    // A null source leaves the material's own "_MainTex" in place.
    const bool setMainTexture = (flags & kBlitSetMainTexture) != 0 && source != nullptr;
    {
        ShaderPropertySheet sheet(kMemTempAlloc);
        sheet.ReservePropertyCount(8);
        sheet.ReserveValueBuffer(160);
        if (setMainTexture)
            sheet.SetTexture(MainTexName(), source);
        const VRTextureUsage usage = source != nullptr ? source->GetVRUsage() : 0;
        const int mode = device.GetSinglePassStereoMode();
        const int eyes = mode == kSinglePassStereoInstancing || mode == kSinglePassStereoMultiview ? 1
                         : stereo.GetStereoMode() != 0                                            ? 2
                                                                                                  : 1;
        for (int eye = 0; eye < eyes; ++eye)
        {
            stereo.PrepareEyeRender(eye, data->GetProperties(), sheet, setMainTexture, scale, offset, usage);
            for (int i = firstPass; i < endPass; ++i)
            {
                Lumaq::SubPrograms programs;
                const uint32_t channels = subShader.GetPass(i)->ApplyPass(
                    data->GetStateKey(), &data->GetProperties(), context, shader, i, nullptr, &programs, nullptr);
                if (channels == kChannelsOfNoProgram)
                    continue;
                device.SetShaderPropertiesCopied(sheet);
                DrawQuad(device, flipV, right, top);
            }
        }
    }
    context.keywords = savedKeywords;
}

void ImageFilters::SetupRenderTargetCommon(GfxDevice& device, Texture*, RenderTexture* destination, int depthSlice,
                                           BlitFlags flags, int cubeFace)
{
    RenderTexture* active = RenderTexture::GetActive(0);
    const bool multisampled = active != nullptr && active->GetAntiAliasing() > 1;
    if ((flags & kBlitSetRenderTarget) == 0 && !multisampled && !device.HasActiveRandomWriteTarget())
        return;
    uint32_t activeFlags = (flags & kBlitKeepViewport) != 0 ? uint32_t(RenderTexture::kSetActiveKeepViewport) : 0u;
    if (multisampled)
        activeFlags |= RenderTexture::kSetActiveResolveKept;
    SetCurrentRenderTarget(destination, depthSlice, activeFlags, cubeFace);
}

void ImageFilters::SetSurfaceUseResolvedBuffer(RenderSurfaceHandle& color, RenderSurfaceHandle& depth, bool resolved)
{
    if (!color.IsValid() || color.object->samples < 2)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetSurfaceFlags(color, resolved ? 4u : 0u);
    if (depth.IsValid())
        device.SetSurfaceFlags(depth, resolved ? 4u : 0u);
}

void ImageFilters::SetSurfaceUseResolvedBuffer(RenderTexture* texture, bool resolved)
{
    RenderSurfaceHandle color, depth;
    GetSurfaces(texture, color, depth);
    SetSurfaceUseResolvedBuffer(color, depth, resolved);
}

void DiscardTarget(RenderTexture* texture)
{
    if (texture != nullptr && !texture->Create())
        return;
    RenderSurfaceHandle color, depth;
    GetSurfaces(texture, color, depth);
    GfxDevice& device = GetGfxDevice();
    if (color.IsValid() && !color.object->backBuffer)
        device.DiscardContents(color);
    device.IgnoreNextUnresolveOnRS(depth);
}

void SetCurrentRenderTarget(RenderTexture* texture, int depthSlice, uint32_t setActiveFlags, int cubeFace)
{
    RenderSurfaceHandle color, depth;
    GetSurfaces(texture, color, depth);
    const bool created = texture != nullptr && texture->IsCreated();
    const TextureDimension dimension = created ? texture->GetDimension() : kTexDim2D;
    const bool layered = dimension == kTexDim2DArray || dimension == kTexDim3D || dimension == kTexDimCubeArray;
    RenderTexture::SetActive(1, &color, depth, created ? texture : nullptr, 0, cubeFace, layered ? depthSlice : 0,
                             setActiveFlags);
}

BlitStereoHelper::BlitStereoHelper(GfxDevice& device, ShaderPassContext& context, RenderTexture* destination)
    : m_Device(device), m_Context(context), m_SavedStereoMode(device.GetSinglePassStereoMode()),
      m_SavedEyeMask(device.GetSinglePassStereoEyeMask())
{
    if (destination != nullptr && destination->GetVRUsage() == 2)
    {
        device.SaveStereoConstants();
        m_SavedEyeMask = device.GetSinglePassStereoEyeMask();
        m_StereoMode = destination->GetVolumeDepth() > 1 ? kSinglePassStereoInstancing : kSinglePassStereoSideBySide;
        device.SetSinglePassStereo(SinglePassStereo(m_StereoMode));
        SwitchStereoKeyword(context, m_SavedStereoMode, m_StereoMode);
    }
    else if (m_SavedStereoMode != kSinglePassStereoNone)
    {
        m_StereoMode = kSinglePassStereoNone;
        device.SetSinglePassStereo(kSinglePassStereoNone);
    }
    SetFullScreenOrthoMatrix();
}

BlitStereoHelper::~BlitStereoHelper()
{
    if (m_StereoMode != kSinglePassStereoNone)
    {
        m_Device.RestoreStereoConstants();
        m_Device.SetSinglePassStereoEyeMask(m_SavedEyeMask);
        SwitchStereoKeyword(m_Context, m_StereoMode, m_SavedStereoMode);
    }
    if (m_SavedStereoMode != m_StereoMode)
        m_Device.SetSinglePassStereo(SinglePassStereo(m_SavedStereoMode));
}

void BlitStereoHelper::SetFullScreenOrthoMatrix()
{
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    if (m_StereoMode == kSinglePassStereoNone)
    {
        m_Device.SetProjectionMatrix(ortho);
        m_Device.SetViewMatrix(Matrix4x4f::identity);
        return;
    }
    m_Device.SetWorldMatrix(Matrix4x4f::identity);
    // The VR device interface has no query yet that would switch projection
    // inversion off for the eyes, so the device's setting stays.
    const bool invert = m_Device.GetInvertProjectionMatrix();
    for (MonoOrStereoscopicEye eye : {kMonoOrStereoscopicEyeLeft, kMonoOrStereoscopicEyeRight})
    {
        m_Device.SetStereoMatrix(eye, kStereoProjection, ortho);
        m_Device.SetStereoMatrix(eye, kStereoView, Matrix4x4f::identity);
    }
    m_Device.SetInvertProjectionMatrix(invert);
}

Vector4f BlitStereoHelper::CalculateStereoScaleAndOffset(int eye) const
{
    // Without a VR device that reports stereo rendering the eye covers the
    // whole texture; side by side halves it.
    Vector4f value(1.0f, 1.0f, 0.0f, 0.0f);
    if (m_StereoMode == kSinglePassStereoSideBySide)
    {
        m_Device.SetSinglePassStereoEyeMask(eye == 0 ? 1u : 2u);
        value.x *= 0.5f;
        value.z = float(eye) * 0.5f + value.z;
    }
    return value;
}

void BlitStereoHelper::PrepareEyeRender(int eye, const ShaderPropertySheet& materialProperties,
                                        ShaderPropertySheet& sheet, bool setMainTexture, const Vector2f& scale,
                                        const Vector2f& offset, VRTextureUsage usage)
{
    const Vector4f so = CalculateStereoScaleAndOffset(eye);
    if (setMainTexture)
    {
        if (usage != 0)
            sheet.SetTextureScaleAndOffset(MainTexName(), Vector2f(scale.x * so.x, scale.y * so.y),
                                           Vector2f(offset.x * so.x + so.z, offset.y * so.y + so.w));
        else
            sheet.SetTextureScaleAndOffset(MainTexName(), scale, offset);
    }
    const int vectorBegin = materialProperties.GetRangeBegin(ShaderPropertySheet::kVector);
    const int vectorEnd = materialProperties.GetRangeEnd(ShaderPropertySheet::kVector);
    for (int i = materialProperties.GetRangeBegin(ShaderPropertySheet::kTexture);
         i < materialProperties.GetRangeEnd(ShaderPropertySheet::kTexture); ++i)
    {
        const ShaderPropertySheet::TextureProperty* texture = materialProperties.GetTextureProperty(
            ShaderPropertySheet::DescOffset(materialProperties.GetDescriptor(i)));
        if (texture->texEnv.vrUsage == 0 || texture->scaleOffsetIndex < 0 ||
            vectorBegin + texture->scaleOffsetIndex >= vectorEnd)
            continue;
        sheet.SetVector(materialProperties.GetName(vectorBegin + texture->scaleOffsetIndex), so);
    }
    for (int i = 0; i < 4; ++i)
        sheet.SetVector(DepthScaleOffsetNames()[i], so);
}
