// Whole requests through each transport: the file transport on a test folder,
// the network transport over the shell's URL connection against the loopback
// server of transport_server.py.

#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VorlaWebRequest/Public/UploadHandler/UploadHandlerRaw.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportiPhone.h"
#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportiPhoneCallbacks.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/PlatformDependent/iPhonePlayer/WebRequest/TransportTestServer.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
struct Outcome
{
    int state = 0;
    WebError error = kWebErrorOK;
    int64_t status = 0;
    size_t attempts = 0;
    // The first attempt's status and "Location" header.
    int64_t firstStatus = 0;
    std::string firstLocation;
    std::string body;
    double seconds = 0;
};

// Runs the main-thread jobs (redirect resolution goes there without a
// scripting domain) until the request is done or a generous limit passes.
bool WaitUntilDone(VorlaWebRequest* request, double limitSeconds = 120)
{
    const auto start = std::chrono::steady_clock::now();
    while (!request->IsDone())
    {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limitSeconds)
            return false;
        GetBackgroundJobQueue().ExecuteMainThreadJobs();
        usleep(2000);
    }
    return true;
}

class TransportRequestTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        FileSystem::Start();
        if (!BackgroundJobQueueCreated())
            CreateBackgroundJobQueue();
        GetVorlaWebRequestManager().Initialize();
    }

    void SetUp() override
    {
        folder = MakeTestFolder("transport-request");
        ASSERT_FALSE(folder.empty());
    }

    std::string Write(const char* name, const std::string& bytes)
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Starts the request; the caller waits and releases it. Handlers given
    // are taken over (their creation reference goes to the request); without
    // a download handler a buffer handler is used.
    VorlaWebRequest* Start(const std::string& url, uint32_t method = 0, uint64_t timeout = 0, UploadHandler* upload = nullptr,
                           DownloadHandler* download = nullptr)
    {
        VorlaWebRequest* request = VorlaWebRequest::Create();
        EXPECT_EQ(request->SetUrl(url.c_str()), 0);
        if (method != 0)
        {
            EXPECT_EQ(request->SetMethod(static_cast<int32_t>(method)), 0);
        }
        request->SetTimeoutMilliseconds(timeout);
        if (download == nullptr)
            download = DownloadHandlerBuffer::Create(nullptr);
        EXPECT_EQ(request->SetDownloadHandler(download), kWebErrorOK);
        download->Release();
        if (upload != nullptr)
        {
            EXPECT_EQ(request->SetUploadHandler(upload), kWebErrorOK);
            upload->Release();
        }
        EXPECT_EQ(request->Begin(), kWebErrorOK);
        return request;
    }

    static Outcome Finish(VorlaWebRequest* request, std::chrono::steady_clock::time_point start)
    {
        Outcome outcome;
        EXPECT_TRUE(WaitUntilDone(request));
        outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        outcome.state = request->GetState();
        outcome.error = request->GetError();
        outcome.status = request->GetResponseCode();
        outcome.attempts = request->GetResponseCount();
        if (outcome.attempts != 0)
        {
            outcome.firstStatus = request->GetResponse(0)->GetStatusCode();
            if (const core::string* location = request->GetResponse(0)->GetHeaders().Get("location"))
                outcome.firstLocation = location->c_str();
        }
        if (DownloadHandler* handler = request->GetDownloadHandler())
            outcome.body.assign(reinterpret_cast<const char*>(handler->GetBytes()), handler->GetLength());
        request->Release();
        return outcome;
    }

    Outcome Run(const std::string& url, uint32_t method = 0, uint64_t timeout = 0, UploadHandler* upload = nullptr,
                DownloadHandler* download = nullptr)
    {
        const auto start = std::chrono::steady_clock::now();
        return Finish(Start(url, method, timeout, upload, download), start);
    }

    std::string folder;
};

