/*
 * Runs a web request as a stack of tasks on the background job queue. Starting pushes finalize,
 * attempt and prepare; a job pops and runs them under the request lock until the stack is empty or
 * a null entry parks the chain. An outside event (the transport finishing, a redirect url being
 * resolved, a handler completing on the main thread) then takes the same lock and schedules the
 * next job. Failures travel through the request's error, which later tasks check, so finalizing
 * runs after a failure too. The chain holds a reference to the request from start to empty stack.
 */
#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"

#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Modules/VorlaWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestAsyncOperation.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestScriptingClasses.h"
#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportVFS.h"
#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportiPhone.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/VorlaVersion.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

// Both macros list the same seven parameters, and their order must match the class declaration.
#define PROTO_TEMPLATE                                                                                                 \
    template<class TTransport, class TRedirectHelper, class TResponseHelper, class TDownloadHandler, class TUploadHandler, \
             class THeaderHelper, class TAsyncOperation>
#define PROTO VorlaWebRequestProto<TTransport, TRedirectHelper, TResponseHelper, TDownloadHandler, TUploadHandler, THeaderHelper, TAsyncOperation>

namespace
{
const char* const kContentType = "Content-Type";
const char* const kVersionHeader = "X-Vorla-Version";
const char* const kDefaultContentType = "application/octet-stream";
const char* const kAlreadySent = "VorlaWebRequest has already been sent; cannot begin sending the request again";
constexpr int32_t kDefaultRedirectLimit = 32;
constexpr double kPendingDataPollSeconds = 0.01;
constexpr long kTemporaryRedirect = 307;
} // namespace

// ---- Construction and configuration ----

PROTO_TEMPLATE
PROTO::VorlaWebRequestProto()
{
    m_Redirect.SetRedirectLimit(kDefaultRedirectLimit);
}

PROTO_TEMPLATE
PROTO::~VorlaWebRequestProto()
{
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    // The pointer is taken out before the delete, so a later load gives null.
    TTransport* transport = m_Transport.exchange(nullptr);
    if (transport != nullptr)
        VORLA_DELETE(transport, kMemWebRequest);
    // One response exists per attempt, and all of them are kept until here.
    for (TResponseHelper*& response : m_Responses)
        VORLA_DELETE(response, kMemWebRequest);
}

// The request takes its own reference; the caller keeps the one it had.
PROTO_TEMPLATE
WebError PROTO::SetUploadHandler(TUploadHandler* handler)
{
    if (!IsConfigurable())
        return kWebErrorCannotModifyRequest;
    // Without this test, setting the same handler again could drop its last reference just before
    // retaining it.
    if (handler == m_UploadHandler)
        return kWebErrorOK;
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    m_UploadHandler = handler;
    if (handler != nullptr)
        handler->Retain();
    return kWebErrorOK;
}

PROTO_TEMPLATE
WebError PROTO::SetDownloadHandler(TDownloadHandler* handler)
{
    if (!IsConfigurable())
        return kWebErrorCannotModifyRequest;
    if (handler == m_DownloadHandler)
        return kWebErrorOK;
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    m_DownloadHandler = handler;
    if (handler != nullptr)
        handler->Retain();
    return kWebErrorOK;
}

// The cast is unchecked: the handler must really be a TUploadHandler. Null stays null.
PROTO_TEMPLATE
int32_t PROTO::SetUploadHandler(webcontract::UploadHandler* handler)
{
    return SetUploadHandler(static_cast<TUploadHandler*>(handler));
}

PROTO_TEMPLATE
int32_t PROTO::SetDownloadHandler(webcontract::DownloadHandler* handler)
{
    return SetDownloadHandler(static_cast<TDownloadHandler*>(handler));
}

PROTO_TEMPLATE
WebError PROTO::SetRequestHeader(const core::string& name, const core::string& value)
{
    if (!IsConfigurable())
        return kWebErrorCannotModifyRequest;
    return m_Headers.Set(name, value, true);
}

