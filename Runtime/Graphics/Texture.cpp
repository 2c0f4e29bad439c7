/*
 * Gives all texture kinds their common base: an ID on the graphics device, sampler settings, a
 * lookup from ID back to object, reloads, and uploads streamed from a file. An upload ends in
 * CompleteUpload, or is queued by CreateFileTextureUploadInstruction and settled by
 * VerifyFileTextureUploadCompletion; both ends enter the ID in the map, and MainThreadCleanup
 * takes it out. Setters store a value and push it through ApplySettings. InstallTextureLayerHooks
 * runs at startup and plugs these functions into the player, quality, device and shader layers,
 * which call back through function pointers.
 */
#include "Runtime/Graphics/Texture.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TextureQueries.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <cstring>
#include <map>

namespace
{
typedef std::map<uint32_t, Texture*, std::less<uint32_t>, stl_allocator<std::pair<const uint32_t, Texture*>, kMemTextureId>>
    TextureIDMap;
// Lives from InitializeClass to CleanupClass. Lookup, registration and removal each test it for
// null, so calls made before InitializeClass do nothing.
TextureIDMap* s_TextureIDMap = nullptr;

// Starts zeroed, so each hook is null until set and callers must test it before the call.
TextureReloadHooks s_ReloadHooks = {};

int gTextureBaseLevel = 0;
Texture::AnisotropicFiltering gAnisoSetting = Texture::kAnisotropicEnable;
const int gForceAnisoMinLevel = 9;
const int gAnisoMaxLevel = 16;

// Procedural textures are rebuilt by their materials, never reloaded here.
bool IsProceduralTexture(const Object& object)
{
    // An exact match on the class name: a subclass that reports another name would not be skipped
    // by the reload loops.
    return std::strcmp(object.GetClassName(), "ProceduralTexture") == 0;
}

void ApplyAnisoLimit(Texture::AnisotropicFiltering mode, bool force)
{
    // The stored mode starts as kAnisotropicEnable, so asking for that mode first returns here
    // without touching the limits, unless forced.
    if (mode == gAnisoSetting && !force)
        return;
    gAnisoSetting = mode;
    switch (mode)
    {
        case Texture::kAnisotropicDisable:
            TextureSettings::SetAnisoLimits(1, 1);
            break;
        case Texture::kAnisotropicForceEnable:
            // Passes the range 9 to 16, while the default case passes 1 to 16 and the disabled
            // case pins both ends to 1.
            TextureSettings::SetAnisoLimits(gForceAnisoMinLevel, gAnisoMaxLevel);
            break;
        default:
            TextureSettings::SetAnisoLimits(1, gAnisoMaxLevel);
            break;
    }
    // The limits are global, but a sampler takes them up when its settings are applied, so each
    // texture found has to be applied again.
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Texture>(), textures, false);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}
} // namespace

Texture::Texture(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_TexData(nullptr), m_UsageMode(kTexUsageNone), m_ColorSpace(kTexColorSpaceLinear),
      m_ForcedFallbackFormat(kTexFormatRGBA32), m_DownscaleFallback(false), m_TexelSizeX(1.0f), m_TexelSizeY(1.0f),
      m_MipCount(1)
{
    m_TextureSettings.Reset();
    // From the real device's counter, never through a recording client.
    m_TexID = CreateTextureID();
}

Texture::~Texture()
{
    ThreadedCleanup();
}

void Texture::InitializeClass()
{
    if (s_TextureIDMap == nullptr)
        s_TextureIDMap = VORLA_NEW(TextureIDMap, kMemTexture)();
}

void Texture::CleanupClass()
{
    VORLA_DELETE(s_TextureIDMap, kMemTexture);
}

void Texture::MainThreadCleanup()
{
    // Order matters: the map and the shared pass properties must let go of the ID before it is
    // freed, or they would still name a freed texture. Removing an ID that was never registered is
    // harmless.
    UnregisterTextureID(m_TexID);
    if (g_SharedPassContext != nullptr && m_TexID.IsValid())
        g_SharedPassContext->properties.SetMatchingTextureIDToNone(m_TexID);
    if (m_TexID.IsValid())
        FreeTextureID(m_TexID);
    // Drops the freed ID, so that later calls on this object, such as SetName, cannot hand it to
    // the device.
    m_TexID = TextureID();
    Super::MainThreadCleanup();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_UsageMode = kTexUsageNone;
    m_ColorSpace = kTexColorSpaceLinear;
}

void Texture::SetName(const char* name)
{
    // The comparison must come before Super::SetName, after which GetName would already return the
    // new name. The name must not be null, since strcmp reads it.
    if (m_TexID.IsValid() && std::strcmp(name, GetName()) != 0)
    {
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->SetTextureName(m_TexID, name);
    }
    Super::SetName(name);
}

TextureColorSpace Texture::GetActiveTextureColorSpace() const
{
    // The stored colour space counts only while the active colour space is 1; otherwise the
    // texture is treated as linear, whatever was stored.
    return GetActiveColorSpace() == 1 ? m_ColorSpace : kTexColorSpaceLinear;
}

void Texture::ApplySettings()
{
    // One odd side is enough: 256x300 counts as non-power-of-two because of 300, while 256x64 does
    // not.
    const bool npot = !IsPowerOfTwo(GetGPUWidth()) || !IsPowerOfTwo(GetGPUHeight());
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), GetShadowSamplingMode(),
                            npot);
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetWrapMode(TextureWrapMode mode)
{
    TextureSettings& s = m_TextureSettings;
    // Returns early only if all three axes already match. If just one differs, all three are
    // overwritten.
    if (s.m_WrapU == mode && s.m_WrapV == mode && s.m_WrapW == mode)
        return;
    s.m_WrapU = s.m_WrapV = s.m_WrapW = mode;
    ApplySettings();
}

