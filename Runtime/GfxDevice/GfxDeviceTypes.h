#pragma once
// Plain types shared by the graphics device, its back ends and its callers:
// handles, enumerations, buffers, draw ranges and render-target bindings.

#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <cstddef>
#include <cstdint>

// The device-side texture handle; 0 is none.
struct TextureID
{
    uint32_t m_ID;

    constexpr TextureID() : m_ID(0) {}
    constexpr explicit TextureID(uint32_t id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    bool operator==(const TextureID& o) const { return m_ID == o.m_ID; }
    bool operator!=(const TextureID& o) const { return m_ID != o.m_ID; }
};

// The device-side compute-buffer handle; 0 is none.
struct ComputeBufferID
{
    uint32_t m_ID;

    constexpr ComputeBufferID() : m_ID(0) {}
    constexpr explicit ComputeBufferID(uint32_t id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    bool operator==(const ComputeBufferID& o) const { return m_ID == o.m_ID; }
};

enum TextureFilterMode
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

// How a depth texture is sampled: compared with a reference, plainly, or
// left as the texture says.
enum ShadowSamplingMode
{
    kShadowSamplingCompareDepths = 0,
    kShadowSamplingNone = 1,
    kShadowSamplingRawDepth = 2,
};

// The sampler state of one device texture (SetTextureSamplingParams).
struct GfxTextureSamplingParams
{
    int32_t dimension;
    int32_t filter;
    int32_t wrapU;
    int32_t wrapV;
    int32_t wrapW;
    int32_t anisoLevel;
    float mipBias;
    bool hasMipMaps;
    int32_t colorSpace;
    int32_t shadowSamplingMode;
};
static_assert(sizeof(GfxTextureSamplingParams) == 40, "travels whole in the command stream");

template<class T>
struct RectT
{
    T x, y, width, height;

    constexpr RectT() : x(0), y(0), width(0), height(0) {}
    constexpr RectT(T inX, T inY, T inWidth, T inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}
    bool operator==(const RectT& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

enum GfxThreadingMode
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeNonThreadedClient = 1,
    kGfxThreadingModeThreaded = 2,
    kGfxThreadingModeSplitJobs = 3,
    kGfxThreadingModeDirectNoJobs = 4,
    kGfxThreadingModeNonThreadedClientJobs = 5,
    // Only ever requested: device creation resolves it.
    kGfxThreadingModeAutomatic = 6,
};

enum GfxDeviceRenderer
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

typedef uint32_t GfxCreateDeviceFlags;

// A constant buffer: its name id in the low half, its size in bytes in the high half.
typedef uint64_t CbKey;

enum GfxPrimitiveType
{
    kPrimitiveInvalid = -1,
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Primitives drawn from n indices (or vertices) of a topology, as the frame
// statistics count them (a quad is two triangles).
inline uint64_t PrimitiveCount(GfxPrimitiveType topology, uint64_t n)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return n / 3;
        case kPrimitiveTriangleStrip: return n >= 2 ? n - 2 : 0;
        case kPrimitiveQuads: return (n / 4) * 2;
        case kPrimitiveLines: return n / 2;
        case kPrimitiveLineStrip: return n >= 1 ? n - 1 : 0;
        case kPrimitivePoints: return n;
        default: return 0;
    }
}

enum GfxClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearDepthStencil = kGfxClearDepth | kGfxClearStencil,
    kGfxClearAll = kGfxClearColor | kGfxClearDepth | kGfxClearStencil,
};

enum GfxRTLoadAction
{
    kGfxRTLoadActionLoad = 0,
    kGfxRTLoadActionClear = 1,
    kGfxRTLoadActionDontCare = 2,
};

enum GfxRTStoreAction
{
    kGfxRTStoreActionStore = 0,
    kGfxRTStoreActionResolve = 1,
    kGfxRTStoreActionStoreAndResolve = 2,
    kGfxRTStoreActionDontCare = 3,
};

// Bit 0 vertex data, bit 1 index data; the back ends add bits of their own,
// so any OR of bits is a value of the type.
enum GfxBufferTarget : uint32_t
{
    kGfxBufferTargetVertex = 1,
    kGfxBufferTargetIndex = 2,
};

// 1 sizes buffers exactly; 2 lets several dynamic chunks share one buffer.
// Back ends read further values, so the type holds any 32-bit value.
enum GfxBufferMode : uint32_t
{
    kGfxBufferModeImmutable = 0,
    kGfxBufferModeDynamic = 1,
    kGfxBufferModeCircular = 2,
};

typedef uint32_t GfxUpdateBufferFlags;

enum GfxDefaultVertexBufferType
{
    kGfxDefaultVertexBufferBlackWhite = 0,
    kGfxDefaultVertexBufferRedBlueGreen = kGfxDefaultVertexBufferBlackWhite,
    kGfxDefaultVertexBufferNormalTangent = 1,
    kGfxDefaultVertexBufferCount = 2,
};

enum CullMode
{
    kCullUnknown = -1,
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};

enum GraphicsTier
{
    kGraphicsTier1 = 0,
    kGraphicsTier2 = 1,
    kGraphicsTier3 = 2,
};

// Shader channel bits: position 0, normal 1, colour 2, uv 3 to 6, tangent 7.
typedef uint32_t ShaderChannelMask;

enum ShaderType
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6,
};

