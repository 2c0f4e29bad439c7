// The audio source's spatial pass: settings, curves and motion into one
// parameter cache per pass, then the cache into every live channel. Each
// quantity is computed once per pass and copied into the channels.

#include "Modules/Audio/Public/AudioSourceSpatial.h"

#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/sound/SoundUserDataGeneric.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PluginInterface/AudioPluginInterface.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <cmath>
#include <cstring>

namespace
{
const char* const kSourceFile = "Modules/Audio/Public/AudioSource";

// The speed of sound in units per second.
const float kSpeedOfSound = 340.0f;

// The definition flag of a spatializer that applies the distance
// attenuation itself.
const uint64_t kAppliesDistanceAttenuation = 8;

// NaN goes to the low end: a value from broken curves never reaches the kit.
float ClampTo(float value, float lo, float hi)
{
    return !(value > lo) ? lo : (value > hi ? hi : value);
}

// The plug-in's state record behind a kit effect, or null.
AudioEffectInternalState* EffectState(FMOD::DSP* dsp)
{
    void* userData = nullptr;
    if (dsp == nullptr || dsp->getUserData(&userData) != FMOD_OK)
        return nullptr;
    return static_cast<AudioEffectInternalState*>(userData);
}

// A plug-in's own attenuation at the distance, when its callback gives one;
// else the rolloff's.
float PluginAttenuation(VorlaAudioEffect_DistanceAttenuationCallback callback, FMOD::DSP* dsp, float distance,
                        float attenuation)
{
    if (callback == nullptr)
        return attenuation;
    AudioEffectInternalState* state = EffectState(dsp);
    float replaced = 0.0f;
    if (state != nullptr && callback(&state->state, distance, attenuation, &replaced) == 0)
        return replaced;
    return attenuation;
}

// The channel flag the pass owns: the channel has had its first pass.
const uint32_t kFlagPassApplied = 1u << 2;

bool SameVector(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

void CopyMatrix(float (&to)[16], const Matrix4x4f& from)
{
    std::memcpy(to, from.m_Data, sizeof(to));
}

// Every channel call of the pass goes through here; only a failure costs
// more than the test.
inline void CheckChannelCall(FMOD_RESULT result, const char* call, int line)
{
    if (result != FMOD_OK)
        LogAudioKitResult(result, call, kSourceFile, line);
}
} // namespace

SourceComponents FindSourceComponents(const GameObject& gameObject, const Vorla::Type* bodyType)
{
    SourceComponents found;
    const Vorla::Type* transformType = TypeOf<Transform>();
    for (const GameObject::ComponentPair& pair : gameObject.GetComponentContainerInternal())
    {
        const uint32_t index = pair.GetTypeIndex();
        if (found.transform == nullptr && RTTI::IsDerivedFromIndex(index, *transformType))
            found.transform = static_cast<Transform*>(pair.GetComponentPtr());
        else if (found.body == nullptr && bodyType != nullptr && RTTI::IsDerivedFromIndex(index, *bodyType))
            found.body = pair.GetComponentPtr();
    }
    return found;
}

void WorldMatrixAndPosition(const Transform& transform, Matrix4x4f& matrix, Vector3f& position)
{
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
    {
        // The transform builds its node on first use.
        matrix = transform.GetLocalToWorldMatrix();
        position = transform.GetPosition();
        return;
    }
    matrix = CalculateGlobalMatrix(access);
    position = access.hierarchy->parentIndices[access.index] < 0 ? matrix.GetPosition() : CalculateGlobalPosition(access);
}

float ReadCurveAtDistance(const AnimationCurve& curve, float distance, float maxDistance)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return 0.0f;
    if (maxDistance > 0.0f && keys != 1)
    {
        float value = 0.0f;
        curve.EvaluateWithoutCache(distance / maxDistance, value);
        return value;
    }
    return curve.GetKey(0).value;
}

