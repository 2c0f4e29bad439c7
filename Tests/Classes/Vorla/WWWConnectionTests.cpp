// The shell's URL connection under real requests: each goes through the
// network transport and the connection to a Python server on 127.0.0.1,
// which records what arrives.
#include "Classes/Vorla/WWWConnection.h"
#include "Classes/Vorla/WWWConnectionDelegate.h"
#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VorlaWebRequest/Public/UploadHandler/UploadHandlerRaw.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Platform/CFNetwork/NSURLAuthenticationChallenge.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Tests/Classes/Vorla/RecordingServer.h"
#include "Tests/Modules/VorlaWebRequest/VorlaWebRequestTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>

namespace
{
// A request that can stream its body, as a script's chunked transfer does.
class StreamingRequest : public VorlaWebRequest
{
public:
    static StreamingRequest* Create(bool chunked)
    {
        StreamingRequest* request = CreateAs<StreamingRequest>();
        request->m_ChunkedTransfer = chunked ? 1 : 0;
        return request;
    }
    StreamingRequest() = default;
};

using webrequesttest::PumpUntil;

struct Outcome
{
    int state;
    WebError error;
    int64_t status;
    std::string body;
    // The first attempt's status and "Location".
    long firstStatus;
    std::string firstLocation;
    uint64_t uploaded;
};

class WWWConnectionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { webrequesttest::EnsureRequestServices(); }

    void SetUp() override
    {
        m_Server = std::make_unique<RecordingServer>(MakeTestFolder("wwwconnection"));
        ASSERT_FALSE(m_Server->port.empty());
    }

    // Sends the request with the body (none when null) and waits for its end.
    static Outcome Run(const std::string& url, int method, const std::string* body = nullptr, bool chunked = false)
    {
        StreamingRequest* request = StreamingRequest::Create(chunked);
        request->SetUrl(core::string(url.c_str()));
        request->SetMethod(method);
        if (body != nullptr)
        {
            UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, body->data(), body->size());
            request->SetUploadHandler(upload);
            upload->Release();
        }
        DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(nullptr);
        request->SetDownloadHandler(download);
        Outcome outcome{-1, kWebErrorOK, 0, {}, 0, {}, 0};
        EXPECT_EQ(kWebErrorOK, request->Begin());
        EXPECT_TRUE(PumpUntil([&] { return request->IsDone(); }));
        if (request->IsDone())
        {
            outcome.state = static_cast<int>(request->GetState());
            outcome.error = request->GetError();
            outcome.status = request->GetResponseCode();
            outcome.body.assign(reinterpret_cast<const char*>(download->GetBytes()), download->GetLength());
            outcome.uploaded = request->GetUploadedBytes();
            if (request->GetResponseCount() > 0)
            {
                outcome.firstStatus = request->GetResponse(0)->GetStatusCode();
                if (const core::string* location = request->GetResponse(0)->GetHeaders().Get("Location"))
                    outcome.firstLocation = location->c_str();
            }
        }
        download->Release();
        request->Release();
        return outcome;
    }

    std::unique_ptr<RecordingServer> m_Server;
};

