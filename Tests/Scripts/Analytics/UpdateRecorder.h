#pragma once
// A script subscriber of RemoteSettings.Updated that counts the updates it
// is told of and keeps the thread of the last (or fails on request), for tests of the remote
// settings' announcement on its road from native code.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Analytics/AnalyticsScriptClasses.h"

#include <thread>

namespace AnalyticsTests
{
inline int gUpdates = 0;
inline std::thread::id gUpdateThread;
// Set, the recorder raises "update refused" after counting.
inline bool gUpdateFails = false;

inline void RecordUpdate()
{
    ++gUpdates;
    gUpdateThread = std::this_thread::get_id();
    if (gUpdateFails)
        dravik_raise_exception(dravik_get_exception_invalid_operation("update refused"));
}

inline const DravikMethodDefinition kUpdateRecorderMethods[] = {
    {"Record", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&RecordUpdate>},
};
inline const DravikClassDefinition kUpdateRecorderClasses[] = {
    {"AnalyticsTests", "UpdateRecorder", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kUpdateRecorderMethods},
};
constexpr const char* kUpdateRecorderAssembly = "RemoteSettingsTests.dll";

// Registers the analytics classes and the recorder's image (once); list
// kUpdateRecorderAssembly in the script manager beside the connect module.
inline void RegisterUpdateRecorder()
{
    RegisterAnalyticsScriptClasses();
    static const bool added = dravik_image_add_classes(dravik_image_register(kUpdateRecorderAssembly), kUpdateRecorderClasses);
    (void)added;
}

// Subscribes the recorder through the event's add accessor, as a script
// does; false unsubscribes it.
inline void SubscribeUpdateRecorder(bool add = true)
{
    DravikClass* recorder = dravik_class_from_name(dravik_image_loaded(kUpdateRecorderAssembly), "AnalyticsTests", "UpdateRecorder");
    DravikImage* connect = dravik_image_loaded(VorlaAnalyticsScripts::kVorlaConnectModuleAssembly);
    DravikClass* handlerClass = dravik_class_from_name(connect, "VorlaEngine", "RemoteSettings/UpdatedEventHandler");
    DravikObject* handler = dravik_delegate_new(handlerClass, nullptr, dravik_class_get_method_from_name(recorder, "Record", 0));
    void* arguments[] = {handler};
    DravikClass* settings = dravik_class_from_name(connect, "VorlaEngine", "RemoteSettings");
    dravik_runtime_invoke(dravik_class_get_method_from_name(settings, add ? "add_Updated" : "remove_Updated", 1), nullptr, arguments,
                          nullptr);
}
} // namespace AnalyticsTests
