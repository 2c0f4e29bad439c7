/*
 * Maps each distinct vertex layout to one shared format and supplies the device vertex
 * declarations for it. A request is reduced to a channel mask, looked up in the format's cache,
 * and on a miss built from the layout, an optional second layout and default streams. Default
 * formats register themselves on construction and get their shared format when
 * InitializeMeshVertexFormatManager runs, which needs the manager to exist. The last functions
 * work out which defaults a draw or batch lacks.
 */
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#include <cstring>

namespace
{
// UV0 to UV3 are always kept: a missing UV reads a lower one.
constexpr ShaderChannelMask kTexCoordChannels = 0x78;
constexpr ShaderChannelMask kBatchDefaultChannels = 0x86;

RuntimeStatic<MeshVertexFormatManager> s_MeshVertexFormatManager("MeshVertexFormatManager", "Managers", kMemDefault,
                                                                  16, kRuntimeStaticCreateOnInitialize, 0);

// The array and its count are initialised before any constructor of a static object runs, so
// default formats in other source files can register in whatever order they are constructed.
enum { kMaxDefaultFormats = 20 };
DefaultMeshVertexFormat* s_DefaultFormats[kMaxDefaultFormats];
int s_DefaultFormatCount = 0;

DefaultMeshVertexFormat s_ShaderWarmupFormat(0x9F);

ShaderChannelMask DeviceDefaultChannels()
{
    return GetGraphicsCaps().defaultVertexChannelMask;
}

// The offsets place normal, tangent, colour and the rest at 0, 4, 8 and 12 of one stream. With
// floatDefaults the normal takes bytes 0 to 11 and the tangent starts at 12, which would overlap
// the colour at 8, so the caller gives those two a stream of their own.
ChannelInfo DefaultStreamRecord(int channel, uint8_t stream, bool floatDefaults)
{
    switch (channel)
    {
        case kShaderChannelNormal:
            return floatDefaults ? ChannelInfo{ stream, 0, kVertexFormatFloat, 3 }
                                 : ChannelInfo{ stream, 0, kVertexFormatColor, 4 };
        case kShaderChannelTangent:
            return floatDefaults ? ChannelInfo{ stream, 12, kVertexFormatFloat, 4 }
                                 : ChannelInfo{ stream, 4, kVertexFormatColor, 4 };
        case kShaderChannelColor:
            return ChannelInfo{ stream, 8, kVertexFormatColor, 4 };
        default:
            return ChannelInfo{ stream, 12, kVertexFormatColor, 4 };
    }
}
} // namespace

MeshVertexFormat::MeshVertexFormat(uint32_t id, const VertexChannelsInfo& channels, bool useRealDevice)
    : m_ID(id), m_ChannelMask(0), m_Channels(channels), m_Cache(kMemGfxDevice), m_UseRealDevice(useRealDevice)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_Channels.channels[c].dimension != 0)
            m_ChannelMask |= 1u << c;
}

uint8_t MeshVertexFormat::GetUsedStreamCount() const
{
    uint8_t highest = 0;
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= m_ChannelMask; ++c)
    {
        const ChannelInfo& info = m_Channels.channels[c];
        if (info.dimension != 0 && info.stream > highest)
            highest = info.stream;
    }
    // Gaps count too: channels in streams 0 and 2 give 3, so streams numbered from here on cannot
    // collide with the layout's own.
    return uint8_t(highest + 1);
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(ShaderChannelMask wanted, const MeshVertexFormat* second,
                                                          bool floatDefaults)
{
    const ShaderChannelMask channels = wanted & (m_ChannelMask | DeviceDefaultChannels() | kTexCoordChannels);
    // The key holds the channels in its low bits, floatDefaults in bit 24 and the second format's
    // ID from bit 32. Channels 0x7 with floatDefaults and second ID 5 give 0x501000007. Channel
    // masks must stay below bit 24, or different requests would share a declaration. The manager's
    // IDs start at 1, so 0 in the upper half means no second format.
    uint64_t key = channels;
    if (floatDefaults)
        key |= 1ull << 24;
    if (second != nullptr)
        key |= uint64_t(second->GetID()) << 32;
    if (VertexDeclaration* const* found = m_Cache.Find(key, nullptr))
        return *found;
    // A miss, or a null another thread may still be building: look again
    // under the lock before creating.
    Mutex::AutoLock lock(m_CreateMutex);
    const DeclarationCache::Table* table = m_Cache.GetCurrentTable();
    if (table != nullptr)
    {
        DeclarationCache::Table::const_iterator it = table->find(key);
        if (it != table->end())
            return it->second;
    }
    // Creation happens with the lock held, so a thread that missed the same key waits and then
    // finds this result in the table.
    VertexDeclaration* declaration = CreateVertexDeclaration(channels, second, floatDefaults);
    m_Cache.Set(key, declaration);
    return declaration;
}