const Vorla::Type* FindRigidbodyType()
{
    static const TypeManager* s_Registry = nullptr;
    static uint32_t s_TypeCount = 0;
    static const Vorla::Type* s_Type = nullptr;
    const TypeManager* registry = TypeManager::ms_Instance;
    if (registry == nullptr)
        return nullptr;
    const uint32_t count = Vorla::Type::GetTypeCount();
    // A type the registry no longer numbers is looked up again; so is any
    // after a new registry or a renumbering.
    const bool stale = registry != s_Registry || count != s_TypeCount ||
                       (s_Type != nullptr && Vorla::Type::GetTypeByRuntimeTypeIndex(s_Type->GetRuntimeTypeIndex()) != s_Type);
    if (stale)
    {
        s_Registry = registry;
        s_TypeCount = count;
        s_Type = Vorla::Type::FindTypeByName("Rigidbody", Vorla::Type::kCaseSensitive);
    }
    return s_Type;
}

int32_t ReverbRoomLevelForMix(float mix)
{
    // The default mix, without the logarithm.
    if (mix == 1.0f)
        return 0;
    if (mix > 1.0f)
        return static_cast<int32_t>((mix - 1.0f) * 10000.0f);
    if (mix > 0.0f)
        return static_cast<int32_t>(std::log10(mix) * 2000.0f);
    return -10000;
}

float LowpassCutoffForLevel(float level)
{
    if (level < 0.0f)
        return 10.0f;
    return 10.0f + 21990.0f * std::min(level, 1.0f);
}

void SetPostDSPGain(FMOD::DSP* dsp, float gain)
{
    if (dsp == nullptr)
        return;
    // An effect on an idle group has no input: nothing to set, no failure.
    int inputs = 0;
    if (VORLA_FMOD_CHECK(dsp->getNumInputs(&inputs)) != FMOD_OK || inputs < 1)
        return;
    FMOD::DSPConnection* dspCon = nullptr;
    if (VORLA_FMOD_CHECK(dsp->getInput(0, NULL, &dspCon)) != FMOD_OK || dspCon == nullptr)
        return;
    VORLA_FMOD_CHECK(dspCon->setMix(gain));
}

float AudioSource::EvaluateAttenuationCurve(float distance) const
{
    AudioManager* manager = GetAudioManagerPtr();
    return EvaluateAttenuationCurve(distance, manager != nullptr ? manager->m_RolloffScale : 1.0f);
}

float AudioSource::EvaluateAttenuationCurve(float distance, float rolloffScale) const
{
    const float minDistance = m_MinDistance;
    const float maxDistance = m_MaxDistance;
    float gain = 1.0f;
    switch (m_RolloffMode)
    {
        case kRolloffLogarithmic:
        {
            if (rolloffScale != 1.0f && distance > minDistance)
                distance = minDistance + rolloffScale * (distance - minDistance);
            gain = minDistance / std::max(distance, 0.000001f);
            break;
        }
        case kRolloffLinear:
        {
            const float range = maxDistance - minDistance;
            gain = range > 0.0f ? (maxDistance - distance) / range : 1.0f;
            break;
        }
        case kRolloffCustom:
        {
            // No first-key shortcut: the rolloff is always read along the curve.
            if (maxDistance > 0.0f)
                m_AudioParameters.rolloffCustomCurve.EvaluateWithoutCache(distance / maxDistance, gain);
            break;
        }
        default:
            break;
    }
    return ClampTo(gain, 0.0f, 1.0f);
}

void AudioSource::CacheFrameParameters()
{
    PassInputs inputs;
    inputs.manager = GetAudioManagerPtr();
    inputs.listener = inputs.manager != nullptr ? inputs.manager->GetAudioListener() : nullptr;
    inputs.rolloffScale = inputs.manager != nullptr ? inputs.manager->m_RolloffScale : 1.0f;
    inputs.dopplerFactor = inputs.manager != nullptr ? inputs.manager->m_DopplerFactor : 1.0f;
    inputs.speakerCount = inputs.manager != nullptr ? inputs.manager->GetSpeakerCount() : 2;
    inputs.bodyType = FindRigidbodyType();
    const TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    inputs.inverseDeltaTime = delta > 0.00001f ? 1.0f / delta : 1.0f;

    CachePositional(inputs);
    Cache3DPanParameters();
    m_Cache.minDistance = m_MinDistance;
    m_Cache.maxDistance = m_MaxDistance;
    CacheReverbZoneMix();
    // The doppler reads the level the previous pass stored: a changed level
    // counts from the next pass, and the first pass has none.
    CacheDoppler(inputs);
    m_Cache.dopplerLevel = m_DopplerLevel;
    CacheSpatializerData(inputs);
    m_Cache.speakerCount = inputs.speakerCount;
    CacheDistanceAttenuation(inputs);
    CacheVolume();
    m_Cache.mute = m_Mute;
    m_Cache.priority = m_Priority;
}

