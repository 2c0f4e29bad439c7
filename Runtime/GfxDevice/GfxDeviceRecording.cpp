/*
 * Stands in for a drawing back end: calls update a little state and leave lines of text in a
 * bounded record that can be read back. Record() stores a call as its format and raw arguments in
 * a ring of pending entries, with finished texts kept beside it for formats that cannot wait.
 * GetRecord() turns the pending entries into lines in call order and appends them to the older
 * ones. Lines and pending entries share the limit kRecordLimit, and reaching it discards the older
 * half. Buffers keep their contents in CPU memory, so GfxBuffer pointers passed in must come from
 * CreateBuffer here.
 */
#include "Runtime/GfxDevice/GfxDeviceRecording.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// A buffer with CPU storage, so writes land somewhere a test can read.
struct RecordingBuffer : GfxBuffer
{
    // Sized once in CreateBuffer to desc.size and not resized after that, so pointers into it hold
    // until DeleteBuffer.
    dynamic_array<uint8_t> bytes;
    explicit RecordingBuffer(MemLabelId label) : bytes(label) {}
};

const uint32_t kDynamicVertexBytes = 1048576;
const uint32_t kDynamicIndexBytes = 65536;
} // namespace

GfxDeviceRecording::GfxDeviceRecording(GfxDeviceRenderer renderer, int backBufferWidth, int backBufferHeight)
    : GfxThreadableDevice(kMemGfxDevice), m_Pending(kMemGfxDevice), m_PendingFirst(0), m_PendingCount(0),
      m_PendingSerial(0), m_PendingTexts(kMemGfxDevice), m_PendingTextSerials(kMemGfxDevice), m_PendingTextsFirst(0),
      m_Record(kMemGfxDevice),
      m_PresentMode(kPresentAfterDraw), m_Valid(true),
      m_CanRecover(true), m_SyncAtEndOfFrame(true), m_SRGBWrite(false), m_Wireframe(false), m_ScissorEnabled(false),
      m_SurfaceCreationFails(false), m_WritesText(true), m_PresentCount(0), m_ActiveShaderStages(0),
      m_LastDrawStreams(kMemGfxDevice), m_DrawnRanges(kMemGfxDevice)
{
    m_Renderer = renderer;
    // As the back ends it stands in for: shaders arrive prepared.
    m_PrepareShadersOnCallingSide = true;
    RenderSurfaceBase color = {};
    color.width = backBufferWidth;
    color.height = backBufferHeight;
    color.depth = 1;
    color.samples = 1;
    color.dim = kTexDim2D;
    color.colorSurface = true;
    RenderSurfaceBase depth = color;
    depth.colorSurface = false;
    SetBackBufferColorDepthSurface(&color, &depth);
    m_Viewport = RectT<int>(0, 0, backBufferWidth, backBufferHeight);
}

