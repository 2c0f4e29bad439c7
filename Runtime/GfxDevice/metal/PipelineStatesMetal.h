#pragma once
// Render-pipeline and depth-stencil states of the Metal device, cached under
// plain byte keys: a draw with a known key costs one hash lookup and makes no
// Metal object. The device owns one cache and calls it on its render thread.

#include "Runtime/Containers/hash_map.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/metal/MetalIORemapState.h"
#include "Platform/Metal/MTLTypes.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

class GpuProgramMetal;
struct RenderSurfaceMetal;
namespace mtl
{
class MTLDepthStencilState;
class MTLDevice;
class MTLRenderCommandEncoder;
class MTLRenderPipelineState;
} // namespace mtl

// A vertex declaration keeps the eight channel records it was made from.
class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelsInfo& info) : m_Info(info) {}
    const ChannelInfo& Channel(int channel) const { return m_Info.channels[channel]; }

private:
    VertexChannelsInfo m_Info;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& info) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

namespace metal
{
// The attachments of a render target (22 bytes, compared byte by byte).
struct RTFormatDesc
{
    uint16_t colorFormats[8];
    uint16_t depthFormat;
    uint16_t stencilFormat;
    uint8_t sampleCount;
    uint8_t colorCount;

    bool operator<(const RTFormatDesc& o) const { return memcmp(this, &o, sizeof(*this)) < 0; }
};
static_assert(sizeof(RTFormatDesc) == 22, "render-target format key layout");

// Bits of PipeKey::packed.
enum
{
    kPipeKeyDefaultAttributes = 1u << 0,
    kPipeKeyFirstSlotShift = 1,
    kPipeKeyChannelMaskShift = 6,
    kPipeKeyFormatIndexShift = 14,
};
// The stride byte of a stream the draw does not supply.
constexpr uint8_t kPipeKeyNoStream = 255;
// The slot after a vertex program's streams that holds (1, 1, 1, 1).
constexpr int kDefaultAttributeStream = 4;

// The formats of the active target. A first colour surface that renders into
// its resolved texture counts as single-sampled unless the device stores and
// resolves in one pass.
RTFormatDesc DescribeRenderTarget(const RenderSurfaceMetal* const* colors, int colorCount,
                                  const RenderSurfaceMetal* depth, bool storeAndResolve);

// One render-pipeline state. Hashed and compared as its 48 bytes, so every
// key starts zero-filled (MakePipeKey does it).
struct PipeKey
{
    GpuProgramMetal* vertexProgram;
    GpuProgramMetal* fragmentProgram;
    VertexDeclarationMetal* declaration;
    const DeviceBlendState* blendState;
    MetalIORemapState fragmentRemap;
    uint32_t packed;
    uint8_t strides[4];

    int FirstSlot() const { return (packed >> kPipeKeyFirstSlotShift) & 31; }
    uint32_t ChannelMask() const { return (packed >> kPipeKeyChannelMaskShift) & 0xFF; }
    int FormatIndex() const { return (packed >> kPipeKeyFormatIndexShift) & 0xFF; }
    bool NeedsDefaultAttributes() const { return (packed & kPipeKeyDefaultAttributes) != 0; }
    bool operator==(const PipeKey& o) const { return memcmp(this, &o, sizeof(*this)) == 0; }
};
static_assert(sizeof(PipeKey) == 48, "pipeline key layout");

struct PipeKeyHashFunctor
{
    size_t operator()(const PipeKey& key) const;
};

// What a prepared draw hands on: the key's first 44 bytes.
struct PipeKeyPrepareResult
{
    uint8_t key[44];
    bool success;
};

// Zero-filled to 24 bytes.
struct DepthStencilKey
{
    const DeviceDepthState* depthState;
    const DeviceStencilState* stencilState;
    uint8_t invertProjection;
    uint8_t hasDepth;
    uint8_t hasStencil;
    uint8_t padding[5];

