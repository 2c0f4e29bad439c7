/*
 * Feeds the kit's 3D listener from a game object's transform and puts the object's script filters
 * on the manager's effect group. AddToManager joins the manager's list, routes the filters and
 * sends a first position; after that the manager calls both Update and FixedUpdate, and the update
 * mode lets just one of them reach DoUpdate. DoUpdate measures velocity against the position it
 * stored last time, so each call must store the new one. ApplyFilters runs again when a component
 * is added and after the kit restarts.
 */
#include "Modules/Audio/Public/AudioListener.h"

#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>

namespace
{
const char* const kSourceFile = "Modules/Audio/Public/AudioListener";

// The local axis turned into world space as `Transform::TransformDirection`
// turns it (rotations and the ancestors' mirroring, never the scale), except
// that an axis the transform squashes flat is no direction: the kit gets a
// zero vector for it.
FMOD_VECTOR AxisDirection(const Transform& transform, const Matrix4x4f& localToWorld, const Vector3f& axis)
{
    // Written as a negated comparison so that NaN is treated as flat too. A scale of (1, 0, 1)
    // squashes the up axis to length 0 and gives the zero vector.
    if (!(Magnitude(localToWorld.MultiplyVector3(axis)) > 0.00001f))
        return {0, 0, 0};
    const Vector3f direction = transform.TransformDirection(axis);
    const float length = Magnitude(direction);
    if (!(length > 0.00001f))
        return {0, 0, 0};
    return {direction.x / length, direction.y / length, direction.z / length};
}

FMOD_VECTOR ToKit(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

// Main thread only, like every listener update.
uint64_t NextMatrixSerial()
{
    // Counting up before returning makes 1 the first serial, which leaves 0 free to mean no
    // matrix.
    static uint64_t s_Serial = 0;
    return ++s_Serial;
}

void OnDidAddComponent(void* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}
} // namespace

AudioListener::AudioListener(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_LastPosition(0, 0, 0)
    , m_Velocity(0, 0, 0)
    , m_UpdateMode(kUpdateModeUndecided)
    , m_ExtensionProperties(kMemAudio)
{
    m_WorldToLocal.SetIdentity();
    m_WorldToLocalSerial = NextMatrixSerial();
}

AudioListener::~AudioListener()
{
}

void AudioListener::InitializeClass()
{
    // Catches filters added while the listener already exists; without it they would stay unrouted
    // until the next ApplyFilters.
    MessageHandler::Get().RegisterMessageCallback(TypeOf<AudioListener>(), kDidAddComponent, &OnDidAddComponent,
                                                  TypeOf<Vorla::Component>());
}

void AudioListener::CleanupClass()
{
}

// Only the behaviour's part (the enabled flag) is stored.
template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void AudioListener::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
}

void AudioListener::Reset()
{
    Super::Reset();
    m_ExtensionProperties.clear();
}

void AudioListener::AddToManager()
{
    Transform* transform = GetGameObject().QueryComponent<Transform>();
    // Taken before the first DoUpdate, so velocity is not measured from a stale position left by
    // an earlier time in the scene.
    if (transform != nullptr)
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioListener(this);
    ApplyFilters();
    // An inverse delta of 0 makes the first velocity zero while position and orientation still
    // reach the kit.
    DoUpdate(0.0f);
}

void AudioListener::RemoveFromManager()
{
    // With the manager already gone, the node still has to leave whatever list it is in.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
    else
        m_Node.RemoveFromList();
}

void AudioListener::Update()
{
    // Decided at the first update of either kind and kept from then on; AudioManager answers 1 or
    // 2, matching the fixed and frame values of UpdateMode.
    if (m_UpdateMode == kUpdateModeUndecided)
        m_UpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_UpdateMode == kUpdateModeFrame)
        DoUpdate(GetTimeManagerPtr() != nullptr ? GetTimeManagerPtr()->frameClock.invDeltaTime : 0.0f);
}

void AudioListener::FixedUpdate()
{
    if (m_UpdateMode == kUpdateModeUndecided)
        m_UpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_UpdateMode == kUpdateModeFixed)
        DoUpdate(GetTimeManagerPtr() != nullptr ? GetTimeManagerPtr()->fixedClock.invDeltaTime : 0.0f);
}