GfxDeviceRecording::~GfxDeviceRecording()
{
    // Clean-up runs here because virtual calls made from it still reach this class; from a base
    // destructor they would stop at the base, and buffers made here are RecordingBuffer objects
    // that this class's DeleteBuffer must free.
    EndGeometryJobFrame();
    CleanupSharedBuffers();
    DeleteDynamicVBO();
    DeallocRenderSurface(m_BackBufferColor);
    DeallocRenderSurface(m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
}

const uint8_t* GfxDeviceRecording::BufferBytes(const GfxBuffer* buffer)
{
    // The cast is unchecked: the buffer must be one that CreateBuffer made, and not null.
    return static_cast<const RecordingBuffer*>(buffer)->bytes.data();
}

namespace
{
// The longest format below, in DrawBuffers, has 10 conversions. One with more than 12 still works
// but is formatted at once. Raising this means raising PendingEntry::arguments too, which a
// static_assert in Record() enforces.
constexpr int kArgumentLimit = 12;

// The conversions the record's formats use, read off the format.
enum class ArgumentKind
{
    kInt,
    kUnsigned,
    kLong,
    kUnsignedLong,
    kSize,
    kDouble,
    kString,
    // kUnknown means a conversion was found but cannot be read; kNone means the format has no
    // more.
    kUnknown,
    kNone,
};

// Finds the next conversion at or after format; it runs from start to end.
ArgumentKind NextConversion(const char*& format, const char*& start, const char*& end)
{
    // On a find, format moves to just behind the conversion, so repeated calls walk the string. At
    // the end kNone comes back and format, start and end keep their values. Parse() and
    // FormatPending() both use this walk, which is why their argument numbers agree.
    for (const char* p = format; *p != '\0'; ++p)
    {
        if (*p != '%')
            continue;
        if (p[1] == '%')
        {
            ++p;
            continue;
        }
        start = p;
        const char* q = p + 1;
        // Skips flags, width and precision, as in "%-8.3f". A "*" is not among them and ends as
        // kUnknown.
        while ((*q >= '0' && *q <= '9') || *q == '-' || *q == '+' || *q == ' ' || *q == '#' || *q == '.')
            ++q;
        ArgumentKind kind = ArgumentKind::kNone;
        // Length and letter are taken together. "%lld" matches none of the cases, since its "l" is
        // followed by another "l", and comes out as kUnknown.
        if (q[0] == 'l' && (q[1] == 'u' || q[1] == 'x'))
            kind = ArgumentKind::kUnsignedLong, q += 2;
        else if (q[0] == 'l' && (q[1] == 'd' || q[1] == 'i'))
            kind = ArgumentKind::kLong, q += 2;
        else if (q[0] == 'z' && (q[1] == 'u' || q[1] == 'd'))
            kind = ArgumentKind::kSize, q += 2;
        else if (*q == 'd' || *q == 'i' || *q == 'c')
            kind = ArgumentKind::kInt, ++q;
        else if (*q == 'u' || *q == 'x' || *q == 'X')
            kind = ArgumentKind::kUnsigned, ++q;
        else if (*q == 'g' || *q == 'f' || *q == 'e')
            kind = ArgumentKind::kDouble, ++q;
        else if (*q == 's')
            kind = ArgumentKind::kString, ++q;
        else
            kind = ArgumentKind::kUnknown;
        end = q;
        format = q;
        return kind;
    }
    return ArgumentKind::kNone;
}

// A format's conversions, read once: the formats are the literals below.
struct ParsedFormat
{
    // A null format marks a free slot in Parse(); kinds is filled up to count and read only when
    // deferred is true.
    const char* format = nullptr;
    bool deferred = false;
    int count = 0;
    ArgumentKind kinds[kArgumentLimit];
};

// Looks a format up by its address, not its text, and parses it on first sight. The address must
// therefore keep the same text for the life of the thread, as a string literal does; a reused
// buffer would bring back another format's kinds. The tables are thread_local and need no lock.
const ParsedFormat& Parse(const char* format)
{
    constexpr size_t kSlots = 256;
    thread_local ParsedFormat slots[kSlots];
    // Drops the low three bits before the modulo: address 0x1008 gives 0x201, or 513, and so slot
    // 1. A taken slot moves the search to the next, wrapping after 255.
    size_t slot = (reinterpret_cast<uintptr_t>(format) >> 3) % kSlots;
    for (size_t probe = 0; probe < kSlots; ++probe, slot = (slot + 1) % kSlots)
    {
        ParsedFormat& parsed = slots[slot];
        if (parsed.format == format)
            return parsed;
        if (parsed.format != nullptr)
            continue;
        parsed.format = format;
        parsed.deferred = true;
        const char* start = nullptr;
        const char* end = nullptr;
        for (const char* p = format;;)
        {
            const ArgumentKind kind = NextConversion(p, start, end);
            if (kind == ArgumentKind::kNone)
                break;
            // One such conversion rules out deferral for the whole format. The count test lets 12
            // conversions through and trips on a thirteenth.
            if (kind == ArgumentKind::kString || kind == ArgumentKind::kUnknown ||
                parsed.count == kArgumentLimit)
            {
                parsed.deferred = false;
                break;
            }
            parsed.kinds[parsed.count++] = kind;
        }
        return parsed;
    }
    // A full table: formatted at once.
    thread_local ParsedFormat immediate;
    immediate.format = format;
    immediate.deferred = false;
    return immediate;
}
} // namespace

inline GfxDeviceRecording::PendingEntry& GfxDeviceRecording::NewPendingEntry()
{
    ++m_PendingCount;
    // Until the storage is full the pending calls end at its end.
    if (m_Pending.size() < kRecordLimit)
        return m_Pending.emplace_back_uninitialized();
    // Once full, the storage is a ring. With a limit of 8, m_PendingFirst 6 and a new count of 3,
    // 6 + 3 - 1 is 8, which wraps to slot 0. Record() has made room before this, so the slot does
    // not hold a live entry.
    size_t slot = m_PendingFirst + m_PendingCount - 1;
    if (slot >= kRecordLimit)
        slot -= kRecordLimit;
    return m_Pending[slot];
}

// Formatting every call as text cost more than the work around it; the
// arguments are kept and turned into text when the record is read. Calls
// with a text argument, whose text may not outlive the call, are formatted
// at once and wait among the pending entries in their place.
void GfxDeviceRecording::Record(const char* format, ...)
{
    if (!m_WritesText)
        return;
    const ParsedFormat& parsed = Parse(format);
    // Finished lines count against the limit as well as pending ones. Making room before the entry
    // is taken keeps the ring from running over its own oldest entry.
    if (m_PendingCount + m_Record.size() >= kRecordLimit)
        DropOlderHalf();
    va_list args;
    va_start(args, format);
    if (!parsed.deferred)
    {
        // The entry is a placeholder whose null format tells FormatPending() to take the next
        // text. The serial is the call's place in the sequence: with m_PendingSerial 100 and 5
        // pending including this one, it is 104. DropOlderHalf() compares it to see whether the
        // text was dropped.
        PendingEntry& entry = NewPendingEntry();
        entry.format = nullptr;
        m_PendingTexts.push_back(VFormat(format, args));
        m_PendingTextSerials.push_back(m_PendingSerial + m_PendingCount - 1);
        va_end(args);
        return;
    }
    static_assert(sizeof(PendingEntry::arguments) / sizeof(PendingEntry::Argument) == kArgumentLimit);
    PendingEntry& entry = NewPendingEntry();
    entry.format = format;
    for (int i = 0; i < parsed.count; ++i)
    {
        // va_arg must name the type that was really passed after promotion: a float arrives as
        // double, a bool or char as int. A wrong type is undefined behaviour and can spoil the
        // arguments after it. Integers are widened into the slot here and narrowed again in
        // FormatPending().
        switch (parsed.kinds[i])
        {
            case ArgumentKind::kInt: entry.arguments[i].integer = va_arg(args, int); break;
            case ArgumentKind::kUnsigned: entry.arguments[i].unsignedInteger = va_arg(args, unsigned int); break;
            case ArgumentKind::kLong: entry.arguments[i].integer = va_arg(args, long); break;
            case ArgumentKind::kUnsignedLong: entry.arguments[i].unsignedInteger = va_arg(args, unsigned long); break;
            case ArgumentKind::kSize: entry.arguments[i].unsignedInteger = va_arg(args, size_t); break;
            case ArgumentKind::kDouble: entry.arguments[i].real = va_arg(args, double); break;
            case ArgumentKind::kString:
            case ArgumentKind::kUnknown:
            case ArgumentKind::kNone: break;
        }
    }
    va_end(args);
}

// Const because GetRecord() is, though it changes the pending members. Serials may restart at 0,
// since no text is left to compare them with.
void GfxDeviceRecording::ClearPending() const
{
    m_Pending.clear_dealloc_none();
    m_PendingFirst = 0;
    m_PendingCount = 0;
    m_PendingSerial = 0;
    m_PendingTexts.clear_dealloc_none();
    m_PendingTextSerials.clear_dealloc_none();
    m_PendingTextsFirst = 0;
}

// Dropped entries still pending are never formatted.
void GfxDeviceRecording::DropOlderHalf()
{
    // Finished lines are older than pending ones, so they go first. With a limit of 100, 30 lines
    // and 70 pending, the drop of 50 takes all 30 lines and then 20 pending calls, leaving 50.
    // Record() calls this only at the limit, so the drop cannot exceed what is there.
    size_t drop = kRecordLimit / 2;
    const size_t formatted = std::min(drop, m_Record.size());
    m_Record.erase(m_Record.begin(), m_Record.begin() + formatted);
    drop -= formatted;
    if (drop == 0)
        return;
    // Pending calls are dropped by moving the window; their slots can be overwritten later. The
    // serial moves along, so it stays that of the oldest call kept.
    m_PendingFirst += drop;
    m_PendingCount -= drop;
    m_PendingSerial += drop;
    // The index wraps only in a full ring. While the storage still grows, m_PendingFirst may equal
    // its size, and the next entry is appended exactly there.
    if (m_Pending.size() == kRecordLimit && m_PendingFirst >= kRecordLimit)
        m_PendingFirst -= kRecordLimit;
    // Texts were added in call order, so their serials rise and the scan can stop at the first one
    // kept.
    while (m_PendingTextsFirst < m_PendingTexts.size() && m_PendingTextSerials[m_PendingTextsFirst] < m_PendingSerial)
        ++m_PendingTextsFirst;
    // The dropped texts go once they outnumber the kept ones, so each text
    // is moved about once however long the calls run unread.
    if (m_PendingTextsFirst * 2 >= m_PendingTexts.size())
    {
        m_PendingTexts.erase(m_PendingTexts.begin(), m_PendingTexts.begin() + m_PendingTextsFirst);
        m_PendingTextSerials.erase(m_PendingTextSerials.begin(), m_PendingTextSerials.begin() + m_PendingTextsFirst);
        m_PendingTextsFirst = 0;
    }
}

void GfxDeviceRecording::FormatPending() const
{
    // Walks the pending calls from oldest to newest. Placeholders and texts were appended in
    // pairs, so taking the texts in order matches them up without looking at the serials.
    size_t nextText = m_PendingTextsFirst;
    size_t slot = m_PendingFirst;
    for (size_t n = 0; n < m_PendingCount; ++n)
    {
        const PendingEntry& entry = m_Pending[slot];
        if (++slot == m_Pending.size())
            slot = 0;
        if (entry.format == nullptr)
        {
            m_Record.push_back(std::move(m_PendingTexts[nextText++]));
            continue;
        }
        core::string text;
        const char* p = entry.format;
        const char* start = nullptr;
        const char* end = nullptr;
        char conversion[32];
        char piece[64];
        // Round i handles the literal text before conversion i and then the conversion. For
        // "SetViewport(%d,%d,%d,%d)" with 0, 0, 640, 480, the first round adds "SetViewport(" and
        // "0", the next "," and "0", and the fifth finds no conversion and adds ")".
        for (int i = 0;; ++i)
        {
            const char* literal = p;
            const ArgumentKind kind = NextConversion(p, start, end);
            if (kind == ArgumentKind::kNone)
            {
                // The tail, with "%%" as one "%".
                for (const char* c = literal; *c != '\0'; ++c)
                {
                    text.push_back(*c);
                    if (c[0] == '%' && c[1] == '%')
                        ++c;
                }
                break;
            }
            for (const char* c = literal; c < start; ++c)
            {
                text.push_back(*c);
                if (c[0] == '%' && c[1] == '%')
                    ++c;
            }
            const size_t conversionLength = std::min(size_t(end - start), sizeof(conversion) - 1);
            std::memcpy(conversion, start, conversionLength);
            conversion[conversionLength] = '\0';
            const PendingEntry::Argument& a = entry.arguments[i];
            // The argument is cast back to the exact type its conversion reads, because snprintf
            // takes it through varargs as well. Output past 63 characters is cut.
            switch (kind)
            {
                case ArgumentKind::kInt: std::snprintf(piece, sizeof(piece), conversion, int(a.integer)); break;
                case ArgumentKind::kUnsigned: std::snprintf(piece, sizeof(piece), conversion, unsigned(a.unsignedInteger)); break;
                case ArgumentKind::kLong: std::snprintf(piece, sizeof(piece), conversion, long(a.integer)); break;
                case ArgumentKind::kUnsignedLong:
                    std::snprintf(piece, sizeof(piece), conversion, static_cast<unsigned long>(a.unsignedInteger));
                    break;
                case ArgumentKind::kSize: std::snprintf(piece, sizeof(piece), conversion, size_t(a.unsignedInteger)); break;
                case ArgumentKind::kDouble: std::snprintf(piece, sizeof(piece), conversion, a.real); break;
                case ArgumentKind::kString:
                case ArgumentKind::kUnknown:
                case ArgumentKind::kNone: piece[0] = '\0'; break;
            }
            text += piece;
        }
        // Lines land behind those formatted earlier, so m_Record stays in call order. The total is
        // unchanged, as each pending call becomes one line.
        m_Record.push_back(text);
    }
    ClearPending();
}

const dynamic_array<core::string>& GfxDeviceRecording::GetRecord() const
{
    // Formatting waits until someone reads, and a second read with no calls between has nothing to
    // format. Though const, this writes m_Record, so it must not run alongside Record() or another
    // reader. Later calls to Record() can erase lines from the array behind the returned
    // reference.
    if (m_PendingCount != 0)
        FormatPending();
    return m_Record;
}

dynamic_array<core::string> GfxDeviceRecording::RecordOf(const char* prefix) const
{
    // Copies the matching lines, so the result survives further calls. The match is a plain
    // prefix: "SetTexture" also finds the SetTextureSamplingParams lines, "SetTexture(" does not.
    // An empty prefix returns them all.
    dynamic_array<core::string> entries(kMemTempAlloc);
    const size_t length = strlen(prefix);
    for (const core::string& entry : GetRecord())
    {
        if (entry.size() >= length && memcmp(entry.c_str(), prefix, length) == 0)
            entries.push_back(entry);
    }
    return entries;
}

void GfxDeviceRecording::Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    Record("Clear(%d,%g,%g,%g,%g,%g,%u)", int(flags), color.r, color.g, color.b, color.a, depth, stencil);
}