struct GfxBufferDesc
{
    uint32_t size;
    GfxBufferTarget target;
    GfxBufferMode mode;
    uint32_t stride;
    // The id compute buffers are bound by (CreateComputeBufferID); 0 for others.
    ComputeBufferID computeID{};
    // 1 for the buffers of the engine's own meshes; kept last so that
    // positional initialisers stay valid.
    uint8_t internalMark = 0;
};

// A device buffer. The back end derives its own record; the device links
// every live buffer into its list.
struct GfxBuffer
{
    GfxBufferDesc desc;
    GfxBuffer* listPrev;
    GfxBuffer* listNext;

    GfxBuffer() : desc(), listPrev(nullptr), listNext(nullptr) {}
    virtual ~GfxBuffer() {}
    uint32_t GetBufferSize() const { return desc.size; }
    bool IsInList() const { return listNext != nullptr; }
};

struct VertexStreamSource
{
    GfxBuffer* buffer;
    uint32_t stride;
};

// One range of a draw.
struct DrawBuffersRange
{
    GfxPrimitiveType topology;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    uint32_t baseVertex;
    uint32_t firstVertex;
    uint32_t vertexCount;
    // 0 draws one instance.
    uint32_t instanceCount;
    uint32_t drawCallInfo;
};

class VertexDeclaration;

// Flags of a render surface record.
enum SurfaceCreateFlags
{
    kSurfaceCreateNone = 0,
    kSurfaceCreateMipmap = 0x2,
    kSurfaceCreateSRGB = 0x4,
    // A depth texture sampled with comparison.
    kSurfaceCreateShadowmap = 0x8,
    kSurfaceCreateKeepActions = 0x20,
    kSurfaceCreateNeverUsed = 0x40,
    kSurfaceCreateAutoGenMips = 0x80,
    kSurfaceCreateDynamicScale = 0x100,
    kSurfaceCreateMultiview = 0x200,
    // The VR device provides the eye texture.
    kSurfaceCreateVRDeviceTexture = 0x400,
    kSurfaceCreateNoDepthScale = 0x1000,
    kSurfaceCreateMemoryless = 0x2000,
    // A 2D surface stored as a multisampled texture.
    kSurfaceCreateMultisampledTexture = 0x4000,
    kSurfaceCreateFlippedRows = 0x8000,
};

// How a surface moved into fast (tile) memory is used, and how it moves
// there; 32-bit values the device passes on (no back end here has such memory).
enum SurfaceUsage : uint32_t
{
};
enum FastMemoryFlags : uint32_t
{
};

// The head of every back end's render-surface record.
struct RenderSurfaceBase
{
    TextureID textureID;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    uint32_t flags;
    TextureDimension dim;
    uint8_t loadAction;
    uint8_t storeAction;
    bool colorSurface;
    bool backBuffer;
};

