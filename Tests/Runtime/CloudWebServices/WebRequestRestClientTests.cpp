#include "Runtime/CloudWebServices/WebRequestRestClient.h"

#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Runtime/CloudWebServices/RestDownloader.h"
#include "Runtime/CloudWebServices/RestFileDownloader.h"
#include "Runtime/CloudWebServices/WebRequestDownloadHandler.h"
#include "Runtime/CloudWebServices/WebRequestUploadHandler.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/Utilities/VorlaVersion.h"
#include "Tests/Modules/VorlaWebRequest/CannedHttpServer.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/WaitUntil.h"
#include "Tests/Support/WebRequestTeardown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
struct BodyDownloader : RestDownloader, IRestDownloaderListener
{
    BodyDownloader() : RestDownloader(this) {}
    size_t OnReceiveData(const void* data, size_t length) override
    {
        body.append(static_cast<const char*>(data), length);
        return length;
    }
    void OnRestDownloaderDone(RestDownloader*) override { ++calls; }
    std::string body;
    std::atomic<int> calls{0};
};

// Takes connections into its backlog and never answers them.
struct SilentServer
{
    SilentServer()
    {
        socketFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(socketFd, 8);
        getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~SilentServer() { close(socketFd); }
    std::string URL() const { return "http://127.0.0.1:" + std::to_string(port) + "/slow"; }
    int socketFd;
    int port = 0;
};

bool HasEnded(const VorlaWebRequest& request)
{
    return request.GetState() >= VorlaWebRequest::kStateDone;
}

class WebRequestRestClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileSystem::Start();
        CreateBackgroundJobQueue();
        GetVorlaWebRequestManager().Initialize();
        m_Folder = MakeTestFolder("restclient");
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override
    {
        EXPECT_TRUE(EndWebRequestsForTest());
        DestroyBackgroundJobQueue();
        FileSystem::Shutdown();
    }

    // Waits on the request's state, with a limit no loaded machine reaches.
    static bool WaitUntilDone(WebRequestRestClient& client)
    {
        return WaitFor([&] { return client.IsDone(); });
    }

    std::string FileUrl(const std::string& name, const std::string& content)
    {
        std::ofstream(m_Folder + "/" + name, std::ios::binary) << content;
        return "file://" + m_Folder + "/" + name;
    }

    std::string m_Folder;
};
} // namespace

TEST_F(WebRequestRestClientTest, OnlyContentTypeSpelledSoTypesTheBodyAndEmptyDataSendsNone)
{
    WebRequestRestClient client;
    BodyDownloader downloader;
    client.SetDownloader(downloader);
    client.SetUrl(core::string(FileUrl("post.txt", "x").c_str()));
    const unsigned char body[] = {1, 2, 3, 4};

    client.SetRequestHeader("content-type", "text/lower");
    EXPECT_TRUE(client.GetContentType().empty());
    client.SetData(body, 0);
    client.PerformPost();
    ASSERT_NE(client.GetRequest(), nullptr);
    EXPECT_EQ(client.GetUploadHandler(), nullptr);
    EXPECT_EQ(client.GetRequest()->GetUploadHandler(), nullptr);
    EXPECT_EQ(client.GetRequest()->GetMethod(), 1);
    ASSERT_TRUE(WaitUntilDone(client));
    ASSERT_NE(client.GetRequest()->GetRequestHeaders().Get("Content-Type"), nullptr);
    EXPECT_STREQ(client.GetRequest()->GetRequestHeaders().Get("Content-Type")->c_str(), "text/lower");
    // The file transport refuses anything but GET.
    EXPECT_EQ(client.GetRequest()->GetError(), kWebErrorInvalidMethod);
    EXPECT_EQ(downloader.calls.load(), 1);
    EXPECT_TRUE(downloader.IsAborted());

    client.SetRequestHeader("Content-Type", "text/exact");
    client.SetData(body, sizeof(body));
    client.PerformPost();
    ASSERT_NE(client.GetUploadHandler(), nullptr);
    EXPECT_STREQ(client.GetUploadHandler()->GetContentType().c_str(), "text/exact");
    ASSERT_EQ(client.GetUploadHandler()->GetLength(), sizeof(body));
    EXPECT_EQ(std::memcmp(client.GetUploadHandler()->GetBytes(), body, sizeof(body)), 0);
    EXPECT_EQ(client.GetRequest()->GetUploadHandler(), client.GetUploadHandler());
    ASSERT_TRUE(WaitUntilDone(client));
    EXPECT_EQ(client.GetEditableHeaders().GetHeaders().size(), 1u);
}

