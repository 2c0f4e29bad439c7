#pragma once
// A script subscriber of AnalyticsSessionInfo.sessionStateChanged that keeps
// every change it is told of, for tests of the session notification's road
// from native code.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Analytics/AnalyticsScriptClasses.h"

#include <cstdint>
#include <vector>

namespace AnalyticsTests
{
struct SessionChange
{
    int32_t state;
    int64_t sessionId;
    int64_t elapsed;
    bool changed;
};

inline std::vector<SessionChange>& SessionChanges()
{
    static std::vector<SessionChange> changes;
    return changes;
}

// Set, the recorder raises "session change refused" after keeping the change.
inline bool gSessionChangeFails = false;

inline void RecordSessionChange(int32_t state, int64_t sessionId, int64_t elapsed, bool changed)
{
    SessionChanges().push_back({state, sessionId, elapsed, changed});
    if (gSessionChangeFails)
        dravik_raise_exception(dravik_get_exception_invalid_operation("session change refused"));
}

inline const DravikMethodDefinition kSessionRecorderMethods[] = {
    {"Record", "System.Void", "VorlaEngine.Analytics.AnalyticsSessionState,System.Int64,System.Int64,System.Boolean",
     kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&RecordSessionChange>},
};
inline const DravikClassDefinition kSessionRecorderClasses[] = {
    {"AnalyticsTests", "SessionRecorder", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kSessionRecorderMethods},
};
constexpr const char* kSessionRecorderAssembly = "AnalyticsSessionTests.dll";

// Registers the analytics classes and the recorder's image (once); list
// kSessionRecorderAssembly in the script manager beside the connect module.
inline void RegisterSessionRecorder()
{
    RegisterAnalyticsScriptClasses();
    static const bool added = dravik_image_add_classes(dravik_image_register(kSessionRecorderAssembly), kSessionRecorderClasses);
    (void)added;
}

inline DravikClass* SessionInfoClass()
{
    return dravik_class_from_name(dravik_image_loaded(VorlaAnalyticsScripts::kVorlaConnectModuleAssembly), "VorlaEngine.Analytics",
                                  "AnalyticsSessionInfo");
}

// Subscribes the recorder through the event's add accessor, as a script
// does, with an empty change list; false unsubscribes it and keeps the list.
inline void SubscribeSessionRecorder(bool add = true)
{
    if (add)
        SessionChanges().clear();
    DravikClass* recorder = dravik_class_from_name(dravik_image_loaded(kSessionRecorderAssembly), "AnalyticsTests", "SessionRecorder");
    DravikClass* handlerClass = dravik_class_from_name(dravik_image_loaded(VorlaAnalyticsScripts::kVorlaConnectModuleAssembly),
                                                       "VorlaEngine.Analytics", "AnalyticsSessionInfo/SessionStateChanged");
    DravikObject* handler = dravik_delegate_new(handlerClass, nullptr, dravik_class_get_method_from_name(recorder, "Record", 4));
    void* arguments[] = {handler};
    dravik_runtime_invoke(dravik_class_get_method_from_name(SessionInfoClass(), add ? "add_sessionStateChanged" : "remove_sessionStateChanged", 1),
                          nullptr, arguments, nullptr);
}
} // namespace AnalyticsTests
