// Tracker triggers and parameters as scenes store them: the first word's
// bytes are the trigger's combination, repetition limit and whether it
// applies its rules; then, five NUL-separated words each, a rule's member
// path, operator (first byte), comparison value type, comparison text and
// upper bound. The values are read from a script object with fields of each
// compared type, a property and a getter that raises. The trigger's test
// answers or raises only the errors a rule's values can give; a limit is never
// passed; each path read as an older tracker's parameter gives a value or one
// of the same errors.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"
#include "Scripts/Analytics/AnalyticsTracker.h"
#include "Scripts/Analytics/AnalyticsTrackerScriptClasses.h"
#include "Scripts/Analytics/EventTrigger.h"
#include "Scripts/Analytics/ValueProperty.h"
#include "Tests/Fuzz/FuzzScriptRuntime.h"
#include "Tests/Fuzz/FuzzScriptTargets.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace AnalyticsScripts;

[[noreturn]] void Fail(int check, const std::string& detail = std::string())
{
    std::fprintf(stderr, "TriggerRules: check %d failed %s\n", check, detail.c_str());
    std::abort();
}

struct Target
{
    VorlaEngineScripts::ObjectScript base;
    Target* child;
    DravikString* text;
    int32_t number;
    uint8_t small;
    bool flag;
    float ratio;
    int32_t mode;
};

const DravikFieldDefinition kTargetFields[] = {
    {"child", "FuzzTriggers.Target", offsetof(Target, child)},
    {"text", "System.String", offsetof(Target, text)},
    {"number", "System.Int32", offsetof(Target, number)},
    {"small", "System.Byte", offsetof(Target, small)},
    {"flag", "System.Boolean", offsetof(Target, flag)},
    {"ratio", "System.Single", offsetof(Target, ratio)},
    {"mode", "VorlaEngine.Analytics.TriggerBool", offsetof(Target, mode)},
};
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
const DravikMethodDefinition kTargetMethods[] = {
    {"get_next", "FuzzTriggers.Target", "", kAccessor, DravikInstanceThunkFor<&FuzzTargetChild<Target>>},
    {"get_raises", "System.String", "", kAccessor, DravikInstanceThunkFor<&FuzzTargetRaises<Target>>},
};
const DravikClassDefinition kClasses[] = {
    {"FuzzTriggers", "Target", "VorlaEngine.Object", kDravikClassPublic, sizeof(Target), kTargetFields, kTargetMethods},
};

DravikClass* PackageClass(const char* name)
{
    static const bool started = [] {
        InitializeFuzzScriptRuntime("vorla_fuzz_triggerrules", "FuzzTriggers.dll", kClasses, &RegisterAnalyticsTrackerScriptClasses,
                                    {kAnalyticsPackageAssembly});
        QuietFuzzLog();
        return true;
    }();
    (void)started;
    return dravik_class_from_name(dravik_image_loaded(kAnalyticsPackageAssembly), kAnalyticsNamespace, name);
}

Target* NewTargets()
{
    return NewFuzzTargets<Target>("FuzzTriggers.dll", "FuzzTriggers", "Target", [](Target* t) {
        t->text = dravik_string_new(" Text ");
        t->number = 10;
        t->small = 7;
        t->flag = true;
        t->ratio = 0.5f;
        t->mode = kTriggerAny;
    });
}

DravikString* Text(const std::string& word)
{
    return dravik_string_new_len(word.data(), word.size());
}

ValuePropertyScript* Static(const std::string& type, const std::string& text)
{
    auto* value = reinterpret_cast<ValuePropertyScript*>(dravik_object_new(PackageClass("ValueProperty")));
    ValuePropertyConstruct(value);
    value->m_ValueType = Text(type);
    value->m_Value = Text(text);
    auto* field = reinterpret_cast<TrackableFieldScript*>(dravik_object_new(PackageClass("TrackableField")));
    TrackableFieldConstruct(field, nullptr);
    value->m_Target = field;
    return value;
}

