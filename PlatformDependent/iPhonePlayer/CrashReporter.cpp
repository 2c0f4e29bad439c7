#include "PlatformDependent/iPhonePlayer/CrashReporter.h"

#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/URLConnection.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <typeinfo>

CrashReportMetadata gUProtoVorlaData;
std::terminate_handler gsCrashReporterUEHandler = nullptr;

namespace
{
    CrashReportSources g_Sources;

    // Nothing here locks it: a report collector would, while submitting.
    Mutex gCrashBeingSubmitted;

    RegisterRuntimeInitializeAndCleanup s_CrashReporterCallbacks(&RegisterCallbacks, &UnregisterCallbacks);

    void ReplaceText(char*& slot, const char* text)
    {
        std::free(slot);
        slot = text != nullptr ? strdup(text) : nullptr;
    }

    const char* Ask(const char* (*source)())
    {
        return source != nullptr ? source() : nullptr;
    }

    void OnPlayerSessionStateChangedEvent()
    {
        OnPlayerSessionStateChanged(0, g_Sources.getPlayerSessionId != nullptr ? g_Sources.getPlayerSessionId() : 0, 0);
    }

    core::string CallStackSymbols()
    {
        void* frames[64];
        int count = backtrace(frames, 64);
        char** symbols = backtrace_symbols(frames, count);
        core::string text;
        for (int i = 0; symbols != nullptr && i < count; ++i)
        {
            if (i > 0)
                text += "\n";
            text += symbols[i];
        }
        std::free(symbols);
        return text;
    }

    core::string DemangledName(const std::type_info* type)
    {
        if (type == nullptr)
            return core::string("unknown");
        int status = 0;
        char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        core::string result(status == 0 && name != nullptr ? name : type->name());
        std::free(name);
        return result;
    }
}

void SetCrashReportSources(const CrashReportSources& sources)
{
    g_Sources = sources;
}

core::string FormatUncaughtException(const char* name, const char* reason, const char* callStack)
{
    return Format("Uncaught exception: %s: %s\n%s", name != nullptr ? name : "", reason != nullptr ? reason : "",
        callStack != nullptr ? callStack : "");
}

void InitCrashHandling()
{
    gsCrashReporterUEHandler = std::get_terminate();
    std::set_terminate(&UncaughtExceptionHandler);
}

void UncaughtExceptionHandler()
{
    core::string name("unknown");
    core::string reason;
    if (std::exception_ptr current = std::current_exception())
    {
        name = DemangledName(abi::__cxa_current_exception_type());
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& error)
        {
            reason = error.what();
        }
        catch (...)
        {
        }
    }
    // The system log of this platform is stderr.
    core::string line = FormatUncaughtException(name.c_str(), reason.c_str(), CallStackSymbols().c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (gsCrashReporterUEHandler != nullptr && gsCrashReporterUEHandler != &UncaughtExceptionHandler)
        gsCrashReporterUEHandler();
    std::abort();
}

void CrashedCheckBelowForHintsWhy()
{
    __builtin_trap();
}

void StoreCrashReportManagedExceptionDetails(const char* first, const char* second, const char* third)
{
    gUProtoVorlaData.managedExceptionDetailsPresent = true;
    ReplaceText(gUProtoVorlaData.managedExceptionTexts[0], first);
    ReplaceText(gUProtoVorlaData.managedExceptionTexts[1], second);
    ReplaceText(gUProtoVorlaData.managedExceptionTexts[2], third);
}

void ScriptingFatalException(const char* first, const char* second, const char* third)
{
    if (!Thread::CurrentThreadIsMainThread())
        return;
    StoreCrashReportManagedExceptionDetails(first, second, third);
    CrashedCheckBelowForHintsWhy();
}

void RegisterCallbacks(void*)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.graphicsCapsFinalized.RegisterOnce(&OnGraphicsCapsChanged);
    callbacks.playerSessionStateChanged.RegisterOnce(&OnPlayerSessionStateChangedEvent);
}

void UnregisterCallbacks(void*)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.graphicsCapsFinalized.Unregister(&OnGraphicsCapsChanged);
    callbacks.playerSessionStateChanged.Unregister(&OnPlayerSessionStateChangedEvent);
}

void OnGraphicsCapsChanged()
{
    ReplaceText(gUProtoVorlaData.graphicsRendererDescription, Ask(g_Sources.getGraphicsRendererString));
}

void OnPlayerSessionStateChanged(uint32_t, uint64_t sessionId, uint64_t)
{
    ReplaceText(gUProtoVorlaData.applicationBuildId, Ask(g_Sources.getApplicationBuildGUID));
    gUProtoVorlaData.playerSessionId = sessionId;
    ReplaceText(gUProtoVorlaData.cloudUserId, Ask(g_Sources.getCloudUserId));
    const char* device = g_Sources.getDeviceUniqueIdentifier != nullptr ? g_Sources.getDeviceUniqueIdentifier()
                                                                        : VorlaDeviceUniqueIdentifier();
    ReplaceText(gUProtoVorlaData.deviceUniqueIdentifier, device);
}

void customSendAsynchronousRequest(const foundation::URLRequest& request, foundation::OperationQueue& queue,
                                   URLCompletionHandler completionHandler)
{
    queue.AddOperation([request, completionHandler]() {
        foundation::URLResult result = foundation::SendSynchronousRequest(request);
        if (completionHandler)
            completionHandler(result.response ? &*result.response : nullptr, result.data ? &*result.data : nullptr,
                              result.error ? &*result.error : nullptr);
    });
}
