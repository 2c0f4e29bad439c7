/*
 * Runs web requests from Begin to their final state against a transport that plays back scripted
 * replies, then checks the state, error, recorded attempts, handler callbacks and reference
 * counts. The requests do their work on workers or on the transport's own threads, so the tests
 * pump the main-thread jobs until a condition holds instead of reading results straight after
 * Begin. Where the moment matters, a gated download handler stops the worker inside Prepare, or a
 * script holds its attempts open until an abort. Some cases also call through the script runtime,
 * to see exceptions and properties as scripts do. The request manager is shared by the whole
 * suite, so a test that cleans it up has to initialize it again before it ends.
 */
#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VorlaWebRequest/Public/UploadHandler/UploadHandlerRaw.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestAsyncOperation.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestModule.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Threads/Thread.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Runtime/Utilities/VorlaVersion.h"
#include "Tests/Modules/VorlaWebRequest/VorlaWebRequestTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

using namespace webrequesttest;

namespace
{
// Fixture for the tests that need the script classes, the job queue and an initialized manager.
// These are set up once for the suite, not per test, so state left in the shared manager carries
// over into the next test.
class VorlaWebRequestTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        UseModuleScriptStandIns();
        EnsureRequestServices();
    }
    static void TearDownTestSuite() { ScriptingTests::RestoreStandardMonoManager(); }

    // Begins the request and waits until it is done.
    static void RunToEnd(ScriptedRequest* request)
    {
        // A failed ASSERT returns from this helper alone, and the calling test goes on with its
        // next line. Callers therefore check the state and error themselves afterwards.
        ASSERT_EQ(kWebErrorOK, request->Begin());
        ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    }

    // The list needs at least one reply, because ReplyFor falls back to the last entry by indexing
    // size minus one. The script is shared with the transport, so a test can still read its
    // counters and the transportDestroyed flag after the request is gone.
    static std::shared_ptr<Script> MakeScript(std::vector<Reply> replies, bool asynchronous = false)
    {
        auto script = std::make_shared<Script>();
        script->replies = std::move(replies);
        script->asynchronous = asynchronous;
        return script;
    }

    // The caller owns the returned reference and has to release it, whether or not a request has
    // taken one of its own. The length comes from strlen, so the text cannot carry a zero byte.
    static UploadHandlerRaw* Body(const char* text, const char* type = "")
    {
        UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, text, std::strlen(text));
        upload->SetContentType(core::string(type));
        return upload;
    }
};

// Turns a null message into a visible text, so that a missing message fails the comparison
// readably instead of being passed to the UTF-8 conversion.
std::string Text(DravikString* text)
{
    return text != nullptr ? dravik_string_to_utf8(text) : std::string("(null)");
}
} // namespace

// Each case runs on both kinds of transport. A synchronous one has delivered its reply when
// DoRequest returns, while an asynchronous one reports later from its own thread. Both have to
// give the same attempts and the same end.
TEST_F(VorlaWebRequestTest, AttemptsFollowStatusesAndRedirectsOnBothKindsOfTransport)
{
    struct Expected
    {
        uint32_t method;
        bool body;
    };
    // The attempts list holds one entry for each call the transport should receive, so its length
    // is also the expected number of tries, redirects included.
    struct Case
    {
        const char* name;
        uint32_t method;
        std::vector<Reply> replies;
        VorlaWebRequest::State state;
        WebError error;
        std::vector<Expected> attempts;
    };
    const uint32_t kGet = VorlaWebRequest::kMethodGet, kPost = VorlaWebRequest::kMethodPost;
    // The redirect status decides what the second attempt keeps of a POST with a body. After 301
    // or 308 it is still a POST but has lost the upload handler, after 302 or 303 it is a GET
    // without one, and 307 sends the POST and its body again. The 33-redirect case scripts a
    // single reply that is repeated: 32 redirects are followed, and the redirect answered to the
    // 33rd attempt ends the request with the limit error.
    const std::vector<Case> cases = {
        {"200", kPost, {{200}}, VorlaWebRequest::kStateDone, kWebErrorOK, {{kPost, true}}},
        {"404", kGet, {{404}}, VorlaWebRequest::kStateHttpError, kWebErrorGenericHttpError, {{kGet, false}}},
        {"304 is complete", kGet, {{304}}, VorlaWebRequest::kStateDone, kWebErrorOK, {{kGet, false}}},
        {"301", kPost, {{301, "/b"}, {200}}, VorlaWebRequest::kStateDone, kWebErrorOK, {{kPost, true}, {kPost, false}}},
        {"302", kPost, {{302, "/b"}, {200}}, VorlaWebRequest::kStateDone, kWebErrorOK, {{kPost, true}, {kGet, false}}},
        {"303", kPost, {{303, "/b"}, {200}}, VorlaWebRequest::kStateDone, kWebErrorOK, {{kPost, true}, {kGet, false}}},
        {"307", kPost, {{307, "/b"}, {200}}, VorlaWebRequest::kStateDone, kWebErrorOK, {{kPost, true}, {kPost, true}}},
        {"308", kPost, {{308, "/b"}, {200}}, VorlaWebRequest::kStateDone, kWebErrorOK, {{kPost, true}, {kPost, false}}},
        {"redirect to 404", kGet, {{302, "/b"}, {404}}, VorlaWebRequest::kStateHttpError, kWebErrorGenericHttpError,
         {{kGet, false}, {kGet, false}}},
        {"no Location", kPost, {{302}}, VorlaWebRequest::kStateNetworkError, kWebErrorInvalidRedirect, {{kPost, true}}},
        {"33 redirects", kGet, {{302, "/again"}}, VorlaWebRequest::kStateNetworkError, kWebErrorTooManyRedirects,
         std::vector<Expected>(33, {kGet, false})},
    };
    for (bool asynchronous : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (asynchronous ? ", asynchronous" : ", synchronous"));
            auto script = MakeScript(c.replies, asynchronous);
            ScriptedRequest* request = ScriptedRequest::Create(script);
            request->SetUrl(core::string("http://127.0.0.1:9/a"));
            request->SetMethod(c.method);
            DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(nullptr);
            UploadHandlerRaw* upload = c.method == kPost ? Body("payload") : nullptr;
            // The test keeps its own references to both handlers next to the request's, because it
            // still asks the download handler for its state after the run.
            request->SetDownloadHandler(download);
            request->SetUploadHandler(upload);
            RunToEnd(request);

            EXPECT_EQ(c.state, request->GetState());
            EXPECT_EQ(c.error, request->GetError());
            std::vector<Attempt> attempts = script->Attempts();
            // The sizes have to match before the loop, which uses one index for both lists.
            ASSERT_EQ(c.attempts.size(), attempts.size());
            for (size_t i = 0; i < attempts.size(); ++i)
            {
                EXPECT_EQ(c.attempts[i].method, attempts[i].method) << "attempt " << i;
                EXPECT_EQ(c.attempts[i].body, attempts[i].withUploadHandler) << "attempt " << i;
                if (c.attempts[i].body)
                {
                    EXPECT_EQ("payload", attempts[i].body) << "attempt " << i;
                }
                // The first attempt uses the url as set, and each later one the url worked out
                // from the redirect: the location "/b" keeps the origin of the first url and
                // replaces its path. The scripted location is compared from the second attempt on,
                // which takes a redirect with a location, so a null location is not compared here.
                EXPECT_EQ(i == 0 ? "http://127.0.0.1:9/a" : (c.replies[0].location == std::string("/b") ? "http://127.0.0.1:9/b"
                                                                                                    : "http://127.0.0.1:9/again"),
                          attempts[i].url)
                    << "attempt " << i;
                EXPECT_EQ(VORLA_VERSION_TEXT, attempts[i].headers["X-Vorla-Version"]) << "attempt " << i;
            }
            // One record per attempt, each with the status it saw.
            ASSERT_EQ(attempts.size(), request->GetResponseCount());
            // ReplyFor repeats the last scripted reply, so this also holds in the 33-redirect
            // case, where one reply answers all the attempts.
            for (size_t i = 0; i < attempts.size(); ++i)
                EXPECT_EQ(script->ReplyFor(i).status, request->GetResponse(i)->GetStatusCode());
            // The buffer is complete just when the request ended well. Replies of 404, a missing
            // location and too many redirects leave it unfinished.
            EXPECT_EQ(c.state == VorlaWebRequest::kStateDone, download->IsDone());
            // Download progress is 1 once the request is done, even if it failed or received no
            // body.
            EXPECT_EQ(1.0f, request->GetDownloadProgress());

            request->Release();
            download->Release();
            if (upload != nullptr)
                upload->Release();
            // The chain may still hold a reference when IsDone turns true, so the request can go
            // later than the Release above and on another thread. Waiting for the transport's
            // destructor keeps one case from running into the next.
            EXPECT_TRUE(PumpUntil([&] { return script->transportDestroyed.load(); }));
        }
    }
}