TEST_F(WebRequestRestClientTest, GetsAFileIntoTheDownloaderAndReadsEachRequestsOwnStatus)
{
    WebRequestRestClient client;
    BodyDownloader downloader;
    client.SetDownloader(downloader);
    EXPECT_FALSE(client.IsDone());
    EXPECT_EQ(client.GetResponseStatus(), 0);

    client.SetUrl(core::string(FileUrl("config.json", "{\"a\":1}").c_str()));
    client.PerformGet();
    ASSERT_TRUE(WaitUntilDone(client));
    EXPECT_EQ(client.GetRequest()->GetMethod(), 0);
    EXPECT_EQ(downloader.body, "{\"a\":1}");
    EXPECT_FALSE(downloader.IsAborted());
    EXPECT_EQ(downloader.calls.load(), 1);
    EXPECT_EQ(client.GetResponseStatus(), 200);
    EXPECT_FLOAT_EQ(client.GetDownloadHandler()->GetProgress(), 1.0f);

    // Dropping the finished request reports nothing more to the downloader.
    client.SetUrl(core::string(("file://" + m_Folder + "/missing.json").c_str()));
    client.Cleanup();
    EXPECT_EQ(downloader.calls.load(), 1);
    EXPECT_FALSE(downloader.IsAborted());
    client.PerformGet();
    ASSERT_TRUE(WaitUntilDone(client));
    EXPECT_EQ(client.GetResponseStatus(), 404);
    EXPECT_EQ(client.GetRequest()->GetState(), VorlaWebRequest::kStateHttpError);
    EXPECT_TRUE(downloader.IsAborted());
    EXPECT_EQ(downloader.calls.load(), 2);

    client.Abort();
    EXPECT_EQ(client.GetRequest(), nullptr);
    EXPECT_EQ(client.GetDownloadHandler(), nullptr);
    EXPECT_FALSE(client.IsDone());
    EXPECT_TRUE(client.GetResponseHeaders().GetHeaders().empty());
}