// What a rule's values may raise: missing members, values of another type,
// comparison texts that are no number or boolean, and the raising getter
// (wrapped by reflection when the older tracker reads it).
void CheckRaised(DravikObject* exception, int check)
{
    static const std::set<std::string> allowed = {"System.NullReferenceException", "System.InvalidCastException",
                                                  "System.FormatException", "System.OverflowException",
                                                  "System.InvalidOperationException", "System.Reflection.TargetInvocationException"};
    if (exception != nullptr && allowed.count(dravik_class_get_full_name(dravik_object_get_class(exception))) == 0)
        Fail(check, dravik_class_get_full_name(dravik_object_get_class(exception)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> words = FuzzWords(std::string(reinterpret_cast<const char*>(data), size));
    DravikClass* triggerClass = PackageClass("EventTrigger");
    EventTriggerScript* trigger = NewEventTrigger();
    const std::string& head = words[0];
    trigger->m_TriggerBool = head.size() > 0 ? int8_t(head[0]) % 4 : 0;
    trigger->m_Repetitions = head.size() > 1 ? int8_t(head[1]) : 0;
    trigger->m_ApplyRules = head.size() <= 2 || (head[2] & 1) != 0;
    Target* target = NewTargets();
    auto* fields = reinterpret_cast<TrackablePropertyScript*>(dravik_object_new(PackageClass("TrackableProperty")));
    dravik_runtime_object_init(&fields->header, nullptr);
    for (size_t i = 1; i + 5 <= words.size() && dravik_list_count(trigger->m_Rules->m_Rules) < 6; i += 5)
    {
        auto* rule = reinterpret_cast<TriggerRuleScript*>(dravik_object_new(PackageClass("TriggerRule")));
        auto* tested = reinterpret_cast<TrackableFieldScript*>(dravik_object_new(PackageClass("TrackableField")));
        TrackableFieldConstruct(tested, nullptr);
        tested->base.m_Target = &target->base;
        tested->base.m_Path = Text(words[i]);
        rule->m_Target = &tested->base.header;
        rule->m_Operator = words[i + 1].empty() ? 0 : int8_t(words[i + 1][0]);
        rule->m_Value = &Static(words[i + 2], words[i + 3])->header;
        rule->m_Value2 = words[i + 4].empty() ? nullptr : &Static(words[i + 2], words[i + 4])->header;
        dravik_list_add(trigger->m_Rules->m_Rules, rule);

        auto* field = reinterpret_cast<FieldWithTargetScript*>(dravik_object_new(PackageClass("FieldWithTarget")));
        field->m_ParamName = Text(words[i + 3]);
        field->m_Target = &target->base;
        field->m_FieldPath = Text(words[i]);
        dravik_list_add(fields->m_Fields, field);
        DravikObject* exception = nullptr;
        dravik_runtime_invoke(dravik_class_get_method_from_name(PackageClass("FieldWithTarget"), "GetValue", 0), field, nullptr,
                              &exception);
        CheckRaised(exception, 1);
    }
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(dravik_class_get_method_from_name(PackageClass("TrackableProperty"), "GetHashCode", 0), fields, nullptr,
                          &exception);
    if (exception != nullptr)
        Fail(2);
    for (int pass = 0; pass < 3; ++pass)
    {
        void* arguments[] = {nullptr};
        dravik_runtime_invoke(dravik_class_get_method_from_name(triggerClass, "Test", 1), trigger, arguments, &exception);
        CheckRaised(exception, 3);
        if (trigger->repetitionCount < 0 || (trigger->m_Repetitions > 0 && trigger->repetitionCount > trigger->m_Repetitions) ||
            (trigger->m_Repetitions <= 0 && trigger->repetitionCount != 0))
            Fail(4);
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    using std::string;
    const string z(1, '\0');
    auto rule = [&](const string& path, char op, const string& type, const string& c, const string& c2) {
        return z + path + z + string(1, op) + z + type + z + c + z + c2;
    };
    // The head is the first NUL-separated word: All is written 4 (4 % 4), as a NUL would end the head.
    const string all("\x04\x03\x01", 3), any("\x01\x00\x01", 3), none("\x02\xff\x01", 3);
    // A limit below the three tests of an input, so that one more pass would show.
    const string once("\x04\x01\x01", 3);
    return SaveFuzzSeeds(folder, {
        all,
        once,
        all + rule("number", 6, "System.Int32", "5", "10") + rule("number", 7, "System.Int32", "5", "10"),
        any + rule("ratio", 3, "System.Single", "0.5", "") + rule("small", 0, "System.Byte", "7", ""),
        none + rule("text", 2, "System.String", "a", "") + rule("flag", 1, "System.Boolean", "False", ""),
        all + rule("mode", 0, "Enum", "ANY", "") + rule("number", 0, "Enum", "x", ""),
        any + rule("next.next.number", 4, "System.Int64", "1e3", "") + rule("child.child", 0, "System.Object", "", ""),
        all + rule("raises", 0, "System.String", "x", "") + rule("number", 0, "System.Int32", "ten", ""),
        all + rule("", 9, "", "", "") + rule("number", 6, "System.Int32", "1", ""),
    });
}
