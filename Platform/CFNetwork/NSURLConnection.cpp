/*
 * Runs an HTTP request as events passed between libcurl transfers on the network thread and
 * delegate calls on an operation queue. start() queues a kWillSend event; Drain hands it to the
 * delegate, and the request that comes back is posted to the network thread, where Begin creates a
 * Transfer. The transfer's callbacks queue the response, data and upload progress, and OnDone
 * follows with a finish, a failure, a redirect (kWillSend again) or a challenge. Both sides share
 * State, whose mutex guards the event queue. After a kFail or kFinish no further event is
 * accepted.
 */
#include "Platform/CFNetwork/NSURLConnection.h"

#include "Platform/CFNetwork/BoundStreams.h"
#include "Platform/CFNetwork/CurlErrors.h"
#include "Platform/CFNetwork/HTTPResponseHead.h"
#include "Platform/CFNetwork/NSURL.h"
#include "Platform/CFNetwork/NetworkThread.h"
#include "Platform/Foundation/OperationQueue.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <strings.h>

namespace cfnetwork
{
namespace
{
    // Redirects a connection follows before it fails as in a loop.
    const int kMaxRedirects = 16;
    // Coalesced received bytes are handed over in pieces of at most this.
    const size_t kMaxDataEvent = 1 << 20;
    // The most of a 401's body held while its challenge waits for an answer.
    const size_t kMaxHeldChallengeBody = 1 << 20;

    bool SameText(const std::string& a, const char* b)
    {
        return strcasecmp(a.c_str(), b) == 0;
    }

    // Only the text before the first ':' is compared, without regard to case; a text without a
    // colon is refused.
    bool IsHTTPScheme(const std::string& url)
    {
        size_t colon = url.find(':');
        if (colon == std::string::npos)
            return false;
        std::string scheme = url.substr(0, colon);
        return SameText(scheme, "http") || SameText(scheme, "https");
    }

    // A code without a text of its own gets the default one, so the result is never null.
    const char* Describe(int code)
    {
        switch (code)
        {
            case foundation::kURLErrorCancelled: return "cancelled";
            case foundation::kURLErrorBadURL: return "bad URL";
            case foundation::kURLErrorTimedOut: return "The request timed out.";
            case foundation::kURLErrorUnsupportedURL: return "unsupported URL";
            case foundation::kURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
            case foundation::kURLErrorCannotConnectToHost: return "Could not connect to the server.";
            case foundation::kURLErrorNetworkConnectionLost: return "The network connection was lost.";
            case foundation::kURLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
            case foundation::kURLErrorBadServerResponse: return "bad server response";
            case foundation::kURLErrorUserCancelledAuthentication: return "The authentication was cancelled.";
            case foundation::kURLErrorRequestBodyStreamExhausted: return "The request body stream was exhausted.";
            case foundation::kURLErrorSecureConnectionFailed: return "An SSL error has occurred and a secure connection to the server cannot be made.";
            case foundation::kURLErrorServerCertificateUntrusted: return "The certificate for this server is invalid.";
            default: return "An unknown error occurred.";
        }
    }

    NSError MakeError(int code)
    {
        return NSError{foundation::kURLErrorDomain, code, Describe(code)};
    }

    // Header fields of requests that libcurl writes itself from the body and URL.
    bool IsPlatformHeader(const std::string& name)
    {
        for (const char* own : {"Content-Length", "Connection", "Host", "Transfer-Encoding", "Expect"})
            if (SameText(name, own))
                return true;
        return false;
    }

    // A file that cannot be opened gives the same empty text as an empty file; TrustBlob takes
    // both as having no anchors.
    std::string FileText(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return file ? text.str() : std::string();
    }

