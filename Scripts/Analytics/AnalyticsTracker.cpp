/*
 * Implements a tracker component that gathers named values from other objects and sends them as a
 * custom analytics event. A life-cycle message reaches SendOn, which compares it with the
 * configured trigger; a match, or a direct call, rebuilds the parameter dictionary and then sends
 * it. Each parameter is either a fixed string or the end of a dotted member path followed by
 * reflection from a target object. The dictionary is kept between sends and cleared only when the
 * hash of the parameter names changes. The managed Analytics class is reached by looking its
 * method up at run time.
 */
#include "Scripts/Analytics/AnalyticsTracker.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibMembers.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Analytics/TrackerCalls.h"
#include "Scripts/Engine/EngineScriptClasses.h"

#include <string>

namespace AnalyticsScripts
{
using namespace VorlaEngineScripts;

namespace
{
constexpr const char* kAnalyticsModule = "VorlaEngine.VorlaAnalyticsModule.dll";

DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

// Analytics.CustomEvent(string, IDictionary<string, object>).
DravikMethod* CustomEventMethod()
{
    // Uses the loaded image and does not register it, so the analytics module must already be in.
    DravikClass* analytics = dravik_class_from_name(dravik_image_loaded(kAnalyticsModule), kAnalyticsNamespace, "Analytics");
    // The name alone is not enough, since the name-only overload is called CustomEvent too. The
    // parameter count rules that one out, and the type test confirms that the second parameter
    // takes a dictionary.
    if (analytics != nullptr)
        for (DravikMethod* method : dravik_class_get_methods(analytics))
            if (std::string(dravik_method_get_name(method)) == "CustomEvent" && dravik_method_get_param_count(method) == 2 &&
                std::string(dravik_type_get_name(dravik_method_get_param_type(method, 1))).find("IDictionary") != std::string::npos)
                return method;
    // Reached both when the class is absent and when no overload fits; either way the send ends in
    // a MissingMethodException.
    dravik_raise_exception(dravik_get_exception_missing_method("VorlaEngine.Analytics.Analytics.CustomEvent"));
}

// Brings the kept dictionary up to date with the current field values. It must run before
// SendEvent, which passes on whatever the dictionary holds.
void BuildParameters(AnalyticsTrackerScript* self)
{
    // Also serves as the null check: it raises when the property or its list is null, so both can
    // be used freely below.
    const int32_t hash = TrackablePropertyGetHashCode(self->m_TrackableProperty);
    // Keys left over from old parameter names have to go, or they would be sent again. The hash
    // covers names only, so a changed value does not clear anything and is simply written over.
    // The stored hash starts at 0 and an empty list hashes to 17, so the first call clears a
    // dictionary that is still empty.
    if (hash != self->lastFieldsHash)
        CallMethod(self->eventParameters, "Clear");
    self->lastFieldsHash = hash;
    DravikObject* fields = self->m_TrackableProperty->m_Fields;
    for (int32_t i = 0; i < dravik_list_count(fields); ++i)
    {
        auto* field = *static_cast<FieldWithTargetScript**>(dravik_list_element_addr(fields, i));
        dravik_raise_if_null(field);
        // A field whose target is gone is left out instead of failing the whole event. A static
        // field needs no target, so it is kept either way.
        if (IsMissingEngineObject(reinterpret_cast<DravikObject*>(field->m_Target)) && !field->m_DoStatic)
            continue;
        // The result is null when a path step has no public property or field of that name, when
        // the last member holds null, or when a static string was never set. The check below then
        // raises, and the event is not sent.
        DravikObject* value = FieldWithTargetGetValue(field);
        dravik_raise_if_null(value);
        // While the names stay the same, the keys of the previous send are still present, so this
        // has to overwrite and not insert.
        dravik_dictionary_set(self->eventParameters, field->m_ParamName, TextOf(value));
    }
}

// The send result is not looked at.
void SendEvent(AnalyticsTrackerScript* self)
{
    // Both arguments are reference types, so the object pointers themselves go into the array
    // without boxing. The method is static, hence the null instance in the call.
    void* arguments[] = {self->m_EventName, self->eventParameters};
    dravik_runtime_invoke(CustomEventMethod(), nullptr, arguments, nullptr);
}

// The single gate for all life-cycle messages: each handler passes its own trigger value, and only
// the configured one sends.
void SendOn(AnalyticsTrackerScript* self, int32_t trigger)
{
    if (self->m_Trigger == trigger)
        AnalyticsTrackerTriggerEvent(self);
}

void Construct(AnalyticsTrackerScript* self)
{
    // Allocation leaves the property without its field list; the init call on the next line runs
    // its constructor, which creates an empty one.
    self->m_TrackableProperty = reinterpret_cast<TrackablePropertyScript*>(dravik_object_new(TrackerClass("TrackableProperty")));
    dravik_runtime_object_init(&self->m_TrackableProperty->header, nullptr);
    // No message handler passes this value, so a new tracker sends only through TriggerEvent until
    // another trigger is set.
    self->m_Trigger = kTrackerExternal;
    // The type arguments must be exactly String and Object, because the analytics side refuses any
    // other dictionary.
    self->eventParameters = dravik_dictionary_new(CorlibClass("String"), CorlibClass("Object"));
    self->lastFieldsHash = 0;
}

void Awake(AnalyticsTrackerScript* self) { SendOn(self, kTrackerAwake); }
void Start(AnalyticsTrackerScript* self) { SendOn(self, kTrackerStart); }
void OnEnable(AnalyticsTrackerScript* self) { SendOn(self, kTrackerOnEnable); }
void OnDisable(AnalyticsTrackerScript* self) { SendOn(self, kTrackerOnDisable); }
// The pause flag is ignored, so the message counts as the trigger for either value.
void OnApplicationPause(AnalyticsTrackerScript* self, bool) { SendOn(self, kTrackerOnApplicationPause); }
void OnDestroy(AnalyticsTrackerScript* self) { SendOn(self, kTrackerOnDestroy); }

DravikString* GetEventName(AnalyticsTrackerScript* self) { return self->m_EventName; }
void SetEventName(AnalyticsTrackerScript* self, DravikString* value) { self->m_EventName = value; }
TrackablePropertyScript* GetTP(AnalyticsTrackerScript* self) { return self->m_TrackableProperty; }
// Nothing is rebuilt here. The next trigger hashes the new property's names and clears the
// dictionary if they differ; a null value is accepted now and raises at that point.
void SetTP(AnalyticsTrackerScript* self, TrackablePropertyScript* value) { self->m_TrackableProperty = value; }

void PropertyConstruct(TrackablePropertyScript* self)
{
    // The list starts empty but never null, which the hash relies on.
    self->m_Fields = dravik_list_new(TrackerClass("FieldWithTarget"), 0);
}
DravikObject* GetFields(TrackablePropertyScript* self) { return self->m_Fields; }
void SetFields(TrackablePropertyScript* self, DravikObject* value) { self->m_Fields = value; }

// Has nothing to set: a new object's strings and target are null and its static flag is false.
void FieldConstruct(FieldWithTargetScript*) {}
DravikString* GetParamName(FieldWithTargetScript* self) { return self->m_ParamName; }
void SetParamName(FieldWithTargetScript* self, DravikString* value) { self->m_ParamName = value; }
ObjectScript* GetTarget(FieldWithTargetScript* self) { return self->m_Target; }
void SetTarget(FieldWithTargetScript* self, ObjectScript* value) { self->m_Target = value; }
DravikString* GetFieldPath(FieldWithTargetScript* self) { return self->m_FieldPath; }
void SetFieldPath(FieldWithTargetScript* self, DravikString* value) { self->m_FieldPath = value; }
DravikString* GetTypeString(FieldWithTargetScript* self) { return self->m_TypeString; }
// The type text is only stored and returned; FieldWithTargetGetValue works from the run-time class
// instead.
void SetTypeString(FieldWithTargetScript* self, DravikString* value) { self->m_TypeString = value; }
bool GetDoStatic(FieldWithTargetScript* self) { return self->m_DoStatic; }
// Chooses the source of the value: true returns the static string and ignores target and path,
// false follows the path from the target.
void SetDoStatic(FieldWithTargetScript* self, bool value) { self->m_DoStatic = value; }
DravikString* GetStaticString(FieldWithTargetScript* self) { return self->m_StaticString; }
void SetStaticString(FieldWithTargetScript* self, DravikString* value) { self->m_StaticString = value; }

// The type names used more than once in the tables are spelled here, so that a field and its
// accessors cannot drift apart.
constexpr const char* kFieldList = "System.Collections.Generic.List`1<VorlaEngine.Analytics.FieldWithTarget>";
constexpr const char* kTrigger = "VorlaEngine.Analytics.AnalyticsTracker/Trigger";
constexpr const char* kProperty = "VorlaEngine.Analytics.TrackableProperty";
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kMessage = kDravikMethodPrivate;
// Marks the private fields that are stored with the component. The dictionary and the hash carry
// the not-serialized flag instead, since the constructor makes them afresh.
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};

// Takes its values from the same constants that the message handlers pass to SendOn, so the
// managed enumeration and the comparison stay in step.
const DravikFieldDefinition kTriggerFields[] = {
    VORLA_ENUM_MEMBER(kTrigger, "External", kTrackerExternal),
    VORLA_ENUM_MEMBER(kTrigger, "Awake", kTrackerAwake),
    VORLA_ENUM_MEMBER(kTrigger, "Start", kTrackerStart),
    VORLA_ENUM_MEMBER(kTrigger, "OnEnable", kTrackerOnEnable),
    VORLA_ENUM_MEMBER(kTrigger, "OnDisable", kTrackerOnDisable),
    VORLA_ENUM_MEMBER(kTrigger, "OnApplicationPause", kTrackerOnApplicationPause),
    VORLA_ENUM_MEMBER(kTrigger, "OnDestroy", kTrackerOnDestroy),
};
// The names are what stored data refers to, so renaming an entry would separate it from values
// saved under the old name.
const DravikFieldDefinition kFieldFields[] = {
    {"m_ParamName", "System.String", offsetof(FieldWithTargetScript, m_ParamName), kDravikFieldPrivate, kStored},
    {"m_Target", "VorlaEngine.Object", offsetof(FieldWithTargetScript, m_Target), kDravikFieldPrivate, kStored},
    {"m_FieldPath", "System.String", offsetof(FieldWithTargetScript, m_FieldPath), kDravikFieldPrivate, kStored},
    {"m_TypeString", "System.String", offsetof(FieldWithTargetScript, m_TypeString), kDravikFieldPrivate, kStored},
    {"m_DoStatic", "System.Boolean", offsetof(FieldWithTargetScript, m_DoStatic), kDravikFieldPrivate, kStored},
    {"m_StaticString", "System.String", offsetof(FieldWithTargetScript, m_StaticString), kDravikFieldPrivate, kStored},
};
const DravikMethodDefinition kFieldMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&FieldConstruct>},
    {"GetValue", "System.Object", "", kDravikMethodPublic, DravikInstanceThunkFor<&FieldWithTargetGetValue>},
    {"get_paramName", "System.String", "", kAccessor, DravikInstanceThunkFor<&GetParamName>},
    {"set_paramName", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&SetParamName>},
    {"get_target", "VorlaEngine.Object", "", kAccessor, DravikInstanceThunkFor<&GetTarget>},
    {"set_target", "System.Void", "VorlaEngine.Object", kAccessor, DravikInstanceThunkFor<&SetTarget>},
    {"get_fieldPath", "System.String", "", kAccessor, DravikInstanceThunkFor<&GetFieldPath>},
    {"set_fieldPath", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&SetFieldPath>},
    {"get_typeString", "System.String", "", kAccessor, DravikInstanceThunkFor<&GetTypeString>},
    {"set_typeString", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&SetTypeString>},
    {"get_doStatic", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetDoStatic>},
    {"set_doStatic", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetDoStatic>},
    {"get_staticString", "System.String", "", kAccessor, DravikInstanceThunkFor<&GetStaticString>},
    {"set_staticString", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&SetStaticString>},
};
const DravikFieldDefinition kPropertyFields[] = {
    {"m_Fields", kFieldList, offsetof(TrackablePropertyScript, m_Fields), kDravikFieldPrivate, kStored},
};
// GetHashCode is virtual without a new slot, so it replaces Object.GetHashCode: managed code that
// hashes a TrackableProperty gets the hash of its parameter names.
const DravikMethodDefinition kPropertyMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&PropertyConstruct>},
    {"get_fields", kFieldList, "", kAccessor, DravikInstanceThunkFor<&GetFields>},
    {"set_fields", "System.Void", kFieldList, kAccessor, DravikInstanceThunkFor<&SetFields>},
    {"GetHashCode", "System.Int32", "", kDravikMethodPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&TrackablePropertyGetHashCode>},
};
const DravikFieldDefinition kTrackerFields[] = {
    {"m_EventName", "System.String", offsetof(AnalyticsTrackerScript, m_EventName), kDravikFieldPrivate, kStored},
    {"m_TrackableProperty", kProperty, offsetof(AnalyticsTrackerScript, m_TrackableProperty), kDravikFieldPrivate, kStored},
    {"m_Trigger", kTrigger, offsetof(AnalyticsTrackerScript, m_Trigger), kDravikFieldPrivate, kStored},
    {"eventParameters", "System.Collections.Generic.Dictionary`2<System.String,System.Object>",
     offsetof(AnalyticsTrackerScript, eventParameters), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"lastFieldsHash", "System.Int32", offsetof(AnalyticsTrackerScript, lastFieldsHash), kDravikFieldPrivate | kDravikFieldNotSerialized},
};
// The message handlers are private and are reached through this table by name. OnApplicationPause
// is the one message with a parameter, which its C++ function must accept even though it goes
// unused.
const DravikMethodDefinition kTrackerMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&Construct>},
    {"Awake", "System.Void", "", kMessage, DravikInstanceThunkFor<&Awake>},
    {"Start", "System.Void", "", kMessage, DravikInstanceThunkFor<&Start>},
    {"OnEnable", "System.Void", "", kMessage, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessage, DravikInstanceThunkFor<&OnDisable>},
    {"OnApplicationPause", "System.Void", "System.Boolean", kMessage, DravikInstanceThunkFor<&OnApplicationPause>},
    {"OnDestroy", "System.Void", "", kMessage, DravikInstanceThunkFor<&OnDestroy>},
    {"TriggerEvent", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AnalyticsTrackerTriggerEvent>},
    {"BuildParameters", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&BuildParameters>},
    {"SendEvent", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&SendEvent>},
    {"get_eventName", "System.String", "", kAccessor, DravikInstanceThunkFor<&GetEventName>},
    {"set_eventName", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&SetEventName>},
    {"get_TP", kProperty, "", kAccessor, DravikInstanceThunkFor<&GetTP>},
    {"set_TP", "System.Void", kProperty, kAccessor, DravikInstanceThunkFor<&SetTP>},
};

