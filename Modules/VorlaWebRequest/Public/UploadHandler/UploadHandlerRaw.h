#pragma once
// An upload handler over an owned copy of a byte buffer (the raw form). An
// empty body abandons the transfer (TransmitBytes answers SIGNAL_ABORT).

#include "Modules/VorlaWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Runtime/Containers/dynamic_array.h"

class UploadHandlerRaw : public UploadHandler
{
public:
    // Copies length bytes of data; reference count 1, bound to the script object.
    static UploadHandlerRaw* Create(ScriptingObjectPtr object, const void* data, size_t length);

    void Reset() override { m_BytesSent = 0; }
    size_t TransmitBytes(void* destination, size_t elementSize, size_t count) override;
    const uint8_t* GetUploadData(size_t* length) override;
    void ConsumeUploadData(size_t count) override;
    size_t GetNumBytesLeft() const override;
    const uint8_t* GetBytes() const override { return m_Data.data(); }
    size_t GetBytesSent() const override { return m_BytesSent; }
    float GetProgress() const override;
    size_t GetLength() const { return m_Data.size(); }

protected:
    UploadHandlerRaw() : m_Data(kMemWebRequest) {}
    ~UploadHandlerRaw() override;
    void AssignData(const void* data, size_t length);

private:
    dynamic_array<uint8_t> m_Data;
    size_t m_BytesSent = 0;
};
