#pragma once
// The GL enumerants of the engine's own enumerations. The fixed tables never
// change; TranslateGLES holds what depends on the device (its level and
// extensions) and is filled once per device by the wrapper (gGL).
// Engine values are passed as plain ints, indexed as the engine numbers them.

#include "Runtime/GfxDevice/opengles/ApiFunctionGLES.h"
#include "Runtime/Graphics/GraphicsFormat.h"

#include <cstdint>
#include "Runtime/Containers/vector_map.h"

struct GraphicsCapsGLES;

namespace gl
{
enum ObjectType
{
    kObjectBuffer = 0, kObjectShader, kObjectProgram, kObjectVertexArray, kObjectQuery, kObjectTransformFeedback,
    kObjectSampler, kObjectTexture, kObjectRenderbuffer, kObjectFramebuffer, kObjectTypeCount
};

enum FramebufferType { kFramebufferTypeColor = 0, kFramebufferTypeDepth, kFramebufferTypeStencil, kFramebufferTypeColorDepth };

// The dimension of a buffer texture; the engine's TextureDimension stops at 6.
constexpr int kTexDimBuffer = 7;

// One row of the format table. Compressed formats have only an internal format.
struct FormatDesc
{
    GLenum internalFormat;
    GLenum externalFormat;
    GLenum type;
    uint32_t flags;
};
// The texture may be allocated with immutable storage (glTexStorage).
constexpr uint32_t kFormatCanUseTexStorage = 1u << 0;

// Vertex-format flags, in the high word of GetVertexFormatDesc.
constexpr uint32_t kVertexFormatInteger = 1u << 0;
constexpr uint32_t kVertexFormatNormalized = 1u << 1;

constexpr int kBlendFactorCount = 11;
constexpr int kBlendOpCount = 36;
constexpr int kStencilOpCount = 8;
constexpr int kCompareFunctionCount = 9;
constexpr int kPrimitiveTypeCount = 6;
constexpr int kVertexFormatCount = 13;

// Fixed tables; an index outside a table gives 0.
GLenum BlendFactor(int factor);
GLenum BlendOperation(int op);
GLenum StencilOperation(int op);
GLenum CompareFunction(int function);
// Quads have no GL primitive: 0.
GLenum PrimitiveType(int type);
GLenum ShaderStageGL(int stage);
GLbitfield BlitMask(int framebufferType);
// 1 (leave the read buffer) has no entry and is never looked up.
GLenum ReadBuffer(int framebufferRead);
GLenum ColorAttachment(int index);
// Mirror-once (3) becomes mirrored repeat where mirror-clamp is missing.
GLenum WrapMode(int mode, bool hasMirrorOnce);
GLenum MagFilter(int filter);
GLenum MinFilter(int filter, bool hasMipmaps);
GLenum Swizzle(int swizzle);
GLenum SRGBDecode(int colorSpace);
GLenum DefaultTextureTarget(int dimension);

// The GraphicsFormat of a texture made outside the engine; 8 for any
// internal format the engine does not take back.
GraphicsFormat GetGraphicsFormatFromGL(GLenum internalFormat);
} // namespace gl

class TranslateGLES
{
public:
    // Once per device, after the capabilities are known.
    void Init(const GraphicsCapsGLES& caps, int level);

    const gl::FormatDesc& GetFormatDesc(GraphicsFormat format) const { return m_Formats[format]; }
    // GL type in the low word, kVertexFormat* flags in the high word.
    uint64_t GetVertexFormatDesc(int vertexFormat) const { return m_VertexFormats[vertexFormat]; }

    // Index 0 is the dimension's default target; higher indexes its additional ones.
    GLenum GetTextureTarget(int dimension, int index) const;
    int GetTextureTargetCount(int dimension) const;
    int GetTextureTargetDimension(GLenum target) const { return GetTextureTargetDimensionNoAssert(target); }
    // -1 for a target that is not a texture target of the device.
    int GetTextureTargetDimensionNoAssert(GLenum target) const;
    // -1 for a type that is not a sampler of a known dimension.
    int GetTextureSamplerDimension(GLenum samplerType) const;
    bool GetTextureSamplerIsMultisampled(GLenum samplerType) const { return samplerType == GL_SAMPLER_2D_MULTISAMPLE; }

    GLenum ObjectType(gl::ObjectType type) const { return m_ObjectTypes[type]; }
    GLenum FramebufferTarget(int target) const { return m_FramebufferTargets[target]; }

private:
    void InitFormat(const GraphicsCapsGLES& caps, int level);
    void InitSampler();
    void InitVertexFormat(int level);
    void InitObjectType(const GraphicsCapsGLES& caps);
    void InitFramebufferTarget(const GraphicsCapsGLES& caps);

    gl::FormatDesc m_Formats[kGraphicsFormatCount] = {};
    uint64_t m_VertexFormats[gl::kVertexFormatCount] = {};
    GLenum m_ObjectTypes[gl::kObjectTypeCount] = {};
    GLenum m_FramebufferTargets[2] = {};
    // Additional targets per dimension (none on this back end) and their map back.
    vector_map<GLenum, int> m_AdditionalTargetDimensions;
    vector_map<GLenum, int> m_SamplerDimensions;
};