void Texture::SetUsageMode(TextureUsageMode mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(TextureColorSpace colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    // Stored in any case, but the settings applied next change only if the active colour space is
    // 1, as GetActiveTextureColorSpace decides.
    m_ColorSpace = colorSpace;
    ApplySettings();
}

int Texture::GetMasterTextureLimit()
{
    return gTextureBaseLevel;
}

// With reload false the new limit is just stored and existing textures are left alone. Passing the
// current limit does nothing even with reload true: after (1, false), a call with (1, true)
// reloads nothing.
void Texture::SetMasterTextureLimit(int limit, bool reload)
{
    if (limit == gTextureBaseLevel)
        return;
    gTextureBaseLevel = limit;
    if (!reload)
        return;
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Texture>(), textures, false);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        // Tested before unloading, because a texture that cannot supply its data again would lose
        // its device copy for good.
        if (IsProceduralTexture(*texture) || !texture->CanReuploadDataToGfxDevice())
            continue;
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
    // Procedural textures were skipped above, so their materials rebuild them here. Sprites come
    // last, after the textures have been reloaded.
    const TextureReloadHooks& hooks = GetTextureReloadHooks();
    if (hooks.reloadAllProceduralMaterials != nullptr)
        hooks.reloadAllProceduralMaterials(true, true);
    if (hooks.reloadAllSprites != nullptr)
        hooks.reloadAllSprites();
}

// The unload and load flags are independent: (true, false) leaves textures off the device, and a
// later (false, true) brings them back.
void Texture::ReloadAll(bool unload, bool load, bool forceUnload)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(TypeOf<Texture>(), ids, true);
    for (int32_t id : ids)
    {
        // Each ID is resolved when its turn comes, so an object that has gone by then yields null
        // and is skipped instead of leaving a stale pointer.
        Object* object = InstanceIDToObject(id);
        if (object == nullptr || !object->Is<Texture>() || IsProceduralTexture(*object))
            continue;
        Texture* texture = static_cast<Texture*>(object);
        if (unload)
            texture->UnloadFromGfxDevice(forceUnload);
        if (load)
            texture->UploadToGfxDevice();
    }
    const TextureReloadHooks& hooks = GetTextureReloadHooks();
    if (hooks.reloadAllProceduralMaterials != nullptr)
        hooks.reloadAllProceduralMaterials(unload, load);
    if (hooks.reloadAllSprites != nullptr)
        hooks.reloadAllSprites();
}

void Texture::SetAnisoLimit(AnisotropicFiltering mode)
{
    ApplyAnisoLimit(mode, false);
}

Texture::AnisotropicFiltering Texture::GetAnisoLimit()
{
    return gAnisoSetting;
}

Texture* Texture::FindTextureByID(TextureID id)
{
    // Null means either that the map does not exist or that no texture is registered under this
    // ID.
    if (s_TextureIDMap == nullptr)
        return nullptr;
    TextureIDMap::const_iterator it = s_TextureIDMap->find(id.m_ID);
    return it != s_TextureIDMap->end() ? it->second : nullptr;
}

// Returns false for a readable texture and true for a non-readable one. In the second case queued
// device work has been waited for first.
bool Texture::CompleteUpload(GfxDevice& device, bool readable)
{
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    if (readable)
        return false;
    // A device other than the real one records commands to run later. Waiting on a fence inserted
    // now ensures that the commands before it have run, so the memory they read is no longer
    // needed.
    if (&device != GetUncheckedRealGfxDevice())
        device.WaitOnCPUFence(device.InsertCPUFence());
    return true;
}

