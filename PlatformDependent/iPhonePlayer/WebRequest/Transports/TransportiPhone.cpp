/*
 * Connects a web request to the shell's connection. DoRequest starts a connection with this
 * transport as its user data, gathers the body and sends it; the connection then reports through
 * the extern "C" functions at the end, whose methods fill the response and feed the handlers under
 * m_Lock. m_Error collects the verdict on the way. Whoever switches m_InFlight from true to false
 * calls FinishDoRequest, with m_Lock released, so an attempt in flight is ended once even when
 * Abort and a callback meet.
 */
#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportiPhone.h"

#include "Classes/Vorla/WWWConnection.h"
#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Modules/VorlaWebRequest/Public/HttpHelper.h"
#include "Modules/VorlaWebRequest/Public/ResponseHelper.h"
#include "Modules/VorlaWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Modules/VorlaWebRequest/Public/WebError.h"
#include "Platform/Foundation/PropertyList.h"
#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportiPhoneCallbacks.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Misc/TimeManager.h"

#include <algorithm>
#include <limits>

namespace
{
const char* MethodText(uint32_t method, const core::string& customMethod)
{
    switch (method)
    {
        case 0: return "GET";
        case 1: return "POST";
        case 2: return "PUT";
        case 3: return "HEAD";
        // This points into the caller's string, so the result lasts only as long as customMethod
        // does.
        case 4: return customMethod.c_str();
        default: return "unknown";
    }
}

// One string entry per header; the header map's names are already unique.
foundation::PropertyListValue MakeHeaderDictionary(const HeaderMap* headers)
{
    foundation::PropertyListValue dictionary;
    dictionary.kind = foundation::PropertyListValue::kDictionary;
    if (headers == nullptr)
        return dictionary;
    dictionary.entries.reserve(headers->size());
    for (const HeaderPair& header : *headers)
    {
        foundation::PropertyListValue value;
        value.kind = foundation::PropertyListValue::kString;
        value.text.assign(header.second.c_str(), header.second.size());
        dictionary.Set(std::string(header.first.c_str(), header.first.size()), std::move(value));
    }
    return dictionary;
}

// Narrower than the 300 to 399 test in ReceiveResponseCallback: 304, for example, means "not
// modified" and names no new address.
bool IsRedirectCode(int64_t status)
{
    return status >= HttpHelper::kFirstRedirectCode && status <= HttpHelper::kLastRedirectCode && status != 304 &&
           status != 306;
}

// The pointer must be the one DoRequest gave to VorlaStartWWWConnectionCustom; the cast checks
// nothing.
TransportiPhone* FromUserData(void* transport)
{
    return static_cast<TransportiPhone*>(transport);
}
} // namespace

// Covers a request that never reached Cleanup. After an earlier Cleanup the connection is null and
// this does nothing.
TransportiPhone::~TransportiPhone()
{
    Cleanup();
}

WebError TransportiPhone::VorlaGetWWWErrorFromStatus(int code)
{
    switch (code)
    {
        case -999: return kWebErrorAborted;
        case -1001: return kWebErrorTimeout;
        case -1003: return kWebErrorCannotResolveHost;
        case -1004: return kWebErrorCannotConnectToHost;
        case -1007: return kWebErrorTooManyRedirects;
        case -1009: return kWebErrorNoInternetConnection;
        case -1010: return kWebErrorInvalidRedirect;
        case -1015:
        case -1016: return kWebErrorUnrecognizedContentEncoding;
        case -1102: return kWebErrorReadError;
        case -1200: return kWebErrorSSLCannotConnect;
        case -3003: return kWebErrorWriteError;
        case -72007: return kWebErrorTimeout;
        case 122: return kWebErrorLoginFailed;
        case 300: return kWebErrorSSLNotSupported;
        case 303: return kWebErrorHeaderNameContainsInvalidCharacters;
        case 305: return kWebErrorMalformattedUrl;
        case 306: return kWebErrorCannotResolveProxy;
        default: break;
    }
    // Codes without a case of their own land here: -1202 is a certificate error, while -1200 was
    // already answered above and -1207 falls through to unknown.
    if (code <= -1201 && code >= -1206)
        return kWebErrorSSLCertificateError;
    return kWebErrorUnknown;
}

// Abort leaves its error in m_Error, so one that came before the first attempt is answered here.
WebError TransportiPhone::Prepare()
{
    return static_cast<WebError>(m_Error.load());
}

