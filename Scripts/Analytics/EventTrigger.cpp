/*
 * Decides whether a configured trigger lets an event through. EventTriggerTest walks the trigger's
 * rules, has TriggerRuleTest compare each tested value with its comparison value, and combines the
 * outcomes by All, Any or None under an optional repetition limit. TriggerRuleTest picks one of
 * the TestBy functions from the type name stored with the comparison value, which itself is held
 * as text. A rule with a missing side reports an error that ends as a logged warning, while a
 * value of the wrong class raises a cast exception. The tables at the end expose the same
 * functions to scripts.
 */
#include "Scripts/Analytics/EventTrigger.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibNumbers.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Analytics/TrackerCalls.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"

#include <cmath>
#include <cstring>
#include <string>

namespace AnalyticsScripts
{
using namespace VorlaEngineScripts;

namespace
{
constexpr double kTolerance = 1e-7;
constexpr const char* kTargetMissing = "The tested value is missing.";
constexpr const char* kValueMissing = "The comparison value is missing.";

DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

std::string Utf8(DravikString* text)
{
    return text != nullptr ? dravik_string_to_utf8(text) : std::string();
}

// Nothing is cached: each call runs the target's GetValue anew. TriggerRuleTest checks m_Target
// for null before coming here.
DravikObject* TestedValue(TriggerRuleScript* self)
{
    return CallMethod(self->m_Target, "GetValue");
}

// The comparison value is held as text whatever its type; the numeric, boolean and enum tests
// convert it before they compare.
DravikString* PropertyValue(DravikObject* valueProperty)
{
    return reinterpret_cast<DravikString*>(CallMethod(valueProperty, "get_propertyValue"));
}

// The value must be of exactly that class; the runtime's cast error otherwise.
void RequireClass(DravikObject* value, DravikClass* klass)
{
    if (dravik_object_get_class(value) != klass)
        dravik_raise_exception(dravik_get_exception_invalid_cast());
}

// Goes through the value's text rather than unboxing it, so it takes a string such as "2.5" as
// well as a boxed number.
double GetDouble(DravikObject* value)
{
    return corlib_double_parse(TextOf(value));
}

// The tolerance is absolute. A Single 0.1 widens to about 0.1000000015 and still equals 0.1, while
// 1.0 and 1.0000002 differ. From 2^29 up, neighbouring doubles lie more than 1e-7 apart, so there
// two values have to be identical to match. NaN on either side gives false.
bool SafeEquals(double a, double b)
{
    return std::fabs(a - b) < kTolerance;
}

// Strings have no order here: an operator such as GreaterThan is answered with false, not with an
// error. The bool, enum and object tests do the same.
bool TestByString(TriggerRuleScript* self, DravikString* value)
{
    DravikString* c = PropertyValue(self->m_Value);
    switch (self->m_Operator)
    {
        case kOperatorEquals: return dravik_string_equal(value, c);
        case kOperatorNotEquals: return !dravik_string_equal(value, c);
        default: return false;
    }
}

bool TestByBool(TriggerRuleScript* self, bool value)
{
    const bool c = corlib_boolean_parse(PropertyValue(self->m_Value));
    switch (self->m_Operator)
    {
        case kOperatorEquals: return value == c;
        case kOperatorNotEquals: return value != c;
        default: return false;
    }
}

// Ordering and equality overlap near the bound: with value 5.00000005 and c 5, Equals holds and so
// does GreaterThan, as the strict comparisons use no tolerance.
bool TestByDouble(TriggerRuleScript* self, double value)
{
    const double c = GetDouble(reinterpret_cast<DravikObject*>(PropertyValue(self->m_Value)));
    // The upper bound is read only by the two range operators.
    auto upper = [self] { return GetDouble(reinterpret_cast<DravikObject*>(PropertyValue(self->m_Value2))); };
    switch (self->m_Operator)
    {
        case kOperatorEquals: return SafeEquals(value, c);
        case kOperatorNotEquals: return !SafeEquals(value, c);
        case kOperatorGreaterThan: return value > c;
        case kOperatorGreaterThanOrEqual: return value > c || SafeEquals(value, c);
        case kOperatorLessThan: return value < c;
        case kOperatorLessThanOrEqual: return value < c || SafeEquals(value, c);
        // Both ends are excluded: with bounds 1 and 3, the value 2 passes while 1 and 3 do not.
        // Bounds given the other way round, 3 and 1, let nothing through.
        case kOperatorBetween:
        {
            const double c2 = upper();
            return c < value && value < c2;
        }
        case kOperatorBetweenOrEqual:
        {
            const double c2 = upper();
            // Each end is tested with the tolerance, then the open interval, so 1, 2 and 3 all
            // pass for bounds 1 and 3. The bounds are not sorted; given as 3 and 1, they match
            // just at the ends themselves.
            return SafeEquals(value, c) || SafeEquals(value, c2) || (c < value && value < c2);
        }
        default: return false;
    }
}

DravikString* Lower(DravikString* text)
{
    return reinterpret_cast<DravikString*>(CallMethod(reinterpret_cast<DravikObject*>(text), "ToLowerInvariant"));
}

// value: the tested member's name in lower case.
bool TestByEnum(TriggerRuleScript* self, DravikString* value)
{
    // The tested name arrives in lower case already, so lowering this side too makes "Paused" and
    // "PAUSED" the same member. A script calling TestByEnum directly has to lower its argument
    // itself.
    DravikString* c = Lower(PropertyValue(self->m_Value));
    switch (self->m_Operator)
    {
        case kOperatorEquals: return dravik_string_equal(value, c);
        case kOperatorNotEquals: return !dravik_string_equal(value, c);
        default: return false;
    }
}

// Takes the types without a test of their own. The comparison value is not converted: ObjectEquals
// receives the tested object and the string as they are.
bool TestByObject(TriggerRuleScript* self, DravikObject* value)
{
    DravikObject* c = reinterpret_cast<DravikObject*>(PropertyValue(self->m_Value));
    auto equals = [&] { return ObjectEquals(value, c); };
    switch (self->m_Operator)
    {
        case kOperatorEquals: return equals();
        case kOperatorNotEquals: return !equals();
        default: return false;
    }
}

// Serves the script overload without out parameters: the same test with error and message thrown
// away, so a rule that cannot be tested looks like one that failed.
bool TestDropped(TriggerRuleScript* self)
{
    bool error = false;
    DravikString* message = nullptr;
    return TriggerRuleTest(self, error, message);
}

// A new rule has nothing to set up, which is why AddRule can allocate one without calling this.
// Should it gain a body, AddRule has to call it.
void RuleConstruct(TriggerRuleScript*) {}

void ListConstruct(TriggerListContainerScript* self)
{
    self->m_Rules = dravik_list_new(TrackerClass("TriggerRule"), 0);
}
DravikObject* ListRules(TriggerListContainerScript* self) { return self->m_Rules; }
void ListSetRules(TriggerListContainerScript* self, DravikObject* rules) { self->m_Rules = rules; }

void TriggerConstruct(EventTriggerScript* self)
{
    self->m_IsTriggerExpanded = true;
    self->m_Type = kTriggerLifecycle;
    self->m_LifecycleEvent = kLifecycleNone;
    self->m_ApplyRules = false;
    // Allocation leaves the constructor to the caller, so ListConstruct follows at once; without
    // it the container would hold no rule list and Rules would raise.
    self->m_Rules = reinterpret_cast<TriggerListContainerScript*>(dravik_object_new(TrackerClass("TriggerListContainer")));
    ListConstruct(self->m_Rules);
    self->m_TriggerBool = kTriggerAll;
    self->m_InitTime = 5.0f;
    self->m_RepeatTime = 5.0f;
    self->m_Repetitions = 0;
    self->repetitionCount = 0;
    self->m_Method = nullptr;
}

// Gives the inner list after checking both links, so a missing container or list surfaces as a
// script exception instead of a native null access.
DravikObject* Rules(EventTriggerScript* self)
{
    dravik_raise_if_null(self->m_Rules);
    dravik_raise_if_null(self->m_Rules->m_Rules);
    return self->m_Rules->m_Rules;
}

// The new rule has neither target nor comparison value, so until they are filled in
// TriggerRuleTest reports it as an error.
void AddRule(EventTriggerScript* self)
{
    DravikObject* rule = dravik_object_new(TrackerClass("TriggerRule"));
    CallMethod(Rules(self), "Add", {rule});
}

// The index is zero-based, one less than the rule number in the warning. A value argument is
// passed by address, unlike the object reference in AddRule.
void RemoveRule(EventTriggerScript* self, int32_t index)
{
    CallMethod(Rules(self), "RemoveAt", {&index});
}

bool TriggerTest(EventTriggerScript* self, GameObjectScript* gameObject)
{
    return EventTriggerTest(self, reinterpret_cast<DravikObject*>(gameObject));
}

int32_t GetTriggerType(EventTriggerScript* self) { return self->m_Type; }
int32_t GetLifecycleEvent(EventTriggerScript* self) { return self->m_LifecycleEvent; }
float GetInitTime(EventTriggerScript* self) { return self->m_InitTime; }
void SetInitTime(EventTriggerScript* self, float value) { self->m_InitTime = value; }
float GetRepeatTime(EventTriggerScript* self) { return self->m_RepeatTime; }
void SetRepeatTime(EventTriggerScript* self, float value) { self->m_RepeatTime = value; }
int32_t GetRepetitions(EventTriggerScript* self) { return self->m_Repetitions; }
void SetRepetitions(EventTriggerScript* self, int32_t value) { self->m_Repetitions = value; }

void MethodConstruct(TriggerMethodScript*) {}

struct TrackableTriggerScript
{
    DravikObject header;
    ObjectScript* m_Target;
    DravikString* m_MethodPath;
};
void TrackableTriggerConstruct(TrackableTriggerScript*) {}

constexpr const char* kTrackableField = "VorlaEngine.Analytics.TrackableField";
constexpr const char* kValueProperty = "VorlaEngine.Analytics.ValueProperty";
constexpr const char* kRuleList = "System.Collections.Generic.List`1<VorlaEngine.Analytics.TriggerRule>";
constexpr const char* kTriggerType = "VorlaEngine.Analytics.TriggerType";
constexpr const char* kLifecycleType = "VorlaEngine.Analytics.TriggerLifecycleEvent";
constexpr const char* kTriggerBoolType = "VorlaEngine.Analytics.TriggerBool";
constexpr const char* kOperatorType = "VorlaEngine.Analytics.TriggerOperator";

constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kStoredPrivate = kDravikFieldPrivate;
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};

const DravikFieldDefinition kTriggerTypeFields[] = {
    VORLA_ENUM_MEMBER(kTriggerType, "Lifecycle", kTriggerLifecycle),
    VORLA_ENUM_MEMBER(kTriggerType, "External", kTriggerExternal),
    VORLA_ENUM_MEMBER(kTriggerType, "Timed", kTriggerTimed),
};
const DravikFieldDefinition kLifecycleFields[] = {
    VORLA_ENUM_MEMBER(kLifecycleType, "None", kLifecycleNone),
    VORLA_ENUM_MEMBER(kLifecycleType, "Awake", kLifecycleAwake),
    VORLA_ENUM_MEMBER(kLifecycleType, "Start", kLifecycleStart),
    VORLA_ENUM_MEMBER(kLifecycleType, "OnEnable", kLifecycleOnEnable),
    VORLA_ENUM_MEMBER(kLifecycleType, "OnDisable", kLifecycleOnDisable),
    VORLA_ENUM_MEMBER(kLifecycleType, "OnApplicationPause", kLifecycleOnApplicationPause),
    VORLA_ENUM_MEMBER(kLifecycleType, "OnApplicationResume", kLifecycleOnApplicationResume),
    VORLA_ENUM_MEMBER(kLifecycleType, "OnDestroy", kLifecycleOnDestroy),
};
const DravikFieldDefinition kTriggerBoolFields[] = {
    VORLA_ENUM_MEMBER(kTriggerBoolType, "All", kTriggerAll),
    VORLA_ENUM_MEMBER(kTriggerBoolType, "Any", kTriggerAny),
    VORLA_ENUM_MEMBER(kTriggerBoolType, "None", kTriggerNone),
};
const DravikFieldDefinition kOperatorFields[] = {
    VORLA_ENUM_MEMBER(kOperatorType, "Equals", kOperatorEquals),
    VORLA_ENUM_MEMBER(kOperatorType, "NotEquals", kOperatorNotEquals),
    VORLA_ENUM_MEMBER(kOperatorType, "GreaterThan", kOperatorGreaterThan),
    VORLA_ENUM_MEMBER(kOperatorType, "GreaterThanOrEqual", kOperatorGreaterThanOrEqual),
    VORLA_ENUM_MEMBER(kOperatorType, "LessThan", kOperatorLessThan),
    VORLA_ENUM_MEMBER(kOperatorType, "LessThanOrEqual", kOperatorLessThanOrEqual),
    VORLA_ENUM_MEMBER(kOperatorType, "Between", kOperatorBetween),
    VORLA_ENUM_MEMBER(kOperatorType, "BetweenOrEqual", kOperatorBetweenOrEqual),
};

const DravikFieldDefinition kRuleFields[] = {
    {"m_Target", kTrackableField, offsetof(TriggerRuleScript, m_Target), kStoredPrivate, kStored},
    {"m_Operator", kOperatorType, offsetof(TriggerRuleScript, m_Operator), kStoredPrivate, kStored},
    {"m_Value", kValueProperty, offsetof(TriggerRuleScript, m_Value), kStoredPrivate, kStored},
    {"m_Value2", kValueProperty, offsetof(TriggerRuleScript, m_Value2), kStoredPrivate, kStored},
};
// Test appears twice and is told apart by its parameter list; the types ending in "&" bind to the
// bool& and DravikString*& of TriggerRuleTest. GetDouble and SafeEquals are static, so they take
// the thunk without an instance.
const DravikMethodDefinition kRuleMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&RuleConstruct>},
    {"Test", "System.Boolean", "", kDravikMethodPublic, DravikInstanceThunkFor<&TestDropped>},
    {"Test", "System.Boolean", "System.Boolean&,System.String&", kDravikMethodPublic, DravikInstanceThunkFor<&TriggerRuleTest>},
    {"TestByString", "System.Boolean", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&TestByString>},
    {"TestByBool", "System.Boolean", "System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&TestByBool>},
    {"TestByDouble", "System.Boolean", "System.Double", kDravikMethodPublic, DravikInstanceThunkFor<&TestByDouble>},
    {"TestByEnum", "System.Boolean", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&TestByEnum>},
    {"TestByObject", "System.Boolean", "System.Object", kDravikMethodPublic, DravikInstanceThunkFor<&TestByObject>},
    {"GetDouble", "System.Double", "System.Object", kPublicStatic, DravikThunkFor<&GetDouble>},
    {"SafeEquals", "System.Boolean", "System.Double,System.Double", kPublicStatic, DravikThunkFor<&SafeEquals>},
};
const DravikFieldDefinition kListFields[] = {
    {"m_Rules", kRuleList, offsetof(TriggerListContainerScript, m_Rules), kStoredPrivate, kStored},
};
const DravikMethodDefinition kListMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ListConstruct>},
    {"get_rules", kRuleList, "", kAccessor, DravikInstanceThunkFor<&ListRules>},
    {"set_rules", "System.Void", kRuleList, kAccessor, DravikInstanceThunkFor<&ListSetRules>},
};
const DravikMethodDefinition kMethodMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&MethodConstruct>},
};
const DravikFieldDefinition kTrackableTriggerFields[] = {
    {"m_Target", "VorlaEngine.Object", offsetof(TrackableTriggerScript, m_Target), kDravikFieldPublic},
    {"m_MethodPath", "System.String", offsetof(TrackableTriggerScript, m_MethodPath), kDravikFieldPublic},
};
const DravikMethodDefinition kTrackableTriggerMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&TrackableTriggerConstruct>},
};
// repetitionCount is public yet marked as not serialized: the limit in m_Repetitions is stored,
// the progress toward it is not.
const DravikFieldDefinition kTriggerFields[] = {
    {"m_IsTriggerExpanded", "System.Boolean", offsetof(EventTriggerScript, m_IsTriggerExpanded), kStoredPrivate, kStored},
    {"m_Type", kTriggerType, offsetof(EventTriggerScript, m_Type), kStoredPrivate, kStored},
    {"m_LifecycleEvent", kLifecycleType, offsetof(EventTriggerScript, m_LifecycleEvent), kStoredPrivate, kStored},
    {"m_ApplyRules", "System.Boolean", offsetof(EventTriggerScript, m_ApplyRules), kStoredPrivate, kStored},
    {"m_Rules", "VorlaEngine.Analytics.TriggerListContainer", offsetof(EventTriggerScript, m_Rules), kStoredPrivate, kStored},
    {"m_TriggerBool", kTriggerBoolType, offsetof(EventTriggerScript, m_TriggerBool), kStoredPrivate, kStored},
    {"m_InitTime", "System.Single", offsetof(EventTriggerScript, m_InitTime), kStoredPrivate, kStored},
    {"m_RepeatTime", "System.Single", offsetof(EventTriggerScript, m_RepeatTime), kStoredPrivate, kStored},
    {"m_Repetitions", "System.Int32", offsetof(EventTriggerScript, m_Repetitions), kStoredPrivate, kStored},
    {"repetitionCount", "System.Int32", offsetof(EventTriggerScript, repetitionCount), kDravikFieldPublic | kDravikFieldNotSerialized},
    {"m_Method", "VorlaEngine.Analytics.TriggerMethod", offsetof(EventTriggerScript, m_Method), kStoredPrivate, kStored},
};
const DravikMethodDefinition kTriggerMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&TriggerConstruct>},
    {"AddRule", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AddRule>},
    {"RemoveRule", "System.Void", "System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&RemoveRule>},
    {"Test", "System.Boolean", "VorlaEngine.GameObject", kDravikMethodPublic, DravikInstanceThunkFor<&TriggerTest>},
    {"get_triggerType", kTriggerType, "", kAccessor, DravikInstanceThunkFor<&GetTriggerType>},
    {"get_lifecycleEvent", kLifecycleType, "", kAccessor, DravikInstanceThunkFor<&GetLifecycleEvent>},
    {"get_initTime", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetInitTime>},
    {"set_initTime", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetInitTime>},
    {"get_repeatTime", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetRepeatTime>},
    {"set_repeatTime", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetRepeatTime>},
    {"get_repetitions", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetRepetitions>},
    {"set_repetitions", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&SetRepetitions>},
};