constexpr uint32_t kSerializable = kDravikClassPublic | kDravikClassSerializable;
// Trigger is a nested type: it names AnalyticsTracker as its declaring class, which gives the
// "AnalyticsTracker/Trigger" spelling used in the field table. The tracker itself derives from
// MonoBehaviour, while the two helper classes are plain serializable objects.
const DravikClassDefinition kClasses[] = {
    {kAnalyticsNamespace, "FieldWithTarget", nullptr, kSerializable, sizeof(FieldWithTargetScript), kFieldFields, kFieldMethods},
    {kAnalyticsNamespace, "TrackableProperty", nullptr, kSerializable, sizeof(TrackablePropertyScript), kPropertyFields, kPropertyMethods},
    {kAnalyticsNamespace, "AnalyticsTracker", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(AnalyticsTrackerScript),
     kTrackerFields, kTrackerMethods},
    {kAnalyticsNamespace, "Trigger", "System.Enum", kDravikClassNestedPublic | kDravikClassSealed, 0, kTriggerFields, {}, {}, {},
     "VorlaEngine.Analytics.AnalyticsTracker", 0, "System.Int32"},
};
} // namespace

// Returns the static string, or follows the dotted path one member at a time by reflection, each
// step starting from the object the last one returned.
DravikObject* FieldWithTargetGetValue(FieldWithTargetScript* self)
{
    if (self->m_DoStatic)
        return reinterpret_cast<DravikObject*>(self->m_StaticString);
    DravikObject* current = reinterpret_cast<DravikObject*>(self->m_Target);
    // Needed before the conversion to UTF-8. Static fields have already returned, so they may
    // leave the path null.
    dravik_raise_if_null(self->m_FieldPath);
    const std::string path = dravik_string_to_utf8(self->m_FieldPath);
    size_t start = 0;
    while (true)
    {
        // For "transform.position.x" the dots are found at 9 and 18, so the names are "transform",
        // "position" and, with no further dot, "x" up to the end.
        const size_t dot = path.find('.', start);
        DravikString* name = dravik_string_new(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start).c_str());
        // Checked on every step, so a null target or a null value in the middle of the path
        // raises. A null from the last member is returned to the caller instead.
        dravik_raise_if_null(current);
        // Uses the class of the actual object and not the declared type of the member, so members
        // of a derived class are found too.
        DravikObject* type = dravik_class_get_type_object(dravik_object_get_class(current));
        // Properties are tried before fields, so a property wins if both carry the name. Only
        // public members are looked up.
        if (DravikObject* property = corlib_type_get_property_public(type, name))
            current = CallMethod(property, "GetValue", {current});
        else if (DravikObject* field = corlib_type_get_field_public(type, name))
            current = CallMethod(field, "GetValue", {current});
        else
            return nullptr;
        if (dot == std::string::npos)
            return current;
        // Skips the dot itself, so the next name starts on its first character.
        start = dot + 1;
    }
}