    // The system store and the anchors file as one PEM text; empty without
    // anchors (libcurl's own store alone). Read again when the name changes.
    const std::string& TrustBlob(CURL* easy)
    {
        // Kept between calls so that the files are not read for each transfer. There is no lock:
        // Start calls this on the network thread.
        static std::string s_Name;
        static std::string s_Blob;
        const char* name = std::getenv("VORLA_TRUST_ANCHORS");
        std::string current = name ? name : "";
        if (current != s_Name)
        {
            // The name is stored before the file is read, so a file that could not be read is not
            // tried again until the name changes.
            s_Name = current;
            s_Blob.clear();
            std::string anchors = current.empty() ? std::string() : FileText(current);
            if (!anchors.empty())
            {
                char* system = nullptr;
                // libcurl's default CA file goes in first: a CA blob set on a handle takes that
                // file's place, so the anchors alone would shut out the usual roots.
                curl_easy_getinfo(easy, CURLINFO_CAINFO, &system);
                if (system)
                    s_Blob = FileText(system);
                // Keeps the two PEM texts on separate lines when the first does not end in a line
                // break.
                s_Blob += "\n";
                s_Blob += anchors;
            }
        }
        return s_Blob;
    }
} // namespace

// What the delegate is told, queued per connection so that its calls run
// one at a time and in order on the delegate queue.
struct ConnectionEvent
{
    enum Kind
    {
        kWillSend,
        kResponse,
        kData,
        kSentBody,
        kFail,
        kFinish,
        kChallenge,
    };
    explicit ConnectionEvent(Kind what) : kind(what) {}
    Kind kind;
    // Set for kResponse and kChallenge, and for kWillSend only after a redirect, which is how
    // Deliver tells a redirect from the first send.
    std::optional<NSHTTPURLResponse> response;
    // The received bytes of a kData event, or the 401's held body in a kChallenge.
    std::vector<uint8_t> data;
    NSMutableURLRequest request;
    // bytesWritten covers the bytes since the previous report, totalWritten the transfer so far;
    // totalExpected is -1 when the body is a stream alone.
    int64_t bytesWritten = 0;
    int64_t totalWritten = 0;
    int64_t totalExpected = 0;
    int errorCode = 0;
    int previousFailures = 0;
};

class Transfer;

// Shared by the connection, its transfer, the challenge senders and the posted tasks, so it can
// outlive the connection object.
struct NSURLConnection::State : std::enable_shared_from_this<NSURLConnection::State>
{
    NSMutableURLRequest original;
    std::shared_ptr<NSURLConnectionDelegate> delegate;
    foundation::OperationQueue* queue = nullptr;
    // Set in start() and cleared by the last Drain. Through this loop of ownership a started
    // connection stays alive until it ends or is cancelled, even if the caller keeps no reference
    // to it.
    std::shared_ptr<NSURLConnection> self;
    std::atomic<bool> started{false};
    std::atomic<bool> cancelled{false};
    // Set when a kFail or kFinish enters the queue, which is before the delegate hears of it.
    std::atomic<bool> ended{false};

    std::mutex mutex;
    std::deque<ConnectionEvent> events;
    // True from the moment a Drain is scheduled until it finds nothing left to do. It keeps two
    // drains from running at once, and so the delegate's calls in order, even on a queue that runs
    // operations in parallel.
    bool draining = false;

    // On the network thread only.
    std::unique_ptr<Transfer> transfer;
    int redirects = 0;
    int challenges = 0;
    // Set by an answered challenge and read by Begin when it starts the next transfer.
    std::optional<NSURLCredential> credential;

    void Enqueue(ConnectionEvent event);
    void Drain();
    void Deliver(NSURLConnection& connection, NSURLConnectionDelegate& delegate, ConnectionEvent& event);
    void Fail(int code)
    {
        ConnectionEvent event{ConnectionEvent::kFail};
        event.errorCode = code;
        Enqueue(std::move(event));
    }
    // On the network thread.
    void Begin(NSMutableURLRequest request);
    void StopTransfer();
};

namespace
{
    foundation::OperationQueue& DefaultQueue()
    {
        // Never deleted, so it is still there for connections running while the program's statics
        // are destroyed.
        static foundation::OperationQueue* queue = new foundation::OperationQueue(4, "org.vorla.cfnetwork.default");
        return *queue;
    }
} // namespace

// May be called from any thread: it adds the event, or merges it into the last one, and schedules
// a Drain if none is under way.
void NSURLConnection::State::Enqueue(ConnectionEvent event)
{
    bool schedule = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // After the end or a cancel the delegate queue is not touched again.
        if (ended || cancelled)
            return;
        // Set under the same lock as the check above, so when two ends compete, say a cancelled
        // authentication and a failure, the first one wins and the other is dropped.
        if (event.kind == ConnectionEvent::kFail || event.kind == ConnectionEvent::kFinish)
            ended = true;
        // Merging looks at the last event alone, because reaching further back would change the
        // order. With 700000 bytes waiting, 300000 more are appended; another 100000 would pass
        // the limit of 1048576 and start a new event.
        ConnectionEvent* last = events.empty() ? nullptr : &events.back();
        if (last && event.kind == ConnectionEvent::kData && last->kind == ConnectionEvent::kData &&
            last->data.size() + event.data.size() <= kMaxDataEvent)
            last->data.insert(last->data.end(), event.data.begin(), event.data.end());
        else if (last && event.kind == ConnectionEvent::kSentBody && last->kind == ConnectionEvent::kSentBody)
        {
            // The step adds up while the total is replaced: reports of 100 (total 100) and 50
            // (total 150) become one of 150 with total 150.
            last->bytesWritten += event.bytesWritten;
            last->totalWritten = event.totalWritten;
        }
        else
            events.push_back(std::move(event));
        if (!draining)
            schedule = draining = true;
    }
    if (schedule)
    {
        // Done after the lock is released, so the mutex is free when Drain asks for it. The shared
        // pointer keeps the state alive until the operation has run.
        std::shared_ptr<State> keep = shared_from_this();
        queue->AddOperation([keep] { keep->Drain(); });
    }
}

