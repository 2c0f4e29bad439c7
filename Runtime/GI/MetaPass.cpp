/*
 * Draws renderers flat into a lightmap-sized target with their shaders' meta pass and reads the
 * result back as albedo or emission texels. The two entry points at the top create an image, let
 * RenderObjects fill it and pass it on to postprocessing, which writes the caller's buffer.
 * RenderObjects borrows a target, sets the device state, calls RenderAllTheObjects twice and puts
 * the state back. RenderAllTheObjects sets the shader globals shared by all draws, then DrawObject
 * goes through the material slots of each object. Drawing needs g_SharedPassContext; without it
 * nothing is drawn.
 */
#include "Runtime/GI/MetaPass.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GI/GIHashes.h"
#include "Runtime/GI/GIObjectLookup.h"
#include "Runtime/GI/LightmapDilation.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/GISettings.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
// What setting a pass answers when it could not be set.
constexpr uint32_t kNoChannels = 0xFFFFFFFFu;
constexpr float kMaxOutputValue = 0.97f;
constexpr int kLinearColorSpace = 1;

// The pool's read/write modes.
constexpr int kReadWriteLinear = 1;
constexpr int kReadWriteSRGB = 2;

bool HasAny(GIRenderType type, int bits)
{
    return (int(type) & bits) != 0;
}

// The material's own shader, not the default one that stands in for none.
Shader* ShaderOf(const Material& material)
{
    return material.GetShaderPPtr();
}

// A material slot of a renderer: what is drawn for it with which sub-mesh.
struct MaterialSubMesh
{
    // May be null for an empty slot, which is then drawn with the fallback material.
    Material* material;
    int subMeshIndex;
};

// Writes to the shared context that DrawObject hands to SetPassSlow, so a value must be set before
// the objects that need it are drawn.
void SetGlobalVector(const char* name, const Vector4f& value)
{
    g_SharedPassContext->properties.SetVector(Lumaq::FastPropertyName(name), value);
}

void SetGlobalFloat(const char* name, float value)
{
    g_SharedPassContext->properties.SetFloat(Lumaq::FastPropertyName(name), value);
}

// With an emission target only materials emitting the way asked for are drawn.
bool EmitsAsWanted(Material& material, GIRenderType type)
{
    // A type with neither emission flag ends in false, so nothing at all is drawn into an emission
    // target for it.
    if (HasAny(type, kGIRenderRealtimeEmissive) && gi::HasRealtimeEmissive(material))
        return true;
    return HasAny(type, kGIRenderBakedEmissive) && gi::HasBakedEmissive(material);
}

// Never null for an ID that finds no object, so the messages below can use it directly.
const char* ObjectName(int instanceID)
{
    Object* object = GetObjectFromInstanceId(instanceID);
    return object != nullptr ? object->GetName() : "N/A";
}

