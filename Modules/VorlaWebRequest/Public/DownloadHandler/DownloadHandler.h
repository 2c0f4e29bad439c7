#pragma once
// Where a web request's response body goes. Reference counted (1 at creation);
// the last Release destroys it and frees it under the web-request label. Fed on
// the transport's thread, read by the main thread once the request is done.
// The bound script object is held weakly, so a handler never keeps it alive.

#include "Modules/VorlaWebRequest/Public/WebError.h"
#include "Modules/VorlaWebRequest/Public/HandlerLifetime.h"
#include "Runtime/Scripting/Bindings/Graphics/WebRequestContract.h"
#include "Runtime/Core/String.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class HeaderMap;

class DownloadHandler : public webcontract::DownloadHandler
{
public:
    DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    virtual void OnUnbindScriptingObject() {}
    virtual void OnBindScriptingObject(ScriptingObjectPtr) {}
    // Bytes accepted; fewer than given makes the transport fail the transfer.
    virtual size_t OnReceiveData(const void* data, size_t length) = 0;
    virtual void OnReceiveContentLength(size_t length) = 0;
    virtual void OnFinishReceiveData() {}
    virtual void OnCompleteContent() = 0;
    virtual bool OnCompleteContentRequiresMain() { return false; }
    virtual const uint8_t* GetBytes() const = 0;
    virtual size_t GetMemorySize() const = 0;
    virtual size_t GetLength() const = 0;
    virtual float GetProgress() const = 0;
    // Records the start time; 1 would mean nothing needs fetching.
    virtual WebError Prepare();
    virtual void OnAbort() {}
    virtual bool IsDone() const { return m_Done; }
    virtual WebError GetError() const { return kWebErrorOK; }
    virtual bool HasPendingData() const { return false; }
    // Seconds left at the rate seen since Prepare.
    virtual double GetETA() const;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() override;
    // Unbinds the old object, then binds a weak handle to the new one (null: none).
    void SetScriptingPtr(ScriptingObjectPtr object);
    ScriptingObjectPtr GetScriptingPtr() const { return m_ScriptingObject.Resolve(); }
    // Takes "Content-Type" (letter case ignored) of the response.
    void ProcessHeaders(const HeaderMap& headers);

    // The received bytes as a new script byte array; a null handler gives the
    // exception "DownloadHandler has already been destroyed" and null.
    static ScriptingArrayPtr InternalGetByteArray(DownloadHandler* handler, ScriptingExceptionPtr* exception);
    ScriptingArrayPtr GetByteArrayForScript(ScriptingExceptionPtr* exception) override
    {
        return InternalGetByteArray(this, exception);
    }

    void SetGotResponse(bool value) { m_GotResponse = value; }
    bool GotResponse() const { return m_GotResponse; }
    uint64_t GetReceivedBytes() const { return m_Received; }
    double GetStartTime() const { return m_StartTime; }
    const core::string& GetContentType() const { return m_ContentType; }
    uint32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

protected:
    ~DownloadHandler() override;
    template <class Handler>
    friend void webhandler::Release(Handler* handler, std::atomic<uint32_t>& references);

    ScriptingGCHandle m_ScriptingObject;
    bool m_GotResponse = false;
    bool m_Done = false;
    std::atomic<uint32_t> m_RefCount{1};
    uint64_t m_Received = 0;
    double m_StartTime = 0.0;
    core::string m_ContentType{kMemWebRequest};
    // Held by a handler that keeps its bytes while it changes them, and by the
    // copy for scripts, which may read the data while the body still arrives.
    mutable Mutex m_BytesLock;
};