void AudioListener::DoUpdate(float inverseDeltaTime)
{
    Transform* transform = GetGameObject().QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrix();
    // Sources copy the matrix again only after a change.
    if (std::memcmp(worldToLocal.m_Data, m_WorldToLocal.m_Data, sizeof(worldToLocal.m_Data)) != 0)
    {
        m_WorldToLocal = worldToLocal;
        m_WorldToLocalSerial = NextMatrixSerial();
    }
    // Multiplying by the inverse delta avoids a division by zero: a move of 0.5 units at 50 steps
    // a second gives 25 units a second, and an inverse of 0 gives 0.
    m_Velocity = (position - m_LastPosition) * inverseDeltaTime;
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
    const FMOD_VECTOR forward = AxisDirection(*transform, localToWorld, Vector3f(0, 0, 1));
    const FMOD_VECTOR up = AxisDirection(*transform, localToWorld, Vector3f(0, 1, 0));
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->GetFMODSystem() != nullptr)
    {
        const FMOD_VECTOR kitPosition = ToKit(position);
        const FMOD_VECTOR kitVelocity = ToKit(m_Velocity);
        VORLA_FMOD_CHECK(manager->GetFMODSystem()->set3DListenerAttributes(0, &kitPosition, &kitVelocity, &forward, &up));
    }
    // Stored last, since the velocity above needs the previous position. This happens without a
    // kit as well, so a later start sees no jump.
    m_LastPosition = position;
    // The low-pass cutoff from the filter's level curve waits for the built-in
    // filter components, which the engine does not have yet.
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    GameObject* gameObject = GetGameObjectPtr();
    if (manager == nullptr || gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Vorla::Component* component = gameObject->GetComponentPtrAtIndex(i);
        // Only script filters so far: built-in filter components are not built yet.
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(component);
        if (behaviour == nullptr)
            continue;
        FMOD::DSP* dsp = behaviour->GetOrCreateDSP();
        if (dsp == nullptr)
            continue;
        AudioCustomFilter* filter = nullptr;
        // The effect's user data points back to its script filter and stays null when there is
        // none; such an effect is still routed.
        dsp->getUserData(reinterpret_cast<void**>(&filter));
        if (filter != nullptr)
        {
            // A filter a source of this game object plays stays with the source.
            if (filter->m_PlayingSource != nullptr && filter->m_PlayingSource->GetGameObjectPtr() == gameObject)
                continue;
            filter->m_Listener = this;
        }
        // Detached from wherever it was before being added, so repeated calls move the effect
        // instead of attaching it twice.
        VORLA_FMOD_CHECK(dsp->remove());
        FMOD::ChannelGroup* group = manager->GetChannelGroup_FX_IgnoreVolume();
        if (group != nullptr)
            LogAudioKitResult(group->addDSP(dsp, nullptr), "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)",
                              kSourceFile, __LINE__);
    }
}

void AudioListener::Cleanup()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // Script filters only, as in ApplyFilters.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject->GetComponentPtrAtIndex(i));
        // Asks for the existing filter only, because creating an effect while the kit closes would
        // defeat the cleanup.
        if (behaviour != nullptr && behaviour->GetAudioCustomFilter() != nullptr)
            behaviour->GetAudioCustomFilter()->Cleanup();
    }
}

int32_t AudioListener::ReadExtensionName(int index) const
{
    // The range check also covers an empty list, where every index answers 0.
    return index >= 0 && index < GetNumExtensionProperties() ? m_ExtensionProperties[index].extensionName : 0;
}

int32_t AudioListener::ReadExtensionPropertyName(int index) const
{
    return index >= 0 && index < GetNumExtensionProperties() ? m_ExtensionProperties[index].propertyName : 0;
}

float AudioListener::ReadExtensionPropertyValue(int index) const
{
    return index >= 0 && index < GetNumExtensionProperties() ? m_ExtensionProperties[index].value : 0.0f;
}

void AudioListener::ClearExtensionProperties(int32_t extensionName)
{
    // Walks from the end so that the last record, moved into a freed place, has already been
    // checked. Clearing A from A, B, A drops the last A, keeps B, then moves B into place 0.
    for (int i = GetNumExtensionProperties() - 1; i >= 0; --i)
    {
        if (m_ExtensionProperties[i].extensionName != extensionName)
            continue;
        m_ExtensionProperties[i] = m_ExtensionProperties.back();
        m_ExtensionProperties.pop_back();
    }
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(AudioListener)
VORLA_IMPLEMENT_REGISTER_CLASS(AudioListener, 81, "", kHasInitializeAndCleanupClass)