PROTO_TEMPLATE
WebError PROTO::SetRedirectLimit(int32_t limit)
{
    if (!IsConfigurable())
        return kWebErrorCannotModifyRequest;
    return m_Redirect.SetRedirectLimit(limit);
}

// ---- Progress ----

PROTO_TEMPLATE
bool PROTO::IsDone() const
{
    // FinalizeAfterDHCompleteContent sets one of these three states when the chain ends.
    const State state = GetState();
    return state == kStateDone || state == kStateNetworkError || state == kStateHttpError;
}

PROTO_TEMPLATE
float PROTO::GetDownloadProgress()
{
    // A request that failed also reports 1, whatever the handler has received.
    if (IsDone())
        return 1.0f;
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetProgress() : 0.0f;
}

PROTO_TEMPLATE
uint64_t PROTO::GetDownloadedBytes()
{
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetReceivedBytes() : 0;
}

PROTO_TEMPLATE
float PROTO::GetUploadProgress()
{
    if (IsDone())
        return 1.0f;
    return m_UploadHandler != nullptr ? m_UploadHandler->GetProgress() : 0.0f;
}

PROTO_TEMPLATE
uint64_t PROTO::GetUploadedBytes()
{
    return m_UploadHandler != nullptr ? m_UploadHandler->GetBytesSent() : 0;
}

PROTO_TEMPLATE
int64_t PROTO::GetResponseCode() const
{
    const TResponseHelper* response = GetResponse();
    return response != nullptr ? response->GetStatusCode() : 0;
}

// ---- The chain ----

PROTO_TEMPLATE
WebError PROTO::BeginChain()
{
    // The state stays 1 while Prepare runs; a second chain must not start then.
    if (GetState() != kStateCreated || MarkBegun())
        return kWebErrorAlreadySent;
    // Remembered for redirects, whose script call may run on a background thread that has to
    // attach to this domain.
    m_ScriptingDomain = scripting_domain_get();
    // The stack runs from its end: prepare first, then the attempt, then finalize.
    m_Tasks.push_back(&Task_FinalizeRequest);
    m_Tasks.push_back(&Task_DoRequest);
    m_Tasks.push_back(&Task_PrepareRequest);
    // The chain's own reference, dropped when its stack runs empty.
    Retain();
    // The job may start on another thread at once; it waits for this lock until the fence has been
    // written.
    Mutex::AutoLock lock(m_Lock);
    ScheduleExecution();
    return kWebErrorOK;
}

PROTO_TEMPLATE
void PROTO::AbortChain()
{
    // The flag is set before the transport is read, while Prepare stores the transport before it
    // reads the flag. Whichever comes first, an abort that races with Prepare reaches the
    // transport. The request lock is not taken, so an abort does not wait for a running task.
    if (HasBegun())
        m_Aborted.store(true);
    TTransport* transport = m_Transport.load();
    if (transport != nullptr)
        transport->Abort();
    // Finalize calls OnAbort as well when the chain has failed, so a handler must accept the call
    // more than once.
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->OnAbort();
}

// Under the request lock: the fence is written by whichever thread schedules.
PROTO_TEMPLATE
void PROTO::ScheduleExecution()
{
    m_JobFence = GetBackgroundJobQueue().ScheduleJobInternal(&Job_ExecuteVorlaWebRequest, this);
}

PROTO_TEMPLATE
void PROTO::Job_ExecuteVorlaWebRequest(void* userData)
{
    auto& request = *static_cast<VorlaWebRequestProto*>(userData);
    request.m_Lock.Lock();
    while (!request.m_Tasks.empty())
    {
        Task task = request.m_Tasks.back();
        request.m_Tasks.pop_back();
        if (task == nullptr)
        {
            // Waiting for an outside event, which schedules this job again.
            request.m_Lock.Unlock();
            // The chain's reference is kept while it is parked, which keeps the request alive for
            // the event that wakes it.
            return;
        }
        task(request);
    }
    // Unlocked first, because Release may destroy the request together with this lock.
    request.m_Lock.Unlock();
    request.Release();
}