void AudioSource::Cache3DPanParameters()
{
    const float distance = m_Cache.distance;
    m_Cache.spatialBlendLevel =
        ClampTo(ReadCurveAtDistance(m_AudioParameters.panLevelCustomCurve, distance, m_MaxDistance), 0.0f, 1.0f);
    m_Cache.spread =
        ClampTo(ReadCurveAtDistance(m_AudioParameters.spreadCustomCurve, distance, m_MaxDistance), 0.0f, 1.0f) * 360.0f;
    m_Cache.stereoPan = ClampTo(m_Pan2D, -1.0f, 1.0f);
}

void AudioSource::CacheReverbZoneMix()
{
    float mix = 0.0f;
    if (!m_BypassReverbZones)
        mix = ClampTo(ReadCurveAtDistance(m_AudioParameters.reverbZoneMixCustomCurve, m_Cache.distance, m_MaxDistance),
                      0.0f, 1.1f);
    m_Cache.reverbZoneMix = mix;
    m_Cache.reverbRoomLevel = ReverbRoomLevelForMix(mix);
}

void AudioSource::CacheDoppler(const PassInputs& inputs)
{
    if (!(m_DopplerLevel > 0.0f && m_Cache.spatialBlendLevel > 0.0f))
    {
        m_Cache.dopplerPitch = 1.0f;
        return;
    }
    // Positive when the source moves away from the listener.
    // The distance is the offset's length (0 without a listener: the offset
    // is then (0, 0, 1) and the relative velocity 0).
    const float length = m_Cache.distance;
    const float radialSpeed = length > 0.0f ? Dot(m_Cache.listenerOffset, m_Cache.relativeVelocity) / length : 0.0f;
    const float ratio =
        std::max((kSpeedOfSound - inputs.dopplerFactor * m_Cache.dopplerLevel * radialSpeed) / kSpeedOfSound, 0.000001f);
    const float blend = m_Cache.spatialBlendLevel;
    m_Cache.dopplerPitch = (1.0f - blend) + blend * ratio;
}

void AudioSource::CacheSpatializerData(const PassInputs& inputs)
{
    // The source matrix came with the position (CachePositional). The
    // listener's matrix is copied only when it is not the one already held.
    if (inputs.listener == nullptr)
    {
        m_Cache.listenerMatrix = m_Cache.sourceMatrix;
        m_ListenerMatrixSerial = 0;
    }
    else if (inputs.listener->GetWorldToLocalSerial() != m_ListenerMatrixSerial)
    {
        m_Cache.listenerMatrix = inputs.listener->GetWorldToLocalMatrix();
        m_ListenerMatrixSerial = inputs.listener->GetWorldToLocalSerial();
    }
}

void AudioSource::CacheDistanceAttenuation(const PassInputs& inputs)
{
    float attenuation = EvaluateAttenuationCurve(m_Cache.distance, inputs.rolloffScale);
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
        attenuation = PluginAttenuation(m_SpatializerData->distanceattenuationcallback, m_SpatializerDSP,
                                        m_Cache.distance, attenuation);
    m_Cache.distanceAttenuation = attenuation;
}