void GfxDeviceRecording::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    Record("SetSRGBWrite(%d)", enable ? 1 : 0);
}

void GfxDeviceRecording::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    Record("SetUserBackfaceMode(%d)", enable ? 1 : 0);
}

void GfxDeviceRecording::SetForceCullMode(CullMode mode)
{
    m_ForceCullMode = mode;
    Record("SetForceCullMode(%d)", int(mode));
}

void GfxDeviceRecording::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    Record("SetWireframe(%d)", wire ? 1 : 0);
}

void GfxDeviceRecording::SetBackfaceMode(bool backface)
{
    Record("SetBackfaceMode(%d)", backface ? 1 : 0);
}

void GfxDeviceRecording::SetViewport(const RectT<int>& rect)
{
    m_Viewport = rect;
    Record("SetViewport(%d,%d,%d,%d)", rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceRecording::SetScissorRect(const RectT<int>& rect)
{
    m_Scissor = rect;
    // Setting a rectangle also turns the scissor on; DisableScissor() turns it off and keeps the
    // rectangle.
    m_ScissorEnabled = true;
    Record("SetScissorRect(%d,%d,%d,%d)", rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceRecording::DisableScissor()
{
    m_ScissorEnabled = false;
    Record("DisableScissor");
}

void GfxDeviceRecording::UpdateConstantBuffer(CbKey key, const void* data, unsigned long size)
{
    // The first word of the data shows what was written.
    uint32_t first = 0;
    // Null data or fewer than 4 bytes leave 0 in the line. memcpy is used because data need not be
    // aligned for a uint32_t.
    if (data != nullptr && size >= sizeof(first))
        memcpy(&first, data, sizeof(first));
    // The line shows only the low 32 bits of the key: 0x100000005 prints as 5, the same as key 5.
    Record("UpdateConstantBuffer(%u,%lu,%u)", uint32_t(key & 0xFFFFFFFFu), size, first);
}

void GfxDeviceRecording::SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures)
{
    for (int i = 0; i < count; ++i)
        Record("SetTexture(%d,%u,%d)", int(shaderType), textures[i].textureID.m_ID, textures[i].textureUnit);
}

void GfxDeviceRecording::SetSamplers(ShaderType shaderType, int count, const GfxSamplerParam* samplers)
{
    for (int i = 0; i < count; ++i)
        Record("SetSampler(%d,%d,%u)", int(shaderType), samplers[i].samplerUnit, samplers[i].samplerState);
}

void GfxDeviceRecording::SetTextureSamplingParams(TextureID id, const GfxTextureSamplingParams& params)
{
    Record("SetTextureSamplingParams(%u,%d,%d,%d,%d,%d,%g,%d)", id.m_ID, params.filter, params.wrapU, params.wrapV,
           params.wrapW, params.anisoLevel, double(params.mipBias), params.hasMipMaps ? 1 : 0);
}

GfxBuffer* GfxDeviceRecording::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, GfxUpdateBufferFlags)
{
    RecordingBuffer* buffer = VORLA_NEW(RecordingBuffer, kMemGfxDevice)(kMemGfxDevice);
    buffer->desc = desc;
    // Zero-filled first, so bytes not yet written read back as 0. Initial data, when given, must
    // cover desc.size bytes.
    buffer->bytes.resize_initialized(desc.size, uint8_t(0));
    if (initialData != nullptr && desc.size != 0)
        memcpy(buffer->bytes.data(), initialData, desc.size);
    OnCreateBuffer(buffer);
    Record("CreateBuffer(%d,%u,%d)", int(desc.target), desc.size, initialData != nullptr ? 1 : 0);
    return buffer;
}

void GfxDeviceRecording::UpdateBuffer(GfxBuffer* buffer, const void* data, GfxUpdateBufferFlags)
{
    RecordingBuffer* recording = static_cast<RecordingBuffer*>(buffer);
    // Replaces the whole buffer, so data must hold desc.size bytes. Null keeps the old contents,
    // yet the upload is still counted and recorded.
    if (data != nullptr && recording->desc.size != 0)
        memcpy(recording->bytes.data(), data, recording->desc.size);
    m_Stats.AddBufferUpload(recording->desc.target, recording->desc.size);
    Record("UpdateBuffer(%u)", recording->desc.size);
}

void* GfxDeviceRecording::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    RecordingBuffer* recording = static_cast<RecordingBuffer*>(buffer);
    // A range past the end gives null and leaves no line. In a 100-byte buffer, offset 60 with
    // size 40 fits exactly and size 41 does not.
    if (offset + size > recording->bytes.size())
        return nullptr;
    Record("BeginBufferWrite(%zu,%zu)", offset, size);
    // Points straight into the storage, so the caller's writes are in place at once and
    // EndBufferWrite() has nothing to copy.
    return recording->bytes.data() + offset;
}

void GfxDeviceRecording::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    m_Stats.AddBufferUpload(buffer->desc.target, bytesWritten);
    Record("EndBufferWrite(%zu)", bytesWritten);
}