std::string RandomBytes(size_t size)
{
    std::mt19937_64 random(size);
    std::string bytes(size, '\0');
    for (size_t i = 0; i + 8 <= size; i += 8)
    {
        const uint64_t word = random();
        std::memcpy(&bytes[i], &word, 8);
    }
    return bytes;
}

// Takes a part of the nth chunk only.
class RefusingHandler : public DownloadHandlerBuffer
{
public:
    static RefusingHandler* Create(size_t refused) { return VORLA_NEW(RefusingHandler, kMemWebRequest)(refused); }
    explicit RefusingHandler(size_t refused) : m_Refused(refused) {}
    size_t OnReceiveData(const void* data, size_t length) override
    {
        const size_t taken = ++m_Chunks == m_Refused ? length / 2 : length;
        return DownloadHandlerBuffer::OnReceiveData(data, taken);
    }

private:
    size_t m_Refused;
    size_t m_Chunks = 0;
};

// A body of 4096 announced bytes whose reading gives half of them and then
// gives up (abandon) or runs dry.
class StoppingUpload : public UploadHandlerRaw
{
public:
    static StoppingUpload* Create(bool abandon) { return VORLA_NEW(StoppingUpload, kMemWebRequest)(abandon); }
    explicit StoppingUpload(bool abandon) : m_Abandon(abandon) {}
    size_t GetNumBytesLeft() const override { return 4096; }
    size_t TransmitBytes(void* destination, size_t, size_t count) override
    {
        if (m_Calls++ != 0)
            return m_Abandon ? UploadHandler::SIGNAL_ABORT : 0;
        std::memset(destination, 'u', count / 2);
        return count / 2;
    }

private:
    bool m_Abandon;
    int m_Calls = 0;
};

// A request that streams its body from the upload handler.
class ChunkedRequest : public VorlaWebRequest
{
public:
    static VorlaWebRequest* Create() { return CreateAs<ChunkedRequest>(); }
    ChunkedRequest() { m_ChunkedTransfer = 1; }
};

// A request whose network transport a test can report to as the shell does.
class ReportableRequest : public VorlaWebRequest
{
public:
    static ReportableRequest* Create() { return CreateAs<ReportableRequest>(); }
    void* Transport() { return static_cast<TransportiPhone*>(m_Transport.load()); }
};

// A loopback port on which nothing listens.
int ClosedPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}
} // namespace

TEST_F(TransportRequestTest, LocalFileURLsEndInTheirStates)
{
    const std::string bytes = RandomBytes(100000);
    const std::string png = Write("a.png", bytes);
    const std::string empty = Write("empty", "");
    struct Case
    {
        std::string url;
        uint32_t method;
        int state;
        WebError error;
        int64_t status;
        std::string body;
    };
    const Case cases[] = {
        {"FILE://localhost" + png, 0, VorlaWebRequest::kStateDone, kWebErrorOK, 200, bytes},
        {"file://" + empty, 0, VorlaWebRequest::kStateDone, kWebErrorOK, 200, ""},
        {"file://" + png, 1, VorlaWebRequest::kStateNetworkError, kWebErrorInvalidMethod, 0, ""},
        {"file://" + folder + "/missing.png", 0, VorlaWebRequest::kStateHttpError, kWebErrorGenericHttpError, 404, ""},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = Run(c.url, c.method);
        EXPECT_EQ(outcome.state, c.state) << c.url;
        EXPECT_EQ(outcome.error, c.error) << c.url;
        EXPECT_EQ(outcome.status, c.status) << c.url;
        EXPECT_EQ(outcome.attempts, 1u) << c.url;
        EXPECT_TRUE(outcome.body == c.body) << c.url;
    }
}

// The file exists at the path the file transport would read, so only the
// network transport (which serves no file URLs) makes these fail.
TEST_F(TransportRequestTest, OtherFileURLsGoToTheNetwork)
{
    const std::string png = Write("a.png", "bytes");
    for (const std::string& url : {"file:///" + png, std::string("file://host") + png})
    {
        const Outcome outcome = Run(url);
        EXPECT_EQ(outcome.state, VorlaWebRequest::kStateNetworkError) << url;
        EXPECT_EQ(outcome.error, kWebErrorUnknown) << url;
        EXPECT_NE(outcome.status, 200) << url;
        EXPECT_TRUE(outcome.body.empty()) << url;
    }
}