// Credentials in the URL answer the first challenge only; the URL they are
// taken from is rebuilt without its query, so the query never arrives.
TEST_F(WWWConnectionTest, URLCredentialsAnswerOneChallengeNotASecondAndLoseTheQuery)
{
    const std::string good = "Basic YW5uOnMzY3JldA=="; // ann:s3cret
    struct Case
    {
        const char* name;
        std::string url;
        // What each request that arrives carries.
        std::vector<std::string> targets;
        std::vector<std::string> authorizations;
        int state;
        int64_t status;
        std::string body;
    };
    const std::string host = "127.0.0.1:" + m_Server->port;
    const Case cases[] = {
        {"right credentials", "http://ann:s3cret@" + host + "/auth?x=1", {"/auth", "/auth"}, {"", good}, 3, 200, "granted"},
        {"escaped credentials", "http://a%6En:s3cr%65t@" + host + "/auth?x=1#part", {"/auth", "/auth"}, {"", good}, 3, 200,
         "granted"},
        // The second challenge is cancelled: the connection fails.
        {"refused credentials", "http://ann:s3cret@" + host + "/challenge?x=1", {"/challenge", "/challenge"}, {"", good}, 4, 0, ""},
        // Without a user part nothing answers, and the query stays.
        {"no credentials", "http://" + host + "/auth?x=1", {"/auth?x=1"}, {""}, 4, 0, ""},
        {"empty password", "http://ann:@" + host + "/auth", {"/auth"}, {""}, 4, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = m_Server->Requests().size();
        const Outcome outcome = Run(c.url, VorlaWebRequest::kMethodGet);
        EXPECT_EQ(c.state, outcome.state);
        if (c.state == 3)
        {
            EXPECT_EQ(c.status, outcome.status);
            EXPECT_EQ(c.body, outcome.body);
        }
        else
            EXPECT_EQ(kWebErrorUnknown, outcome.error);
        const std::vector<RecordingServer::Request> all = m_Server->Requests();
        ASSERT_EQ(before + c.targets.size(), all.size());
        for (size_t i = 0; i < c.targets.size(); ++i)
        {
            const RecordingServer::Request& arrived = all[before + i];
            EXPECT_EQ(c.targets[i], arrived.target) << i;
            const std::string* authorization = arrived.Header("Authorization");
            EXPECT_EQ(c.authorizations[i], authorization != nullptr ? *authorization : std::string()) << i;
        }
    }
}

// A body of 0 bytes is no body: no "Content-Length" (nor a chunked one)
// arrives. Whole bodies arrive with their length, streamed ones chunked and
// whole, also when they are many times the stream's 1024-byte buffer.
TEST_F(WWWConnectionTest, BodiesArriveWholeAndAnEmptyOneSetsNoContentLength)
{
    std::string large(200 * 1024 + 7, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 131 + i / 1024) & 0xFF);
    struct Case
    {
        const char* name;
        int method;
        std::string body;
        bool chunked;
    };
    const Case cases[] = {
        {"empty post", VorlaWebRequest::kMethodPost, "", false},
        {"empty chunked put", VorlaWebRequest::kMethodPut, "", true},
        {"whole post", VorlaWebRequest::kMethodPost, "hello there", false},
        {"whole large put", VorlaWebRequest::kMethodPut, large, false},
        {"chunked small post", VorlaWebRequest::kMethodPost, "tiny", true},
        {"chunked exactly one buffer", VorlaWebRequest::kMethodPost, std::string(1024, 'q'), true},
        {"chunked large put", VorlaWebRequest::kMethodPut, large, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = m_Server->Requests().size();
        const Outcome outcome = Run(m_Server->URL("/upload"), c.method, &c.body, c.chunked);
        EXPECT_EQ(3, outcome.state);
        EXPECT_EQ(200, outcome.status);
        // The upload handler hears of every byte as sent.
        EXPECT_EQ(c.body.size(), outcome.uploaded);
        const std::vector<RecordingServer::Request> all = m_Server->Requests();
        ASSERT_EQ(before + 1, all.size());
        const RecordingServer::Request& arrived = all.back();
        EXPECT_EQ(c.method == VorlaWebRequest::kMethodPost ? "POST" : "PUT", arrived.method);
        EXPECT_EQ(c.body.size(), arrived.body.size());
        EXPECT_TRUE(c.body == arrived.body);
        const std::string* length = arrived.Header("Content-Length");
        const std::string* encoding = arrived.Header("Transfer-Encoding");
        if (c.body.empty())
        {
            EXPECT_EQ(nullptr, length) << *length;
            EXPECT_EQ(nullptr, encoding);
        }
        else if (c.chunked)
        {
            EXPECT_EQ(nullptr, length);
            ASSERT_NE(nullptr, encoding);
            EXPECT_EQ("chunked", *encoding);
        }
        else
        {
            ASSERT_NE(nullptr, length);
            EXPECT_EQ(std::to_string(c.body.size()), *length);
        }
    }
}

// The connection stops at a redirect: the engine hears of the 3xx with a
// "Location" that names the next URL in full (the server sent a relative
// one), the connection sends nothing more, and the redirect's own body never
// reaches the download handler. Following it is the request's part.
TEST_F(WWWConnectionTest, ARedirectStopsAtTheEngineWithTheFullLocation)
{
    const Outcome outcome = Run(m_Server->URL("/redirect"), VorlaWebRequest::kMethodGet);
    EXPECT_EQ(302, outcome.firstStatus);
    EXPECT_EQ(m_Server->URL("/landing"), outcome.firstLocation);
    EXPECT_EQ(std::string::npos, outcome.body.find("moved away"));
    const std::vector<RecordingServer::Request> all = m_Server->Requests();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ("/redirect", all[0].target);
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_EQ("/landing", all[i].target);
}

// Header texts reach the engine as UTF-8: bytes that are UTF-8 already pass
// as they are, others are read as Latin-1.
TEST_F(WWWConnectionTest, ResponseHeadersReachTheEngineAsUTF8)
{
    VorlaWebRequest* request = VorlaWebRequest::Create();
    request->SetUrl(core::string(m_Server->URL("/latin").c_str()));
    ASSERT_EQ(kWebErrorOK, request->Begin());
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    ASSERT_EQ(1u, request->GetResponseCount());
    const HeaderHelper& headers = request->GetResponse()->GetHeaders();
    ASSERT_NE(nullptr, headers.Get("X-Latin"));
    EXPECT_STREQ("caf\xC3\xA9", headers.Get("X-Latin")->c_str());
    ASSERT_NE(nullptr, headers.Get("X-Utf"));
    EXPECT_STREQ("caf\xC3\xA9", headers.Get("X-Utf")->c_str());
    request->Release();
}

// Aborts while the body is still arriving, again and again: the transport
// cancels the connection and destroys it under its own lock while the
// connection's reports may be under way on the queue; each request still
// ends once, with 17, and nothing hangs.
TEST_F(WWWConnectionTest, AbortsWhileDataArrivesEndEachRequestOnce)
{
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        VorlaWebRequest* request = VorlaWebRequest::Create();
        request->SetUrl(core::string(m_Server->URL("/slow").c_str()));
        DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(nullptr);
        request->SetDownloadHandler(download);
        ASSERT_EQ(kWebErrorOK, request->Begin());
        EXPECT_TRUE(PumpUntil([&] { return request->GetDownloadedBytes() > 0 || request->IsDone(); }));
        request->Abort();
        EXPECT_TRUE(PumpUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(kWebErrorAborted, request->GetError());
        EXPECT_EQ(4, static_cast<int>(request->GetState()));
        EXPECT_LT(download->GetLength(), size_t(8) << 20);
        download->Release();
        request->Release();
    }
}

// The class settings: the self-signed delegate behaves as the base one, and
// a class that does not fit trips the assertion while the request still runs
// on the base classes.
TEST_F(WWWConnectionTest, ClassSettingsPickTheDelegateAndTheProvider)
{
    struct Case
    {
        const char* delegate;
        const char* provider;
        const char* assertion; // null: none
    };
    const Case cases[] = {
        {"VorlaWWWConnectionSelfSignedCertDelegate", "VorlaWWWRequestDefaultProvider", nullptr},
        {"NSObject", "VorlaWWWRequestDefaultProvider", "You MUST subclass VorlaWWWConnectionDelegate"},
        {"VorlaWWWConnectionDelegate", "NSObject", "You MUST implement VorlaWWWRequestProvider protocol"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.delegate) + " " + c.provider);
        WWWDelegateClassName = c.delegate;
        WWWRequestProviderClassName = c.provider;
        LogCapture log;
        const Outcome outcome = Run(m_Server->URL("/plain"), VorlaWebRequest::kMethodGet);
        WWWDelegateClassName = "VorlaWWWConnectionDelegate";
        WWWRequestProviderClassName = "VorlaWWWRequestDefaultProvider";
        EXPECT_EQ(3, outcome.state);
        EXPECT_EQ("hello", outcome.body);
        EXPECT_EQ(c.assertion != nullptr ? 1u : 0u, log.Count("You MUST"));
        if (c.assertion != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.assertion));
        }
    }
}

