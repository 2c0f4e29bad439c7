#include "Runtime/CloudWebServices/RestDownloader.h"

size_t RestDownloader::OnReceiveData(const void*, size_t length)
{
    return length;
}

void RestDownloader::OnCompleteContent()
{
    m_Done = true;
    m_Aborted = false;
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(this);
}

void RestDownloader::OnAbort()
{
    m_Done = true;
    m_Aborted = true;
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(this);
}

void RestDownloader::ClearDone()
{
    m_Done = false;
    m_Aborted = false;
}