// Delivers events until the queue is empty or the connection cancelled. An event queued by a
// delegate call is picked up by the same loop, since draining is still set.
void NSURLConnection::State::Drain()
{
    std::shared_ptr<NSURLConnection> connection;
    std::shared_ptr<NSURLConnectionDelegate> target;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // These copies last for the whole run: the resets below then drop only the state's
        // references, and neither object is destroyed in the middle of a delegate call.
        connection = self;
        target = delegate;
    }
    for (;;)
    {
        // A placeholder, as the type has no default constructor; it is overwritten before use.
        ConnectionEvent event{ConnectionEvent::kFinish};
        {
            std::lock_guard<std::mutex> lock(mutex);
            // An empty queue without an end is just a pause: draining goes back to false and the
            // next Enqueue schedules a new run.
            if (events.empty() || cancelled || !connection)
            {
                events.clear();
                draining = false;
                // The last word was said: let go of the delegate and of the
                // connection itself (after this call, outside the lock).
                if (ended || cancelled)
                {
                    self.reset();
                    delegate.reset();
                }
                break;
            }
            event = std::move(events.front());
            events.pop_front();
        }
        // Called without the lock, because the delegate may call cancel() and an answered
        // challenge may call Enqueue; both lock the same mutex, which one thread cannot take
        // twice.
        Deliver(*connection, *target, event);
    }
}

// Answers a challenge once, from any thread.
class ChallengeSender : public NSURLAuthenticationChallengeSender
{
public:
    ChallengeSender(std::shared_ptr<NSURLConnection::State> state, NSHTTPURLResponse response, std::vector<uint8_t> body,
                    NSMutableURLRequest request)
        : m_State(std::move(state)), m_Response(std::move(response)), m_Body(std::move(body)), m_Request(std::move(request))
    {
    }

    // A challenge dropped unanswered gets the default handling, so that
    // its connection does not wait for ever.
    ~ChallengeSender() override { DeliverAsIs(); }

    void useCredential(const NSURLCredential& credential, const NSURLAuthenticationChallenge&) override
    {
        // The exchange lets one answer through, whichever method or thread comes first; the
        // destructor's default answer competes in the same way.
        if (m_Answered.exchange(true))
            return;
        // The task gets its own copies, since the sender may be gone before the network thread
        // runs it.
        std::shared_ptr<NSURLConnection::State> state = m_State;
        NSMutableURLRequest request = m_Request;
        // The credential and Begin belong to the network thread. OnDone has dropped the transfer
        // that brought the 401 by now, so the request goes out on a new one.
        network::Post([state, request, credential] {
            if (state->cancelled)
                return;
            state->credential = credential;
            state->Begin(request);
        });
    }
    void continueWithoutCredential(const NSURLAuthenticationChallenge&) override { DeliverAsIs(); }
    void cancelAuthenticationChallenge(const NSURLAuthenticationChallenge&) override
    {
        // Fail just queues an event, so no step over the network thread is needed.
        if (!m_Answered.exchange(true))
            m_State->Fail(foundation::kURLErrorUserCancelledAuthentication);
    }
    void performDefaultHandling(const NSURLAuthenticationChallenge&) override { DeliverAsIs(); }

private:
    // Plays back the held 401 as an ordinary response: head, body if there was one, then the
    // finish. After a cancel, Enqueue drops them all.
    void DeliverAsIs()
    {
        if (m_Answered.exchange(true))
            return;
        ConnectionEvent response{ConnectionEvent::kResponse};
        response.response = m_Response;
        m_State->Enqueue(std::move(response));
        if (!m_Body.empty())
        {
            ConnectionEvent data{ConnectionEvent::kData};
            data.data = std::move(m_Body);
            m_State->Enqueue(std::move(data));
        }
        m_State->Enqueue(ConnectionEvent{ConnectionEvent::kFinish});
    }

    std::shared_ptr<NSURLConnection::State> m_State;
    NSHTTPURLResponse m_Response;
    std::vector<uint8_t> m_Body;
    NSMutableURLRequest m_Request;
    std::atomic<bool> m_Answered{false};
};