void DrawObject(const AlbedoRendererObject& object, GIRenderType type, eRenderTextureType target,
                Material* fallback, int fallbackPass, int fallbackSubShader, GfxDevice& device)
{
    MeshRenderer* renderer = GetRendererFromInstanceId(object.rendererInstanceID);
    // Terrains draw only through a terrain manager, which the engine does
    // not have: they give no pairs.
    if (renderer == nullptr)
        return;
    Mesh* mesh = renderer->GetCachedMesh();
    const int slots = renderer->GetMaterialCount();
    if (mesh == nullptr || slots == 0)
        return;
    dynamic_array<MaterialSubMesh> pairs(kMemTempAlloc);
    pairs.reserve(size_t(slots));
    for (int i = 0; i < slots; ++i)
        pairs.push_back({renderer->GetMaterial(i), renderer->GetSubsetIndex(i)});

    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // Both names get the same scale and offset, so the object lands in the same place whichever UV
    // set the shader is told to use.
    SetBuiltinVectorByName(builtins, "vorla_LightmapST", object.lightmapST);
    SetBuiltinVectorByName(builtins, "vorla_DynamicLightmapST", object.lightmapST);

    for (const MaterialSubMesh& pair : pairs)
    {
        Material* material = pair.material;
        int passIndex = material != nullptr ? GetMetaShaderPassIndex(*material) : -1;
        // A pass index of 0 or more implies that the material has a shader, so ShaderOf cannot be
        // null here.
        int subShaderIndex = passIndex >= 0 ? ShaderOf(*material)->GetActiveSubShaderIndex() : 0;
        if (passIndex < 0)
        {
            // Material, pass and sub-shader are replaced together, because the two indices have
            // meaning only within the shader they came from.
            material = fallback;
            passIndex = fallbackPass;
            subShaderIndex = fallbackSubShader;
        }
        // Reached when the fallback has no meta pass either. Only this slot is skipped, and the
        // message names the slot's own material rather than the fallback.
        if (material == nullptr || passIndex < 0)
        {
            printf_console("GI: material '%s' does not have Meta pass, and could not find default material. Object "
                           "'%s' will not be affecting GI.\n",
                           pair.material != nullptr ? pair.material->GetName() : "N/A",
                           ObjectName(object.rendererInstanceID));
            continue;
        }
        // Emission is judged by the slot's own material even when the fallback draws in its place;
        // the fallback is asked only for an empty slot.
        Material& emitter = pair.material != nullptr ? *pair.material : *material;
        if (target == kRenderTextureEmissive && !EmitsAsWanted(emitter, type))
            continue;
        const uint32_t channels = material->SetPassSlow(passIndex, *g_SharedPassContext, subShaderIndex);
        if (channels == kNoChannels)
        {
            ErrorStringObject(Format("GI: Setting up material '%s' failed. Does your shader have compilation errors? "
                                     "Object '%s' will not be affecting GI.",
                                     material->GetName(), ObjectName(object.rendererInstanceID))
                                  .c_str(),
                              object.rendererInstanceID);
            continue;
        }
        // Follows SetPassSlow so that the renderer's own property values are applied over those of
        // the material.
        if (const ShaderPropertySheet* block = renderer->GetCustomProperties())
            device.SetShaderPropertiesShared(*block);
        DrawUtil::DrawMeshRaw(ShaderChannelMask(channels), *mesh, pair.subMeshIndex,
                              renderer->GetCachedAdditionalVertexStreams());
    }
}
} // namespace

bool RenderAlbedoAndEmissive(int width, int height, const dynamic_array<AlbedoRendererObject>& objects,
                             ColorRGBA32* out, int downsampleCount, int dilateCount, GIRenderType type,
                             bool postprocess, const ChartMask* mask)
{
    // A null renderer draws nothing that could be read back, so it is refused like a missing
    // device.
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || device->GetRenderer() == kGfxRendererNull)
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    const bool emissive = HasAny(type, kGIRenderRealtimeEmissive | kGIRenderBakedEmissive);
    Image image(width, height, emissive ? kTexFormatRGBAHalf : kTexFormatARGB32);
    if (!RenderObjects(kRenderTextureAlbedo, objects, type, &image, true))
        return false;
    PostprocessAlbedo(image, out, downsampleCount, dilateCount, postprocess, mask);
    return true;
}

bool RenderEmissive(int width, int height, const dynamic_array<AlbedoRendererObject>& objects,
                    Geo::GeoFp16Texture::Pixel* out, int downsampleCount, int dilateCount, GIRenderType type,
                    bool postprocess, const ChartMask* mask)
{
    // The emission target is half float and its texels are copied as such:
    // an 8-bit image here would be read past its end.
    Image image(width, height, kTexFormatRGBAHalf);
    // Swizzle reorders four-byte texels, so it stays off for this eight-byte format.
    if (!RenderObjects(kRenderTextureEmissive, objects, type, &image, false))
        return false;
    PostprocessEmissive(image, out, downsampleCount, dilateCount, postprocess, mask);
    return true;
}