void AudioSource::CacheVolume()
{
    float volume = m_Volume;
    float audibilityFactor = 1.0f;
    if (m_SpatializerData != nullptr && m_SpatializerDSP != nullptr)
    {
        const float blended = (m_Cache.distanceAttenuation - 1.0f) * m_SpatializerData->spatialblend + 1.0f;
        AudioEffectInternalState* state = EffectState(m_SpatializerDSP);
        if (state != nullptr && state->description.Get() != nullptr &&
            (state->description->m_Definition.flags & kAppliesDistanceAttenuation) != 0)
        {
            SetPostDSPGain(m_SpatializerDSP, 1.0f);
            audibilityFactor = blended;
        }
        else if (!m_SpatializePostEffects || m_BypassEffects)
        {
            SetPostDSPGain(m_SpatializerDSP, 1.0f);
            volume *= blended;
        }
        else
        {
            SetPostDSPGain(m_SpatializerDSP, blended);
            audibilityFactor = blended;
        }
    }
    // Groups start at 1: while the factor is 1 and was last sent as 1 there
    // is nothing to send.
    if (m_dryGroup != nullptr && (audibilityFactor != 1.0f || m_DryAudibilityFactorSent != 1.0f))
    {
        VORLA_FMOD_CHECK(m_dryGroup->setAudibilityFactor(audibilityFactor));
        m_DryAudibilityFactorSent = audibilityFactor;
    }
    m_Cache.volume = volume;
}

bool AudioSource::ApplyCachedParameters(const SoundChannel& channel)
{
    SoundChannelInstance* instance = channel.GetInstance();
    if (instance == nullptr)
        return true;
    const ParameterCache& cache = m_Cache;
    const bool spatialized = m_SpatializerDSP != nullptr;
    const bool hasRecord = spatialized && m_SpatializerData != nullptr;
    VorlaAudioAmbisonicData* ambisonic =
        instance->m_AmbisonicDSP != nullptr && m_AmbisonicData != nullptr ? &m_AmbisonicData->record : nullptr;
    // After its first pass a channel's buffer holds what its kit channel has
    // (or gets when it attaches), so a value equal to the buffered one is
    // not sent again: each kit call takes the kit's lock.
    const bool first = (instance->m_Flags & kFlagPassApplied) == 0;
    instance->m_Flags |= kFlagPassApplied;
    const SoundChannelInstance::ParameterBuffer& sent = instance->GetParameterBuffer();

    // A spatializer or a decoder attenuates by itself; the channel's rolloff
    // stays flat.
    instance->m_DistanceAttenuation = hasRecord || ambisonic != nullptr ? 1.0f : cache.distanceAttenuation;
    if (ambisonic != nullptr)
    {
        const float attenuation = PluginAttenuation(ambisonic->distanceattenuationcallback, instance->m_AmbisonicDSP,
                                                    cache.distance, cache.distanceAttenuation);
        // Blended by the blend the record got in the pass before.
        instance->m_AmbisonicAttenuation = (attenuation - 1.0f) * ambisonic->spatialblend + 1.0f;
    }

    const FMOD_VECTOR position{cache.position.x, cache.position.y, cache.position.z};
    const FMOD_VECTOR velocity{cache.velocity.x, cache.velocity.y, cache.velocity.z};
    if (first || !SameVector(sent.position, position) || !SameVector(sent.velocity, velocity))
        instance->set3DAttributes(&position, &velocity);

    if (spatialized || instance->m_AmbisonicDSP != nullptr)
    {
        if (first || sent.panLevel != 0.0f)
            CheckChannelCall(instance->set3DPanLevel(0.0f), "channel.set3DPanLevel(0.0f)", __LINE__);
        if (first || sent.pan != 0.0f)
            CheckChannelCall(instance->setPan(0.0f), "channel.setPan(0.0f)", __LINE__);
    }
    else
    {
        if (first || sent.panLevel != cache.spatialBlendLevel)
            CheckChannelCall(instance->set3DPanLevel(cache.spatialBlendLevel),
                             "channel.set3DPanLevel(cache.spatialBlendLevel)", __LINE__);
        if (first || sent.spread != cache.spread)
            CheckChannelCall(instance->set3DSpread(cache.spread), "channel.set3DSpread(cache.spread)", __LINE__);
        if (first || sent.pan != cache.stereoPan)
            CheckChannelCall(instance->setPan(cache.stereoPan), "channel.setPan(cache.stereoPan)", __LINE__);
    }
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->spatialblend = cache.spatialBlendLevel;
        m_SpatializerData->spread = cache.spread;
        m_SpatializerData->stereopan = cache.stereoPan;
    }
    if (m_AmbisonicData != nullptr)
    {
        m_AmbisonicData->record.spatialblend = cache.spatialBlendLevel;
        m_AmbisonicData->record.spread = cache.spread;
        m_AmbisonicData->record.stereopan = cache.stereoPan;
    }

    if (first || sent.minDistance != cache.minDistance || sent.maxDistance != cache.maxDistance)
        CheckChannelCall(instance->set3DMinMaxDistance(cache.minDistance, cache.maxDistance),
                         "channel.set3DMinMaxDistance(cache.minDistance, cache.maxDistance)", __LINE__);

    if (m_SpatializerData != nullptr)
        m_SpatializerData->reverbzonemix = cache.reverbZoneMix;
    if (m_AmbisonicData != nullptr)
        m_AmbisonicData->record.reverbzonemix = cache.reverbZoneMix;
    // A plug-in with a record takes the mix from it.
    const int room = m_SpatializerData != nullptr || m_AmbisonicData != nullptr ? -10000 : cache.reverbRoomLevel;
    if (first || sent.reverbProperties.Room != room)
    {
        // The reverb's other fields keep what the channel has.
        FMOD_REVERB_CHANNELPROPERTIES props{};
        CheckChannelCall(instance->getReverbProperties(&props), "channel.getReverbProperties(&props)", __LINE__);
        props.Room = room;
        CheckChannelCall(instance->setReverbProperties(&props), "channel.setReverbProperties(&props)", __LINE__);
    }

    // Pitch and volume changes of their own send themselves.
    if (first || instance->m_DopplerPitch != cache.dopplerPitch)
    {
        instance->m_DopplerPitch = cache.dopplerPitch;
        instance->UpdatePitch();
    }
    // The same ID changes nothing in the channel.
    if (instance->m_RolloffEvaluationID != cache.rolloffEvaluationID)
        instance->UpdateRolloffEvaluationID(cache.rolloffEvaluationID);
    const float volume = ambisonic != nullptr ? cache.volume * instance->m_AmbisonicAttenuation : cache.volume;
    if (first || instance->m_SourceVolume != volume)
    {
        instance->m_SourceVolume = volume;
        instance->UpdateVolume();
    }
    if (first || sent.mute != cache.mute)
        instance->setMute(cache.mute);
    if (first || sent.priority != cache.priority)
        CheckChannelCall(instance->setPriority(cache.priority), "channel.setPriority(cache.priority)", __LINE__);
    if (spatialized)
        instance->m_Flags |= SoundChannelInstance::kFlagSpatialized;
    else
        instance->m_Flags &= ~SoundChannelInstance::kFlagSpatialized;

    // A failed query counts as virtual.
    bool isVirtual = true;
    CheckChannelCall(instance->isVirtual(&isVirtual), "channel->isVirtual(&isVirtual)", __LINE__);
    return isVirtual;
}

