/*
 * Appends each received piece to one contiguous array, whose size doubles as the body's length. An
 * announced length reserves space and gives GetProgress its denominator. The appends, the
 * reservation and the progress reading share the base class's bytes lock.
 */
#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"

#include <algorithm>
#include <cstring>

DownloadHandlerBuffer* DownloadHandlerBuffer::Create(ScriptingObjectPtr object)
{
    DownloadHandlerBuffer* handler = VORLA_NEW(DownloadHandlerBuffer, kMemWebRequest)();
    handler->SetScriptingPtr(object);
    return handler;
}

DownloadHandlerBuffer::~DownloadHandlerBuffer() = default;

size_t DownloadHandlerBuffer::OnReceiveData(const void* data, size_t length)
{
    if (length == 0)
        return 0;
    // Straight into the array: inserting a range would first copy it to a temporary.
    Mutex::AutoLock lock(m_BytesLock);
    // The old size is where the new bytes start. Growing may move the array, so the lock spans
    // both the resize and the copy.
    const size_t size = m_Data.size();
    m_Data.resize_uninitialized(size + length);
    std::memcpy(m_Data.data() + size, data, length);
    m_Received += length;
    return length;
}

void DownloadHandlerBuffer::OnReceiveContentLength(size_t length)
{
    Mutex::AutoLock lock(m_BytesLock);
    m_ContentLength = length;
    // An announced 200 MiB reserves only 64 MiB; m_ContentLength keeps the full figure for the
    // progress.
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
    Mutex::AutoLock lock(m_BytesLock);
    // With 1200 bytes announced, 300 received give 0.25. With no announcement the capacity stands
    // in, so the value can fall when the array grows.
    const size_t expected = m_ContentLength != 0 ? m_ContentLength : m_Data.capacity();
    if (expected == 0)
        return 0.0f;
    return std::min(1.0f, float(double(m_Data.size()) / double(expected)));
}