TEST_F(VorlaWebRequestTest, TheBodyOfARepliedRequestReachesItsBuffer)
{
    auto script = MakeScript({{200, nullptr, "hello"}}, true);
    ScriptedRequest* request = ScriptedRequest::Create(script);
    DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(nullptr);
    request->SetDownloadHandler(download);
    // The request's own reference keeps the handler alive from here on. The pointer stays usable
    // for the checks below until the request is released.
    download->Release();
    RunToEnd(request);
    EXPECT_EQ(VorlaWebRequest::kStateDone, request->GetState());
    EXPECT_EQ("hello", std::string(reinterpret_cast<const char*>(download->GetBytes()), download->GetLength()));
    EXPECT_EQ(5u, request->GetDownloadedBytes());
    EXPECT_EQ(200, request->GetResponseCode());
    request->Release();
}

TEST_F(VorlaWebRequestTest, EveryRequestCarriesTheVersionAndABodyItsType)
{
    // The preset name has a default and comes last, so a row that leaves it out sets
    // "Content-Type" and a row can still choose another spelling.
    struct Case
    {
        const char* name;
        const char* body;         // null: no upload handler
        const char* uploadType;
        const char* presetType;   // null: none set on the request
        const char* expectedType; // null: no "Content-Type"
        const char* presetName = "Content-Type";
    };
    // A type set on the request wins over the upload handler's, and one set to an empty text still
    // counts as set. In the last row the header is stored as "content-type". The recorded map is
    // case-sensitive, so "Content-Type" is expected to be absent, which shows that no second
    // header was added beside the lower-case one.
    const Case cases[] = {
        {"no body", nullptr, "", nullptr, nullptr},
        {"untyped body", "x", "", nullptr, "application/octet-stream"},
        {"typed body", "x", "text/plain", nullptr, "text/plain"},
        {"the request's own type", "x", "text/plain", "application/json", "application/json"},
        {"an empty type counts as set", "x", "text/plain", "", ""},
        {"a lower-case name counts as set", "x", "text/plain", "application/json", nullptr, "content-type"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto script = MakeScript({{200}});
        ScriptedRequest* request = ScriptedRequest::Create(script);
        request->SetMethod(VorlaWebRequest::kMethodPut);
        if (c.presetType != nullptr)
        {
            // The header has to go in before Begin, since a request that has begun refuses new
            // headers.
            ASSERT_EQ(kWebErrorOK, request->SetRequestHeader(core::string(c.presetName), core::string(c.presetType)));
        }
        if (c.body != nullptr)
        {
            UploadHandlerRaw* upload = Body(c.body, c.uploadType);
            request->SetUploadHandler(upload);
            upload->Release();
        }
        RunToEnd(request);
        std::vector<Attempt> attempts = script->Attempts();
        ASSERT_EQ(1u, attempts.size());
        EXPECT_EQ(VORLA_VERSION_TEXT, attempts[0].headers["X-Vorla-Version"]);
        // Counted before the map is indexed, because operator[] would insert an empty entry for a
        // missing header and hide its absence.
        EXPECT_EQ(c.expectedType != nullptr, attempts[0].headers.count("Content-Type") == 1);
        if (c.expectedType != nullptr)
        {
            EXPECT_EQ(c.expectedType, attempts[0].headers["Content-Type"]);
        }
        if (c.presetType != nullptr)
        {
            EXPECT_EQ(c.presetType, attempts[0].headers[c.presetName]);
        }
        request->Release();
    }
    // Scripts cannot set the version themselves.
    ScriptedRequest* request = ScriptedRequest::Create(MakeScript({{200}}));
    EXPECT_EQ(kWebErrorCannotOverrideSystemHeaders, request->SetRequestHeader(core::string("X-Vorla-Version"), core::string("1")));
    request->Release();
}

// Codes outside the table give null and not the "Unknown Error" text, so a caller has to check the
// result before using it as a string. The lookup is static and needs neither a request nor the
// fixture.
TEST(VorlaWebRequestErrors, TextsCoverTwoToThirtyEight)
{
    EXPECT_EQ(nullptr, VorlaWebRequest::GetWebErrorString(kWebErrorOKCached));
    EXPECT_EQ(nullptr, VorlaWebRequest::GetWebErrorString(static_cast<WebError>(39)));
    EXPECT_STREQ("Unknown Error", VorlaWebRequest::GetWebErrorString(kWebErrorUnknown));
    EXPECT_STREQ("Redirect limit exceeded", VorlaWebRequest::GetWebErrorString(kWebErrorTooManyRedirects));
    EXPECT_STREQ("No Internet Connection", VorlaWebRequest::GetWebErrorString(kWebErrorNoInternetConnection));
}

namespace
{
// A handler whose Prepare answers as told, after the test lets it go on.
class GatedDownloadHandler : public DownloadHandler
{
public:
    // The handler starts with its gate closed and with one reference that belongs to the caller.
    // Unless Open is called, a request that uses it stays in Prepare.
    static GatedDownloadHandler* Create(WebError prepared)
    {
        auto* handler = VORLA_NEW(GatedDownloadHandler, kMemWebRequest)();
        handler->m_Prepared = prepared;
        return handler;
    }
    GatedDownloadHandler() = default;

    // Claims the full length as consumed though it stores nothing, so a reply with a body counts
    // as accepted. GetLength accordingly stays 0.
    size_t OnReceiveData(const void*, size_t length) override { return length; }
    void OnReceiveContentLength(size_t) override {}
    void OnCompleteContent() override { ++completions; }
    const uint8_t* GetBytes() const override { return nullptr; }
    size_t GetMemorySize() const override { return 0; }
    size_t GetLength() const override { return 0; }
    // A fixed fraction that is neither 0 nor 1, so a test can tell the handler's own progress from
    // the values a request reports by itself.
    float GetProgress() const override { return 0.25f; }
    void OnAbort() override { ++aborts; }
    // Reports that it was entered, then blocks its thread until the gate is open. The wait gives
    // up the mutex, which lets WaitEntered and Open take it meanwhile. This wait has no time
    // limit, so a test that forgets Open leaves the worker here.
    WebError Prepare() override
    {
        DownloadHandler::Prepare();
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Entered = true;
        m_Changed.notify_all();
        // The predicate makes the order of calls irrelevant: if Open ran before Prepare, the wait
        // returns at once.
        m_Changed.wait(lock, [this] { return m_Open; });
        return m_Prepared;
    }

    // The gate stays open once opened, as nothing sets the flag back. Calling this before Begin
    // therefore gives a handler that does not block at all.
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Open = true;
        // One condition variable serves both flags, so everyone is woken and each waiter checks
        // its own predicate. Waking a single waiter could pick the wrong one.
        m_Changed.notify_all();
    }
    // Returns false after 30 seconds without Prepare being entered, so a request that does not
    // reach its handler fails the test instead of hanging it.
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_Entered; });
    }

    // Atomic because the callbacks can come from a worker while the test's thread polls the
    // counts.
    std::atomic<int> completions{0};
    std::atomic<int> aborts{0};

