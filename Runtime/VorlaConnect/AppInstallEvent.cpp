#include "Runtime/VorlaConnect/AppInstallEvent.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VorlaConnect/CoreEventMembers.h"

namespace VorlaEngine
{
namespace Connect
{
    AppInstallEvent::AppInstallEvent()
        : AppInstallEvent("appInstall")
    {
    }

    AppInstallEvent::AppInstallEvent(const char* name)
        : CloudServiceEvent(name, CloudWebService::kCloudEventFlagsHighPriority)
        , m_EngineVersion(kMemCloudService)
        , m_ApplicationVersion(kMemCloudService)
    {
    }

    void AppInstallEvent::ToJsonString(JSONWrite& writer)
    {
        CloudServiceEvent::ToJsonString(writer);
        CoreEventMembers::WriteIfNotEmpty(writer, m_EngineVersion, "vorla_ver");
        CoreEventMembers::WriteIfNotEmpty(writer, m_ApplicationVersion, "app_ver");
    }
}
}
