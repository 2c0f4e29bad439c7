#pragma once
// Names and handles the GL back end passes around.

#include <cstdint>

namespace gl
{
// A GL context of the application shell; kNoContext means none.
using ContextHandle = uintptr_t;
constexpr ContextHandle kNoContext = static_cast<ContextHandle>(0xDEADDEADDEADDEADull);

// Framebuffers and vertex arrays, which GL does not share between contexts,
// carry the context that owns them.
struct Handle
{
    uint32_t name = 0xFFFFFFFFu;
    ContextHandle context = kNoContext;
    bool operator==(const Handle& other) const { return name == other.name && context == other.context; }
};

// Name that binds nothing: another context's object is never bound by accident.
constexpr uint32_t kInvalidName = 0xFFFFFFFFu;

enum EnabledCap
{
    kBlend = 0, kCullFace, kDebugOutput, kDebugOutputSynchronous, kDepthTest, kDither, kFramebufferSRGB, kLineSmooth,
    kMultisample, kPolygonOffsetFill, kPolygonOffsetLine, kRasterizerDiscard, kSampleAlphaToCoverage, kScissorTest,
    kStencilTest, kTextureCubeMapSeamless, kProgramPointSize, kDepthClamp, kEnabledCapCount
};

enum BufferTarget
{
    kElementArrayBuffer = 0, kArrayBuffer, kCopyWriteBuffer, kCopyReadBuffer, kDispatchIndirectBuffer,
    kDrawIndirectBuffer, kUniformBuffer, kTransformFeedbackBuffer, kShaderStorageBuffer, kAtomicCounterBuffer,
    kBufferTargetCount
};
constexpr int kNonIndexedBufferTargetCount = 6;

enum FramebufferTarget { kDrawFramebuffer = 0, kReadFramebuffer = 1 };
enum SubmitMode { kSubmitFlush = 0, kSubmitFinish = 1 };
enum DriverQuery { kDriverQueryVendor = 0, kDriverQueryRenderer = 1, kDriverQueryVersion = 2 };
enum ShaderStage { kVertexShaderStage = 0, kHullShaderStage, kDomainShaderStage, kGeometryShaderStage, kFragmentShaderStage, kComputeShaderStage };

constexpr int kMaxTextureUnits = 32;
constexpr int kMaxUniformBufferBindings = 64;
constexpr int kMaxTransformFeedbackBufferBindings = 4;
constexpr int kMaxShaderStorageBufferBindings = 24;
constexpr int kMaxAtomicCounterBufferBindings = 8;
constexpr int kMaxVertexAttribs = 15;
} // namespace gl
