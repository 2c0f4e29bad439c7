/*
 * Draws GI textures, lightmap charts and object bounds straight to the current device. Each Apply
 * function fills a cached material, sets its pass and returns the channel mask for the next draw,
 * with -1 meaning skip it. DoRenderUVOverlay sets up a 0 to 1 projection, paints a frame, paints
 * the texture over it and, for a scaled overlay, passes a selected mesh renderer on to have its
 * charts traced in the same viewport. The material slots are shared between calls, so property
 * values stay in them from one draw to the next.
 */
#include "Runtime/GI/GIDebugVisualisation.h"

#include "Runtime/Allocator/AtomicPageAllocator.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>

const ColorRGBAf kUVColor(125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f, 95.0f / 255.0f);
const ColorRGBAf kBoxColor(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kPixelPerfectBoxColor(242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f, 1.0f);

namespace
{
const int kDebugMaterialHideFlags = 61;
const int kColorSpaceGamma = 0;

// One material per debug shader, made on first use and never freed.
Material* GetMaterial(const char* shaderName, Material*& slot)
{
    // A failed lookup leaves the slot null, so the shader is looked for again on the next call;
    // only a made material is kept.
    if (slot != nullptr)
        return slot;
    Shader* shader = FindBuiltinShader(shaderName);
    if (shader == nullptr)
        return nullptr;
    slot = Material::CreateMaterial(*shader, kDebugMaterialHideFlags);
    return slot;
}
Material* s_TextureUVMaterial = nullptr;
Material* s_ColorMaterial = nullptr;
Material* s_UVsAsPositionsMaterial = nullptr;

const Lumaq::FastPropertyName& MainTexName()
{
    static const Lumaq::FastPropertyName name("_MainTex");
    return name;
}
const Lumaq::FastPropertyName& StaticUV1Name()
{
    static const Lumaq::FastPropertyName name("_StaticUV1");
    return name;
}
const Lumaq::FastPropertyName& DecodeHDRName()
{
    static const Lumaq::FastPropertyName name("_Decode_HDR");
    return name;
}
const Lumaq::FastPropertyName& ConvertToLinearName()
{
    static const Lumaq::FastPropertyName name("_ConvertToLinearSpace");
    return name;
}
const Lumaq::FastPropertyName& ColorName()
{
    static const Lumaq::FastPropertyName name("_Color");
    return name;
}

// Comes last in each Apply function, after the properties are set. The mask travels as an int so
// that -1 can stand for failure.
int SetPassZero(Material& material)
{
    if (g_SharedPassContext == nullptr)
        return -1;
    return int(material.SetPassSlow(0, *g_SharedPassContext, 0));
}

// Saves the viewport and the view, world and projection matrices; restores
// viewport, projection, view and world in that order.
class RestoreViewportAndMatrices
{
public:
    // Takes its copy at construction, so it must be made before the first viewport or matrix
    // change. The destructor then puts the state back on each way out of the scope, early returns
    // included.
    explicit RestoreViewportAndMatrices(GfxDevice& device)
        : m_Device(device), m_Viewport(device.GetViewport()), m_View(device.GetViewMatrix()),
          m_World(device.GetWorldMatrix()), m_Projection(device.GetProjectionMatrix())
    {
    }
    ~RestoreViewportAndMatrices()
    {
        m_Device.SetViewport(m_Viewport);
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetWorldMatrix(m_World);
    }
    RestoreViewportAndMatrices(const RestoreViewportAndMatrices&) = delete;
    RestoreViewportAndMatrices& operator=(const RestoreViewportAndMatrices&) = delete;

private:
    GfxDevice& m_Device;
    RectT<int> m_Viewport;
    Matrix4x4f m_View, m_World, m_Projection;
};

// A quad over the whole of the current viewport (y downwards), texture
// coordinates 0 to 1 with v = 0 at the top edge.
void DrawViewportQuad(GfxDevice& device, ShaderChannelMask channels)
{
    // The corners fill the viewport only under the 0 to 1 projection set by DoRenderUVOverlay. A
    // texture coordinate applies to the vertices after it, so each one comes before its vertex.
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateTexCoordAll(0, 0, 0);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateTexCoordAll(0, 1, 0);
    device.ImmediateVertex(0, 1, 0);
    device.ImmediateTexCoordAll(1, 1, 0);
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateTexCoordAll(1, 0, 0);
    device.ImmediateVertex(1, 0, 0);
    device.ImmediateEnd();
}

bool UsesStaticUV1(GITextureType type)
{
    switch (type)
    {
        case kGITextureTypeBaked:
        case kGITextureTypeBakedDirectional:
        case kGITextureTypeUnused:
        case kGITextureTypeBakedAlbedo:
        case kGITextureTypeBakedEmissive:
        case kGITextureTypeBakedCharting:
        case kGITextureTypeBakedTexelValidity:
            return true;
        default:
            return false;
    }
}
} // namespace

void SetStaticAndDynamicLightmapScaleAndOffset(const Vector4f& st)
{
    ApplyBuiltinInstanceProperty builtins;
    builtins.Init(GetGfxDevice());
    builtins.SetVector(kShaderVecLightmapST, st);
    builtins.SetVector(kShaderVecDynamicLightmapST, st);
}

// decodeValues counts for kGITextureTypeBaked alone; other types ignore it. An emissive texture in
// gamma space on a device with RGB9e5 keeps the (-1, 1, 0, 0) start value and gets convertToLinear
// 1; without RGB9e5 it gets (5, 1, 0, 0) and still 1.
int ApplyTextureUVShader(Texture* texture, GITextureType type, const Vector4f& st, const Vector4f& decodeValues)
{
    Vector4f decodeHDR(-1.0f, 1.0f, 0.0f, 0.0f);
    float convertToLinear = 0.0f;
    const bool gamma = GetActiveColorSpace() == kColorSpaceGamma;
    if (type == kGITextureTypeEmissive || type == kGITextureTypeIrradiance)
    {
        // Without RGB9e5 the runtime emission view is written as RGBM, as
        // the irradiance atlas is, and needs the same decoding.
        if (!GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float])
            decodeHDR = Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
        convertToLinear = gamma ? 1.0f : 0.0f;
    }
    else if (type == kGITextureTypeBaked)
        decodeHDR = decodeValues;

    Material* material = GetMaterial("Hidden/GIDebug/TextureUV", s_TextureUVMaterial);
    if (material == nullptr)
        return -1;
    // All four properties are written on each call, since the shared material still holds those of
    // the previous texture.
    material->SetTexture(MainTexName(), texture);
    material->SetFloat(StaticUV1Name(), UsesStaticUV1(type) ? 1.0f : 0.0f);
    material->SetVector(DecodeHDRName(), decodeHDR);
    material->SetFloat(ConvertToLinearName(), convertToLinear);
    SetStaticAndDynamicLightmapScaleAndOffset(st);
    return SetPassZero(*material);
}

