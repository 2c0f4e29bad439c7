// The script request and its handlers over the web-request internal calls:
// a recording native request stands in for the module's (whose own tests
// run its transfers), with the module's real buffer handler.
#include "Scripts/Networking/NetworkingScriptClasses.h"
#include "Scripts/Networking/VorlaWebRequestScripts.h"
#include "Scripts/Networking/WWWScripts.h"

#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Scripting/Bindings/Graphics/WebRequestContract.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

using namespace VorlaNetworkingScripts;
using EngineScriptTests::Call;
using EngineScriptTests::Outcome;

namespace
{
// Per native request: aborts and whether it is gone. Requests that earlier
// tests left to the collector may be finalized at any time, on the
// finalizer thread, so tests look only at their own.
std::mutex s_RecordsLock;
// Keyed by address. The pointers are compared but not followed, so a record can be read after its
// request has been freed.
std::map<const void*, int> s_Aborts;
std::set<const void*> s_Destroyed;

// Asking about an unknown request adds a zero entry, so the answer is 0 and not an error.
int AbortsOf(const void* request)
{
    std::lock_guard<std::mutex> lock(s_RecordsLock);
    return s_Aborts[request];
}

bool IsDestroyed(const void* request)
{
    std::lock_guard<std::mutex> lock(s_RecordsLock);
    return s_Destroyed.count(request) != 0;
}

// Accepts everything while created; BeginWebRequest leaves the created state
// and hands back a new script operation, as the module's request does.
class RecordingRequest : public webcontract::VorlaWebRequest
{
public:
    // A request made where a destroyed one was starts with no record.
    RecordingRequest()
    {
        // Requests can be destroyed on the finalizer thread while a test is making another one, so
        // the records are changed under the lock here too.
        std::lock_guard<std::mutex> lock(s_RecordsLock);
        s_Aborts.erase(this);
        s_Destroyed.erase(this);
    }
    // A refusal returns before the assignment, so the earlier handler stays in place. An accepted
    // handler is kept as a bare pointer, without taking a reference; the reference count checked
    // in the finalizer test relies on that.
    int32_t SetUploadHandler(webcontract::UploadHandler* handler) override
    {
        if (m_Refusal != 0)
            return m_Refusal;
        m_Upload = handler;
        return 0;
    }
    int32_t SetDownloadHandler(webcontract::DownloadHandler* handler) override
    {
        if (m_Refusal != 0)
            return m_Refusal;
        m_Download = handler;
        return 0;
    }
    void Abort() override
    {
        std::lock_guard<std::mutex> lock(s_RecordsLock);
        ++s_Aborts[this];
    }
    // The state changes before the operation object is made, so the request is already in progress
    // when the caller gets it. The operation is only allocated, its constructor is not run, and
    // the exception argument is left untouched.
    ScriptingObjectPtr BeginWebRequest(ScriptingExceptionPtr*) override
    {
        SetState(kStateInProgress);
        DravikClass* operation = dravik_class_from_name(dravik_image_loaded(kWebRequestModuleAssembly), "VorlaEngine.Networking",
                                                        "VorlaWebRequestAsyncOperation");
        return reinterpret_cast<ScriptingObjectPtr>(dravik_object_new(operation));
    }
    // Lets a test end the transfer by hand, with success by default or with an error state, since
    // nothing is really sent.
    void Finish(State state = kStateDone) { SetState(state); }

    webcontract::DownloadHandler* m_Download = nullptr;
    webcontract::UploadHandler* m_Upload = nullptr;
    // Non-zero: the handler setters answer it while the request is still modifiable.
    int32_t m_Refusal = 0;

protected:
    // The record is written before the memory is freed. In the other order a new request could get
    // the same address and clear its record first, and the late insert would then mark a living
    // request as destroyed.
    void Destroy() override
    {
        {
            std::lock_guard<std::mutex> lock(s_RecordsLock);
            s_Destroyed.insert(this);
        }
        // The lock is already released here; its block ends above so that the deletion does not
        // run under it.
        delete this;
    }
};

// The request frees itself in Destroy, so nobody else deletes what is returned here.
webcontract::VorlaWebRequest* CreateRecording()
{
    return new RecordingRequest();
}

// The buffer is the module's own, so the data tests run the real storage code.
webcontract::DownloadHandler* CreateBuffer(ScriptingObjectPtr handler)
{
    return DownloadHandlerBuffer::Create(handler);
}

DravikClass* NetworkingClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kWebRequestModuleAssembly), "VorlaEngine.Networking", name);
}

