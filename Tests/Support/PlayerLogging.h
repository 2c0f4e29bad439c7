#pragma once
// Logging set up as the player runs it: a script trace on plain log lines and
// no log callback, restored when it goes out of scope.
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogPreprocessor.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

class PlayerLogging
{
public:
    PlayerLogging() : m_Previous(GetStackTraceLogType(LogType_Log)), m_Callbacks(GlobalCallbacks::Get().logMessage)
    {
        GlobalCallbacks::Get().logMessage.Clear();
        SetStackTraceLogType(LogType_Log, StackTraceLogType_ScriptOnly);
        RegisterLogPreprocessor(&ExtractStacktrace);
    }
    ~PlayerLogging()
    {
        RegisterLogPreprocessor(nullptr);
        SetStackTraceLogType(LogType_Log, m_Previous);
        GlobalCallbacks::Get().logMessage = m_Callbacks;
    }
    PlayerLogging(const PlayerLogging&) = delete;
    PlayerLogging& operator=(const PlayerLogging&) = delete;

private:
    StackTraceLogType m_Previous;
    decltype(GlobalCallbacks::logMessage) m_Callbacks;
};
