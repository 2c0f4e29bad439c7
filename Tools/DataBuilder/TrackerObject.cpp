/*
 * Builds a game object that carries an analytics tracker script and hands its records to the
 * caller's lists. The native side comes first: the script record, then the object with its
 * transform and behaviour. The managed tracker is then reached through the behaviour and given a
 * timed trigger, an event name and one parameter. The lists are touched only at the very end, so a
 * false return leaves both as they were.
 */
#include "Tools/DataBuilder/TrackerObject.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"
#include "Scripts/Analytics/AnalyticsEventTracker.h"
#include "Scripts/Analytics/AnalyticsTrackerScriptClasses.h"
#include "Scripts/Analytics/EventTrigger.h"
#include "Scripts/Analytics/StandardEventPayload.h"

namespace trackerobject
{
using namespace AnalyticsScripts;

namespace
{
template<class T>
T* New()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTempAlloc, kCreateObjectDefault));
    object->Reset();
    return object;
}

DravikClass* PackageClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kAnalyticsPackageAssembly), kAnalyticsNamespace, name);
}

} // namespace

bool AddTimedTracker(std::vector<Object*>& scripts, std::vector<Object*>& objects)
{
    // Must precede the first PackageClass call, which looks the classes up by name in the
    // package's loaded image.
    RegisterAnalyticsTrackerScriptClasses();
    DravikClass* trackerClass = PackageClass("AnalyticsEventTracker");
    MonoScript* script = trackerClass != nullptr ? CreateMonoScriptFromScriptingType(trackerClass) : nullptr;
    if (script == nullptr)
        return false;
    GameObject* go = New<GameObject>();
    go->SetName("AnalyticsTracker");
    Transform* transform = New<Transform>();
    go->AddComponentInternal(transform);
    MonoBehaviour* behaviour = New<MonoBehaviour>();
    go->AddComponentInternal(behaviour);
    // The script decides the class of the managed instance, so it is set before GetInstance is
    // called.
    behaviour->SetScript(PPtr<MonoScript>(script));
    // Stored active: loading the scene activates it.
    go->SetStoredActive(true);
    auto* tracker = reinterpret_cast<AnalyticsEventTrackerScript*>(behaviour->GetInstance());
    // The trigger and the payload are not made here; they have to exist already in the new
    // instance.
    if (tracker == nullptr || tracker->m_Trigger == nullptr || tracker->m_EventPayload == nullptr)
        return false;
    // The trigger's defaults otherwise: 5 s, then every 5 s, no end, no rules.
    tracker->m_Trigger->m_Type = kTriggerTimed;
    auto* payload = reinterpret_cast<StandardEventPayloadScript*>(tracker->m_EventPayload);
    payload->m_Name = dravik_string_new(kEventName);

    // As the editor stores a fixed value: with a tracked field that has no target.
    auto* parameter = reinterpret_cast<AnalyticsEventParamScript*>(dravik_object_new(PackageClass("AnalyticsEventParam")));
    // Allocation leaves the object unconstructed, so each one is followed by its construct call
    // before its fields are set.
    AnalyticsEventParamConstruct(parameter, dravik_string_new(kParameterName));
    auto* value = reinterpret_cast<ValuePropertyScript*>(dravik_object_new(PackageClass("ValueProperty")));
    ValuePropertyConstruct(value);
    auto* field = reinterpret_cast<TrackableFieldScript*>(dravik_object_new(PackageClass("TrackableField")));
    TrackableFieldConstruct(field, nullptr);
    value->m_PropertyType = kPropertyStatic;
    // The value is kept as text, beside the name of its type.
    value->m_ValueType = dravik_string_new("System.String");
    value->m_Value = dravik_string_new(kParameterValue);
    value->m_Target = field;
    parameter->m_Value = value;
    dravik_list_add(payload->m_Parameters->m_Parameters, parameter);

    scripts.push_back(script);
    objects.push_back(go);
    objects.push_back(transform);
    objects.push_back(behaviour);
    return true;
}
} // namespace trackerobject
