#pragma once
// Writes values to, or reads them from, a kit bit stream: plainly, or in
// delta mode against the previously sent state, where an unchanged value
// costs one bit. Every state update, instantiation message and RPC argument
// list goes through it. The previous state is only read and never freed.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>

namespace RakNet { class BitStream; }

class BitstreamPacker
{
public:
    // With `newState` the packer works in delta mode and records every value
    // there as it now stands; `previousState` (may be null) is the state the
    // receiver already has.
    BitstreamPacker(RakNet::BitStream& stream, dynamic_array<uint8_t>* newState, const uint8_t* previousState,
                    int previousLength, bool isReading);
    // Plain mode.
    BitstreamPacker(RakNet::BitStream& stream, bool isReading);

    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(uint32_t& value);
    // In delta mode a change within maxDelta is not sent, and the previous
    // value stays recorded so small drifts add up until they exceed it.
    void Serialize(float& value, float maxDelta = 0.0f);
    void Serialize(Vector3f& value, float maxDelta = 0.0f);
    void Serialize(Quaternionf& value, float maxDelta = 0.0f);
    void Serialize(NetworkViewID& value);
    void Serialize(uint8_t* bytes, int length);

    bool IsReading() const { return m_IsReading; }
    bool IsWriting() const { return !m_IsReading; }
    // Whether anything was written that the receiver does not have yet.
    bool HasChanged() const { return m_DeltaChangeFound; }
    // False once a read ran past the end of the stream.
    bool HasReadOutOfBounds() const { return !m_NoErrors; }
    bool IsDelta() const { return m_WriteDeltaState != nullptr; }
    RakNet::BitStream& GetStream() { return m_BitStream; }

private:
    // The previous state's bytes at the read position (zeros beyond it); the
    // position advances either way.
    void ReadPrevious(void* out, int size);
    void RecordNew(const void* value, int size);
    bool ReadChangedBit();
    // A whole value, without delta state.
    template<class T>
    void SerializeWhole(T& value);
    // A value sent only when it differs from the previous state's.
    template<class T>
    void SerializeExact(T& value);

    RakNet::BitStream& m_BitStream;
    int m_DeltaReadPos;
    const uint8_t* m_DeltaReadState;
    int m_DeltaReadSize;
    dynamic_array<uint8_t>* m_WriteDeltaState;
    int m_DeltaWritePos;
    bool m_DeltaChangeFound;
    bool m_IsReading;
    bool m_NoErrors;
};
