#include "PlatformDependent/iPhonePlayer/CrashReporter.h"

#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/URLConnection.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <typeinfo>
#include <unistd.h>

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

    // Crash time: the heap may be what broke, so everything below formats
    // into fixed buffers and reaches stderr through write(2).
    enum
    {
        kNameBufferSize = 256,
        kLineBufferSize = 1024,
        kMaxFrames = 64,
    };

    void WriteAll(const char* text, size_t length)
    {
        while (length > 0)
        {
            const ssize_t written = write(STDERR_FILENO, text, length);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            text += written;
            length -= static_cast<size_t>(written);
        }
    }

    // Appends "<length><identifier>" at mangled; false when it is not one.
    bool AppendSourceName(const char*& mangled, char* out, size_t size, size_t& used)
    {
        size_t length = 0;
        while (*mangled >= '0' && *mangled <= '9')
            length = length * 10 + static_cast<size_t>(*mangled++ - '0');
        if (length == 0 || std::strlen(mangled) < length)
            return false;
        for (size_t i = 0; i < length && used + 1 < size; ++i)
            out[used++] = mangled[i];
        mangled += length;
        out[used] = '\0';
        return true;
    }
} // namespace

void UncaughtExceptionTypeName(const std::type_info* type, char* out, size_t size)
{
    const char* mangled = type != nullptr ? type->name() : "unknown";
    size_t used = 0;
    out[0] = '\0';
    const char* p = mangled;
    const bool nested = *p == 'N';
    if (nested)
        ++p;
    bool first = true;
    if (p[0] == 'S' && p[1] == 't')
    {
        used = static_cast<size_t>(std::snprintf(out, size, "std"));
        used = used < size ? used : size - 1;
        p += 2;
        first = false;
    }
    do
    {
        if (!first && used + 2 < size)
        {
            out[used++] = ':';
            out[used++] = ':';
        }
        first = false;
        if (!AppendSourceName(p, out, size, used))
            break;
    } while (nested && *p != 'E' && *p != '\0');
    if (*p != (nested ? 'E' : '\0'))
        std::snprintf(out, size, "%s", mangled);
}

void SetCrashReportSources(const CrashReportSources& sources)
{
    g_Sources = sources;
}

size_t FormatUncaughtException(char* buffer, size_t size, const char* name, const char* reason)
{
    const int length = std::snprintf(buffer, size, "Uncaught exception: %s: %s\n", name != nullptr ? name : "",
                                     reason != nullptr ? reason : "");
    if (length < 0 || size == 0)
        return 0;
    if (static_cast<size_t>(length) < size)
        return static_cast<size_t>(length);
    // Cut short: the line still ends before the stack.
    buffer[size - 2] = '\n';
    return size - 1;
}

void InitCrashHandling()
{
    // The first backtrace loads the unwinder; that must not happen at crash time.
    void* frame = nullptr;
    backtrace(&frame, 1);
    gsCrashReporterUEHandler = std::get_terminate();
    std::set_terminate(&UncaughtExceptionHandler);
}

void UncaughtExceptionHandler()
{
    static char s_Name[kNameBufferSize];
    static char s_Line[kLineBufferSize];
    static void* s_Frames[kMaxFrames];
    const char* reason = "";
    std::snprintf(s_Name, sizeof(s_Name), "unknown");
    if (const std::type_info* type = abi::__cxa_current_exception_type())
    {
        UncaughtExceptionTypeName(type, s_Name, sizeof(s_Name));
        // The exception is the one being handled: rethrowing it allocates nothing.
        try
        {
            throw;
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
    WriteAll(s_Line, FormatUncaughtException(s_Line, sizeof(s_Line), s_Name, reason));
    backtrace_symbols_fd(s_Frames, backtrace(s_Frames, kMaxFrames), STDERR_FILENO);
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
    callbacks.playerSessionStateChanged.RegisterOnce(&OnPlayerSessionStateChanged);
}

void UnregisterCallbacks(void*)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.graphicsCapsFinalized.Unregister(&OnGraphicsCapsChanged);
    callbacks.playerSessionStateChanged.Unregister(&OnPlayerSessionStateChanged);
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
