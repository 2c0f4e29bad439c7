// Event payloads as scenes store them: the payload's name and, five
// NUL-separated words each, its parameters' name, value (a fixed text, or a
// member path for a read value), value type, group and flags (byte 0: bit 0
// required, bits 1-2 the value's source). The values are read from a script
// object with fields, properties and a getter that raises. The checks and the
// parameter read raise only the refusals the payload knows; what they let
// through is trimmed and named, one entry per valid parameter at most.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibChar.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"
#include "Scripts/Analytics/AnalyticsScriptClasses.h"
#include "Scripts/Analytics/StandardEventPayload.h"
#include "Tests/Fuzz/FuzzScriptRuntime.h"
#include "Tests/Fuzz/FuzzScriptTargets.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace AnalyticsScripts;

// The number printed tells the checks apart in a crash log: 1 a constructor raised, 2 a payload
// method raised an unexpected exception, 3 the dictionary holds too many entries, 4 an entry has a
// null key, a null text or untrimmed text. The abort is what makes the fuzzer keep the input.
[[noreturn]] void Fail(int check)
{
    std::fprintf(stderr, "AnalyticsPayload: check %d failed\n", check);
    std::abort();
}

// Native layout of the script class registered below. The base part stays first because the class
// derives from VorlaEngine.Object, and a new member needs its own row in kTargetFields before a
// path can name it.
struct Target
{
    VorlaEngineScripts::ObjectScript base;
    Target* child;
    DravikString* text;
    int32_t number;
    DravikArray* numbers;
};

const DravikFieldDefinition kTargetFields[] = {
    {"child", "FuzzAnalytics.Target", offsetof(Target, child)},
    {"text", "System.String", offsetof(Target, text)},
    {"number", "System.Int32", offsetof(Target, number)},
    {"numbers", "System.Int32[]", offsetof(Target, numbers)},
};
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// "next" has no field behind it, so a path such as "next.next.text" can only be followed by
// calling the getter.
const DravikMethodDefinition kTargetMethods[] = {
    {"get_next", "FuzzAnalytics.Target", "", kAccessor, DravikInstanceThunkFor<&FuzzTargetChild<Target>>},
    // A property whose getter raises: its field of the same name is read instead.
    {"get_text", "System.String", "", kAccessor, DravikInstanceThunkFor<&FuzzTargetRaises<Target>>},
};
const DravikClassDefinition kClasses[] = {
    {"FuzzAnalytics", "Target", "VorlaEngine.Object", kDravikClassPublic, sizeof(Target), kTargetFields, kTargetMethods},
};

DravikClass* PackageClass(const char* name)
{
    // The static's initializer runs once per process, on the first class lookup. The runtime has
    // to be up before the classes are registered, and both before the lookup below.
    static const bool started = [] {
        InitializeFuzzScriptRuntime("vorla_fuzz_analyticspayload", "FuzzAnalytics.dll", kClasses);
        RegisterAnalyticsScriptClasses();
        RegisterAnalyticsPackageScriptClasses();
        QuietFuzzLog();
        return true;
    }();
    (void)started;
    return dravik_class_from_name(dravik_image_loaded(kAnalyticsPackageAssembly), kAnalyticsNamespace, name);
}

// Two linked targets over one live native object, the second with a null child.
Target* NewTargets()
{
    // This looks in FuzzAnalytics.dll without going through PackageClass, so a New call must have
    // started the runtime first. The text has blanks at both ends to give the trimming of read
    // values something to remove.
    return NewFuzzTargets<Target>("FuzzAnalytics.dll", "FuzzAnalytics", "Target", [](Target* t) {
        t->text = dravik_string_new("  spaced text ");
        t->number = -7;
        t->numbers = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), 2);
    });
}

template<class T>
T* New(const char* name)
{
    // Allocation alone does not run the constructor; the init call does. T is not checked against
    // the name, so the caller must pair them correctly.
    DravikObject* object = dravik_object_new(PackageClass(name));
    DravikObject* exception = nullptr;
    dravik_runtime_object_init(object, &exception);
    if (exception != nullptr)
        Fail(1);
    return reinterpret_cast<T*>(object);
}

DravikString* Text(const std::string& word)
{
    return dravik_string_new_len(word.data(), word.size());
}

// Runs a payload method; false when it raised, after checking what it raised.
bool Run(const char* method, StandardEventPayloadScript* payload, DravikObject** result)
{
    DravikObject* exception = nullptr;
    *result = dravik_runtime_invoke(dravik_class_get_method_from_name(PackageClass("StandardEventPayload"), method, 0), payload, nullptr,
                                    &exception);
    if (exception == nullptr)
        return true;
    // The full name is compared exactly, so a derived type such as System.ArgumentNullException
    // also fails the check.
    const std::string raised = dravik_class_get_full_name(dravik_object_get_class(exception));
    if (raised != "System.NullReferenceException" && raised != "System.ArgumentException")
        Fail(2);
    return false;
}