class ScriptWebRequest : public ::testing::Test
{
protected:
    // The previous factory is saved before it is replaced. Requests are made through the installed
    // factory, so it has to be in place before a test constructs one.
    void SetUp() override
    {
        RegisterNetworkingScriptClasses();
        m_Previous = GetWebRequestFactory();
        SetWebRequestFactory({&CreateRecording, &CreateBuffer});
    }
    // Puts back the factory for other tests. Requests a test did not dispose are not cleaned up
    // here; they are left to the collector.
    void TearDown() override { SetWebRequestFactory(m_Previous); }

    // Allocating a script object does not run its constructor, so that is called separately. The
    // last argument, the upload handler, is null. A constructor that raises fails the test, but
    // the object is still returned.
    static VorlaWebRequestScript* NewRequest(const char* url, const char* method = "GET", DravikObject* download = nullptr)
    {
        auto* request = reinterpret_cast<VorlaWebRequestScript*>(dravik_object_new(NetworkingClass("VorlaWebRequest")));
        const Outcome made = Call(NetworkingClass("VorlaWebRequest"), ".ctor", request,
                                  {dravik_string_new(url), dravik_string_new(method), download, nullptr});
        EXPECT_EQ(made.exception, nullptr) << made.ExceptionMessage();
        return request;
    }
    // The downcast holds because the fixture's factory makes only RecordingRequest objects. Do not
    // use it after Dispose, which clears m_Ptr.
    static RecordingRequest& Native(VorlaWebRequestScript* request) { return *static_cast<RecordingRequest*>(request->m_Ptr); }
    // Passes the value as it stands, which suits strings, handlers and null. A bool has to be
    // passed by address, so the dispose flags are set with Call directly.
    static Outcome Set(VorlaWebRequestScript* request, const char* setter, void* value)
    {
        return Call(NetworkingClass("VorlaWebRequest"), setter, request, {value});
    }
    // Like a request, the handler needs its constructor run, since allocation alone does not.
    static DravikObject* NewBuffer()
    {
        DravikObject* handler = dravik_object_new(NetworkingClass("DownloadHandlerBuffer"));
        Call(NetworkingClass("DownloadHandlerBuffer"), ".ctor", handler);
        return handler;
    }

    WebRequestFactory m_Previous{};
};
} // namespace

TEST_F(ScriptWebRequest, MethodTextsSelectTheFourMethodsOrAnUpperCasedCustomOne)
{
    struct Case
    {
        const char* text;
        int32_t method;
        const char* custom;
    };
    // Known names match in any letter case: 0 is GET, 1 POST, 2 PUT, 3 HEAD. Other texts give 4
    // and are stored in upper case. POSTS shows that the whole text must match and not just its
    // beginning.
    const Case cases[] = {
        {"post", 1, ""}, {"GET", 0, ""}, {"Put", 2, ""}, {"hEaD", 3, ""}, {"patch", 4, "PATCH"}, {"mkcol", 4, "MKCOL"}, {"POSTS", 4, "POSTS"},
    };
    for (const Case& c : cases)
    {
        VorlaWebRequestScript* request = NewRequest("/x", c.text);
        EXPECT_EQ(Native(request).GetMethod(), c.method) << c.text;
        EXPECT_EQ(std::string(Native(request).GetCustomMethod().c_str()), c.custom) << c.text;
    }
    VorlaWebRequestScript* request = NewRequest("/x");
    EXPECT_EQ(Set(request, "set_method", dravik_string_new("")).ExceptionClass(), "System.ArgumentException");
    EXPECT_EQ(Set(request, "set_method", nullptr).ExceptionClass(), "System.ArgumentException");
    // The request was built with GET, so 0 means that neither the empty text nor the null one
    // changed the method.
    EXPECT_EQ(Native(request).GetMethod(), 0);
}

