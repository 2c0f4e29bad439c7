#include "Runtime/VorlaConnect/ConnectSessionInfo.h"

#include "Modules/JSONSerialize/JSONWrite.h"

namespace VorlaEngine
{
namespace Connect
{
    namespace
    {
        void TransferIfNotEmpty(JSONWrite& transfer, core::string& text, const char* name)
        {
            if (!text.empty())
                transfer.Transfer(text, name);
        }

        void TransferIfTrue(JSONWrite& transfer, bool& flag, const char* name)
        {
            if (flag)
                transfer.Transfer(flag, name);
        }
    }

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
        TransferIfTrue(transfer, debugDevice, "debug_device");
        TransferIfNotEmpty(transfer, cloudUserId, "clouduserid");
        TransferIfNotEmpty(transfer, cloudProjectId, "cloudprojectid");
        TransferIfNotEmpty(transfer, organizationId, "organizationid");
        TransferIfNotEmpty(transfer, localProjectId, "localprojectid");
        TransferIfNotEmpty(transfer, buildGuid, "build_guid");
        TransferIfNotEmpty(transfer, machineId, "machineid");
        TransferIfNotEmpty(transfer, deviceId, "deviceid");
        TransferIfNotEmpty(transfer, hubSessionGuid, "hub_session_guid");
        TransferIfTrue(transfer, serviceDisabled, "service_disabled");
    }

    void ConnectSessionInfo::ToJsonString(core::string& text)
    {
        JSONWrite writer;
        Transfer(writer);
        writer.OutputToString(text);
    }

    void ConnectSessionInfo::ToJsonString(const char* key, core::string& text)
    {
        JSONWrite writer;
        writer.Transfer(*this, key);
        writer.OutputToString(text);
    }
}
}