private:
    WebError m_Prepared = kWebErrorOK;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Entered = false;
    bool m_Open = false;
};
} // namespace

TEST_F(VorlaWebRequestTest, ARequestBeginsOnceAndRefusesChangesAfterwards)
{
    auto script = MakeScript({{200}}, true);
    // Holding the attempt keeps the request in progress for as long as the second phase needs.
    // Without it the scripted 200 could end the request during the checks.
    script->holdAttempts = true;
    ScriptedRequest* request = ScriptedRequest::Create(script);
    GatedDownloadHandler* download = GatedDownloadHandler::Create(kWebErrorOK);
    UploadHandlerRaw* upload = Body("x");
    // Setting the handler already held changes nothing.
    EXPECT_EQ(kWebErrorOK, request->SetDownloadHandler(download));
    // The count below is 2, one reference for the test and one for the request. A repeated set
    // that took another reference would make it 3.
    EXPECT_EQ(kWebErrorOK, request->SetDownloadHandler(download));
    EXPECT_EQ(2u, download->GetRefCount());

    ASSERT_EQ(kWebErrorOK, request->Begin());
    // While the worker prepares, the state is still 1: the request must
    // already refuse a second start and any change.
    ASSERT_TRUE(download->WaitEntered());
    for (int phase = 0; phase < 2; ++phase)
    {
        SCOPED_TRACE(phase == 0 ? "while preparing" : "in progress");
        // The plain Begin reports the refusal as an error code, while BeginWebRequest returns null
        // and hands an exception object back through its argument.
        EXPECT_EQ(kWebErrorAlreadySent, request->Begin());
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(nullptr, request->BeginWebRequest(&exception));
        ASSERT_NE(nullptr, exception);
        EXPECT_EQ("VorlaWebRequest has already been sent; cannot begin sending the request again",
                  Text(reinterpret_cast<CorlibException*>(exception)->message));
        EXPECT_EQ("InvalidOperationException",
                  std::string(dravik_class_get_name(dravik_object_get_class(reinterpret_cast<DravikObject*>(exception)))));
        EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetUrl(core::string("http://127.0.0.1:9/b")));
        EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetMethod(VorlaWebRequest::kMethodPost));
        EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetUploadHandler(upload));
        EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetDownloadHandler(static_cast<DownloadHandler*>(nullptr)));
        EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetRequestHeader(core::string("A"), core::string("b")));
        EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetRedirectLimit(3));
        // The refused SetUploadHandler must not have kept a reference, so the test's own is the
        // one left.
        EXPECT_EQ(1u, upload->GetRefCount());
        // Opening the gate at the end of the first pass moves the request on, and the second pass
        // repeats the same refusals in the next state. An attempt that was recorded shows that the
        // transport was reached.
        if (phase == 0)
        {
            download->Open();
            ASSERT_TRUE(PumpUntil([&] { return script->Attempts().size() == 1; }));
            EXPECT_EQ(VorlaWebRequest::kStateInProgress, request->GetState());
        }
    }

    // Neither refused call disturbed the running request: one attempt, one end.
    request->Abort();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(kWebErrorAborted, request->GetError());
    // The transport reports a held attempt once, when the abort takes it out of flight. A second
    // report would make this count 2.
    EXPECT_EQ(1, script->finishes.load());
    EXPECT_EQ(1u, script->Attempts().size());
    // No url was set before Begin, so an empty one shows that the refused SetUrl calls left it
    // alone.
    EXPECT_TRUE(request->GetUrl().empty());
    request->Release();
    download->Release();
    upload->Release();
}

