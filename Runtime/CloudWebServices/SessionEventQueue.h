#pragma once
// The events of one session container, oldest first; the queue holds one
// reference on each. Archived as one record per event: "(flags)json\n", or
// "json\n" when the flags are 0.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstddef>

class FileAccessor;

namespace VorlaEngine
{
namespace CloudWebService
{
class CloudEventInfo;

class SessionEventQueue
{
public:
    SessionEventQueue();
    ~SessionEventQueue();
    SessionEventQueue(const SessionEventQueue&) = delete;
    SessionEventQueue& operator=(const SessionEventQueue&) = delete;

    // Takes a reference on the event.
    void InternalAddEvent(CloudEventInfo* event);
    // Releases every event.
    void PurgeQueue();
    // Releases the first min(count, size) events.
    void PurgeItems(size_t count);

    // Replaces the file's content with the records; false when the queue is
    // empty or a write fails.
    bool SaveToFile(FileAccessor& file) const;
    // Reads the records through the buffer, a piece at a time. A last record
    // without its newline is dropped.
    bool RestoreFromFile(FileAccessor& file, char* buffer, size_t length);
    // Splits bytes into lines; the part after the last newline waits for the next call.
    void ExtractEventData(const char* bytes, size_t count);
    void ParseEventData(const core::string& line);

    // The first min(count, size) events: valid ones placed, invalid ones counted
    // in skipped. Return the number placed; out is left alone when none is.
    size_t GetEventsAsJsonData(size_t count, core::string& out, size_t& skipped) const;
    size_t GetEventsAsJsonArray(size_t count, core::string& out, size_t& skipped) const;
    static bool DoBasicJsonValidation(const core::string& json);

    size_t size() const { return m_Events.size(); }
    bool empty() const { return m_Events.empty(); }
    CloudEventInfo* operator[](size_t index) const { return m_Events[index]; }

private:
    dynamic_array<CloudEventInfo*> m_Events;
    core::string m_Line;
};
} // namespace CloudWebService
} // namespace VorlaEngine