core::string Texture::GetAbsoluteStreamPath() const
{
    FileSystem* fileSystem = GetFileSystemPtr();
    // Without a file system the stored path is returned unchanged.
    return fileSystem != nullptr ? fileSystem->ToAbsolute(m_StreamData.path.c_str()) : m_StreamData.path;
}

void Texture::RegisterTextureID(TextureID id, Texture* texture)
{
    // insert keeps an existing entry, so registering the same texture on each upload is harmless.
    // It also means an ID must be unregistered before another texture can take it: if 7 maps to A,
    // inserting 7 with B leaves A.
    if (s_TextureIDMap != nullptr && id.IsValid())
        s_TextureIDMap->insert(std::make_pair(id.m_ID, texture));
}

void Texture::UnregisterTextureID(TextureID id)
{
    if (s_TextureIDMap != nullptr)
        s_TextureIDMap->erase(id.m_ID);
}

// Queues an asynchronous read of the streamed data, with count as the number of mip levels to
// skip. Without a stream path or an upload manager it returns early and m_AsyncFence stays as it
// was.
void Texture::CreateFileTextureUploadInstruction(uint32_t uploadFlags, unsigned int count)
{
    if (m_StreamData.path.empty())
        return;
    AsyncUploadManager* manager = GetAsyncUploadManagerPtr();
    if (manager == nullptr)
        return;
    FileAssetUploadInstruction* instruction = manager->CreateInstruction();
    instruction->textureID = m_TexID;
    instruction->paddedImage.Reset();
    instruction->scaledImage.Reset();
    instruction->name = GetName();
    instruction->fallbackFormat = m_ForcedFallbackFormat;
    instruction->SetDownscaleFallback(m_DownscaleFallback);
    instruction->dataWidth = GetDataWidth();
    instruction->dataHeight = GetDataHeight();
    instruction->uploadFlags = uploadFlags;
    instruction->mipBias = m_TextureSettings.m_MipBias;
    // This is the full mip count; the levels to skip travel separately in mipLevelsToSkip.
    instruction->SetMipCount(GetMipmapCount());
    instruction->SetAnisoLevel(m_TextureSettings.m_Aniso);
    instruction->SetDimension(GetDimension());
    instruction->SetUsageMode(int(m_UsageMode));
    instruction->SetFilterMode(m_TextureSettings.m_FilterMode);
    instruction->SetWrapU(m_TextureSettings.m_WrapU);
    instruction->SetWrapV(m_TextureSettings.m_WrapV);
    instruction->SetWrapW(m_TextureSettings.m_WrapW);
    instruction->SetColorSpace(GetActiveTextureColorSpace());
    instruction->mipLevelsToSkip = count;
    instruction->texture = this;
    // Runs after the common fields are filled and before submission, so whatever it writes takes
    // precedence.
    UpdateFileTextureUploadInstruction(instruction, count);
    // The fence is kept because VerifyFileTextureUploadCompletion uses it to tell whether an
    // upload was queued and to wait for it.
    m_AsyncFence = manager->UploadStreamingTexture(instruction);
}

// Returns false if the texture has no stream path and true if it has one, even when no upload was
// queued and an error is logged. True therefore does not prove that data arrived.
bool Texture::VerifyFileTextureUploadCompletion()
{
    if (m_StreamData.path.empty())
        return false;
    RegisterTextureID(m_TexID, this);
    if (m_AsyncFence.instruction != nullptr)
    {
        // The device is asked to sync only if the upload is still running; a finished one costs no
        // wait.
        if (!AsyncUploadManager::HasCompleted(m_AsyncFence))
        {
            GetGfxDevice().SyncAsyncResourceUpload(m_TexID, m_AsyncFence, AsyncUploadManager::GetCurrentBufferSizeMB());
        }
        return true;
    }
    ErrorStringObject("No texture data available. Please mark the texture readable or don't instantiate it.",
                      GetInstanceID());
    return true;
}

bool Texture::QueryPersistentManagerForDataAvailability() const
{
    PersistentManager* manager = GetPersistentManagerPtr();
    return IsPersistent() && manager != nullptr && manager->IsObjectAvailable(GetInstanceID());
}

// Returns false when there is nothing to do: pixel data is in memory or the texture is readable.
// True means the reload path ran, but a non-persistent texture has nothing re-read and just gets
// its settings applied again.
bool Texture::ReloadFromStorageIfNeeded(const void* data, bool readable)
{
    if (data != nullptr || readable)
        return false;
    // Settings changed at run time survive the re-read.
    const TextureSettings saved = m_TextureSettings;
    if (IsPersistent())
    {
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->ReloadFromDisk(this);
    }
    m_TextureSettings = saved;
    ApplySettings();
    return true;
}