// A status of 400 or more outranks m_Error: a 404 gives kWebErrorGenericHttpError whatever else
// was recorded.
WebError TransportiPhone::PostRequest()
{
    return GetStatus() >= 400 ? kWebErrorGenericHttpError : static_cast<WebError>(m_Error.load());
}

int64_t TransportiPhone::GetStatus() const
{
    return m_Response != nullptr ? m_Response->GetStatusCode() : 0;
}

void TransportiPhone::Abort()
{
    // The error is stored before the flag, because EndCallback reads m_Error as soon as it sees
    // m_Aborted set.
    m_Error.store(kWebErrorAborted);
    m_Aborted.store(1);
    // A callback (or the worker) holding the lock sees the flag when it lets
    // go and ends the attempt itself, so Abort never waits on one.
    if (!m_Lock.TryLock())
        return;
    if (m_Connection != nullptr)
        VorlaShouldCancelWWW(m_Connection);
    // A cancelled connection reports nothing more: the transport ends the
    // attempt in flight itself.
    const bool inFlight = m_InFlight.exchange(false);
    m_Lock.Unlock();
    if (inFlight)
        m_Request->FinishDoRequest(kWebErrorAborted);
}

// Call without holding m_Lock: cancelling takes it here, and FinishDoRequest runs after it is
// released. If another path has already cleared m_InFlight, the connection is still cancelled but
// the request hears nothing more.
void TransportiPhone::EndAttempt(WebError error, bool cancel)
{
    if (cancel)
    {
        Mutex::AutoLock lock(m_Lock);
        if (m_Connection != nullptr)
            VorlaShouldCancelWWW(m_Connection);
    }
    if (m_InFlight.exchange(false))
        m_Request->FinishDoRequest(error);
}

// The common exit of most callbacks, entered with the lock held. A value other than kWebErrorOK is
// the callback's own reason to stop; with kWebErrorOK the attempt goes on unless an Abort arrived
// meanwhile, in which case m_Error supplies the reason.
void TransportiPhone::EndCallback(ScopedLock& lock, WebError end)
{
    lock.Unlock();
    if (end != kWebErrorOK || m_Aborted.load())
        EndAttempt(end != kWebErrorOK ? end : static_cast<WebError>(m_Error.load()), true);
}

// Only cancels; the connection object stays until Cleanup destroys it.
void TransportiPhone::Finalize()
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Connection != nullptr)
        VorlaShouldCancelWWW(m_Connection);
}

void TransportiPhone::Cleanup()
{
    Mutex::AutoLock lock(m_Lock);
    if (m_Connection != nullptr)
        VorlaDestroyWWWConnection(m_Connection);
    m_Connection = nullptr;
}

WebError TransportiPhone::DoRequest(const TransportDoRequestArgs& args)
{
    // Nothing is in flight yet, so the early returns here and in the body loop report the end by
    // their return value alone, without FinishDoRequest.
    if (m_Aborted.load())
        return kWebErrorAborted;

    const char* method = MethodText(args.method, args.customMethod);
    const foundation::PropertyListValue headers = MakeHeaderDictionary(args.headers);
    void* connection;
    {
        Mutex::AutoLock lock(m_Lock);
        m_Request = args.request;
        m_UploadHandler = args.uploadHandler;
        m_DownloadHandler = args.downloadHandler;
        m_Response = args.response;
        m_StartTime = GetTimeSinceStartup();
        // Kept in seconds to match GetTimeSinceStartup: 1500 becomes 1.5.
        m_Timeout = args.timeout / 1000.0;
        // A redirected attempt reuses this transport and still holds the previous attempt's
        // connection.
        if (m_Connection != nullptr)
            VorlaDestroyWWWConnection(m_Connection);
        m_Connection = VorlaStartWWWConnectionCustom(this, method, &headers, args.url.c_str());
        connection = m_Connection;
    }

    dynamic_array<uint8_t> body(kMemTempAlloc);
    size_t length = 0;
    if (m_UploadHandler != nullptr)
    {
        // With chunked transfer this count is sent along with a null body, and the bytes are
        // available through GetUploadData and ConsumeUploadData instead.
        length = m_UploadHandler->GetNumBytesLeft();
        if (!args.chunkedTransfer)
        {
            body.resize_uninitialized(length);
            size_t read = 0;
            while (read < length)
            {
                const size_t n = m_UploadHandler->TransmitBytes(body.data() + read, 1, length - read);
                // Must be tested before n is added to the count, since the signal is not a number
                // of bytes.
                if (n == UploadHandler::SIGNAL_ABORT)
                    return kWebErrorAborted;
                if (n == 0)
                    break;
                read += n;
            }
            // The handler may run dry early: if 10 bytes were announced and the calls return 6 and
            // then 0, the length sent is 6.
            length = read;
        }
    }

    // From here the shell reports the attempt's end. An Abort that came
    // earlier found nothing in flight, so it is answered here.
    m_InFlight.store(true);
    // If the exchange yields false, Abort has already taken the attempt and called
    // FinishDoRequest; returning the error as well would end it twice.
    if (m_Aborted.load() && m_InFlight.exchange(false))
        return kWebErrorAborted;

    // The shell takes whole seconds; rounding up keeps a timeout under a
    // second from becoming none and never ends an attempt before its time.
    uint64_t timeoutSeconds = args.timeout;
    // 200 becomes 1, 1500 becomes 2, 2000 stays 2 seconds and 0 stays 0. The largest value passes
    // through unchanged. Dividing first avoids the overflow that adding 999 to a huge value would
    // cause.
    if (timeoutSeconds != std::numeric_limits<uint64_t>::max())
        timeoutSeconds = timeoutSeconds / 1000 + (timeoutSeconds % 1000 != 0 ? 1 : 0);
    VorlaSendWWWConnection(connection, args.chunkedTransfer ? nullptr : body.data(), static_cast<unsigned>(length), false,
                           timeoutSeconds);
    return kWebErrorOK;
}

