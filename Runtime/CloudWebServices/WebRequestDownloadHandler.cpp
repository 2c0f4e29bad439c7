/*
 * Relays a web request's callbacks to the downloader, holding one lock through each forwarded call
 * so that Detach cannot return in the middle of one. Bytes and the announced length may come until
 * the first completion or abort, which sets m_Ended; that or m_Detached makes later callbacks
 * return without reaching the downloader.
 */
#include "Runtime/CloudWebServices/WebRequestDownloadHandler.h"

#include "Runtime/CloudWebServices/RestDownloader.h"

WebRequestDownloadHandler* WebRequestDownloadHandler::Create(RestDownloader& downloader)
{
    return VORLA_NEW(WebRequestDownloadHandler, kMemWebRequest)(downloader);
}

WebRequestDownloadHandler::~WebRequestDownloadHandler() = default;

size_t WebRequestDownloadHandler::OnReceiveData(const void* data, size_t length)
{
    Mutex::AutoLock lock(m_CallbackLock);
    // Bytes still in flight when an abort has been told would reopen a file
    // downloader's closed file.
    if (m_Detached || m_Ended)
        return 0;
    m_Received += length;
    m_Downloader->OnReceiveData(data, length);
    return length;
}

void WebRequestDownloadHandler::OnReceiveContentLength(size_t length)
{
    Mutex::AutoLock lock(m_CallbackLock);
    if (m_Detached || m_Ended)
        return;
    m_ContentLength = length;
    m_Downloader->OnReceiveContentLength(length);
}

void WebRequestDownloadHandler::OnCompleteContent()
{
    Mutex::AutoLock lock(m_CallbackLock);
    if (m_Detached || m_Ended)
        return;
    // Set before the downloader is told, so an abort made from inside its callback stops at the
    // check above instead of reporting a second end.
    m_Ended = true;
    m_Done = true;
    m_Downloader->OnCompleteContent();
}

void WebRequestDownloadHandler::OnAbort()
{
    Mutex::AutoLock lock(m_CallbackLock);
    if (m_Detached || m_Ended)
        return;
    m_Ended = true;
    m_Downloader->OnAbort();
}

float WebRequestDownloadHandler::GetProgress() const
{
    Mutex::AutoLock lock(m_CallbackLock);
    if (m_Detached)
        return 0.0f;
    if (m_Done)
        return 1.0f;
    // With 300 of 1200 bytes received this gives 0.25; an aborted transfer keeps its last value,
    // as m_Done stays false.
    if (m_ContentLength != 0)
        return float(double(m_Received) / double(m_ContentLength));
    return 0.5f;
}

void WebRequestDownloadHandler::Detach()
{
    Mutex::AutoLock lock(m_CallbackLock);
    m_Detached = true;
}

bool WebRequestDownloadHandler::IsDetached() const
{
    Mutex::AutoLock lock(m_CallbackLock);
    return m_Detached;
}

bool WebRequestDownloadHandler::HasCompleted() const
{
    Mutex::AutoLock lock(m_CallbackLock);
    return m_Done && !m_Detached;
}