// Here Prepare answers with the cached code, which ends the request as a success: the handler is
// completed, but no transport is made and no response is recorded.
TEST_F(VorlaWebRequestTest, AHandlerThatNeedsNothingEndsDoneWithoutATransfer)
{
    auto script = MakeScript({{200}});
    ScriptedRequest* request = ScriptedRequest::Create(script);
    GatedDownloadHandler* handler = GatedDownloadHandler::Create(kWebErrorOKCached);
    // Opened before Begin because RunToEnd blocks the test's thread until the request is done,
    // leaving nobody to open the gate later.
    handler->Open();
    request->SetDownloadHandler(handler);
    RunToEnd(request);
    // Done with the handler's own verdict, 0.
    EXPECT_EQ(VorlaWebRequest::kStateDone, request->GetState());
    EXPECT_EQ(kWebErrorOK, request->GetError());
    EXPECT_FALSE(request->m_TransportMade);
    EXPECT_EQ(0u, request->GetResponseCount());
    EXPECT_EQ(1, handler->completions.load());
    request->Release();
    handler->Release();
}

TEST_F(VorlaWebRequestTest, AnAbortBeforeTheTransportExistsStillEndsWith17)
{
    // Without the abort the scripted reply would succeed at once.
    auto script = MakeScript({{200}});
    ScriptedRequest* request = ScriptedRequest::Create(script);
    GatedDownloadHandler* handler = GatedDownloadHandler::Create(kWebErrorOK);
    request->SetDownloadHandler(handler);
    ASSERT_EQ(kWebErrorOK, request->Begin());
    // The order of these steps is the test. The worker has to be inside Prepare before the abort
    // and must stay there until after it. With the gate opened first, the transport could be made
    // and the reply delivered before the abort arrives.
    ASSERT_TRUE(handler->WaitEntered());
    EXPECT_FALSE(request->m_TransportMade);
    request->Abort();
    handler->Open();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(VorlaWebRequest::kStateNetworkError, request->GetState());
    EXPECT_EQ(kWebErrorAborted, request->GetError());
    EXPECT_TRUE(script->Attempts().empty());
    EXPECT_EQ(0, handler->completions.load());
    // Once from Abort, once when the chain finalises.
    EXPECT_EQ(2, handler->aborts.load());
    request->Release();
    handler->Release();
}

TEST_F(VorlaWebRequestTest, ProgressIsZeroWithoutHandlersUntilDone)
{
    auto script = MakeScript({{200}}, true);
    script->holdAttempts = true;
    ScriptedRequest* request = ScriptedRequest::Create(script);
    // The operation takes its own reference to the request, which is why the request outlives its
    // Release further down.
    VorlaWebRequestAsyncOperation* operation = VORLA_NEW(VorlaWebRequestAsyncOperation, kMemWebRequest)(request);
    ASSERT_EQ(kWebErrorOK, request->Begin());
    // Waiting for the recorded attempt makes sure the zeros below are read while a transfer is
    // running, and not before it has started.
    ASSERT_TRUE(PumpUntil([&] { return script->Attempts().size() == 1; }));
    EXPECT_EQ(0.0f, request->GetDownloadProgress());
    EXPECT_EQ(0.0f, request->GetUploadProgress());
    EXPECT_EQ(0.0f, operation->GetProgress());
    EXPECT_FALSE(operation->IsDone());
    request->Abort();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(1.0f, request->GetDownloadProgress());
    EXPECT_EQ(1.0f, request->GetUploadProgress());
    EXPECT_EQ(1.0f, operation->GetProgress());
    EXPECT_TRUE(operation->IsDone());
    request->Release();
    // The operation's reference keeps the request until the operation goes.
    EXPECT_FALSE(script->transportDestroyed);
    operation->Release();
    EXPECT_TRUE(PumpUntil([&] { return script->transportDestroyed.load(); }));
}

TEST_F(VorlaWebRequestTest, OperationProgressAveragesItsHandlers)
{
    auto script = MakeScript({{200}}, true);
    script->holdAttempts = true;
    ScriptedRequest* request = ScriptedRequest::Create(script);
    GatedDownloadHandler* download = GatedDownloadHandler::Create(kWebErrorOK);
    download->Open();
    UploadHandlerRaw* upload = Body("abcd");
    request->SetDownloadHandler(download);
    request->SetUploadHandler(upload);
    VorlaWebRequestAsyncOperation* operation = VORLA_NEW(VorlaWebRequestAsyncOperation, kMemWebRequest)(request);
    ASSERT_EQ(kWebErrorOK, request->Begin());
    // The transport drains the upload handler before it adds the attempt to the list. Once the
    // attempt is visible, upload progress has its final value.
    ASSERT_TRUE(PumpUntil([&] { return script->Attempts().size() == 1; }));
    // The transport read the whole body: upload 1.0, download 0.25.
    EXPECT_FLOAT_EQ(upload->GetProgress(), request->GetUploadProgress());
    // With upload at 1.0 and download at 0.25 the operation reports (1.0 + 0.25) / 2 = 0.625.
    EXPECT_FLOAT_EQ((upload->GetProgress() + 0.25f) / 2, operation->GetProgress());
    request->Abort();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    request->Release();
    operation->Release();
    download->Release();
    upload->Release();
}

TEST_F(VorlaWebRequestTest, BeginWebRequestHandsBackTheOperationAndCompletesItOnTheMainThread)
{
    auto script = MakeScript({{200}}, true);
    ScriptedRequest* request = ScriptedRequest::Create(script);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = request->BeginWebRequest(&exception);
    ASSERT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, object);
    // The script object carries the native operation in its base part, so the test can look at
    // what a script would hold.
    auto* operation = reinterpret_cast<VorlaWebRequestAsyncOperation*>(reinterpret_cast<ModuleOperationScript*>(object)->base.m_Ptr);
    ASSERT_NE(nullptr, operation);
    EXPECT_EQ(request, operation->GetRequest());
    // The operation lets go of its request when it completes, and it still answers IsDone with
    // true afterwards. The pump is needed because this completion runs as a main-thread job.
    ASSERT_TRUE(PumpUntil([&] { return operation->GetRequest() == nullptr; }));
    EXPECT_EQ(VorlaWebRequest::kStateDone, request->GetState());
    EXPECT_TRUE(operation->IsDone());
    // The operation no longer refers to the request, so once the chain has dropped its reference
    // this release lets the request and its transport go.
    request->Release();
    EXPECT_TRUE(PumpUntil([&] { return script->transportDestroyed.load(); }));
    // The script object's reference.
    EXPECT_EQ(1, operation->GetRefCount());
    operation->Release();
}

