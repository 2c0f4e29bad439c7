#pragma once
// One queued event: its envelope text on its way through the session event
// manager, the archive and the dispatcher. Shared between the queueing thread
// and the job thread only through the reference count; the contents do not
// change after queueing, except the manager, which is set before the job runs.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/CloudWebServices/CloudServiceEvent.h"
#include "Runtime/Core/String.h"

#include <cstdint>

namespace VorlaEngine
{
namespace CloudWebService
{
class SessionEventManager;

// How events group into containers and how the dispatcher sends them.
enum CloudEventKind : uint32_t
{
    // No group key: the configuration's default dispatch format.
    kCloudEventKindDefault = 0,
    kCloudEventKindDefaultAlt = 1,
    // Group key "2": sent as JSON lines blocks.
    kCloudEventKindLines = 2,
    // A container of its own, sent alone to the record's URL.
    kCloudEventKindOwnURL = 3,
};

class CloudEventInfo
{
public:
    // The reference count starts at 1; the record lives on the cloud-service label.
    static CloudEventInfo* Create(const core::string& json, CloudEventFlags flags, uint32_t kind = kCloudEventKindDefault,
                                  const core::string& url = core::string());

    void Retain();
    // At 0 the record is destroyed and freed.
    void Release();

    const core::string& GetJson() const { return m_Json; }
    const core::string& GetURL() const { return m_URL; }
    CloudEventFlags GetFlags() const { return m_Flags; }
    uint32_t GetKind() const { return m_Kind; }
    SessionEventManager* GetManager() const { return m_Manager; }
    void SetManager(SessionEventManager* manager) { m_Manager = manager; }
    uint32_t GetRefCount() const;

private:
    CloudEventInfo(const core::string& json, CloudEventFlags flags, uint32_t kind, const core::string& url);
    ~CloudEventInfo() = default;
    friend void ::vorla_delete<CloudEventInfo>(CloudEventInfo* ptr, MemLabelId label);
    CloudEventInfo(const CloudEventInfo&) = delete;
    CloudEventInfo& operator=(const CloudEventInfo&) = delete;

    core::string m_Json;
    core::string m_URL;
    CloudEventFlags m_Flags;
    SessionEventManager* m_Manager = nullptr;
    uint32_t m_Kind;
    uint32_t m_RefCount = 1;
};
} // namespace CloudWebService
} // namespace VorlaEngine
