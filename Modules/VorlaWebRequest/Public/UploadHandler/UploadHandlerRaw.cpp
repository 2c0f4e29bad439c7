/*
 * Serves a request body from an owned buffer with a single read position. A reader either has
 * bytes copied out, which moves the position, or looks at them in place and then reports how many
 * it used. Reset goes back to the start and keeps the data.
 */
#include "Modules/VorlaWebRequest/Public/UploadHandler/UploadHandlerRaw.h"

#include <algorithm>
#include <cstring>

UploadHandlerRaw* UploadHandlerRaw::Create(ScriptingObjectPtr object, const void* data, size_t length)
{
    UploadHandlerRaw* handler = VORLA_NEW(UploadHandlerRaw, kMemWebRequest)();
    handler->AssignData(data, length);
    handler->SetScriptingPtr(object);
    return handler;
}

void UploadHandlerRaw::AssignData(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (bytes != nullptr && length != 0)
        m_Data.assign(bytes, bytes + length);
}

UploadHandlerRaw::~UploadHandlerRaw() = default;

size_t UploadHandlerRaw::TransmitBytes(void* destination, size_t elementSize, size_t count)
{
    if (m_Data.empty())
        return SIGNAL_ABORT;
    const size_t left = GetNumBytesLeft();
    if (left == 0)
        return 0;
    const size_t copied = std::min(SaturatingMul(elementSize, count), left);
    // With 10 bytes, 4 of them sent and room for 4, this copies 4; the next call copies the last 2
    // and the one after returns 0.
    std::memcpy(destination, m_Data.data() + m_BytesSent, copied);
    m_BytesSent += copied;
    return copied;
}

const uint8_t* UploadHandlerRaw::GetUploadData(size_t* length)
{
    *length = GetNumBytesLeft();
    // Looking does not advance: the same bytes come back until ConsumeUploadData is called.
    return *length != 0 ? m_Data.data() + m_BytesSent : nullptr;
}

void UploadHandlerRaw::ConsumeUploadData(size_t count)
{
    // The count is clamped before the addition so that the sum cannot wrap. With 10 bytes and 8
    // sent, a count of 5 gives min(10, 13) = 10.
    m_BytesSent = std::min(m_Data.size(), m_BytesSent + std::min(count, m_Data.size()));
}

size_t UploadHandlerRaw::GetNumBytesLeft() const
{
    return m_BytesSent < m_Data.size() ? m_Data.size() - m_BytesSent : 0;
}

float UploadHandlerRaw::GetProgress() const
{
    return m_Data.empty() ? 1.0f : float(double(m_BytesSent) / double(m_Data.size()));
}
