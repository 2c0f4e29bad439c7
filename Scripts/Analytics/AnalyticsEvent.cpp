/*
 * Sends a named analytics event, logs how it went and describes the managed class that exposes
 * this. AnalyticsEventCustom checks the name, sends, and only then builds the log text, with the
 * result code choosing the log level. The debug flag lives in the class's static data; it adds the
 * parameters to the log line and lets successes be logged at all.
 */
#include "Scripts/Analytics/AnalyticsEvent.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"
#include "Scripts/Analytics/AnalyticsScripts.h"
#include "Scripts/Engine/LoggingScripts.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace AnalyticsScripts
{
namespace
{
constexpr const char* kEmptyNameMessage = "The event name must not be null or empty.";
// Outcome lines: event name, result name, detail text.
constexpr const char* kSentFormat = "Analytics event '%s' sent: %s%s";
constexpr const char* kNotSentFormat = "Analytics event '%s' not sent: %s%s";
constexpr const char* kFailedFormat = "Analytics event '%s' failed: %s%s";
// Debug-mode detail: the pair count, then one line per pair.
constexpr const char* kCountFormat = "\n%d parameters:";
constexpr const char* kPairFormat = "\n  %s: %s";
constexpr const char* kNoDataText = "\nno parameters";

// Layout of the class's static data. The field table takes its offset and the class table its size
// from here, so native and managed code share one flag.
struct AnalyticsEventStatics
{
    bool s_DebugMode;
};

DravikClass* AnalyticsEventClass()
{
    // The first lookup's result is kept for later calls, so the class has to be available by the
    // time of the first call.
    static DravikClass* const klass =
        dravik_class_from_name(dravik_image_loaded(kStandardEventsAssembly), kAnalyticsNamespace, "AnalyticsEvent");
    return klass;
}

AnalyticsEventStatics& Statics()
{
    return *static_cast<AnalyticsEventStatics*>(dravik_class_get_static_data(AnalyticsEventClass()));
}

// The code is the index into the names: 4 gives SizeLimitReached. Codes outside the table, such as
// -1 or 7, give null, and the caller prints the number instead.
const char* ResultName(int32_t result)
{
    static const char* const kNames[] = {"Ok", "NoService", "AnalyticsDisabled", "TooManyParameters", "SizeLimitReached",
                                         "HourlyLimitReached", "Reserved"};
    return result >= 0 && result < int32_t(std::size(kNames)) ? kNames[result] : nullptr;
}

std::string Utf8(DravikObject* value)
{
    return dravik_string_to_utf8(TextForm(value));
}

std::string Format(const char* format, auto... arguments)
{
    // The first pass only measures and the second writes. A count of 2 in kCountFormat measures 14
    // characters, and the extra 1 below makes room for the terminator. Arguments travel as C
    // varargs, so strings must come in as char pointers.
    const int length = std::snprintf(nullptr, 0, format, arguments...);
    std::string text(size_t(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, arguments...);
    return text;
}

std::string Detail(DravikObject* eventData)
{
    // Null data and an empty dictionary read differently: the first gives the fixed text, the
    // second a count of 0 with no pairs after it.
    if (eventData == nullptr)
        return kNoDataText;
    std::string detail = Format(kCountFormat, dravik_dictionary_count(eventData));
    void* key = nullptr;
    void* value = nullptr;
    // The walk starts at cursor 0 and hands each returned cursor back until it gets -1. Key and
    // value come out as addresses of slots that hold references, hence the extra dereference. The
    // temporary UTF-8 strings live until Format has returned.
    for (int32_t cursor = dravik_dictionary_next(eventData, 0, &key, &value); cursor != -1;
         cursor = dravik_dictionary_next(eventData, cursor, &key, &value))
        detail += Format(kPairFormat, Utf8(*static_cast<DravikObject**>(key)).c_str(), Utf8(*static_cast<DravikObject**>(value)).c_str());
    return detail;
}

void OnValidationFailed(DravikString* message)
{
    dravik_raise_exception(dravik_get_exception_argument(nullptr, dravik_string_to_utf8(message).c_str()));
}

// ---- tables ----

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
const DravikFieldDefinition kFields[] = {
    {"s_DebugMode", "System.Boolean", offsetof(AnalyticsEventStatics, s_DebugMode), kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kMethods[] = {
    {"get_debugMode", "System.Boolean", "", kPublicStatic | kDravikMethodSpecialName, DravikThunkFor<&AnalyticsEventDebugMode>},
    {"Custom", "VorlaEngine.Analytics.AnalyticsResult", "System.String,System.Collections.Generic.IDictionary`2<System.String,System.Object>",
     kPublicStatic, DravikThunkFor<&AnalyticsEventCustom>},
    {"OnValidationFailed", "System.Void", "System.String", kPublicStatic, DravikThunkFor<&OnValidationFailed>},
};
// Sealed and abstract together make what C# calls a static class. There are no instance fields, so
// the instance size is the bare object header, and the last entry sizes the static data.
const DravikClassDefinition kClasses[] = {
    {kAnalyticsNamespace, "AnalyticsEvent", nullptr, kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract, sizeof(DravikObject),
     kFields, kMethods, {}, {}, nullptr, sizeof(AnalyticsEventStatics)},
};
} // namespace

bool AnalyticsEventDebugMode()
{
    return Statics().s_DebugMode;
}

int32_t AnalyticsEventCustom(DravikString* eventName, DravikObject* eventData)
{
    // The raised exception leaves the function here, so an event without a name is neither sent
    // nor logged.
    if (IsNullOrEmpty(eventName))
        OnValidationFailed(dravik_string_new(kEmptyNameMessage));
    // Without data, Analytics.CustomEvent takes the name-only path.
    const int32_t result = int32_t(VorlaAnalyticsScripts::AnalyticsCustomEvent(eventName, eventData));
    // Read once after sending, so the detail text and the choice to log a success agree.
    const bool debugMode = AnalyticsEventDebugMode();
    const std::string detail = debugMode ? Detail(eventData) : std::string();
    const std::string name = dravik_string_to_utf8(eventName);
    const char* resultName = ResultName(result);
    const std::string resultText = resultName != nullptr ? resultName : std::to_string(result);
    using namespace VorlaEngineScripts;
    // Success is logged only in debug mode, while refusals are logged in both modes.
    // TooManyParameters (3) and Reserved (6) are errors; the rest, codes without a name included,
    // are warnings. Outside debug mode the detail is empty, so code 5 ends the line with just
    // HourlyLimitReached.
    switch (result)
    {
        case 0:
            if (debugMode)
                DebugLogText(kScriptLogLog, Format(kSentFormat, name.c_str(), resultText.c_str(), detail.c_str()).c_str());
            break;
        case 3:
        case 6:
            DebugLogText(kScriptLogError, Format(kFailedFormat, name.c_str(), resultText.c_str(), detail.c_str()).c_str());
            break;
        default:
            DebugLogText(kScriptLogWarning, Format(kNotSentFormat, name.c_str(), resultText.c_str(), detail.c_str()).c_str());
            break;
    }
    return result;
}

// The span points at a static table, so it stays valid for the whole run.
std::span<const DravikClassDefinition> GetAnalyticsEventScriptClasses()
{
    return kClasses;
}
} // namespace AnalyticsScripts
