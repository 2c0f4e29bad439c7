#include "Runtime/VorlaConnect/AppStopEvent.h"

namespace VorlaEngine
{
namespace Connect
{
    AppStopEvent::AppStopEvent()
        : CloudServiceEvent("appStop", CloudWebService::kCloudEventFlagsHighPriority)
    {
    }
}
}
