#pragma once
// MTLBuffer: device memory the CPU sees at a fixed address (shared
// storage). Writes through contents() are seen by command buffers committed
// after them.

#include <string>

#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLTypes.h"

namespace mtl
{
class MTLDevice;
struct BufferNative;

class MTLBuffer : public MTLObject
{
public:
    uint64_t length() const { return m_Length; }
    void* contents() const { return m_Contents; }
    MTLResourceOptions resourceOptions() const { return m_Options; }
    MTLDevice* device() const { return m_Device; }
    const char* label() const { return m_Label.c_str(); }
    void setLabel(const char* label) { m_Label = label ? label : ""; }

    BufferNative* native() const { return m_Native; }

private:
    friend class MTLDevice;
    MTLBuffer();
    ~MTLBuffer() override;
    MTLDevice* m_Device = nullptr;
    BufferNative* m_Native = nullptr;
    void* m_Contents = nullptr;
    uint64_t m_Length = 0;
    MTLResourceOptions m_Options = 0;
    std::string m_Label;
};
} // namespace mtl