constexpr uint32_t kEnum = kDravikClassPublic | kDravikClassSealed;
constexpr uint32_t kSerializable = kDravikClassPublic | kDravikClassSerializable;
const DravikClassDefinition kClasses[] = {
    {kAnalyticsNamespace, "TriggerType", "System.Enum", kEnum, 0, kTriggerTypeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {kAnalyticsNamespace, "TriggerLifecycleEvent", "System.Enum", kEnum, 0, kLifecycleFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {kAnalyticsNamespace, "TriggerBool", "System.Enum", kEnum, 0, kTriggerBoolFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {kAnalyticsNamespace, "TriggerOperator", "System.Enum", kEnum, 0, kOperatorFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {kAnalyticsNamespace, "TriggerRule", nullptr, kSerializable, sizeof(TriggerRuleScript), kRuleFields, kRuleMethods},
    {kAnalyticsNamespace, "TriggerListContainer", nullptr, kSerializable, sizeof(TriggerListContainerScript), kListFields, kListMethods},
    {kAnalyticsNamespace, "TriggerMethod", nullptr, kSerializable, sizeof(TriggerMethodScript), {}, kMethodMethods},
    {kAnalyticsNamespace, "TrackableTrigger", nullptr, kSerializable, sizeof(TrackableTriggerScript), kTrackableTriggerFields,
     kTrackableTriggerMethods},
    {kAnalyticsNamespace, "EventTrigger", nullptr, kSerializable, sizeof(EventTriggerScript), kTriggerFields, kTriggerMethods},
};
} // namespace

// Gives native code what a script's new does, in two steps: allocation, then constructor. Without
// the second, m_Rules would be null and the first test with rules applied would raise.
EventTriggerScript* NewEventTrigger()
{
    auto* trigger = reinterpret_cast<EventTriggerScript*>(dravik_object_new(TrackerClass("EventTrigger")));
    TriggerConstruct(trigger);
    return trigger;
}

// A false result has two meanings, told apart by error: the comparison did not hold, or one of its
// sides is missing. A tested value of the wrong class is a third outcome and raises an exception.
bool TriggerRuleTest(TriggerRuleScript* self, bool& error, DravikString*& message)
{
    error = false;
    message = nullptr;
    if (self->m_Target == nullptr || TestedValue(self) == nullptr)
    {
        error = true;
        message = dravik_string_new(kTargetMissing);
        return false;
    }
    // Three things have to be present, checked from the outside in: the property, its target and
    // its text. The test stops at the first missing one, so no getter is called on a null
    // property.
    if (self->m_Value == nullptr || CallMethod(self->m_Value, "get_target") == nullptr || PropertyValue(self->m_Value) == nullptr)
    {
        error = true;
        message = dravik_string_new(kValueMissing);
        return false;
    }
    DravikObject* value = TestedValue(self);
    // The type recorded with the comparison value chooses the test, not the class of the tested
    // value; the branches for named types then insist that the tested value fits.
    const std::string type = Utf8(reinterpret_cast<DravikString*>(CallMethod(self->m_Value, "get_valueType")));
    if (type == "System.String")
    {
        if (dravik_object_isinst(value, CorlibClass("String")) == nullptr)
            dravik_raise_exception(dravik_get_exception_invalid_cast());
        return TestByString(self, reinterpret_cast<DravikString*>(value));
    }
    if (type == "System.Boolean")
    {
        RequireClass(value, CorlibClass("Boolean"));
        return TestByBool(self, *static_cast<bool*>(dravik_object_unbox(value)));
    }
    // These six types are all compared as doubles. The seven characters of the prefix are skipped
    // for the class lookup: "System.Int32" gives "Int32". A boxed Int32 of 7 becomes 7.0 and
    // equals the text "7" or "7.0".
    for (const char* number : {"System.Single", "System.Double", "System.Decimal", "System.Int32", "System.Int16", "System.Int64"})
        if (type == number)
        {
            RequireClass(value, CorlibClass(number + std::strlen("System.")));
            return TestByDouble(self, corlib_convert_to_double(value, nullptr));
        }
    if (type == kEnumerationMarker)
    {
        if (!dravik_class_is_enum(dravik_object_get_class(value)))
            dravik_raise_exception(dravik_get_exception_invalid_cast());
        return TestByEnum(self, Lower(TextOf(value)));
    }
    return TestByObject(self, value);
}

// Without m_ApplyRules the trigger passes at once, and the repetition limit is neither checked nor
// counted. gameObject may be null, as it just adds a name to the warning.
bool EventTriggerTest(EventTriggerScript* self, DravikObject* gameObject)
{
    if (!self->m_ApplyRules)
        return true;
    // Checked before the rules run, so a used-up trigger evaluates nothing and logs nothing. With
    // m_Repetitions 2, two positive results raise the count to 1 and then 2, and the next call
    // stops here. Zero means no limit.
    if (self->m_Repetitions > 0 && self->repetitionCount >= self->m_Repetitions)
        return false;
    DravikObject* rules = Rules(self);
    int32_t count = 0, passes = 0;
    // The loop does not stop once the outcome is settled, so the errors of later rules are logged
    // too. The size is read on each pass, since the tested getters run script code that may change
    // the list.
    for (int32_t i = 0; i < dravik_list_count(rules); ++i)
    {
        auto* rule = *static_cast<TriggerRuleScript**>(dravik_list_element_addr(rules, i));
        dravik_raise_if_null(rule);
        bool error = false;
        DravikString* message = nullptr;
        // A rule with an error counts as tested but not passed: it defeats All, while None still
        // accepts it.
        ++count;
        if (TriggerRuleTest(rule, error, message))
            ++passes;
        else if (error)
        {
            // A comparison that came out false stays silent; a rule that could not be tested is
            // logged. Rule numbers start at 1, so index 0 reads as rule 1.
            const std::string where = gameObject != nullptr
                                          ? " on game object \"" + Utf8(GetName(reinterpret_cast<ObjectScript*>(gameObject))) + "\""
                                          : std::string();
            DebugLogText(kScriptLogWarning,
                         ("Analytics event trigger rule " + std::to_string(i + 1) + " failed: " + Utf8(message) + where).c_str());
        }
    }
    bool result = false;
    // Three rules of which one passes, one fails and one has an error give count 3 and passes 1:
    // All is false, Any true, None false. With an empty list both numbers are 0, so All and None
    // hold and Any does not.
    switch (self->m_TriggerBool)
    {
        case kTriggerAll: result = passes == count; break;
        case kTriggerAny: result = passes > 0; break;
        case kTriggerNone: result = passes == 0; break;
        default: result = false; break;
    }
    // Failed tests do not use up the limit, and without a limit the count stays as it is.
    if (result && self->m_Repetitions > 0)
        ++self->repetitionCount;
    return result;
}

// The span refers to a constant table with static storage, so it stays valid after the return.
std::span<const DravikClassDefinition> GetEventTriggerScriptClasses()
{
    return kClasses;
}
} // namespace AnalyticsScripts