class TransportNetworkTest : public TransportRequestTest
{
protected:
    void SetUp() override
    {
        TransportRequestTest::SetUp();
        server = std::make_unique<TransportTestServer>(folder);
        ASSERT_NE(server->port(), 0);
    }
    std::string Requests() const { return FileBytes(folder + "/requests.log"); }

    std::unique_ptr<TransportTestServer> server;
};

TEST_F(TransportNetworkTest, ARedirectBodyNeverReachesTheHandler)
{
    Write("b.txt", "the target");
    const Outcome outcome = Run(server->Url("/redirect/301?to=/file/b.txt"));
    EXPECT_EQ(outcome.body.find("REDIRECT-BODY"), std::string::npos);
    EXPECT_GE(outcome.attempts, 1u);
    EXPECT_EQ(outcome.firstStatus, 301);
    // The shell hands over the new request's absolute URL.
    EXPECT_EQ(outcome.firstLocation, server->Url("/file/b.txt"));
    EXPECT_EQ(Requests().find("GET /redirect/301?to=/file/b.txt\n"), 0u) << Requests();
}

// Without "Location" the shell follows nothing and delivers the 3xx as a plain
// response, body and all: the transport ends the attempt at the response, so
// the body is dropped here and the request reports the invalid redirect.
TEST_F(TransportNetworkTest, APlainRedirectResponseEndsItsAttemptBeforeItsBody)
{
    for (const char* code : {"301", "307"})
    {
        const Outcome outcome = Run(server->Url(std::string("/redirect/") + code));
        EXPECT_EQ(outcome.state, VorlaWebRequest::kStateNetworkError) << code;
        EXPECT_EQ(outcome.error, kWebErrorInvalidRedirect) << code;
        EXPECT_EQ(outcome.status, std::stol(code)) << code;
        EXPECT_EQ(outcome.attempts, 1u) << code;
        EXPECT_EQ(outcome.body, "") << code;
    }
}

TEST_F(TransportNetworkTest, FailuresBecomeTheirErrors)
{
    struct Case
    {
        std::string url;
        uint64_t timeout;
        WebError error;
    };
    const Case cases[] = {
        {server->Url("/slow?delay=8"), 1000, kWebErrorTimeout},
        // Under a second the shell still gets a timeout, not none: the server
        // sends nothing after its head, so no data callback checks the time.
        {server->Url("/slow?delay=8"), 300, kWebErrorTimeout},
        // Data keeps coming, just too slowly for the whole to arrive in time.
        {server->Url("/trickle"), 1000, kWebErrorTimeout},
        {server->Url("/cut"), 0, kWebErrorUnknown},
        {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/a", 0, kWebErrorCannotConnectToHost},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = Run(c.url, 0, c.timeout);
        EXPECT_EQ(outcome.state, VorlaWebRequest::kStateNetworkError) << c.url;
        EXPECT_EQ(outcome.error, c.error) << c.url;
        // The timeout ends the attempt well before the server would answer.
        EXPECT_LT(outcome.seconds, 7.0) << c.url;
    }
}

TEST_F(TransportNetworkTest, SixtyFourMebibytesArriveWhole)
{
    const std::string bytes = RandomBytes(size_t(64) << 20);
    Write("big", bytes);
    const Outcome outcome = Run(server->Url("/file/big"));
    EXPECT_EQ(outcome.state, VorlaWebRequest::kStateDone);
    EXPECT_EQ(outcome.error, kWebErrorOK);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.body.size(), bytes.size());
    EXPECT_TRUE(outcome.body == bytes);
}

