#pragma once
// Script side of logging: Debug and its one Logger, the handler that calls
// the native log, stack-trace texts, the unhandled-exception hook and the
// console writer. Any attached thread may log.

#include "Scripts/Engine/EngineScriptClasses.h"

namespace VorlaEngineScripts
{
// VorlaEngine.LogType
enum ScriptLogType : int32_t
{
    kScriptLogError = 0,
    kScriptLogAssert = 1,
    kScriptLogWarning = 2,
    kScriptLogLog = 3,
    kScriptLogException = 4,
};

struct LoggerScript
{
    DravikObject header;
    DravikObject* logHandler;   // an ILogHandler
    bool logEnabled;
    int32_t filterLogType;
    static constexpr const char* kScriptClassName = "VorlaEngine.Logger";
};
static_assert(offsetof(LoggerScript, logHandler) == 16);
static_assert(offsetof(LoggerScript, logEnabled) == 24);
static_assert(offsetof(LoggerScript, filterLogType) == 28);

struct DebugLogHandlerScript
{
    DravikObject header;
    static constexpr const char* kScriptClassName = "VorlaEngine.DebugLogHandler";
};

// Debug's operations; the context may be null.
LoggerScript* GetDebugLogger();
void DebugLog(int32_t logType, DravikObject* message, ObjectScript* context = nullptr);
void DebugLogException(DravikObject* exception, ObjectScript* context = nullptr);
// A message of plain text, for the script layer's own diagnostics.
void DebugLogText(int32_t logType, const char* message, ObjectScript* context = nullptr);

// StackTraceUtility's texts.
DravikString* PostprocessStacktrace(DravikString* stackTrace, bool strip);
void SetProjectFolder(DravikString* folder);
// Lets the log reuse this utility's texts for a call chain it has seen.
void InstallNativeStackTraceUtility();

std::span<const DravikClassDefinition> GetLoggingScriptClasses();
} // namespace VorlaEngineScripts