// A connection cancelled before it is sent never sends; the server sees
// only the next one.
TEST_F(WWWConnectionTest, ACancelBeforeTheSendKeepsTheConnectionFromStarting)
{
    void* connection = VorlaStartWWWConnectionCustom(nullptr, "GET", nullptr, m_Server->URL("/cancelled").c_str());
    VorlaShouldCancelWWW(connection);
    VorlaSendWWWConnection(connection, nullptr, 0, false, 0);
    VorlaDestroyWWWConnection(connection);
    EXPECT_EQ(3, Run(m_Server->URL("/after"), VorlaWebRequest::kMethodGet).state);
    const std::vector<RecordingServer::Request> all = m_Server->Requests();
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ("/after", all[0].target);
}

// The URL a delegate sends to: user and password come out of it, and the text
// is rebuilt from scheme, host, port, path and fragment.
TEST(WWWConnectionDelegate, CredentialsLeaveTheURLWithTheQuery)
{
    struct Case
    {
        const char* url;
        const char* expected;
        const char* user;     // null: none
        const char* password; // null: none
    };
    const Case cases[] = {
        {"https://ann:pw@example.org:8443/a/b?q=1#frag", "https://example.org:8443/a/b#frag", "ann", "pw"},
        {"http://ann@example.org/x?y", "http://example.org/x", "ann", nullptr},
        {"http://a%40b:p%3Aw@example.org", "http://example.org", "a@b", "p:w"},
        {"http://u:p@[::1]:81/v6", "http://[::1]:81/v6", "u", "p"},
        {"http://example.org/q?kept=1", "http://example.org/q?kept=1", nullptr, nullptr},
        {"not a url", "", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        void* connection = VorlaStartWWWConnectionCustom(nullptr, "GET", nullptr, c.url);
        const auto* delegate = static_cast<const VorlaWWWConnectionDelegate*>(connection);
        EXPECT_EQ(c.expected, delegate->url());
        EXPECT_EQ(c.user != nullptr, delegate->user().has_value());
        if (c.user != nullptr && delegate->user())
        {
            EXPECT_EQ(c.user, *delegate->user());
        }
        EXPECT_EQ(c.password != nullptr, delegate->password().has_value());
        if (c.password != nullptr && delegate->password())
        {
            EXPECT_EQ(c.password, *delegate->password());
        }
        ASSERT_TRUE(delegate->request().has_value());
        EXPECT_EQ(c.expected, delegate->request()->URL());
        EXPECT_EQ(0, delegate->retryCount());
        VorlaDestroyWWWConnection(connection);
    }
}
} // namespace