TEST_F(VorlaWebRequestTest, TheManagerAbortsWhatIsStillRunningAtCleanup)
{
    VorlaWebRequestManager& manager = GetVorlaWebRequestManager();
    // Counts are compared with this starting value, because the shared manager may already list
    // requests that do not belong to this test.
    const size_t before = manager.GetRequestCount();
    auto running = MakeScript({{200}}, true);
    running->holdAttempts = true;
    ScriptedRequest* request = ScriptedRequest::Create(running);
    ScriptedRequest* idle = ScriptedRequest::Create(MakeScript({{200}}));
    EXPECT_EQ(before + 2, manager.GetRequestCount());
    ASSERT_EQ(kWebErrorOK, request->Begin());
    ASSERT_TRUE(PumpUntil([&] { return running->Attempts().size() == 1; }));

    manager.Cleanup();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(kWebErrorAborted, request->GetError());
    // Cleanup aborts the request that had begun and leaves the state of the one that had not.
    EXPECT_EQ(VorlaWebRequest::kStateCreated, idle->GetState());
    {
        LogCapture log;
        // Creating a request while the manager is cleaned up still returns a usable object that
        // has to be released, but it logs an error.
        ScriptedRequest* unregistered = ScriptedRequest::Create(MakeScript({{200}}));
        EXPECT_NE(std::string::npos, log.Text().find("Cannot create web request without initializing the system"));
        unregistered->Release();
    }
    // Initialized again for the tests that follow, which share this manager.
    manager.Initialize();
    request->Release();
    idle->Release();
    // The chain of the aborted request may hold its reference a little longer than IsDone
    // suggests, so the count is awaited and not read once.
    EXPECT_TRUE(PumpUntil([&] { return manager.GetRequestCount() == before; }));
}

namespace
{
// Records its name at each call and answers true when it is finished, which tells the manager to
// drop it. With finishAfter 2 the first call answers false and the second true. The calls list is
// not locked, so the handlers of one list must run on one thread at a time.
struct CountedScriptHandler
{
    std::vector<char>* calls;
    char name;
    int finishAfter;
    bool InvokeScript()
    {
        calls->push_back(name);
        return --finishAfter <= 0;
    }
};
} // namespace

TEST_F(VorlaWebRequestTest, ScriptHandlersLeaveOnceFinishedAndTheMovedOneRunsInTheSamePass)
{
    std::vector<char> calls;
    CountedScriptHandler a{&calls, 'a', 1}, b{&calls, 'b', 2}, c{&calls, 'c', 1};
    // A separate manager, so handlers registered in the shared one cannot add calls to the
    // recorded order.
    VorlaWebRequestManager manager;
    manager.AddScriptHandler(&a);
    manager.AddScriptHandler(&b);
    manager.AddScriptHandler(&c);
    manager.InvokeScriptHandlers();
    // a leaves, c takes its slot and runs, then leaves; b takes the slot.
    EXPECT_EQ((std::vector<char>{'a', 'c', 'b'}), calls);
    calls.clear();
    // The first pass took b's count from 2 to 1. This one takes it to 0, so b runs once more and
    // leaves, and the third pass finds nothing.
    manager.InvokeScriptHandlers();
    EXPECT_EQ((std::vector<char>{'b'}), calls);
    calls.clear();
    manager.InvokeScriptHandlers();
    EXPECT_TRUE(calls.empty());
}

// Frames with no handler skip the lock: one added from another thread after
// them, or after the last one left, still runs on the next frame.
TEST_F(VorlaWebRequestTest, AHandlerAddedFromAnotherThreadAfterIdleFramesRuns)
{
    std::vector<char> calls;
    CountedScriptHandler a{&calls, 'a', 1}, b{&calls, 'b', 1};
    VorlaWebRequestManager manager;
    manager.InvokeScriptHandlers();
    for (CountedScriptHandler* handler : {&a, &b})
    {
        // Joining first means the handler has been added in full before the next frame. If it then
        // did not run, the cause would be the shortcut for empty frames and not a race in the
        // test.
        std::thread([&manager, handler] { manager.AddScriptHandler(handler); }).join();
        manager.InvokeScriptHandlers();
        // The handler finished in the call before, so this frame is idle again. For b that gives
        // the second situation, a handler added after the last one has left.
        manager.InvokeScriptHandlers();
    }
    EXPECT_EQ((std::vector<char>{'a', 'b'}), calls);
}

TEST_F(VorlaWebRequestTest, TheModuleInstallsItsFactoryAndItsFrameStep)
{
    // Fills the factory and the frame callback, the two ways in which code outside the module
    // reaches it. Both are checked again after the clean-up, when they must be null.
    InitializeModule_VorlaWebRequest();
    const WebRequestFactory& factory = GetWebRequestFactory();
    ASSERT_NE(nullptr, factory.createRequest);
    ASSERT_NE(nullptr, factory.createDownloadHandlerBuffer);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.EarlyUpdate.VorlaWebRequestUpdate);
    // The factory hands out the contract types, so the casts below check that the module's own
    // classes stand behind them.
    webcontract::VorlaWebRequest* request = factory.createRequest();
    ASSERT_NE(nullptr, request);
    EXPECT_EQ(VorlaWebRequest::kStateCreated, request->GetState());
    EXPECT_NE(nullptr, dynamic_cast<VorlaWebRequest*>(request));
    request->Release();
    webcontract::DownloadHandler* buffer = factory.createDownloadHandlerBuffer(nullptr);
    EXPECT_NE(nullptr, dynamic_cast<DownloadHandlerBuffer*>(buffer));
    buffer->Release();
    // Called with no script handler added by this test, as on an ordinary idle frame.
    gPlayerLoopCallbacks.EarlyUpdate.VorlaWebRequestUpdate();

    CleanupModule_VorlaWebRequest();
    EXPECT_EQ(nullptr, GetWebRequestFactory().createRequest);
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.EarlyUpdate.VorlaWebRequestUpdate);
    EXPECT_FALSE(GetVorlaWebRequestManager().IsInitialized());
    // The module's clean-up also shut down the shared manager, which the remaining tests still
    // need.
    GetVorlaWebRequestManager().Initialize();
}

namespace
{
// The script handler's native pointer comes first, as in the module's classes.
struct HandlerScript
{
    DravikObject header;
    webcontract::DownloadHandler* m_Ptr;
};

// The native pointer directly follows the object header, as in HandlerScript. A field placed
// before it would change the offset that is registered with the runtime.
struct RequestScript
{
    DravikObject header;
    webcontract::VorlaWebRequest* m_Ptr;
};

// Wraps the internal call in a method that the runtime can invoke. An exception raised inside then
// comes back to CallBytesOf as an object.
DravikArray* BytesOf(DravikObject* handler)
{
    return VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.Networking.DownloadHandler::InternalGetByteArray()", handler);
}

const DravikMethodDefinition kBytesMethods[] = {
    {"BytesOf", "System.Byte[]", "System.Object", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&BytesOf>},
};
// The offset is taken from the struct, so the registered field and the native view of the object
// cannot drift apart.
const DravikFieldDefinition kHandlerFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(HandlerScript, m_Ptr), kDravikFieldFamily},
};
const DravikFieldDefinition kRequestFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(RequestScript, m_Ptr), kDravikFieldFamily},
};
// The instance size has to cover the native struct, because the tests cast new objects of these
// classes to it and write m_Ptr. The class with the static method alone needs no more than the
// header.
const DravikClassDefinition kBindingClasses[] = {
    {"WebRequestTests", "Bytes", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kBytesMethods},
    {"WebRequestTests", "Handler", nullptr, kDravikClassPublic, sizeof(HandlerScript), kHandlerFields},
    {"WebRequestTests", "Request", nullptr, kDravikClassPublic, sizeof(RequestScript), kRequestFields},
};