TEST_F(ScriptWebRequest, TheUrlSetterStoresTheNormalisedText)
{
    struct Case
    {
        const char* url;
        const char* stored;
    };
    const Case cases[] = {
        {"/x", "http://localhost/x"},
        {"example.com/a", "http://example.com/a"},
        {"file:///tmp/a%20b.png", "file:///tmp/a b.png"},
        {"http://127.0.0.1:8000/a.png", "http://127.0.0.1:8000/a.png"},
    };
    for (const Case& c : cases)
    {
        VorlaWebRequestScript* request = NewRequest(c.url);
        EXPECT_EQ(std::string(Native(request).GetUrl().c_str()), c.stored) << c.url;
        EXPECT_EQ(Call(NetworkingClass("VorlaWebRequest"), "get_url", request).String(), c.stored) << c.url;
    }
    VorlaWebRequestScript* request = NewRequest("/x");
    // The bracket is left open, so the address cannot be parsed. The setter must raise before it
    // stores anything, which the unchanged URL shows.
    EXPECT_EQ(Set(request, "set_url", dravik_string_new("http://[::1")).ExceptionClass(), "System.UriFormatException");
    EXPECT_EQ(std::string(Native(request).GetUrl().c_str()), "http://localhost/x");
}

TEST_F(ScriptWebRequest, SettersAfterSendingRaiseAndLeaveTheRequestUnchanged)
{
    DravikObject* buffer = NewBuffer();
    // The URL, method and handler all differ from what the setters try below, so a write that
    // slipped through would be seen.
    VorlaWebRequestScript* request = NewRequest("/before", "POST", buffer);
    const Outcome sent = Call(NetworkingClass("VorlaWebRequest"), "SendWebRequest", request);
    ASSERT_EQ(sent.exception, nullptr) << sent.ExceptionMessage();
    // The operation was allocated by the native request without any link, so SendWebRequest itself
    // must have filled in the reference to its request.
    EXPECT_EQ(reinterpret_cast<VorlaWebRequestAsyncOperationScript*>(sent.result)->m_WebRequest, request);
    EXPECT_FALSE(Call(NetworkingClass("VorlaWebRequest"), "get_isModifiable", request).Bool());

    struct Case
    {
        const char* setter;
        void* value;
    };
    // Null handlers are included because clearing a handler is refused after sending just as
    // setting one is.
    const Case cases[] = {
        {"set_url", dravik_string_new("/after")},
        {"set_method", dravik_string_new("PUT")},
        {"set_downloadHandler", NewBuffer()},
        {"set_downloadHandler", nullptr},
        {"set_uploadHandler", nullptr},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = Set(request, c.setter, c.value);
        EXPECT_EQ(outcome.ExceptionClass(), "System.InvalidOperationException") << c.setter;
        EXPECT_FALSE(outcome.ExceptionMessage().empty()) << c.setter;
    }
    EXPECT_EQ(std::string(Native(request).GetUrl().c_str()), "http://localhost/before");
    EXPECT_EQ(Native(request).GetMethod(), 1);
    // The script object and the native request each hold the handler, so both sides are checked
    // for a change.
    EXPECT_EQ(reinterpret_cast<DravikObject*>(request->m_DownloadHandler), buffer);
    EXPECT_EQ(Native(request).m_Download, reinterpret_cast<DownloadHandlerScript*>(buffer)->m_Ptr);
}