void GfxDeviceRecording::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    OnDeleteBuffer(buffer);
    Record("DeleteBuffer(%u)", buffer->desc.size);
    RecordingBuffer* recording = static_cast<RecordingBuffer*>(buffer);
    VORLA_DELETE(recording, kMemGfxDevice);
}

void GfxDeviceRecording::DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams,
                                     int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                     VertexDeclaration*, ShaderChannelMask channels)
{
    // One call is counted however many ranges it has: 3 ranges add 1 to calls, 3 to ranges, and 3
    // lines. The streams are copied, so they can be looked at after the caller's array is gone.
    ++m_Stats.m_Draws.calls;
    m_LastDrawStreams.assign(streams, streams + streamCount);
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        ++m_Stats.m_Draws.ranges;
        // Keeps the earliest ranges and stops at the limit, whereas the text record drops its
        // oldest entries.
        if (m_DrawnRanges.size() < kRecordLimit)
            m_DrawnRanges.push_back(r);
        Record("DrawBuffers(%d,%d,%u,%u,%u,%u,%u,%d,%u,%u)", indexBuffer != nullptr ? indexStride : 0, int(r.topology),
               r.firstIndexByte, r.indexCount, r.baseVertex, r.firstVertex, r.vertexCount, streamCount,
               streamCount > 0 ? streams[0].stride : 0, channels);
    }
}