bool IsTrimmed(DravikString* text)
{
    // The empty case is settled first, since the last-character test would otherwise read index
    // -1.
    const int32_t length = dravik_string_length(text);
    return length == 0 || (!CharIsWhiteSpace(dravik_string_chars(text)[0]) && !CharIsWhiteSpace(dravik_string_chars(text)[length - 1]));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first word is used below without a size check, so FuzzWords must give at least one word
    // even for empty input.
    const std::vector<std::string> words = FuzzWords(std::string(reinterpret_cast<const char*>(data), size));
    auto* payload = New<StandardEventPayloadScript>("StandardEventPayload");
    payload->m_Name = Text(words[0]);
    Target* target = NewTargets();
    int32_t parameters = 0;
    // Only whole groups of five count: 11 words give the name and two parameters, while 10 give
    // one and the last four are dropped. The cap of 8 bounds the work per input.
    for (size_t i = 1; i + 5 <= words.size() && parameters < 8; i += 5, ++parameters)
    {
        auto* parameter = New<AnalyticsEventParamScript>("AnalyticsEventParam");
        parameter->m_Name = Text(words[i]);
        auto* value = New<ValuePropertyScript>("ValueProperty");
        // NUL separates words, so a zero flags byte cannot be inside one; it arrives as an empty
        // word and is read back as 0.
        const uint8_t flags = words[i + 4].empty() ? 0 : uint8_t(words[i + 4][0]);
        // Flags 5, for example, give source 2 here and requirement 1 below.
        value->m_PropertyType = (flags >> 1) & 3;
        value->m_Value = Text(words[i + 1]);
        value->m_ValueType = Text(words[i + 2]);
        auto* field = New<TrackableFieldScript>("TrackableField");
        field->base.m_Target = &target->base;
        // The same word serves as fixed value and as path, so the input stays meaningful whichever
        // source the flags choose.
        field->base.m_Path = Text(words[i + 1]);
        value->m_Target = field;
        parameter->m_Value = value;
        parameter->m_GroupID = Text(words[i + 3]);
        parameter->m_RequirementType = flags & 1;
        // The list is not created here; it has to exist once New has run the payload's
        // constructor.
        dravik_list_add(payload->m_Parameters->m_Parameters, parameter);
    }
    DravikObject* result = nullptr;
    // The answers of both checks are ignored. They are run for what they may raise, and
    // GetParameters is called whatever they return.
    Run("IsCustomDataValid", payload, &result);
    Run("IsRequiredDataValid", payload, &result);
    if (!Run("GetParameters", payload, &result))
        return 0;
    // An upper bound rather than an equality, because parameters that are not valid add no entry.
    if (dravik_dictionary_count(result) > parameters)
        Fail(3);
    void* key = nullptr;
    void* value = nullptr;
    // The walk starts at cursor 0 and ends at -1. Key and value come back as addresses of the
    // entry's slots, hence the extra dereference in the body.
    for (int32_t cursor = dravik_dictionary_next(result, 0, &key, &value); cursor != -1; cursor = dravik_dictionary_next(result, cursor, &key, &value))
    {
        auto* text = *static_cast<DravikString**>(value);
        // The null test on the text must come before IsTrimmed, which reads its length at once.
        if (*static_cast<DravikString**>(key) == nullptr || text == nullptr || !IsTrimmed(text))
            Fail(4);
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    using std::string;
    // Built by count, because a string made from the literal "\0" would be empty and separate
    // nothing.
    const string z(1, '\0');
    // Each parameter begins with its separator, so it can be appended directly to the payload name
    // or to another parameter.
    auto param = [&](const string& name, const string& value, const string& type, const string& group, char flags) {
        return z + name + z + value + z + type + z + group + z + string(1, flags);
    };
    // Flags 2 and 3 give source 1 with a fixed text, 4 and 5 give source 2 with a member path, and
    // 6 gives source 3; the odd ones also mark the parameter required.
    return SaveFuzzSeeds(folder, {
        "event",
        "mixed" + param(" x ", "  7\t", "", "", 2) + param("gone", "", "System.String", "", 2) + param("off", "1", "", "", 0),
        "level" + param("score", " 42 ", "System.Int32", "", 3) + param("", "", "System.String", "", 2),
        "level" + param("a", "", "System.String", "g", 3) + param("b", "1", "System.Int32", "g", 3),
        "read" + param("n", "number", "System.Int32", "", 4) + param("t", "text", "System.String", "", 5),
        "read" + param("deep", "child.child.number", "", "", 4) + param("next", "next.next.text", "", "", 4),
        "read" + param("name", "name", "", "", 4) + param("missing", "nothing.at.all", "", "", 4),
        "read" + param("empty", "child.", "", "", 4) + param("numbers", "numbers", "", "", 4),
        "twice" + param("a", "1", "", "", 2) + param("a", "2", "", "", 2),
        "odd" + param("x", "1", "No.Such.Type", "", 6),
        "boxed" + param("len", "numbers.Length", "", "", 4) + param("inner", "number.nothing", "", "", 4),
    });
}
