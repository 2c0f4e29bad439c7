/*
 * Holds copies of an event's text and URL and frees itself through an atomic reference count.
 */
#include "Runtime/CloudWebServices/CloudEventInfo.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicOps.h"

namespace VorlaEngine
{
namespace CloudWebService
{
// Passing pointer and length builds both strings on the cloud-service label, whatever label the
// arguments use.
CloudEventInfo::CloudEventInfo(const core::string& json, CloudEventFlags flags, uint32_t kind, const core::string& url)
    : m_Json(json.c_str(), json.size(), kMemCloudService), m_URL(url.c_str(), url.size(), kMemCloudService), m_Flags(flags), m_Kind(kind)
{
}

CloudEventInfo* CloudEventInfo::Create(const core::string& json, CloudEventFlags flags, uint32_t kind, const core::string& url)
{
    return VORLA_NEW(CloudEventInfo, kMemCloudService)(json, flags, kind, url);
}

void CloudEventInfo::Retain()
{
    // The caller must already hold a reference; a record that reached 0 cannot be revived.
    AtomicAdd(&m_RefCount, 1u);
}

void CloudEventInfo::Release()
{
    // The subtraction yields the new count, so exactly one releasing thread sees 0 and deletes.
    if (AtomicSub(&m_RefCount, 1u) == 0)
    {
        CloudEventInfo* self = this;
        VORLA_DELETE(self, kMemCloudService);
    }
}

uint32_t CloudEventInfo::GetRefCount() const
{
    return AtomicLoad(&m_RefCount);
}
} // namespace CloudWebService
} // namespace VorlaEngine
