/*
 * Translates engine render state into Metal values and caches the pipeline and depth-stencil
 * objects built from it. For a draw, DescribeRenderTarget and FormatIndex reduce the render
 * targets to a small number, MakePipeKey packs that with programs, vertex layout and blend state,
 * and GetPipeline finds or creates the pipeline for the key. Raster state isn't part of a
 * pipeline: ComputeRasterValues works it out and ApplyRasterValues sets it on the encoder. The
 * cache owns one reference to the device and to each object it made, and hands out pointers
 * without retaining them for the caller.
 */
#include "Runtime/GfxDevice/metal/PipelineStatesMetal.h"

#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLDepthStencil.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLRenderPipeline.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Platform/Metal/MTLTexture.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/metal/TextureFormatsMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CityHash.h"

#include <cstdio>

using namespace mtl;

// Creation and destruction must use the same memory label, so change the two methods together.
VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelsInfo& info)
{
    return VORLA_NEW(VertexDeclarationMetal, kMemGfxDevice)(info);
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    VORLA_DELETE(declaration, kMemGfxDevice);
}

namespace metal
{
size_t PipeKeyHashFunctor::operator()(const PipeKey& key) const
{
    // Hashes the raw bytes of the key, padding included. Keys must therefore be zeroed before they
    // are filled, as MakePipeKey does, or equal keys could hash differently. Only the low 32 bits
    // of the hash are kept.
    return size_t(uint32_t(CityHash64(&key, sizeof(key))));
}

// Describes the attachments as a pipeline sees them: formats, colour count and sample count.
// Unused colour slots stay zero, so two target sets with the same attachments give equal
// descriptions. A count outside 0 to 8 is clamped.
RTFormatDesc DescribeRenderTarget(const RenderSurfaceMetal* const* colors, int colorCount,
                                  const RenderSurfaceMetal* depth, bool storeAndResolve)
{
    RTFormatDesc desc;
    memset(&desc, 0, sizeof(desc));
    colorCount = colorCount < 0 ? 0 : colorCount > 8 ? 8 : colorCount;
    desc.colorCount = uint8_t(colorCount);
    for (int i = 0; i < colorCount; ++i)
        desc.colorFormats[i] = uint16_t(PixelFormat(colors[i]));
    desc.sampleCount = 1;
    const RenderSurfaceMetal* first = colorCount > 0 ? colors[0] : nullptr;
    // A placeholder colour surface has no texture: the pass has the depth
    // attachment alone, and the pipeline must take its count.
    const RenderSurfaceMetal* counted = first && first->texture && !IsDummySurface(first) ? first : nullptr;
    // Depth decides the sample count only when the first colour surface can't; with neither
    // usable, the count stays 1.
    if (!counted && depth && depth->texture && !IsDummySurface(depth))
        counted = depth;
    if (counted)
    {
        // A surface drawn through its resolved buffer counts as single-sampled unless the pass
        // stores and resolves. A 4-sample texture with kUseResolvedBuffer gives 1, and gives 4
        // when storeAndResolve is set.
        const bool intoResolved = (counted->renderSurfaceFlags & kUseResolvedBuffer) != 0 && !storeAndResolve;
        desc.sampleCount = intoResolved ? 1 : uint8_t(counted->texture->sampleCount());
    }
    desc.depthFormat = uint16_t(PixelFormat(depth));
    desc.stencilFormat = uint16_t(StencilPixelFormat(depth));
    return desc;
}

// Builds the lookup key for a draw. It holds bare pointers to the programs, the declaration and
// the blend state, so it identifies them by address and keeps none of them alive.
PipeKey MakePipeKey(GpuProgramMetal* vertexProgram, GpuProgramMetal* fragmentProgram,
                    VertexDeclarationMetal* declaration, const DeviceBlendState* blendState,
                    const MetalIORemapState& remap, const uint32_t* strides, int streamCount, uint32_t channelMask,
                    int formatIndex, int firstSlot)
{
    PipeKey key;
    // Clears the padding too, which the hash over the key's bytes depends on.
    memset(static_cast<void*>(&key), 0, sizeof(key));
    key.vertexProgram = vertexProgram;
    key.fragmentProgram = fragmentProgram;
    key.declaration = declaration;
    key.blendState = blendState;
    key.fragmentRemap = remap;
    // Streams the draw doesn't supply get a marker rather than 0, because a stride of 0 has its
    // own meaning: the same data for every vertex.
    for (int s = 0; s < 4; ++s)
        key.strides[s] = s < streamCount ? uint8_t(strides[s]) : kPipeKeyNoStream;
    channelMask &= 0xFF;
    // Becomes true when the vertex program reads a channel that the declaration lacks. The flag in
    // the packed word then tells that the pipeline reads the default attribute stream, which needs
    // a buffer bound; CreatePipeline makes the same choice per channel.
    bool missing = false;
    for (int c = 0; c < kShaderChannelCount && !missing; ++c)
        missing = (channelMask & (1u << c)) != 0 && (!declaration || declaration->Channel(c).dimension == 0);
    // Only 5 bits of the first slot and 8 bits of the format index are kept. Format index 256
    // would read back as 0, so a key must not be built from an index above 255.
    key.packed = (missing ? uint32_t(kPipeKeyDefaultAttributes) : 0u) | (uint32_t(firstSlot & 31) << kPipeKeyFirstSlotShift) |
                 (channelMask << kPipeKeyChannelMaskShift) | (uint32_t(formatIndex & 0xFF) << kPipeKeyFormatIndexShift);
    return key;
}

// Index 0, the engine's disabled test, maps to Always, as does anything outside the table.
MTLCompareFunction CompareFunction(int engineFunction)
{
    static const MTLCompareFunction table[] = {
        MTLCompareFunctionAlways, MTLCompareFunctionNever,   MTLCompareFunctionLess,
        MTLCompareFunctionEqual,  MTLCompareFunctionLessEqual, MTLCompareFunctionGreater,
        MTLCompareFunctionNotEqual, MTLCompareFunctionGreaterEqual, MTLCompareFunctionAlways};
    return engineFunction >= 0 && engineFunction < 9 ? table[engineFunction] : MTLCompareFunctionAlways;
}

MTLStencilOperation StencilOperation(int engineOperation)
{
    // The cast relies on the engine numbering its eight stencil operations as Metal does; a change
    // to either order needs a table here.
    return engineOperation >= 0 && engineOperation < 8 ? MTLStencilOperation(engineOperation) : MTLStencilOperationKeep;
}

// The engine's order differs from Metal's, hence the table: engine factor 2 is the destination
// colour. Unknown factors become One.
MTLBlendFactor BlendFactor(int engineFactor)
{
    static const MTLBlendFactor table[] = {
        MTLBlendFactorZero,
        MTLBlendFactorOne,
        MTLBlendFactorDestinationColor,
        MTLBlendFactorSourceColor,
        MTLBlendFactorOneMinusDestinationColor,
        MTLBlendFactorSourceAlpha,
        MTLBlendFactorOneMinusSourceColor,
        MTLBlendFactorDestinationAlpha,
        MTLBlendFactorOneMinusDestinationAlpha,
        MTLBlendFactorSourceAlphaSaturated,
        MTLBlendFactorOneMinusSourceAlpha};
    return engineFactor >= 0 && engineFactor < 11 ? table[engineFactor] : MTLBlendFactorOne;
}

MTLBlendOperation BlendOperation(int engineOperation)
{
    // Logical and advanced operations have no Metal counterpart.
    return engineOperation >= 0 && engineOperation <= 4 ? MTLBlendOperation(engineOperation) : MTLBlendOperationAdd;
}

// Any topology without a case of its own is drawn as a triangle list.
MTLPrimitiveType PrimitiveType(GfxPrimitiveType topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip: return MTLPrimitiveTypeTriangleStrip;
    case kPrimitiveLines: return MTLPrimitiveTypeLine;
    case kPrimitiveLineStrip: return MTLPrimitiveTypeLineStrip;
    case kPrimitivePoints: return MTLPrimitiveTypePoint;
    default: return MTLPrimitiveTypeTriangle;
    }
}

