#pragma once
// The base of every event the cloud services send. An event becomes one line
// of compact JSON: an envelope carrying its type, with the event's own members
// beside the type (version 0) or nested under "msg" (any other version).

#include "Runtime/Core/String.h"

#include <cstdint>

class JSONWrite;

namespace VorlaEngine
{
namespace CloudWebService
{
// Bits of an event's flags; they are stored with the event in the archive.
enum CloudEventFlags : uint32_t
{
    kCloudEventFlagsNone = 0,
    // The event's container closes right after it is added, is archived and
    // handed to the dispatcher at once.
    kCloudEventFlagsHighPriority = 1 << 0,
    // The open container is written to disk as soon as the event is added and
    // stays open.
    kCloudEventFlagsCacheImmediately = 1 << 1,
};

class CloudServiceEvent
{
public:
    CloudServiceEvent(const char* name, CloudEventFlags flags);
    virtual ~CloudServiceEvent();

    // The envelope; prefix may be null. The output holds no spaces or newlines.
    void ToJsonString(core::string& out, uint32_t version, const char* prefix);
    // The event's own members, into the writer's current object. Overrides
    // call this first so "ts" leads, and bring the envelope form back into
    // view with `using CloudServiceEvent::ToJsonString;`.
    virtual void ToJsonString(JSONWrite& writer);

    const core::string& GetName() const { return m_Name; }
    CloudEventFlags GetFlags() const { return m_Flags; }
    // Milliseconds since 1970 (UTC); 0 until the sender sets it.
    uint64_t GetTimestamp() const { return m_Timestamp; }
    void SetTimestamp(uint64_t timestamp) { m_Timestamp = timestamp; }

    // Written as a member, it becomes an object that the event fills.
    struct MsgValue
    {
        explicit MsgValue(CloudServiceEvent* event) : m_Event(event) {}
        void Transfer(JSONWrite& writer) { m_Event->ToJsonString(writer); }
        CloudServiceEvent* m_Event;
    };

protected:
    core::string m_Name;
    CloudEventFlags m_Flags;
    uint64_t m_Timestamp = 0;
};
} // namespace CloudWebService
} // namespace VorlaEngine
