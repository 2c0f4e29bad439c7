#pragma once
// What the web-request calls use of the HTTP request object and its
// download and upload handlers. The networking subsystem provides the
// objects and installs their factory; until it does none is installed and
// creating a request gives no native object. Main thread, but the request's
// reference count.

#include "Runtime/Core/String.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <atomic>
#include <cstdint>

class DownloadHandler
{
public:
    virtual ~DownloadHandler() = default;
    virtual void Release() = 0;
    // The received bytes as a new script byte array, or an exception prepared for the script.
    virtual ScriptingArrayPtr InternalGetByteArray(ScriptingExceptionPtr* exception) = 0;
};

class UploadHandler
{
public:
    virtual ~UploadHandler() = default;
    virtual void Release() = 0;
};

class VorlaWebRequest
{
public:
    enum State : int32_t
    {
        kStateCreated = 1,
        kStateDone = 3,
        kStateNetworkError = 4,
        kStateHttpError = 5,
    };
    static constexpr int32_t kMethodCustom = 4;
    static constexpr int32_t kErrorNone = 0;
    static constexpr int32_t kErrorCannotModify = 31;

    // The text of codes 2 to 38; null for any other code.
    static const char* GetWebErrorString(int32_t code);

    State GetState() const { return m_State; }
    int32_t GetMethod() const { return m_Method; }
    const core::string& GetCustomMethod() const { return m_CustomMethod; }
    const core::string& GetUrl() const { return m_Url; }
    // Each refuses with 31 once the request has left its created state.
    int32_t SetMethod(int32_t method);
    int32_t SetCustomMethod(const core::string& method);
    int32_t SetUrl(const core::string& url);

    virtual int32_t SetUploadHandler(UploadHandler* handler) = 0;
    virtual int32_t SetDownloadHandler(DownloadHandler* handler) = 0;
    virtual void Abort() = 0;
    // Starts the request: its asynchronous operation's script object, or an
    // exception prepared for the script.
    virtual ScriptingObjectPtr BeginWebRequest(ScriptingExceptionPtr* exception) = 0;

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the request with the last reference.
    void Release()
    {
        if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Destroy();
    }

protected:
    virtual ~VorlaWebRequest() = default;
    // Frees the request as its maker allocated it.
    virtual void Destroy() = 0;
    State m_State = kStateCreated;

private:
    std::atomic<int32_t> m_References{1};
    int32_t m_Method = 0;
    core::string m_CustomMethod;
    core::string m_Url;
};

struct WebRequestFactory
{
    VorlaWebRequest* (*createRequest)();
    // A buffering download handler for its script object.
    DownloadHandler* (*createDownloadHandlerBuffer)(ScriptingObjectPtr handler);
};

void SetWebRequestFactory(const WebRequestFactory& factory);
const WebRequestFactory& GetWebRequestFactory();