// Runs on the delegate queue, called by Drain for one event at a time and without the lock.
void NSURLConnection::State::Deliver(NSURLConnection& connection, NSURLConnectionDelegate& target, ConnectionEvent& event)
{
    switch (event.kind)
    {
        case ConnectionEvent::kWillSend:
        {
            const NSHTTPURLResponse* redirect = event.response ? &*event.response : nullptr;
            // The delegate may change the request or refuse it, for the first send as well as for
            // a redirect.
            std::optional<NSMutableURLRequest> next = target.willSendRequest(connection, event.request, redirect);
            if (!next)
            {
                // Nothing to send: the connection ends without another word.
                connection.cancel();
                return;
            }
            // The first send has no response and is not counted. Redirects 1 to 16 are followed;
            // the 17th is still shown to the delegate and then fails the connection.
            if (redirect && ++redirects > kMaxRedirects)
            {
                Fail(foundation::kURLErrorHTTPTooManyRedirects);
                return;
            }
            std::shared_ptr<State> state = shared_from_this();
            // The flag is read again inside the task, since cancel() may come between the post and
            // the run.
            network::Post([state, request = std::move(*next)] {
                if (!state->cancelled)
                    state->Begin(request);
            });
            return;
        }
        case ConnectionEvent::kResponse: target.didReceiveResponse(connection, *event.response); return;
        case ConnectionEvent::kData: target.didReceiveData(connection, event.data.data(), event.data.size()); return;
        case ConnectionEvent::kSentBody:
            target.didSendBodyData(connection, event.bytesWritten, event.totalWritten, event.totalExpected);
            return;
        case ConnectionEvent::kFail: target.didFailWithError(connection, MakeError(event.errorCode)); return;
        case ConnectionEvent::kFinish: target.connectionDidFinishLoading(connection); return;
        case ConnectionEvent::kChallenge:
        {
            std::optional<NSURLAuthenticationChallenge> challenge;
            {
                const NSHTTPURLResponse& response = *event.response;
                std::optional<NSURL> url = NSURL::URLWithString(event.request.URL());
                NSURLProtectionSpace space;
                if (url)
                {
                    space.host = url->host();
                    space.protocol = url->scheme();
                    // Lower case makes the comparison below work for a URL written with "HTTPS",
                    // which then gets port 443 when it names none.
                    for (char& c : space.protocol)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    space.port = url->port().value_or(space.protocol == "https" ? 443 : 80);
                }
                space.realm = RealmOf(response.valueForHTTPHeaderField("WWW-Authenticate").value_or(""));
                space.authenticationMethod = NSURLAuthenticationMethodHTTPBasic;
                // The sender takes over the held body. If the delegate neither answers nor keeps a
                // copy of the challenge, the sender is destroyed on return and queues the 401 as
                // it is, for the same Drain to deliver.
                auto sender = std::make_shared<ChallengeSender>(shared_from_this(), response, std::move(event.data), event.request);
                challenge.emplace(std::move(space), event.previousFailures, response, sender);
            }
            target.willSendRequestForAuthenticationChallenge(connection, *challenge);
            return;
        }
    }
}
// One attempt on the network thread: the easy handle, what it sends and
// what came back so far.
class Transfer : public NetworkTransfer
{
public:
    enum class Mode
    {
        kHeaders,  // no final response yet
        kDeliver,  // the response went to the delegate; bytes follow it
        kRedirect, // stopped at a redirect
        kChallenge // a 401 asking for Basic: the body waits for the answer
    };

    Transfer(std::shared_ptr<NSURLConnection::State> state, NSMutableURLRequest request)
        : m_State(std::move(state)), m_Request(std::move(request))
    {
    }

    ~Transfer() override
    {
        // The handle goes before the header list: libcurl does not copy that list, so it has to
        // outlast the handle's use of it. After OnDone the handle is already null and this step is
        // skipped.
        if (m_Easy)
        {
            network::Remove(m_Easy);
            curl_easy_cleanup(m_Easy);
        }
        curl_slist_free_all(m_Headers);
        // The stream belongs to the request and may live on; without this it would go on posting
        // wake-ups for a transfer that is gone.
        if (m_Request.HTTPBodyStream())
            m_Request.HTTPBodyStream()->setReadableCallback(nullptr);
    }

