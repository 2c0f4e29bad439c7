/*
 * Runs real connections against the loopback server and compares three views of each load: the
 * events the delegate recorded, the data it collected and the requests the server logged. A
 * connection is created unstarted, given the queue, started, and then waited for; Load does this
 * for the tests that run to an end, while those that cancel or overlap connections do it by hand.
 * The server's log only grows during a test, so tests with several requests note its size
 * beforehand or filter it by path. Error codes appear in events as "fail" and the number.
 */
#include "Platform/CFNetwork/NSURLConnection.h"

#include "Platform/Foundation/OperationQueue.h"
#include "Tests/Platform/CFNetwork/LoopbackServer.h"
#include "Tests/Platform/CFNetwork/RecordingDelegate.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using cfnetwork::NSMutableURLRequest;
using cfnetwork::NSURLConnection;

namespace
{
// Each test has its own server and queue. Members are destroyed in reverse order, so the server
// goes before the queue.
class NSURLConnectionTest : public ::testing::Test
{
protected:
    // Starts the request with the delegate on the test's queue and waits for its end.
    std::shared_ptr<NSURLConnection> Load(const NSMutableURLRequest& request, const std::shared_ptr<RecordingDelegate>& delegate)
    {
        // The false leaves the connection unstarted, so that the queue is in place before the
        // first delegate call.
        std::shared_ptr<NSURLConnection> connection = NSURLConnection::connectionWithRequest(request, delegate, false);
        connection->setDelegateQueue(&m_Queue);
        connection->start();
        EXPECT_TRUE(delegate->WaitDone());
        // The delegate can signal its end from inside an operation that is still running. Draining
        // the queue lets the caller read the delegate's fields without racing that operation.
        m_Queue.WaitUntilAllOperationsAreFinished();
        return connection;
    }

    // The value of a header line "name: value" of a record or echo, or "-".
    static std::string Field(const std::string& text, const std::string& name)
    {
        // The search runs on a lowered copy, but the value is cut from the original text, so its
        // case survives. Lowering byte by byte keeps the offsets equal in both.
        std::string lowerText;
        for (char c : text)
            lowerText += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The leading line break ties the name to the start of a line, so "Length" does not match
        // inside "Content-Length". It also means the first line of the text can never match.
        std::string key = "\n" + name + ": ";
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t at = lowerText.find(key);
        if (at == std::string::npos)
            return "-";
        size_t begin = at + key.size();
        // On a last line without a line break, find gives npos and substr takes the rest. A header
        // that is present but empty gives "", distinct from the "-" of a missing one.
        return text.substr(begin, text.find('\n', begin) - begin);
    }