void GfxDeviceRecording::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    Record("DrawNullGeometry(%d,%d,%d)", int(topology), vertexCount, instanceCount);
}

void GfxDeviceRecording::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments,
                                                  unsigned int offset)
{
    Record("DrawNullGeometryIndirect(%d,%u,%u)", int(topology), arguments.m_ID, offset);
}

void GfxDeviceRecording::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams,
                                             int streamCount, VertexDeclaration*, ShaderChannelMask channels,
                                             GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int offset)
{
    m_LastDrawStreams.assign(streams, streams + streamCount);
    Record("DrawBuffersIndirect(%d,%d,%d,%u,%u,%u)", indexBuffer != nullptr ? 1 : 0, streamCount, int(topology),
           channels, arguments.m_ID, offset);
}

void GfxDeviceRecording::AdjustInstancingConstantBufferBindings(const CbKey*, const CbKey*, unsigned long count,
                                                                uint32_t instances)
{
    Record("AdjustInstancingConstantBufferBindings(%lu,%u)", count, instances);
}

void GfxDeviceRecording::EndAsyncJobFrame()
{
    Record("EndAsyncJobFrame");
    GfxDevice::EndAsyncJobFrame();
}

void GfxDeviceRecording::ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle)
{
    Record("ResolveColorSurface");
}

