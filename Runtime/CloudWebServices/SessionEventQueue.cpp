#include "Runtime/CloudWebServices/SessionEventQueue.h"

#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace VorlaEngine
{
namespace CloudWebService
{
namespace
{
constexpr size_t kBlockReserve = 512;

// "(%u)" at the start of the line: the flags and where the JSON begins.
bool ReadFlagsPrefix(const core::string& line, uint32_t& flags, size_t& jsonStart)
{
    if (line.empty() || line[0] != '(')
        return false;
    const size_t close = line.find(")");
    if (close == core::string::npos)
        return false;
    size_t i = 1;
    // sscanf's %u: optional white space and sign before the digits.
    while (i < close && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r')))
        ++i;
    const bool negative = i < close && line[i] == '-';
    if (i < close && (line[i] == '+' || line[i] == '-'))
        ++i;
    if (i >= close || line[i] < '0' || line[i] > '9')
        return false;
    uint32_t value = 0;
    for (; i < close && line[i] >= '0' && line[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(line[i] - '0');
    flags = negative ? 0u - value : value;
    jsonStart = close + 1;
    return true;
}
} // namespace

SessionEventQueue::SessionEventQueue()
    : m_Events(kMemCloudService)
    , m_Line(kMemCloudService)
{
}

SessionEventQueue::~SessionEventQueue()
{
    PurgeQueue();
}

void SessionEventQueue::InternalAddEvent(CloudEventInfo* event)
{
    if (event == nullptr)
        return;
    event->Retain();
    m_Events.push_back(event);
}

void SessionEventQueue::PurgeQueue()
{
    for (CloudEventInfo* event : m_Events)
        event->Release();
    m_Events.clear();
}

void SessionEventQueue::PurgeItems(size_t count)
{
    const size_t n = std::min(count, m_Events.size());
    for (size_t i = 0; i < n; ++i)
        m_Events[i]->Release();
    m_Events.erase(m_Events.begin(), m_Events.begin() + n);
}

bool SessionEventQueue::SaveToFile(FileAccessor& file) const
{
    if (m_Events.empty())
        return false;
    core::string records(kMemCloudService);
    records.reserve(kBlockReserve);
    for (const CloudEventInfo* event : m_Events)
    {
        const uint32_t flags = event->GetFlags();
        if (flags != 0)
        {
            char prefix[16];
            const int length = snprintf(prefix, sizeof(prefix), "(%u)", flags);
            records.append(prefix, static_cast<size_t>(length));
        }
        records.append(event->GetJson());
        records.append(1, '\n');
    }
    uint64_t written = 0;
    return file.Write(records.size(), records.data(), &written) && written == records.size();
}

bool SessionEventQueue::RestoreFromFile(FileAccessor& file, char* buffer, size_t length)
{
    if (buffer == nullptr || length == 0)
        return false;
    PurgeQueue();
    m_Line.clear();
    uint64_t remaining = file.Size();
    if (remaining == 0)
        return false;
    for (;;)
    {
        const uint64_t want = std::min<uint64_t>(length, remaining);
        uint64_t read = 0;
        file.Read(want, buffer, &read);
        if (read == 0)
        {
            m_Line.clear();
            return false;
        }
        ExtractEventData(buffer, static_cast<size_t>(read));
        remaining -= std::min(read, remaining);
        if (remaining == 0)
        {
            // A last record without its newline is cut off: never parsed.
            m_Line.clear();
            return true;
        }
    }
}

void SessionEventQueue::ExtractEventData(const char* bytes, size_t count)
{
    size_t start = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (bytes[i] != '\n')
            continue;
        m_Line.append(bytes + start, i - start);
        ParseEventData(m_Line);
        m_Line.clear();
        start = i + 1;
    }
    if (start < count)
        m_Line.append(bytes + start, count - start);
}

void SessionEventQueue::ParseEventData(const core::string& line)
{
    if (line.empty())
        return;
    uint32_t flags = 0;
    size_t jsonStart = 0;
    CloudEventInfo* event = nullptr;
    if (ReadFlagsPrefix(line, flags, jsonStart))
        event = CloudEventInfo::Create(core::string(line.c_str() + jsonStart, line.size() - jsonStart, kMemCloudService),
                                       static_cast<CloudEventFlags>(flags), kCloudEventKindDefault);
    else
        event = CloudEventInfo::Create(line, kCloudEventFlagsNone, kCloudEventKindDefault);
    // The new record's own reference becomes the queue's.
    m_Events.push_back(event);
}

size_t SessionEventQueue::GetEventsAsJsonData(size_t count, core::string& out, size_t& skipped) const
{
    skipped = 0;
    const size_t n = std::min(count, m_Events.size());
    size_t placed = 0;
    core::string text(kMemCloudService);
    text.reserve(kBlockReserve);
    for (size_t i = 0; i < n; ++i)
    {
        const core::string& json = m_Events[i]->GetJson();
        if (!DoBasicJsonValidation(json))
        {
            ++skipped;
            continue;
        }
        text.append(json);
        text.append(1, '\n');
        ++placed;
    }
    if (placed != 0)
        out = text;
    return placed;
}

size_t SessionEventQueue::GetEventsAsJsonArray(size_t count, core::string& out, size_t& skipped) const
{
    skipped = 0;
    const size_t n = std::min(count, m_Events.size());
    size_t placed = 0;
    core::string text(kMemCloudService);
    text.reserve(kBlockReserve);
    text.append(1, '[');
    for (size_t i = 0; i < n; ++i)
    {
        const core::string& json = m_Events[i]->GetJson();
        if (!DoBasicJsonValidation(json))
        {
            ++skipped;
            continue;
        }
        if (placed != 0)
            text.append(1, ',');
        text.append(json);
        ++placed;
    }
    text.append(1, ']');
    if (placed != 0)
        out = text;
    return placed;
}

bool SessionEventQueue::DoBasicJsonValidation(const core::string& json)
{
    return !json.empty() && json[0] == '{' && json[json.size() - 1] == '}';
}
} // namespace CloudWebService
} // namespace VorlaEngine
