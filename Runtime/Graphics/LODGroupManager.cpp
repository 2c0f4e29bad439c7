/*
 * Chooses the visible levels of detail for each LOD group and camera. UpdateLODGroupParameters
 * turns screen heights into switch distances and fade data; CalculateLODDataArray finds or creates
 * the camera's arrays and has CalculateLODMasks refresh them, group by group, through
 * CalculateLODMask. The masks and fades are also the state of running animated cross-fades, so an
 * update must find the previous result still in place. CalculateLODFade turns a group's result
 * into a renderer's value. The global manager is created and destroyed by the registered runtime
 * callbacks.
 */
#include "Runtime/Graphics/LODGroupManager.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/UniqueIDGenerator.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
LODGroupManager* s_LODGroupManager = nullptr;
UniqueIDGenerator* s_ManagerIDPool = nullptr;
uint32_t s_ManagerIDsHandedOut = 0;

UniqueIDGenerator& ManagerIDPool()
{
    if (s_ManagerIDPool == nullptr)
        s_ManagerIDPool = VORLA_NEW(UniqueIDGenerator, kMemRenderer)(kMemRenderer);
    return *s_ManagerIDPool;
}

void InitializeLODGroupManager(void*)
{
    if (s_LODGroupManager == nullptr)
        s_LODGroupManager = VORLA_NEW(LODGroupManager, kMemRenderer)(kMemRenderer);
    // The current quality level's LOD bias and maximum level reach the manager
    // whenever the level is applied.
    QualitySettingsHooks quality = GetQualitySettingsHooks();
    quality.setLODBias = [](float bias) {
        if (s_LODGroupManager != nullptr)
            s_LODGroupManager->lodBias = bias;
    };
    quality.setMaximumLODLevel = [](int level) {
        // A negative level becomes 0; cast unchanged, -1 would turn into a huge start level and
        // cull the groups.
        if (s_LODGroupManager != nullptr)
            s_LODGroupManager->maximumLODLevel = static_cast<uint32_t>(std::max(level, 0));
    };
    SetQualitySettingsHooks(quality);
}

void CleanupLODGroupManager(void*)
{
    // The manager goes first because its destructor returns its index to the pool.
    VORLA_DELETE(s_LODGroupManager, kMemRenderer);
    if (s_ManagerIDPool != nullptr)
    {
        s_ManagerIDPool->Cleanup();
        VORLA_DELETE(s_ManagerIDPool, kMemRenderer);
    }
    s_ManagerIDsHandedOut = 0;
}

RegisterRuntimeInitializeAndCleanup s_LODGroupManagerRegistration(&InitializeLODGroupManager, &CleanupLODGroupManager, 0);

// Fade data is either a fade span stored as float bits or one of the tagged constants. Spans are 0
// or above, while the tags have the sign bit set, so the two don't collide.
float FadeDataAsFloat(uint32_t data)
{
    return std::bit_cast<float>(data);
}

bool IsAnimated(uint32_t data)
{
    return data == LODGroupManager::kLODFadeAnimatedFirst || data == LODGroupManager::kLODFadeAnimatedLater;
}
} // namespace

LODGroupManager* GetLODGroupManagerPtr()
{
    return s_LODGroupManager;
}

LODGroupManager& GetLODGroupManager()
{
    return *s_LODGroupManager;
}

LODGroupManager::LODGroupManager(MemLabelId label) : m_Label(label), m_Groups(label), m_CameraData(label)
{
    const uint32_t index = ManagerIDPool().CreatePureIndex();
    s_ManagerIDsHandedOut = std::max(s_ManagerIDsHandedOut, index);
    m_ManagerID = index - 1;
    m_Groups.push_back(LODGroupDesc());
}

LODGroupManager::~LODGroupManager()
{
    for (CameraLODData* data : m_CameraData)
        VORLA_DELETE(data, m_Label);
    if (s_ManagerIDPool != nullptr)
        s_ManagerIDPool->DestroyPureIndex(m_ManagerID + 1);
}

void LODGroupManager::CollectAllLODGroupManagers(const CoreCameraValues&, dynamic_array<LODGroupManager*>& out, bool)
{
    // No terrain module registers managers of its own here.
    out.clear();
    out.resize_initialized(std::max<size_t>(s_ManagerIDsHandedOut, 1), nullptr);
    out[0] = s_LODGroupManager;
}

