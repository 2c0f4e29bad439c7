#include "Modules/Video/BaseVideoTexture.h"

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{
const HasNoReferencesAttribute s_NoReferences;
const ConstVariantRef s_Attributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};

typedef dynamic_array<BaseVideoTexture*> VideoTextureList;
RuntimeStatic<VideoTextureList> gVideoList("VideoTextureList", nullptr, kMemTexture, 16,
                                           kRuntimeStaticCreateOnInitialize, 0);

const size_t kVideoBufferAlignment = 16;

// The list as it stands, without creating it during shut-down.
VideoTextureList* ListedTextures()
{
    return gVideoList.GetPtr();
}

// By index: a texture's Update may not change the list, but an index walk
// stays in bounds even if one did.
template<class Operation>
void ForEachVideoTexture(Operation operation)
{
    VideoTextureList* list = ListedTextures();
    if (list == nullptr)
        return;
    for (size_t i = 0; i < list->size(); ++i)
        operation(*(*list)[i]);
}
} // namespace

BaseVideoTexture::BaseVideoTexture(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_ImageBuffer(nullptr), m_VideoWidth(16), m_VideoHeight(16), m_IsPlaying(false),
      m_FrameUpdated(false), m_UseCPUBuffer(true), m_ImageBlock(nullptr)
{
    SetTexelSize(1.0f / 16.0f, 1.0f / 16.0f);
}

BaseVideoTexture::~BaseVideoTexture()
{
    // The base destructor's call cannot reach this class's release.
    ThreadedCleanup();
}

void BaseVideoTexture::ThreadedCleanup()
{
    ReleaseVideoMemory();
}

void BaseVideoTexture::MainThreadCleanup()
{
    if (GfxDevice* device = GetUncheckedGfxDevice(); device != nullptr && m_TexID.IsValid())
        device->DeleteTexture(m_TexID);
    if (VideoTextureList* list = ListedTextures(); list != nullptr)
    {
        VideoTextureList::iterator it = std::find(list->begin(), list->end(), this);
        if (it != list->end())
            list->erase(it);
    }
    Super::MainThreadCleanup();
}

void BaseVideoTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    VideoTextureList& list = *gVideoList;
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
}

int64_t BaseVideoTexture::GetRuntimeMemorySize() const
{
    return int64_t(m_VideoWidth) * int64_t(m_VideoHeight) * 4;
}

GraphicsFormat BaseVideoTexture::GetBufferGraphicsFormat() const
{
    return GetGraphicsFormat(GetBufferTextureFormat(), GetActiveTextureColorSpace());
}

void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    if ((!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) && !IsNPOTTextureAllowed(false))
        WarningString("Warning! Video texture requires non-power-of-two-textures support in hardware.");

    // The block of the same size is kept; a new size takes a new block
    // (failing, none is left either).
    const bool sameSize = m_ImageBlock != nullptr && width == m_VideoWidth && height == m_VideoHeight;
    if (!sameSize || !m_UseCPUBuffer)
        ReleaseVideoMemory();
    m_VideoWidth = width;
    m_VideoHeight = height;
    SetTexelSize(width != 0 ? 1.0f / float(width) : 1.0f, height != 0 ? 1.0f / float(height) : 1.0f);

    if (!m_UseCPUBuffer)
    {
        CreateGfxTextureAndUploadData();
        return;
    }

    if (height == INT_MAX)
    {
        ErrorString("integer overflow in addition");
        return;
    }
    // The device upload takes the byte count as an int: it must fit there.
    // Negative sizes have no block to describe and fail the same way.
    const int64_t pixels = int64_t(width) * (int64_t(height) + 1);
    if (width < 0 || height < 0 || pixels > INT_MAX || pixels * 4 > INT_MAX)
    {
        ErrorString("integer overflow in multiplication");
        return;
    }
    if (m_ImageBlock == nullptr)
    {
        const size_t bytes = size_t(pixels) * 4;
        uint32_t* block = static_cast<uint32_t*>(
            VORLA_MALLOC_ALIGNED(kMemTexture, std::max<size_t>(bytes, 1), kVideoBufferAlignment));
        if (block == nullptr)
            return;
        // The spare row lies before the picture.
        m_ImageBlock = block;
        m_ImageBuffer = block + width;
    }

    // Opaque black: alpha is the first byte of an ARGB32 pixel, the last of the others.
    const uint32_t black = GetBufferTextureFormat() == kTexFormatARGB32 ? 0x000000FFu : 0xFF000000u;
    std::fill_n(m_ImageBuffer, size_t(width) * size_t(height), black);

    CreateGfxTextureAndUploadData();
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    if (m_ImageBlock == nullptr)
        return;
    VORLA_FREE(kMemTexture, m_ImageBlock);
    m_ImageBlock = nullptr;
    m_ImageBuffer = nullptr;
}

