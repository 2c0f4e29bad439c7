/*
 * Copies the current picture into temporary textures and publishes them as shader properties.
 * GrabPasses::Add reserves the texture and records surface and rectangle without copying pixels;
 * ApplyGrabPass later does the copy and publishes the result. ApplyGrabPassMainThread does both at
 * once for the current camera. The two routes share this frame's textures through s_GrabState and
 * s_NamedGrabs, which ClearGrabPassFrameState releases. Engine work goes through the hook table,
 * and the last part orders shader compile errors.
 */
#include "Runtime/Shaders/GrabPasses.h"

#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/CameraQueries.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Hooks start out null, and the code tests each one before calling it, so an unset hook skips its
// step or makes the grab fail.
GrabPassTextureHooks s_Hooks = {};

// This frame's grabs: the unnamed texture and the named ones in the order taken.
typedef dynamic_array<std::pair<int32_t, RenderTexture*>> NamedGrabList;
RenderTexture* s_GrabState = nullptr;
NamedGrabList* s_NamedGrabs = nullptr;

constexpr int kRTFormatDefaultColor = 7;
constexpr uint32_t kDynamicScaleFlag = 0x400;

// The list is created by the first named grab; clearing the frame state empties it but keeps the
// object for later frames.
NamedGrabList& NamedGrabs()
{
    if (s_NamedGrabs == nullptr)
        s_NamedGrabs = VORLA_NEW(NamedGrabList, kMemShader)(kMemShader);
    return *s_NamedGrabs;
}

void Release(RenderTexture* texture)
{
    if (texture != nullptr && s_Hooks.releaseTempBuffer != nullptr)
        s_Hooks.releaseTempBuffer(texture);
}

RenderTexture* TakeTexture(const GrabTextureDesc& desc)
{
    RenderTexture* texture = s_Hooks.getTempBuffer != nullptr ? s_Hooks.getTempBuffer(desc) : nullptr;
    if (texture != nullptr && s_Hooks.setName != nullptr)
        s_Hooks.setName(texture, "GrabPass Temp");
    return texture;
}

RectT<int> CameraPixelRect(Camera& camera)
{
    const CameraQueryHooks& cameras = GetCameraQueryHooks();
    return cameras.getCameraRect != nullptr ? RectfToRectInt(cameras.getCameraRect(camera, true, false)) : RectT<int>();
}

void PublishFromEntry(Lumaq::FastPropertyName name, const Lumaq::GrabPasses::Entry& entry, ShaderPropertySheet& global)
{
    global.CopyTextureWithAuxiliaryPropertiesFrom(name, *entry.properties);
}
} // namespace

void SetGrabPassTextureHooks(const GrabPassTextureHooks& hooks)
{
    s_Hooks = hooks;
}

const GrabPassTextureHooks& GetGrabPassTextureHooks()
{
    return s_Hooks;
}

