/*
 * Implements an analytics event that checks itself before it is sent, and the class tables that
 * expose it to scripts. A payload holds a container, the container holds a managed list, and the
 * two checks and the gathering step walk that list through one shared visitor. Send runs the name
 * check, then the unnamed-parameter check, then the required-parameter check, and raises an error
 * at the first that fails. After that it fills a single static dictionary with the valid values
 * and hands it on with the trimmed name. Since all payloads share that dictionary, its contents
 * last until the next gathering.
 */
#include "Scripts/Analytics/StandardEventPayload.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Analytics/AnalyticsEvent.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"

#include <string>
#include <utility>
#include <vector>

namespace AnalyticsScripts
{
namespace
{
using VorlaEngineScripts::ScriptClassOf;

// The key that gathers the required parameters of no group.
constexpr char16_t kNoGroupKey[] = u"__NO_GROUP__";
constexpr const char* kDefaultStandardEventType = "custom";
constexpr const char* kNoNameMessage = "The event payload has no name.";
constexpr const char* kUnnamedParameterMessage = "A parameter with a valid value has no name.";
constexpr const char* kRequiredParameterMessage = "A required parameter, or every member of a required group, has no valid value.";

// Layout of the static data of the StandardEventPayload class. The runtime reserves this block
// from the size given in kClasses, and the static entry of kPayloadFields locates the member by
// its offset here, so the three must change together.
struct PayloadStatics
{
    DravikObject* sharedEventData;   // Dictionary<string, object>
};

DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

// Created on first use and kept in the class's static data, so later calls refill the same object
// instead of allocating one per send. There is no lock, which relies on the main-thread rule.
DravikObject* SharedEventData()
{
    auto& statics = *static_cast<PayloadStatics*>(dravik_class_get_static_data(ScriptClassOf<StandardEventPayloadScript>()));
    if (statics.sharedEventData == nullptr)
        statics.sharedEventData = dravik_dictionary_new(CorlibClass("String"), CorlibClass("Object"));
    return statics.sharedEventData;
}

// The dictionary's own Add and Clear, so that a repeated key raises its error.
void DictionaryAdd(DravikObject* dictionary, DravikString* key, DravikObject* value)
{
    // Looked up by name and argument count on the dictionary's runtime class; 2 selects the
    // overload that takes key and value.
    DravikMethod* add = dravik_class_get_method_from_name(dravik_object_get_class(dictionary), "Add", 2);
    // Both arguments are reference types, so the object pointers themselves go into the array, not
    // their addresses.
    void* arguments[] = {key, value};
    dravik_runtime_invoke(add, dictionary, arguments, nullptr);
}

void DictionaryClear(DravikObject* dictionary)
{
    DravikMethod* clear = dravik_class_get_method_from_name(dravik_object_get_class(dictionary), "Clear", 0);
    dravik_runtime_invoke(clear, dictionary, nullptr, nullptr);
}

// Raises a managed System.Exception and does not return, so the checks in Send need no return
// after it.
[[noreturn]] void Refuse(const char* message)
{
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "Exception", message));
}

// The parameters in list order, null entries skipped; a missing list is none.
template<class Visit>
void ForEachParameter(StandardEventPayloadScript* self, Visit visit)
{
    dravik_raise_if_null(self->m_Parameters);
    DravikObject* list = self->m_Parameters->m_Parameters;
    dravik_raise_if_null(list);
    // The count is read again on each pass, and a visitor that returns false ends the walk early.
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        auto* parameter = *static_cast<AnalyticsEventParamScript**>(dravik_list_element_addr(list, i));
        if (parameter != nullptr && !visit(parameter))
            return;
    }
}

// A parameter's value, as the editor always stores one.
ValuePropertyScript* ValueOf(AnalyticsEventParamScript* parameter)
{
    dravik_raise_if_null(parameter->m_Value);
    return parameter->m_Value;
}

std::u16string Text(DravikString* text)
{
    // Built from the stored length, not up to a terminator, so embedded zero characters survive.
    // The copy lets group keys be compared by content in native containers.
    return text == nullptr ? std::u16string() : std::u16string(dravik_string_chars(text), size_t(dravik_string_length(text)));
}

// ---- AnalyticsEventParam ----

int32_t ParamRequirementType(AnalyticsEventParamScript* self)
{
    return self->m_RequirementType;
}

