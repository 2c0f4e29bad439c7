#include "Runtime/CloudWebServices/RestClient.h"
#include "Runtime/CloudWebServices/RestDownloader.h"
#include "Runtime/CloudWebServices/WebRequestDownloadHandler.h"
#include "Runtime/CloudWebServices/WebRequestRestHeaderMap.h"
#include "Runtime/CloudWebServices/WebRequestUploadHandler.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace
{
struct RecordingListener : IRestDownloaderListener
{
    void OnRestDownloaderDone(RestDownloader* downloader) override
    {
        done.push_back(downloader);
        aborted.push_back(downloader->IsAborted());
    }
    std::vector<RestDownloader*> done;
    std::vector<bool> aborted;
};

struct RecordingDownloader : RestDownloader
{
    using RestDownloader::RestDownloader;
    // Its own answer is ignored by the handler.
    size_t OnReceiveData(const void* data, size_t length) override
    {
        body.append(static_cast<const char*>(data), length);
        return 0;
    }
    void OnReceiveContentLength(size_t length) override { announced = length; }
    std::string body;
    size_t announced = 0;
};

// The base client's own behaviour over two plain maps.
struct MapClient : RestClient<WebRequestRestHeaderMap>
{
    void Cleanup() override {}
    void PerformGet() override {}
    void PerformPost() override {}
    bool IsDone() const override { return false; }
    void Abort() override {}
    void Begin() override {}
    int GetResponseStatus() override { return 0; }
    WebRequestRestHeaderMap& GetEditableHeaders() override { return editable; }
    WebRequestRestHeaderMap& GetResponseHeaders() override { return response; }
    WebRequestRestHeaderMap editable;
    WebRequestRestHeaderMap response;
};

struct DownloadHandlerHolder
{
    explicit DownloadHandlerHolder(RestDownloader& downloader) : handler(WebRequestDownloadHandler::Create(downloader)) {}
    ~DownloadHandlerHolder() { handler->Release(); }
    WebRequestDownloadHandler* handler;
};
} // namespace

TEST(WebRequestUploadHandler, TransmitsTheCopiedBodyInPiecesThenZero)
{
    std::vector<uint8_t> body(250);
    std::iota(body.begin(), body.end(), uint8_t(7));
    WebRequestUploadHandler* upload = WebRequestUploadHandler::Create(body.data(), body.size());
    const std::vector<uint8_t> original = body;
    body.assign(body.size(), 0);

    std::vector<uint8_t> sent;
    uint8_t piece[100];
    std::vector<size_t> answers;
    for (int i = 0; i < 4; ++i)
    {
        answers.push_back(upload->TransmitBytes(piece, 1, 100));
        sent.insert(sent.end(), piece, piece + (answers.back() <= 100 ? answers.back() : 0));
    }
    EXPECT_EQ(answers, (std::vector<size_t>{100, 100, 50, 0}));
    EXPECT_EQ(sent, original);
    EXPECT_EQ(upload->GetProgress(), 1.0f);
    EXPECT_EQ(upload->GetBytesSent(), 250u);

    upload->Reset();
    EXPECT_EQ(upload->GetNumBytesLeft(), 250u);
    EXPECT_EQ(upload->TransmitBytes(piece, 4, 10), 40u);
    EXPECT_FLOAT_EQ(upload->GetProgress(), 40.0f / 250.0f);
    upload->Release();

    WebRequestUploadHandler* empty = WebRequestUploadHandler::Create(nullptr, 0);
    EXPECT_EQ(empty->TransmitBytes(piece, 1, 100), UploadHandler::SIGNAL_ABORT);
    EXPECT_EQ(empty->GetProgress(), 1.0f);
    empty->Release();
}

TEST(WebRequestDownloadHandler, ForwardsToTheDownloaderAndReportsProgress)
{
    RecordingListener listener;
    RecordingDownloader downloader(&listener);
    DownloadHandlerHolder holder(downloader);
    WebRequestDownloadHandler* handler = holder.handler;

    EXPECT_EQ(handler->GetProgress(), 0.5f);
    EXPECT_EQ(handler->OnReceiveData("abc", 3), 3u);
    EXPECT_EQ(handler->GetProgress(), 0.5f);
    handler->OnReceiveContentLength(12);
    EXPECT_EQ(downloader.announced, 12u);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.25f);
    handler->OnReceiveData("defghi", 6);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.75f);
    EXPECT_EQ(handler->GetBytes(), nullptr);
    EXPECT_EQ(handler->GetLength(), 9u);
    EXPECT_EQ(handler->GetMemorySize(), 9u);
    EXPECT_EQ(downloader.body, "abcdefghi");

    handler->OnCompleteContent();
    EXPECT_TRUE(handler->IsDone());
    EXPECT_EQ(handler->GetProgress(), 1.0f);
    ASSERT_EQ(listener.done.size(), 1u);
    EXPECT_EQ(listener.done[0], &downloader);
    EXPECT_FALSE(listener.aborted[0]);
    EXPECT_TRUE(downloader.IsDone());
    EXPECT_FALSE(downloader.IsAborted());
}