// Follows dynamic resolution: has storage, asks to scale, and is colour or
// a depth surface that does not opt out.
inline bool IsScalableSurface(const RenderSurfaceBase& surface)
{
    return (surface.flags & kSurfaceCreateNeverUsed) == 0 && (surface.flags & kSurfaceCreateDynamicScale) != 0 &&
           (surface.colorSurface || (surface.flags & kSurfaceCreateNoDepthScale) == 0);
}

struct RenderSurfaceHandle
{
    RenderSurfaceBase* object;

    RenderSurfaceHandle() : object(nullptr) {}
    explicit RenderSurfaceHandle(RenderSurfaceBase* surface) : object(surface) {}
    bool IsValid() const { return object != nullptr; }
    void Reset() { object = nullptr; }
};

enum { kMaxSupportedRenderTargets = 8 };

// One binding of render targets.
struct GfxRenderTargetSetup
{
    RenderSurfaceBase* color[kMaxSupportedRenderTargets];
    RenderSurfaceBase* depth;
    uint32_t colorCount;
    int32_t mipLevel;
    int32_t cubemapFace;
    int32_t depthSlice;
    uint32_t flags;
    uint8_t colorLoadAction[kMaxSupportedRenderTargets];
    uint8_t colorStoreAction[kMaxSupportedRenderTargets];
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;

    GfxRenderTargetSetup()
        : color(), depth(nullptr), colorCount(0), mipLevel(0), cubemapFace(-1), depthSlice(0), flags(0),
          colorLoadAction(), colorStoreAction(), depthLoadAction(0), depthStoreAction(0)
    {
    }
};

// A texture binding as a prepared parameter stream carries it (16 bytes).
struct GfxTextureParam
{
    TextureID textureID;
    int32_t textureUnit;
    int32_t samplerUnit;
    // 1 when the texture is bound multisampled.
    uint8_t multisampled;
    // Zero, so that streams holding the record are the same byte for byte.
    uint8_t padding[3] = {};
};

// A sampler binding (8 bytes).
struct GfxSamplerParam
{
    int32_t samplerUnit;
    uint32_t samplerState;
};

static_assert(sizeof(GfxTextureParam) == 16 && sizeof(GfxSamplerParam) == 8, "stream layouts");

// A stencil description as the device interns it (12 bytes): compare
// functions and operations by the engine's numbering.
struct GfxStencilState
{
    uint8_t stencilEnable;
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t padding;
    uint8_t stencilFuncFront;
    uint8_t stencilPassOpFront;
    uint8_t stencilFailOpFront;
    uint8_t stencilZFailOpFront;
    uint8_t stencilFuncBack;
    uint8_t stencilPassOpBack;
    uint8_t stencilFailOpBack;
    uint8_t stencilZFailOpBack;
};
static_assert(sizeof(GfxStencilState) == 12, "stencil description layout");

// A blend description as the device interns it (68 bytes): per render
// target the write mask (8 red, 4 green, 2 blue, 1 alpha), the source and
// destination colour and alpha factors and the colour and alpha operations;
// without the separate flag every target uses record 0.
struct GfxBlendState
{
    struct RenderTarget
    {
        uint8_t writeMask;
        uint8_t srcBlend;
        uint8_t dstBlend;
        uint8_t srcBlendAlpha;
        uint8_t dstBlendAlpha;
        uint8_t blendOp;
        uint8_t blendOpAlpha;
        uint8_t padding;
    };
    RenderTarget renderTargets[kMaxSupportedRenderTargets];
    uint8_t separateMRTBlend;
    uint8_t alphaToMask;
    uint8_t padding[2];
};
static_assert(sizeof(GfxBlendState) == 68, "blend description layout");

struct GfxDepthState
{
    uint8_t depthWrite;
    uint8_t depthFunc;
};
static_assert(sizeof(GfxDepthState) == 2, "depth description layout");

struct GfxRasterState
{
    int32_t cullMode;
    int32_t depthBias;
    float slopeScaledDepthBias;
    uint8_t depthClip;
    uint8_t padding[3];
};
static_assert(sizeof(GfxRasterState) == 16, "raster description layout");

// The device's interned state objects begin with their description; equal
// descriptions give the same object for the device's life.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};