    // False when libcurl takes no handle; the connection has failed then.
    bool Start(const std::optional<NSURLCredential>& credential)
    {
        m_Easy = curl_easy_init();
        if (!m_Easy)
            return false;
        CURL* e = m_Easy;
        curl_easy_setopt(e, CURLOPT_URL, m_Request.URL().c_str());
        // Keeps libcurl from using signals, for example for name lookup timeouts, which do not
        // suit a program with several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are not left to libcurl: OnHeaderLine stops at them, and the delegate is asked
        // before the next request.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        // An empty proxy name also switches off the proxy settings libcurl would read from the
        // environment.
        curl_easy_setopt(e, CURLOPT_PROXY, "");
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // The body is passed on as it was sent, still compressed if the server compressed it, so
        // its size agrees with "Content-Length".
        curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::HeaderCallback);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::WriteCallback);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(e, CURLOPT_PRIVATE, this);
        // This option limits the connect phase alone, with 2.5 seconds becoming 2500 ms;
        // ShouldStop watches for silence over the whole transfer.
        const double timeout = m_Request.timeoutInterval();
        // Beyond a day is as good as for ever, and keeps the milliseconds in range.
        if (timeout > 0 && timeout < 86400.0)
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout * 1000.0 + 0.5));
        const std::string& trust = TrustBlob(e);
        if (!trust.empty())
        {
            // The copy flag lets TrustBlob replace its text later without touching the data of
            // running transfers.
            curl_blob blob{const_cast<char*>(trust.data()), trust.size(), CURL_BLOB_COPY};
            curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        }
        if (credential)
        {
            curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(e, CURLOPT_USERNAME, credential->user().c_str());
            curl_easy_setopt(e, CURLOPT_PASSWORD, credential->password().c_str());
        }

        const std::string& method = m_Request.HTTPMethod();
        const std::shared_ptr<NSInputStream>& stream = m_Request.HTTPBodyStream();
        const bool hasBytes = m_Request.HTTPBody() && !m_Request.HTTPBody()->empty();
        if (hasBytes || stream)
        {
            m_ExpectedToWrite = hasBytes ? static_cast<int64_t>(m_Request.HTTPBody()->size()) : NSHTTPURLResponse::kUnknownLength;
            // POST mode makes libcurl fetch the body through ReadCallback. For another method,
            // such as PUT, the custom request below changes the word on the request line and keeps
            // that way of sending.
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // -1: sent chunked.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_ExpectedToWrite));
            curl_easy_setopt(e, CURLOPT_READFUNCTION, &Transfer::ReadCallback);
            curl_easy_setopt(e, CURLOPT_READDATA, this);
            if (method != "POST")
                curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
            if (stream)
            {
                // Opened before the transfer starts, because a read from a stream that is not open
                // makes ReadCallback abort.
                stream->open();
                // A weak pointer, since the stream is held by the request inside this state: a
                // strong one would close a circle and keep them all alive.
                std::weak_ptr<NSURLConnection::State> weak = m_State;
                stream->setReadableCallback([weak] {
                    // The callback runs on the writer's thread, so it goes to the network thread
                    // before looking at the transfer. It resumes whichever transfer is there by
                    // then.
                    network::Post([weak] {
                        if (std::shared_ptr<NSURLConnection::State> state = weak.lock())
                            if (state->transfer)
                                state->transfer->Resume();
                    });
                });
            }
        }
        else if (method == "GET")
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        else if (method == "HEAD")
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        else
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());

        for (const auto& field : m_Request.allHTTPHeaderFields())
        {
            // Dropped because libcurl derives these from the body and the URL; a caller's own
            // "Content-Length" could contradict what is really sent.
            if (IsPlatformHeader(field.first))
                continue;
            // "Name;" is libcurl's form of a field sent with an empty value.
            std::string line = field.second.empty() ? field.first + ";" : field.first + ": " + field.second;
            m_Headers = curl_slist_append(m_Headers, line.c_str());
        }
        // libcurl's own "Expect: 100-continue" stays out.
        m_Headers = curl_slist_append(m_Headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_Headers);

        // The idle clock has to start before the handle is added, as ShouldStop measures from it.
        m_LastActivity = std::chrono::steady_clock::now();
        network::Add(e, this);
        return true;
    }

    // Does nothing unless ReadCallback has paused the upload, so surplus wake-ups from the stream
    // are harmless.
    void Resume()
    {
        if (m_Paused)
        {
            // Cleared before the call, because libcurl may run callbacks inside it: a ReadCallback
            // that pauses again sets the flag, and clearing it afterwards would lose that.
            m_Paused = false;
            Touch();
            curl_easy_pause(m_Easy, CURLPAUSE_CONT);
        }
    }

    // Measures silence, not total time: header lines, received bytes and calls for upload data
    // move the clock forward. With an interval of 60, a transfer last active 59 seconds ago goes
    // on, and one at 60 is stopped.
    bool ShouldStop(std::chrono::steady_clock::time_point now, int* curlCode) override
    {
        const double timeout = m_Request.timeoutInterval();
        // Written as a negation so that NaN, like zero and negative values, means no limit.
        if (!(timeout > 0) || std::chrono::duration<double>(now - m_LastActivity).count() < timeout)
            return false;
        *curlCode = CURLE_OPERATION_TIMEDOUT;
        return true;
    }

    // Turns the end of a transfer into the next event. The order of the tests matters, as a
    // transfer stopped on purpose also arrives with an error code.
    void OnDone(int code) override
    {
        // The state owns this transfer and the transfer holds the state. This copy keeps the state
        // alive when the reset below destroys the transfer together with its own pointer.
        std::shared_ptr<NSURLConnection::State> state = m_State;
        curl_easy_cleanup(m_Easy);
        m_Easy = nullptr;
        // What is still needed is moved or copied into locals before the transfer goes.
        Mode mode = m_Mode;
        std::optional<NSHTTPURLResponse> response = std::move(m_Response);
        std::vector<uint8_t> body = std::move(m_HeldBody);
        std::optional<std::string> location = std::move(m_Location);
        NSMutableURLRequest request = m_Request;
        const bool headTooLarge = m_HeadTooLarge;
        // This transfer is over: nothing below may touch its members.
        state->transfer.reset();
        if (state->cancelled)
            return;

        // Tested before the code: refusing the header line made libcurl report a write error,
        // which would otherwise fail the connection instead of following the redirect.
        if (mode == Mode::kRedirect)
        {
            ConnectionEvent event{ConnectionEvent::kWillSend};
            event.request = RedirectedRequest(request, response->statusCode(), *location);
            event.response = std::move(response);
            state->Enqueue(std::move(event));
            return;
        }
        // Stopped in the same way by HeaderCallback; the general mapping would give this write
        // error as kURLErrorUnknown.
        if (headTooLarge)
        {
            state->Fail(foundation::kURLErrorBadServerResponse);
            return;
        }
        if (code != CURLE_OK)
        {
            state->Fail(URLErrorCodeForCurlCode(code));
            return;
        }
        if (mode == Mode::kChallenge)
        {
            ConnectionEvent event{ConnectionEvent::kChallenge};
            event.response = std::move(response);
            event.data = std::move(body);
            event.request = std::move(request);
            // The count is taken before it is raised: the first challenge reports 0 failures, and
            // one that follows a rejected credential reports 1.
            event.previousFailures = state->challenges++;
            state->Enqueue(std::move(event));
            return;
        }
        // The transfer succeeded for libcurl, yet no complete final head arrived, so there is
        // nothing to deliver.
        if (mode == Mode::kHeaders)
        {
            state->Fail(foundation::kURLErrorBadServerResponse);
            return;
        }
        state->Enqueue(ConnectionEvent{ConnectionEvent::kFinish});
    }

