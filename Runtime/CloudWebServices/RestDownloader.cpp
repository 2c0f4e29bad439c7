#include "Runtime/CloudWebServices/RestDownloader.h"

size_t RestDownloader::OnReceiveData(const void*, size_t length)
{
    return length;
}

void RestDownloader::OnCompleteContent()
{
    m_Aborted.store(false, std::memory_order_release);
    m_Done.store(true, std::memory_order_release);
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(this);
}

void RestDownloader::OnAbort()
{
    m_Aborted.store(true, std::memory_order_release);
    m_Done.store(true, std::memory_order_release);
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(this);
}

void RestDownloader::ClearDone()
{
    m_Done.store(false, std::memory_order_release);
    m_Aborted.store(false, std::memory_order_release);
}