DravikString* ParamGroupID(AnalyticsEventParamScript* self)
{
    return self->m_GroupID;
}

// Hands out the stored reference as it is, null included, whereas get_value goes through ValueOf
// and raises an error on null.
ValuePropertyScript* ParamValueProperty(AnalyticsEventParamScript* self)
{
    return self->m_Value;
}

DravikString* ParamName(AnalyticsEventParamScript* self)
{
    return self->m_Name;
}

// The value as text; the property is asked again on each call and nothing is cached here.
DravikString* ParamValue(AnalyticsEventParamScript* self)
{
    return ValuePropertyGetPropertyValue(ValueOf(self));
}

// ---- AnalyticsEventParamListContainer ----

DravikObject* ContainerParameters(AnalyticsEventParamListContainerScript* self)
{
    return self->m_Parameters;
}

void SetContainerParameters(AnalyticsEventParamListContainerScript* self, DravikObject* value)
{
    self->m_Parameters = value;
}

// ---- StandardEventPayload ----

AnalyticsEventParamListContainerScript* PayloadParameters(StandardEventPayloadScript* self)
{
    return self->m_Parameters;
}

DravikString* PayloadName(StandardEventPayloadScript* self)
{
    return self->m_Name;
}

// Stored untrimmed, unlike a parameter's name, which is trimmed on construction; Send trims the
// event name when it uses it.
void SetPayloadName(StandardEventPayloadScript* self, DravikString* value)
{
    self->m_Name = value;
}

// ---- tables ----

constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPublic = kDravikMethodPublic;
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
constexpr const char* kParamList = "System.Collections.Generic.List`1<VorlaEngine.Analytics.AnalyticsEventParam>";
constexpr const char* kEventData = "System.Collections.Generic.IDictionary`2<System.String,System.Object>";

// Names and types by which the runtime knows the fields. The offsets come from the native struct,
// so a member added there needs its own row here to be visible to scripts.
const DravikFieldDefinition kParamFields[] = {
    {"m_RequirementType", "VorlaEngine.Analytics.RequirementType", offsetof(AnalyticsEventParamScript, m_RequirementType), kDravikFieldPrivate,
     kStored},
    {"m_GroupID", "System.String", offsetof(AnalyticsEventParamScript, m_GroupID), kDravikFieldPrivate, kStored},
    {"m_Tooltip", "System.String", offsetof(AnalyticsEventParamScript, m_Tooltip), kDravikFieldPrivate, kStored},
    {"m_Name", "System.String", offsetof(AnalyticsEventParamScript, m_Name), kDravikFieldPrivate, kStored},
    {"m_Value", "VorlaEngine.Analytics.ValueProperty", offsetof(AnalyticsEventParamScript, m_Value), kDravikFieldPrivate, kStored},
};
const DravikMethodDefinition kParamMethods[] = {
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&AnalyticsEventParamConstruct>},
    {"get_requirementType", "VorlaEngine.Analytics.RequirementType", "", kAccessor, DravikInstanceThunkFor<&ParamRequirementType>},
    {"get_groupID", "System.String", "", kAccessor, DravikInstanceThunkFor<&ParamGroupID>},
    {"get_valueProperty", "VorlaEngine.Analytics.ValueProperty", "", kAccessor, DravikInstanceThunkFor<&ParamValueProperty>},
    {"get_name", "System.String", "", kAccessor, DravikInstanceThunkFor<&ParamName>},
    {"get_value", "System.String", "", kAccessor, DravikInstanceThunkFor<&ParamValue>},
};

const DravikFieldDefinition kContainerFields[] = {
    {"m_Parameters", kParamList, offsetof(AnalyticsEventParamListContainerScript, m_Parameters), kDravikFieldPrivate, kStored},
};
const DravikMethodDefinition kContainerMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&AnalyticsEventParamListContainerConstruct>},
    {"get_parameters", kParamList, "", kAccessor, DravikInstanceThunkFor<&ContainerParameters>},
    {"set_parameters", "System.Void", kParamList, kAccessor, DravikInstanceThunkFor<&SetContainerParameters>},
};

