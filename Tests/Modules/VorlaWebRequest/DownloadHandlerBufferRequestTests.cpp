/*
 * Runs real web requests against a canned local server and checks what the buffering download
 * handler holds afterwards. The fixture brings up the job queue and the request manager around
 * each test. Each test builds a raw reply, creates a request and a buffer, joins them, and drives
 * the request with RunToEnd before looking at state, error, length and headers. The test releases
 * both objects itself at the end.
 */
#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Modules/VorlaWebRequest/CannedHttpServer.h"
#include "Tests/Support/WebRequestTeardown.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
class DownloadHandlerBufferRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The queue is created before the manager is initialized and destroyed only after the
        // requests have been ended, so teardown mirrors setup.
        CreateBackgroundJobQueue();
        GetVorlaWebRequestManager().Initialize();
    }
    void TearDown() override
    {
        EXPECT_TRUE(EndWebRequestsForTest());
        DestroyBackgroundJobQueue();
    }

    // The request's state once it has finished; 0 when it never does.
    static int RunToEnd(VorlaWebRequest& request)
    {
        EXPECT_EQ(request.Begin(), kWebErrorOK);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Relies on the state order: kStateDone and the failure states compare at or above it, so
        // one comparison covers success and error.
        while (request.GetState() < VorlaWebRequest::kStateDone)
        {
            // The 60 second limit turns a hang into a failed expectation, as 0 matches none of the
            // expected end states.
            if (std::chrono::steady_clock::now() > limit)
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return request.GetState();
    }
};
} // namespace

// A server may announce any length: a terabyte announced, then a hundred bytes
// and a closed connection, reserves at most the cap and fails as cut short.
TEST_F(DownloadHandlerBufferRequestTest, AHugeAnnouncedLengthCutShortFailsWithoutAHugeReservation)
{
    // 1099511627776 is 2^40. The server closes after the 100 bytes, which leaves the announced
    // length unmet.
    CannedHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 1099511627776\r\nContent-Type: text/plain\r\n\r\n" +
                            std::string(100, 'z'));
    VorlaWebRequest* request = VorlaWebRequest::Create();
    ASSERT_NE(request, nullptr);
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create(nullptr);
    ASSERT_EQ(request->SetUrl(server.URL("/huge").c_str()), 0);
    ASSERT_EQ(request->SetDownloadHandler(buffer), kWebErrorOK);

    EXPECT_EQ(RunToEnd(*request), VorlaWebRequest::kStateNetworkError);
    EXPECT_EQ(request->GetError(), kWebErrorUnknown);
    EXPECT_LE(buffer->GetMemorySize(), DownloadHandlerBuffer::kMaxReserveFromContentLength);
    // An upper bound only: how many of the 100 bytes are delivered before the failure is left
    // open.
    EXPECT_LE(buffer->GetLength(), 100u);
    EXPECT_FALSE(buffer->IsDone());
    // Progress is measured against the announced length: 100 / 2^40 is about 9e-11, far below the
    // limit.
    EXPECT_LT(buffer->GetProgress(), 1e-6f);
    request->Release();
    buffer->Release();
}

TEST_F(DownloadHandlerBufferRequestTest, AnAnnouncedBodyArrivesWholeWithItsContentType)
{
    std::string body;
    // The repeating alphabet makes lost or swapped pieces show up in the comparison, which a
    // single repeated letter would hide.
    for (int i = 0; i < 300000; ++i)
        body += char('a' + i % 26);
    CannedHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\ncontent-type: application/x-test\r\n\r\n" + body);
    VorlaWebRequest* request = VorlaWebRequest::Create();
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create(nullptr);
    request->SetUrl(server.URL("/whole").c_str());
    request->SetDownloadHandler(buffer);

    EXPECT_EQ(RunToEnd(*request), VorlaWebRequest::kStateDone);
    EXPECT_EQ(request->GetError(), kWebErrorOK);
    EXPECT_TRUE(buffer->IsDone());
    EXPECT_EQ(buffer->GetProgress(), 1.0f);
    EXPECT_STREQ(buffer->GetContentType().c_str(), "application/x-test");
    // Asserted, not just expected, so that the bytes are read only when the length is right.
    ASSERT_EQ(buffer->GetLength(), body.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->GetBytes()), buffer->GetLength()), body);
    // Announced once, so reserved once.
    EXPECT_EQ(buffer->GetMemorySize(), body.size());
    request->Release();
    buffer->Release();
}

// A repeated response header keeps both values, in order, in one entry (the
// platform's response already joins them with ", "; the transport's own
// reports append with ","); the handler takes the content type whatever its
// spelling.
TEST_F(DownloadHandlerBufferRequestTest, RepeatedResponseHeadersKeepBothValuesInOneEntry)
{
    // The two X-Twice lines differ in case and have another header between them, so joining them
    // cannot depend on spelling or adjacency.
    CannedHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Twice: a\r\nCONTENT-TYPE: text/x-one\r\n"
                            "x-twice: b\r\nX-Once: c d\r\n\r\nok");
    VorlaWebRequest* request = VorlaWebRequest::Create();
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create(nullptr);
    request->SetUrl(server.URL("/twice").c_str());
    request->SetDownloadHandler(buffer);

    EXPECT_EQ(RunToEnd(*request), VorlaWebRequest::kStateDone);
    ASSERT_NE(request->GetResponse(), nullptr);
    const HeaderHelper& headers = request->GetResponse()->GetHeaders();
    ASSERT_NE(headers.Get("X-TWICE"), nullptr);
    const std::string twice = headers.Get("X-TWICE")->c_str();
    EXPECT_TRUE(twice == "a,b" || twice == "a, b") << twice;
    // Get returns a single value and would not reveal a second entry, so the entries are counted
    // directly, ignoring case.
    size_t entries = 0;
    for (const HeaderPair& pair : headers.GetHeaders())
        entries += StrICmp(pair.first.c_str(), "x-twice") == 0 ? 1 : 0;
    EXPECT_EQ(entries, 1u);
    ASSERT_NE(headers.Get("x-once"), nullptr);
    // The space inside the value must survive; only the one after the colon is dropped.
    EXPECT_STREQ(headers.Get("x-once")->c_str(), "c d");
    EXPECT_STREQ(buffer->GetContentType().c_str(), "text/x-one");
    request->Release();
    buffer->Release();
}
