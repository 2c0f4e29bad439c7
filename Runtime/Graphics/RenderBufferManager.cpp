/*
 * Lends out temporary render textures and takes them back, so that a request with a matching
 * description reuses a texture instead of making a new one. GetTempBuffer enters a texture in
 * m_InUse, ReleaseTempBuffer moves it to m_FreeTextures, and GarbageCollect destroys it there once
 * it has gone unused for too long. Both containers refer to textures by instance ID, and Resolve
 * turns an ID back into an object or null. Other engine parts reach the single pool through hooks
 * installed at start-up, and those that use the pool first test that it exists.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/PlayerGraphicsHooks.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/CameraQueries.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

namespace
{
RenderBufferManager* s_RenderBufferManager = nullptr;

constexpr int kHiddenEngineFlags = 61;
constexpr MemLabelId kTempBufferLabel{51};

bool Matches(const RenderTextureDesc& a, const RenderTextureDesc& b)
{
    // Flags outside kDescMatchMask do not keep two descriptions apart. The mask 0x554 leaves out
    // 0x20 (kDescDontCreate), so a request for uncreated surfaces can be met by a texture that
    // already has them. shadowSamplingMode is not compared either.
    return a.width == b.width && a.height == b.height && a.volumeDepth == b.volumeDepth &&
           a.depthFormat == b.depthFormat && a.colorFormat == b.colorFormat && a.dimension == b.dimension &&
           a.vrUsage == b.vrUsage && a.antiAliasing == b.antiAliasing && a.memoryless == b.memoryless &&
           a.bindMS == b.bindMS &&
           (a.flags & RenderBufferManager::kDescMatchMask) == (b.flags & RenderBufferManager::kDescMatchMask);
}

RenderTexture* Resolve(const PPtr<RenderTexture>& reference)
{
    // The type is tested before the cast, so an ID that finds no object, or an object of another
    // class, gives null.
    Object* object = InstanceIDToObject(reference.GetInstanceID());
    return object != nullptr && object->Is<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr;
}

// The grab passes' side of the pool and the render textures.
GrabPassTextureHooks MakeGrabPassHooks()
{
    GrabPassTextureHooks hooks = {};
    hooks.getTempBuffer = [](const GrabTextureDesc& grab) -> RenderTexture* {
        RenderBufferManager* pool = GetRenderBufferManagerPtr();
        if (pool == nullptr)
            return nullptr;
        // Fields that are not set here, antiAliasing among them, keep the values a new
        // RenderTextureDesc starts with.
        RenderTextureDesc desc;
        desc.width = grab.width;
        desc.height = grab.height;
        desc.volumeDepth = grab.volumeDepth;
        desc.dimension = TextureDimension(grab.dimension);
        desc.colorFormat = RenderTextureFormat(grab.colorFormat);
        desc.depthFormat = kDepthFormatNone;
        desc.flags = grab.flags;
        return pool->GetTempBuffer(desc);
    };
    hooks.releaseTempBuffer = [](RenderTexture* texture) {
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->ReleaseTempBuffer(texture);
    };
    hooks.getActive = [](int index) { return RenderTexture::GetActive(index); };
    hooks.describe = [](const RenderTexture& texture, GrabTextureDesc* out) {
        const RenderTextureDesc& desc = texture.GetDesc();
        out->width = desc.width;
        out->height = desc.height;
        out->volumeDepth = desc.volumeDepth;
        out->dimension = int(desc.dimension);
        out->colorFormat = int(desc.colorFormat);
        out->flags = desc.flags;
    };
    hooks.prepare = [](RenderTexture* texture) {
        // A pooled texture may already be created; Create then returns true at once and leaves the
        // texel size alone, so its sign is put right here in either case.
        const bool created = texture->Create();
        texture->CorrectVerticalTexelSize(true);
        texture->SetFilterMode(1);
        return created;
    };
    hooks.setName = [](RenderTexture* texture, const char* name) { texture->SetName(name); };
    hooks.grabPixels = [](RenderTexture* texture, int x, int y, int width, int height) {
        texture->GrabPixels(x, y, width, height);
    };
    hooks.grabIntoSurface = [](RenderSurfaceHandle surface, int x, int y, int width, int height) {
        RenderTexture::GrabPixels(surface, RenderSurfaceHandle(), x, y, width, height);
    };
    hooks.getGrabSurface = [](const RenderTexture& texture) {
        // A multisampled texture receives the grab in its single-sample resolved surface, not in
        // the multisampled one.
        return texture.GetAntiAliasing() > 1 ? texture.GetResolvedColorSurfaceHandle() : texture.GetColorSurfaceHandle();
    };
    hooks.fitGivenRect = [](const RenderTexture& texture, int& x, int& y, int& width, int& height) {
        texture.FitGivenRect(x, y, width, height);
    };
    hooks.asTexture = [](const RenderTexture* texture) -> const Texture* { return texture; };
    return hooks;
}

void InstallRenderBufferHooks(void*)
{
    // Each hook table is read, changed and written back whole, so that entries set by other
    // modules survive.
    PlayerGraphicsHooks graphics = GetPlayerGraphicsHooks();
    graphics.initRenderBufferManager = &RenderBufferManager::InitRenderBufferManager;
    graphics.cleanupRenderBuffers = [] {
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->Cleanup();
    };
    graphics.releaseRenderBufferManager = &RenderBufferManager::CleanupRenderBufferManager;
    SetPlayerGraphicsHooks(graphics);

    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.releaseTemporaryRenderBuffers = [](int unusedFrames) {
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->GarbageCollect(unusedFrames);
    };
    SetPlayerEngineHooks(engine);

    SetGrabPassTextureHooks(MakeGrabPassHooks());
}

RegisterRuntimeInitializeAndCleanup s_RenderBufferHooks(&InstallRenderBufferHooks, nullptr, 1);
} // namespace

void RenderBufferManager::InitRenderBufferManager()
{
    // A second call keeps the existing pool and the textures it tracks.
    if (s_RenderBufferManager == nullptr)
        s_RenderBufferManager = VORLA_NEW(RenderBufferManager, kMemRenderer)();
}

void RenderBufferManager::CleanupRenderBufferManager()
{
    if (s_RenderBufferManager != nullptr)
        VORLA_DELETE(s_RenderBufferManager, kMemRenderer);
}

RenderBufferManager& GetRenderBufferManager()
{
    // Requires that InitRenderBufferManager has run. Code that may run without a pool takes
    // GetRenderBufferManagerPtr and tests for null.
    return *s_RenderBufferManager;
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return s_RenderBufferManager;
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, DepthBufferFormat depthFormat,
                                                  RenderTextureFormat colorFormat, uint32_t flags, int readWrite,
                                                  int vrUsage, int antiAliasing, uint32_t memoryless)
{
    // The 1 is volumeDepth: this form asks for a single slice.
    return GetTempBuffer(width, height, depthFormat, colorFormat, flags, 1, readWrite, vrUsage, antiAliasing, memoryless);
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, DepthBufferFormat depthFormat,
                                                  RenderTextureFormat colorFormat, uint32_t flags, int volumeDepth,
                                                  int readWrite, int, int antiAliasing, uint32_t memoryless)
{
    // Translates the request into a description and leaves the work to the form below. The vrUsage
    // argument is unnamed and dropped, so the description carries 0 whatever the caller passes.
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.antiAliasing = antiAliasing;
    desc.volumeDepth = volumeDepth;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthFormat;
    // The cube bit wins when both are given: flags 0x21 make a cube, not an array.
    desc.dimension = (flags & kRBCubemap) != 0 ? kTexDimCUBE : (flags & kRB2DArray) != 0 ? kTexDim2DArray : kTexDim2D;
    desc.shadowSamplingMode = ShadowSamplingMode(2);
    desc.vrUsage = 0;
    desc.memoryless = memoryless;
    // Request flags and description flags number their bits differently, so each is carried over
    // by hand. For example, 0x40 means kRBDynamicScale in the request, but in the description it
    // is the bit set for kRBNoDepthTexture.
    uint32_t creation = 0x2 | 0x80;
    if (readWrite != 1)
        creation |= RenderTexture::kSRGB;
    if ((flags & kRBRandomWrite) != 0)
        creation |= RenderTexture::kRandomWrite;
    if ((flags & kRBCreatedNotSet) != 0)
        creation |= kDescDontCreate;
    if ((flags & kRBNoDepthTexture) != 0)
        creation |= 0x40;
    if ((flags & kRBDynamicScale) != 0)
        creation |= RenderTexture::kDynamicScale;
    desc.flags = creation;
    return GetTempBuffer(desc);
}

RenderTexture* RenderBufferManager::GetTempBuffer(const RenderTextureDesc& requested)
{
    RenderTextureDesc desc = requested;
    GfxDevice& device = GetGfxDevice();
    // The resolved format serves the sRGB test alone; desc keeps the format as requested. A
    // request for kRTFormatDefault and one that names the same actual format therefore do not
    // share a texture.
    const RenderTextureFormat looked = desc.colorFormat == kRTFormatDefault      ? device.GetDefaultRTFormat()
                                       : desc.colorFormat == kRTFormatDefaultHDR ? device.GetDefaultHDRRTFormat()
                                                                                 : desc.colorFormat;
    // The same rule as in RenderTexture::GetSRGBReadWriteForCreation, applied before the search so
    // that the stored description says what the texture will really be.
    if (GetActiveColorSpace() != 1 || looked == device.GetDefaultHDRRTFormat())
        desc.flags &= ~uint32_t(RenderTexture::kSRGB);

    if (desc.width < 1 || desc.height < 1)
    {
        // A cube needs equal power-of-two sides, which a viewport cannot promise, so no size is
        // derived for it.
        if (desc.dimension == kTexDimCUBE)
            return nullptr;
        Camera* camera = GetCurrentCameraPtr();
        const CameraQueryHooks& cameras = GetCameraQueryHooks();
        if (camera == nullptr || cameras.getScreenViewportRectInt == nullptr)
            return nullptr;
        const RectT<int> viewport = cameras.getScreenViewportRectInt(*camera);
        // Once either size is below 1, both are worked out from the viewport. With a viewport of
        // 1920 by 1080, a request of -2 by -4 gives 960 by 270, and 0 gives the full side. The
        // limit of 1 below catches divisors larger than the viewport.
        desc.width = desc.width < 0 ? viewport.width / -desc.width : viewport.width;
        desc.height = desc.height < 0 ? viewport.height / -desc.height : viewport.height;
        desc.width = desc.width < 1 ? 1 : desc.width;
        desc.height = desc.height < 1 ? 1 : desc.height;
    }
    if (desc.dimension == kTexDimCUBE && (desc.width != desc.height || !IsPowerOfTwo(desc.width)))
        return nullptr;
    if (desc.antiAliasing < 1)
        return nullptr;

    RenderTexture* texture = nullptr;
    // Releases append at the end, so the walk meets the longest unused match first. Entries whose
    // texture no longer exists are passed over and stay until GarbageCollect drops them.
    for (auto it = m_FreeTextures.begin(); it != m_FreeTextures.end(); ++it)
    {
        RenderTexture* candidate = Resolve(it->texture);
        if (candidate == nullptr || !Matches(it->desc, desc))
            continue;
        texture = candidate;
        // The description must be copied before the erase, which destroys the entry it is read
        // from.
        m_InUse[it->texture] = it->desc;
        m_FreeTextures.erase(it);
        TextureSettings& settings = texture->GetSettings();
        // The previous user may have changed filter, wrap or anisotropy, so the settings start
        // afresh.
        settings.Reset();
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapClamp;
        settings.m_Aniso = 0;
        texture->ApplySettings();
        if ((desc.flags & kDescDontCreate) != 0)
            texture->DiscardContents();
        texture->CorrectVerticalTexelSize(true);
        break;
    }
    if (texture == nullptr)
    {
        ++m_CreatedCount;
        texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kTempBufferLabel, kCreateObjectDefault));
        texture->Reset();
        texture->SetHideFlags(Object::HideFlags(kHiddenEngineFlags));
        texture->SetName(Format("TempBuffer %d %ix%i", int(m_CreatedCount), desc.width, desc.height).c_str());
        // The description goes in before AwakeFromLoad, which clamps it and computes the extents,
        // and before Create, after which the setters refuse changes.
        texture->SetRenderTextureDesc(desc);
        if ((desc.flags & RenderTexture::kDynamicScale) != 0 && GetGraphicsCaps().hasDynamicResolution)
            texture->SetUseDynamicScale(true);
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        if ((desc.flags & kDescDontCreate) == 0)
            texture->Create();
        // What is stored is the request, not the texture's own description, which Create can
        // alter, for instance by halving the size. A later request with the same numbers thus
        // still matches.
        m_InUse[PPtr<RenderTexture>(texture)] = desc;
    }
    texture->SwitchIntoFastMemory(14, false, 1.0f);
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // A texture released twice is no longer in m_InUse the second time, so it ends in the error
    // below and cannot enter the free list again.
    auto it = m_InUse.find(PPtr<RenderTexture>(texture));
    if (it == m_InUse.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer",
                          texture->GetInstanceID());
        return;
    }
    // The entry is copied out of the map node, so it has to be made before the erase.
    m_FreeTextures.push_back(FreeEntry{m_FrameCounter, it->first, it->second});
    m_InUse.erase(it);
    texture->SwitchOutOfFastMemory(false);
}

void RenderBufferManager::GarbageCollect(int maxAge)
{
    // Age is counted in calls of this method. With maxAge 2, an entry stamped 10 is kept at counts
    // 11 and 12 and destroyed at 13, where its age is 3.
    ++m_FrameCounter;
    for (auto it = m_FreeTextures.begin(); it != m_FreeTextures.end();)
    {
        const int age = m_FrameCounter - it->releaseFrame;
        // A stamp ahead of the counter gives a negative age and counts as expired, so such an
        // entry cannot linger.
        if (age > maxAge || age < 0)
        {
            DestroySingleObject(Resolve(it->texture));
            it = m_FreeTextures.erase(it);
        }
        else
            ++it;
    }
}

void RenderBufferManager::Cleanup()
{
    // Pointers that callers still hold to textures in use are dangling after this. The two
    // counters are not reset, so the numbers in texture names carry on.
    for (FreeEntry& entry : m_FreeTextures)
        DestroySingleObject(Resolve(entry.texture));
    for (auto& entry : m_InUse)
        DestroySingleObject(Resolve(entry.first));
    m_FreeTextures.clear();
    m_InUse.clear();
}
