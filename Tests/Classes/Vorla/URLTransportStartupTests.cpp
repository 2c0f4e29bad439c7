// The shell's start-up installs its synchronous load: afterwards an http URL
// given to the platform's synchronous send goes out over the URL connection.
#include "Classes/ProcessEntry.h"
#include "Platform/Foundation/URLConnection.h"
#include "Tests/Classes/Vorla/RecordingServer.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
void LoadAfterTheEntryPreparation(const std::string& url)
{
    VorlaInitTrampoline();
    const foundation::URLResult result = foundation::SendSynchronousRequest({url});
    std::fprintf(stderr, "status %d data %s error %d\n", result.response ? result.response->statusCode : -1,
                 result.data ? std::string(result.data->begin(), result.data->end()).c_str() : "none",
                 result.error ? result.error->code : 0);
    std::exit(0);
}

TEST(URLTransportStartupDeathTest, TheEntryPreparationSendsHTTPOverTheURLConnection)
{
    RecordingServer server(MakeTestFolder("url-transport"));
    ASSERT_FALSE(server.port.empty());
    EXPECT_EXIT(LoadAfterTheEntryPreparation(server.URL("/report?id=7")), ::testing::ExitedWithCode(0),
                "status 200 data hello error 0\n");
    const std::vector<RecordingServer::Request> requests = server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("GET", requests[0].method);
    EXPECT_EQ("/report?id=7", requests[0].target);
}
} // namespace