bool RenderObjects(eRenderTextureType target, const dynamic_array<AlbedoRendererObject>& objects,
                   GIRenderType type, ImageReference* image, bool swizzle)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (device == nullptr || pool == nullptr || image == nullptr)
        return false;
    const bool albedo = target == kRenderTextureAlbedo;
    const int width = image->GetWidth(), height = image->GetHeight();
    // The pool answers a size below 1 with the camera's.
    if (width < 1 || height < 1 || !image->IsValid())
        return false;
    // From here to ReleaseTempBuffer there is no early return; one added in between would have to
    // release the buffer and restore the device state as well.
    RenderTexture* texture = pool->GetTempBuffer(width, height, kDepthFormatNone,
                                                 albedo ? kRTFormatARGB32 : kRTFormatARGBHalf, 0,
                                                 albedo ? kReadWriteSRGB : kReadWriteLinear, 0, 1, 0);
    if (texture == nullptr)
        return false;

    // Only a frame begun here is ended here, so a caller that is already inside a frame keeps its
    // own.
    const bool beginFrame = !device->IsInsideFrame();
    if (beginFrame)
        device->BeginFrame();

    const bool sRGBWrite = device->GetSRGBWrite();
    // Matches the target's read/write mode: albedo is encoded as sRGB on writing, emission is
    // stored as linear values.
    device->SetSRGBWrite(albedo);
    RenderTexture::SetActive(texture);
    // The clear alpha decides what dilation later sees. Undrawn albedo texels have alpha 0 and can
    // be filled from their neighbours; undrawn emission texels have alpha 1 and count as covered
    // black.
    device->Clear(kGfxClearAll, albedo ? ColorRGBAf(0, 0, 0, 0) : ColorRGBAf(0, 0, 0, 1), 1.0f, 0);

    const Matrix4x4f view = device->GetViewMatrix(), world = device->GetWorldMatrix(),
                     projection = device->GetProjectionMatrix();
    const bool invertProjection = device->GetInvertProjectionMatrix();
    Matrix4x4f ortho;
    // With identity view and world matrices, positions from 0 to 1 span the whole target: x = 0.5
    // falls in the middle of its width, whatever the size.
    ortho.SetOrtho(0, 1, 0, 1, -1, 1);
    device->SetInvertProjectionMatrix(false);
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(Matrix4x4f::identity);
    device->SetWorldMatrix(Matrix4x4f::identity);

    RenderAllTheObjects(type, objects, target);
    // Once more in wireframe, so that charts thinner than a texel still cover texels.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(true);
    RenderAllTheObjects(type, objects, target);
    device->SetWireframe(wireframe);

    // Has to happen while the texture is still active and not yet released. The result is held
    // back until the end, so a failed readback goes through the same restoring steps.
    const bool readBack = device->ReadbackImage(*image, 0, 0, width, height, 0, 0);

    device->SetSRGBWrite(sRGBWrite);
    device->SetInvertProjectionMatrix(invertProjection);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
    device->SetProjectionMatrix(projection);
    pool->ReleaseTempBuffer(texture);
    if (beginFrame)
        device->EndFrame();

    if (swizzle && image->IsValid())
        Swizzle(reinterpret_cast<ColorRGBA32*>(image->GetImageData()), width, height);
    // No render texture is active afterwards; a caller that had one must activate it again.
    RenderTexture::SetActive(nullptr);
    return readBack;
}