void GfxDeviceRecording::DiscardContents(RenderSurfaceHandle&)
{
    Record("DiscardContents");
}

RenderSurfaceHandle GfxDeviceRecording::GetActiveRenderColorSurface(int index) const
{
    // The sign is tested before the cast, and an index at or past colorCount gives an empty handle
    // instead of a stale array entry.
    if (index < 0 || static_cast<uint32_t>(index) >= m_ActiveTargets.colorCount)
        return RenderSurfaceHandle();
    return RenderSurfaceHandle(m_ActiveTargets.color[index]);
}

RenderSurfaceHandle GfxDeviceRecording::GetActiveRenderDepthSurface() const
{
    return RenderSurfaceHandle(m_ActiveTargets.depth);
}

bool GfxDeviceRecording::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format)
{
    Record("CreateColorRenderSurfacePlatform(%u,%d)", surface->textureID.m_ID, int(format));
    return !m_SurfaceCreationFails;
}

bool GfxDeviceRecording::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format)
{
    Record("CreateDepthRenderSurfacePlatform(%u,%d)", surface->textureID.m_ID, int(format));
    return !m_SurfaceCreationFails;
}

void GfxDeviceRecording::ResizeRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale)
{
    Record("ResizeRenderSurface(%u,%g,%g)", surface->textureID.m_ID, widthScale, heightScale);
}

void GfxDeviceRecording::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    Record("DestroyRenderSurfacePlatform(%u)", surface->textureID.m_ID);
}

void GfxDeviceRecording::UploadTexture2D(TextureID id, TextureDimension dim, const uint8_t*, int dataSize, int width,
                                         int height, GraphicsFormat format, int mipCount, uint32_t)
{
    Record("UploadTexture2D(%u,%d,%d,%d,%d,%d,%d)", id.m_ID, int(dim), dataSize, width, height, int(format), mipCount);
}

void GfxDeviceRecording::UploadTextureSubData2D(TextureID id, const uint8_t*, int dataSize, int mipLevel, int x, int y,
                                                int width, int height, GraphicsFormat format)
{
    Record("UploadTextureSubData2D(%u,%d,%d,%d,%d,%d,%d,%d)", id.m_ID, dataSize, mipLevel, x, y, width, height, int(format));
}