namespace
{
// The answers a delegate gives, in order.
class RecordingSender : public cfnetwork::NSURLAuthenticationChallengeSender
{
public:
    void useCredential(const cfnetwork::NSURLCredential& credential, const cfnetwork::NSURLAuthenticationChallenge&) override
    {
        EXPECT_EQ(cfnetwork::NSURLCredentialPersistence::kNone, credential.persistence());
        answers += "credential " + credential.user() + ":" + credential.password() + ";";
    }
    void continueWithoutCredential(const cfnetwork::NSURLAuthenticationChallenge&) override { answers += "without;"; }
    void cancelAuthenticationChallenge(const cfnetwork::NSURLAuthenticationChallenge&) override { answers += "cancel;"; }
    void performDefaultHandling(const cfnetwork::NSURLAuthenticationChallenge&) override { answers += "default;"; }
    std::string answers;
};

// Server trust always gets the platform's own evaluation, whatever the
// delegate class; any other challenge gets the URL's credentials the first
// time when both user and password are there, and is cancelled otherwise.
TEST(WWWConnectionDelegate, ChallengesGetTheURLCredentialsOnceAndServerTrustItsDefault)
{
    struct Case
    {
        const char* delegateClass;
        const char* url;
        const char* method;
        const char* answers; // to three challenges in a row
        int retries;
    };
    const char* const trust = cfnetwork::NSURLAuthenticationMethodServerTrust;
    const char* const basic = cfnetwork::NSURLAuthenticationMethodHTTPBasic;
    const Case cases[] = {
        {"VorlaWWWConnectionDelegate", "https://ann:pw@h/x", trust, "default;default;default;", 0},
        {"VorlaWWWConnectionSelfSignedCertDelegate", "https://ann:pw@h/x", trust, "default;default;default;", 0},
        {"VorlaWWWConnectionDelegate", "https://ann:pw@h/x", basic, "credential ann:pw;cancel;cancel;", 3},
        {"VorlaWWWConnectionSelfSignedCertDelegate", "https://ann:pw@h/x", basic, "credential ann:pw;cancel;cancel;", 3},
        {"VorlaWWWConnectionDelegate", "https://ann:pw@h/x", cfnetwork::NSURLAuthenticationMethodDefault,
         "credential ann:pw;cancel;cancel;", 3},
        {"VorlaWWWConnectionDelegate", "https://ann@h/x", basic, "cancel;cancel;cancel;", 3},
        {"VorlaWWWConnectionDelegate", "https://:pw@h/x", basic, "cancel;cancel;cancel;", 3},
        {"VorlaWWWConnectionDelegate", "https://h/x", basic, "cancel;cancel;cancel;", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.delegateClass) + " " + c.url + " " + c.method);
        WWWDelegateClassName = c.delegateClass;
        void* handle = VorlaStartWWWConnectionCustom(nullptr, "GET", nullptr, c.url);
        WWWDelegateClassName = "VorlaWWWConnectionDelegate";
        auto* delegate = static_cast<VorlaWWWConnectionDelegate*>(handle);
        std::shared_ptr<cfnetwork::NSURLConnection> connection =
            cfnetwork::NSURLConnection::connectionWithRequest(*delegate->request(), nullptr, false);
        auto sender = std::make_shared<RecordingSender>();
        const cfnetwork::NSURLProtectionSpace space{"h", 443, "https", "realm", c.method};
        for (int i = 0; i < 3; ++i)
            delegate->willSendRequestForAuthenticationChallenge(
                *connection, cfnetwork::NSURLAuthenticationChallenge(space, i, std::nullopt, sender));
        EXPECT_EQ(c.answers, sender->answers);
        EXPECT_EQ(c.retries, delegate->retryCount());
        VorlaDestroyWWWConnection(handle);
    }
}
} // namespace

