#pragma once
// A download handler that keeps the whole body in memory; the one scripts use.
// No lock: scripts read its data after the request is done.

#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Runtime/Containers/dynamic_array.h"

class DownloadHandlerBuffer : public DownloadHandler
{
public:
    // The most an announced "Content-Length" reserves up front; a server may
    // announce anything, so larger bodies grow as their bytes arrive.
    static constexpr size_t kMaxReserveFromContentLength = size_t(64) << 20;

    // Reference count 1, bound to the script object (may be null).
    static DownloadHandlerBuffer* Create(ScriptingObjectPtr object);

    size_t OnReceiveData(const void* data, size_t length) override;
    void OnReceiveContentLength(size_t length) override;
    void OnCompleteContent() override;
    const uint8_t* GetBytes() const override { return m_Data.data(); }
    size_t GetMemorySize() const override { return m_Data.capacity(); }
    size_t GetLength() const override { return m_Data.size(); }
    // 1 when done; else received over the announced length (capacity when none
    // was announced), at most 1.
    float GetProgress() const override;

protected:
    DownloadHandlerBuffer() : m_Data(kMemWebRequest) {}
    ~DownloadHandlerBuffer() override;

private:
    dynamic_array<uint8_t> m_Data;
    size_t m_ContentLength = 0;
};
