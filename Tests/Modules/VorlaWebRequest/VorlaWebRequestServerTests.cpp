// Whole requests over the network transport and the shell's URL connection
// against a Python server on 127.0.0.1 that records what arrives.
#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VorlaWebRequest/Public/UploadHandler/UploadHandlerRaw.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Runtime/Utilities/VorlaVersion.h"
#include "Tests/Modules/VorlaWebRequest/VorlaWebRequestTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace webrequesttest;

namespace
{
class VorlaWebRequestServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        UseModuleScriptStandIns();
        EnsureRequestServices();
        s_Folder = new std::string(MakeTestFolder("webrequest-server"));
        s_Server = new RecordingServer(*s_Folder);
    }
    static void TearDownTestSuite()
    {
        delete s_Server;
        delete s_Folder;
        ScriptingTests::RestoreStandardMonoManager();
    }

    static std::string* s_Folder;
    static RecordingServer* s_Server;
};
std::string* VorlaWebRequestServerTest::s_Folder = nullptr;
RecordingServer* VorlaWebRequestServerTest::s_Server = nullptr;

// The request made, run to its end on the main thread.
struct Ran
{
    VorlaWebRequest* request;
    DownloadHandlerBuffer* download;
    ~Ran()
    {
        request->Release();
        download->Release();
    }
};

std::unique_ptr<Ran> RunRequest(const std::string& url, uint32_t method, const char* body, const char* uploadType = "")
{
    VorlaWebRequest* request = VorlaWebRequest::Create();
    request->SetUrl(core::string(url.c_str()));
    request->SetMethod(method);
    DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(nullptr);
    request->SetDownloadHandler(download);
    if (body != nullptr)
    {
        UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, body, std::strlen(body));
        upload->SetContentType(core::string(uploadType));
        request->SetUploadHandler(upload);
        upload->Release();
    }
    std::unique_ptr<Ran> ran(new Ran{request, download});
    EXPECT_EQ(kWebErrorOK, request->Begin());
    EXPECT_TRUE(PumpUntil([&] { return request->IsDone(); })) << url;
    return ran;
}
} // namespace

TEST_F(VorlaWebRequestServerTest, StatusesAndRedirectsAsTheServerSeesThem)
{
    ASSERT_NE(0, s_Server->Port());
    struct Seen
    {
        const char* method;
        const char* path;
        const char* body;
    };
    struct Case
    {
        const char* name;
        uint32_t method;
        const char* path;
        const char* body;
        VorlaWebRequest::State state;
        WebError error;
        int64_t status;
        std::vector<Seen> seen;
    };
    const uint32_t kGet = VorlaWebRequest::kMethodGet, kPost = VorlaWebRequest::kMethodPost;
    const char* kRedirected = "/status/200";
    std::vector<Case> cases = {
        {"200", kGet, "/status/200", nullptr, VorlaWebRequest::kStateDone, kWebErrorOK, 200, {{"GET", "/status/200", ""}}},
        {"404", kGet, "/status/404", nullptr, VorlaWebRequest::kStateHttpError, kWebErrorGenericHttpError, 404,
         {{"GET", "/status/404", ""}}},
        {"302", kPost, "/redirect/302?to=/status/200", "payload", VorlaWebRequest::kStateDone, kWebErrorOK, 200,
         {{"POST", "/redirect/302?to=/status/200", "payload"}, {"GET", kRedirected, ""}}},
        {"303", kPost, "/redirect/303?to=/status/200", "payload", VorlaWebRequest::kStateDone, kWebErrorOK, 200,
         {{"POST", "/redirect/303?to=/status/200", "payload"}, {"GET", kRedirected, ""}}},
        {"307", kPost, "/redirect/307?to=/status/200", "payload", VorlaWebRequest::kStateDone, kWebErrorOK, 200,
         {{"POST", "/redirect/307?to=/status/200", "payload"}, {"POST", kRedirected, "payload"}}},
        {"308", kPost, "/redirect/308?to=/status/200", "payload", VorlaWebRequest::kStateDone, kWebErrorOK, 200,
         {{"POST", "/redirect/308?to=/status/200", "payload"}, {"POST", kRedirected, ""}}},
        {"no Location", kPost, "/redirect/302", "payload", VorlaWebRequest::kStateNetworkError, kWebErrorInvalidRedirect, 302,
         {{"POST", "/redirect/302", "payload"}}},
    };
    Case loop{"33 redirects", kGet, "/loop/0", nullptr, VorlaWebRequest::kStateNetworkError, kWebErrorTooManyRedirects, 302, {}};
    for (int i = 0; i < 33; ++i)
        loop.seen.push_back({"GET", nullptr, ""});
    cases.push_back(loop);

    s_Server->TakeRequests();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Ran> ran = RunRequest(s_Server->Url(c.path), c.method, c.body);
        EXPECT_EQ(c.state, ran->request->GetState());
        EXPECT_EQ(c.error, ran->request->GetError());
        EXPECT_EQ(c.status, ran->request->GetResponseCode());
        const std::vector<RecordingServer::Request> seen = s_Server->TakeRequests();
        ASSERT_EQ(c.seen.size(), seen.size());
        for (size_t i = 0; i < seen.size(); ++i)
        {
            SCOPED_TRACE("request " + std::to_string(i));
            EXPECT_EQ(c.seen[i].method, seen[i].method);
            const std::string path = c.seen[i].path != nullptr ? c.seen[i].path : "/loop/" + std::to_string(i);
            EXPECT_EQ(path, seen[i].path);
            EXPECT_EQ(c.seen[i].body, seen[i].body);
            EXPECT_EQ(VORLA_VERSION_TEXT, seen[i].version);
        }
    }
}