// Callbacks ask this under the lock before they touch the response or the handlers, so reports
// that come after the attempt ended or was aborted change nothing.
bool TransportiPhone::IsReporting() const
{
    return m_InFlight.load() && !m_Aborted.load();
}

// Runs only when bytes arrive or leave, and works on the exact time: a 1500 ms limit trips here at
// 1.5 seconds, although the shell was given 2. Zero disables it. Setting m_Aborted makes later
// reports be ignored.
bool TransportiPhone::TimedOut()
{
    if (m_Timeout <= 0.0 || GetTimeSinceStartup() - m_StartTime < m_Timeout)
        return false;
    m_Aborted.store(1);
    m_Error.store(kWebErrorTimeout);
    return true;
}

void TransportiPhone::SetStatus(int status)
{
    ScopedLock lock(m_Lock);
    if (IsReporting())
    {
        m_Response->SetStatusCode(status);
        // The error is only noted. The attempt continues, so the body of an error page still
        // reaches the download handler.
        if (status >= 400)
            m_Error.store(kWebErrorGenericHttpError);
    }
    EndCallback(lock, kWebErrorOK);
}

// Records the translated code without ending the attempt; FinishLoadingCallback later hands it to
// the request.
void TransportiPhone::SetNetworkError(int code)
{
    ScopedLock lock(m_Lock);
    if (IsReporting())
        m_Error.store(VorlaGetWWWErrorFromStatus(code));
    EndCallback(lock, kWebErrorOK);
}

void TransportiPhone::ResponseHeaderCallback(const char* name, const char* value)
{
    ScopedLock lock(m_Lock);
    // A header without a value is kept with an empty one; a report without a name is dropped.
    if (IsReporting() && name != nullptr)
        m_Response->GetHeaders().SetUnvalidated(core::string(name, kMemWebRequest),
                                                core::string(value != nullptr ? value : "", kMemWebRequest), false);
    EndCallback(lock, kWebErrorOK);
}

void TransportiPhone::ReceiveResponseCallback(unsigned int expectedLength)
{
    ScopedLock lock(m_Lock);
    // Even an ignored report leaves through EndCallback, so that an Abort which could not get the
    // lock is still carried out.
    if (!IsReporting())
        return EndCallback(lock, kWebErrorOK);
    if (m_DownloadHandler != nullptr)
    {
        m_DownloadHandler->SetGotResponse(true);
        // The handler sees the headers before any length or data, so they must have been reported
        // through ResponseHeaderCallback by now.
        m_DownloadHandler->ProcessHeaders(m_Response->GetHeaders().GetHeaders());
    }
    const int64_t status = GetStatus();
    if (status >= 300 && status <= 399)
    {
        // The request follows a redirect itself; a 3xx delivered as a plain
        // response ends here too, and the connection's later reports are ignored.
        const bool inFlight = m_InFlight.exchange(false);
        lock.Unlock();
        if (inFlight)
            m_Request->FinishDoRequest(static_cast<WebError>(m_Error.load()));
        return;
    }
    // A length of 0 is not announced to the handler here.
    if (expectedLength != 0 && m_DownloadHandler != nullptr)
        m_DownloadHandler->OnReceiveContentLength(expectedLength);
    EndCallback(lock, kWebErrorOK);
}