private:
    static NSMutableURLRequest RedirectedRequest(const NSMutableURLRequest& from, int status, const std::string& url)
    {
        NSMutableURLRequest next = from;
        next.setURL(url);
        // A 303 turns any method but HEAD into GET, and a 301 or 302 does so for POST alone. A PUT
        // answered with 302, or a POST with 307, keeps its method and body.
        const bool toGet = (status == 303 && from.HTTPMethod() != "HEAD") ||
                           ((status == 301 || status == 302) && from.HTTPMethod() == "POST");
        if (toGet)
        {
            next.setHTTPMethod("GET");
            next.setHTTPBody(std::nullopt);
            next.setHTTPBodyStream(nullptr);
        }
        return next;
    }

    void Touch() { m_LastActivity = std::chrono::steady_clock::now(); }

    static size_t HeaderCallback(char* text, size_t size, size_t count, void* user)
    {
        Transfer* self = static_cast<Transfer*>(user);
        const size_t length = size * count;
        self->Touch();
        // Any return other than the full length makes libcurl stop the transfer.
        return self->OnHeaderLine(std::string_view(text, length)) ? length : 0;
    }

    bool OnHeaderLine(std::string_view line)
    {
        switch (m_Head.AddLine(line))
        {
            case HTTPResponseHead::Result::kMore: return true;
            case HTTPResponseHead::Result::kTooLarge: m_HeadTooLarge = true; return false;
            case HTTPResponseHead::Result::kComplete: break;
        }
        // The head is complete here, with interim ones left out, and the classification decides
        // the mode the body callback works in.
        NSHTTPURLResponse response(m_Request.URL(), m_Head.statusCode(), m_Head.fields());
        switch (ClassifyResponse(response, &m_Location))
        {
            case ResponseKind::kRedirect:
                m_Mode = Mode::kRedirect;
                m_Response = std::move(response);
                // Stops the transfer: the redirect's body is never read.
                return false;
            case ResponseKind::kBasicChallenge:
                // The response is kept back instead of queued: the delegate sees it only if the
                // challenge ends without a credential, or if the body grows too large to hold.
                m_Mode = Mode::kChallenge;
                m_Response = std::move(response);
                return true;
            case ResponseKind::kPlain: break;
        }
        m_Mode = Mode::kDeliver;
        ConnectionEvent event(ConnectionEvent::kResponse);
        event.response = std::move(response);
        m_State->Enqueue(std::move(event));
        return true;
    }

    static size_t WriteCallback(char* bytes, size_t size, size_t count, void* user)
    {
        Transfer* self = static_cast<Transfer*>(user);
        const size_t length = size * count;
        self->Touch();
        // With 1000000 bytes held, 100000 more would pass 1048576: the mode changes, the response
        // and the held bytes are queued, and the new bytes follow below as ordinary data.
        if (self->m_Mode == Mode::kChallenge && self->m_HeldBody.size() + length > kMaxHeldChallengeBody)
        {
            // A challenge's body is held until the answer; one too large to
            // hold is no challenge a connection can wait on: it is delivered.
            self->m_Mode = Mode::kDeliver;
            ConnectionEvent response(ConnectionEvent::kResponse);
            response.response = std::move(self->m_Response);
            // A moved-from optional still counts as holding a value, so it is emptied explicitly.
            self->m_Response.reset();
            self->m_State->Enqueue(std::move(response));
            ConnectionEvent held(ConnectionEvent::kData);
            held.data = std::move(self->m_HeldBody);
            self->m_HeldBody.clear();
            if (!held.data.empty())
                self->m_State->Enqueue(std::move(held));
        }
        if (self->m_Mode == Mode::kChallenge)
            self->m_HeldBody.insert(self->m_HeldBody.end(), bytes, bytes + length);
        else if (self->m_Mode == Mode::kDeliver && length > 0)
        {
            ConnectionEvent event{ConnectionEvent::kData};
            event.data.assign(bytes, bytes + length);
            self->m_State->Enqueue(std::move(event));
        }
        return length;
    }

    // Gives libcurl the next piece of the body. Returning 0 ends the upload, which happens when
    // the stream is at its end or the bytes are used up.
    static size_t ReadCallback(char* buffer, size_t size, size_t count, void* user)
    {
        Transfer* self = static_cast<Transfer*>(user);
        const size_t room = size * count;
        self->Touch();
        size_t given = 0;
        if (const std::shared_ptr<NSInputStream>& stream = self->m_Request.HTTPBodyStream())
        {
            int64_t read = stream->read(reinterpret_cast<uint8_t*>(buffer), room);
            if (read < 0)
            {
                // A negative read means two things. On an open stream there is nothing yet, so the
                // upload pauses; otherwise it is aborted, which CurlErrors maps to
                // kURLErrorCancelled.
                if (stream->streamStatus() != NSStreamStatus::kOpen)
                    return CURL_READFUNC_ABORT;
                // Resume is posted to this same thread, so bytes arriving right now cannot wake
                // the transfer before the pause is in place.
                self->m_Paused = true;
                return CURL_READFUNC_PAUSE;
            }
            given = static_cast<size_t>(read);
        }
        else
        {
            const std::vector<uint8_t>& body = *self->m_Request.HTTPBody();
            // A body of 100000 bytes with room for 65536 goes out as 65536, then 34464, then 0.
            // The subtraction cannot wrap, as no more than the rest is ever added to m_Written.
            given = std::min(room, body.size() - self->m_Written);
            std::memcpy(buffer, body.data() + self->m_Written, given);
        }
        if (given > 0)
        {
            self->m_Written += given;
            ConnectionEvent event{ConnectionEvent::kSentBody};
            event.bytesWritten = static_cast<int64_t>(given);
            event.totalWritten = static_cast<int64_t>(self->m_Written);
            event.totalExpected = self->m_ExpectedToWrite;
            self->m_State->Enqueue(std::move(event));
        }
        return given;
    }

    std::shared_ptr<NSURLConnection::State> m_State;
    NSMutableURLRequest m_Request;
    CURL* m_Easy = nullptr;
    curl_slist* m_Headers = nullptr;
    Mode m_Mode = Mode::kHeaders;
    HTTPResponseHead m_Head;
    bool m_HeadTooLarge = false;
    std::optional<NSHTTPURLResponse> m_Response;
    std::optional<std::string> m_Location;
    // The body of a 401 while the mode is kChallenge, at most kMaxHeldChallengeBody bytes.
    std::vector<uint8_t> m_HeldBody;
    size_t m_Written = 0;
    int64_t m_ExpectedToWrite = 0;
    bool m_Paused = false;
    std::chrono::steady_clock::time_point m_LastActivity;
};

