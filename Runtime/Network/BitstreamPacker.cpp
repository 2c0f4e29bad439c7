/*
 * Each call moves one value between the caller and the bit stream, in the direction fixed at
 * construction. In delta mode it first takes the old bytes from the previous state, then sends or
 * reads what changed, and last records the outcome in the new state. Both states are plain bytes
 * without tags, walked by a cursor each, so sender and receiver must make the same calls in the
 * same order with the same types. A failed read clears a flag and the calls go on, so one check at
 * the end is enough.
 */
#include "Runtime/Network/BitstreamPacker.h"

#include "Platform/RakNet/BitStream.h"

#include <cmath>
#include <cstring>

namespace
{
// A view ID in a state buffer: level prefix, id, then the scene flag widened
// to 32 bits.
struct StoredViewID
{
    uint32_t levelPrefix;
    uint32_t id;
    uint32_t isSceneID;
};
// The struct is copied byte for byte into the state, so its three 32-bit fields are the layout and
// padding would change it.
static_assert(sizeof(StoredViewID) == 12, "a view ID takes 12 bytes of state");

StoredViewID Store(const NetworkViewID& viewID)
{
    return StoredViewID{viewID.levelPrefix, viewID.id, viewID.isSceneID ? 1u : 0u};
}

void CopyBytes(uint8_t* to, const uint8_t* from, int count)
{
    // An empty array may have no storage, and memcpy must not get a null pointer even for zero
    // bytes.
    if (count > 0)
        std::memcpy(to, from, size_t(count));
}

NetworkViewID Load(const StoredViewID& stored)
{
    NetworkViewID viewID;
    viewID.levelPrefix = stored.levelPrefix;
    viewID.id = stored.id;
    viewID.isSceneID = stored.isSceneID != 0;
    return viewID;
}
} // namespace

// A null previous state counts as length 0 whatever previousLength says, so ReadPrevious gives
// zeros and leaves the pointer alone. A number that equals zero is therefore unchanged even in the
// first update.
BitstreamPacker::BitstreamPacker(RakNet::BitStream& stream, dynamic_array<uint8_t>* newState, const uint8_t* previousState,
                                 int previousLength, bool isReading)
    : m_BitStream(stream), m_DeltaReadPos(0), m_DeltaReadState(previousState),
      m_DeltaReadSize(previousState != nullptr ? previousLength : 0), m_WriteDeltaState(newState), m_DeltaWritePos(0),
      m_DeltaChangeFound(false), m_IsReading(isReading), m_NoErrors(true)
{
}

BitstreamPacker::BitstreamPacker(RakNet::BitStream& stream, bool isReading)
    : BitstreamPacker(stream, nullptr, nullptr, 0, isReading)
{
}

void BitstreamPacker::ReadPrevious(void* out, int size)
{
    if (size <= 0)
        return;
    // The subtraction avoids an overflow of position plus size. With 10 bytes of state and the
    // position at 8, a 4-byte value fails 8 <= 6 and reads as zeros; a value is never pieced
    // together from part of the state.
    if (m_DeltaReadPos >= 0 && size <= m_DeltaReadSize && m_DeltaReadPos <= m_DeltaReadSize - size)
        std::memcpy(out, m_DeltaReadState + m_DeltaReadPos, size_t(size));
    else
        std::memset(out, 0, size_t(size));
    m_DeltaReadPos += size;
}

void BitstreamPacker::RecordNew(const void* value, int size)
{
    if (size <= 0)
        return;
    const size_t end = size_t(m_DeltaWritePos) + size_t(size);
    // The new state is overwritten from offset 0, not appended to. It grows when a value does not
    // fit, and a buffer that is already longer keeps its length.
    if (m_WriteDeltaState->size() < end)
        m_WriteDeltaState->resize_initialized(end);
    std::memcpy(m_WriteDeltaState->data() + m_DeltaWritePos, value, size_t(size));
    m_DeltaWritePos += size;
}

// Delta reads: the bit that says whether a new value follows.
bool BitstreamPacker::ReadChangedBit()
{
    bool changed = false;
    if (!m_BitStream.ReadBit(changed))
        m_NoErrors = false;
    return changed;
}

void BitstreamPacker::Serialize(bool& value)
{
    if (IsDelta())
    {
        uint8_t previous = 0;
        ReadPrevious(&previous, 1);
        if (m_IsReading)
        {
            // Read into a local so that a failed read leaves the caller's value as it was.
            bool read = false;
            if (m_BitStream.ReadBit(read))
                value = read;
            else
                m_NoErrors = false;
        }
        else
        {
            // A changed bit would cost as much as the bool, so the bool itself is always sent; the
            // previous byte only decides whether HasChanged reports it.
            m_BitStream.WriteBit(value);
            if (value != (previous != 0))
                m_DeltaChangeFound = true;
        }
        const uint8_t stored = value ? 1 : 0;
        RecordNew(&stored, 1);
        return;
    }
    if (m_IsReading)
    {
        bool read = false;
        if (m_BitStream.ReadBit(read))
            value = read;
        else
            m_NoErrors = false;
    }
    else
    {
        m_BitStream.WriteBit(value);
        // Without a previous state, everything written counts as new to the receiver.
        m_DeltaChangeFound = true;
    }
}

template<class T>
void BitstreamPacker::SerializeWhole(T& value)
{
    if (m_IsReading)
    {
        if (!m_BitStream.Read(value))
            m_NoErrors = false;
    }
    else
    {
        m_BitStream.Write(value);
        m_DeltaChangeFound = true;
    }
}

