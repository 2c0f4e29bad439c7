#include "Runtime/CloudWebServices/WebRequestRestClient.h"

#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Runtime/CloudWebServices/RestDownloader.h"
#include "Runtime/CloudWebServices/WebRequestDownloadHandler.h"
#include "Runtime/CloudWebServices/WebRequestUploadHandler.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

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
        GetVorlaWebRequestManager().Cleanup();
        // Waits for the requests' last jobs.
        DestroyBackgroundJobQueue();
        FileSystem::Shutdown();
    }

    // Waits on the request's state, with a limit no loaded machine reaches.
    static bool WaitUntilDone(WebRequestRestClient& client)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!client.IsDone())
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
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