TEST_F(VorlaWebRequestServerTest, AnUntypedUploadGoesAsOctetStream)
{
    ASSERT_NE(0, s_Server->Port());
    s_Server->TakeRequests();
    struct Case
    {
        const char* uploadType;
        const char* arrives;
    };
    for (const Case& c : {Case{"", "application/octet-stream"}, Case{"text/plain", "text/plain"}})
    {
        SCOPED_TRACE(c.arrives);
        std::unique_ptr<Ran> ran = RunRequest(s_Server->Url("/status/201"), VorlaWebRequest::kMethodPut, "abc", c.uploadType);
        EXPECT_EQ(VorlaWebRequest::kStateDone, ran->request->GetState());
        EXPECT_EQ(201, ran->request->GetResponseCode());
        EXPECT_EQ("status 201", std::string(reinterpret_cast<const char*>(ran->download->GetBytes()), ran->download->GetLength()));
        const std::vector<RecordingServer::Request> seen = s_Server->TakeRequests();
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ("PUT", seen[0].method);
        EXPECT_EQ("abc", seen[0].body);
        EXPECT_EQ(c.arrives, seen[0].contentType);
        EXPECT_EQ(VORLA_VERSION_TEXT, seen[0].version);
    }
}

TEST_F(VorlaWebRequestServerTest, ASentRequestIsNotSentAgain)
{
    ASSERT_NE(0, s_Server->Port());
    s_Server->TakeRequests();
    std::unique_ptr<Ran> ran = RunRequest(s_Server->Url("/status/200"), VorlaWebRequest::kMethodGet, nullptr);
    EXPECT_EQ(kWebErrorAlreadySent, ran->request->Begin());
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(nullptr, ran->request->BeginWebRequest(&exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("VorlaWebRequest has already been sent; cannot begin sending the request again",
              dravik_string_to_utf8(reinterpret_cast<CorlibException*>(exception)->message));
    EXPECT_EQ(1u, s_Server->TakeRequests().size());
    EXPECT_EQ(nullptr, VorlaWebRequest::GetWebErrorString(kWebErrorOKCached));
    EXPECT_EQ(nullptr, VorlaWebRequest::GetWebErrorString(static_cast<WebError>(39)));
    EXPECT_STREQ("No Internet Connection", VorlaWebRequest::GetWebErrorString(kWebErrorNoInternetConnection));
}

// A location the script side cannot resolve is logged and ends the request
// without a second attempt.
TEST_F(VorlaWebRequestServerTest, AnUnresolvableRedirectIsLoggedAndNotFollowed)
{
    ASSERT_NE(0, s_Server->Port());
    s_Server->TakeRequests();
    LogCapture log;
    std::unique_ptr<Ran> ran = RunRequest(s_Server->Url("/redirect/301?to=raise:nowhere"), VorlaWebRequest::kMethodGet, nullptr);
    EXPECT_EQ(VorlaWebRequest::kStateNetworkError, ran->request->GetState());
    EXPECT_FALSE(IsWebSuccess(ran->request->GetError()));
    EXPECT_EQ(1u, s_Server->TakeRequests().size());
    EXPECT_EQ(1u, log.Count("VorlaWebRequest redirect failed: "));
    EXPECT_TRUE(log.Contains("cannot resolve raise:nowhere")) << log.Text();
}
