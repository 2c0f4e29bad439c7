#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"

#include <algorithm>

DownloadHandlerBuffer* DownloadHandlerBuffer::Create(ScriptingObjectPtr object)
{
    DownloadHandlerBuffer* handler = VORLA_NEW(DownloadHandlerBuffer, kMemWebRequest)();
    handler->SetScriptingPtr(object);
    return handler;
}

DownloadHandlerBuffer::~DownloadHandlerBuffer() = default;

size_t DownloadHandlerBuffer::OnReceiveData(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Data.insert(m_Data.end(), bytes, bytes + length);
    m_Received += length;
    return length;
}

void DownloadHandlerBuffer::OnReceiveContentLength(size_t length)
{
    m_ContentLength = length;
    m_Data.reserve(std::min(length, kMaxReserveFromContentLength));
}

void DownloadHandlerBuffer::OnCompleteContent()
{
    m_Done = true;
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (m_Done)
        return 1.0f;
    const size_t expected = m_ContentLength != 0 ? m_ContentLength : m_Data.capacity();
    if (expected == 0)
        return 0.0f;
    return std::min(1.0f, float(double(m_Data.size()) / double(expected)));
}
