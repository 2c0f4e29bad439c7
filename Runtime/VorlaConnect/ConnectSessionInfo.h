#pragma once
// Who is talking to the cloud service: application, user, session and
// platform. Its compact JSON text heads every session container and is the
// "common" object of the configuration request. Optional members are written
// only when they carry something (texts not empty, switches true). Main thread.

#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>

class JSONWrite;

namespace VorlaEngine
{
namespace Connect
{
    struct ConnectSessionInfo
    {
        DECLARE_SERIALIZE(ConnectSessionInfo)

        ConnectSessionInfo();

        // The object alone.
        void ToJsonString(core::string& text);
        // An object whose one member, named key, is this object.
        void ToJsonString(const char* key, core::string& text);

        core::string appId;
        core::string userId;
        uint64_t sessionId;
        core::string platform;
        uint32_t platformId;
        core::string sdkVersion;
        bool debugDevice;
        core::string cloudUserId;
        core::string cloudProjectId;
        core::string organizationId;
        core::string localProjectId;
        core::string buildGuid;
        core::string machineId;
        core::string deviceId;
        core::string hubSessionGuid;
        bool serviceDisabled;
    };
}
}
