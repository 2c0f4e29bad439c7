#pragma once
// The request for the remote configuration: a POST of the session
// information as {"common": ...} to the configuration endpoint, whose
// response body replaces the service's "config" file. No conditional header
// goes with it: the stored entity tag is only remembered. Main thread.

#include "Runtime/CloudWebServices/WebRequestRestHeaderMap.h"
#include "Runtime/Core/String.h"

class CloudServiceHandler;

namespace VorlaEngine
{
namespace Connect
{
    class ConnectConfig;
    struct ConnectSessionInfo;

    struct ConfigRequest
    {
        // The service's data file the response goes to.
        static const char kFileName[];
        // The member of the body that holds the session information.
        static const char kSessionKey[];

        // urlOverride is the connect settings' test configuration URL; when
        // it is empty the configuration's endpoint is used as it is.
        void Prepare(const core::string& urlOverride, const ConnectConfig& config, ConnectSessionInfo& info);
        // Hands the download to the handler, which reports to its listener
        // when it is over; false when the handler refuses it.
        bool Send(CloudServiceHandler& handler) const;

        core::string url;
        WebRequestRestHeaderMap headers;
        core::string body;
    };
}
}