template<class T>
void BitstreamPacker::SerializeExact(T& value)
{
    if (!IsDelta())
    {
        SerializeWhole(value);
        return;
    }
    T previous = 0;
    ReadPrevious(&previous, sizeof(T));
    if (m_IsReading)
    {
        T read = previous;
        if (ReadChangedBit() && !m_BitStream.Read(read))
        {
            m_NoErrors = false;
            // The failed read may have touched the local, so the previous value is put back.
            read = previous;
        }
        value = read;
    }
    else if (value == previous)
        m_BitStream.Write0();
    else
    {
        m_BitStream.Write1();
        m_BitStream.Write(value);
        m_DeltaChangeFound = true;
    }
    // Recorded whether or not it was sent: a uint32_t going from 7 to 7 costs one bit, from 7 to 8
    // a bit and the value, and both take 4 bytes of state. The offsets of later values so never
    // depend on what changed.
    RecordNew(&value, sizeof(T));
}

void BitstreamPacker::Serialize(uint8_t& value)
{
    SerializeExact(value);
}

void BitstreamPacker::Serialize(uint32_t& value)
{
    SerializeExact(value);
}

void BitstreamPacker::Serialize(float& value, float maxDelta)
{
    if (IsDelta())
    {
        float previous = 0.0f;
        ReadPrevious(&previous, 4);
        if (m_IsReading)
        {
            float read = previous;
            if (ReadChangedBit() && !m_BitStream.Read(read))
            {
                m_NoErrors = false;
                read = previous;
            }
            value = read;
            RecordNew(&value, 4);
        }
        else if (maxDelta >= std::fabs(value - previous))
        {
            m_BitStream.Write0();
            // The receiver keeps the previous value, so that one is recorded. With maxDelta 0.5
            // and 1.0 recorded, 1.3 is held back and 1.0 stays; a later 1.6 differs by 0.6 and is
            // sent.
            RecordNew(&previous, 4);
        }
        else
        {
            // A NaN difference fails the comparison above, so it ends up here and is sent.
            m_BitStream.Write1();
            m_BitStream.Write(value);
            m_DeltaChangeFound = true;
            RecordNew(&value, 4);
        }
        return;
    }
    SerializeWhole(value);
}

void BitstreamPacker::Serialize(Vector3f& value, float maxDelta)
{
    // Each component has its own changed bit and its own maxDelta test, so an unchanged vector
    // costs three bits in delta mode.
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

void BitstreamPacker::Serialize(Quaternionf& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

void BitstreamPacker::Serialize(NetworkViewID& value)
{
    if (IsDelta())
    {
        StoredViewID stored;
        ReadPrevious(&stored, sizeof(stored));
        // Past the end of the previous state this is prefix 0, id 0 and no scene flag.
        const NetworkViewID previous = Load(stored);
        if (m_IsReading)
        {
            NetworkViewID read = previous;
            if (ReadChangedBit() && !read.Read(m_BitStream))
            {
                m_NoErrors = false;
                read = previous;
            }
            value = read;
        }
        else if (value == previous)
            m_BitStream.Write0();
        else
        {
            m_BitStream.Write1();
            value.Write(m_BitStream);
            m_DeltaChangeFound = true;
        }
        // The stream carries the view ID's own wire form; the 12-byte form is for the state alone.
        stored = Store(value);
        RecordNew(&stored, sizeof(stored));
        return;
    }
    if (m_IsReading)
    {
        if (!value.Read(m_BitStream))
            m_NoErrors = false;
    }
    else
    {
        value.Write(m_BitStream);
        m_DeltaChangeFound = true;
    }
}

// Both sides serialize a buffer with the same length, so the previous state
// holds `length` bytes after its stored length; buffers are equal when the
// stored length and the bytes are.
void BitstreamPacker::Serialize(uint8_t* bytes, int length)
{
    if (length < 0)
        length = 0;
    if (IsDelta())
    {
        int32_t previousLength = 0;
        // Read in both directions to keep the cursor in step, but compared only when writing.
        ReadPrevious(&previousLength, 4);
        dynamic_array<uint8_t> previous(size_t(length), kMemTempAlloc);
        ReadPrevious(previous.data(), length);
        if (m_IsReading)
        {
            if (ReadChangedBit())
            {
                if (!m_BitStream.Read(bytes, size_t(length)))
                {
                    m_NoErrors = false;
                    // A failed read may have filled part of the buffer, so all of it is restored.
                    CopyBytes(bytes, previous.data(), length);
                }
            }
            else
                CopyBytes(bytes, previous.data(), length);
        }
        else if (previousLength == length && (length == 0 || std::memcmp(previous.data(), bytes, size_t(length)) == 0))
            m_BitStream.Write0();
        else
        {
            m_BitStream.Write1();
            m_BitStream.Write(bytes, size_t(length));
            m_DeltaChangeFound = true;
        }
        const int32_t storedLength = length;
        // Length first, then the bytes, as the next update reads them: a 3-byte buffer takes 7
        // bytes of state.
        RecordNew(&storedLength, 4);
        RecordNew(bytes, length);
        return;
    }
    if (m_IsReading)
    {
        if (!m_BitStream.Read(bytes, size_t(length)))
            m_NoErrors = false;
    }
    else
    {
        m_BitStream.Write(bytes, size_t(length));
        m_DeltaChangeFound = true;
    }
}