TEST_F(ScriptWebRequest, AHandlerTheNativeRequestRefusesRaisesItsErrorTextAndTheStoredHandlerStays)
{
    DravikObject* buffer = NewBuffer();
    VorlaWebRequestScript* request = NewRequest("/x", "GET", buffer);
    struct Case
    {
        int32_t refusal;
        const char* text;
    };
    const Case cases[] = {{37, "Not implemented"}, {13, "Out of memory"}};
    for (const Case& c : cases)
    {
        // Set after construction, because the constructor has to get its own handler accepted
        // first. Each code is tried on both setters and must come back as its own text.
        Native(request).m_Refusal = c.refusal;
        const std::pair<const char*, DravikObject*> setters[] = {{"set_downloadHandler", NewBuffer()},
                                                                 {"set_uploadHandler", dravik_object_new(NetworkingClass("UploadHandler"))}};
        for (const auto& [setter, handler] : setters)
        {
            const Outcome outcome = Set(request, setter, handler);
            EXPECT_EQ(outcome.ExceptionClass(), "System.InvalidOperationException") << setter;
            EXPECT_EQ(outcome.ExceptionMessage(), c.text) << setter;
        }
        // Still modifiable, so the errors above came from the native answer and not from the check
        // for a request already sent.
        EXPECT_TRUE(Call(NetworkingClass("VorlaWebRequest"), "get_isModifiable", request).Bool());
        // The stored handler may be replaced only after the native side has accepted the new one;
        // otherwise the script object would show a handler that the native request does not use.
        EXPECT_EQ(reinterpret_cast<DravikObject*>(request->m_DownloadHandler), buffer);
        EXPECT_EQ(request->m_UploadHandler, nullptr);
        EXPECT_EQ(Native(request).m_Download, reinterpret_cast<DownloadHandlerScript*>(buffer)->m_Ptr);
    }
    // Accepted again, the new handler is the stored one.
    Native(request).m_Refusal = 0;
    DravikObject* replacement = NewBuffer();
    EXPECT_EQ(Set(request, "set_downloadHandler", replacement).exception, nullptr);
    EXPECT_EQ(reinterpret_cast<DravikObject*>(request->m_DownloadHandler), replacement);
}

TEST_F(ScriptWebRequest, BufferDataIsAnEmptyArrayBeforeAnyByteAndAFreshCopyAfter)
{
    // Get is static, so the instance is null and the finished request is the call's result.
    const Outcome made = Call(NetworkingClass("VorlaWebRequest"), "Get", nullptr, {dravik_string_new("/x")});
    auto* request = reinterpret_cast<VorlaWebRequestScript*>(made.result);
    ASSERT_NE(request, nullptr) << made.ExceptionMessage();
    EXPECT_EQ(Native(request).GetMethod(), 0);
    EXPECT_EQ(request->m_UploadHandler, nullptr);
    DownloadHandlerScript* handler = request->m_DownloadHandler;
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(dravik_class_get_full_name(dravik_object_get_class(reinterpret_cast<DravikObject*>(handler))),
              "VorlaEngine.Networking.DownloadHandlerBuffer");

    // Before any byte arrives the result is an array of length 0, not null, so a caller can read
    // its length without a check.
    const Outcome empty = Call(NetworkingClass("DownloadHandler"), "get_data", handler);
    ASSERT_NE(empty.result, nullptr) << empty.ExceptionMessage();
    EXPECT_EQ(dravik_array_length(reinterpret_cast<DravikArray*>(empty.result)), 0u);

    // The pointer is first cast to the base type and from there to the buffer, so that the
    // compiler can adjust the address if the base does not start at the same place as the buffer.
    auto* native = static_cast<DownloadHandlerBuffer*>(static_cast<webcontract::DownloadHandler*>(handler->m_Ptr));
    // Feeds the buffer directly in place of a transfer; it must report all 5 bytes as taken.
    ASSERT_EQ(native->OnReceiveData("bytes", 5), 5u);
    DravikObject* first = Call(NetworkingClass("DownloadHandler"), "get_data", handler).result;
    DravikObject* second = Call(NetworkingClass("DownloadHandler"), "get_data", handler).result;
    ASSERT_NE(first, nullptr);
    // Two reads give two arrays, so a caller who changes one does not alter what the next read
    // returns.
    EXPECT_NE(first, second);
    EXPECT_EQ(std::string(dravik_array_data<char>(reinterpret_cast<DravikArray*>(first)), 5), "bytes");

    // The base class has no data of its own.
    DravikObject* bare = dravik_object_new(NetworkingClass("DownloadHandler"));
    const Outcome none = Call(NetworkingClass("DownloadHandler"), "get_data", bare);
    EXPECT_EQ(none.exception, nullptr);
    EXPECT_EQ(none.result, nullptr);
}

