#pragma once
// Receives a REST response body and reports its end to a listener. Called on
// the web request's threads, so the listener is too.

#include <atomic>
#include <cstddef>
#include <cstdint>

class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual ~IRestDownloaderListener() = default;
    // The download completed or was aborted (IsAborted tells which).
    virtual void OnRestDownloaderDone(RestDownloader* downloader) = 0;
};

class RestDownloader
{
public:
    // The listener is not owned; null for none.
    explicit RestDownloader(IRestDownloaderListener* listener = nullptr) : m_Listener(listener) {}
    virtual ~RestDownloader() = default;

    // Bytes accepted; the base discards them all.
    virtual size_t OnReceiveData(const void* data, size_t length);
    virtual void OnReceiveContentLength(size_t) {}
    virtual void OnCompleteContent();
    virtual void OnAbort();
    virtual bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    virtual bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }
    virtual void ClearDone();

    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

protected:
    // Set on the web request's threads, polled by the owner's: the aborted
    // flag is stored before done, so a reader that sees done sees which end.
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Aborted{false};
    IRestDownloaderListener* m_Listener;
};