// Rows are engine formats, columns the dimension less one: format 2 with dimension 4 reads
// table[2][3], four normalised unsigned bytes. Rows 2 and 3 are the same on purpose of the lookup,
// as two engine formats share one Metal format. One-component entries exist only for 32-bit types;
// the others give Invalid.
MTLVertexFormat VertexFormat(int format, int dimension)
{
    static const MTLVertexFormat table[13][4] = {
        {MTLVertexFormatFloat, MTLVertexFormatFloat2, MTLVertexFormatFloat3, MTLVertexFormatFloat4},
        {MTLVertexFormatInvalid, MTLVertexFormatHalf2, MTLVertexFormatHalf3, MTLVertexFormatHalf4},
        {MTLVertexFormatInvalid, MTLVertexFormatUChar2Normalized, MTLVertexFormatUChar3Normalized,
         MTLVertexFormatUChar4Normalized},
        {MTLVertexFormatInvalid, MTLVertexFormatUChar2Normalized, MTLVertexFormatUChar3Normalized,
         MTLVertexFormatUChar4Normalized},
        {MTLVertexFormatInvalid, MTLVertexFormatChar2Normalized, MTLVertexFormatChar3Normalized,
         MTLVertexFormatChar4Normalized},
        {MTLVertexFormatInvalid, MTLVertexFormatUShort2Normalized, MTLVertexFormatUShort3Normalized,
         MTLVertexFormatUShort4Normalized},
        {MTLVertexFormatInvalid, MTLVertexFormatShort2Normalized, MTLVertexFormatShort3Normalized,
         MTLVertexFormatShort4Normalized},
        {MTLVertexFormatInvalid, MTLVertexFormatUChar2, MTLVertexFormatUChar3, MTLVertexFormatUChar4},
        {MTLVertexFormatInvalid, MTLVertexFormatChar2, MTLVertexFormatChar3, MTLVertexFormatChar4},
        {MTLVertexFormatInvalid, MTLVertexFormatUShort2, MTLVertexFormatUShort3, MTLVertexFormatUShort4},
        {MTLVertexFormatInvalid, MTLVertexFormatShort2, MTLVertexFormatShort3, MTLVertexFormatShort4},
        {MTLVertexFormatUInt, MTLVertexFormatUInt2, MTLVertexFormatUInt3, MTLVertexFormatUInt4},
        {MTLVertexFormatInt, MTLVertexFormatInt2, MTLVertexFormatInt3, MTLVertexFormatInt4}};
    if (format < 0 || format > 12 || dimension < 1 || dimension > 4)
        return MTLVertexFormatInvalid;
    return table[format][dimension - 1];
}