void GfxDeviceRecording::UploadTextureCube(TextureID id, const uint8_t*, int dataSize, int faceDataSize, int size,
                                           GraphicsFormat format, int mipCount, uint32_t)
{
    Record("UploadTextureCube(%u,%d,%d,%d,%d,%d)", id.m_ID, dataSize, faceDataSize, size, int(format), mipCount);
}

void GfxDeviceRecording::UploadTexture3D(TextureID id, const uint8_t*, int dataSize, int width, int height, int depth,
                                         GraphicsFormat format, int mipCount, uint32_t)
{
    Record("UploadTexture3D(%u,%d,%d,%d,%d,%d,%d)", id.m_ID, dataSize, width, height, depth, int(format), mipCount);
}

bool GfxDeviceRecording::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    Record("CaptureScreenshot(%d,%d,%d,%d)", x, y, width, height);
    // Tested after recording, so refused captures show in the record too. rgba32 must hold width *
    // height * 4 bytes, 16 for a 2x2 capture.
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    // Nothing is drawn: the capture is black and opaque.
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
    {
        rgba32[i * 4 + 0] = rgba32[i * 4 + 1] = rgba32[i * 4 + 2] = 0;
        rgba32[i * 4 + 3] = 0xFF;
    }
    return true;
}

bool GfxDeviceRecording::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    Record("ReadbackImage(%d,%d,%d,%d,%d,%d)", x, y, width, height, destX, destY);
    // The region is cut to the image before filling. x and y go into the line but do not affect
    // the result.
    ImageReference region = image.ClipImage(destX, destY, width, height);
    region.ClearImage(ColorRGBA32(0, 0, 0, 255));
    return true;
}

void GfxDeviceRecording::SetBlendState(const DeviceBlendState* state)
{
    const GfxBlendState::RenderTarget& target = state->sourceState.renderTargets[0];
    Record("SetBlendState(%d,%d,%d,%d)", target.writeMask, target.srcBlend, target.dstBlend, target.blendOp);
}

void GfxDeviceRecording::SetRasterState(const DeviceRasterState* state)
{
    Record("SetRasterState(%d,%d)", state->sourceState.cullMode, state->sourceState.depthBias);
}

void GfxDeviceRecording::SetDepthState(const DeviceDepthState* state)
{
    Record("SetDepthState(%d,%d)", state->sourceState.depthWrite, state->sourceState.depthFunc);
}

void GfxDeviceRecording::SetStencilState(const DeviceStencilState* state, int reference)
{
    Record("SetStencilState(%d,%d)", state->sourceState.stencilEnable, reference);
}

void GfxDeviceRecording::SetShaderPropertiesCopied(const ShaderPropertySheet&)
{
    Record("SetShaderPropertiesCopied");
}

void GfxDeviceRecording::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                                               int height)
{
    Record("GrabIntoRenderTexture(%u,%d,%d,%d,%d)", color.IsValid() ? color.object->textureID.m_ID : 0, x, y, width, height);
}

void GfxDeviceRecording::DeleteTexture(TextureID id)
{
    Record("DeleteTexture(%u)", id.m_ID);
}

void GfxDeviceRecording::BeginFrame()
{
    m_InsideFrame = true;
    m_RenderStateDirty = true;
    Record("BeginFrame");
}

void GfxDeviceRecording::EndFrame()
{
    m_InsideFrame = false;
    m_RenderStateDirty = true;
    Record("EndFrame");
}

void GfxDeviceRecording::PresentFrame()
{
    // Count and line come before the callback, so the callback sees this present already noted. It
    // is handed the address of the live m_Stats, not a copy.
    ++m_PresentCount;
    Record("PresentFrame");
    const GfxDeviceShellHooks& shell = GetGfxDeviceShellHooks();
    if (shell.presentContextCallback != nullptr)
        shell.presentContextCallback(&m_Stats);
}

void GfxDeviceRecording::SetValidState(bool valid, bool canRecover)
{
    m_Valid = valid;
    m_CanRecover = canRecover;
}

bool GfxDeviceRecording::HandleInvalidState()
{
    Record("HandleInvalidState");
    // Recovery works when m_CanRecover allows it; otherwise m_Valid stays as it was and false goes
    // back to the caller.
    if (m_CanRecover)
        m_Valid = true;
    return m_CanRecover;
}

void GfxDeviceRecording::FinishRendering()
{
    Record("FinishRendering");
}

void GfxDeviceRecording::BeforeDrawCall()
{
    Record("BeforeDrawCall");
}

bool GfxDeviceRecording::ActivateDisplay(uint32_t display)
{
    Record("ActivateDisplay(%u)", display);
    return display == 0;
}

bool GfxDeviceRecording::SetDisplayTarget(uint32_t display)
{
    Record("SetDisplayTarget(%u)", display);
    return display == 0;
}