void RenderAllTheObjects(GIRenderType type, const dynamic_array<AlbedoRendererObject>& objects,
                         eRenderTextureType target)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || g_SharedPassContext == nullptr)
        return;
    // The default material is preferred, and the default diffuse one steps in when the first is
    // missing or has no meta pass. If that fails too, fallbackPass is -1 and DrawObject reports
    // each slot that needed it.
    Material* fallback = Material::GetDefaultMaterial();
    if (fallback == nullptr || GetMetaShaderPassIndex(*fallback) < 0)
        fallback = Material::GetDefaultDiffuseMaterial();
    const int fallbackPass = fallback != nullptr ? GetMetaShaderPassIndex(*fallback) : -1;
    Shader* fallbackShader = fallback != nullptr ? ShaderOf(*fallback) : nullptr;
    const int fallbackSubShader = fallbackShader != nullptr ? fallbackShader->GetActiveSubShaderIndex() : 0;

    // Exactly one of x and y is 1 while objects are drawn: x for the static lightmap UVs, y for
    // the other set.
    SetGlobalVector("vorla_MetaVertexControl", HasAny(type, kGIRenderStaticLightmapUVs) ? Vector4f(1, 0, 0, 0)
                                                                                         : Vector4f(0, 1, 0, 0));
    // The two switches are independent. An albedo target turns the first on even without the
    // albedo flag, so a baked emission type gives (1, 1) there and (0, 1) on an emission target.
    const float albedo = HasAny(type, kGIRenderAlbedo) || target == kRenderTextureAlbedo ? 1.0f : 0.0f;
    const float emission = HasAny(type, kGIRenderRealtimeEmissive | kGIRenderBakedEmissive) ? 1.0f : 0.0f;
    SetGlobalVector("vorla_MetaFragmentControl", Vector4f(albedo, emission, 0, 0));
    const GISettings* settings = GetGISettings();
    // The shader receives the reciprocal: a boost of 2 is passed as 0.5, and missing settings
    // count as a boost of 1.
    SetGlobalFloat("vorla_OneOverOutputBoost", 1.0f / (settings != nullptr ? settings->m_AlbedoBoost : 1.0f));
    SetGlobalFloat("vorla_MaxOutputValue", kMaxOutputValue);
    SetGlobalFloat("vorla_UseLinearSpace", GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);

    for (const AlbedoRendererObject& object : objects)
        DrawObject(object, type, target, fallback, fallbackPass, fallbackSubShader, *device);

    // The shared context outlives this call, so the two controls are zeroed to keep this selection
    // out of later draws. The three float globals keep their values.
    SetGlobalVector("vorla_MetaVertexControl", Vector4f(0, 0, 0, 0));
    SetGlobalVector("vorla_MetaFragmentControl", Vector4f(0, 0, 0, 0));
}

void PostprocessAlbedo(const Image& image, ColorRGBA32* out, int downsampleCount, int dilateCount, bool postprocess,
                       const ChartMask* mask)
{
    // Without postprocessing the counts and the mask are ignored, and out must hold the full-size
    // image instead of the reduced one. The plain copy takes the rows to be packed, four bytes per
    // texel. An invalid image then leaves out untouched.
    if (postprocess)
        DilateAndDownsample(image, downsampleCount, dilateCount, out, mask);
    else if (image.IsValid())
        std::memcpy(out, image.GetImageData(), size_t(image.GetWidth()) * size_t(image.GetHeight()) * 4);
}

void PostprocessEmissive(const Image& image, Geo::GeoFp16Texture::Pixel* out, int downsampleCount, int dilateCount,
                         bool postprocess, const ChartMask* mask)
{
    // As for albedo, but a texel is four half-float channels, hence eight bytes in the plain copy.
    if (postprocess)
        DilateAndDownsampleFP16(image, downsampleCount, dilateCount, out, mask);
    else if (image.IsValid())
        std::memcpy(out, image.GetImageData(), size_t(image.GetWidth()) * size_t(image.GetHeight()) * 8);
}

// There are three outcomes: null with index -1 when the material has no shader; the shader with
// index -1 and a null pass when no meta pass is found; the shader with both set otherwise. Callers
// must therefore test index or pass, not just the returned pointer.
Shader* GetMetaShaderPass(Material& material, Lumaq::Pass*& pass, int& index)
{
    pass = nullptr;
    index = -1;
    Shader* shader = ShaderOf(material);
    if (shader == nullptr)
        return nullptr;
    Lumaq::IntShader* intShader = shader->GetIntShader();
    if (intShader == nullptr || intShader->GetSubShaders().empty())
        return shader;
    // Only the active sub-shader is searched and index counts within it, which is why DrawObject
    // passes the active sub-shader's index along with the pass.
    Lumaq::SubShader& subShader = intShader->GetActiveSubShader();
    index = GetMetaShaderPassIndex(subShader);
    if (index >= 0)
        pass = subShader.GetPass(index);
    return shader;
}

int GetMetaShaderPassIndex(Material& material)
{
    Lumaq::Pass* pass = nullptr;
    int index = -1;
    GetMetaShaderPass(material, pass, index);
    return index;
}

// Searches from the end, so the last meta pass wins: with meta passes at 1 and 3 the answer is 3.
// A sub-shader without passes gives -1.
int GetMetaShaderPassIndex(Lumaq::SubShader& subShader)
{
    for (int i = subShader.GetPassCount() - 1; i >= 0; --i)
        if (subShader.GetPass(i)->GetLightMode() == Lumaq::kPassMeta)
            return i;
    return -1;
}