void LODGroupManager::UpdateLODGroupComponents()
{
    // Groups report their own changes through UpdateLODGroupParameters; no
    // LOD group component is registered whose transforms would be followed.
}

uint32_t LODGroupManager::AddLODGroup()
{
    m_Groups.push_back(LODGroupDesc());
    return uint32_t(m_Groups.size() - 1);
}

// The descriptor keeps a pointer to the record, not a copy, while distances and fade data are
// computed now; later changes to the record need another call.
void LODGroupManager::UpdateLODGroupParameters(uint32_t index, const LODGroupRecord& group, const Vector3f& worldReferencePoint,
                                               float worldSize)
{
    LODGroupDesc& desc = m_Groups[index];
    desc.worldReferencePoint = worldReferencePoint;
    desc.worldSize = worldSize;
    desc.lodGroup = &group;
    const int count = std::clamp(group.lodCount, 0, int(kMaximumLODLevels));
    desc.lodCount = uint32_t(count);
    desc.maxDistance = 0.0f;
    if (count == 0)
        return;

    int firstFading = 0;
    if (group.fadeMode == kLODFadeSpeedTree)
    {
        const LODGroupRecord::LOD& last = group.lods[count - 1];
        // With a billboard as last level, the level before it must cross-fade into it, so fading
        // starts one level sooner: 4 levels give 2 instead of 3. Nearer levels get the SpeedTree
        // tag below.
        firstFading = last.rendererCount == 1 && last.onlyBillboardRenderer ? std::max(count - 2, 0) : count - 1;
    }

    float maxDistance = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float height = group.lods[i].screenRelativeHeight;
        // World size 2 and height 0.25 give a switch distance of 8, in the scaled units of
        // CalculateLODMasks.
        desc.lodDistances[i] = worldSize / height;
        desc.lodFadeData[i] = 0;
        maxDistance = std::max(maxDistance, desc.lodDistances[i]);
        if (!(std::fabs(worldSize) > 0.000001f))
            continue;
        if (i >= firstFading && group.fadeMode != kLODFadeNone)
        {
            // The first fading level has no nearer level to fade in from, which is why it gets a
            // tag of its own, without the bit of value 2.
            if (group.animateCrossFading)
                desc.lodFadeData[i] = i > firstFading ? kLODFadeAnimatedLater : kLODFadeAnimatedFirst;
            else if (i >= kMaximumLODLevels - 1)
            {
                // The last level of eight would fade by distance into the culled state, which has no bit.
                if (group.lods[i].rendererCount > 0)
                    WarningStringObject(Format("Cross-fading from LOD%d to Culled is disabled.", i).c_str(), group.instanceID);
                break;
            }
            else if (group.lods[i].fadeTransitionWidth > 0.00001f)
            {
                const float previous = i > 0 ? group.lods[i - 1].screenRelativeHeight : 1.0f;
                const float fadeStart = height + group.lods[i].fadeTransitionWidth * (previous - height);
                // With size 2, height 0.25, previous height 0.75 and width 0.5, the fade starts at
                // height 0.5 and the span is 8 - 4 = 4.
                const float span = std::max(worldSize / height - worldSize / fadeStart, 0.0f);
                desc.lodFadeData[i] = std::bit_cast<uint32_t>(span);
            }
        }
        else if (i < firstFading && group.fadeMode == kLODFadeSpeedTree)
            desc.lodFadeData[i] = kLODFadeSpeedTreeData;
    }
    desc.maxDistance = maxDistance;
}

LODDataArray LODGroupManager::CalculateLODDataArray(int32_t cameraID, const LODParameters& parameters, float deltaTime)
{
    CameraLODData* data = nullptr;
    for (CameraLODData* entry : m_CameraData)
        if (entry->cameraID == cameraID)
            data = entry;
    if (data == nullptr)
    {
        data = VORLA_NEW(CameraLODData, m_Label)();
        data->cameraID = cameraID;
        data->masks.set_memory_label(m_Label);
        data->fades.set_memory_label(m_Label);
        data->masks.resize_initialized(m_Groups.size(), 0);
        data->fades.resize_initialized(m_Groups.size(), 0.0f);
        m_CameraData.push_back(data);
    }
    const double now = GetTimeSinceStartup();
    // Repeated calls within a millisecond reuse the arrays, which also keeps an animated fade from
    // advancing twice.
    if (data->lastUpdateTime < 0.0 || now - data->lastUpdateTime > 0.001)
    {
        data->lastUpdateTime = now;
        CalculateLODMasks(parameters, deltaTime, data->masks, data->fades);
    }
    // Points into the camera's own arrays: growing them or destroying the camera's entry
    // invalidates the result.
    return LODDataArray{data->masks.data(), data->fades.data(), data->masks.size()};
}