void NSURLConnection::State::Begin(NSMutableURLRequest request)
{
    // Checked for each request, not just the first, since a redirect or the delegate may have
    // brought in another scheme.
    if (!IsHTTPScheme(request.URL()))
    {
        Fail(foundation::kURLErrorUnsupportedURL);
        return;
    }
    // A stream already read from cannot be sent again.
    if (request.HTTPBodyStream() && request.HTTPBodyStream()->wasRead())
    {
        Fail(foundation::kURLErrorRequestBodyStreamExhausted);
        return;
    }
    // If an older transfer is still there, it is destroyed by this assignment and so before Start:
    // its destructor clears the stream's callback and must not wipe out the new one.
    transfer = std::make_unique<Transfer>(shared_from_this(), std::move(request));
    if (!transfer->Start(credential))
    {
        transfer.reset();
        Fail(foundation::kURLErrorUnknown);
    }
}

// Runs on the network thread after a cancel. Closing the body stream tells its writer that nobody
// reads any more, and dropping the transfer takes its handle off the network.
void NSURLConnection::State::StopTransfer()
{
    if (transfer && original.HTTPBodyStream())
        original.HTTPBodyStream()->close();
    transfer.reset();
}

std::optional<NSMutableURLRequest> NSURLConnectionDelegate::willSendRequest(NSURLConnection&, const NSMutableURLRequest& request,
                                                                            const NSHTTPURLResponse*)
{
    // By default requests go out unchanged and redirects are followed; returning nothing would
    // cancel the connection.
    return request;
}
void NSURLConnectionDelegate::didReceiveResponse(NSURLConnection&, const NSHTTPURLResponse&) {}
void NSURLConnectionDelegate::didReceiveData(NSURLConnection&, const uint8_t*, size_t) {}
void NSURLConnectionDelegate::didSendBodyData(NSURLConnection&, int64_t, int64_t, int64_t) {}
void NSURLConnectionDelegate::didFailWithError(NSURLConnection&, const NSError&) {}
void NSURLConnectionDelegate::connectionDidFinishLoading(NSURLConnection&) {}
void NSURLConnectionDelegate::willSendRequestForAuthenticationChallenge(NSURLConnection&, const NSURLAuthenticationChallenge& challenge)
{
    // Answers at once, so that a delegate that does not handle challenges receives the 401 as a
    // normal response.
    if (challenge.sender())
        challenge.sender()->performDefaultHandling(challenge);
}

NSURLConnection::NSURLConnection(const NSMutableURLRequest& request, std::shared_ptr<NSURLConnectionDelegate> delegate)
    : m_State(std::make_shared<State>())
{
    m_State->original = request;
    m_State->delegate = std::move(delegate);
}

NSURLConnection::~NSURLConnection()
{
    // A started connection gets here only after the state has let go of it. The flag stops tasks
    // that still hold the state from starting anything more.
    m_State->cancelled = true;
}