// The stored base: the fallback preferences after the name.
template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, so reordering or inserting fields changes how
    // existing data is read.
    Super::Transfer(transfer);
    transfer.Transfer(m_ForcedFallbackFormat, "m_ForcedFallbackFormat");
    transfer.Transfer(m_DownscaleFallback, "m_DownscaleFallback");
    transfer.Align();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Texture)

namespace
{
const HasNoReferencesAttribute s_NoReferences;
const ConstVariantRef s_TextureAttributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};
} // namespace

void RegisterClass_Texture()
{
    detail::RegisterObjectClass<Texture, kHasInitializeAndCleanupClass>(27, "", true, s_TextureAttributes, 1);
}

void SetTextureReloadHooks(const TextureReloadHooks& hooks)
{
    // Replaces the whole set. To change one hook, copy the current set with GetTextureReloadHooks,
    // edit it and pass it back.
    s_ReloadHooks = hooks;
}

const TextureReloadHooks& GetTextureReloadHooks()
{
    return s_ReloadHooks;
}

namespace
{
// The class registration callback that was installed before this one, kept so that both run.
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterTextureClasses()
{
    // The earlier callback goes first, then Texture ahead of the specific texture kinds.
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_Cubemap();
    RegisterClass_CubemapArray();
    RegisterClass_Texture2DArray();
    RegisterClass_Texture3D();
}

// Constructing this static object registers InstallTextureLayerHooks to run at runtime
// initialization, with no cleanup function.
RegisterRuntimeInitializeAndCleanup s_TextureHooksRegistration(&InstallTextureLayerHooks, nullptr, 0);
} // namespace

void InstallTextureLayerHooks(void*)
{
    // Each block below reads the current hooks, changes its own entries and writes the set back,
    // so entries installed by others survive.
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // If this runs twice, the installed callback is already RegisterTextureClasses. Saving it as
    // the earlier one would make it call itself without end.
    if (startup.registerMoreClasses != &RegisterTextureClasses)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterTextureClasses;
    SetPlayerStartupHooks(startup);

    QualitySettingsHooks quality = GetQualitySettingsHooks();
    quality.setAnisoLimit = [](int mode) { Texture::SetAnisoLimit(Texture::AnisotropicFiltering(mode)); };
    quality.setMasterTextureLimit = &Texture::SetMasterTextureLimit;
    SetQualitySettingsHooks(quality);

    GfxDeviceTextureHooks device = GetGfxDeviceTextureHooks();
    device.reloadAllTextures = [] { Texture::ReloadAll(true, true, false); };
    SetGfxDeviceTextureHooks(device);

    GfxDeviceSharedDataHooks shared = GetGfxDeviceSharedDataHooks();
    // Drops one reference instead of deleting, since other holders may share the data.
    shared.releaseSharedTextureData = [](SharedTextureData* data) { data->Release(); };
    SetGfxDeviceSharedDataHooks(shared);

    ShaderTextureHooks shader = GetShaderTextureHooks();
    shader.getTextureID = [](const Texture& t) { return t.GetTextureID(); };
    shader.getUnscaledTextureID = [](const Texture& t) { return t.GetUnscaledTextureID(); };
    shader.getDimension = [](const Texture& t) { return t.GetDimension(); };
    shader.getVRUsage = [](const Texture& t) { return t.GetVRUsage(); };
    shader.isBoundMultisampled = [](const Texture& t) { return t.IsBoundMultisampled(); };
    shader.isMemoryless = [](const Texture& t) { return t.IsMemoryless(); };
    shader.findTextureByID = &Texture::FindTextureByID;
    shader.getGPUWidth = [](const Texture& t) { return t.GetGPUWidth(); };
    shader.getGPUHeight = [](const Texture& t) { return t.GetGPUHeight(); };
    shader.getDataWidth = [](const Texture& t) { return t.GetDataWidth(); };
    shader.getDataHeight = [](const Texture& t) { return t.GetDataHeight(); };
    shader.getTexelSizeX = [](const Texture& t) { return t.GetTexelSize().x; };
    shader.getTexelSizeY = [](const Texture& t) { return t.GetTexelSize().y; };
    shader.getUsageMode = [](const Texture& t) { return int(t.GetUsageMode()); };
    // Hands out the stored colour space, not the active one, so the value does not depend on the
    // active colour space setting.
    shader.getColorSpace = [](const Texture& t) { return int(t.GetStoredColorSpace()); };
    SetShaderTextureHooks(shader);
}