namespace
{
std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

TEST_F(WebRequestRestClientTest, PostsItsHeadersAndBodyAndReadsTheAnswer)
{
    CannedHttpServer server("HTTP/1.1 201 Created\r\nETAG: \"v7\"\r\nContent-Length: 2\r\n\r\nok");
    WebRequestRestClient client;
    BodyDownloader downloader;
    client.SetDownloader(downloader);
    client.SetUrl(core::string(server.URL("/v1/events").c_str()));
    client.SetRequestHeader("Content-Type", "application/json");
    client.SetRequestHeader("X-Session", "42");
    const std::string body = "{\"type\":\"start\"}";
    client.SetData(reinterpret_cast<const unsigned char*>(body.data()), body.size());
    client.PerformPost();
    ASSERT_TRUE(WaitUntilDone(client));

    EXPECT_EQ(client.GetRequest()->GetError(), kWebErrorOK);
    EXPECT_EQ(client.GetResponseStatus(), 201);
    ASSERT_NE(client.GetResponseHeader("ETag"), nullptr);
    EXPECT_STREQ(client.GetResponseHeader("ETag")->c_str(), "\"v7\"");
    EXPECT_EQ(downloader.body, "ok");
    EXPECT_EQ(downloader.calls.load(), 1);
    EXPECT_FALSE(downloader.IsAborted());

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string head = Lower(requests[0].substr(0, requests[0].find("\r\n\r\n")));
    EXPECT_EQ(head.rfind("post /v1/events ", 0), 0u) << head;
    EXPECT_NE(head.find("\r\ncontent-type: application/json"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nx-session: 42"), std::string::npos) << head;
    EXPECT_NE(head.find(std::string("\r\nx-vorla-version: ") + VORLA_VERSION_TEXT), std::string::npos) << head;
    EXPECT_EQ(requests[0].substr(requests[0].find("\r\n\r\n") + 4), body);
}

TEST_F(WebRequestRestClientTest, ALowerCaseContentTypeGoesOutAsWrittenAndAnEmptyPostHasNoBody)
{
    CannedHttpServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope");
    WebRequestRestClient client;
    BodyDownloader downloader;
    client.SetDownloader(downloader);
    client.SetUrl(core::string(server.URL("/config").c_str()));
    client.SetRequestHeader("content-type", "text/lower");
    const std::string body = "abc";
    client.SetData(reinterpret_cast<const unsigned char*>(body.data()), body.size());
    client.PerformPost();
    ASSERT_TRUE(WaitUntilDone(client));
    ASSERT_NE(client.GetUploadHandler(), nullptr);
    EXPECT_TRUE(client.GetUploadHandler()->GetContentType().empty());
    EXPECT_EQ(client.GetResponseStatus(), 404);
    EXPECT_EQ(client.GetRequest()->GetState(), VorlaWebRequest::kStateHttpError);
    EXPECT_TRUE(downloader.IsAborted());

    client.SetData(reinterpret_cast<const unsigned char*>(body.data()), 0);
    client.PerformPost();
    ASSERT_TRUE(WaitUntilDone(client));
    EXPECT_EQ(client.GetUploadHandler(), nullptr);

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string first = Lower(requests[0]);
    EXPECT_NE(first.find("\r\ncontent-type: text/lower\r\n"), std::string::npos) << first;
    EXPECT_EQ(first.find("octet-stream"), std::string::npos) << first;
    EXPECT_EQ(requests[0].substr(requests[0].find("\r\n\r\n") + 4), body);
    EXPECT_EQ(requests[1].rfind("POST /config ", 0), 0u) << requests[1];
    EXPECT_EQ(requests[1].substr(requests[1].find("\r\n\r\n") + 4), "");
}

TEST_F(WebRequestRestClientTest, ResponseHeadersBelongToTheLatestRequestOnly)
{
    CannedHttpServer tagged("HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: 0\r\n\r\n");
    CannedHttpServer plain("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    WebRequestRestClient client;
    client.SetUrl(core::string(tagged.URL("/file").c_str()));
    client.PerformGet();
    ASSERT_TRUE(WaitUntilDone(client));
    ASSERT_NE(client.GetResponseHeader("ETag"), nullptr);
    EXPECT_STREQ(client.GetResponseHeader("ETag")->c_str(), "\"v1\"");

    client.SetUrl(core::string(plain.URL("/file").c_str()));
    client.PerformGet();
    ASSERT_TRUE(WaitUntilDone(client));
    EXPECT_EQ(client.GetResponseStatus(), 200);
    EXPECT_EQ(client.GetResponseHeader("ETag"), nullptr);
}

TEST_F(WebRequestRestClientTest, AbortingARunningRequestTellsTheDownloaderOnce)
{
    SilentServer server;

    // The bare request: its abort reaches the handler at once and again from
    // the request's last step.
    {
        BodyDownloader downloader;
        VorlaWebRequest* request = VorlaWebRequest::Create();
        WebRequestDownloadHandler* handler = WebRequestDownloadHandler::Create(downloader);
        request->SetUrl(core::string(server.URL().c_str()));
        request->SetDownloadHandler(handler);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        request->Abort();
        ASSERT_TRUE(WaitFor([&] { return HasEnded(*request); }));
        EXPECT_EQ(request->GetError(), kWebErrorAborted);
        EXPECT_EQ(downloader.calls.load(), 1);
        EXPECT_TRUE(downloader.IsAborted());
        handler->Detach();
        request->Release();
        handler->Release();
    }

    // Through the client: aborted while running, then released.
    BodyDownloader downloader;
    WebRequestRestClient client;
    client.SetDownloader(downloader);
    client.SetUrl(core::string(server.URL().c_str()));
    client.PerformGet();
    VorlaWebRequest* request = client.GetRequest();
    ASSERT_NE(request, nullptr);
    request->Retain();
    EXPECT_FALSE(client.IsDone());
    client.Abort();
    EXPECT_EQ(client.GetRequest(), nullptr);
    EXPECT_EQ(client.GetDownloadHandler(), nullptr);
    EXPECT_EQ(client.GetResponseStatus(), 0);
    ASSERT_TRUE(WaitFor([&] { return HasEnded(*request); }));
    EXPECT_EQ(request->GetError(), kWebErrorAborted);
    EXPECT_EQ(downloader.calls.load(), 1);
    EXPECT_TRUE(downloader.IsAborted());
    request->Release();
}

TEST_F(WebRequestRestClientTest, AFileThatCannotBeOpenedStillLetsTheRequestComplete)
{
    const std::string target = m_Folder + "/saved/config.json";
    RestFileDownloader downloader;
    ASSERT_TRUE(downloader.Initialize(target.c_str()));
    // The prepared file turns into a folder before the body arrives.
    ASSERT_EQ(unlink(target.c_str()), 0);
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);

    WebRequestRestClient client;
    client.SetDownloader(downloader);
    client.SetUrl(core::string(FileUrl("source.json", "{\"a\":1}").c_str()));
    client.PerformGet();
    ASSERT_TRUE(WaitUntilDone(client));
    EXPECT_EQ(client.GetRequest()->GetState(), VorlaWebRequest::kStateDone);
    EXPECT_EQ(client.GetRequest()->GetError(), kWebErrorOK);
    EXPECT_EQ(client.GetResponseStatus(), 200);
    EXPECT_EQ(client.GetDownloadHandler()->GetLength(), 7u);
    EXPECT_TRUE(downloader.IsDone());
    EXPECT_FALSE(downloader.IsAborted());
    EXPECT_EQ(downloader.GetBytesWritten(), 0u);
}

namespace
{
// Reads the client back as soon as its downloader is told the end, on the
// request's thread, as the cloud dispatcher does.
struct ReadingBackDownloader : RestDownloader, IRestDownloaderListener
{
    explicit ReadingBackDownloader(WebRequestRestClient& owner) : RestDownloader(this), client(owner) {}
    void OnRestDownloaderDone(RestDownloader*) override
    {
        status = client.GetResponseStatus();
        const core::string* tag = client.GetResponseHeader("ETag");
        etag = tag != nullptr ? tag->c_str() : "(none)";
        calls.fetch_add(1);
    }
    WebRequestRestClient& client;
    int status = 0;
    std::string etag;
    std::atomic<int> calls{0};
};
} // namespace

TEST_F(WebRequestRestClientTest, AnOwnerToldByItsDownloaderReadsTheStatusAndHeadersAtOnce)
{
    CannedHttpServer server("HTTP/1.1 200 OK\r\nETAG: \"v9\"\r\nContent-Length: 2\r\n\r\nok");
    WebRequestRestClient client;
    ReadingBackDownloader downloader(client);
    client.SetDownloader(downloader);
    client.SetUrl(core::string(server.URL("/file").c_str()));
    client.PerformGet();
    ASSERT_TRUE(WaitFor([&] { return downloader.calls.load() == 1; }));
    EXPECT_EQ(downloader.status, 200);
    EXPECT_EQ(downloader.etag, "\"v9\"");
    ASSERT_TRUE(WaitUntilDone(client));
    EXPECT_STREQ(client.GetResponseHeader("ETag")->c_str(), "\"v9\"");
}