int32_t TrackablePropertyGetHashCode(TrackablePropertyScript* self)
{
    dravik_raise_if_null(self);
    // An empty list gives 17. One name with hash h gives 17 * 23 + h = 391 + h, and a second name
    // multiplies that by 23 before adding its own, so reordering the names normally changes the
    // result too.
    uint32_t hash = 17;
    DravikObject* fields = self->m_Fields;
    dravik_raise_if_null(fields);
    for (int32_t i = 0; i < dravik_list_count(fields); ++i)
    {
        auto* field = *static_cast<FieldWithTargetScript**>(dravik_list_element_addr(fields, i));
        dravik_raise_if_null(field);
        // The arithmetic is unsigned because long lists overflow, and unsigned overflow wraps
        // where signed overflow would be undefined.
        hash = hash * 23u + static_cast<uint32_t>(ObjectHash(reinterpret_cast<DravikObject*>(field->m_ParamName)));
    }
    return static_cast<int32_t>(hash);
}

// The common path of the managed TriggerEvent method and the life-cycle messages. It does not look
// at the trigger setting, so an explicit call sends whatever the setting is. If building raises,
// the send is not reached.
void AnalyticsTrackerTriggerEvent(AnalyticsTrackerScript* self)
{
    BuildParameters(self);
    SendEvent(self);
}

std::span<const DravikClassDefinition> GetAnalyticsTrackerScriptClasses()
{
    // Refers to a constant table with program lifetime, so the span stays valid after the return.
    return kClasses;
}
} // namespace AnalyticsScripts