void GfxDeviceRecording::DestroySubProgram(Lumaq::SubProgram* subProgram)
{
    Record("DestroySubProgram");
    DeleteSubProgram(subProgram);
}

void GfxDeviceRecording::SetComputeProgramName(ComputeProgramHandle handle, const char* name)
{
    // The one format here with %s: Record() formats it at once, so name need not outlive the call.
    Record("SetComputeProgramName(%s,%s)", handle.object != nullptr ? "program" : "null", name);
}

void GfxDeviceRecording::ReleaseSharedMeshData(SharedMeshData* data)
{
    Record("ReleaseSharedMeshData");
    GfxThreadableDevice::ReleaseSharedMeshData(data);
}

void GfxDeviceRecording::ReleaseSharedTextureData(SharedTextureData* data)
{
    Record("ReleaseSharedTextureData");
    GfxThreadableDevice::ReleaseSharedTextureData(data);
}

void GfxDeviceRecording::SwitchColorRenderSurfaceOutOfFastMemoryPlatform(RenderSurfaceBase* surface, bool copyContents)
{
    Record("SwitchColorOutOfFastMemory(%dx%d,%d)", surface->width, surface->height, copyContents ? 1 : 0);
}

void GfxDeviceRecording::SwitchDepthRenderSurfaceOutOfFastMemoryPlatform(RenderSurfaceBase* surface, bool copyContents)
{
    Record("SwitchDepthOutOfFastMemory(%dx%d,%d)", surface->width, surface->height, copyContents ? 1 : 0);
}

void GfxDeviceRecording::SwitchColorRenderSurfaceIntoFastMemoryPlatform(RenderSurfaceBase* surface, SurfaceUsage usage,
                                                                        FastMemoryFlags flags, bool copyContents,
                                                                        float residency)
{
    Record("SwitchColorIntoFastMemory(%dx%d,%u,%u,%d,%g)", surface->width, surface->height, uint32_t(usage),
           uint32_t(flags), copyContents ? 1 : 0, residency);
}

void GfxDeviceRecording::SwitchDepthRenderSurfaceIntoFastMemoryPlatform(RenderSurfaceBase* surface, bool first,
                                                                        SurfaceUsage usage, FastMemoryFlags flags,
                                                                        bool copyContents, float residency)
{
    Record("SwitchDepthIntoFastMemory(%dx%d,%d,%u,%u,%d,%g)", surface->width, surface->height, first ? 1 : 0,
           uint32_t(usage), uint32_t(flags), copyContents ? 1 : 0, residency);
}

void GfxDeviceRecording::OnDeviceCreated(bool threaded)
{
    Record("OnDeviceCreated(%d)", threaded ? 1 : 0);
}

void GfxDeviceRecording::InvalidateState()
{
    GfxDevice::InvalidateState();
    Record("InvalidateState");
}

DynamicVBO* GfxDeviceRecording::CreateDynamicVBO()
{
    return VORLA_NEW(GenericDynamicVBO, m_MemoryLabel)(*this, kGfxBufferModeCircular, kDynamicVertexBytes, kDynamicIndexBytes);
}

void GfxDeviceRecording::SetRenderTargetsImpl(const GfxRenderTargetSetup& setup)
{
    // GetActiveRenderColorSurface() and GetActiveRenderDepthSurface() answer from this copy. It
    // holds bare surface pointers, so a surface must outlive its binding.
    m_ActiveTargets = setup;
    Record("SetRenderTargets(%u,%d,%d,%d,%d,%u)", setup.colorCount, setup.depth != nullptr ? 1 : 0, setup.mipLevel,
           setup.cubemapFace, setup.depthSlice, setup.flags);
}

void GfxDeviceRecording::BeginRenderPassImpl(const RenderPassSetup& setup)
{
    // Without native render passes the base class carries out the pass, and no BeginRenderPass
    // line is written here.
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::BeginRenderPassImpl(setup);
        return;
    }
    Record("BeginRenderPass(%zu,%zu)", setup.attachments.size(), setup.subPasses.size());
}

void GfxDeviceRecording::NextSubPassImpl()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::NextSubPassImpl();
        return;
    }
    Record("NextSubPass(%d)", m_CurrentSubPass);
}

void GfxDeviceRecording::EndRenderPassImpl()
{
    Record("EndRenderPass");
}

void GfxDeviceRecording::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const*,
                                              const uint8_t* const*)
{
    // One bit per stage that has a program: stages 0 and 1 give 1 + 2 = 3, no program at all gives
    // 0. The array must have kShaderTypeCount entries, null where a stage is empty.
    uint32_t mask = 0;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (programs[stage] != nullptr)
            mask |= 1u << stage;
    Record("SetShadersThreadable(%u)", mask);
}
