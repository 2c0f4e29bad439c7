#include "Runtime/VorlaConnect/ConfigRequest.h"

#include "Runtime/VorlaConnect/ConnectConfig.h"
#include "Runtime/VorlaConnect/ConnectSessionInfo.h"
#include "Tests/Runtime/VorlaConnect/ConfigReference.h"

#include <gtest/gtest.h>

#include <string>

using namespace VorlaEngine::Connect;

namespace
{
std::string Headers(const ConfigRequest& request)
{
    std::string all;
    for (const HeaderPair& pair : request.headers.GetHeaders())
        all += std::string(pair.first.c_str()) + ": " + pair.second.c_str() + "\n";
    return all;
}
} // namespace

TEST(ConfigRequest, OverrideOrEndpointWithTheSessionAsCommon)
{
    ConnectConfig config;
    ConnectSessionInfo info;
    info.appId = "app";
    info.userId = "user";
    info.sessionId = 42;
    info.platform = "iPhonePlayer";
    info.platformId = 8;
    info.sdkVersion = "u1";

    ConfigRequest request;
    request.Prepare("", config, info);
    EXPECT_STREQ(request.url.c_str(), "https://127.0.0.1");
    EXPECT_EQ(Headers(request), "Accept: */*\nContent-Type: application/json\n");
    EXPECT_EQ(DescribeWithPython(request.body),
              " object 1\n"
              "common object 6\n"
              "common.appid str \"app\"\n"
              "common.userid str \"user\"\n"
              "common.sessionid int 42\n"
              "common.platform str \"iPhonePlayer\"\n"
              "common.platformid int 8\n"
              "common.sdk_ver str \"u1\"\n");

    // The test URL is taken as it is, without a path added; preparing again replaces everything.
    info.deviceId = "d";
    request.Prepare("http://127.0.0.1:8080/config?x=1", config, info);
    EXPECT_STREQ(request.url.c_str(), "http://127.0.0.1:8080/config?x=1");
    EXPECT_EQ(Headers(request), "Accept: */*\nContent-Type: application/json\n");
    EXPECT_NE(std::string(request.body.c_str()).find(R"("deviceid":"d"}})"), std::string::npos);
    EXPECT_STREQ(ConfigRequest::kFileName, "config");
}
