/*
 * Writes the session's identity as JSON, either as the root object or wrapped under a key. Both
 * ToJsonString overloads end in the one Transfer specialisation, so the member names and the rules
 * for leaving members out are the same in both texts.
 */
#include "Runtime/VorlaConnect/ConnectSessionInfo.h"

#include "Modules/JSONSerialize/JSONWrite.h"
#include "Runtime/VorlaConnect/CoreEventMembers.h"

namespace VorlaEngine
{
namespace Connect
{
    // Numbers start at 0 and switches at false, so an object nobody has filled writes just the six
    // members that Transfer never leaves out, "appid" to "sdk_ver".
    ConnectSessionInfo::ConnectSessionInfo()
        : appId(kMemCloudService), userId(kMemCloudService), sessionId(0), platform(kMemCloudService), platformId(0),
          sdkVersion(kMemCloudService), debugDevice(false), cloudUserId(kMemCloudService),
          cloudProjectId(kMemCloudService), organizationId(kMemCloudService), localProjectId(kMemCloudService),
          buildGuid(kMemCloudService), machineId(kMemCloudService), deviceId(kMemCloudService),
          hubSessionGuid(kMemCloudService), serviceDisabled(false)
    {
    }

    // Only ever written: the cloud service reads it, this side never does.
    template<>
    void ConnectSessionInfo::Transfer(JSONWrite& transfer)
    {
        transfer.Transfer(appId, "appid");
        transfer.Transfer(userId, "userid");
        transfer.Transfer(sessionId, "sessionid");
        transfer.Transfer(platform, "platform");
        transfer.Transfer(platformId, "platformid");
        transfer.Transfer(sdkVersion, "sdk_ver");
        CoreEventMembers::WriteIfTrue(transfer, debugDevice, "debug_device");
        CoreEventMembers::WriteIfNotEmpty(transfer, cloudUserId, "clouduserid");
        CoreEventMembers::WriteIfNotEmpty(transfer, cloudProjectId, "cloudprojectid");
        CoreEventMembers::WriteIfNotEmpty(transfer, organizationId, "organizationid");
        CoreEventMembers::WriteIfNotEmpty(transfer, localProjectId, "localprojectid");
        CoreEventMembers::WriteIfNotEmpty(transfer, buildGuid, "build_guid");
        CoreEventMembers::WriteIfNotEmpty(transfer, machineId, "machineid");
        CoreEventMembers::WriteIfNotEmpty(transfer, deviceId, "deviceid");
        CoreEventMembers::WriteIfNotEmpty(transfer, hubSessionGuid, "hub_session_guid");
        CoreEventMembers::WriteIfTrue(transfer, serviceDisabled, "service_disabled");
    }

    void ConnectSessionInfo::ToJsonString(core::string& text)
    {
        JSONWrite writer;
        // Called directly, without a name, so the members land in the root object: {"appid":...}.
        Transfer(writer);
        writer.OutputToString(text);
    }

    void ConnectSessionInfo::ToJsonString(const char* key, core::string& text)
    {
        JSONWrite writer;
        // Going through the writer with a name adds one level: the key "common" gives
        // {"common":{"appid":...}}.
        writer.Transfer(*this, key);
        writer.OutputToString(text);
    }
}
}