int ApplyColoredShader(const ColorRGBAf& color)
{
    Material* material = GetMaterial("Unlit/Color", s_ColorMaterial);
    if (material == nullptr)
        return -1;
    material->SetColor(ColorName(), color);
    return SetPassZero(*material);
}

int ApplyUVsAsPositionsShader(const ColorRGBAf& color, const Vector4f& st, LightmapType type)
{
    // Without a lightmap there is no coordinate set to draw from, so this stops before a material
    // is made.
    if (type == kNoLightmap)
        return -1;
    Material* material = GetMaterial("Hidden/GIDebug/UV1sAsPositions", s_UVsAsPositionsMaterial);
    if (material == nullptr)
        return -1;
    material->SetColor(ColorName(), color);
    material->SetFloat(StaticUV1Name(), type == kStaticLightmap ? 1.0f : 0.0f);
    SetStaticAndDynamicLightmapScaleAndOffset(st);
    return SetPassZero(*material);
}

// Needs a pass already set, as it sends positions only: 12 edges as 24 vertices, which go through
// the current world matrix.
void RenderBoundingBox(GfxDevice& device, const AABB& box)
{
    // One per cent larger than the box, so the lines stand clear of faces that lie on the bounds:
    // an extent of 2 around 0 gives -2.02 to 2.02.
    const Vector3f lo = box.m_Center - box.m_Extent * 1.01f;
    const Vector3f hi = box.m_Center + box.m_Extent * 1.01f;
    // The minimum-y rectangle, the maximum-y rectangle, then the vertical edges.
    const Vector3f corners[4] = {Vector3f(lo.x, 0, lo.z), Vector3f(hi.x, 0, lo.z), Vector3f(hi.x, 0, hi.z),
                                 Vector3f(lo.x, 0, hi.z)};
    device.ImmediateBegin(kPrimitiveLines, ShaderChannelMask(1u << kShaderChannelPosition));
    for (const float y : {lo.y, hi.y})
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f& a = corners[i];
            const Vector3f& b = corners[(i + 1) % 4];
            device.ImmediateVertex(a.x, y, a.z);
            device.ImmediateVertex(b.x, y, b.z);
        }
    for (const Vector3f& c : corners)
    {
        device.ImmediateVertex(c.x, lo.y, c.z);
        device.ImmediateVertex(c.x, hi.y, c.z);
    }
    device.ImmediateEnd();
}

// The box is taken in world space, hence the identity world matrix. The caller's matrix goes back
// even when the shader is missing; view and projection are used as they stand.
void DoRenderBoundingBox(const AABB& box)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (ApplyColoredShader(kUVColor) != -1)
        RenderBoundingBox(device, box);
    device.SetWorldMatrix(world);
}