VertexChannelsInfo MeshVertexFormat::BuildDeclarationChannels(ShaderChannelMask channels,
                                                              const MeshVertexFormat* second,
                                                              bool floatDefaults) const
{
    int streamCount = GetUsedStreamCount();
    VertexChannelsInfo secondChannels = {};
    if (second != nullptr)
    {
        secondChannels = second->GetChannels();
        // The second layout numbers its streams from 0 as well. If this format uses 2 streams, the
        // second's stream 0 becomes stream 2.
        for (ChannelInfo& info : secondChannels.channels)
            if (info.dimension != 0)
                info.stream = uint8_t(info.stream + streamCount);
        streamCount += second->GetUsedStreamCount();
    }
    const ShaderChannelMask defaults = DeviceDefaultChannels();
    VertexChannelsInfo result = {};
    int sharedDefaultStream = -1;
    int normalTangentDefaultStream = -1;
    ChannelInfo lastUV = {};
    bool haveUV = false;
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= channels; ++c)
    {
        ChannelInfo candidate = m_Channels.channels[c];
        if (second != nullptr && secondChannels.channels[c].dimension != 0)
            candidate = secondChannels.channels[c];
        const bool isUV = c >= kShaderChannelTexCoord0 && c <= kShaderChannelTexCoord3;
        // A UV is remembered before the test for whether it was requested. A shader that wants UV1
        // alone, on a layout with just UV0, therefore still reads UV0's record.
        if (isUV && candidate.dimension != 0)
        {
            lastUV = candidate;
            haveUV = true;
        }
        if ((channels & (1u << c)) == 0)
            continue;
        // Real data wins, then the nearest lower UV, then a device default. A channel with none of
        // these keeps dimension 0, which marks it absent.
        if (candidate.dimension != 0)
            result.channels[c] = candidate;
        else if (isUV && haveUV)
            result.channels[c] = lastUV;
        else if ((defaults & (1u << c)) != 0)
        {
            const bool normalTangent = floatDefaults && (c == kShaderChannelNormal || c == kShaderChannelTangent);
            // Default streams get their number at first use, after all mesh streams. With one mesh
            // stream the first default kind needed becomes stream 1 and the other, if needed,
            // stream 2.
            int& stream = normalTangent ? normalTangentDefaultStream : sharedDefaultStream;
            if (stream < 0)
                stream = streamCount++;
            result.channels[c] = DefaultStreamRecord(c, uint8_t(stream), floatDefaults);
        }
    }
    return result;
}

VertexDeclaration* MeshVertexFormat::CreateVertexDeclaration(ShaderChannelMask channels,
                                                             const MeshVertexFormat* second, bool floatDefaults)
{
    const VertexChannelsInfo info = BuildDeclarationChannels(channels, second, floatDefaults);
    GfxDevice& device = m_UseRealDevice ? GetRealGfxDevice() : GetGfxDevice();
    return device.GetVertexDeclaration(info);
}

