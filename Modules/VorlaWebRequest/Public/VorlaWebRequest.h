#pragma once
// The engine's HTTP and local-file request. Configured on the main thread in
// its created state, then run as a chain of small tasks on background workers:
// each transfer attempt goes to a transport, redirects are followed here, and
// the request ends once in done (3), network error (4) or HTTP error (5).

#include "Modules/VorlaWebRequest/Public/HeaderHelper.h"
#include "Modules/VorlaWebRequest/Public/RedirectHelper.h"
#include "Modules/VorlaWebRequest/Public/ResponseHelper.h"
#include "Modules/VorlaWebRequest/Public/WebError.h"
#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportProto.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Scripting/Bindings/Graphics/WebRequestContract.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

class DownloadHandler;
class UploadHandler;
class TransportiPhone;
class VorlaWebRequestAsyncOperation;
class VorlaWebRequest;

// The request over its helper types. Fields not listed here (reference
// count, state, url, method) live in the script-call contract it derives from.
template<class TTransport, class TRedirectHelper, class TResponseHelper, class TDownloadHandler, class TUploadHandler,
         class THeaderHelper, class TAsyncOperation>
class VorlaWebRequestProto : public webcontract::VorlaWebRequest
{
public:
    enum Method : uint32_t
    {
        kMethodGet = 0,
        kMethodPost = 1,
        kMethodPut = 2,
        kMethodHead = 3,
    };

    typedef void (*Task)(VorlaWebRequestProto& request);

    static const char* GetWebErrorString(WebError error) { return webcontract::VorlaWebRequest::GetWebErrorString(error); }

    // Each refuses with 31 once the request has begun; setting the handler
    // already held answers 0 at once.
    WebError SetUploadHandler(TUploadHandler* handler);
    WebError SetDownloadHandler(TDownloadHandler* handler);
    int32_t SetUploadHandler(webcontract::UploadHandler* handler) override;
    int32_t SetDownloadHandler(webcontract::DownloadHandler* handler) override;
    TUploadHandler* GetUploadHandler() const { return m_UploadHandler; }
    TDownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }

    // Validated (32 to 34, nothing stored then); refused with 31 once begun.
    WebError SetRequestHeader(const core::string& name, const core::string& value);
    const THeaderHelper& GetRequestHeaders() const { return m_Headers; }
    // For a caller that copies its headers itself while the request is still
    // in its created state (the REST client).
    THeaderHelper& GetRequestHeadersForUpdate() { return m_Headers; }
    // 29 for an invalid limit, 31 once started.
    WebError SetRedirectLimit(int32_t limit);
    void SetTimeoutMilliseconds(uint64_t timeout) { m_Timeout = timeout; }
    uint64_t GetTimeoutMilliseconds() const { return m_Timeout; }

    // 1.0 once done; else the handler's, or 0 without one.
    virtual float GetDownloadProgress();
    virtual uint64_t GetDownloadedBytes();
    virtual float GetUploadProgress();
    virtual uint64_t GetUploadedBytes();

    WebError GetError() const { return static_cast<WebError>(m_Error.load()); }
    bool IsDone() const;
    // The attempts made so far; the last is the current response. Read them
    // once the request is done.
    size_t GetResponseCount() const { return m_Responses.size(); }
    const TResponseHelper* GetResponse() const { return m_Responses.empty() ? nullptr : m_Responses.back(); }
    const TResponseHelper* GetResponse(size_t attempt) const { return m_Responses[attempt]; }
    int64_t GetResponseCode() const;

    // Transport callback thread: an attempt has ended with the error.
    void FinishDoRequest(WebError error);

protected:
    VorlaWebRequestProto();
    ~VorlaWebRequestProto() override;

    // Made once, with the url held when the request is prepared.
    virtual TTransport* CreateTransport() = 0;

    // Starts the chain: Prepare, DoRequest, Finalize on background workers.
    WebError BeginChain();
    // Tells the transport and the download handler; the chain ends with 17.
    void AbortChain();