TEST_F(ScriptWebRequest, DisposeReleasesTheRequestAndTheHandlersItWasToldTo)
{
    DravikObject* kept = NewBuffer();
    VorlaWebRequestScript* keeping = NewRequest("/x", "GET", kept);
    bool dispose = false;
    // Only this request is told to keep its handler; the other keeps the default, which is to
    // dispose it.
    Call(NetworkingClass("VorlaWebRequest"), "set_disposeDownloadHandlerOnDispose", keeping, {&dispose});
    VorlaWebRequestScript* disposing = NewRequest("/y", "GET", NewBuffer());
    // The wrapper is held separately so that its pointer can still be checked after the request
    // has been disposed.
    DownloadHandlerScript* disposed = disposing->m_DownloadHandler;

    // Taken before Dispose, which clears m_Ptr. Afterwards these addresses belong to freed
    // requests and serve only as keys into the records.
    const void* natives[] = {keeping->m_Ptr, disposing->m_Ptr};
    for (VorlaWebRequestScript* request : {keeping, disposing})
    {
        const Outcome outcome = Call(NetworkingClass("VorlaWebRequest"), "Dispose", request);
        EXPECT_EQ(outcome.exception, nullptr) << outcome.ExceptionMessage();
        EXPECT_EQ(request->m_Ptr, nullptr);
    }
    for (const void* native : natives)
    {
        EXPECT_TRUE(IsDestroyed(native));
        // Dispose aborts the request once before letting go of it, even though this one was not
        // sent.
        EXPECT_EQ(AbortsOf(native), 1);
    }
    EXPECT_NE(reinterpret_cast<DownloadHandlerScript*>(kept)->m_Ptr, nullptr);
    EXPECT_EQ(disposed->m_Ptr, nullptr);
    // Disposing twice does nothing more; a disposed request refuses its calls.
    EXPECT_EQ(Call(NetworkingClass("VorlaWebRequest"), "Dispose", disposing).exception, nullptr);
    // Still 1 after the second Dispose, so the repeat did not reach the native side.
    EXPECT_EQ(AbortsOf(natives[1]), 1);
    EXPECT_EQ(Call(NetworkingClass("VorlaWebRequest"), "get_isDone", disposing).ExceptionClass(), "System.ArgumentNullException");
    // The kept handler still gives its (empty) data, then goes with its own Dispose.
    EXPECT_NE(Call(NetworkingClass("DownloadHandler"), "get_data", kept).result, nullptr);
    Call(NetworkingClass("DownloadHandler"), "Dispose", kept);
    EXPECT_EQ(reinterpret_cast<DownloadHandlerScript*>(kept)->m_Ptr, nullptr);
    // A disposed handler raises a different exception class from a disposed request.
    EXPECT_EQ(Call(NetworkingClass("DownloadHandler"), "get_data", kept).ExceptionClass(), "System.NullReferenceException");
}

TEST_F(ScriptWebRequest, ErrorTextsComeFromTheNativeTable)
{
    struct Case
    {
        int32_t code;
        const char* text;
    };
    // Codes without a text give null instead of an empty string; here 1 and 39 are such codes.
    const Case cases[] = {{38, "No Internet Connection"}, {31, "Cannot modify request at this time"}, {1, nullptr}, {39, nullptr}};
    for (const Case& c : cases)
    {
        // A mutable copy, because the argument is passed by address and the case is const.
        int32_t code = c.code;
        const Outcome outcome = Call(NetworkingClass("VorlaWebRequest"), "GetWebErrorString", nullptr, {&code});
        if (c.text == nullptr)
            EXPECT_EQ(outcome.result, nullptr) << c.code;
        else
            EXPECT_EQ(outcome.String(), c.text);
    }
}