MeshVertexFormatManager::MeshVertexFormatManager(MemLabelId) : m_LastID(0)
{
}

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    // The map owns its formats, so pointers handed out earlier dangle after this.
    for (auto& entry : m_Formats)
        VORLA_DELETE(entry.second, kMemGfxDevice);
    m_Formats.clear();
}

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const VertexChannelsInfo& channels)
{
    auto it = m_Formats.find(channels);
    if (it != m_Formats.end())
        return it->second;
    // The ID stands for the layout in other formats' declaration keys, so it must stay unique
    // among the formats made here.
    MeshVertexFormat* format = VORLA_NEW(MeshVertexFormat, kMemGfxDevice)(++m_LastID, channels, false);
    m_Formats.emplace(channels, format);
    return format;
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    return *s_MeshVertexFormatManager;
}

DefaultMeshVertexFormat::DefaultMeshVertexFormat(ShaderChannelMask channels) : m_Channels(channels), m_Format(nullptr)
{
    if (s_DefaultFormatCount < kMaxDefaultFormats)
        s_DefaultFormats[s_DefaultFormatCount++] = this;
}

void InitializeMeshVertexFormatManager()
{
    for (int i = 0; i < s_DefaultFormatCount; ++i)
    {
        VertexChannelsInfo info;
        // Whatever the next call leaves unset must read as zero: dimension 0 marks an absent
        // channel, and the whole record becomes the manager's lookup key.
        memset(&info, 0, sizeof(info));
        BuildSingleStreamChannelInfo(s_DefaultFormats[i]->m_Channels, VertexLayouts::kVertexChannelsDefault,
                                     info.channels);
        s_DefaultFormats[i]->m_Format = GetMeshVertexFormatManager().GetMeshVertexFormat(info);
    }
}

void CleanupMeshVertexFormatManager()
{
    // The formats still belong to the manager and are not deleted here. The registrations stay, so
    // a later initialisation can resolve them again.
    for (int i = 0; i < s_DefaultFormatCount; ++i)
        s_DefaultFormats[i]->m_Format = nullptr;
}

MeshVertexFormat* GetShaderWarmupVertexFormat()
{
    return s_ShaderWarmupFormat.GetVertexFormat();
}

void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount,
                                    ShaderChannelMask shaderChannels, ShaderChannelMask meshChannels)
{
    const ShaderChannelMask missing = shaderChannels & ~meshChannels & DeviceDefaultChannels();
    // The buffers hold four streams; a full set gets no default stream.
    if (missing == 0 || buffers.vertexStreamCount >= MeshBuffers::kMaxStreams)
        return;
    VertexStreamSource& stream = buffers.vertexStreams[buffers.vertexStreamCount++];
    stream.buffer = device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferBlackWhite, vertexCount, stream.stride);
}

void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, const DrawBuffersRange& range,
                                    ShaderChannelMask shaderChannels, ShaderChannelMask meshChannels)
{
    // The default buffer must reach the last vertex the draw can read, not just hold the range's
    // count: base 100, first 20 and count 30 need 150 vertices.
    AddDefaultStreamsToMeshBuffers(device, buffers, range.baseVertex + range.firstVertex + range.vertexCount,
                                   shaderChannels, meshChannels);
}

ShaderChannelMask CalculateDefaultChannelsToAdd(ShaderChannelMask shaderChannels, ShaderChannelMask meshChannels)
{
    const ShaderChannelMask missing = shaderChannels & ~meshChannels;
    ShaderChannelMask result = missing & kBatchDefaultChannels;
    // UV0 alone is enough, because higher UVs fall back to a lower one. A mesh with UV0 needs
    // nothing for a missing UV2, while a mesh with just UV1 gets UV0 added if the shader wants it.
    if ((missing & kTexCoordChannels) != 0 && (meshChannels & (1u << kShaderChannelTexCoord0)) == 0)
        result |= 1u << kShaderChannelTexCoord0;
    return result;
}
