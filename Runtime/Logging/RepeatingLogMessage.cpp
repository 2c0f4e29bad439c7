/*
 * Passes a message to DebugStringToFile only when its record was not yet in the set, and forgets
 * all records on ClearRepeatingLogMessageState.
 */
#include "Runtime/Logging/RepeatingLogMessage.h"

#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#include <set>

namespace
{
typedef std::set<RepeatingLogMessage, std::less<RepeatingLogMessage>, stl_allocator<RepeatingLogMessage, kMemUtilityId>> RepeatingLogMessageSet;

RuntimeStatic<RepeatingLogMessageSet> gRepeatingLogMessages("LogMessages", nullptr, kMemUtility, 16, kRuntimeStaticCreateOnInitialize, 0);
}

void LogRepeatingStringWithFlags(const core::string& message, uint32_t flags, int32_t instanceID)
{
    if (RepeatingLogMessageSet* set = gRepeatingLogMessages.GetPtr())
    {
        // The set keeps the record after the caller's string is gone, so it needs a text of its
        // own.
        RepeatingLogMessage record{core::string(message, kMemUtility), flags, instanceID};
        // The insert reports false for a duplicate.
        if (!set->insert(std::move(record)).second)
            return;
    }
    DebugStringToFile(message.c_str(), 0, "", 0, flags, instanceID);
}

void ClearRepeatingLogMessageState()
{
    if (RepeatingLogMessageSet* set = gRepeatingLogMessages.GetPtr())
        set->clear();
}
