/*
 * Turns the session information into a download in two steps: Prepare fills the address, headers
 * and body, then Send hands those same members to the handler, so Prepare must come first.
 */
#include "Runtime/VorlaConnect/ConfigRequest.h"

#include "Runtime/CloudWebServices/CloudServiceHandler.h"
#include "Runtime/VorlaConnect/ConnectConfig.h"
#include "Runtime/VorlaConnect/ConnectSessionInfo.h"

namespace VorlaEngine
{
namespace Connect
{
    const char ConfigRequest::kFileName[] = "config";
    const char ConfigRequest::kSessionKey[] = "common";

    void ConfigRequest::Prepare(const core::string& urlOverride, const ConnectConfig& config, ConnectSessionInfo& info)
    {
        // The override replaces the whole endpoint; nothing is appended to either address.
        url = !urlOverride.empty() ? urlOverride : config.GetValues().configEndPoint;
        headers.SetUnvalidated("Accept", "*/*", true);
        headers.SetUnvalidated("Content-Type", "application/json", true);
        info.ToJsonString(kSessionKey, body);
    }

    bool ConfigRequest::Send(CloudServiceHandler& handler) const
    {
        return handler.SaveFileFromServer(kFileName, url, &headers, body);
    }
}
}