TEST(WebRequestDownloadHandler, ADetachedHandlerNeverReachesItsDownloader)
{
    RecordingListener listener;
    RecordingDownloader downloader(&listener);
    DownloadHandlerHolder holder(downloader);
    holder.handler->Detach();
    EXPECT_TRUE(holder.handler->IsDetached());
    EXPECT_EQ(holder.handler->OnReceiveData("abc", 3), 0u);
    holder.handler->OnReceiveContentLength(3);
    holder.handler->OnCompleteContent();
    holder.handler->OnAbort();
    EXPECT_TRUE(downloader.body.empty());
    EXPECT_EQ(downloader.announced, 0u);
    EXPECT_TRUE(listener.done.empty());
    EXPECT_FALSE(holder.handler->IsDone());
}

TEST(WebRequestDownloadHandler, TellsTheDownloaderTheEndOnceAndNothingAfterIt)
{
    enum End
    {
        kComplete,
        kAbort
    };
    struct Case
    {
        std::vector<End> calls;
        bool aborted;
    };
    const Case cases[] = {
        {{kAbort, kAbort}, true},
        {{kComplete, kAbort}, false},
        {{kAbort, kComplete}, true},
        {{kComplete, kComplete}, false},
    };
    for (const Case& c : cases)
    {
        RecordingListener listener;
        RecordingDownloader downloader(&listener);
        DownloadHandlerHolder holder(downloader);
        for (End end : c.calls)
        {
            if (end == kComplete)
                holder.handler->OnCompleteContent();
            else
                holder.handler->OnAbort();
        }
        EXPECT_EQ(holder.handler->OnReceiveData("late", 4), 0u);
        holder.handler->OnReceiveContentLength(4);
        ASSERT_EQ(listener.done.size(), 1u);
        EXPECT_EQ(listener.aborted[0], c.aborted);
        EXPECT_EQ(downloader.IsAborted(), c.aborted);
        EXPECT_TRUE(downloader.body.empty());
        EXPECT_EQ(downloader.announced, 0u);
    }
}

TEST(RestDownloader, CompletionAndAbortSetTheFlagsAndTellTheListener)
{
    RecordingListener listener;
    RestDownloader downloader(&listener);
    EXPECT_EQ(downloader.OnReceiveData("abc", 3), 3u);
    downloader.OnAbort();
    EXPECT_TRUE(downloader.IsDone());
    EXPECT_TRUE(downloader.IsAborted());
    downloader.ClearDone();
    EXPECT_FALSE(downloader.IsDone());
    EXPECT_FALSE(downloader.IsAborted());
    downloader.OnCompleteContent();
    EXPECT_TRUE(downloader.IsDone());
    EXPECT_FALSE(downloader.IsAborted());
    EXPECT_EQ(listener.aborted, (std::vector<bool>{true, false}));

    RestDownloader alone;
    alone.OnCompleteContent();
    EXPECT_TRUE(alone.IsDone());
}

TEST(RestClient, ResponseHeadersFallBackToTheUpperCaseNameAndRequestHeadersReplace)
{
    MapClient client;
    client.response.SetUnvalidated("ETAG", "\"v1\"", true);
    client.response.SetUnvalidated("Content-Type", "text/plain", true);
    ASSERT_NE(client.GetResponseHeader("ETag"), nullptr);
    EXPECT_STREQ(client.GetResponseHeader("ETag")->c_str(), "\"v1\"");
    EXPECT_STREQ(client.GetResponseHeader("content-type")->c_str(), "text/plain");
    EXPECT_EQ(client.GetResponseHeader("Last-Modified"), nullptr);

    client.SetRequestHeader("X-Key", "1");
    client.SetRequestHeader("x-key", "2");
    EXPECT_EQ(client.editable.GetHeaders().size(), 1u);
    EXPECT_STREQ(client.GetRequestHeader("X-KEY")->c_str(), "2");
    EXPECT_EQ(client.GetRequestHeader("Other"), nullptr);
    EXPECT_FALSE(client.NeedsPolling());
}