void BaseVideoTexture::CreateGfxTextureAndUploadData()
{
    if (m_UseCPUBuffer)
    {
        UploadGfxTextureBuffer(m_ImageBuffer);
        m_FrameUpdated = true;
    }
    GfxTextureSamplingParams params{};
    params.dimension = kTexDim2D;
    params.filter = kTexFilterBilinear;
    params.wrapU = kTexWrapClamp;
    params.wrapV = kTexWrapClamp;
    params.wrapW = kTexWrapClamp;
    params.anisoLevel = 1;
    params.mipBias = 0.0f;
    params.hasMipMaps = false;
    params.colorSpace = GetActiveTextureColorSpace();
    params.shadowSamplingMode = kShadowSamplingRawDepth;
    GetGfxDevice().SetTextureSamplingParams(m_TexID, params);
}

void BaseVideoTexture::UploadGfxTextureBuffer(const uint32_t* pixels)
{
    GfxDevice& device = GetGfxDevice();
    device.DeleteTexture(m_TexID);
    device.UploadTexture2D(m_TexID, kTexDim2D, reinterpret_cast<const uint8_t*>(pixels),
                           m_VideoWidth * m_VideoHeight * 4, m_VideoWidth, m_VideoHeight, GetBufferGraphicsFormat(),
                           1, 0);
    // Registration keeps an entry already there.
    RegisterTextureID(m_TexID, this);
}

void BaseVideoTexture::UploadTextureData()
{
    if (m_ImageBuffer == nullptr)
    {
        // A texture that keeps no CPU copy gets its frames elsewhere.
        m_FrameUpdated = !m_UseCPUBuffer;
        return;
    }
    GetGfxDevice().UploadTextureSubData2D(m_TexID, reinterpret_cast<const uint8_t*>(m_ImageBuffer),
                                          m_VideoWidth * m_VideoHeight * 4, 0, 0, 0, m_VideoWidth, m_VideoHeight,
                                          GetBufferGraphicsFormat());
    m_FrameUpdated = true;
}

bool BaseVideoTexture::ExtractImageImpl(ImageReference* destination, ImageReference::BlitMode mode, bool, int) const
{
    if (m_ImageBuffer == nullptr)
        return false;
    ImageReference source(m_VideoWidth, m_VideoHeight, m_VideoWidth * 4, GetBufferTextureFormat(), m_ImageBuffer);
    destination->BlitImage(source, mode);
    return true;
}

void BaseVideoTexture::UpdateVideoTextures()
{
    ForEachVideoTexture([](BaseVideoTexture& texture) {
        texture.m_FrameUpdated = false;
        if (texture.IsPlaying())
            texture.Update();
    });
}

void BaseVideoTexture::PauseVideoTextures()
{
    ForEachVideoTexture([](BaseVideoTexture& texture) { texture.Pause(); });
}

void BaseVideoTexture::StopVideoTextures()
{
    ForEachVideoTexture([](BaseVideoTexture& texture) {
        texture.Stop();
        texture.UnloadFromGfxDevice(false);
        texture.UploadToGfxDevice();
    });
}

void BaseVideoTexture::SuspendVideoTextures()
{
    ForEachVideoTexture([](BaseVideoTexture& texture) { texture.Suspend(); });
}

void BaseVideoTexture::ResumeVideoTextures()
{
    ForEachVideoTexture([](BaseVideoTexture& texture) { texture.Resume(); });
}

size_t BaseVideoTexture::GetVideoTextureCount()
{
    const VideoTextureList* list = ListedTextures();
    return list != nullptr ? list->size() : 0;
}

BaseVideoTexture* BaseVideoTexture::GetVideoTexture(size_t index)
{
    const VideoTextureList* list = ListedTextures();
    return list != nullptr && index < list->size() ? (*list)[index] : nullptr;
}

// Abstract: its factory makes nothing.
void RegisterClass_BaseVideoTexture()
{
    detail::RegisterObjectClass<BaseVideoTexture, kNoClassCallbacks>(237, "", true, s_Attributes,
                                                                     sizeof(s_Attributes) / sizeof(s_Attributes[0]));
}

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterVideoClasses()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterClass_BaseVideoTexture();
}

RegisterRuntimeInitializeAndCleanup s_VideoHooksRegistration(&InstallVideoTextureHooks, nullptr, 0);
} // namespace

void InstallVideoTextureHooks(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    if (startup.registerMoreClasses != &RegisterVideoClasses)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterVideoClasses;
    SetPlayerStartupHooks(startup);
}
