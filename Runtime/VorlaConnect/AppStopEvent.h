#pragma once
// The client stopped. Only "ts".

#include "Runtime/CloudWebServices/CloudServiceEvent.h"

namespace VorlaEngine
{
namespace Connect
{
    class AppStopEvent : public CloudWebService::CloudServiceEvent
    {
    public:
        AppStopEvent();
    };
}
}
