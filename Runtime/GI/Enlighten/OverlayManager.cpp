/*
 * Draws a debug view of one selected GI-lit object after a camera has rendered. A start-up
 * callback puts RenderGIOverlays into the camera hooks and a shutdown callback takes it out. A
 * render may step the selection on, finds the object's system through the scene mapping, refreshes
 * the cached texture and draws bounds and UV overlay. Selection, system, texture and its hash
 * carry over from one render to the next.
 */
#include "Runtime/GI/Enlighten/OverlayManager.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/GIDebugVisualisation.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#include <algorithm>
#include <cstdlib>

RuntimeStatic<OverlayManager> gOverlayManagerPtr("OverlayManager", "GI", kMemGI, 16, kRuntimeStaticCreateOnInitialize,
                                                 0);

namespace
{
void RenderGIOverlays()
{
    // Get dereferences the static without a test, so availability is checked first.
    if (OverlayManager::IsAvailable())
        OverlayManager::Get().RenderOverlays();
}

void InstallOverlayHook(bool install)
{
    // Reads, changes and writes back the whole set, so the other camera hooks stay as they were.
    CameraRenderHooks hooks = GetCameraRenderHooks();
    hooks.renderGIOverlays = install ? &RenderGIOverlays : nullptr;
    SetCameraRenderHooks(hooks);
}

void InstallOverlayHookAtStartup(void*)
{
    InstallOverlayHook(true);
}

void RemoveOverlayHookAtShutdown(void*)
{
    InstallOverlayHook(false);
}

const EnlightenSceneMapping* ActiveMapping()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}
} // namespace

RegisterRuntimeInitializeAndCleanup gInitOverlayManager(&InstallOverlayHookAtStartup, &RemoveOverlayHookAtShutdown, 0);

bool OverlayManager::IsAvailable()
{
    return gOverlayManagerPtr.IsInitialized();
}

OverlayManager& OverlayManager::Get()
{
    return *gOverlayManagerPtr;
}

OverlayManager::OverlayManager()
{
    if (HasARGV("giOverlay"))
        m_TextureType = int32_t(std::strtol(GetFirstValueForARGV("giOverlay").c_str(), nullptr, 10));
    if (HasARGV("giOverlaySelect"))
        SetSelectedObject(int32_t(std::strtol(GetFirstValueForARGV("giOverlaySelect").c_str(), nullptr, 10)));
    // An interval of 0, also the result of text that is no number, steps at each render where time
    // has moved on.
    if (HasARGV("giOverlayCycle"))
        SetCycling(true, std::strtof(GetFirstValueForARGV("giOverlayCycle").c_str(), nullptr));
}

void OverlayManager::SetCycling(bool cycle, float intervalSeconds)
{
    m_CycleInstances = cycle;
    m_CycleInterval = intervalSeconds;
}

void OverlayManager::RenderOverlays()
{
    if (!IsWorldPlaying() || !EnlightenRuntimeManager::IsAvailable())
        return;
    const double now = GetTimeSinceStartup();
    // m_NextCycleTime starts at 0, so cycling steps at the first chance; with an interval of 2, a
    // step at 10 s allows the next after 12 s.
    if (m_CycleInstances && !m_CycleHeld && now > m_NextCycleTime)
    {
        m_NextCycleTime = now + m_CycleInterval;
        DoCycleSkipInstances(1);
    }

    Object* object = m_SelectedObject;
    if (object == nullptr)
        return;
    // A selection by switch names no system: it is found once the scene's mapping knows the object.
    if (!m_SelectedSystem.IsValid())
        if (const EnlightenSceneMapping* mapping = ActiveMapping())
            m_SelectedSystem = mapping->GetInputSystemHash(object->GetInstanceID());
    UpdateCachedTexture();
    Texture2D* texture = m_CachedTexture;
    if (texture == nullptr)
        return;
    const int filterMode = texture->GetSettings().m_FilterMode;
    // Changed for this draw only; the texture's own mode is put back below.
    texture->SetFilterMode(m_FilterMode);
    if (MeshRenderer* renderer = dynamic_instanceID_cast<MeshRenderer>(object->GetInstanceID()))
    {
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        DoRenderBoundingBox(bounds);
    }
    // A terrain would get the bounds its terrain manager reports: this system has no terrains.
    DoRenderUVOverlay(texture, kDynamicLightmap, object, GITextureType(m_TextureType), 1.0f);
    texture->SetFilterMode(filterMode);
}

void OverlayManager::DoCycleSkipInstances(int step)
{
    dynamic_array<std::pair<Object*, Hash128>> instances(kMemTempAlloc);
    GetLightmapInstances(instances);
    const int count = int(instances.size());
    if (count == 0)
        return;
    // The remainder keeps the move shorter than the list, so one wrap is enough: with 3 instances,
    // 2 + 1 gives 0 and 0 - 1 gives 2.
    int i = m_CycleIndex + step % count;
    if (i >= count)
        i -= count;
    if (i < 0)
        i += count;
    // The list can have shrunk since the last step: index 9 plus 1 with 3 left gives 10, then 7,
    // clamped to 2.
    i = std::clamp(i, 0, count - 1);
    m_CycleIndex = i;
    // A null renderer moves the index on but leaves the selection as it was.
    if (instances[size_t(i)].first != nullptr)
    {
        m_SelectedObject = PPtr<Object>(instances[size_t(i)].first);
        m_SelectedSystem = instances[size_t(i)].second;
    }
}

void OverlayManager::UpdateCachedTexture()
{
    EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    if (manager == nullptr)
        return;
    const Hash128 hash = manager->GetRuntimeTextureHash(m_SelectedSystem, GITextureType(m_TextureType));
    if (hash == m_CachedTextureHash)
        return;
    if (m_CachedTexture != nullptr)
        DestroySingleObject(m_CachedTexture);
    m_CachedTexture =
        dynamic_instanceID_cast<Texture2D>(manager->CreateRuntimeTexture(m_SelectedSystem, GITextureType(m_TextureType)));
    // Stored even if no texture came back, so creation is not tried again until the hash changes.
    m_CachedTextureHash = hash;
}

void GetLightmapInstances(dynamic_array<std::pair<Object*, Hash128>>& instances)
{
    instances.clear();
    const EnlightenSceneMapping* mapping = ActiveMapping();
    if (mapping == nullptr)
        return;
    // Terrains would be listed once, at their main chunk system: this system has no terrains.
    const dynamic_array<EnlightenSystemInformation>& systems = mapping->GetSystems();
    for (const EnlightenRendererInformation& record : mapping->GetRenderers())
    {
        // A negative systemId turns huge in the cast and fails the bounds test, as does one past
        // the end; the renderer is then listed with a default hash.
        const Hash128 hash = size_t(record.systemId) < systems.size() ? systems[size_t(record.systemId)].inputSystemHash
                                                                       : Hash128();
        instances.push_back(std::make_pair(static_cast<Object*>(record.renderer), hash));
    }
}