private:
    // The chain's steps, taken from the top of the task stack.
    static void Task_PrepareRequest(VorlaWebRequestProto& request);
    static void Task_DoRequest(VorlaWebRequestProto& request);
    static void Task_FinishRedirect(VorlaWebRequestProto& request);
    static void Task_FinalizeRequest(VorlaWebRequestProto& request);
    static void Task_FinalizeAfterDHCompleteContent(VorlaWebRequestProto& request);
    static void Job_ExecuteVorlaWebRequest(void* request);
    static void Job_RedirectTo_MainThread(void* request);
    static void Job_RedirectTo_BackgroundThread(void* request);
    static void Job_DownloadHandlerOnCompleteContent(void* request);
    static void Job_InvokeCoroutine(void* operation);

    WebError Prepare();
    bool ShouldDoRequest() const;
    WebError DoRequest();
    WebError PostRequest();
    void StartRedirect();
    void RedirectTo();
    void Finalize();
    void FinalizeAfterDHCompleteContent();
    void ScheduleExecution();
    void SetError(WebError error) { m_Error.store(error); }
    void CopyTransportStatusToResponse();

protected:
    std::atomic<TTransport*> m_Transport{nullptr};
    TRedirectHelper m_Redirect;
    THeaderHelper m_Headers;
    // Stable records: the transport keeps a pointer to the current one.
    dynamic_array<TResponseHelper*> m_Responses{kMemWebRequest};
    TDownloadHandler* m_DownloadHandler = nullptr;
    TUploadHandler* m_UploadHandler = nullptr;
    std::atomic<uint32_t> m_Error{kWebErrorOK};
    dynamic_array<Task> m_Tasks{kMemWebRequest};
    Mutex m_Lock;
    ScriptingDomainPtr m_ScriptingDomain = nullptr;
    TAsyncOperation* m_AsyncOperation = nullptr;
    JobFence m_JobFence;
    uint64_t m_Timeout = 0;
    uint8_t m_ChunkedTransfer = 0;
    // Set by an abort once the chain has begun: an abort that comes before the
    // transport exists still ends the chain with 17.
    std::atomic<bool> m_Aborted{false};
};

typedef VorlaWebRequestProto<VorlaWebRequestTransport, RedirectHelper, ResponseHelper, DownloadHandler, UploadHandler,
                             HeaderHelper, VorlaWebRequestAsyncOperation>
    VorlaWebRequestBase;

// The file transport for local file URLs, otherwise TTransportiPhone.
template<class TTransportiPhone>
class VorlaWebRequestDefaultBase : public VorlaWebRequestBase
{
protected:
    VorlaWebRequestTransport* CreateTransport() override;
};

class VorlaWebRequest : public VorlaWebRequestDefaultBase<TransportiPhone>
{
public:
    // A new request (web-request label, zero-filled) with one reference,
    // registered with the manager.
    static VorlaWebRequest* Create();

    // 35 unless the request is still in its created state; else starts the chain.
    virtual WebError Begin();
    // Any thread.
    void Abort() override;
    // Main thread: the script operation, or InvalidOperationException in *exception.
    ScriptingObjectPtr BeginWebRequest(ScriptingExceptionPtr* exception) override;

protected:
    VorlaWebRequest();
    ~VorlaWebRequest() override;
    // Aborts, destroys and frees the request; from the last Release.
    void Destroy() override;

    // Allocates and constructs a request type: for requests with their own
    // transport.
    template<class T>
    static T* CreateAs();

private:
    static void* AllocateZeroed(size_t size, size_t alignment);
    static void FreeAllocation(void* memory);
};

template<class T>
T* VorlaWebRequest::CreateAs()
{
    void* memory = AllocateZeroed(sizeof(T), alignof(T));
    // A construction that throws leaves no memory behind.
    try
    {
        return new (memory) T();
    }
    catch (...)
    {
        FreeAllocation(memory);
        throw;
    }
}
