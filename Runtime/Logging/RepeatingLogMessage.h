#pragma once
// Logs a message once per (text, flags, instance ID) until the set is
// cleared; the clean-up after each scene load clears it. Main thread.

#include "Runtime/Core/String.h"

#include <cstdint>

struct RepeatingLogMessage
{
    core::string message;
    uint32_t mode;
    int32_t instanceID;

    // By instance ID, then flags, then text.
    bool operator<(const RepeatingLogMessage& o) const
    {
        if (instanceID != o.instanceID)
            return instanceID < o.instanceID;
        if (mode != o.mode)
            return mode < o.mode;
        return message.compare(o.message) < 0;
    }
};

// Before the set exists (ordered start-up) and after its clean-up every call logs.
void LogRepeatingStringWithFlags(const core::string& message, uint32_t flags, int32_t instanceID = 0);
void ClearRepeatingLogMessageState();