TEST_F(ScriptWebRequest, WWWSendsAGetAtOnceAndWaitsUntilTheRequestIsDone)
{
    DravikClass* wwwClass = dravik_class_from_name(dravik_image_loaded(kWebRequestWWWModuleAssembly), "VorlaEngine", "WWW");
    ASSERT_NE(wwwClass, nullptr);
    DravikObject* www = dravik_object_new(wwwClass);
    // Unlike a plain request, a WWW object sends from its constructor, so the state is in progress
    // without any further call.
    ASSERT_EQ(Call(wwwClass, ".ctor", www, {dravik_string_new("example.com/a.png")}).exception, nullptr);
    VorlaWebRequestScript* request = reinterpret_cast<WWWScript*>(www)->m_Request;
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(Native(request).GetState(), webcontract::VorlaWebRequest::kStateInProgress);
    EXPECT_EQ(Native(request).GetMethod(), 0);
    EXPECT_NE(Native(request).m_Download, nullptr);
    EXPECT_EQ(Call(wwwClass, "get_url", www).String(), "http://example.com/a.png");

    // The coroutine machinery reads keepWaiting through the base class's slot.
    DravikMethod* keepWaiting = dravik_class_get_method_from_name(
        dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "CustomYieldInstruction"), "get_keepWaiting", 0);
    // The virtual call starts from the base class's method and must land in WWW's own. If that did
    // not take over the base slot, a coroutine would get the base answer, although calling the
    // property by name would still work.
    auto waiting = [&] { return *static_cast<bool*>(dravik_object_unbox(dravik_runtime_invoke_virtual(keepWaiting, www, nullptr, nullptr))); };
    EXPECT_TRUE(waiting());
    Native(request).Finish();
    EXPECT_FALSE(waiting());

    // Saved first, because Dispose clears the field.
    const void* native = request->m_Ptr;
    ASSERT_EQ(Call(wwwClass, "Dispose", www).exception, nullptr);
    EXPECT_EQ(request->m_Ptr, nullptr);
    // Disposing the WWW object also releases the handler, which the caller did not create.
    EXPECT_EQ(request->m_DownloadHandler->m_Ptr, nullptr);
    EXPECT_TRUE(IsDestroyed(native));
}

namespace
{
// What the texture property handed the image decoder, if it called it.
int s_Decodes = 0;
// The bytes as the decoder received them, or the text <null> if it was given no array, which tells
// a missing array from an empty one.
std::string s_DecodedBytes;

// Width and height of the last texture created; zeros mean that none was created since the reset.
std::pair<int32_t, int32_t> s_CreatedSize;

// Takes the place of the engine's texture creation, so no graphics device is touched and only the
// size is kept.
void TestCreateTexture(DravikObject*, int32_t width, int32_t height, int32_t, bool, bool, intptr_t)
{
    s_CreatedSize = {width, height};
}

// It answers false for any input, yet cases below still expect a texture: the property returns one
// even when decoding fails.
bool TestLoadImage(DravikObject*, DravikArray* data, bool)
{
    ++s_Decodes;
    s_DecodedBytes = data != nullptr ? std::string(dravik_array_data<char>(data), dravik_array_length(data)) : "<null>";
    return false;
}
} // namespace