namespace
{
// What the send puts on the request, seen before anything goes out (the
// connection is cancelled first, so it never starts): a length of 0 is no
// body and no "Content-Length", whatever the data; bytes get their length;
// a stream gets "chunked". The timeout passes in seconds, unchanged.
TEST(WWWConnectionDelegate, TheSendSetsBodyLengthAndTimeoutOnTheRequest)
{
    static const char kBytes[] = "abc";
    struct Case
    {
        const char* name;
        const void* data;
        unsigned length;
        uint64_t timeout;
        const char* body;           // null: no body bytes
        bool stream;
        const char* contentLength;  // null: none
        const char* encoding;       // null: none
    };
    const Case cases[] = {
        {"zero bytes with data", kBytes, 0, 5, nullptr, false, nullptr, nullptr},
        {"zero bytes without data", nullptr, 0, 0, nullptr, false, nullptr, nullptr},
        {"bytes", kBytes, 3, 60, "abc", false, "3", nullptr},
        {"stream", nullptr, 5, 1, nullptr, true, nullptr, "chunked"},
        {"no timeout", kBytes, 2, std::numeric_limits<uint64_t>::max(), "ab", false, "2", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        void* handle = VorlaStartWWWConnectionCustom(nullptr, "POST", nullptr, "http://127.0.0.1:9/x");
        auto* delegate = static_cast<VorlaWWWConnectionDelegate*>(handle);
        VorlaShouldCancelWWW(handle);
        VorlaSendWWWConnection(handle, c.data, c.length, false, c.timeout);
        std::optional<cfnetwork::NSMutableURLRequest> request = delegate->request();
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(c.body != nullptr, request->HTTPBody().has_value());
        if (c.body != nullptr && request->HTTPBody())
        {
            EXPECT_EQ(std::string(c.body), std::string(request->HTTPBody()->begin(), request->HTTPBody()->end()));
        }
        EXPECT_EQ(c.stream, request->HTTPBodyStream() != nullptr);
        EXPECT_EQ(c.contentLength != nullptr ? std::optional<std::string>(c.contentLength) : std::nullopt,
                  request->valueForHTTPHeaderField("Content-Length"));
        EXPECT_EQ(c.encoding != nullptr ? std::optional<std::string>(c.encoding) : std::nullopt,
                  request->valueForHTTPHeaderField("Transfer-Encoding"));
        EXPECT_EQ(static_cast<double>(c.timeout), request->timeoutInterval());
        EXPECT_TRUE(delegate->manuallyHandleRedirect());
        VorlaDestroyWWWConnection(handle);
    }
}
} // namespace

namespace
{
// At a redirect the delegate sends nothing on: the system connection gets no
// request to follow, and the connection is cancelled. Without a redirect
// response, or before the send turned manual handling on, the proposed
// request goes out as it is.
TEST(WWWConnectionDelegate, ARedirectGetsNoRequestToFollow)
{
    struct Case
    {
        const char* name;
        bool redirect;
        bool manual;
        bool follows;
    };
    const Case cases[] = {
        {"redirect, manual", true, true, false},
        {"first send, manual", false, true, true},
        {"redirect, not manual", true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        void* handle = VorlaStartWWWConnectionCustom(nullptr, "GET", nullptr, "https://h/a");
        auto* delegate = static_cast<VorlaWWWConnectionDelegate*>(handle);
        delegate->setManuallyHandleRedirect(c.manual);
        std::shared_ptr<cfnetwork::NSURLConnection> connection =
            cfnetwork::NSURLConnection::connectionWithRequest(*delegate->request(), nullptr, false);
        const cfnetwork::NSHTTPURLResponse moved("https://h/a", 302, {{"Location", "/b"}});
        const cfnetwork::NSMutableURLRequest next("https://h/b");
        const std::optional<cfnetwork::NSMutableURLRequest> sent =
            delegate->willSendRequest(*connection, next, c.redirect ? &moved : nullptr);
        EXPECT_EQ(c.follows, sent.has_value());
        if (sent)
        {
            EXPECT_EQ("https://h/b", sent->URL());
        }
        VorlaDestroyWWWConnection(handle);
    }
}
} // namespace
