#include "Scripts/Engine/EngineScriptClasses.h"

#include "Scripts/Engine/ModuleScriptClasses.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"

#include <string>

namespace VorlaEngineScripts
{
namespace
{
// VorlaEngine.StackTraceUtility: the texts of the log's script stack traces.
// The runtime keeps no managed frames, so a trace names the frame it was
// taken from.
DravikString* ExtractStackTrace()
{
    return dravik_string_new("VorlaEngine.StackTraceUtility:ExtractStackTrace ()\n");
}

DravikString* PostprocessStacktrace(DravikString* stackTrace, bool)
{
    return stackTrace != nullptr ? stackTrace : dravik_string_empty();
}

void ExtractStringFromExceptionInternal(DravikObject* exception, DravikString*& message, DravikString*& stackTrace)
{
    if (exception == nullptr)
    {
        message = dravik_string_empty();
        stackTrace = dravik_string_empty();
        return;
    }
    DravikClass* exceptionClass = dravik_class_from_name(dravik_get_corlib(), "System", "Exception");
    if (dravik_object_isinst(exception, exceptionClass) == nullptr)
        dravik_raise_exception(dravik_get_exception_argument("exception", "The object is not an exception"));
    std::string text = dravik_class_get_full_name(dravik_object_get_class(exception));
    const std::string own = dravik_string_to_utf8(dravik_exception_get_message(exception));
    if (!own.empty())
        text += ": " + own;
    message = dravik_string_new(text.c_str());
    DravikString* trace = dravik_exception_get_stack_trace(exception);
    stackTrace = trace != nullptr ? trace : dravik_string_empty();
}

const DravikMethodDefinition kStackTraceUtilityMethods[] = {
    {"ExtractStackTrace", "System.String", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&ExtractStackTrace>},
    {"PostprocessStacktrace", "System.String", "System.String,System.Boolean", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&PostprocessStacktrace>},
    {"ExtractStringFromExceptionInternal", "System.Void", "System.Object,System.String&,System.String&",
     kDravikMethodPrivate | kDravikMethodStatic, DravikThunkFor<&ExtractStringFromExceptionInternal>},
};

// VorlaEngine.ISerializationCallbackReceiver: script classes implement it to
// hear before their fields are saved and after they were loaded.
constexpr uint32_t kInterfaceMethod = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodVirtual | kDravikMethodNewSlot |
                                      kDravikMethodAbstract;
const DravikMethodDefinition kSerializationCallbackReceiverMethods[] = {
    {"OnBeforeSerialize", "System.Void", "", kInterfaceMethod, nullptr},
    {"OnAfterDeserialize", "System.Void", "", kInterfaceMethod, nullptr},
};

// Incomplete: later work adds the rest of the engine's script classes here
// or as groups of their own.
const DravikClassDefinition kEngineScriptClasses[] = {
    {"VorlaEngine", "StackTraceUtility", nullptr, kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract, sizeof(DravikObject),
     {}, kStackTraceUtilityMethods},
    {"VorlaEngine", "VorlaException", "System.Exception", kDravikClassPublic | kDravikClassSerializable, sizeof(VorlaExceptionScript)},
    {"VorlaEngine", "ISerializationCallbackReceiver", nullptr, kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract, 0, {},
     kSerializationCallbackReceiverMethods},
};
} // namespace
} // namespace VorlaEngineScripts

void RegisterEngineScriptClasses()
{
    static const bool registered = [] {
        using namespace VorlaEngineScripts;
        dravik_image_register("VorlaEngine.dll");
        DravikImage* core = dravik_image_register("VorlaEngine.CoreModule.dll");
        bool added = dravik_image_add_classes(core, kEngineScriptClasses);
        for (std::span<const DravikClassDefinition> group : {GetObjectScriptClasses(), GetGameObjectScriptClasses(), GetCoroutineScriptClasses(),
                                                             GetAttributeScriptClasses(), GetEventScriptClasses(),
                                                             GetMathScriptClasses(), GetGeometryScriptClasses(), GetVorlaStringScriptClasses()})
            added = dravik_image_add_classes(core, group) && added;
        return added;
    }();
    (void)registered;
    RegisterModuleScriptClasses();
}