PROTO_TEMPLATE
void PROTO::Task_PrepareRequest(VorlaWebRequestProto& request)
{
    // A failure here makes ShouldDoRequest answer false, so the chain falls through to finalize.
    request.SetError(request.Prepare());
}

PROTO_TEMPLATE
WebError PROTO::Prepare()
{
    if (m_UploadHandler != nullptr)
    {
        m_UploadHandler->Reset();
        // An entry with an empty value counts as present.
        if (GetState() == kStateCreated && m_Headers.Get(kContentType) == nullptr)
        {
            // The handler's type applies when the caller has set none; if that is empty too, the
            // default goes out.
            const core::string& type = m_UploadHandler->GetContentType();
            m_Headers.Set(core::string(kContentType), type.empty() ? core::string(kDefaultContentType) : type, true);
        }
    }
    // The checked setter would refuse this name, which is in kInvalidHeaderNames.
    m_Headers.SetUnvalidated(core::string(kVersionHeader), core::string(VORLA_VERSION_TEXT), true);

    if (m_DownloadHandler != nullptr)
    {
        const WebError prepared = m_DownloadHandler->Prepare();
        if (prepared != kWebErrorOK)
            return prepared;
    }
    TTransport* transport = m_Transport.load();
    if (transport == nullptr)
    {
        transport = CreateTransport();
        // Must come before the flag is read; in the other order an abort between the two steps
        // would find no transport and go unnoticed.
        m_Transport.store(transport);
        if (m_Aborted.load())
            transport->Abort();
    }
    return transport->Prepare();
}

PROTO_TEMPLATE
bool PROTO::ShouldDoRequest() const
{
    if (GetError() != kWebErrorOK)
        return false;
    // A redirect, a 100 or a 101 as the last answer calls for another attempt; any other status
    // ends them.
    return m_Responses.empty() || !m_Responses.back()->IsComplete();
}

PROTO_TEMPLATE
void PROTO::Task_DoRequest(VorlaWebRequestProto& request)
{
    if (!request.ShouldDoRequest())
        return;
    WebError error = request.DoRequest();
    request.SetError(error);
    if (IsWebSuccess(error))
    {
        // A synchronous transport has its answer by now. Otherwise the null entry parks the chain
        // until FinishDoRequest. If that call comes early from another thread, it waits for the
        // lock this job holds, so the entry is in place and popped before it goes on.
        if (request.m_Transport.load()->IsSynchronous())
            request.SetError(request.PostRequest());
        else
            request.m_Tasks.push_back(nullptr);
    }
    else
    {
        request.CopyTransportStatusToResponse();
    }
}

PROTO_TEMPLATE
void PROTO::CopyTransportStatusToResponse()
{
    // A failed attempt skips PostRequest, so the status is copied here for callers who ask for the
    // response code.
    if (!m_Responses.empty())
        m_Responses.back()->SetStatusCode(static_cast<long>(m_Transport.load()->GetStatus()));
}

PROTO_TEMPLATE
WebError PROTO::DoRequest()
{
    // An earlier attempt may have read the body; a 307 sends it again from its first byte.
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Reset();

    // A body goes with the first attempt, after a non-redirect answer and
    // after a 307; any other redirect (308 included) sends none.
    bool sendBody = true;
    if (!m_Responses.empty())
    {
        const TResponseHelper& previous = *m_Responses.back();
        sendBody = !previous.IsRedirect() || previous.GetStatusCode() == kTemporaryRedirect;
    }

    // A fresh response keeps the headers of a redirect answer apart from those of the next
    // attempt.
    m_Responses.push_back(VORLA_NEW(TResponseHelper, kMemWebRequest)());
    SetState(kStateInProgress);

    typename TTransport::DoRequestArgs args;
    // After a redirect this is the new url, stored by RedirectTo.
    args.url = GetUrl();
    args.timeout = m_Timeout;
    args.method = static_cast<uint32_t>(GetMethod());
    args.customMethod = GetCustomMethod();
    args.chunkedTransfer = m_ChunkedTransfer;
    args.headers = &m_Headers.GetHeaders();
    args.uploadHandler = sendBody ? m_UploadHandler : nullptr;
    args.downloadHandler = m_DownloadHandler;
    args.response = m_Responses.back();
    // This downcast requires the object to be a VorlaWebRequest, not just some other class built
    // on the template.
    args.request = static_cast<::VorlaWebRequest*>(this);
    return m_Transport.load()->DoRequest(args);
}