TEST_F(TransportNetworkTest, AnAbortEndsTheAttemptOnceWith17)
{
    const size_t before = GetVorlaWebRequestManager().GetRequestCount();
    // Right after the start (the attempt may not be in flight yet), and while
    // data arrives from a server that then stalls for a minute.
    for (bool waitForData : {false, true})
    {
        const auto start = std::chrono::steady_clock::now();
        VorlaWebRequest* request = Start(server->Url("/stall"));
        for (int i = 0; waitForData && i < 30000 && request->GetDownloadedBytes() < 1000; ++i)
            usleep(2000);
        if (waitForData)
        {
            EXPECT_EQ(request->GetDownloadedBytes(), 1000u);
        }
        request->Abort();
        const Outcome outcome = Finish(request, start);
        EXPECT_EQ(outcome.state, VorlaWebRequest::kStateNetworkError) << waitForData;
        EXPECT_EQ(outcome.error, kWebErrorAborted) << waitForData;
        EXPECT_LT(outcome.seconds, 30.0) << waitForData;
    }
    // Aborts racing the callbacks of a fast transfer: each request still ends
    // once, either aborted or (when the abort came too late) whole.
    const std::string bytes = RandomBytes(size_t(16) << 20);
    Write("big", bytes);
    for (int round = 0; round < 8; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        VorlaWebRequest* request = Start(server->Url("/file/big"));
        for (int i = 0; i < 30000 && request->GetDownloadedBytes() == 0 && !request->IsDone(); ++i)
            usleep(200);
        request->Abort();
        const Outcome outcome = Finish(request, start);
        if (outcome.error == kWebErrorAborted)
        {
            EXPECT_EQ(outcome.state, VorlaWebRequest::kStateNetworkError) << round;
        }
        else
        {
            EXPECT_TRUE(outcome.error == kWebErrorOK && outcome.body == bytes) << round << " " << outcome.error;
        }
    }
    // A second report of an attempt's end would release the chain's
    // reference twice; each request must go exactly once.
    for (int i = 0; i < 30000 && GetVorlaWebRequestManager().GetRequestCount() != before; ++i)
        usleep(2000);
    EXPECT_EQ(GetVorlaWebRequestManager().GetRequestCount(), before);
}

class TransportTrustTest : public TransportRequestTest
{
protected:
    void SetUp() override
    {
        TransportRequestTest::SetUp();
        cert = folder + "/cert.pem";
        int status = -1;
        RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1"
                   " -keyout '" + folder + "/key.pem' -out '" + cert + "' 2>&1",
                   &status);
        ASSERT_EQ(status, 0);
        server = std::make_unique<TransportTestServer>(folder, cert, folder + "/key.pem");
        ASSERT_NE(server->port(), 0);
    }
    void TearDown() override { unsetenv("VORLA_TRUST_ANCHORS"); }

    std::string cert;
    std::unique_ptr<TransportTestServer> server;
};

TEST_F(TransportTrustTest, ASelfSignedCertificateIsTrustedOnlyThroughTheAnchorsFile)
{
    Write("a.txt", "over TLS");
    const Outcome refused = Run(server->Url("/file/a.txt", "https"));
    EXPECT_EQ(refused.state, VorlaWebRequest::kStateNetworkError);
    EXPECT_EQ(refused.error, kWebErrorSSLCertificateError);
    EXPECT_TRUE(refused.body.empty());

    setenv("VORLA_TRUST_ANCHORS", cert.c_str(), 1);
    const Outcome trusted = Run(server->Url("/file/a.txt", "https"));
    EXPECT_EQ(trusted.state, VorlaWebRequest::kStateDone);
    EXPECT_EQ(trusted.error, kWebErrorOK);
    EXPECT_EQ(trusted.status, 200);
    EXPECT_EQ(trusted.body, "over TLS");
}