// Computes the encoder's raster settings without touching the encoder. A forcedCullMode of -1
// means the raster state's own mode applies; any other value replaces it.
RasterValues ComputeRasterValues(const GfxRasterState& raster, int forcedCullMode, bool backfaceMode,
                                 bool userBackface, bool invertProjection, float globalDepthBias,
                                 float globalSlopeBias, bool wireframe)
{
    RasterValues values;
    const int cull = forcedCullMode == -1 ? raster.cullMode : forcedCullMode;
    // The culled side flips when exactly one of the two backface flags is set. Cull mode 2 culls
    // back faces when both flags agree and front faces when they differ; a mode other than 1 or 2
    // culls nothing.
    const bool same = backfaceMode == userBackface;
    values.cullMode = cull == 1   ? (same ? MTLCullModeFront : MTLCullModeBack)
                      : cull == 2 ? (same ? MTLCullModeBack : MTLCullModeFront)
                                  : MTLCullModeNone;
    values.winding = invertProjection ? MTLWindingCounterClockwise : MTLWindingClockwise;
    // State and global bias add up and then change sign: a state bias of 1 with a global bias of
    // 0.5 gives -1.5.
    values.depthBias = -(float(raster.depthBias) + globalDepthBias);
    values.slopeScale = -(raster.slopeScaledDepthBias + globalSlopeBias);
    values.depthClip = raster.depthClip ? MTLDepthClipModeClip : MTLDepthClipModeClamp;
    values.fillMode = wireframe ? MTLTriangleFillModeLines : MTLTriangleFillModeFill;
    return values;
}

// Sets all the values each time, so nothing from an earlier draw on the encoder remains. The bias
// clamp of 0 sets no limit.
void ApplyRasterValues(MTLRenderCommandEncoder* encoder, const RasterValues& values)
{
    encoder->setCullMode(values.cullMode);
    encoder->setFrontFacingWinding(values.winding);
    encoder->setDepthBias(values.depthBias, values.slopeScale, 0.0f);
    // Not every encoder implements this method, and sending an unknown selector would raise an
    // exception.
    if (encoder->respondsToSelector("setDepthClipMode:"))
        encoder->setDepthClipMode(values.depthClip);
    encoder->setTriangleFillMode(values.fillMode);
}

PipelineStateCache::PipelineStateCache(MTLDevice* device) : m_Device(device)
{
    // Balanced by the release in the destructor, which lets go of the device after the states made
    // from it.
    Retain(m_Device);
}

