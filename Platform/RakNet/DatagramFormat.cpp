/*
 * Builds and parses the datagrams, and checks the head of an RPC message. Every datagram writer
 * here goes through Writer, which puts the marker and kind first, appends numbers in network byte
 * order and then hands over its buffer. ParseDatagram walks the same layouts with a Reader that
 * refuses to go past the end, so a field added on one side must be added at the same place on the
 * other. The payload and the RPC arguments are pointers into the caller's bytes, which must
 * outlive the view; passwords, names and acknowledged numbers are copied.
 */
#include "DatagramFormat.h"

#include "BitStream.h"
#include "MessageIdentifiers.h"

#include <algorithm>

namespace RakNet
{
namespace
{
// The constructor writes the first two bytes, so no datagram can be begun without them.
class Writer
{
public:
    explicit Writer(DatagramKind kind)
    {
        m_Bytes.push_back(kDatagramMarker);
        m_Bytes.push_back(uint8_t(kind));
    }
    void U8(uint8_t v) { m_Bytes.push_back(v); }
    void U16(uint16_t v) { Number(v, 2); }
    void U32(uint32_t v) { Number(v, 4); }
    void U64(uint64_t v) { Number(v, 8); }
    void Bytes(const uint8_t* data, size_t length) { m_Bytes.insert(m_Bytes.end(), data, data + length); }
    // Moves the buffer out, so it is the last call on a Writer.
    std::vector<uint8_t> Take() { return std::move(m_Bytes); }

private:
    void Number(uint64_t v, int count)
    {
        // Highest byte first, whatever the host's byte order: 0x1234 with a count of 2 gives 0x12,
        // then 0x34.
        for (int i = count - 1; i >= 0; --i)
            m_Bytes.push_back(uint8_t(v >> (8 * i)));
    }
    std::vector<uint8_t> m_Bytes;
};

// Keeps m_Offset at or below m_Length, so Left() cannot wrap. A read that fails changes neither
// the position nor its output.
class Reader
{
public:
    Reader(const uint8_t* data, size_t length) : m_Data(data), m_Length(length) {}
    bool U8(uint8_t& v) { return Number(v, 1); }
    bool U16(uint16_t& v) { return Number(v, 2); }
    bool U32(uint32_t& v) { return Number(v, 4); }
    bool U64(uint64_t& v) { return Number(v, 8); }
    bool Skip(size_t count)
    {
        // Compares with what is left instead of adding to the offset, so a huge count cannot
        // overflow.
        if (count > Left())
            return false;
        m_Offset += count;
        return true;
    }
    size_t Left() const { return m_Length - m_Offset; }
    const uint8_t* Here() const { return m_Data + m_Offset; }

private:
    template <typename T>
    bool Number(T& v, size_t count)
    {
        if (count > Left())
            return false;
        uint64_t value = 0;
        // Each step moves the earlier bytes up by 8 bits: 0x12, then 0x34, gives 0x1234.
        for (size_t i = 0; i < count; ++i)
            value = (value << 8) | m_Data[m_Offset + i];
        m_Offset += count;
        v = T(value);
        return true;
    }
    const uint8_t* m_Data;
    size_t m_Length;
    size_t m_Offset = 0;
};
}

// The view stays untouched if the marker is wrong or the kind byte is missing. After that it is
// reset and filled field by field, so its contents count only when the result is true.
bool ParseDatagram(const uint8_t* data, size_t length, DatagramView* view)
{
    Reader in(data, length);
    uint8_t marker = 0, kind = 0;
    if (!in.U8(marker) || marker != kDatagramMarker || !in.U8(kind))
        return false;
    *view = DatagramView();
    // The byte is not checked here: a kind without a case below ends at the last return.
    view->kind = DatagramKind(kind);
    switch (view->kind)
    {
        case DatagramKind::kConnectRequest:
        {
            uint16_t passwordLength = 0;
            // The length must be checked before the assign, which would otherwise read past the
            // datagram.
            if (!in.U64(view->guid.g) || !in.U16(passwordLength) || passwordLength > in.Left())
                return false;
            view->password.assign(reinterpret_cast<const char*>(in.Here()), passwordLength);
            // The password must end the datagram exactly: a length of 5 with 6 bytes left is
            // refused.
            return in.Skip(passwordLength) && in.Left() == 0;
        }
        case DatagramKind::kConnectReply:
            // Apart from 0, only the four listed message IDs are accepted as a result.
            return in.U8(view->result) && in.U64(view->guid.g) && in.Left() == 0 &&
                   (view->result == 0 || view->result == kIdAlreadyConnected ||
                    view->result == kIdNoFreeIncomingConnections || view->result == kIdConnectionBanned ||
                    view->result == kIdInvalidPassword);
        case DatagramKind::kUnconnectedPing:
        {
            uint8_t flag = 0;
            if (!in.U64(view->time) || !in.U8(flag) || in.Left() != 0)
                return false;
            // Any value but 0 counts as true; the writer sends 1.
            view->onlyIfAccepting = flag != 0;
            return true;
        }
        case DatagramKind::kUnconnectedPong:
            return in.U64(view->time) && in.U64(view->guid.g) && in.Left() == 0;
        case DatagramKind::kAck:
        {
            uint16_t count = 0;
            // The numbers must fill the rest exactly: a count of 3 needs 12 bytes. The reads in
            // the loop below therefore cannot fail, and their results are not tested.
            if (!in.U16(count) || size_t(count) * 4 != in.Left())
                return false;
            view->acks.resize(count);
            for (uint32_t& number : view->acks)
                in.U32(number);
            return true;
        }
        case DatagramKind::kData:
        {
            uint8_t flags = 0;
            if (!in.U8(flags) || !in.U8(view->reliability) || !in.U8(view->channel))
                return false;
            if (view->reliability > 3 || view->channel >= kOrderingChannels)
                return false;
            view->system = (flags & 1) != 0;
            // The reliability decides which numbers follow: 2 has the reliable number, 3 has it
            // and then the order index, 1 has only the sequence index, 0 has none. WriteData uses
            // the same conditions in the same order.
            bool reliable = view->reliability == 2 || view->reliability == 3;
            if (reliable && !in.U32(view->reliableNumber))
                return false;
            if (view->reliability == 3 && !in.U32(view->orderIndex))
                return false;
            if (view->reliability == 1 && !in.U32(view->sequenceIndex))
                return false;
            view->split = (flags & 2) != 0;
            // Only the two lowest bits have a use. Flags of 5 (binary 101) set the third bit and
            // are refused.
            if ((flags & ~3u) != 0)
                return false;
            // A fragment must be reliable, belong to a set of at least 2 and have an index below
            // the count. The size test has to come last: only after the split fields are read does
            // Left() count the payload alone.
            if (view->split && (!reliable || !in.U32(view->splitId) || !in.U16(view->splitIndex) ||
                                !in.U16(view->splitCount) || view->splitCount < 2 ||
                                view->splitCount > kMaxFragments || view->splitIndex >= view->splitCount ||
                                in.Left() > kMaxFragmentBytes))
                return false;
            // The payload is everything that remains, possibly nothing, so there is no test for
            // trailing bytes.
            view->payload = in.Here();
            view->payloadLength = in.Left();
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> WriteConnectRequest(NetGUID guid, const std::string& password)
{
    Writer out(DatagramKind::kConnectRequest);
    out.U64(guid.g);
    // The same cut length is announced and copied, so the parser's exact-end test holds even for a
    // password over 65535 bytes.
    size_t length = std::min<size_t>(password.size(), 0xFFFF);
    out.U16(uint16_t(length));
    out.Bytes(reinterpret_cast<const uint8_t*>(password.data()), length);
    return out.Take();
}

std::vector<uint8_t> WriteConnectReply(uint8_t result, NetGUID guid)
{
    Writer out(DatagramKind::kConnectReply);
    // The value is not checked here, but ParseDatagram refuses one outside its list.
    out.U8(result);
    out.U64(guid.g);
    return out.Take();
}

std::vector<uint8_t> WriteUnconnectedPing(Time time, bool onlyIfAccepting)
{
    Writer out(DatagramKind::kUnconnectedPing);
    out.U64(time);
    out.U8(onlyIfAccepting ? 1 : 0);
    return out.Take();
}

std::vector<uint8_t> WriteUnconnectedPong(Time time, NetGUID guid)
{
    Writer out(DatagramKind::kUnconnectedPong);
    out.U64(time);
    out.U64(guid.g);
    return out.Take();
}

// Acknowledges a single number in 8 bytes: marker, kind, a count of 1 and the number. The parser
// also takes longer lists.
std::vector<uint8_t> WriteAck(uint32_t reliableNumber)
{
    Writer out(DatagramKind::kAck);
    out.U16(1);
    out.U32(reliableNumber);
    return out.Take();
}

// Writes the header as given, without checks, so the caller must keep to what ParseDatagram
// accepts, such as splitting only with reliability 2 or 3. With reliability 3 the payload starts
// after 2 + 3 + 4 + 4 = 13 bytes, or after 21 when split.
std::vector<uint8_t> WriteData(const DataHeader& header, const uint8_t* payload, size_t length)
{
    Writer out(DatagramKind::kData);
    out.U8((header.system ? 1 : 0) | (header.split ? 2 : 0));
    out.U8(header.reliability);
    out.U8(header.channel);
    if (header.reliability == 2 || header.reliability == 3)
        out.U32(header.reliableNumber);
    if (header.reliability == 3)
        out.U32(header.orderIndex);
    if (header.reliability == 1)
        out.U32(header.sequenceIndex);
    if (header.split)
    {
        out.U32(header.splitId);
        out.U16(header.splitIndex);
        out.U16(header.splitCount);
    }
    out.Bytes(payload, length);
    return out.Take();
}

bool ParseRPCMessage(const uint8_t* data, size_t length, RPCMessageView* view)
{
    // Reads in place without a copy, so that `arguments` can point into `data` at the offset found
    // here.
    BitStream in(data, length, false);
    uint8_t id = 0, flags = 0;
    if (!in.Read(id) || id != kIdRPC || !in.Read(flags) || (flags & ~1u) != 0)
        return false;
    *view = RPCMessageView();
    view->hasTimestamp = (flags & 1) != 0;
    // The timestamp takes up space only when its flag is set; reading it regardless would swallow
    // the start of the name.
    if (view->hasTimestamp && !in.Read(view->timestamp))
        return false;
    if (!in.ReadCompressedString(view->name) || view->name.empty() || view->name.size() > kMaxRPCNameLength)
        return false;
    if (!in.Read(view->argumentBits))
        return false;
    // The arguments start on a whole byte, so the division by 8 below has no remainder.
    in.AlignReadToByteBoundary();
    size_t offset = in.GetReadOffset() / 8;
    // The offset is tested first, because the subtraction would wrap if it were past the end. With
    // 20 bytes and an offset of 12, up to 64 argument bits pass and 65 are refused.
    if (offset > length || view->argumentBits > (length - offset) * 8)
        return false;
    view->arguments = data + offset;
    return true;
}
}
