#pragma once
// Preparation for crash reports: an uncaught-exception hook that logs the
// exception before handing it to the hook that was there before, and the
// record of facts a crash report would carry, kept current by engine events.

#include "Runtime/Core/String.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <typeinfo>
#include <functional>
#include <vector>

namespace foundation
{
class OperationQueue;
struct URLError;
struct URLRequest;
struct URLResponse;
}

// The record a crash-report collector would read. Texts are owned copies.
struct CrashReportMetadata
{
    char* applicationBuildId = nullptr;
    char* deviceUniqueIdentifier = nullptr;
    char* cloudUserId = nullptr;
    uint64_t playerSessionId = 0;
    bool managedExceptionDetailsPresent = false;
    char* managedExceptionTexts[3] = {nullptr, nullptr, nullptr};
    char* graphicsRendererDescription = nullptr;
};
extern CrashReportMetadata gUProtoVorlaData;

// Where the record's facts come from; the services and graphics install
// theirs. Null members answer nothing (the device identifier: the shell's).
struct CrashReportSources
{
    const char* (*getGraphicsRendererString)() = nullptr;
    const char* (*getApplicationBuildGUID)() = nullptr;
    const char* (*getCloudUserId)() = nullptr;
    const char* (*getDeviceUniqueIdentifier)() = nullptr;
};
void SetCrashReportSources(const CrashReportSources& sources);

// The hook that was installed before the shell's own (may be null).
extern std::terminate_handler gsCrashReporterUEHandler;

// Saves the current terminate hook and installs UncaughtExceptionHandler.
void InitCrashHandling();
// Logs the uncaught exception, then calls the saved hook (or aborts).
void UncaughtExceptionHandler();
// Logs the exception and its call stack to stderr without allocating:
// "Uncaught exception: <name>: <reason>\n" then one line per frame.
// The first line into the caller's buffer, cut short (still ending in a line
// break) when it does not fit; the result is its length.
size_t FormatUncaughtException(char* buffer, size_t size, const char* name, const char* reason);
// The readable name of a class type ("std::runtime_error"), into the buffer;
// names it cannot read are shown as the compiler spells them.
void UncaughtExceptionTypeName(const std::type_info* type, char* out, size_t size);

// Stops the process at once; its name is what a crash report shows on top.
[[noreturn]] void CrashedCheckBelowForHintsWhy();
void StoreCrashReportManagedExceptionDetails(const char* first, const char* second, const char* third);
// The fatal-script-exception binding: on the main thread stores the texts and
// stops the process; on any other thread does nothing.
void ScriptingFatalException(const char* first, const char* second, const char* third);

void RegisterCallbacks(void* userData);
void UnregisterCallbacks(void* userData);
void OnGraphicsCapsChanged();
// The session event's handler: (state, session identifier, elapsed milliseconds).
void OnPlayerSessionStateChanged(uint32_t state, uint64_t sessionId, uint64_t other);

// Null arguments are the platform's nil: no response, no data, no error.
typedef std::function<void(const foundation::URLResponse*, const std::vector<uint8_t>*, const foundation::URLError*)>
    URLCompletionHandler;
// Adds one operation to the queue that sends the request synchronously and
// then calls the handler with its answer, on the queue's thread.
void customSendAsynchronousRequest(const foundation::URLRequest& request, foundation::OperationQueue& queue,
                                   URLCompletionHandler completionHandler);
