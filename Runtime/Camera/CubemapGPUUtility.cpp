/*
 * Draws cube faces as full-target quads, either to mix two cubemaps or to build a blurred mip
 * chain. Both jobs set up FaceMatrices and a MaterialStateCache for the length of one call, then
 * send each face through RenderFace, which consumes the property values set just before it. The
 * convolution alternates between two textures, so that each blurred level reads the level above it
 * from the other texture, and afterwards brings the result back into the source. The materials are
 * made on first use and kept in the static pointers until clean-up.
 */
#include "Runtime/Camera/CubemapGPUUtility.h"

#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cmath>

namespace
{
PPtr<Material> s_BlendMaterial;
PPtr<Material> s_BlurMaterial;
PPtr<Material> s_CopyMaterial;

RegisterRuntimeInitializeAndCleanup s_CleanupRegistration(nullptr, &CleanupCubemapGPUUtilityMaterials, 0);

// A power of two, so subtracting it again and again from 1 stays exact in a float: the first face
// lies at 65535/65536, the second at 65534/65536.
constexpr float kDepthStep = 1.0f / 65536.0f;
constexpr int kPointFilter = 0;
constexpr int kTrilinearFilter = 2;

// The directions at corners 0 to 3 (screen (0, 0), (1, 0), (1, 1), (0, 1))
// of faces +X, -X, +Y, -Y, +Z, -Z.
const float kFaceDirections[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

struct PropertyNames
{
    FastTexturePropertyName mainTex{"_MainTex"};
    Lumaq::FastPropertyName texel{"_Texel"};
    Lumaq::FastPropertyName level{"_Level"};
    Lumaq::FastPropertyName scale{"_Scale"};
    Lumaq::FastPropertyName radius{"_Radius"};
    Lumaq::FastPropertyName texA{"_TexA"};
    Lumaq::FastPropertyName texB{"_TexB"};
    Lumaq::FastPropertyName value{"_value"};
};

// The function-local static builds the names on the first call, not during static initialization.
const PropertyNames& Names()
{
    static const PropertyNames names;
    return names;
}

Material* NewHiddenMaterial(Shader& shader)
{
    return Material::CreateMaterial(shader, Object::HideFlags(61));
}

bool IsMipMapped(const RenderTexture& texture)
{
    return (texture.GetDesc().flags & RenderTexture::kMipMap) != 0;
}

// Saves the matrices and sets the unit-square projection of the face quads.
class FaceMatrices
{
public:
    // m_Saved is constructed in the initializer list, thus before the body replaces the device's
    // matrices.
    explicit FaceMatrices(GfxDevice& device) : m_Saved(device)
    {
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
    }

private:
    DeviceMVPMatricesState m_Saved;
};

// Faces of the mask drawn with one material, each at a lower depth.
class FaceDrawer
{
public:
    FaceDrawer(GfxDevice& device, MaterialStateCache& cache) : m_Device(device), m_Cache(cache) {}

    // The texture and level are set inside the loop because RenderFace empties the property sheet
    // after each face. m_Depth carries on from one call to the next, so it keeps falling for as
    // long as the drawer lives.
    void Draw(Material& material, RenderTexture* target, int level, int faceMask, const Texture* mainTex,
              float lod)
    {
        for (int face = 0; face < 6; ++face)
        {
            if ((faceMask & (1 << face)) == 0)
                continue;
            m_Cache.Apply(material);
            m_Cache.properties.SetTexture(Names().mainTex, mainTex);
            m_Cache.properties.SetFloat(Names().level, lod);
            RenderFace(m_Device, m_Cache, target, level, face, m_Depth);
            m_Depth -= kDepthStep;
        }
    }

private:
    GfxDevice& m_Device;
    MaterialStateCache& m_Cache;
    float m_Depth = 1.0f - kDepthStep;
};

// The mip level the final pass samples for level h of a chain of the size,
// r being 1/6 accumulated once per level up to h.
float ResampleLevel(int h, int size, float r)
{
    if ((size >> h) <= 1)
        return 7.0f;
    const float k = std::pow(r, 1.9f) * 2.0f * float(size);
    int n = 8;
    // The lower bound of -126 ends the loop even for a k of 0 and keeps the power a normal float,
    // so the division below never divides by zero.
    while (n > -126 && std::ldexp(1.0f, n) > k)
        --n;
    const float power = std::ldexp(1.0f, n);
    return float(n - 1) + (k - power) / power;
}
} // namespace

MaterialStateCache::MaterialStateCache() : properties(kMemTempAlloc), device(&GetGfxDevice())
{
}

void MaterialStateCache::Apply(Material& next)
{
    // Compared by address: values changed on a material that is already current are not applied
    // again. Set them before Apply, and pass what differs per face through the properties.
    if (&next == material)
        return;
    material = &next;
    pass = 0;
    // RenderFace sends these vertex channels; a mask of -1 makes it draw nothing.
    channels = ShaderChannelMask(next.SetPassSlow(0, *g_SharedPassContext, 0));
}

void RenderFace(GfxDevice& device, MaterialStateCache& cache, RenderTexture* target, int level, int face, float z)
{
    RenderTexture::SetActive(target, level, face, 0);
    // Tiled targets load their old contents unless the face is cleared first.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasMemorylessRenderTextures || caps.hasNativeRenderPass)
        device.Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 0), 1.0f, 0);
    // The sheet is emptied as soon as it has been handed over, even when nothing is drawn below,
    // so no value leaks into the next face. Callers must set every property again before each
    // call.
    device.SetShaderPropertiesCopied(cache.properties);
    cache.properties.Clear(true);
    if (cache.channels == ShaderChannelMask(-1))
        return;
    const float(*corners)[3] = kFaceDirections[face];
    device.ImmediateBegin(kPrimitiveQuads, cache.channels);
    const float positions[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The quad runs (0, 0), (0, 1), (1, 1), (1, 0), while the direction table runs (0, 0), (1, 0),
    // (1, 1), (0, 1). This maps one order to the other: vertex 1 at (0, 1) takes table corner 3,
    // which for +X is (1, -1, 1).
    const int cornerOf[4] = {0, 3, 2, 1};
    for (int i = 0; i < 4; ++i)
    {
        const float* direction = corners[cornerOf[i]];
        device.ImmediateTexCoord(0, direction[0], direction[1], direction[2]);
        device.ImmediateVertex(positions[i][0], positions[i][1], z);
    }
    device.ImmediateEnd();
}