void LODGroupManager::CalculateLODMasks(const LODParameters& parameters, float deltaTime, dynamic_array<uint8_t>& masks,
                                        dynamic_array<float>& fades) const
{
    if (masks.size() < m_Groups.size())
        masks.resize_initialized(m_Groups.size(), 0);
    if (fades.size() < m_Groups.size())
        fades.resize_initialized(m_Groups.size(), 0.0f);
    const float scale = parameters.isOrthographic ? parameters.orthoSize
                                                  : std::tan(parameters.fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
    // Distances are scaled by view height so that they compare with worldSize / height. At 90
    // degrees and bias 1, k is 2, so a group 4 units away gets 8; a bias of 2 halves that and
    // keeps finer levels longer.
    const float k = 2.0f * scale / lodBias;
    const float fadeStep = deltaTime / crossFadeAnimationDuration;
    const uint32_t startLevel = maximumLODLevel;
    const uint8_t startBit = uint8_t(1u << std::min<uint32_t>(maximumLODLevel, 7));
    fades[0] = 0.0f;
    for (size_t i = 1; i < m_Groups.size(); ++i)
    {
        const LODGroupDesc& desc = m_Groups[i];
        const float distance =
            parameters.isOrthographic ? k : k * Magnitude(desc.worldReferencePoint - parameters.cameraPosition);
        CalculateLODMask(desc, startLevel, startBit, masks[i], fades[i], distance, fadeStep);
    }
}

// Mask and fade are input as well as output for animated groups. With two cross-fading bits set,
// fade is the share of the nearer level, so it falls from 1 to 0 on the way out.
void LODGroupManager::CalculateLODMask(const LODGroupDesc& desc, uint32_t startLevel, uint8_t startBit, uint8_t& mask,
                                       float& fade, float distance, float fadeStep)
{
    if (desc.forcedMask != 0)
    {
        mask = desc.forcedMask;
        fade = 0.0f;
        return;
    }
    if (startLevel >= desc.lodCount || distance >= desc.maxDistance)
    {
        // Beyond the last level: culled, or fading out into the culled bit.
        if (desc.lodCount == 0)
        {
            mask = 0;
            fade = 0.0f;
            return;
        }
        if (desc.lodCount <= 7 && IsAnimated(desc.lodFadeData[desc.lodCount - 1]))
        {
            // Three levels give last = 4 and culled = 8. The mask goes from 4 to 12 while fade
            // counts down from 1, then to 8; that bit names no level but lets the group fade back
            // in later.
            const uint8_t culled = uint8_t(1u << desc.lodCount);
            const uint8_t last = uint8_t(culled >> 1);
            if (fadeStep <= 0.0f)
            {
                mask = culled;
                fade = 0.0f;
            }
            else if (mask == last)
            {
                mask = uint8_t(last | culled);
                fade = 1.0f;
            }
            else if (mask == uint8_t(last | culled))
            {
                fade -= fadeStep;
                if (fade <= 0.0f)
                {
                    mask = culled;
                    fade = 0.0f;
                }
            }
            else
            {
                mask = culled;
                fade = 0.0f;
            }
            return;
        }
        mask = 0;
        fade = 0.0f;
        return;
    }

    uint8_t bit = startBit;
    uint32_t level = startLevel;
    while (level < desc.lodCount && !(desc.lodDistances[level] > distance))
    {
        ++level;
        bit = uint8_t(bit << 1);
    }
    // Reached when a skipped nearer level had the largest distance: with limits 20 and 8, start
    // level 1 and distance 10, no level fits.
    if (level >= desc.lodCount)
    {
        mask = 0;
        fade = 0.0f;
        return;
    }
    const uint32_t data = desc.lodFadeData[level];
    const float switchDistance = desc.lodDistances[level];
    if (data == kLODFadeSpeedTreeData)
    {
        const float previous = level > 0 ? desc.lodDistances[level - 1] : desc.worldSize;
        mask = bit;
        // Progress through the level: from 4 to 12, a distance of 6 gives 0.25.
        fade = (distance - previous) / (switchDistance - previous);
        return;
    }
    if (IsAnimated(data))
    {
        if (!CalculateAnimatedCrossFade(data, bit, mask, fade, fadeStep))
        {
            mask = bit;
            fade = 0.0f;
        }
        return;
    }
    if (data != 0 && FadeDataAsFloat(data) > 0.0f)
    {
        const float span = FadeDataAsFloat(data);
        if (switchDistance - distance < span)
        {
            mask = uint8_t(bit | (bit << 1));
            // Switch distance 8, span 4 and distance 7 give 0.25 for this level, with the next
            // one, or the culled bit, shown beside it.
            fade = (switchDistance - distance) / span;
        }
        else
        {
            mask = bit;
            fade = 0.0f;
        }
        return;
    }
    mask = bit;
    fade = 0.0f;
}

// Both directions of a transition share one mask, so turning back midway carries on from the
// current fade. At a duration of 0.5 s, a 0.1 s frame gives a step of 0.2.
bool LODGroupManager::CalculateAnimatedCrossFade(uint32_t fadeData, uint8_t levelBit, uint8_t& mask, float& fade,
                                                 float fadeStep)
{
    if (fadeStep <= 0.0f)
        return false;
    if (fadeData & 2u)
    {
        // Fading in from the nearer level.
        const uint8_t nearer = uint8_t(levelBit >> 1);
        if (mask == nearer)
        {
            mask = uint8_t(levelBit | nearer);
            fade = 1.0f;
            return true;
        }
        if (mask == uint8_t(levelBit | nearer))
        {
            fade -= fadeStep;
            if (fade <= 0.0f)
            {
                mask = levelBit;
                fade = 0.0f;
            }
            return true;
        }
    }
    // Shifted out of the byte, the farther bit would be 0, and a mask of 0 would pass for the
    // start of a transition.
    if (levelBit == 0x80)
        return false;
    const uint8_t farther = uint8_t(levelBit << 1);
    if (mask == farther)
    {
        mask = uint8_t(levelBit | farther);
        fade = 0.0f;
        return true;
    }
    if (mask == uint8_t(levelBit | farther))
    {
        fade += fadeStep;
        if (fade >= 1.0f)
        {
            mask = levelBit;
            fade = 0.0f;
        }
        return true;
    }
    return false;
}

// A renderer in one level returns the group's fade negated, 0 or below; one that spans two levels
// which aren't both visible gets a positive value.
float LODGroupManager::CalculateLODFade(uint8_t groupMask, uint8_t rendererMask, float groupFade)
{
    const int bits = std::popcount(unsigned(rendererMask));
    if (bits == 1)
        return std::min(-groupFade, 0.0f);
    if ((rendererMask & groupMask) == rendererMask || bits > 2)
        return 0.0f;
    // Keeps the value off 0, 0.5 and 1. For group mask 6 and fade 0.25, a renderer in levels 0 and
    // 1 gets 0.75 and one in levels 2 and 3 gets 0.25.
    const float g = groupFade <= 0.5f ? std::clamp(groupFade, 0.001f, 0.499f) : std::clamp(groupFade, 0.501f, 0.999f);
    return (rendererMask & (groupMask >> 1)) != 0 ? 1.0f - g : g;
}

void LODGroupManager::GarbageCollectCameraLODData()
{
    const double now = GetTimeSinceStartup();
    for (size_t i = 0; i < m_CameraData.size();)
    {
        // Entries younger than one cross-fade stay, as their masks and fades may still hold a
        // running transition.
        if (now - m_CameraData[i]->lastUpdateTime > double(crossFadeAnimationDuration))
        {
            VORLA_DELETE(m_CameraData[i], m_Label);
            m_CameraData[i] = m_CameraData.back();
            m_CameraData.pop_back();
        }
        else
            ++i;
    }
}

void LODGroupManager::DestroyCameraLODData(int32_t cameraID)
{
    for (size_t i = 0; i < m_CameraData.size(); ++i)
    {
        if (m_CameraData[i]->cameraID == cameraID)
        {
            VORLA_DELETE(m_CameraData[i], m_Label);
            m_CameraData[i] = m_CameraData.back();
            m_CameraData.pop_back();
            return;
        }
    }
}