// The classes are registered on the first call and reused afterwards, since more than one test
// asks for them and the image should receive them once.
DravikClass* BindingClass(const char* name)
{
    static const bool registered = dravik_image_add_classes(dravik_image_register("WebRequestBindingTests.dll"), kBindingClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("WebRequestBindingTests.dll"), "WebRequestTests", name);
}

// The call as script code makes it: its result or the exception it raised.
std::pair<DravikObject*, DravikObject*> CallBytesOf(DravikObject* handler)
{
    DravikMethod* method = dravik_class_get_method_from_name(BindingClass("Bytes"), "BytesOf", 1);
    void* arguments[] = {handler};
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke(method, nullptr, arguments, &exception);
    return {result, exception};
}
} // namespace

TEST_F(VorlaWebRequestTest, ReadingTheBytesOfADestroyedHandlerRaises)
{
    // The object's m_Ptr is not set until the last part of the test, so at first it is a script
    // object without a native handler.
    auto* script = reinterpret_cast<HandlerScript*>(dravik_object_new(BindingClass("Handler")));
    struct Case
    {
        const char* name;
        DravikObject* handler;
    };
    // A script object whose handler was released, and no object at all.
    for (const Case& c : {Case{"released", &script->header}, Case{"null", nullptr}})
    {
        SCOPED_TRACE(c.name);
        const auto [result, exception] = CallBytesOf(c.handler);
        EXPECT_EQ(nullptr, result);
        ASSERT_NE(nullptr, exception);
        EXPECT_STREQ("NullReferenceException", dravik_class_get_name(dravik_object_get_class(exception)));
        EXPECT_EQ("DownloadHandler has already been destroyed", Text(reinterpret_cast<CorlibException*>(exception)->message));
    }

    // A live handler gives a copy of its bytes.
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create(nullptr);
    buffer->OnReceiveData("abc", 3);
    // A raw pointer that adds no reference. It is cleared again before the buffer is released, so
    // the script object is not left pointing at a freed handler.
    script->m_Ptr = buffer;
    const auto [result, exception] = CallBytesOf(&script->header);
    EXPECT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, result);
    auto* bytes = reinterpret_cast<DravikArray*>(result);
    // The length is settled before the comparison, which reads three bytes from the array.
    ASSERT_EQ(3u, dravik_array_length(bytes));
    EXPECT_EQ(0, std::memcmp("abc", dravik_array_addr(bytes, 1, 0), 3));
    script->m_Ptr = nullptr;
    buffer->Release();
}

namespace
{
// A buffer that may want its completion on the main thread, hold data back for
// some polls, and give its own verdict.
class FinishingHandler : public GatedDownloadHandler
{
public:
    // Opens the gate itself, so Prepare passes straight through and the test looks at the end of
    // the request alone.
    static FinishingHandler* Create(bool requiresMain, int pendingPolls, WebError verdict)
    {
        auto* handler = VORLA_NEW(FinishingHandler, kMemWebRequest)();
        handler->m_RequiresMain = requiresMain;
        handler->m_PendingPolls = pendingPolls;
        handler->m_Verdict = verdict;
        handler->Open();
        return handler;
    }

    bool OnCompleteContentRequiresMain() override { return m_RequiresMain; }
    void OnCompleteContent() override
    {
        // The thread is noted before the base class raises the completion count. A test that has
        // seen the count reach 1 can therefore rely on the flag.
        completedOnMain = Thread::CurrentThreadIsMainThread();
        GatedDownloadHandler::OnCompleteContent();
    }
    // Each question counts as one poll, and the first m_PendingPolls of them answer true. With 3
    // pending, polls 1 to 3 report data and the fourth reports none. The counter is mutable
    // because the method is const.
    bool HasPendingData() const override
    {
        ++polls;
        return polls <= m_PendingPolls;
    }
    WebError GetError() const override { return m_Verdict; }

    std::atomic<bool> completedOnMain{false};
    mutable std::atomic<int> polls{0};

private:
    bool m_RequiresMain = false;
    int m_PendingPolls = 0;
    WebError m_Verdict = kWebErrorOK;
};
} // namespace

TEST_F(VorlaWebRequestTest, FinalizingWaitsForTheHandlerAndTakesItsVerdict)
{
    struct Case
    {
        const char* name;
        bool requiresMain;
        int pendingPolls;
        WebError verdict;
        VorlaWebRequest::State state;
    };
    // The transfer itself succeeds with 200 in every row, so any difference in the final state
    // comes from the handler's verdict. In the last row that alone turns a good reply into an HTTP
    // error.
    const Case cases[] = {
        {"on the worker", false, 0, kWebErrorOK, VorlaWebRequest::kStateDone},
        {"on the main thread", true, 0, kWebErrorOK, VorlaWebRequest::kStateDone},
        {"after pending data drains", false, 3, kWebErrorOK, VorlaWebRequest::kStateDone},
        {"the handler's failure", false, 0, kWebErrorOutOfMemory, VorlaWebRequest::kStateNetworkError},
        {"the handler's HTTP error", true, 0, kWebErrorGenericHttpError, VorlaWebRequest::kStateHttpError},
    };
    for (bool asynchronous : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (asynchronous ? ", asynchronous" : ", synchronous"));
            ScriptedRequest* request = ScriptedRequest::Create(MakeScript({{200, nullptr, "body"}}, asynchronous));
            FinishingHandler* handler = FinishingHandler::Create(c.requiresMain, c.pendingPolls, c.verdict);
            request->SetDownloadHandler(handler);
            ASSERT_EQ(kWebErrorOK, request->Begin());
            if (c.requiresMain)
            {
                // Nothing completes until the main thread runs its jobs.
                ASSERT_TRUE(PumpUntil([&] { return handler->completions.load() == 1; }));
            }
            ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
            EXPECT_EQ(c.state, request->GetState());
            EXPECT_EQ(c.verdict, request->GetError());
            EXPECT_EQ(1, handler->completions.load());
            EXPECT_EQ(c.requiresMain, handler->completedOnMain.load());
            // The request stops asking at the first answer of no pending data. That makes one poll
            // when nothing is pending and four when three polls were held back.
            EXPECT_EQ(c.pendingPolls + 1, handler->polls.load());
            // Read before the release, because the last release of a request also aborts its
            // handler. A failing verdict by itself does not call OnAbort.
            EXPECT_EQ(0, handler->aborts.load());
            request->Release();
            handler->Release();
        }
    }
}