PROTO_TEMPLATE
WebError PROTO::PostRequest()
{
    TTransport* transport = m_Transport.load();
    TResponseHelper& response = *m_Responses.back();
    // Stored first, because IsRedirect below reads the response and not the transport.
    response.SetStatusCode(static_cast<long>(transport->GetStatus()));
    if (response.IsRedirect())
    {
        const WebError counted = m_Redirect.OnRedirect(response.GetStatusCode());
        if (!IsWebSuccess(counted))
            return counted;
        // This holds for the whole redirect range: a 300 without a target fails as well.
        if (response.GetHeaders().Get("Location") == nullptr)
            return kWebErrorInvalidRedirect;
        // Run as: wait for the new url, finish the redirect, the next attempt.
        m_Tasks.push_back(&Task_DoRequest);
        m_Tasks.push_back(&Task_FinishRedirect);
        // Must be pushed before StartRedirect. The resolving job needs the request lock to
        // continue the chain, so it cannot overtake these pushes.
        m_Tasks.push_back(nullptr);
        StartRedirect();
        return kWebErrorOK;
    }
    // For a redirect this call is made later, in Task_FinishRedirect.
    return transport->PostRequest();
}

PROTO_TEMPLATE
void PROTO::StartRedirect()
{
    // Without a recorded domain there is nothing for a background thread to attach to, so the
    // script call goes to the main thread.
    if (m_ScriptingDomain == nullptr)
        GetBackgroundJobQueue().ScheduleMainThreadJobInternal(&Job_RedirectTo_MainThread, this);
    else
        GetBackgroundJobQueue().ScheduleJobInternal(&Job_RedirectTo_BackgroundThread, this);
}

PROTO_TEMPLATE
void PROTO::RedirectTo()
{
    const core::string* location = m_Responses.back()->GetHeaders().Get("Location");
    core::string url = TRedirectHelper::RedirectTo(GetUrl(), location != nullptr ? *location : core::string());
    // The script call above runs without the lock; it is needed just to swap the url and wake the
    // chain.
    Mutex::AutoLock lock(m_Lock);
    ReplaceUrl(url);
    ScheduleExecution();
}

PROTO_TEMPLATE
void PROTO::Job_RedirectTo_MainThread(void* userData)
{
    // The raw pointer stays valid because the parked chain still holds its reference.
    static_cast<VorlaWebRequestProto*>(userData)->RedirectTo();
}

PROTO_TEMPLATE
void PROTO::Job_RedirectTo_BackgroundThread(void* userData)
{
    auto* request = static_cast<VorlaWebRequestProto*>(userData);
    // The attachment has to outlast the script call inside RedirectTo.
    ScopedThreadAttach attach(request->m_ScriptingDomain);
    request->RedirectTo();
}

PROTO_TEMPLATE
void PROTO::Task_FinishRedirect(VorlaWebRequestProto& request)
{
    TTransport* transport = request.m_Transport.load();
    // A 302 or 303 turns a POST into a GET; 301, 307 and 308 keep the method.
    if (TRedirectHelper::RevertToGet(static_cast<long>(transport->GetStatus())))
    {
        request.ReplaceMethod(kMethodGet);
        if (request.m_DownloadHandler == nullptr)
            WarningString(Format("Redirect to %s expects a GET, but DownloadHandler is not set", request.GetUrl().c_str()).c_str());
    }
    // An error from the transport stops the next attempt, which is already on the stack.
    request.SetError(transport->PostRequest());
}