// The last row is static: its offset counts from the start of PayloadStatics, not from an instance
// like the rows above it.
const DravikFieldDefinition kPayloadFields[] = {
    {"m_IsEventExpanded", "System.Boolean", offsetof(StandardEventPayloadScript, m_IsEventExpanded), kDravikFieldPrivate, kStored},
    {"m_StandardEventType", "System.String", offsetof(StandardEventPayloadScript, m_StandardEventType), kDravikFieldPrivate, kStored},
    {"m_Parameters", "VorlaEngine.Analytics.AnalyticsEventParamListContainer", offsetof(StandardEventPayloadScript, m_Parameters),
     kDravikFieldPrivate, kStored},
    {"m_Name", "System.String", offsetof(StandardEventPayloadScript, m_Name), kDravikFieldPrivate, kStored},
    {"sharedEventData", "System.Collections.Generic.Dictionary`2<System.String,System.Object>", offsetof(PayloadStatics, sharedEventData),
     kDravikFieldPrivate | kDravikFieldStatic},
};
// Send is declared virtual in a new slot, so a script subclass can override it; the other methods
// here are bound without a slot.
const DravikMethodDefinition kPayloadMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&StandardEventPayloadConstruct>},
    {"get_parameters", "VorlaEngine.Analytics.AnalyticsEventParamListContainer", "", kAccessor, DravikInstanceThunkFor<&PayloadParameters>},
    {"get_name", "System.String", "", kAccessor, DravikInstanceThunkFor<&PayloadName>},
    {"set_name", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&SetPayloadName>},
    {"IsCustomDataValid", "System.Boolean", "", kPublic, DravikInstanceThunkFor<&StandardEventPayloadIsCustomDataValid>},
    {"IsRequiredDataValid", "System.Boolean", "", kPublic, DravikInstanceThunkFor<&StandardEventPayloadIsRequiredDataValid>},
    {"GetParameters", kEventData, "", kPublic, DravikInstanceThunkFor<&StandardEventPayloadGetParameters>},
    {"Send", "VorlaEngine.Analytics.AnalyticsResult", "", kPublic | kDravikMethodVirtual | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&StandardEventPayloadSend>},
};

// Binds the enumeration's name once, so each row gives just a member name and its value.
#define REQUIREMENT(name, value) VORLA_ENUM_MEMBER("VorlaEngine.Analytics.RequirementType", name, value)
const DravikFieldDefinition kRequirementFields[] = {
    REQUIREMENT("None", kRequirementNone),
    REQUIREMENT("Required", kRequirementRequired),
};
#undef REQUIREMENT

constexpr uint32_t kClass = kDravikClassPublic | kDravikClassSerializable;
// The enumeration has no instance size and names System.Int32 as its underlying type, matching the
// int32_t field in the parameter struct. The payload's row ends with the size of its static block.
const DravikClassDefinition kClasses[] = {
    {kAnalyticsNamespace, "RequirementType", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kRequirementFields, {}, {}, {},
     nullptr, 0, "System.Int32"},
    {kAnalyticsNamespace, "AnalyticsEventParam", nullptr, kClass, sizeof(AnalyticsEventParamScript), kParamFields, kParamMethods},
    {kAnalyticsNamespace, "AnalyticsEventParamListContainer", nullptr, kClass, sizeof(AnalyticsEventParamListContainerScript),
     kContainerFields, kContainerMethods},
    {kAnalyticsNamespace, "StandardEventPayload", nullptr, kClass, sizeof(StandardEventPayloadScript), kPayloadFields, kPayloadMethods, {},
     {}, nullptr, sizeof(PayloadStatics)},
};
} // namespace

// Leaves m_RequirementType, m_GroupID and m_Value untouched. m_Value has to be set before the
// parameter's value is asked for, because ValueOf raises an error on null.
void AnalyticsEventParamConstruct(AnalyticsEventParamScript* self, DravikString* name)
{
    self->m_Tooltip = dravik_string_empty();
    self->m_Name = Trimmed(name);
}

void AnalyticsEventParamListContainerConstruct(AnalyticsEventParamListContainerScript* self)
{
    self->m_Parameters = dravik_list_new(ScriptClassOf<AnalyticsEventParamScript>(), 0);
}