TEST_F(TransportNetworkTest, StatusesEndTheRequestInTheirStates)
{
    struct Case
    {
        const char* path;
        int state;
        WebError error;
        int64_t status;
        const char* body;
    };
    const Case cases[] = {
        {"/status/200", VorlaWebRequest::kStateDone, kWebErrorOK, 200, "STATUS-BODY"},
        {"/status/204", VorlaWebRequest::kStateDone, kWebErrorOK, 204, ""},
        // A 3xx delivered as a plain response ends its attempt at once.
        {"/status/304", VorlaWebRequest::kStateDone, kWebErrorOK, 304, ""},
        {"/status/404", VorlaWebRequest::kStateHttpError, kWebErrorGenericHttpError, 404, "STATUS-BODY"},
        {"/status/503", VorlaWebRequest::kStateHttpError, kWebErrorGenericHttpError, 503, "STATUS-BODY"},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = Run(server->Url(c.path));
        EXPECT_EQ(outcome.state, c.state) << c.path;
        EXPECT_EQ(outcome.error, c.error) << c.path;
        EXPECT_EQ(outcome.status, c.status) << c.path;
        EXPECT_EQ(outcome.attempts, 1u) << c.path;
        EXPECT_EQ(outcome.body, c.body) << c.path;
    }
}

TEST_F(TransportNetworkTest, AWholeBodyIsSentAndAnAbandonedOneNeverLeaves)
{
    const std::string bytes = RandomBytes(300000);
    const Outcome sent = Run(server->Url("/status/200"), 1, 0, UploadHandlerRaw::Create(nullptr, bytes.data(), bytes.size()));
    EXPECT_EQ(sent.state, VorlaWebRequest::kStateDone);
    EXPECT_EQ(Requests(), "POST /status/200 300000\n");
    EXPECT_TRUE(FileBytes(folder + "/last-body") == bytes);

    const Outcome abandoned = Run(server->Url("/status/201"), 1, 0, StoppingUpload::Create(true));
    EXPECT_EQ(abandoned.state, VorlaWebRequest::kStateNetworkError);
    EXPECT_EQ(abandoned.error, kWebErrorAborted);
    EXPECT_EQ(Requests(), "POST /status/200 300000\n");

    // A body that runs dry early goes as far as it was read, nothing beyond.
    const Outcome dry = Run(server->Url("/status/202"), 1, 0, StoppingUpload::Create(false));
    EXPECT_EQ(dry.state, VorlaWebRequest::kStateDone);
    EXPECT_EQ(Requests(), "POST /status/200 300000\nPOST /status/202 2048\n");
    EXPECT_TRUE(FileBytes(folder + "/last-body") == std::string(2048, 'u'));
}

TEST_F(TransportNetworkTest, EachMethodGoesOutAsItsVerb)
{
    struct Case
    {
        int32_t method;
        const char* custom;
        const char* logged;
    };
    const Case cases[] = {
        {0, "", "GET /status/200\n"},
        {1, "", "POST /status/200\n"},
        {2, "", "PUT /status/200\n"},
        {3, "", "HEAD /status/200\n"},
        {4, "PATCH", "PATCH /status/200\n"},
    };
    std::string expected;
    for (const Case& c : cases)
    {
        VorlaWebRequest* request = VorlaWebRequest::Create();
        ASSERT_EQ(request->SetUrl(server->Url("/status/200").c_str()), 0);
        if (c.method == 4)
        {
            ASSERT_EQ(request->SetCustomMethod(c.custom), 0);
        }
        else
        {
            ASSERT_EQ(request->SetMethod(c.method), 0);
        }
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        const Outcome outcome = Finish(request, std::chrono::steady_clock::now());
        EXPECT_EQ(outcome.state, VorlaWebRequest::kStateDone) << c.logged;
        EXPECT_EQ(outcome.status, 200) << c.logged;
        expected += c.logged;
        EXPECT_EQ(Requests(), expected);
    }
}

