#pragma once
// A connection delegate that writes down what it is told, for the tests.

#include "Platform/CFNetwork/BoundStreams.h"
#include "Platform/CFNetwork/NSURLConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RecordingDelegate : public cfnetwork::NSURLConnectionDelegate
{
public:
    enum class Challenge
    {
        kDefault,
        kCredential,
        kCancel,
        kIgnore,
    };

    // Answers to redirects: true follows, false answers nothing.
    bool followRedirects = true;
    Challenge challengeAnswer = Challenge::kDefault;
    std::string user = "user";
    std::string password = "secret";
    // Called on every body progress report (from the delegate queue).
    std::function<void()> onSentBody;

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::string> events;
    std::vector<int> statuses;
    std::vector<cfnetwork::NSHTTPURLResponse> responses;
    std::vector<cfnetwork::NSHTTPURLResponse> redirects;
    std::vector<cfnetwork::NSMutableURLRequest> proposed;
    std::vector<int> challengeFailureCounts;
    std::string data;
    int64_t sentTotal = 0;
    int64_t sentExpected = 0;
    int errorCode = 0;
    bool done = false;
    std::vector<std::thread::id> threads;
    std::atomic<int> inCall{0};
    std::atomic<bool> overlapped{false};

    std::optional<cfnetwork::NSMutableURLRequest> willSendRequest(cfnetwork::NSURLConnection&, const cfnetwork::NSMutableURLRequest& request,
                                                                  const cfnetwork::NSHTTPURLResponse* redirect) override
    {
        Scope scope(*this);
        std::lock_guard<std::mutex> lock(mutex);
        proposed.push_back(request);
        if (!redirect)
        {
            events.push_back("send");
            return request;
        }
        events.push_back("redirect " + std::to_string(redirect->statusCode()));
        redirects.push_back(*redirect);
        if (!followRedirects)
        {
            // Nothing more is said after this: wake the test.
            done = true;
            wake.notify_all();
            return std::nullopt;
        }
        return request;
    }
    void didReceiveResponse(cfnetwork::NSURLConnection&, const cfnetwork::NSHTTPURLResponse& response) override
    {
        Scope scope(*this);
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("response " + std::to_string(response.statusCode()));
        responses.push_back(response);
    }
    void didReceiveData(cfnetwork::NSURLConnection&, const uint8_t* bytes, size_t length) override
    {
        Scope scope(*this);
        std::lock_guard<std::mutex> lock(mutex);
        if (events.empty() || events.back() != "data")
            events.push_back("data");
        data.append(reinterpret_cast<const char*>(bytes), length);
    }
    void didSendBodyData(cfnetwork::NSURLConnection&, int64_t, int64_t total, int64_t expected) override
    {
        Scope scope(*this);
        {
            std::lock_guard<std::mutex> lock(mutex);
            sentTotal = total;
            sentExpected = expected;
        }
        if (onSentBody)
            onSentBody();
    }
    void didFailWithError(cfnetwork::NSURLConnection&, const cfnetwork::NSError& error) override
    {
        Scope scope(*this);
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("fail " + std::to_string(error.code));
        errorCode = error.code;
        EXPECT_EQ(error.domain, foundation::kURLErrorDomain);
        EXPECT_FALSE(done);
        done = true;
        wake.notify_all();
    }
    void connectionDidFinishLoading(cfnetwork::NSURLConnection&) override
    {
        Scope scope(*this);
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("finish");
        EXPECT_FALSE(done);
        done = true;
        wake.notify_all();
    }
    void willSendRequestForAuthenticationChallenge(cfnetwork::NSURLConnection&,
                                                   const cfnetwork::NSURLAuthenticationChallenge& challenge) override
    {
        Scope scope(*this);
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back("challenge");
            challengeFailureCounts.push_back(challenge.previousFailureCount());
            EXPECT_EQ(challenge.protectionSpace().authenticationMethod, cfnetwork::NSURLAuthenticationMethodHTTPBasic);
            EXPECT_EQ(challenge.protectionSpace().realm, "tests");
        }
        switch (challengeAnswer)
        {
            case Challenge::kDefault: challenge.sender()->performDefaultHandling(challenge); break;
            case Challenge::kCredential:
                challenge.sender()->useCredential(
                    cfnetwork::NSURLCredential(user, password, cfnetwork::NSURLCredentialPersistence::kNone), challenge);
                break;
            case Challenge::kCancel: challenge.sender()->cancelAuthenticationChallenge(challenge); break;
            case Challenge::kIgnore: break;
        }
    }

    // Generous: a loaded machine is slow, and a hang must still end the test.
    bool WaitDone(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return wake.wait_for(lock, limit, [this] { return done; });
    }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

private:
    struct Scope
    {
        explicit Scope(RecordingDelegate& d) : owner(d)
        {
            if (owner.inCall.fetch_add(1) != 0)
                owner.overlapped = true;
            std::lock_guard<std::mutex> lock(owner.mutex);
            owner.threads.push_back(std::this_thread::get_id());
        }
        ~Scope() { owner.inCall.fetch_sub(1); }
        RecordingDelegate& owner;
    };
};