PROTO_TEMPLATE
void PROTO::FinishDoRequest(WebError error)
{
    Mutex::AutoLock lock(m_Lock);
    SetError(error);
    if (!IsWebSuccess(error))
        CopyTransportStatusToResponse();
    else
        SetError(PostRequest());
    // After a redirect two jobs are scheduled, here and in RedirectTo. The first to run pops the
    // null entry and stops; the second carries on, and by then the new url is in place.
    ScheduleExecution();
}

PROTO_TEMPLATE
void PROTO::Task_FinalizeRequest(VorlaWebRequestProto& request)
{
    request.Finalize();
}

PROTO_TEMPLATE
void PROTO::Finalize()
{
    // Read once, so the transport and the handler are finished along the same branch.
    const bool succeeded = IsWebSuccess(GetError());
    TTransport* transport = m_Transport.load();
    if (transport != nullptr)
    {
        if (succeeded)
            transport->Finalize();
        // Cleanup runs after success and failure alike, but after Finalize where both apply.
        transport->Cleanup();
    }
    if (m_DownloadHandler != nullptr)
    {
        // Waits in steps of 0.01 seconds, with the request lock held, so that the handler has
        // taken in its data before it is told that receiving has ended.
        while (m_DownloadHandler->HasPendingData())
            Thread::Sleep(kPendingDataPollSeconds);
        if (succeeded)
        {
            m_DownloadHandler->OnFinishReceiveData();
            if (m_DownloadHandler->OnCompleteContentRequiresMain())
            {
                // The null entry goes on top: this job stops there, and the main-thread job wakes
                // the chain for the last step.
                m_Tasks.push_back(&Task_FinalizeAfterDHCompleteContent);
                m_Tasks.push_back(nullptr);
                GetBackgroundJobQueue().ScheduleMainThreadJobInternal(&Job_DownloadHandlerOnCompleteContent, this);
                return;
            }
            m_DownloadHandler->OnCompleteContent();
        }
        else
        {
            m_DownloadHandler->OnAbort();
        }
    }
    FinalizeAfterDHCompleteContent();
}

PROTO_TEMPLATE
void PROTO::Job_DownloadHandlerOnCompleteContent(void* userData)
{
    auto* request = static_cast<VorlaWebRequestProto*>(userData);
    request->m_DownloadHandler->OnCompleteContent();
    // The handler's work is done outside the lock. Taking it here waits for the chain's job to
    // park if that is still running.
    Mutex::AutoLock lock(request->m_Lock);
    request->ScheduleExecution();
}

PROTO_TEMPLATE
void PROTO::Task_FinalizeAfterDHCompleteContent(VorlaWebRequestProto& request)
{
    request.FinalizeAfterDHCompleteContent();
}

PROTO_TEMPLATE
void PROTO::FinalizeAfterDHCompleteContent()
{
    // The handler's error counts only when the request has none, so an earlier failure is not
    // overwritten.
    if (m_DownloadHandler != nullptr && IsWebSuccess(GetError()))
        SetError(m_DownloadHandler->GetError());
    // The state is set before the completion job is scheduled, so script code resumed by it finds
    // the request done.
    const WebError error = GetError();
    if (IsWebSuccess(error))
        SetState(kStateDone);
    else if (error == kWebErrorGenericHttpError)
        SetState(kStateHttpError);
    else
        SetState(kStateNetworkError);
    if (m_AsyncOperation != nullptr)
    {
        // The reference held by m_AsyncOperation passes to the job, which releases it; clearing
        // the pointer keeps it from being handed over twice.
        GetBackgroundJobQueue().ScheduleMainThreadJobInternal(&Job_InvokeCoroutine, m_AsyncOperation);
        m_AsyncOperation = nullptr;
    }
}

PROTO_TEMPLATE
void PROTO::Job_InvokeCoroutine(void* userData)
{
    auto* operation = static_cast<TAsyncOperation*>(userData);
    operation->InvokeCoroutine();
    operation->Release();
}

