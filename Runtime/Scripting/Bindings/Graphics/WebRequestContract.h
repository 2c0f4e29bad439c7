#pragma once
// What the web-request calls use of the HTTP request object and its
// download and upload handlers: the bases of the web-request module's own
// classes, which install their factory when the module initialises; until
// then none is installed and creating a request gives no native object.
// Main thread, but the reference counts and the request's state.

#include "Runtime/Core/String.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

namespace webcontract
{
class DownloadHandler
{
public:
    virtual ~DownloadHandler() = default;
    virtual void Release() = 0;
    // The received bytes as a new script byte array, or an exception prepared for the script.
    virtual ScriptingArrayPtr GetByteArrayForScript(ScriptingExceptionPtr* exception) = 0;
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
        kStateInProgress = 2,
        kStateDone = 3,
        kStateNetworkError = 4,
        kStateHttpError = 5,
    };
    static constexpr int32_t kMethodCustom = 4;
    static constexpr int32_t kErrorNone = 0;
    static constexpr int32_t kErrorCannotModify = 31;

    // The text of codes 2 to 38; null for any other code.
    static const char* GetWebErrorString(int32_t code);

    // Written by the request's worker, read anywhere without its lock.
    State GetState() const { return m_State.load(); }
    int32_t GetMethod() const { return m_Method; }
    const core::string& GetCustomMethod() const { return m_CustomMethod; }
    // A copy: a followed redirect replaces the url on a worker meanwhile.
    core::string GetUrl() const
    {
        Mutex::AutoLock lock(m_UrlLock);
        return m_Url;
    }
    // False from the start on, even while the worker has not yet moved the
    // request out of the created state: as the setters below see it.
    bool IsModifiable() const { return IsConfigurable(); }
    // Each refuses with 31 once the request has begun, even while its
    // worker has not yet moved it out of the created state.
    int32_t SetMethod(int32_t method);
    int32_t SetCustomMethod(const core::string& method);
    int32_t SetUrl(const core::string& url);

    virtual int32_t SetUploadHandler(webcontract::UploadHandler* handler) = 0;
    virtual int32_t SetDownloadHandler(webcontract::DownloadHandler* handler) = 0;
    virtual void Abort() = 0;
    // Starts the request: its asynchronous operation's script object, or an
    // exception prepared for the script.
    virtual ScriptingObjectPtr BeginWebRequest(ScriptingExceptionPtr* exception) = 0;

    void Retain() { m_References.fetch_add(1); }
    // A reference unless the last one has already gone (the request is then
    // on its way out): for holders of a plain pointer, such as the live list.
    bool TryRetain()
    {
        int32_t count = m_References.load();
        while (count != 0)
        {
            if (m_References.compare_exchange_weak(count, count + 1))
                return true;
        }
        return false;
    }
    // Destroys the request with the last reference, on the thread that drops it.
    void Release()
    {
        if (m_References.fetch_sub(1) == 1)
            Destroy();
    }

protected:
    virtual ~VorlaWebRequest() = default;
    // Frees the request as its maker allocated it.
    virtual void Destroy() = 0;
    void SetState(State state) { m_State.store(state); }
    // True once the request has begun; the first call answers false.
    bool MarkBegun() { return m_Begun.exchange(true); }
    bool HasBegun() const { return m_Begun.load(); }
    bool IsConfigurable() const { return m_State.load() == kStateCreated && !m_Begun.load(); }
    // The url text after a followed redirect, whatever the state.
    void ReplaceUrl(const core::string& url)
    {
        Mutex::AutoLock lock(m_UrlLock);
        m_Url = url;
    }
    // The method a redirect reverts to.
    void ReplaceMethod(int32_t method)
    {
        m_CustomMethod.clear();
        m_Method = method;
    }

private:
    std::atomic<int32_t> m_References{1};
    std::atomic<State> m_State{kStateCreated};
    std::atomic<bool> m_Begun{false};
    int32_t m_Method = 0;
    core::string m_CustomMethod;
    core::string m_Url;
    mutable Mutex m_UrlLock;
};
} // namespace webcontract

struct WebRequestFactory
{
    webcontract::VorlaWebRequest* (*createRequest)();
    // A buffering download handler for its script object.
    webcontract::DownloadHandler* (*createDownloadHandlerBuffer)(ScriptingObjectPtr handler);
};

void SetWebRequestFactory(const WebRequestFactory& factory);
const WebRequestFactory& GetWebRequestFactory();
