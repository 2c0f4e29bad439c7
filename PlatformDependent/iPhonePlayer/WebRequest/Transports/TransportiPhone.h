#pragma once
// The transport of network URLs: hands each attempt to the shell's URL
// connection and hears of its progress through the C entry points of
// TransportiPhoneCallbacks.h on the shell's web operation queue. DoRequest runs
// on the request's worker; Abort may come from any thread. Each attempt's end
// reaches the request's FinishDoRequest exactly once.

#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportProto.h"

#include "Runtime/Threads/Mutex.h"

#include <atomic>

class TransportiPhone : public VorlaWebRequestTransport
{
public:
    ~TransportiPhone() override;

    // The error of a URL-loading code the shell reports.
    static WebError VorlaGetWWWErrorFromStatus(int code);

    void Abort() override;
    void Cleanup() override;
    void Finalize() override;
    WebError Prepare() override;
    WebError DoRequest(const TransportDoRequestArgs& args) override;
    WebError PostRequest() override;
    int64_t GetStatus() const override;
    bool IsSynchronous() const override { return false; }

    // The shell's reports, through the C entry points.
    void SetStatus(int status);
    void SetNetworkError(int code);
    void ResponseHeaderCallback(const char* name, const char* value);
    void ReceiveResponseCallback(unsigned int expectedLength);
    void ReceiveDataCallback(const void* bytes, unsigned int length, unsigned int expectedLength);
    void SendDataCallback(unsigned int sent, unsigned int total);
    void FinishLoadingCallback();
    const void* GetUploadData(unsigned int* length);
    void ConsumeUploadData(unsigned int count);

private:
    // m_Lock held from construction until Unlock or the end of the scope.
    class ScopedLock
    {
    public:
        explicit ScopedLock(Mutex& mutex) : m_Mutex(&mutex) { m_Mutex->Lock(); }
        ~ScopedLock()
        {
            if (m_Mutex != nullptr)
                m_Mutex->Unlock();
        }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;
        void Unlock()
        {
            m_Mutex->Unlock();
            m_Mutex = nullptr;
        }

    private:
        Mutex* m_Mutex;
    };

    // Ends the attempt in flight with error (cancelling its connection when
    // asked) unless its end was already reported. Never under m_Lock.
    void EndAttempt(WebError error, bool cancel);
    // Lets go of a callback's lock, then ends the attempt with end when it is
    // not 0, or with the error when an Abort came while the lock was held.
    void EndCallback(ScopedLock& lock, WebError end);
    // Callbacks act only for an attempt in flight that has not been aborted.
    bool IsReporting() const;
    // Marks an attempt that has overrun its timeout as aborted with 14.
    bool TimedOut();

    VorlaWebRequest* m_Request = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    DownloadHandler* m_DownloadHandler = nullptr;
    ResponseHelper* m_Response = nullptr;
    void* m_Connection = nullptr;
    std::atomic<uint8_t> m_Aborted{0};
    std::atomic<uint32_t> m_Error{0};
    double m_StartTime = 0.0;
    double m_Timeout = 0.0;
    // Set while an attempt has been sent and its end not yet reported: whoever
    // clears it reports the end, and callbacks that find it clear belong to an
    // ended attempt and are ignored.
    std::atomic<bool> m_InFlight{false};
    // Held by each callback and by the worker while it changes the attempt's
    // records or the connection; the request's FinishDoRequest is never called
    // under it (the worker holds the request lock while it takes this one).
    Mutex m_Lock;
};