    foundation::OperationQueue m_Queue{4, "org.vorla.tests.cfnetwork"};
    LoopbackServer m_Server;
};

TEST_F(NSURLConnectionTest, GetDeliversResponseBodyAndEndOnTheQueue)
{
    // Port 0 cannot be connected to, so the test stops here if the server did not come up.
    ASSERT_NE(m_Server.port(), 0);
    auto delegate = std::make_shared<RecordingDelegate>();
    NSMutableURLRequest request(m_Server.URL("/echo?q=1"));
    request.setValue("yes", "X-Custom");
    Load(request, delegate);

    EXPECT_EQ(delegate->Events(), (std::vector<std::string>{"send", "response 200", "data", "finish"}));
    ASSERT_EQ(delegate->responses.size(), 1u);
    const cfnetwork::NSHTTPURLResponse& response = delegate->responses[0];
    EXPECT_EQ(response.URL(), m_Server.URL("/echo?q=1"));
    // Repeated names are joined in the first one's place.
    EXPECT_EQ(response.valueForHTTPHeaderField("x-twice"), std::optional<std::string>("a, b"));
    EXPECT_EQ(response.expectedContentLength(), static_cast<int64_t>(delegate->data.size()));
    // rfind with position 0 looks only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(delegate->data.rfind("GET /echo?q=1\n", 0), 0u);
    EXPECT_EQ(Field(delegate->data, "X-Custom"), "yes");
    EXPECT_FALSE(delegate->overlapped);
    // The calls must come from the queue's threads, never from the thread that started the load.
    for (std::thread::id id : delegate->threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(NSURLConnectionTest, OnlyHttpAndHttpsAreLoaded)
{
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/hostname", "gopher://127.0.0.1/", "data:,x", "not a url"})
    {
        SCOPED_TRACE(url);
        auto delegate = std::make_shared<RecordingDelegate>();
        Load(NSMutableURLRequest(url), delegate);
        // The failure is the only event: without a "send" before it, the URL was turned down
        // before any request was offered to the delegate. Several of these schemes are ones that
        // curl itself can load, so the refusal cannot be left to it.
        EXPECT_EQ(delegate->Events(), (std::vector<std::string>{"fail -1002"}));
    }
    EXPECT_TRUE(m_Server.Records().empty());
}

TEST_F(NSURLConnectionTest, HeadersThePlatformSetsAreNotTakenFromRequests)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    NSMutableURLRequest request(m_Server.URL("/echo"));
    request.setHTTPMethod("POST");
    request.setHTTPBody(std::vector<uint8_t>(3000, 'b'));
    // Contradicts the 3000-byte body on purpose; the length that reaches the server must be the
    // real one.
    request.setValue("999", "Content-Length");
    request.setValue("elsewhere.example", "Host");
    // Written in lower case, so the match on reserved names has to ignore case.
    request.setValue("close", "connection");
    request.setValue("gzip", "Transfer-Encoding");
    request.setValue("100-continue", "Expect");
    request.setValue("kept", "X-Kept");
    request.setValue("", "X-Empty");
    Load(request, delegate);

    std::vector<std::string> records = m_Server.Records();
    ASSERT_EQ(records.size(), 1u);
    const std::string& record = records[0];
    EXPECT_EQ(Field(record, "Content-Length"), "3000");
    EXPECT_EQ(Field(record, "Host"), "127.0.0.1:" + std::to_string(m_Server.port()));
    EXPECT_EQ(Field(record, "Connection"), "-");
    EXPECT_EQ(Field(record, "Transfer-Encoding"), "-");
    EXPECT_EQ(Field(record, "Expect"), "-");
    EXPECT_EQ(Field(record, "X-Kept"), "kept");
    // An empty value still travels as a header; "-" here would mean it had been dropped.
    EXPECT_EQ(Field(record, "X-Empty"), "");
    EXPECT_EQ(Field(record, "body-length"), "3000");
    EXPECT_EQ(delegate->sentTotal, 3000);
    EXPECT_EQ(delegate->sentExpected, 3000);
}

TEST_F(NSURLConnectionTest, MethodsAndBodies)
{
    struct Case
    {
        const char* method;
        size_t bodyLength; // 0: no body
        const char* contentLength; // as the server saw it, "-" for none
        bool bodyBack;
    };
    // A request without a body announces no Content-Length, not even a POST. The 70000 bytes
    // exceed 64 KiB, to cover a body larger than a typical transfer buffer.
    const Case cases[] = {
        {"GET", 0, "-", true},
        {"POST", 0, "-", true},
        {"POST", 70000, "70000", true},
        {"PUT", 5, "5", true},
        {"DELETE", 0, "-", true},
        {"PATCH", 12, "12", true},
        {"HEAD", 0, "-", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method + std::string(" ") + std::to_string(c.bodyLength));
        auto delegate = std::make_shared<RecordingDelegate>();
        NSMutableURLRequest request(m_Server.URL("/echo"));
        request.setHTTPMethod(c.method);
        std::string body;
        for (size_t i = 0; i < c.bodyLength; ++i)
            body += static_cast<char>('a' + i % 26);
        // For length 0 the body is never set, which is not the same as setting an empty one.
        if (c.bodyLength)
            request.setHTTPBody(std::vector<uint8_t>(body.begin(), body.end()));
        // The log keeps the earlier cases' records, so its size before the load is the index of
        // this case's record.
        size_t before = m_Server.Records().size();
        Load(request, delegate);
        ASSERT_EQ(delegate->Events().back(), "finish");
        std::string record = m_Server.Records().at(before);
        EXPECT_EQ(record.substr(0, record.find(' ')), c.method);
        EXPECT_EQ(Field(record, "Content-Length"), c.contentLength);
        EXPECT_EQ(Field(record, "body-length"), std::to_string(c.bodyLength));
        if (c.bodyBack)
        {
            // The echo is the request's head, a blank line and then the body, so the first "\n\n"
            // marks where the body starts.
            EXPECT_EQ(delegate->data.substr(delegate->data.find("\n\n") + 2), body);
        }
        else
        {
            // A response to HEAD carries no body, so there is no echo to compare.
            EXPECT_EQ(delegate->data, "");
        }
    }
}

TEST_F(NSURLConnectionTest, ChunkedBodyThroughABoundStreamArrivesWhole)
{
    // The writer keeps a 1024-byte stream fed from the progress reports, as
    // the shell's connection does.
    std::string body;
    for (int i = 0; i < 10000; ++i)
        body += static_cast<char>('0' + i % 10);
    cfnetwork::BoundStreamPair pair = cfnetwork::CreateBoundStreamPair(1024);
    auto delegate = std::make_shared<RecordingDelegate>();
    // The closure is copied into the delegate, so the offset lives behind a shared pointer; with a
    // plain value each copy would count for itself and send the start again.
    auto offset = std::make_shared<size_t>(0);
    auto feed = [pair, body, offset] {
        int64_t written = pair.output->write(reinterpret_cast<const uint8_t*>(body.data()) + *offset, body.size() - *offset);
        if (written > 0)
            *offset += static_cast<size_t>(written);
        // Closing is what ends the request body: until then an empty stream only means that more
        // may come.
        if (*offset == body.size())
            pair.output->close();
    };
    delegate->onSentBody = feed;
    pair.output->open();
    // The first fill has to be done by hand, since progress reports come only after something has
    // been sent. It takes 1024 of the 10000 bytes, and the reports draw in the rest over at least
    // nine more writes.
    feed();
    EXPECT_EQ(*offset, 1024u);

    NSMutableURLRequest request(m_Server.URL("/echo"));
    request.setHTTPMethod("POST");
    request.setHTTPBodyStream(pair.input);
    request.setValue("chunked", "Transfer-Encoding");
    Load(request, delegate);

    ASSERT_EQ(delegate->Events().back(), "finish");
    std::string record = m_Server.Records().at(0);
    EXPECT_EQ(Field(record, "Transfer-Encoding"), "chunked");
    EXPECT_EQ(Field(record, "Content-Length"), "-");
    EXPECT_EQ(delegate->data.substr(delegate->data.find("\n\n") + 2), body);
    EXPECT_EQ(delegate->sentTotal, 10000);
    // A stream does not tell its length in advance, so the expected total stays unknown even
    // though the sent total is exact.
    EXPECT_EQ(delegate->sentExpected, cfnetwork::NSHTTPURLResponse::kUnknownLength);
}

TEST_F(NSURLConnectionTest, RedirectsGoToTheDelegate)
{
    struct Case
    {
        int status;
        const char* method;
        const char* followedMethod;
        bool followedBody;
    };
    // After 301, 302 and 303 a request with a body turns into a GET without one; 307 and 308
    // repeat the method and the body.
    const Case cases[] = {
        {301, "POST", "GET", false}, {302, "POST", "GET", false}, {303, "POST", "GET", false},
        {303, "PUT", "GET", false},  {307, "POST", "POST", true}, {308, "POST", "POST", true},
        {302, "GET", "GET", false},
    };
    for (const Case& c : cases)
    {
        for (bool follow : {false, true})
        {
            SCOPED_TRACE(std::to_string(c.status) + " " + c.method + (follow ? " followed" : " stopped"));
            auto delegate = std::make_shared<RecordingDelegate>();
            delegate->followRedirects = follow;
            // The part after '?' is what the server sends back as the Location.
            NSMutableURLRequest request(m_Server.URL("/redirect/" + std::to_string(c.status) + "?/echo/target"));
            request.setHTTPMethod(c.method);
            if (std::string(c.method) != "GET")
                request.setHTTPBody(std::vector<uint8_t>{'h', 'i'});
            size_t before = m_Server.Records().size();
            // The returned pointer is a temporary, so after this line the test holds no strong
            // reference and can see whether the connection has let itself go.
            std::weak_ptr<NSURLConnection> weak = Load(request, delegate);

            ASSERT_EQ(delegate->redirects.size(), 1u);
            const cfnetwork::NSHTTPURLResponse& redirect = delegate->redirects[0];
            EXPECT_EQ(redirect.statusCode(), c.status);
            EXPECT_EQ(redirect.valueForHTTPHeaderField("Location"), std::optional<std::string>("/echo/target"));
            // Entry 0 is the original request, offered as "send"; entry 1 is the one built from
            // the redirect.
            const NSMutableURLRequest& next = delegate->proposed.at(1);
            EXPECT_EQ(next.URL(), m_Server.URL("/echo/target"));
            EXPECT_EQ(next.HTTPMethod(), c.followedMethod);
            EXPECT_EQ(next.HTTPBody().has_value(), c.followedBody);
            std::vector<std::string> records = m_Server.Records();
            if (!follow)
            {
                // The redirect's body never arrives, and nothing follows.
                EXPECT_EQ(delegate->Events(), (std::vector<std::string>{"send", "redirect " + std::to_string(c.status)}));
                EXPECT_EQ(delegate->data, "");
                EXPECT_EQ(records.size(), before + 1);
                EXPECT_TRUE(weak.expired());
                continue;
            }
            EXPECT_EQ(delegate->Events(),
                      (std::vector<std::string>{"send", "redirect " + std::to_string(c.status), "response 200", "data", "finish"}));
            ASSERT_EQ(records.size(), before + 2);
            EXPECT_EQ(records[before + 1].rfind(std::string(c.followedMethod) + " /echo/target\n", 0), 0u);
            // The repeated body is "hi", two bytes.
            EXPECT_EQ(Field(records[before + 1], "body-length"), c.followedBody ? "2" : "0");
        }
    }
}

// A server that names the next place with raw UTF-8 bytes: the request sent
// there carries them escaped, as any client writes them.
TEST_F(NSURLConnectionTest, ARawUTF8LocationIsFollowedEscaped)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->followRedirects = true;
    size_t before = m_Server.Records().size();
    Load(NSMutableURLRequest(m_Server.URL("/redirect/302?/echo/caf\xC3\xA9")), delegate);
    ASSERT_EQ(delegate->redirects.size(), 1u);
    // The header is shown to the delegate as it was received; only the URL made from it is
    // escaped, with the bytes C3 A9 becoming %C3%A9.
    EXPECT_EQ(delegate->redirects[0].valueForHTTPHeaderField("Location"), std::optional<std::string>("/echo/caf\xC3\xA9"));
    ASSERT_EQ(delegate->proposed.size(), 2u);
    EXPECT_EQ(delegate->proposed[1].URL(), m_Server.URL("/echo/caf%C3%A9"));
    EXPECT_EQ(delegate->Events().back(), "finish");
    std::vector<std::string> records = m_Server.Records();
    ASSERT_EQ(records.size(), before + 2);
    EXPECT_EQ(records[before + 1].rfind("GET /echo/caf%C3%A9\n", 0), 0u) << records[before + 1];
}

TEST_F(NSURLConnectionTest, ThreeHundredsWithoutRedirectArePlainResponses)
{
    // No "Location", or a 304: the response and its body reach the delegate.
    for (const char* path : {"/redirect/302", "/redirect/301", "/redirect/304?/echo"})
    {
        SCOPED_TRACE(path);
        auto delegate = std::make_shared<RecordingDelegate>();
        Load(NSMutableURLRequest(m_Server.URL(path)), delegate);
        EXPECT_TRUE(delegate->redirects.empty());
        ASSERT_EQ(delegate->responses.size(), 1u);
        bool notModified = delegate->responses[0].statusCode() == 304;
        // By the rules of HTTP a 304 has no body, so only the other two deliver text.
        EXPECT_EQ(delegate->data, notModified ? "" : "redirect body");
        EXPECT_EQ(delegate->Events().back(), "finish");
    }
}

TEST_F(NSURLConnectionTest, ALoopOfRedirectsFails)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    Load(NSMutableURLRequest(m_Server.URL("/loop")), delegate);
    // The first request and 16 followed redirects make 17 requests. The 17th answer is still shown
    // to the delegate, but instead of an 18th request the load fails.
    EXPECT_EQ(delegate->redirects.size(), 17u);
    EXPECT_EQ(delegate->Events().back(), "fail -1007");
    EXPECT_EQ(m_Server.Records().size(), 17u);
}