void AudioSource::ApplySpatializerData(const ParameterCache& cache)
{
    if (m_SpatializerData == nullptr)
        return;
    CopyMatrix(m_SpatializerData->listenermatrix, cache.listenerMatrix);
    CopyMatrix(m_SpatializerData->sourcematrix, cache.sourceMatrix);
}

void AudioSource::ApplyAmbisonicData(const ParameterCache& cache)
{
    if (m_AmbisonicData == nullptr)
        return;
    VorlaAudioAmbisonicData& record = m_AmbisonicData->record;
    CopyMatrix(record.listenermatrix, cache.listenerMatrix);
    CopyMatrix(record.sourcematrix, cache.sourceMatrix);
    record.ambisonicOutChannels = cache.speakerCount;
}

void AudioSource::ApplyLowpassFilter(const ParameterCache&)
{
    // The built-in filter components (the low-pass among them) are not part
    // of this system yet: no game object carries one to drive. Their cutoff
    // is LowpassCutoffForLevel of the level curve read at distance.
}

float AudioSource::rolloffCallback(FMOD::Channel* channel, float)
{
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != FMOD_OK || userData == nullptr)
        return 1.0f;
    SoundChannelInstance* instance = SoundUserDataGeneric::GetOwner<SoundChannelInstance>(userData);
    return instance != nullptr ? instance->m_DistanceAttenuation : 1.0f;
}