bool CubemapGPUBlend(Texture* a, Texture* b, float t, RenderTexture* destination)
{
    Material* material = s_BlendMaterial;
    if (material == nullptr)
    {
        Shader* shader = FindBuiltinShader("Hidden/CubeBlend");
        if (shader == nullptr)
            return false;
        material = NewHiddenMaterial(*shader);
        s_BlendMaterial = material;
    }
    // A missing destination also gives false, but the material made above stays cached.
    if (destination == nullptr)
        return false;
    // The textures and the weight are the same for every face, so they go on the material itself,
    // and must be there before the cache applies it.
    material->SetTexture(Names().texA, a);
    material->SetTexture(Names().texB, b);
    material->SetFloat(Names().value, std::clamp(t, 0.0f, 1.0f));
    GfxDevice& device = GetGfxDevice();
    {
        FaceMatrices matrices(device);
        MaterialStateCache cache;
        cache.Apply(*material);
        const int size = destination->GetDataWidth();
        const bool everyLevel = IsMipMapped(*destination) &&
                                (destination->GetDesc().flags & RenderTexture::kAutoGenerateMips) == 0;
        // A size of 128 gives levels 0 to 7, the last one texel wide.
        for (int level = 0; (size >> level) >= 1; ++level)
        {
            for (int face = 0; face < 6; ++face)
            {
                // The source level matches the target level, and is set per face because
                // RenderFace clears it.
                cache.properties.SetFloat(Names().level, float(level));
                RenderFace(device, cache, destination, level, face, 1.0f - kDepthStep);
            }
            if (!everyLevel)
                break;
        }
        RenderTexture::SetActive(nullptr);
    }
    return true;
}

