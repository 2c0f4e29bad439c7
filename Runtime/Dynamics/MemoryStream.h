#pragma once
// A byte stream between the engine and the physics kit: cooking writes into
// it, mesh creation reads from it. One thread at a time.

#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdint>

class MemoryStream : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    // An empty stream owning the buffer it grows under the label.
    explicit MemoryStream(MemLabelId label);
    // A stream over the caller's bytes (not owned, not copied), read from the start.
    MemoryStream(MemLabelId label, const void* bytes, uint32_t size);
    ~MemoryStream() override;

    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Appends n bytes; answers n, or 0 (nothing written) when the stream
    // would pass 4 GiB.
    physx::PxU32 write(const void* data, physx::PxU32 n) override;
    // Copies up to n bytes from the read position; never past the written
    // bytes, or the supplied bytes of a stream made over them.
    physx::PxU32 read(void* data, physx::PxU32 n) override;

    const uint8_t* GetBuffer() const { return m_Buffer; }
    uint32_t GetWrittenLength() const { return m_WrittenLength; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }

private:
    bool m_OwnsBuffer;
    MemLabelId m_Label;
    uint32_t m_ReadPosition;
    uint32_t m_WrittenLength;
    uint32_t m_Capacity;
    // Readable end of a stream over supplied bytes (their length).
    uint32_t m_SuppliedLength;
    uint8_t* m_Buffer;
};
