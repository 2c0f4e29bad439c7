#pragma once
// The application started with a new player session. Only "ts".

#include "Runtime/CloudWebServices/CloudServiceEvent.h"

namespace VorlaEngine
{
namespace Connect
{
    class AppStartEvent : public CloudWebService::CloudServiceEvent
    {
    public:
        AppStartEvent();
    };
}
}