    bool operator<(const DepthStencilKey& o) const { return memcmp(this, &o, sizeof(*this)) < 0; }
};
static_assert(sizeof(DepthStencilKey) == 24, "depth-stencil key layout");

// The key of a draw. strides: one per supplied stream (streamCount of them,
// at most four); firstSlot: the vertex program's buffer parameters plus its
// constant buffers. A channel of the mask that the declaration lacks sets
// the default-attribute bit. The topology never enters the key.
PipeKey MakePipeKey(GpuProgramMetal* vertexProgram, GpuProgramMetal* fragmentProgram,
                    VertexDeclarationMetal* declaration, const DeviceBlendState* blendState,
                    const MetalIORemapState& remap, const uint32_t* strides, int streamCount, uint32_t channelMask,
                    int formatIndex, int firstSlot);

// Engine values to Metal ones.
mtl::MTLCompareFunction CompareFunction(int engineFunction);
mtl::MTLStencilOperation StencilOperation(int engineOperation);
mtl::MTLBlendFactor BlendFactor(int engineFactor);
mtl::MTLBlendOperation BlendOperation(int engineOperation);
mtl::MTLPrimitiveType PrimitiveType(GfxPrimitiveType topology);
// Invalid (0) for a pair Metal has no format for.
mtl::MTLVertexFormat VertexFormat(int format, int dimension);

// The raster state a draw sends to the encoder.
struct RasterValues
{
    mtl::MTLCullMode cullMode;
    mtl::MTLWinding winding;
    float depthBias;
    float slopeScale;
    mtl::MTLDepthClipMode depthClip;
    mtl::MTLTriangleFillMode fillMode;
};
// forcedCullMode -1 takes the raster state's. Biases are negated sums of the
// state's and the global ones (Metal's depth runs the other way).
RasterValues ComputeRasterValues(const GfxRasterState& raster, int forcedCullMode, bool backfaceMode,
                                 bool userBackface, bool invertProjection, float globalDepthBias,
                                 float globalSlopeBias, bool wireframe);
// The depth clip mode only when the encoder answers "setDepthClipMode:".
void ApplyRasterValues(mtl::MTLRenderCommandEncoder* encoder, const RasterValues& values);

class PipelineStateCache
{
public:
    // The device the states are made on; the cache keeps a reference.
    explicit PipelineStateCache(mtl::MTLDevice* device);
    ~PipelineStateCache();
    PipelineStateCache(const PipelineStateCache&) = delete;
    PipelineStateCache& operator=(const PipelineStateCache&) = delete;

    // The index of a render target's formats, added when new. The key keeps
    // eight bits of it, so from the 257th set on draws are skipped (logged
    // once) rather than drawn with another target's pipeline.
    int FormatIndex(const RTFormatDesc& desc);
    static bool IsDrawableFormatIndex(int index) { return index >= 0 && index < 256; }
    const RTFormatDesc& Formats(int index) const { return *m_FormatList[index]; }
    size_t FormatCount() const { return m_FormatList.size(); }

    // The state for the key, made on first request; null for a missing
    // program or a failed creation (logged once, cached, never retried).
    // attributeOfChannel: the vertex function's attribute index per channel
    // (-1: not read). The cache holds the reference.
    mtl::MTLRenderPipelineState* GetPipeline(const PipeKey& key, const int8_t attributeOfChannel[kShaderChannelCount]);
    // swapFaces: the device swaps front and back stencil faces under an
    // inverted projection. Kept for the life of the cache.
    mtl::MTLDepthStencilState* GetDepthStencil(const DepthStencilKey& key, bool swapFaces);

    // Drops (and releases) every pipeline that uses the program.
    void RemoveProgram(const GpuProgramMetal* program);
    size_t PipelineCount() const { return m_Pipelines.size(); }
    size_t DepthStencilCount() const { return m_DepthStencils.size(); }

private:
    mtl::MTLRenderPipelineState* CreatePipeline(const PipeKey& key, const int8_t* attributeOfChannel);

    mtl::MTLDevice* m_Device;
    core::hash_map<PipeKey, mtl::MTLRenderPipelineState*, PipeKeyHashFunctor> m_Pipelines;
    std::map<DepthStencilKey, mtl::MTLDepthStencilState*> m_DepthStencils;
    std::map<RTFormatDesc, int> m_Formats;
    std::vector<const RTFormatDesc*> m_FormatList;
};
} // namespace metal