TEST_F(VorlaWebRequestTest, TheUrlCanBeReadWhileRedirectsReplaceIt)
{
    // Redirects replace the url on workers while the main thread reads it,
    // as a script polling the request's url does.
    for (bool asynchronous : {false, true})
    {
        SCOPED_TRACE(asynchronous ? "asynchronous" : "synchronous");
        // The single reply redirects again and again, so the request runs until the redirect limit
        // stops it. The new text is longer than the first url, so replacing it is likely to need
        // new storage just while the other thread reads.
        auto script = MakeScript({{302, "http://127.0.0.1:9/a-longer-path-than-the-first-one-so-the-text-grows"}}, asynchronous);
        ScriptedRequest* request = ScriptedRequest::Create(script);
        request->SetUrl(core::string("http://127.0.0.1:9/a"));
        ASSERT_EQ(kWebErrorOK, request->Begin());
        int odd = 0;
        ASSERT_TRUE(PumpUntil([&] {
            // Copied once per turn, so both comparisons look at the same text. A value that is
            // neither the old nor the new url would be a half-replaced one.
            const core::string url = request->GetUrl();
            if (url != "http://127.0.0.1:9/a" && url != "http://127.0.0.1:9/a-longer-path-than-the-first-one-so-the-text-grows")
                ++odd;
            return request->IsDone();
        }));
        EXPECT_EQ(0, odd);
        EXPECT_EQ(kWebErrorTooManyRedirects, request->GetError());
        request->Release();
    }
}

TEST_F(VorlaWebRequestTest, AFailedPrepareEndsWithItsErrorWithoutATransfer)
{
    struct Case
    {
        WebError prepared;
        VorlaWebRequest::State state;
    };
    for (const Case& c : {Case{kWebErrorOutOfMemory, VorlaWebRequest::kStateNetworkError},
                          Case{kWebErrorAborted, VorlaWebRequest::kStateNetworkError}})
    {
        SCOPED_TRACE(c.prepared);
        auto script = MakeScript({{200}});
        ScriptedRequest* request = ScriptedRequest::Create(script);
        GatedDownloadHandler* handler = GatedDownloadHandler::Create(c.prepared);
        // Opened ahead of Begin, so Prepare returns its error at once. The gate plays no part
        // here.
        handler->Open();
        request->SetDownloadHandler(handler);
        RunToEnd(request);
        EXPECT_EQ(c.state, request->GetState());
        EXPECT_EQ(c.prepared, request->GetError());
        EXPECT_FALSE(request->m_TransportMade);
        EXPECT_EQ(0u, request->GetResponseCount());
        EXPECT_EQ(0, handler->completions.load());
        // The failing chain tells the handler about the abort even though Abort was not called on
        // the request. It is read before the release, which would add another.
        EXPECT_EQ(1, handler->aborts.load());
        request->Release();
        handler->Release();
    }
}

TEST_F(VorlaWebRequestTest, TheLastReleaseAbortsAndARunningRequestOutlivesItsScriptReference)
{
    // Never begun: the last release aborts the handler, then lets it go.
    {
        ScriptedRequest* request = ScriptedRequest::Create(MakeScript({{200}}));
        GatedDownloadHandler* handler = GatedDownloadHandler::Create(kWebErrorOK);
        request->SetDownloadHandler(handler);
        // One reference is the test's and one the request's. The count of 1 after the release
        // shows that the request gave its own back.
        EXPECT_EQ(2u, handler->GetRefCount());
        request->Release();
        EXPECT_EQ(1, handler->aborts.load());
        EXPECT_EQ(1u, handler->GetRefCount());
        handler->Release();
    }
    // Running: the chain's own reference carries it to its end, then the
    // request goes on the thread that drops the last reference.
    for (bool asynchronous : {false, true})
    {
        SCOPED_TRACE(asynchronous ? "asynchronous" : "synchronous");
        auto script = MakeScript({{302, "/b"}, {200, nullptr, "body"}}, asynchronous);
        ScriptedRequest* request = ScriptedRequest::Create(script);
        GatedDownloadHandler* handler = GatedDownloadHandler::Create(kWebErrorOK);
        request->SetDownloadHandler(handler);
        ASSERT_EQ(kWebErrorOK, request->Begin());
        // Ensures that the chain is under way and holds its reference before the test drops its
        // own.
        ASSERT_TRUE(handler->WaitEntered());
        request->Release();
        EXPECT_FALSE(script->transportDestroyed.load());
        handler->Open();
        // The request may already be destroyed after this point, so the checks below go through
        // the script and the handler and leave the request pointer alone.
        ASSERT_TRUE(PumpUntil([&] { return script->transportDestroyed.load(); }));
        // Both attempts ran and the handler completed; the transfer itself was
        // never aborted, only the finished request on its way out.
        EXPECT_EQ(2u, script->Attempts().size());
        EXPECT_EQ(1, handler->completions.load());
        EXPECT_EQ(1, handler->aborts.load());
        EXPECT_EQ(1u, handler->GetRefCount());
        handler->Release();
    }
}

TEST_F(VorlaWebRequestTest, ARedirectToGetWithoutADownloadHandlerWarns)
{
    struct Case
    {
        long status;
        bool withHandler;
        bool warns;
    };
    // The warning belongs to redirects that turn the POST into a GET, which are 302 and 303, and
    // it appears when nothing would receive the reply. After 301 and 307 the method stays POST, so
    // those rows expect none.
    const Case cases[] = {{302, false, true}, {303, false, true}, {302, true, false}, {307, false, false}, {301, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.status) + (c.withHandler ? " with a handler" : " without a handler"));
        auto script = MakeScript({{c.status, "/b"}, {200}});
        ScriptedRequest* request = ScriptedRequest::Create(script);
        request->SetUrl(core::string("http://127.0.0.1:9/a"));
        request->SetMethod(VorlaWebRequest::kMethodPost);
        DownloadHandlerBuffer* download = c.withHandler ? DownloadHandlerBuffer::Create(nullptr) : nullptr;
        request->SetDownloadHandler(download);
        LogCapture log;
        RunToEnd(request);
        EXPECT_EQ(VorlaWebRequest::kStateDone, request->GetState());
        size_t warnings = 0, others = 0;
        for (const LogCapture::Line& line : log.Lines())
        {
            if (line.text.find("Redirect to http://127.0.0.1:9/b expects a GET, but DownloadHandler is not set") == std::string::npos)
                continue;
            // A matching line on another log channel is counted separately. The message at the
            // wrong severity then fails the test instead of passing as a warning.
            ++(line.channel == LogType_Warning ? warnings : others);
        }
        EXPECT_EQ(c.warns ? 1u : 0u, warnings);
        EXPECT_EQ(0u, others);
        request->Release();
        if (download != nullptr)
            download->Release();
    }
}