// ---- The request ----

template<class TTransportiPhone>
VorlaWebRequestTransport* VorlaWebRequestDefaultBase<TTransportiPhone>::CreateTransport()
{
    // The choice follows the url at the time of Prepare. A redirect does not prepare again and so
    // keeps the transport.
    if (TransportVFS::CanHandleURI(GetUrl()))
        return VORLA_NEW(TransportVFS, kMemWebRequest)();
    return VORLA_NEW(TTransportiPhone, kMemWebRequest)();
}

// The template bodies are in this .cpp, so another combination of helpers needs its own
// instantiation here.
template class VorlaWebRequestProto<VorlaWebRequestTransport, RedirectHelper, ResponseHelper, DownloadHandler, UploadHandler,
                                    HeaderHelper, VorlaWebRequestAsyncOperation>;
template class VorlaWebRequestDefaultBase<TransportiPhone>;

void* VorlaWebRequest::AllocateZeroed(size_t size, size_t alignment)
{
    // Smaller alignments are raised to the default; larger ones are kept.
    void* memory = VORLA_MALLOC_ALIGNED(kMemWebRequest, size, alignment > kDefaultMemoryAlignment ? alignment : kDefaultMemoryAlignment);
    std::memset(memory, 0, size);
    return memory;
}

void VorlaWebRequest::FreeAllocation(void* memory)
{
    VORLA_FREE(kMemWebRequest, memory);
}

VorlaWebRequest* VorlaWebRequest::Create()
{
    return CreateAs<VorlaWebRequest>();
}

VorlaWebRequest::VorlaWebRequest()
{
    GetVorlaWebRequestManager().Register(this);
}

VorlaWebRequest::~VorlaWebRequest()
{
    GetVorlaWebRequestManager().Unregister(this);
}

void VorlaWebRequest::Destroy()
{
    // The abort uses the transport and the handlers, so it must precede the destructor, which lets
    // go of them. The memory came from AllocateZeroed, hence the explicit destructor call and the
    // matching free; the object is gone afterwards.
    Abort();
    this->~VorlaWebRequest();
    FreeAllocation(this);
}

WebError VorlaWebRequest::Begin()
{
    return BeginChain();
}

void VorlaWebRequest::Abort()
{
    AbortChain();
}

ScriptingObjectPtr VorlaWebRequest::BeginWebRequest(ScriptingExceptionPtr* exception)
{
    // Tested before anything is allocated; BeginChain tests again when it claims the start.
    if (GetState() != kStateCreated || HasBegun())
    {
        *exception = Scripting::CreateInvalidOperationException("%s", kAlreadySent);
        return nullptr;
    }
    auto* operation = VORLA_NEW(VorlaWebRequestAsyncOperation, kMemWebRequest)(this);
    // The request's pointer holds its own operation reference.
    m_AsyncOperation = operation;
    operation->Retain();

    // The operation must be in place by now: the chain can finish on another thread before Begin
    // returns, and it picks up m_AsyncOperation there.
    const WebError began = Begin();
    if (!IsWebSuccess(began))
    {
        // No chain took over, so both references are dropped here: the request's and the one from
        // creation.
        m_AsyncOperation = nullptr;
        operation->Release();
        operation->Release();
        *exception = Scripting::CreateInvalidOperationException("%s", GetWebErrorString(began));
        return nullptr;
    }
    ScriptingClassPtr klass = GetVorlaWebRequestScriptingClasses().vorlaWebRequestAsyncOperation;
    if (klass == nullptr)
    {
        // No script class to hand out: the chain keeps its own reference.
        operation->Release();
        return nullptr;
    }
    // The native pointer goes directly behind the object header. The creation reference is not
    // released on this path; it stays with the pointer stored in the script object.
    ScriptingObjectPtr object = scripting_object_new(klass);
    *reinterpret_cast<VorlaWebRequestAsyncOperation**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize) = operation;
    operation->SetCachedScriptingObject(object);
    return object;
}
