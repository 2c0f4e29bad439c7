#pragma once
// One shared record per distinct vertex layout, with the device vertex
// declarations built for the channel sets shaders ask for. A channel a
// shader wants and the layout lacks reads the nearest lower UV or a default
// stream the device supplies. Formats are made by the manager (or by the
// immediate-mode drawer) and live until the manager is destroyed.

#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>
#include <functional>
#include <map>

class GfxDevice;
struct DrawBuffersRange;
struct MeshBuffers;

struct VertexDeclarationKeyGenerator
{
    static uint64_t GetEmptyKey() { return 0xFEFEFEFEFEFEFEFEull; }
    static uint64_t GetDeletedKey() { return ~0ull; }
};

class MeshVertexFormat
{
public:
    MeshVertexFormat(uint32_t id, const VertexChannelsInfo& channels, bool useRealDevice);
    MeshVertexFormat(const MeshVertexFormat&) = delete;
    MeshVertexFormat& operator=(const MeshVertexFormat&) = delete;

    // Any thread: a lock-free lookup; a miss builds the declaration under the
    // cache's mutex. second is the format of an additional mesh whose
    // streams follow this one's (may be null); floatDefaults selects the
    // float normal-tangent default stream (sprites).
    VertexDeclaration* GetVertexDeclaration(ShaderChannelMask wanted, const MeshVertexFormat* second,
                                            bool floatDefaults);
    VertexDeclaration* CreateVertexDeclaration(ShaderChannelMask channels, const MeshVertexFormat* second,
                                               bool floatDefaults);
    // The declaration's channel records, as CreateVertexDeclaration hands them to the device.
    VertexChannelsInfo BuildDeclarationChannels(ShaderChannelMask channels, const MeshVertexFormat* second,
                                                bool floatDefaults) const;
    // 1 + the highest stream a present channel uses; 1 without channels.
    uint8_t GetUsedStreamCount() const;

    uint32_t GetID() const { return m_ID; }
    ShaderChannelMask GetChannelMask() const { return m_ChannelMask; }
    const VertexChannelsInfo& GetChannels() const { return m_Channels; }

private:
    typedef GfxDoubleCache<uint64_t, VertexDeclaration*, GfxGenericHash<uint64_t>, std::equal_to<uint64_t>,
                           GfxDoubleCacheConcurrencyPolicy::LocklessGet, VertexDeclarationKeyGenerator>
        DeclarationCache;

    uint32_t m_ID;
    ShaderChannelMask m_ChannelMask;
    VertexChannelsInfo m_Channels;
    DeclarationCache m_Cache;
    Mutex m_CreateMutex;
    bool m_UseRealDevice;
};

// The process-wide map from layouts to their shared formats. Called on the
// thread that records rendering; calls must not overlap.
class MeshVertexFormatManager
{
public:
    explicit MeshVertexFormatManager(MemLabelId label);
    ~MeshVertexFormatManager();

    // The format of the layout, made on first request. Never null.
    MeshVertexFormat* GetMeshVertexFormat(const VertexChannelsInfo& channels);
    size_t GetFormatCount() const { return m_Formats.size(); }

private:
    std::map<VertexChannelsInfo, MeshVertexFormat*> m_Formats;
    uint32_t m_LastID;
};

MeshVertexFormatManager& GetMeshVertexFormatManager();

// A fixed layout engine code draws with, declared as a static object and
// resolved at graphics start-up (in registration order).
class DefaultMeshVertexFormat
{
public:
    explicit DefaultMeshVertexFormat(ShaderChannelMask channels);
    MeshVertexFormat* GetVertexFormat() const { return m_Format; }
    ShaderChannelMask GetChannels() const { return m_Channels; }

private:
    friend void InitializeMeshVertexFormatManager();
    friend void CleanupMeshVertexFormatManager();
    ShaderChannelMask m_Channels;
    MeshVertexFormat* m_Format;
};

// Graphics start-up and clean-up: resolve, then forget, the default formats.
void InitializeMeshVertexFormatManager();
void CleanupMeshVertexFormatManager();

// The shader warm-up's layout: position, normal, colour, UV0, UV1, tangent
// (mask 159) in one stream. Null before graphics start.
MeshVertexFormat* GetShaderWarmupVertexFormat();

void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount,
                                    ShaderChannelMask shaderChannels, ShaderChannelMask meshChannels);
void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, const DrawBuffersRange& range,
                                    ShaderChannelMask shaderChannels, ShaderChannelMask meshChannels);
// The channels a batch must be given defaults for.
ShaderChannelMask CalculateDefaultChannelsToAdd(ShaderChannelMask shaderChannels, ShaderChannelMask meshChannels);