TEST_F(ScriptWebRequest, WWWTextureWaitsForAFileDownloadButNotForANetworkOne)
{
    scripting_add_internal_call<&TestCreateTexture>(
        "VorlaEngine.Texture2D::Internal_Create(VorlaEngine.Texture2D,System.Int32,System.Int32,VorlaEngine.TextureFormat,"
        "System.Boolean,System.Boolean,System.IntPtr)");
    scripting_add_internal_call<&TestLoadImage>("VorlaEngine.ImageConversion::LoadImage(VorlaEngine.Texture2D,System.Byte[],System.Boolean)");
    DravikClass* wwwClass = dravik_class_from_name(dravik_image_loaded(kWebRequestWWWModuleAssembly), "VorlaEngine", "WWW");
    using State = webcontract::VorlaWebRequest::State;
    struct Case
    {
        const char* url;
        // Where the request is when the texture is read; a file download still running is finished by another thread.
        bool running;
        // The state the request has to be in when the property returns.
        State end;
        // Whether a texture comes back, whether the bytes reach the decoder, whether it is the not-finished error.
        bool texture;
        bool decoded;
        bool logged;
    };
    // Only file downloads are waited for, with the scheme matched in any letter case and localhost
    // allowed as host. A network request still running gets a texture without decoding, plus a log
    // line, while a network error gives no texture for either kind.
    const Case cases[] = {
        {"file:///tmp/a.png", true, webcontract::VorlaWebRequest::kStateDone, true, true, false},
        {"FILE://localhost/tmp/a.png", true, webcontract::VorlaWebRequest::kStateHttpError, true, true, false},
        {"http://127.0.0.1:9/a.png", true, webcontract::VorlaWebRequest::kStateInProgress, true, false, true},
        {"http://127.0.0.1:9/a.png", false, webcontract::VorlaWebRequest::kStateDone, true, true, false},
        // A missing file is an HTTP error: its (error image) texture; a network error has none.
        {"http://127.0.0.1:9/a.png", false, webcontract::VorlaWebRequest::kStateHttpError, true, true, false},
        {"http://127.0.0.1:9/a.png", false, webcontract::VorlaWebRequest::kStateNetworkError, false, false, false},
        {"file:///tmp/a.png", true, webcontract::VorlaWebRequest::kStateNetworkError, false, false, false},
    };
    for (const Case& c : cases)
    {
        DravikObject* www = dravik_object_new(wwwClass);
        ASSERT_EQ(Call(wwwClass, ".ctor", www, {dravik_string_new(c.url)}).exception, nullptr);
        VorlaWebRequestScript* request = reinterpret_cast<WWWScript*>(www)->m_Request;
        // This reference is valid only until Dispose at the end of the loop body, so the thread
        // that uses it has to be joined before that.
        RecordingRequest& native = Native(request);
        auto* buffer = static_cast<DownloadHandlerBuffer*>(static_cast<webcontract::DownloadHandler*>(request->m_DownloadHandler->m_Ptr));
        ASSERT_EQ(buffer->OnReceiveData("image", 5), 5u);
        std::thread finisher;
        // There are three ways in: the request is finished before the texture is read, finished by
        // a second thread during the read, or left in progress.
        if (!c.running)
            native.Finish(c.end);
        else if (c.end != webcontract::VorlaWebRequest::kStateInProgress)
            finisher = std::thread([&native, end = c.end] {
                // The delay gives the property time to start waiting while the request is still in
                // progress. If the request ended at once, a property that does not wait could pass
                // too.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                native.Finish(end);
            });
        // Reset for each case, since the counters are shared and the decode count is compared with
        // exactly 0 or 1.
        s_Decodes = 0;
        s_DecodedBytes.clear();
        s_CreatedSize = {0, 0};
        LogCapture log;
        const Outcome texture = Call(wwwClass, "get_texture", www);
        // Read before the join. A property that returned without waiting would be caught here with
        // the request still in progress; after the join the final state would hide it.
        const State seen = native.GetState();
        // Joined before the first assertion that can leave the function, because destroying a
        // thread that is still joinable ends the whole process.
        if (finisher.joinable())
            finisher.join();
        ASSERT_EQ(texture.exception, nullptr) << c.url << ": " << texture.ExceptionMessage();
        EXPECT_EQ(seen, c.end) << c.url;
        EXPECT_EQ(texture.result != nullptr, c.texture) << c.url;
        EXPECT_EQ(s_Decodes, c.decoded ? 1 : 0) << c.url;
        if (c.decoded)
        {
            EXPECT_EQ(s_DecodedBytes, "image") << c.url;
        }
        if (c.texture)
        {
            // The texture starts out as 2 by 2, whether or not the decoder is called afterwards.
            EXPECT_EQ(s_CreatedSize, std::make_pair(2, 2)) << c.url;
        }
        EXPECT_EQ(log.Contains("has not finished yet"), c.logged) << c.url << ": " << log.Text();
        ASSERT_EQ(Call(wwwClass, "Dispose", www).exception, nullptr);
    }
}

namespace
{
// A request with a buffer handler that nothing refers to once this returns.
__attribute__((noinline)) void DropRequestWithHandler(webcontract::DownloadHandler** handler, const void** native)
{
    // Not being inlined keeps these script pointers in a frame of their own, which is gone on
    // return, so the test's frame holds nothing that refers to the objects.
    DravikClass* requestClass = NetworkingClass("VorlaWebRequest");
    DravikObject* buffer = dravik_object_new(NetworkingClass("DownloadHandlerBuffer"));
    Call(NetworkingClass("DownloadHandlerBuffer"), ".ctor", buffer);
    *handler = static_cast<webcontract::DownloadHandler*>(reinterpret_cast<DownloadHandlerScript*>(buffer)->m_Ptr);
    // Kept alive past the script objects, to see the finalizers let go of it.
    static_cast<DownloadHandlerBuffer*>(*handler)->Retain();
    DravikObject* request = dravik_object_new(requestClass);
    // The request gets the buffer as its download handler, so both become unreachable together and
    // the finalizers have to cope with the pair.
    Call(requestClass, ".ctor", request, {dravik_string_new("/x"), dravik_string_new("GET"), buffer, nullptr});
    *native = reinterpret_cast<VorlaWebRequestScript*>(request)->m_Ptr;
}
} // namespace