std::shared_ptr<NSURLConnection> NSURLConnection::connectionWithRequest(const NSMutableURLRequest& request,
                                                                        std::shared_ptr<NSURLConnectionDelegate> delegate,
                                                                        bool startImmediately)
{
    // The connection must be owned by a shared pointer before start(), which calls
    // shared_from_this().
    std::shared_ptr<NSURLConnection> connection(new NSURLConnection(request, std::move(delegate)));
    if (startImmediately)
        connection->start();
    return connection;
}

void NSURLConnection::setDelegateQueue(foundation::OperationQueue* queue)
{
    // Ignored once started, as events may already be running on the earlier queue. The queue is
    // not owned here, so it has to live until the connection has ended or finished cancelling.
    if (!m_State->started)
        m_State->queue = queue;
}

void NSURLConnection::start()
{
    State& state = *m_State;
    // A second start, or one after a cancel, does nothing, and the delegate is told nothing.
    if (state.cancelled || state.started.exchange(true))
        return;
    if (!state.queue)
        state.queue = &DefaultQueue();
    {
        // Has to come before the first event: Drain takes the connection from here and throws the
        // events away when there is none.
        std::lock_guard<std::mutex> lock(state.mutex);
        state.self = shared_from_this();
    }
    if (!IsHTTPScheme(state.original.URL()))
    {
        state.Fail(foundation::kURLErrorUnsupportedURL);
        return;
    }
    // Even the first request goes past the delegate; no transfer exists until it has answered.
    ConnectionEvent event{ConnectionEvent::kWillSend};
    event.request = state.original;
    state.Enqueue(std::move(event));
}

// May be called from any thread, including from inside a delegate call. Once the flag is set
// Enqueue refuses new events, though a delegate call already running is not interrupted.
void NSURLConnection::cancel()
{
    if (m_State->cancelled.exchange(true))
        return;
    std::shared_ptr<State> state = m_State;
    if (state->started)
    {
        network::Post([state] { state->StopTransfer(); });
        // The queued calls are dropped and the connection lets go of itself.
        // After its end it has let go already (or its last drain will), and
        // the delegate queue may be gone.
        bool schedule = false;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // A Drain under way sees the flag and cleans up by itself. Otherwise one more is
            // scheduled just to clear the events and release the delegate and the connection.
            if (!state->ended && !state->draining)
                schedule = state->draining = true;
        }
        if (schedule)
            state->queue->AddOperation([state] { state->Drain(); });
    }
}

const NSMutableURLRequest& NSURLConnection::originalRequest() const
{
    return m_State->original;
}

namespace
{
    // Gathers the events of one connection into a URLResult and wakes the waiting thread at the
    // end. It keeps the default willSendRequest, which never refuses; a refusal would end the
    // connection silently and leave Wait blocked.
    class SynchronousDelegate : public NSURLConnectionDelegate
    {
    public:
        void didReceiveResponse(NSURLConnection&, const NSHTTPURLResponse& response) override
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Result.response = foundation::URLResponse{response.URL(), response.expectedContentLength(), response.statusCode()};
            // Creates the empty data that didReceiveData appends to, so a response without a body
            // yields empty data rather than none.
            m_Result.data.emplace();
        }
        void didReceiveData(NSURLConnection&, const uint8_t* bytes, size_t length) override
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Result.data->insert(m_Result.data->end(), bytes, bytes + length);
        }
        void didFailWithError(NSURLConnection&, const NSError& error) override
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Result.error = error;
            // Part of a body is not handed out with an error, but a response that did arrive stays
            // in the result.
            m_Result.data.reset();
            m_Done = true;
            m_Wake.notify_all();
        }
        void connectionDidFinishLoading(NSURLConnection&) override
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Done = true;
            m_Wake.notify_all();
        }
        foundation::URLResult Wait()
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // The condition also covers an end that came before the wait began, and wake-ups
            // without a cause.
            m_Wake.wait(lock, [this] { return m_Done; });
            return m_Result;
        }

    private:
        std::mutex m_Mutex;
        std::condition_variable m_Wake;
        bool m_Done = false;
        foundation::URLResult m_Result;
    };
} // namespace

// Blocks the calling thread until the connection has ended, with a queue of its own for the
// delegate calls, so it does not depend on the default queue having room.
foundation::URLResult NSURLConnection::sendSynchronousRequest(const NSMutableURLRequest& request)
{
    foundation::OperationQueue queue;
    auto delegate = std::make_shared<SynchronousDelegate>();
    // Not started at once, because the queue can be set only before the start.
    std::shared_ptr<NSURLConnection> connection = connectionWithRequest(request, delegate, false);
    connection->setDelegateQueue(&queue);
    connection->start();
    foundation::URLResult result = delegate->Wait();
    // The delegate wakes this thread from inside Drain, which still has to release the connection;
    // the local queue must not be destroyed before that operation is over.
    queue.WaitUntilAllOperationsAreFinished();
    return result;
}
} // namespace cfnetwork