namespace Lumaq
{
FastPropertyName kSLPropGrabTexture("_GrabTexture");

// Describes a texture matching what is being drawn to: the active render texture if there is one
// that can be described, otherwise the camera's pixel rectangle and colour format.
GrabTextureDesc GetDesiredRenderTextureDesc(Camera& camera)
{
    GrabTextureDesc desc;
    const CameraQueryHooks& cameras = GetCameraQueryHooks();
    const bool dynamicCaps = GetGraphicsCaps().hasDynamicResolution;
    RenderTexture* active = s_Hooks.getActive != nullptr ? s_Hooks.getActive(0) : nullptr;
    uint32_t dynamic = 0;
    if (active != nullptr && s_Hooks.describe != nullptr)
    {
        GrabTextureDesc activeDesc;
        s_Hooks.describe(*active, &activeDesc);
        desc.width = activeDesc.width;
        desc.height = activeDesc.height;
        desc.volumeDepth = activeDesc.volumeDepth;
        desc.dimension = activeDesc.dimension;
        desc.colorFormat = activeDesc.colorFormat;
        // Of the active texture's flags only the dynamic-scale bit is carried over.
        dynamic = activeDesc.flags & kDynamicScaleFlag;
    }
    else
    {
        const RectT<int> rect = CameraPixelRect(camera);
        desc.width = rect.width;
        desc.height = rect.height;
        const bool hdr = cameras.getHDR != nullptr && cameras.getHDR(camera);
        desc.colorFormat = cameras.getRenderTextureColorFormat != nullptr ? cameras.getRenderTextureColorFormat(hdr)
                                                                          : kRTFormatDefaultColor;
        if (cameras.allowDynamicResolution != nullptr && cameras.allowDynamicResolution(camera))
            dynamic = kDynamicScaleFlag;
    }
    // Dynamic scaling needs both the request and device support: the flags are 0x486 with both and
    // 0x86 otherwise.
    desc.flags = 0x86u | (dynamic != 0 && dynamicCaps ? kDynamicScaleFlag : 0u);
    return desc;
}

// Returns the texture for a grab, or null when none can be had. reused tells the caller that a
// named texture from earlier in the frame came back; grabNow asks for the pixels to be copied at
// once.
RenderTexture* GetSizedTexture(Camera& camera, FastPropertyName name, bool unnamed, bool grabNow, bool& reused)
{
    const GrabTextureDesc desc = GetDesiredRenderTextureDesc(camera);
    RenderTexture* active = s_Hooks.getActive != nullptr ? s_Hooks.getActive(0) : nullptr;
    // With an active target the grab starts at its origin; otherwise it keeps the camera
    // rectangle's position on the screen.
    const RectT<int> rect = active != nullptr ? RectT<int>(0, 0, desc.width, desc.height) : CameraPixelRect(camera);
    reused = false;
    RenderTexture* texture = nullptr;
    if (unnamed)
    {
        // Each unnamed grab replaces the last one. Releasing before taking means the frame state
        // holds at most one such texture.
        Release(s_GrabState);
        s_GrabState = TakeTexture(desc);
        texture = s_GrabState;
    }
    else
    {
        // The first grab of a name serves the rest of the frame. Returning here skips prepare and
        // grabPixels, so the earlier picture is kept. A pair whose texture could not be taken
        // holds null and is passed over, so a later call tries again.
        for (const auto& pair : NamedGrabs())
            if (pair.first == name.index && pair.second != nullptr)
            {
                reused = true;
                return pair.second;
            }
        texture = TakeTexture(desc);
        NamedGrabs().push_back(std::make_pair(name.index, texture));
    }
    if (texture == nullptr)
        return nullptr;
    if (s_Hooks.prepare != nullptr)
        s_Hooks.prepare(texture);
    if (grabNow && s_Hooks.grabPixels != nullptr)
        s_Hooks.grabPixels(texture, rect.x, rect.y, rect.width, rect.height);
    return texture;
}

void ClearGrabPassFrameState()
{
    Release(s_GrabState);
    s_GrabState = nullptr;
    if (s_NamedGrabs == nullptr)
        return;
    for (const auto& pair : *s_NamedGrabs)
        Release(pair.second);
    s_NamedGrabs->clear();
}

// Forgets the textures without releasing them, unlike ClearGrabPassFrameState. Calling it while
// they are still held would lose the pointers needed to give them back.
void GrabPasses::DidClearAllTempRenderTextures()
{
    s_GrabState = nullptr;
    if (s_NamedGrabs != nullptr)
        s_NamedGrabs->clear();
}

GrabPasses::Entry::Entry(MemLabelId label) : properties(VORLA_NEW(ShaderPropertySheet, label)(label))
{
}

GrabPasses::Entry::~Entry()
{
    properties->Release();
}

GrabPasses::GrabPasses(MemLabelId label) : m_Label(label)
{
}

GrabPasses::~GrabPasses()
{
    // The map stores raw pointers that this object owns, and they must be deleted under the label
    // Add allocated them with.
    for (auto& entry : m_Entries)
        VORLA_DELETE(entry.second, m_Label);
}

const GrabPasses::Entry* GrabPasses::Find(FastPropertyName name) const
{
    auto it = m_Entries.find(name.index);
    return it != m_Entries.end() ? it->second : nullptr;
}

// Prepares one grab for later use; true also when the set already has an entry for the name, so
// repeated passes share it.
bool GrabPasses::Add(const Pass& pass, Camera& camera)
{
    // An invalid name and id 0 both mean unnamed, and such passes share the single _GrabTexture
    // entry.
    const bool unnamed = !pass.m_GrabTextureName.IsValid() || pass.m_GrabTextureName.index == 0;
    const FastPropertyName key = unnamed ? kSLPropGrabTexture : pass.m_GrabTextureName;
    if (m_Entries.find(key.index) != m_Entries.end())
        return true;
    bool reused = false;
    RenderTexture* texture = GetSizedTexture(camera, key, unnamed, false, reused);
    if (texture == nullptr || s_Hooks.getGrabSurface == nullptr)
        return false;
    const RenderSurfaceHandle surface = s_Hooks.getGrabSurface(*texture);
    if (!surface.IsValid())
        return false;
    // Allocated only after the texture and surface checks, so the early returns above have no
    // entry to clean up.
    Entry* entry = VORLA_NEW(Entry, m_Label)(m_Label);
    entry->surface = surface;
    const CameraQueryHooks& cameras = GetCameraQueryHooks();
    int stereoWidth = 0, stereoHeight = 0;
    RectT<int> rect;
    // A stereo render target is grabbed whole from 0, 0; otherwise the camera's render rectangle
    // is used.
    if (cameras.usesStereoRenderTarget != nullptr && cameras.usesStereoRenderTarget(camera, &stereoWidth, &stereoHeight))
        rect = RectT<int>(0, 0, stereoWidth, stereoHeight);
    else if (cameras.getRenderRectangle != nullptr)
        rect = RectfToRectInt(cameras.getRenderRectangle(camera));
    if (s_Hooks.fitGivenRect != nullptr)
        s_Hooks.fitGivenRect(*texture, rect.x, rect.y, rect.width, rect.height);
    entry->x = rect.x;
    entry->y = rect.y;
    entry->width = rect.width;
    entry->height = rect.height;
    const Texture* asTexture = s_Hooks.asTexture != nullptr ? s_Hooks.asTexture(texture) : nullptr;
    entry->properties->SetTextureWithPlacement(FastTexturePropertyName(key), asTexture, Vector2f(1, 1), Vector2f(0, 0));
    // A reused texture already holds this frame's picture, so its entry starts as grabbed and
    // ApplyGrabPass will not copy over it.
    entry->flags = (unnamed ? kUnnamed : 0u) | (reused ? kGrabbed : 0u);
    if (s_Hooks.describe != nullptr)
        s_Hooks.describe(*texture, &entry->desc);
    m_Entries[key.index] = entry;
    if (g_SharedPassContext != nullptr)
        PublishFromEntry(key, *entry, g_SharedPassContext->properties);
    return true;
}

void GrabPasses::ApplyGrabPass(FastPropertyName name, ShaderPassContext& context, const GrabPasses& set)
{
    if (!name.IsValid() || name.index == 0)
        name = kSLPropGrabTexture;
    auto it = set.m_Entries.find(name.index);
    if (it == set.m_Entries.end())
        return;
    // The set is const but its entries are reached through pointers, so the grabbed flag set below
    // is seen by later calls using the same set.
    Entry& entry = *it->second;
    // Only a named entry that is already grabbed skips the copy. An unnamed one has kUnnamed set,
    // fails this comparison even when grabbed, and copies afresh on each call.
    const bool namedAndGrabbed = (entry.flags & (kUnnamed | kGrabbed)) == kGrabbed;
    if (!namedAndGrabbed)
    {
        if (s_Hooks.grabIntoSurface != nullptr)
            s_Hooks.grabIntoSurface(entry.surface, entry.x, entry.y, entry.width, entry.height);
        entry.flags |= kGrabbed;
    }
    // Published even when no copy was made, because this context may not have the texture yet.
    PublishFromEntry(name, entry, context.properties);
}

void GrabPasses::ApplyGrabPassMainThread(FastPropertyName name, ShaderPassContext& context)
{
    Camera* camera = GetCurrentCameraPtr();
    if (camera == nullptr)
        return;
    const bool unnamed = !name.IsValid() || name.index == 0;
    if (unnamed)
        name = kSLPropGrabTexture;
    bool reused = false;
    // Passing true copies the pixels straight away, except when a named texture from earlier in
    // the frame is returned.
    RenderTexture* texture = GetSizedTexture(*camera, name, unnamed, true, reused);
    if (texture == nullptr)
        return;
    const Texture* asTexture = s_Hooks.asTexture != nullptr ? s_Hooks.asTexture(texture) : nullptr;
    context.properties.SetTextureWithPlacement(FastTexturePropertyName(name), asTexture, Vector2f(1, 1), Vector2f(0, 0));
}
} // namespace Lumaq

bool ShaderErrors::ShaderError::operator<(const ShaderError& o) const
{
    if (warning != o.warning)
        return !warning;
    if (file != o.file)
        return file < o.file;
    if (line != o.line)
        return line < o.line;
    if (platform != o.platform)
        return platform < o.platform;
    return message < o.message;
}

// File and platform keep their defaults here, so records added this way are told apart by
// severity, line and message.
void ShaderErrors::AddShaderCompileError(const core::string& message, int line, bool warning)
{
    ShaderError error;
    error.message = message;
    error.line = line;
    error.warning = warning;
    m_Errors.insert(error);
}