UVOverlayRects CalculateUVOverlayRects(int textureWidth, int textureHeight, int screenWidth, int screenHeight,
                                       float scale)
{
    int w = textureWidth, h = textureHeight;
    // A zero width keeps the texel size, as the ratio below divides by it.
    if (scale > 0.0f && textureWidth > 0)
    {
        // Fits the texture inside the scaled screen less a 10-pixel margin. A 1024 × 512 texture
        // on a 1920 × 1080 screen at scale 0.5 gives limits 955 and 535, ratio 0.5, h = min(535,
        // 477) = 477 and w = 954; the frame is then 956 × 479.
        const int maxWidth = int((float(screenWidth) - 10.0f + 0.5f) * scale);
        const int maxHeight = int((float(screenHeight) - 10.0f + 0.5f) * scale);
        const float ratio = float(textureHeight) / float(textureWidth);
        h = std::min(maxHeight, int(ratio * float(maxWidth)));
        // The width follows from the final height, so the proportions hold when the height limit
        // wins: a square texture on that screen becomes 535 × 535.
        w = int(float(h) / ratio);
    }
    return {RectT<int>(5, 5, w, h), RectT<int>(4, 4, w + 2, h + 2)};
}

void DoRenderUVOverlay(Texture2D* texture, LightmapType type, Object* selection, GITextureType giType, float scale)
{
    if (texture == nullptr)
        return;
    // Only a scaled overlay depends on the screen.
    const ScreenManager* screen = GetScreenManagerPtr();
    if (scale > 0.0f && screen == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    RestoreViewportAndMatrices guard(device);
    // Without a screen the sizes passed are 0, which does no harm because a scale of 0 or less
    // never reads them.
    const UVOverlayRects rects =
        CalculateUVOverlayRects(texture->GetDataWidth(), texture->GetDataHeight(), screen ? screen->GetWidth() : 0,
                                screen ? screen->GetHeight() : 0, scale);
    Matrix4x4f ortho;
    ortho.SetOrtho(0, 1, 1, 0, -1, 1);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    // The frame is a filled quad drawn first; the texture then covers all but its one-pixel rim. A
    // missing colour shader costs only the frame.
    const int frameChannels = ApplyColoredShader(scale <= 0.0f ? kPixelPerfectBoxColor : kBoxColor);
    if (frameChannels != -1)
    {
        device.SetViewport(rects.frame);
        DrawViewportQuad(device, ShaderChannelMask(uint32_t(frameChannels)));
    }

    LightmapSettings* settings = GetLightmapSettingsPtr();
    const Vector4f decode = settings != nullptr ? settings->GetLightmapDecodeValues() : Vector4f(1, 1, 0, 0);
    const int textureChannels = ApplyTextureUVShader(texture, giType, Vector4f(1, 1, 0, 0), decode);
    if (textureChannels == -1)
        return;
    // This viewport stays set for the charts below, which is what makes them line up with the
    // texture.
    device.SetViewport(rects.overlay);
    DrawViewportQuad(device, ShaderChannelMask(uint32_t(textureChannels)));

    // A terrain selection would draw its chunk mesh here: this system has no terrains.
    if (selection != nullptr && scale > 0.0f)
        if (MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(selection))
            DoRenderMeshRendererUVOverlay(type, renderer);
}

void DoRenderMeshRendererUVOverlay(LightmapType type, MeshRenderer* renderer)
{
    // Stays at scale 1 and offset 0 for a dynamic renderer with no Enlighten record and for a
    // static one that belongs to a batch.
    Vector4f st(1, 1, 0, 0);
    if (type == kDynamicLightmap)
    {
        const LightmapSettings* settings = GetLightmapSettingsPtr();
        const EnlightenRendererInformation* record =
            settings != nullptr
                ? settings->GetEnlightenSceneMapping().GetRendererInformation(renderer->GetInstanceID())
                : nullptr;
        if (record != nullptr)
            st = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(renderer, *record);
    }
    else if (type == kStaticLightmap && renderer->GetStaticBatchInfo().subMeshCount == 0)
        st = renderer->GetRendererData().lightmapST;

    const int channels = ApplyUVsAsPositionsShader(kUVColor, st, type);
    if (channels == -1)
        return;
    GfxDevice& device = GetGfxDevice();
    // Turned on only after the last early return, so no path leaves it on.
    // RestoreViewportAndMatrices does not cover it.
    device.SetWireframe(true);
    int index = -1;
    RenderNodeQueue queue(kMemTempAlloc);
    {
        // The inner scope ends this allocator before the node is read and before the queue, whose
        // pages it uses, is cleaned up.
        PerThreadPageAllocator pages(queue.GetPageAllocator());
        queue.GetNodes().resize_initialized(1);
        renderer->EnsureTransformInfoUpToDate();
        BaseRenderer& base = *renderer;
        index = base.AddAsRenderNode(queue, DeprecatedSourceData{&base, 0.0f, 0, &pages});
    }
    if (index >= 0)
    {
        // One call per material slot, each with that slot's subset and the channels of the debug
        // pass set above.
        const RenderNode& node = queue.GetNode(index);
        if (node.executeCallback != nullptr)
            for (int i = 0; i < renderer->GetMaterialCount(); ++i)
                node.executeCallback(queue, index, ShaderChannelMask(uint32_t(channels)),
                                     renderer->GetSubsetIndex(i));
    }
    queue.Cleanup();
    device.SetWireframe(false);
}
