#include "Runtime/VorlaConnect/AppStartEvent.h"

namespace VorlaEngine
{
namespace Connect
{
    AppStartEvent::AppStartEvent()
        : CloudServiceEvent("appStart", CloudWebService::kCloudEventFlagsHighPriority)
    {
    }
}
}