PipelineStateCache::~PipelineStateCache()
{
    for (auto& entry : m_Pipelines)
        Release(entry.second);
    for (auto& entry : m_DepthStencils)
        Release(entry.second);
    Release(m_Device);
}

// Numbers each distinct description in order of first use. The numbers are never reused or
// changed, since they are stored inside pipeline keys.
int PipelineStateCache::FormatIndex(const RTFormatDesc& desc)
{
    auto found = m_Formats.find(desc);
    if (found != m_Formats.end())
        return found->second;
    const int index = int(m_FormatList.size());
    // Tests for equality so that the message appears once, when the first index that doesn't fit
    // the key's 8 bits is given out.
    if (index == 256)
        printf_console("Metal: more than 256 render-target format sets; draws into the later ones are skipped\n");
    auto inserted = m_Formats.emplace(desc, index).first;
    // The list points at the key stored in the map, so the map must be of a kind that keeps its
    // elements in place, and entries must not be erased from it.
    m_FormatList.push_back(&inserted->first);
    return index;
}

// Returns the cached pipeline or creates it. attributeOfChannel is read only on a miss and isn't
// part of the key, so it must follow from what the key holds, such as the vertex program.
MTLRenderPipelineState* PipelineStateCache::GetPipeline(const PipeKey& key,
                                                         const int8_t attributeOfChannel[kShaderChannelCount])
{
    auto found = m_Pipelines.find(key);
    if (found != m_Pipelines.end())
        return found->second;
    if (!key.vertexProgram || !key.fragmentProgram)
        return nullptr;
    MTLRenderPipelineState* state = CreatePipeline(key, attributeOfChannel);
    // A failed creation is stored as null as well, so later draws with the key are refused at once
    // instead of compiling and logging again.
    m_Pipelines.insert(std::make_pair(key, state));
    return state;
}

static bool IsDefaultBlend(const GfxBlendState::RenderTarget& rt)
{
    // Engine factors 1 One, 0 Zero; operation 0 Add.
    return rt.writeMask == 15 && rt.srcBlend == 1 && rt.dstBlend == 0 && rt.srcBlendAlpha == 1 &&
           rt.dstBlendAlpha == 0 && rt.blendOp == 0 && rt.blendOpAlpha == 0;
}

// The name the shader gave the program; its entry point's until it has one.
static const char* ProgramName(const GpuProgramMetal& program)
{
    return !program.GetProgramName().empty() ? program.GetProgramName().c_str() : program.GetEntryName().c_str();
}