// Builds the container and its empty list along with the payload, so a new payload can be walked
// at once. It passes both parameter checks but is refused by Send until it is given a name.
void StandardEventPayloadConstruct(StandardEventPayloadScript* self)
{
    self->m_IsEventExpanded = true;
    self->m_StandardEventType = dravik_string_new(kDefaultStandardEventType);
    auto* container = reinterpret_cast<AnalyticsEventParamListContainerScript*>(
        dravik_object_new(ScriptClassOf<AnalyticsEventParamListContainerScript>()));
    AnalyticsEventParamListContainerConstruct(container);
    self->m_Parameters = container;
    self->m_Name = dravik_string_empty();
}

bool StandardEventPayloadIsCustomDataValid(StandardEventPayloadScript* self)
{
    bool valid = true;
    ForEachParameter(self, [&](AnalyticsEventParamScript* parameter) {
        if (!IsNullOrEmpty(parameter->m_Name))
            return true;
        // Reached just for unnamed parameters: a valid value without a name is the failure, while
        // an unnamed parameter without a valid value is harmless. Returning the result stops the
        // walk at the first failure, so a later parameter cannot overwrite it.
        valid = !ValuePropertyIsValid(ValueOf(parameter));
        return valid;
    });
    return valid;
}

bool StandardEventPayloadIsRequiredDataValid(StandardEventPayloadScript* self)
{
    // One entry per group in order of first appearance, with the validity of each member. Groups
    // are few, so a linear search by key is enough.
    std::vector<std::pair<std::u16string, std::vector<bool>>> groups;
    ForEachParameter(self, [&](AnalyticsEventParamScript* parameter) {
        if (parameter->m_RequirementType != kRequirementRequired)
            return true;
        // Ungrouped parameters are gathered under the reserved key, which also means that a group
        // ID spelled exactly like it is judged by the ungrouped rule.
        const std::u16string key = IsNullOrEmpty(parameter->m_GroupID) ? std::u16string(kNoGroupKey) : Text(parameter->m_GroupID);
        auto group = groups.begin();
        while (group != groups.end() && group->first != key)
            ++group;
        // Inserting may move the vector's storage, so the iterator is taken anew from the insert.
        if (group == groups.end())
            group = groups.insert(groups.end(), {key, {}});
        group->second.push_back(ValuePropertyIsValid(ValueOf(parameter)));
        return true;
    });
    for (const auto& [key, valid] : groups)
    {
        bool anyValid = false, anyInvalid = false;
        for (bool v : valid)
            (v ? anyValid : anyInvalid) = true;
        // Ungrouped parameters must all be valid; a named group needs one valid member. With
        // results {true, false}, the reserved key fails because anyInvalid is set, while a group
        // "item" passes because anyValid is set. With no required parameters there are no groups
        // and the check succeeds.
        if (key == kNoGroupKey ? anyInvalid : !anyValid)
            return false;
    }
    return true;
}

DravikObject* StandardEventPayloadGetParameters(StandardEventPayloadScript* self)
{
    DravikObject* data = SharedEventData();
    // Cleared before filling, so neither an earlier payload's entries nor those left by a
    // gathering that raised an error can leak in.
    DictionaryClear(data);
    ForEachParameter(self, [&](AnalyticsEventParamScript* parameter) {
        // Parameters without a valid value are left out, not added as null. Two valid parameters
        // with the same name make Add raise its duplicate-key error, which ends the gathering.
        if (ValuePropertyIsValid(ValueOf(parameter)))
            DictionaryAdd(data, parameter->m_Name, reinterpret_cast<DravikObject*>(ParamValue(parameter)));
        return true;
    });
    return data;
}

int32_t StandardEventPayloadSend(StandardEventPayloadScript* self)
{
    if (IsNullOrEmpty(self->m_Name))
        Refuse(kNoNameMessage);
    // Must precede the gathering: a null name would be refused by the dictionary as a key, with a
    // less telling error than this one.
    if (!StandardEventPayloadIsCustomDataValid(self))
        Refuse(kUnnamedParameterMessage);
    if (!StandardEventPayloadIsRequiredDataValid(self))
        Refuse(kRequiredParameterMessage);
    // Gives back the result of the custom event call unchanged.
    return AnalyticsEventCustom(Trimmed(self->m_Name), StandardEventPayloadGetParameters(self));
}

std::span<const DravikClassDefinition> GetStandardEventPayloadScriptClasses()
{
    return kClasses;
}
} // namespace AnalyticsScripts
