#include "Runtime/VorlaConnect/ConnectSessionInfo.h"

#include "Tests/Runtime/VorlaConnect/ConfigReference.h"

#include <gtest/gtest.h>

#include <string>

using VorlaEngine::Connect::ConnectSessionInfo;

namespace
{
void FillRequired(ConnectSessionInfo& info)
{
    info.appId = "local.0123abcd";
    info.userId = "u\"ser";
    info.sessionId = 0x7FFFFFFFFFFFFFFFull;
    info.platform = "iPhonePlayer";
    info.platformId = 8;
    info.sdkVersion = "u2.1.0f1";
}
} // namespace

TEST(ConnectSessionInfo, OptionalMembersOnlyWhenTheyCarrySomething)
{
    ConnectSessionInfo info;
    FillRequired(info);
    core::string text;
    info.ToJsonString("common", text);
    EXPECT_STREQ(text.c_str(), R"({"common":{"appid":"local.0123abcd","userid":"u\"ser","sessionid":9223372036854775807,)"
                               R"("platform":"iPhonePlayer","platformid":8,"sdk_ver":"u2.1.0f1"}})");

    info.debugDevice = true;
    info.cloudUserId = "c";
    info.cloudProjectId = "p";
    info.organizationId = "o";
    info.localProjectId = "l";
    info.buildGuid = "b";
    info.machineId = "m";
    info.deviceId = "d";
    info.hubSessionGuid = "h";
    info.serviceDisabled = true;
    info.ToJsonString("common", text);
    EXPECT_EQ(DescribeWithPython(text),
              " object 1\n"
              "common object 16\n"
              "common.appid str \"local.0123abcd\"\n"
              "common.userid str \"u\\\"ser\"\n"
              "common.sessionid int 9223372036854775807\n"
              "common.platform str \"iPhonePlayer\"\n"
              "common.platformid int 8\n"
              "common.sdk_ver str \"u2.1.0f1\"\n"
              "common.debug_device bool true\n"
              "common.clouduserid str \"c\"\n"
              "common.cloudprojectid str \"p\"\n"
              "common.organizationid str \"o\"\n"
              "common.localprojectid str \"l\"\n"
              "common.build_guid str \"b\"\n"
              "common.machineid str \"m\"\n"
              "common.deviceid str \"d\"\n"
              "common.hub_session_guid str \"h\"\n"
              "common.service_disabled bool true\n");

    // The bare object, as the session header carries it.
    ConnectSessionInfo bare;
    bare.localProjectId = "l";
    bare.ToJsonString(text);
    EXPECT_STREQ(text.c_str(), R"({"appid":"","userid":"","sessionid":0,"platform":"","platformid":0,"sdk_ver":"",)"
                               R"("localprojectid":"l"})");
}