TEST_F(ScriptWebRequest, AnUndisposedRequestIsReleasedWithItsHandlerByTheFinalizers)
{
    webcontract::DownloadHandler* handler = nullptr;
    const void* native = nullptr;
    // Only native addresses come back: the handler, held by the extra reference, and the request,
    // used just as a key into the records.
    DropRequestWithHandler(&handler, &native);
    ASSERT_NE(handler, nullptr);
    auto* buffer = static_cast<DownloadHandlerBuffer*>(handler);
    // The script object's reference and ours; the recording request keeps none.
    EXPECT_EQ(buffer->GetRefCount(), 2u);
    // Finalizers run on their own thread, so one collection may not be enough. The loop stops once
    // the request is destroyed and only our reference is left, and gives up after ten rounds so
    // that a leak fails the checks instead of hanging.
    for (int attempt = 0; attempt < 10 && (!IsDestroyed(native) || buffer->GetRefCount() > 1); ++attempt)
        ScriptingTests::CollectThoroughly();
    EXPECT_TRUE(IsDestroyed(native));
    // The finalizer aborts exactly once, as Dispose does.
    EXPECT_EQ(AbortsOf(native), 1);
    EXPECT_EQ(buffer->GetRefCount(), 1u);
    // Gives up the reference taken in the helper, which is the last one.
    buffer->Release();
}

namespace
{
// A disposed request that kept its handler, asked afterwards to dispose it;
// nothing refers to the request once this returns. The weak handle shows
// when it has been collected.
__attribute__((noinline)) uint32_t DropDisposedRequestKeepingHandler(uint32_t handlerHandle)
{
    DravikClass* requestClass = NetworkingClass("VorlaWebRequest");
    DravikObject* request = dravik_object_new(requestClass);
    // The handler is fetched through its handle, so the caller need not hold a raw pointer to it.
    Call(requestClass, ".ctor", request, {dravik_string_new("/x"), dravik_string_new("GET"), dravik_gchandle_get_target(handlerHandle), nullptr});
    // False while Dispose runs, so the handler survives it.
    bool dispose = false;
    Call(requestClass, "set_disposeDownloadHandlerOnDispose", request, {&dispose});
    EXPECT_EQ(Call(requestClass, "Dispose", request).exception, nullptr);
    // Switched on only after Dispose. If a finalizer still ran for the request, it would now
    // dispose the handler too, and the test would see that as a cleared pointer.
    dispose = true;
    Call(requestClass, "set_disposeDownloadHandlerOnDispose", request, {&dispose});
    return dravik_gchandle_new_weakref(request, false);
}
} // namespace

TEST_F(ScriptWebRequest, ADisposedRequestIsNotFinalizedAgain)
{
    // A strong handle keeps the handler alive through the collections, so only a Dispose can clear
    // its native pointer.
    const uint32_t handler = dravik_gchandle_new(NewBuffer(), false);
    const uint32_t request = DropDisposedRequestKeepingHandler(handler);
    for (int attempt = 0; attempt < 10 && dravik_gchandle_get_target(request) != nullptr; ++attempt)
        ScriptingTests::CollectThoroughly();
    // Without proof that the request was collected, the checks on its handler would show nothing,
    // so the test stops here if it was not.
    ASSERT_EQ(dravik_gchandle_get_target(request), nullptr);
    // One more round after the request is gone gives a finalizer queued by mistake the chance to
    // run before the handler is checked.
    ScriptingTests::CollectThoroughly();
    // Dispose let go of the request; the handler it kept stays the caller's.
    auto* kept = reinterpret_cast<DownloadHandlerScript*>(dravik_gchandle_get_target(handler));
    EXPECT_NE(kept->m_Ptr, nullptr);
    // The handler must also still work: it answers with an array, as it would have before the
    // request was disposed.
    EXPECT_NE(Call(NetworkingClass("DownloadHandler"), "get_data", kept).result, nullptr);
    // Handles are not released by the collector, so both are freed by hand; after that the handler
    // can be collected as well.
    dravik_gchandle_free(request);
    dravik_gchandle_free(handler);
}