// Builds a pipeline from the key alone, plus the channel mapping. Returns an owned object, or null
// after logging the error.
MTLRenderPipelineState* PipelineStateCache::CreatePipeline(const PipeKey& key, const int8_t* attributeOfChannel)
{
    const int formatIndex = key.FormatIndex();
    RTFormatDesc formats = {};
    // An index beyond the list leaves the description zeroed: no colour attachments, invalid
    // formats, and a sample count that is raised to 1 below.
    if (formatIndex < int(m_FormatList.size()))
        formats = *m_FormatList[formatIndex];

    MTLRenderPipelineDescriptor* descriptor = MTLRenderPipelineDescriptor::New();
    descriptor->setDepthAttachmentPixelFormat(MTLPixelFormat(formats.depthFormat));
    descriptor->setStencilAttachmentPixelFormat(MTLPixelFormat(formats.stencilFormat));
    descriptor->setSampleCount(formats.sampleCount ? formats.sampleCount : 1);
    // Alpha to coverage takes effect only with at least two samples.
    descriptor->setAlphaToCoverageEnabled(formats.sampleCount >= 2 && key.blendState &&
                                          key.blendState->sourceState.alphaToMask);

    for (int i = 0; i < formats.colorCount && i < 8; ++i)
    {
        MTLRenderPipelineColorAttachmentDescriptor* color = MTLRenderPipelineColorAttachmentDescriptor::New();
        const MTLPixelFormat format = MTLPixelFormat(formats.colorFormats[i]);
        color->setPixelFormat(format);
        if (format != MTLPixelFormatInvalid && key.blendState)
        {
            const GfxBlendState& blend = key.blendState->sourceState;
            // Without separate blending, target 0's settings apply to each attachment.
            const GfxBlendState::RenderTarget& rt = blend.renderTargets[blend.separateMRTBlend ? i : 0];
            if (!IsDefaultBlend(rt))
            {
                if (SupportsBlending(format))
                {
                    color->setBlendingEnabled(true);
                    color->setRgbBlendOperation(BlendOperation(rt.blendOp));
                    color->setAlphaBlendOperation(BlendOperation(rt.blendOpAlpha));
                    color->setSourceRGBBlendFactor(BlendFactor(rt.srcBlend));
                    color->setDestinationRGBBlendFactor(BlendFactor(rt.dstBlend));
                    color->setSourceAlphaBlendFactor(BlendFactor(rt.srcBlendAlpha));
                    color->setDestinationAlphaBlendFactor(BlendFactor(rt.dstBlendAlpha));
                    // Engine and Metal masks share their bits.
                    color->setWriteMask(rt.writeMask);
                }
                else
                    printf_console("Metal: Blending not supported for format %d\n", int(format));
            }
        }
        descriptor->colorAttachments()->setObjectAtIndexedSubscript(color, i);
        color->release();
    }

    // The vertex function takes the identity remap, since remapping concerns only fragment inputs
    // and outputs.
    MTLFunction* vertexFunction = key.vertexProgram->GetShader(MetalIORemapState());
    MTLFunction* fragmentFunction = key.fragmentProgram->GetShader(key.fragmentRemap);
    descriptor->setVertexFunction(vertexFunction);
    descriptor->setFragmentFunction(fragmentFunction);
    if (const char* name = ProgramName(*key.fragmentProgram); *name != '\0')
        descriptor->setLabel(name);

    // Streams sit after the vertex program's own buffers; a channel the
    // declaration lacks reads the constant (1, 1, 1, 1) of stream 4.
    const int firstSlot = key.FirstSlot();
    // Format 0 with dimension 4 is Float4, the 16 bytes that the default stream's layout uses as
    // its stride below.
    const ChannelInfo defaultChannel = {uint8_t(kDefaultAttributeStream), 0, 0, 4};
    MTLVertexDescriptor* vertexDescriptor = MTLVertexDescriptor::New();
    bool streamUsed[kDefaultAttributeStream + 1] = {};
    const uint32_t mask = key.ChannelMask();
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(mask & (1u << c)))
            continue;
        // No declaration at all and a channel of dimension 0 both end up at the default stream, in
        // step with the missing test in MakePipeKey.
        ChannelInfo channel = key.declaration ? key.declaration->Channel(c) : defaultChannel;
        if (channel.dimension == 0)
            channel = defaultChannel;
        // Without a mapping the channel number is the attribute number. A negative entry means the
        // program has no attribute for the channel, which is then skipped.
        const int attribute = attributeOfChannel ? attributeOfChannel[c] : c;
        if (attribute < 0 || attribute >= kMaxVertexAttributes || channel.stream > kDefaultAttributeStream)
            continue;
        MTLVertexAttributeDescriptor* a = vertexDescriptor->attributes()->objectAtIndexedSubscript(attribute);
        a->setFormat(VertexFormat(channel.format, channel.dimension));
        a->setOffset(channel.offset);
        // With a first slot of 3, stream 1 is read from buffer 4 and the default stream from
        // buffer 7. The draw must bind its vertex buffers by the same rule.
        a->setBufferIndex(uint64_t(firstSlot + channel.stream));
        streamUsed[channel.stream] = true;
    }
    for (int s = 0; s < 4; ++s)
    {
        // Only streams that some attribute reads get a layout, and only if their slot is within
        // the buffer table.
        if (key.strides[s] == kPipeKeyNoStream || !streamUsed[s] || firstSlot + s >= kMaxBufferSlots)
            continue;
        MTLVertexBufferLayoutDescriptor* layout = vertexDescriptor->layouts()->objectAtIndexedSubscript(firstSlot + s);
        // A stride of 0 repeats one element for all vertices. Metal expresses that as a constant
        // step function, which requires a step rate of 0 and still needs a real stride, here 16
        // bytes.
        const bool constant = key.strides[s] == 0;
        layout->setStride(constant ? 16 : key.strides[s]);
        layout->setStepFunction(constant ? MTLVertexStepFunctionConstant : MTLVertexStepFunctionPerVertex);
        layout->setStepRate(constant ? 0 : 1);
    }
    if (streamUsed[kDefaultAttributeStream] && firstSlot + kDefaultAttributeStream < kMaxBufferSlots)
    {
        MTLVertexBufferLayoutDescriptor* layout =
            vertexDescriptor->layouts()->objectAtIndexedSubscript(firstSlot + kDefaultAttributeStream);
        layout->setStride(16);
        layout->setStepFunction(MTLVertexStepFunctionConstant);
        layout->setStepRate(0);
    }
    descriptor->setVertexDescriptor(vertexDescriptor);
    vertexDescriptor->release();

    MTLError* error = nullptr;
    MTLRenderPipelineState* state = m_Device->newRenderPipelineStateWithDescriptor(descriptor, &error);
    if (!state)
        printf_console("Metal: Error creating pipeline state (%s): %s\n%s", ProgramName(*key.vertexProgram),
                       error ? error->localizedDescription() : "", error ? error->localizedFailureReason() : "");
    descriptor->release();
    return state;
}