TEST_F(NSURLConnectionTest, BasicChallenges)
{
    struct Case
    {
        RecordingDelegate::Challenge answer;
        const char* password;
        std::vector<std::string> events;
        // For each challenge, the number of earlier failed answers it reports.
        std::vector<int> failureCounts;
        // The fewest requests the server must have logged for the case.
        size_t requests;
    };
    using C = RecordingDelegate::Challenge;
    const Case cases[] = {
        {C::kCredential, "secret", {"send", "challenge", "response 200", "data", "finish"}, {0}, 2},
        // A wrong credential is asked again, and answered again.
        {C::kCredential, "wrong", {"send", "challenge", "challenge", "challenge"}, {0, 1, 2}, 3},
        {C::kCancel, "secret", {"send", "challenge", "fail -1012"}, {0}, 1},
        // Unanswered, the 401 itself is delivered with its body.
        {C::kDefault, "secret", {"send", "challenge", "response 401", "data", "finish"}, {0}, 1},
        {C::kIgnore, "secret", {"send", "challenge", "response 401", "data", "finish"}, {0}, 1},
    };
    int number = 0;
    for (const Case& c : cases)
    {
        // Each case's own path: a cancelled case's late resend cannot mix in.
        const std::string path = "/auth?case=" + std::to_string(++number);
        SCOPED_TRACE(std::to_string(static_cast<int>(c.answer)) + c.password);
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->challengeAnswer = c.answer;
        delegate->password = c.password;
        std::shared_ptr<NSURLConnection> connection;
        if (std::string(c.password) == "wrong")
        {
            // Answers for ever: the third challenge is the test's cue to stop.
            connection = NSURLConnection::connectionWithRequest(NSMutableURLRequest(m_Server.URL(path)), delegate, false);
            connection->setDelegateQueue(&m_Queue);
            connection->start();
            // Four events are the "send" and three challenges. The wait gives up after 6000 steps
            // of 10 ms, about a minute, so a stuck connection fails the test instead of hanging
            // it.
            for (int i = 0; i < 6000 && delegate->Events().size() < 4; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            connection->cancel();
            m_Queue.WaitUntilAllOperationsAreFinished();
        }
        else
            Load(NSMutableURLRequest(m_Server.URL(path)), delegate);
        std::vector<std::string> events = delegate->Events();
        // Another challenge may slip in before the cancel takes effect, so extra events are cut
        // off. A list that is too short keeps its length and fails the comparison.
        events.resize(std::min(events.size(), c.events.size()));
        EXPECT_EQ(events, c.events);
        std::vector<int> counts = delegate->challengeFailureCounts;
        counts.resize(std::min(counts.size(), c.failureCounts.size()));
        EXPECT_EQ(counts, c.failureCounts);
        std::vector<std::string> records;
        // The line break after the path makes the match exact, so case=1 would not pick up
        // case=10.
        for (const std::string& record : m_Server.Records())
            if (record.rfind("GET " + path + "\n", 0) == 0)
                records.push_back(record);
        ASSERT_GE(records.size(), c.requests);
        // Credentials are sent only after the server has asked for them.
        EXPECT_EQ(Field(records[0], "Authorization"), "-");
        if (c.answer == C::kCredential)
        {
            EXPECT_NE(Field(records[1], "Authorization"), "-");
        }
        if (c.answer == C::kDefault || c.answer == C::kIgnore)
        {
            EXPECT_EQ(delegate->data, "who are you");
        }
    }
}

TEST_F(NSURLConnectionTest, AChallengeTooLargeToHoldIsDelivered)
{
    // Up to 1 MiB of a 401's body waits for the answer; more is not held.
    for (size_t length : {size_t(1) << 20, (size_t(1) << 20) + 1, size_t(8) << 20})
    {
        SCOPED_TRACE(length);
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->challengeAnswer = RecordingDelegate::Challenge::kDefault;
        Load(NSMutableURLRequest(m_Server.URL("/auth-big/" + std::to_string(length))), delegate);
        // The limit is inclusive: 1048576 bytes are held and lead to a challenge, while 1048577 go
        // straight to the delegate as an ordinary 401.
        const bool held = length <= (size_t(1) << 20);
        EXPECT_EQ(delegate->Events(), held ? (std::vector<std::string>{"send", "challenge", "response 401", "data", "finish"})
                                           : (std::vector<std::string>{"send", "response 401", "data", "finish"}));
        // The full body must arrive either way, including what had been held before the limit was
        // passed.
        EXPECT_EQ(delegate->data, std::string(length, 'n'));
    }
}

TEST_F(NSURLConnectionTest, FailuresBecomeURLErrorCodes)
{
    struct Case
    {
        std::string url;
        double timeout;
        int code;
    };
    // In order: nobody listens on the port, the connection breaks off, the answer takes longer
    // than the limit, and the TLS handshake fails.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/", 60, -1004},
        {m_Server.URL("/cut"), 60, -1005},
        {m_Server.URL("/slow/5"), 0.5, -1001},
        // TLS asked of a server that speaks plain HTTP.
        {m_Server.URL("/echo", "https"), 60, -1200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        auto delegate = std::make_shared<RecordingDelegate>();
        NSMutableURLRequest request(c.url);
        request.setTimeoutInterval(c.timeout);
        const auto start = std::chrono::steady_clock::now();
        Load(request, delegate);
        EXPECT_EQ(delegate->errorCode, c.code);
        EXPECT_EQ(delegate->Events().back(), "fail " + std::to_string(c.code));
        if (c.code == -1001)
        {
            // Four seconds is less than the 5 the path asks for, so the failure must come from the
            // 0.5 s limit and not from the server finishing.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        }
    }
}

TEST_F(NSURLConnectionTest, TheTimeoutCountsIdleTimeOnly)
{
    // 8 bytes, 0.25 s apart: 2 s in all, never 0.75 s without a byte.
    auto delegate = std::make_shared<RecordingDelegate>();
    NSMutableURLRequest request(m_Server.URL("/trickle/8/0.25"));
    // A limit on the whole load would strike after about three of the eight bytes; counted from
    // the last byte, each gap of 0.25 s stays well below it.
    request.setTimeoutInterval(0.75);
    Load(request, delegate);
    EXPECT_EQ(delegate->Events().back(), "finish");
    EXPECT_EQ(delegate->data, "tttttttt");
}

TEST_F(NSURLConnectionTest, TimeoutsOfNoLimitLoad)
{
    // Zero, negative, huge, infinite and NaN values all have to mean no limit. The last three have
    // no valid integer value in milliseconds, so they cannot simply be converted.
    for (double timeout : {0.0, -1.0, 1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    {
        SCOPED_TRACE(timeout);
        auto delegate = std::make_shared<RecordingDelegate>();
        // The short delay matters: a zero limit taken literally would expire before this answer
        // came.
        NSMutableURLRequest request(m_Server.URL("/slow/0.2"));
        request.setTimeoutInterval(timeout);
        Load(request, delegate);
        EXPECT_EQ(delegate->Events().back(), "finish");
        EXPECT_EQ(delegate->data, "late");
    }
}

TEST_F(NSURLConnectionTest, CancelEndsEveryCallAndLetsGo)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    // At 0.05 s a byte the 100 bytes take about 5 s, which leaves time for the cancel to land in
    // the middle of the body.
    std::shared_ptr<NSURLConnection> connection =
        NSURLConnection::connectionWithRequest(NSMutableURLRequest(m_Server.URL("/trickle/100/0.05")), delegate, false);
    connection->setDelegateQueue(&m_Queue);
    connection->start();
    // Three events mean that the request, the response and some data have been seen.
    for (int i = 0; i < 6000 && delegate->Events().size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    connection->cancel();
    // Read now, because the delegate is given up a few lines below.
    size_t seen = delegate->Events().size();
    std::weak_ptr<NSURLConnection> weak = connection;
    std::weak_ptr<RecordingDelegate> weakDelegate = delegate;
    // With the test's own references gone, only the connection's or a queued call's could keep
    // either object alive.
    connection.reset();
    delegate.reset();
    m_Queue.WaitUntilAllOperationsAreFinished();
    // The connection keeps itself only while it runs.
    for (int i = 0; i < 6000 && !weak.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(weakDelegate.expired());
    EXPECT_GE(seen, 3u);

    // Cancelled before its start, a connection never sends.
    auto unsent = std::make_shared<RecordingDelegate>();
    size_t before = m_Server.Records().size();
    std::shared_ptr<NSURLConnection> early = NSURLConnection::connectionWithRequest(NSMutableURLRequest(m_Server.URL("/echo")), unsent, false);
    early->setDelegateQueue(&m_Queue);
    early->cancel();
    early->start();
    m_Queue.WaitUntilAllOperationsAreFinished();
    // Not even a failure is reported; the later start does nothing.
    EXPECT_TRUE(unsent->Events().empty());
    EXPECT_EQ(m_Server.Records().size(), before);
}

TEST_F(NSURLConnectionTest, CancelAfterTheEndTouchesNoQueue)
{
    // The shell cancels in its clean-up, after the end, when the queue of a
    // test may be gone already.
    auto delegate = std::make_shared<RecordingDelegate>();
    // Declared outside the block so that the connection outlives the queue.
    std::shared_ptr<NSURLConnection> connection;
    {
        foundation::OperationQueue queue(2);
        connection = NSURLConnection::connectionWithRequest(NSMutableURLRequest(m_Server.URL("/echo")), delegate, false);
        connection->setDelegateQueue(&queue);
        connection->start();
        ASSERT_TRUE(delegate->WaitDone());
        // The queue must be idle before it is destroyed at the end of the block. The connection
        // was given only its address, so the cancel below must not use it.
        queue.WaitUntilAllOperationsAreFinished();
    }
    connection->cancel();
    EXPECT_EQ(delegate->Events().back(), "finish");
}

TEST_F(NSURLConnectionTest, ConnectionsShareTheQueueOneCallAtATimeEach)
{
    // Twelve downloads at once on a queue of four threads.
    std::vector<std::shared_ptr<RecordingDelegate>> delegates;
    std::vector<std::shared_ptr<NSURLConnection>> connections;
    for (int i = 0; i < 12; ++i)
    {
        delegates.push_back(std::make_shared<RecordingDelegate>());
        // Each download has a length of its own, 300000 to 300011, so data that reached the wrong
        // delegate would show in its size.
        connections.push_back(NSURLConnection::connectionWithRequest(
            NSMutableURLRequest(m_Server.URL("/big/" + std::to_string(300000 + i))), delegates.back(), false));
        connections.back()->setDelegateQueue(&m_Queue);
    }
    // Starting only after all twelve exist makes the loads overlap as much as possible.
    for (auto& connection : connections)
        connection->start();
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(delegates[i]->WaitDone());
        EXPECT_EQ(delegates[i]->Events(), (std::vector<std::string>{"send", "response 200", "data", "finish"}));
        // Calls for different connections may run side by side, but those for one delegate must
        // not, even with four threads free.
        EXPECT_FALSE(delegates[i]->overlapped);
        ASSERT_EQ(delegates[i]->data.size(), 300000u + i);
        bool same = true;
        // The expected byte follows from its position: k = 36 gives 252 % 251 = 1. The cast is
        // needed because char may be signed, and values above 127 would then compare as negative.
        for (size_t k = 0; k < delegates[i]->data.size(); ++k)
            same = same && static_cast<uint8_t>(delegates[i]->data[k]) == k * 7 % 251;
        EXPECT_TRUE(same);
    }
}

TEST_F(NSURLConnectionTest, SynchronousLoads)
{
    // There is no delegate to ask, so the redirect is followed at once, and the result carries the
    // final URL and status.
    foundation::URLResult ok = NSURLConnection::sendSynchronousRequest(NSMutableURLRequest(m_Server.URL("/redirect/302?/big/1000")));
    ASSERT_TRUE(ok.response.has_value());
    EXPECT_EQ(ok.response->statusCode, 200);
    EXPECT_EQ(ok.response->url, m_Server.URL("/big/1000"));
    EXPECT_EQ(ok.response->expectedContentLength, 1000);
    ASSERT_TRUE(ok.data.has_value());
    EXPECT_EQ(ok.data->size(), 1000u);
    EXPECT_FALSE(ok.error.has_value());

    // A 404 is still an answer from the server, so it comes back as a response.
    foundation::URLResult missing = NSURLConnection::sendSynchronousRequest(NSMutableURLRequest(m_Server.URL("/nothing")));
    ASSERT_TRUE(missing.response.has_value());
    EXPECT_EQ(missing.response->statusCode, 404);

    foundation::URLResult refused = NSURLConnection::sendSynchronousRequest(
        NSMutableURLRequest("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/"));
    // When no connection is made there is no data at all, as opposed to empty data, and the error
    // tells why.
    EXPECT_FALSE(refused.data.has_value());
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(refused.error->code, foundation::kURLErrorCannotConnectToHost);
}
} // namespace