void TransportiPhone::ReceiveDataCallback(const void* bytes, unsigned int length, unsigned int expectedLength)
{
    ScopedLock lock(m_Lock);
    if (!IsReporting())
        return EndCallback(lock, kWebErrorOK);
    if (TimedOut())
        return EndCallback(lock, kWebErrorTimeout);
    // Skipping these bytes is no failure: the body of a redirect is not the content asked for, and
    // without a handler there is nowhere to put it.
    if (IsRedirectCode(GetStatus()) || m_DownloadHandler == nullptr)
        return EndCallback(lock, kWebErrorOK);
    m_DownloadHandler->OnReceiveContentLength(expectedLength);
    // A handler that takes less than it is given fails the attempt.
    if (m_DownloadHandler->OnReceiveData(bytes, length) < length)
    {
        // Stops further reports from reaching the handler, while the value passed to EndCallback
        // cancels the connection and ends the attempt.
        m_Aborted.store(1);
        m_Error.store(kWebErrorAborted);
        return EndCallback(lock, kWebErrorAborted);
    }
    EndCallback(lock, kWebErrorOK);
}

void TransportiPhone::SendDataCallback(unsigned int sent, unsigned int)
{
    ScopedLock lock(m_Lock);
    if (!IsReporting())
        return EndCallback(lock, kWebErrorOK);
    if (TimedOut())
        return EndCallback(lock, kWebErrorTimeout);
    if (m_UploadHandler != nullptr)
        m_UploadHandler->OnSentData(sent);
    EndCallback(lock, kWebErrorOK);
}

// The normal end of an attempt. It reports whatever SetStatus or SetNetworkError left in m_Error
// and does not cancel the connection, unlike an end through EndCallback. The download handler is
// dropped first, under the lock.
void TransportiPhone::FinishLoadingCallback()
{
    ScopedLock lock(m_Lock);
    m_DownloadHandler = nullptr;
    const bool inFlight = m_InFlight.exchange(false);
    lock.Unlock();
    if (inFlight)
        m_Request->FinishDoRequest(static_cast<WebError>(m_Error.load()));
}

// Lends the upload handler's current bytes without consuming them; ConsumeUploadData then tells
// how many were used. No data always comes with a length of 0.
const void* TransportiPhone::GetUploadData(unsigned int* length)
{
    Mutex::AutoLock lock(m_Lock);
    size_t available = 0;
    const void* data = m_UploadHandler != nullptr ? m_UploadHandler->GetUploadData(&available) : nullptr;
    if (data == nullptr)
        available = 0;
    // The shell counts in unsigned int, so a larger block is offered only up to that type's
    // maximum instead of having its size wrap round.
    if (length != nullptr)
        *length = static_cast<unsigned int>(std::min<size_t>(available, std::numeric_limits<unsigned int>::max()));
    return data;
}

void TransportiPhone::ConsumeUploadData(unsigned int count)
{
    Mutex::AutoLock lock(m_Lock);
    if (m_UploadHandler != nullptr)
        m_UploadHandler->ConsumeUploadData(count);
}

extern "C" {
// This and the functions below are the C side of the callbacks: each one turns the user data back
// into the transport and forwards its arguments, leaving locking and state checks to the method.
void VorlaReportWWWStatus(void* transport, int status)
{
    FromUserData(transport)->SetStatus(status);
}

void VorlaReportWWWNetworkError(void* transport, int code)
{
    FromUserData(transport)->SetNetworkError(code);
}

void VorlaReportWWWResponseHeader(void* transport, const char* name, const char* value)
{
    FromUserData(transport)->ResponseHeaderCallback(name, value);
}

void VorlaReportWWWReceivedResponse(void* transport, unsigned int expectedLength)
{
    FromUserData(transport)->ReceiveResponseCallback(expectedLength);
}

void VorlaReportWWWReceivedData(void* transport, const void* bytes, unsigned int length, unsigned int expectedLength)
{
    FromUserData(transport)->ReceiveDataCallback(bytes, length, expectedLength);
}

void VorlaReportWWWSentData(void* transport, unsigned int sent, unsigned int total)
{
    FromUserData(transport)->SendDataCallback(sent, total);
}

void VorlaReportWWWFinishedLoadingData(void* transport)
{
    FromUserData(transport)->FinishLoadingCallback();
}

const void* VorlaWWWGetUploadData(void* transport, unsigned int* length)
{
    return FromUserData(transport)->GetUploadData(length);
}

void VorlaWWWConsumeUploadData(void* transport, unsigned int count)
{
    FromUserData(transport)->ConsumeUploadData(count);
}
}
