#include "Runtime/Graphics/ImageFilters.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Word.h"

namespace ImageFilters
{
namespace
{
constexpr int kEngineMadeHideFlags = 61;
constexpr uint32_t kChannelsOfNoProgram = 0xFFFFFFFFu;
// Position and texture coordinate 0.
constexpr uint32_t kQuadChannels = (1u << 0) | (1u << 3);

// By instance ID, so that a copy material destroyed elsewhere is made again.
PPtr<Material> s_BlitCopyMaterial;

class ScopedWireframeOff
{
public:
    explicit ScopedWireframeOff(GfxDevice& device) : m_Device(device), m_Saved(device.GetWireframe())
    {
        device.SetWireframe(false);
    }
    ~ScopedWireframeOff() { m_Device.SetWireframe(m_Saved); }
    ScopedWireframeOff(const ScopedWireframeOff&) = delete;
    ScopedWireframeOff& operator=(const ScopedWireframeOff&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Saved;
};

// A destination is bound when asked, and whenever a multisampled texture is
// active (a blit never draws into one).
void SetupRenderTarget(RenderTexture* destination, int depthSlice, BlitFlags flags, int cubeFace)
{
    RenderTexture* active = RenderTexture::GetActive(0);
    const bool multisampled = active != nullptr && active->GetAntiAliasing() > 1;
    if ((flags & kBlitSetRenderTarget) == 0 && !multisampled)
        return;
    uint32_t activeFlags = (flags & kBlitKeepViewport) != 0 ? uint32_t(RenderTexture::kSetActiveKeepViewport) : 0u;
    if (multisampled)
        activeFlags |= RenderTexture::kSetActiveResolveKept;
    RenderTexture::SetActive(destination, 0, cubeFace, depthSlice, activeFlags);
}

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

Material* GetBlitCopyMaterial()
{
    if (Material* cached = s_BlitCopyMaterial)
        return cached;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string("Hidden/BlitCopy")) : nullptr;
    if (shader == nullptr)
    {
        ErrorString("Unable to blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = Material::CreateMaterial(*shader, kEngineMadeHideFlags, false);
    s_BlitCopyMaterial = PPtr<Material>(material);
    return material;
}

void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
          const Vector2f& scale, const Vector2f& offset, bool keepViewport)
{
    if (source == nullptr && destination != nullptr)
    {
        // No camera renders in this build, so the whole target is grabbed.
        destination->GrabPixels(0, 0, destination->GetGPUWidth(), destination->GetGPUHeight());
        return;
    }
    if (source == destination)
        return;
    Material* material = GetBlitCopyMaterial();
    if (material == nullptr)
        return;
    const BlitFlags flags = BlitFlags(kBlitSetRenderTarget | (keepViewport ? uint32_t(kBlitKeepViewport) : 0u));
    Blit(context, source, destination, depthSlice, material, -1, flags, -1, scale, offset);
}

void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
          Material* material, int pass, BlitFlags flags, int cubeFace, const Vector2f& scale,
          const Vector2f& offset)
{
    if (material == nullptr)
        return;
    if (material->HasProperty(Lumaq::FastPropertyName("_MainTex")))
        flags = BlitFlags(flags | kBlitSetMainTexture);
    const SharedMaterialData* data = material->AcquireSharedMaterialData();
    if (data == nullptr)
        return;
    Blit(context, source, destination, depthSlice, data, material->GetName(), material->GetShader(), pass, flags,
         cubeFace, scale, offset);
    data->Release();
}

void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
          const SharedMaterialData* data, const char* materialName, Shader* shader, int pass, BlitFlags flags,
          int cubeFace, const Vector2f& scale, const Vector2f& offset)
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
    ScopedWireframeOff wireframe(device);
    SetupRenderTarget(destination, depthSlice, flags, cubeFace);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, device);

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
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.ReservePropertyCount(8);
    sheet.ReserveValueBuffer(160);
    if ((flags & kBlitSetMainTexture) != 0 && source != nullptr)
    {
        const FastTexturePropertyName mainTex(Lumaq::FastPropertyName("_MainTex"));
        sheet.SetTexture(mainTex, source);
        sheet.SetTextureScaleAndOffset(mainTex, scale, offset);
    }

    for (int i = firstPass; i < endPass; ++i)
    {
        Lumaq::SubPrograms programs;
        const uint32_t channels = subShader.GetPass(i)->ApplyPass(data->GetStateKey(), &data->GetProperties(), context,
                                                                  shader, i, nullptr, &programs, nullptr);
        if (channels == kChannelsOfNoProgram)
            continue;
        device.SetShaderPropertiesCopied(sheet);
        DrawQuad(device, flipV, right, top);
    }
    context.keywords = savedKeywords;
}
} // namespace ImageFilters
