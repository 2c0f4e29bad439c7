#pragma once

#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/VorlaConnect/VorlaConnectClient.h"

#include <string>
#include <vector>

namespace AnalyticsTestSupport
{
// A connect client that keeps, as the envelope text, every event the
// analytics service hands over, and sends nothing.
class RecordingClient : public VorlaEngine::Connect::VorlaConnectClient
{
public:
    using VorlaConnectClient::QueueEvent;
    bool QueueEvent(VorlaEngine::CloudWebService::CloudEventInfo& event, bool) override
    {
        queued.push_back(event.GetJson().c_str());
        event.Release();
        return true;
    }
    std::vector<std::string> queued;
};
}