uint32_t CubemapGPUConvolution(RenderTexture* source, RenderTexture* scratch, bool levelBelowInPlace, int faceMask,
                               int firstLevel, uint32_t lastLevel, bool finalPass)
{
    if (source == nullptr || scratch == nullptr)
        return kCubemapConvolutionFailed;
    Material* blur = s_BlurMaterial;
    Material* copy = s_CopyMaterial;
    // Both materials are made together, and neither is stored unless both shaders are found.
    if (blur == nullptr || copy == nullptr)
    {
        Shader* copyShader = FindBuiltinShader("Hidden/CubeCopy");
        Shader* blurShader = FindBuiltinShader("Hidden/CubeBlur");
        if (copyShader == nullptr || blurShader == nullptr)
            return kCubemapConvolutionFailed;
        blur = NewHiddenMaterial(*blurShader);
        copy = NewHiddenMaterial(*copyShader);
        s_BlurMaterial = blur;
        s_CopyMaterial = copy;
    }
    // The blur reads whole levels only, so point filtering is enough until the scratch is
    // resampled at fractional levels.
    source->SetFilterMode(kPointFilter);
    scratch->SetFilterMode(kPointFilter);
    GfxDevice& device = GetGfxDevice();
    // Only a frame begun here is ended here, on the failure path too; a caller's own frame stays
    // open.
    const bool beginFrame = !device.IsInsideFrame();
    if (beginFrame)
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            return kCubemapConvolutionFailed;
        }
    }
    const int size = source->GetDataWidth();
    // In 64 bits the signed and unsigned limits compare by value: a lastLevel of 0xFFFFFFFF lies
    // above every level instead of becoming -1.
    const int64_t first = firstLevel;
    const int64_t last = int64_t(lastLevel);
    uint32_t result = 0;
    {
        FaceMatrices matrices(device);
        MaterialStateCache cache;
        FaceDrawer faces(device, cache);
        const PropertyNames& names = Names();

        // Index of the one-texel level: 7 for size 128, 0 for size 1.
        int topLevel = 0;
        while ((size >> (topLevel + 1)) >= 1)
            ++topLevel;
        if (size >= 2)
        {
            for (int i = 1; (size >> i) >= 1; ++i)
            {
                if (i > last)
                    continue;
                if (i < first)
                {
                    // Resuming at an even level needs the odd level below it in the scratch. With
                    // first = 4, level 3 is copied there from the source, unless the caller says
                    // it is still in place. An odd first level reads an even one, which is already
                    // in the source.
                    if (i == first - 1 && (i & 1) != 0 && !levelBelowInPlace && scratch != source)
                        faces.Draw(*copy, scratch, i, faceMask, source, float(first - 1));
                    continue;
                }
                const bool odd = (i & 1) != 0;
                for (int face = 0; face < 6; ++face)
                {
                    if ((faceMask & (1 << face)) == 0)
                        continue;
                    // The blur values are set for each face and Draw gets a one-bit mask, since a
                    // draw of several faces would have them only for the first. The texel size is
                    // that of the target level: 1/16 for level 3 of size 128.
                    cache.Apply(*blur);
                    cache.properties.SetFloat(names.texel, 1.0f / float(size >> i));
                    cache.properties.SetFloat(names.scale, 1.0f);
                    cache.properties.SetFloat(names.radius, 3.0f);
                    faces.Draw(*blur, odd ? scratch : source, i, 1 << face, odd ? source : scratch, float(i - 1));
                }
            }
        }
        const bool complete = topLevel <= last;
        if (complete && finalPass)
        {
            // Gathers what the scratch lacks: the even levels, and those below first, which this
            // call did not build. With size 8 and first = 1, levels 0 and 2 are copied, as 1 and 3
            // were drawn there.
            for (int j = 0; (size >> j) >= 1; ++j)
                if (j < first || (j & 1) == 0)
                    faces.Draw(*copy, scratch, j, faceMask, source, float(j));
            // ResampleLevel returns fractional levels, which need blending between two mips.
            scratch->SetFilterMode(kTrilinearFilter);
            float r = 0.0f;
            // Starts at 1, so level 0 of the source keeps its contents. r grows by 1/6 per level
            // and reaches about 1 at level 6.
            for (int h = 1; (size >> h) >= 1; ++h)
            {
                r += 1.0f / 6.0f;
                faces.Draw(*copy, source, h, faceMask, scratch, ResampleLevel(h, size, r));
            }
            // Bit 32 is face 5 (-Z), the last one drawn.
            result = (faceMask & 32) != 0 ? 1 : 0;
        }
        else if (scratch != source && size >= 2)
        {
            int lastCopied = -1;
            // Steps by two because the even levels were drawn straight into the source.
            for (int i = 1; (size >> i) >= 1; i += 2)
            {
                if (i < first || i > last)
                    continue;
                faces.Draw(*copy, source, i, faceMask, scratch, float(i));
                lastCopied = i;
            }
            result = lastCopied == topLevel && (faceMask & 32) != 0 ? 1 : 0;
        }
        RenderTexture::SetActive(nullptr);
        // The source stays point filtered while the result is 0, and turns trilinear when it is 1.
        if (result == 1)
            source->SetFilterMode(kTrilinearFilter);
    }
    if (beginFrame)
        device.EndFrame();
    return result;
}

// Once the pointers are empty, the next blend or convolution makes its materials anew.
void CleanupCubemapGPUUtilityMaterials(void*)
{
    s_BlendMaterial = PPtr<Material>();
    s_BlurMaterial = PPtr<Material>();
    s_CopyMaterial = PPtr<Material>();
}