// A handler that takes less than it is given fails the transfer instead of
// ending it as done with a body that has a hole.
TEST_F(TransportNetworkTest, AHandlerRefusingDataAbortsTheTransfer)
{
    Write("big", RandomBytes(size_t(8) << 20));
    const Outcome outcome = Run(server->Url("/file/big"), 0, 0, nullptr, RefusingHandler::Create(2));
    EXPECT_EQ(outcome.state, VorlaWebRequest::kStateNetworkError);
    EXPECT_EQ(outcome.error, kWebErrorAborted);
    EXPECT_LT(outcome.body.size(), size_t(8) << 20);
}

TEST_F(TransportNetworkTest, AStreamedBodyIsPulledFromTheUploadHandlerWhole)
{
    const std::string bytes = RandomBytes(300000);
    VorlaWebRequest* request = ChunkedRequest::Create();
    ASSERT_EQ(request->SetUrl(server->Url("/status/200").c_str()), 0);
    ASSERT_EQ(request->SetMethod(1), 0);
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, bytes.data(), bytes.size());
    ASSERT_EQ(request->SetUploadHandler(upload), kWebErrorOK);
    upload->Release();
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    const Outcome outcome = Finish(request, std::chrono::steady_clock::now());
    EXPECT_EQ(outcome.state, VorlaWebRequest::kStateDone);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(Requests(), "POST /status/200 300000 chunked\n");
    EXPECT_TRUE(FileBytes(folder + "/last-body") == bytes);
}

TEST_F(TransportNetworkTest, ReportsAfterAnAttemptHasEndedAreIgnored)
{
    struct Case
    {
        // Ended by the shell's end-of-loading report, or by the request's abort.
        bool aborted;
        int state;
        WebError error;
    };
    for (Case c : {Case{false, VorlaWebRequest::kStateDone, kWebErrorOK},
                   Case{true, VorlaWebRequest::kStateNetworkError, kWebErrorAborted}})
    {
        const size_t before = GetVorlaWebRequestManager().GetRequestCount();
        ReportableRequest* request = ReportableRequest::Create();
        ASSERT_EQ(request->SetUrl(server->Url("/stall").c_str()), 0);
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create(nullptr);
        ASSERT_EQ(request->SetDownloadHandler(handler), kWebErrorOK);
        handler->Release();
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        for (int i = 0; i < 30000 && request->GetDownloadedBytes() < 1000; ++i)
            usleep(2000);
        ASSERT_EQ(request->GetDownloadedBytes(), 1000u);

        // The attempt ends while the server still holds the rest.
        void* transport = request->Transport();
        if (c.aborted)
            request->Abort();
        else
            VorlaReportWWWFinishedLoadingData(transport);
        ASSERT_TRUE(WaitUntilDone(request));
        EXPECT_EQ(request->GetState(), c.state) << c.aborted;

        const char late[] = "late";
        VorlaReportWWWStatus(transport, 500);
        VorlaReportWWWResponseHeader(transport, "X-Late", "1");
        VorlaReportWWWReceivedResponse(transport, 4);
        VorlaReportWWWReceivedData(transport, late, 4, 4);
        VorlaReportWWWNetworkError(transport, -1001);
        VorlaReportWWWFinishedLoadingData(transport);
        // An abort after the end has nothing left to end.
        static_cast<TransportiPhone*>(transport)->Abort();
        EXPECT_EQ(request->GetState(), c.state) << c.aborted;
        EXPECT_EQ(request->GetError(), c.error) << c.aborted;
        EXPECT_EQ(request->GetResponseCode(), 200) << c.aborted;
        EXPECT_EQ(request->GetResponse()->GetHeaders().Get("X-Late"), nullptr) << c.aborted;
        EXPECT_EQ(request->GetDownloadHandler()->GetLength(), 1000u) << c.aborted;
        request->Release();
        for (int i = 0; i < 30000 && GetVorlaWebRequestManager().GetRequestCount() != before; ++i)
            usleep(2000);
        EXPECT_EQ(GetVorlaWebRequestManager().GetRequestCount(), before) << c.aborted;
    }
}