namespace
{
// Throws from the constructor body, when the base classes are already built. Their destructors
// run, and the allocation then has to be given back by the code that made it.
class ThrowingRequest : public ScriptedRequest
{
public:
    ThrowingRequest() { throw std::runtime_error("construction failed"); }
    static void Make() { CreateAs<ThrowingRequest>(); }
};
} // namespace

TEST_F(VorlaWebRequestTest, AConstructionThatThrowsLeavesNoMemoryOrRegistration)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemWebRequest);
    ASSERT_NE(nullptr, allocator);
    const size_t requests = GetVorlaWebRequestManager().GetRequestCount();
    // Warm the manager's list so that its own growth does not count.
    ScriptedRequest::Create(MakeScript({{200}}))->Release();
    // Other threads may share the allocator: a leak would show as one block
    // per construction, well above what they add meanwhile.
    const int kConstructions = 20;
    const int allocations = allocator->GetNumberOfAllocations();
    for (int i = 0; i < kConstructions; ++i)
        EXPECT_THROW(ThrowingRequest::Make(), std::runtime_error);
    // Twenty constructions that leaked one block each would raise the count by 20, twice the limit
    // of 10. The gap leaves room for blocks that other threads allocate in between.
    EXPECT_LT(allocator->GetNumberOfAllocations() - allocations, kConstructions / 2);
    EXPECT_EQ(requests, GetVorlaWebRequestManager().GetRequestCount());
}

TEST_F(VorlaWebRequestTest, CleanupAbortsRequestsThatGoAwayWithTheirChains)
{
    // Only the chains hold these requests: each one the clean-up aborts ends
    // on a worker and leaves the live list while the clean-up goes on.
    VorlaWebRequestManager& manager = GetVorlaWebRequestManager();
    const size_t before = manager.GetRequestCount();
    std::vector<std::shared_ptr<Script>> scripts;
    for (int i = 0; i < 64; ++i)
    {
        auto script = MakeScript({{200}}, true);
        script->holdAttempts = true;
        ScriptedRequest* request = ScriptedRequest::Create(script);
        ASSERT_EQ(kWebErrorOK, request->Begin());
        // Each request is brought to a held attempt before its reference is dropped, so all 64 are
        // in flight when the clean-up starts.
        ASSERT_TRUE(PumpUntil([&] { return script->Attempts().size() == 1; }));
        request->Release();
        scripts.push_back(script);
    }
    // The requests are still listed although the test has released them, which shows that the
    // references held by their chains keep them alive.
    EXPECT_EQ(before + scripts.size(), manager.GetRequestCount());

    manager.Cleanup();
    for (const auto& script : scripts)
    {
        ASSERT_TRUE(PumpUntil([&] { return script->transportDestroyed.load(); }));
        // Aborted by the clean-up and again by its last release; ended once.
        EXPECT_EQ(2, script->aborts.load());
        // Two aborts reach the transport, but the first one takes the attempt out of flight, so
        // the second has nothing left to report.
        EXPECT_EQ(1, script->finishes.load());
    }
    EXPECT_EQ(before, manager.GetRequestCount());
    manager.Initialize();
}

TEST_F(VorlaWebRequestTest, ScriptsSeeABegunRequestUnmodifiableAtOnce)
{
    auto script = MakeScript({{200}});
    ScriptedRequest* request = ScriptedRequest::Create(script);
    GatedDownloadHandler* download = GatedDownloadHandler::Create(kWebErrorOK);
    request->SetDownloadHandler(download);
    auto* object = reinterpret_cast<RequestScript*>(dravik_object_new(BindingClass("Request")));
    object->m_Ptr = request;
    // Reads the property through the internal call that scripts use, so the answer can be compared
    // with what the native setters do at the same moment.
    const auto isModifiable = [&] {
        return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Networking.VorlaWebRequest::get_isModifiable()", &object->header);
    };
    EXPECT_TRUE(isModifiable());
    ASSERT_EQ(kWebErrorOK, request->Begin());
    ASSERT_TRUE(download->WaitEntered());
    // Still in its created state on the worker, yet no longer modifiable,
    // just as every setter already refuses.
    EXPECT_EQ(VorlaWebRequest::kStateCreated, request->GetState());
    EXPECT_FALSE(isModifiable());
    EXPECT_EQ(kWebErrorCannotModifyRequest, request->SetUrl(core::string("http://127.0.0.1:9/b")));
    download->Open();
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_FALSE(isModifiable());
    // The script object holds a plain pointer, which is cleared before the request it points to
    // can go.
    object->m_Ptr = nullptr;
    request->Release();
    download->Release();
}

TEST_F(VorlaWebRequestTest, AnAbortWhileARedirectResolvesEndsWith17)
{
    for (bool asynchronous : {false, true})
    {
        SCOPED_TRACE(asynchronous ? "asynchronous" : "synchronous");
        auto script = MakeScript({{302, "/b"}, {200}}, asynchronous);
        ScriptedRequest* request = ScriptedRequest::Create(script);
        request->SetUrl(core::string("http://127.0.0.1:9/a"));
        GatedDownloadHandler* download = GatedDownloadHandler::Create(kWebErrorOK);
        download->Open();
        request->SetDownloadHandler(download);
        // The abort arrives between the attempts, as the new url is worked out.
        g_OnRedirectTo = [request] { request->Abort(); };
        // The hook is in place before Begin because it is a plain global that is read on whichever
        // thread resolves the redirect. Set later, it could miss that moment.
        RunToEnd(request);
        // The hook captures the raw request pointer. Left in place, it would abort a released
        // request at the next redirect of another test. A failed ASSERT in RunToEnd does not skip
        // this line, since it leaves the helper alone.
        g_OnRedirectTo = nullptr;
        EXPECT_EQ(VorlaWebRequest::kStateNetworkError, request->GetState());
        EXPECT_EQ(kWebErrorAborted, request->GetError());
        // The scripted 200 is not asked for: the abort stops the chain before a second attempt,
        // and the 302 remains the one recorded response and the reported code.
        EXPECT_EQ(1u, script->Attempts().size());
        EXPECT_EQ(1u, request->GetResponseCount());
        EXPECT_EQ(302, request->GetResponseCode());
        EXPECT_EQ(0, download->completions.load());
        request->Release();
        download->Release();
    }
}