// Returns the state for the key, creating it on first use. swapFaces isn't part of the key, so a
// cached state keeps the face order of its first request.
MTLDepthStencilState* PipelineStateCache::GetDepthStencil(const DepthStencilKey& key, bool swapFaces)
{
    auto found = m_DepthStencils.find(key);
    if (found != m_DepthStencils.end())
        return found->second;

    MTLStencilDescriptor* front = nullptr;
    MTLStencilDescriptor* back = nullptr;
    if (key.stencilState && key.hasStencil)
    {
        const GfxStencilState& s = key.stencilState->sourceState;
        // The parameter order is function, pass, fail, depth fail; the last three are plain ints,
        // so a mix-up in a call would compile unnoticed.
        auto make = [&s](int function, int pass, int fail, int zfail) {
            MTLStencilDescriptor* d = MTLStencilDescriptor::New();
            d->setStencilCompareFunction(CompareFunction(function));
            d->setStencilFailureOperation(StencilOperation(fail));
            d->setDepthFailureOperation(StencilOperation(zfail));
            d->setDepthStencilPassOperation(StencilOperation(pass));
            d->setReadMask(s.readMask);
            d->setWriteMask(s.writeMask);
            return d;
        };
        // Function 0 means the test is off for that face: its descriptor stays null, which Metal
        // takes as no stencil test for it.
        if (s.stencilFuncFront != 0)
            front = make(s.stencilFuncFront, s.stencilPassOpFront, s.stencilFailOpFront, s.stencilZFailOpFront);
        if (s.stencilFuncBack != 0)
            back = make(s.stencilFuncBack, s.stencilPassOpBack, s.stencilFailOpBack, s.stencilZFailOpBack);
    }

    MTLDepthStencilDescriptor* descriptor = MTLDepthStencilDescriptor::New();
    const GfxDepthState* depth = key.depthState ? &key.depthState->sourceState : nullptr;
    // Without a depth state the test always passes and nothing is written. A missing depth
    // attachment turns off only the writes here.
    descriptor->setDepthCompareFunction(CompareFunction(depth ? depth->depthFunc : 0));
    descriptor->setDepthWriteEnabled(key.hasDepth && depth && depth->depthWrite);
    const bool swap = swapFaces && key.invertProjection;
    // An inverted projection reverses which side counts as front, so the two descriptors trade
    // places when the caller asks for it.
    descriptor->setFrontFaceStencil(swap ? back : front);
    descriptor->setBackFaceStencil(swap ? front : back);
    char label[32];
    // The number is the cache size before insertion, so the first state is #0.
    snprintf(label, sizeof(label), "DepthState_#%i", int(m_DepthStencils.size()));
    descriptor->setLabel(label);

    MTLDepthStencilState* state = m_Device->newDepthStencilStateWithDescriptor(descriptor);
    // The descriptor and the state made from it hold what they need, so the references from New
    // are given up here.
    Release(front);
    Release(back);
    descriptor->release();
    m_DepthStencils.emplace(key, state);
    return state;
}

// Must run before the program is freed. Keys compare programs by address, so a later program
// allocated at the same place would otherwise be given the old one's pipelines.
void PipelineStateCache::RemoveProgram(const GpuProgramMetal* program)
{
    for (auto it = m_Pipelines.begin(); it != m_Pipelines.end();)
    {
        if (it->first.vertexProgram == program || it->first.fragmentProgram == program)
        {
            Release(it->second);
            // erase returns the next element, which is why the loop header doesn't advance the
            // iterator.
            it = m_Pipelines.erase(it);
        }
        else
            ++it;
    }
}
} // namespace metal
