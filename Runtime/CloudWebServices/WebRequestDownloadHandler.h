#pragma once
// Streams a web request's response into a RestDownloader and keeps nothing
// itself. Fed on the web request's threads; Detach (the client's, on its own
// thread) waits for a callback in progress, so once it returns the downloader
// is never called again and may go away.

#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Runtime/Threads/Mutex.h"

class RestDownloader;

class WebRequestDownloadHandler : public DownloadHandler
{
public:
    // Reference count 1; the downloader is not owned.
    static WebRequestDownloadHandler* Create(RestDownloader& downloader);

    size_t OnReceiveData(const void* data, size_t length) override;
    void OnReceiveContentLength(size_t length) override;
    void OnCompleteContent() override;
    void OnAbort() override;
    const uint8_t* GetBytes() const override { return nullptr; }
    size_t GetMemorySize() const override { return size_t(m_Received); }
    size_t GetLength() const override { return size_t(m_Received); }
    // 1 when done; received over the announced length; 0.5 while none is known.
    float GetProgress() const override;

    void Detach();
    bool IsDetached() const;
    // The downloader has been told of a completed body: only the request's
    // last step does that, so its responses are final from then on.
    bool HasCompleted() const;

protected:
    explicit WebRequestDownloadHandler(RestDownloader& downloader) : m_Downloader(&downloader) {}
    ~WebRequestDownloadHandler() override;

private:
    RestDownloader* m_Downloader;
    uint64_t m_ContentLength = 0;
    bool m_Detached = false;
    // The downloader has been told the end and hears nothing more: an abort
    // of a running request reaches the handler from the aborting thread, then
    // late bytes and the request's last step may follow.
    bool m_Ended = false;
    // Recursive: a listener may let go of the client from inside its callback.
    mutable Mutex m_CallbackLock;
};
