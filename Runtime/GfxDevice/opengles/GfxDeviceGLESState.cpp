// How the GL device's pipeline state, programs, matrices and textures reach
// GL, and its draw calls.

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/RenderStateGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/MatrixVectorUnit.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cmath>
#include <cstring>

namespace
{
// The built-in matrices of the per-instance slots, in slot order.
enum BuiltinMatrixSlot
{
    // The numbering is shared with two arrays: SetShadersThreadable uses one index for both
    // m_InstanceMatrices of the parameters and m_BuiltinMatrices of the device. Reordering these
    // values without reordering m_InstanceMatrices would upload matrices to the wrong uniforms.
    kSlotObjectToWorld = 0,
    kSlotWorldToObject,
    kSlotView,
    kSlotInverseView,
    kSlotProjection,
    kSlotViewProjection,
    kSlotCount
};

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The product is built in a local and returned by value, so a caller may assign it over one of
    // its own operands. Argument order matters: callers pass projection before view, and view
    // before world.
    Matrix4x4f out;
    MultiplyMatrices4x4_NEON(a.m_Data, b.m_Data, out.m_Data);
    return out;
}

// A colour surface that stores sRGB texels.
constexpr uint32_t kSurfaceFlagSRGB = 0x4;

// Null for a program of another back end or none.
GlslGpuProgramGLES* AsGlslProgram(GpuProgram* program)
{
    return dynamic_cast<GlslGpuProgramGLES*>(program);
}

// The geometry stage's input topology (GL enum) as the engine's primitive.
bool TopologyMatches(GLenum geometryInput, GfxPrimitiveType topology)
{
    // A strip counts as its list form, and quads count as triangles. Inputs not named here, such
    // as the adjacency types, reach the default and match any topology, so they raise no error.
    switch (geometryInput)
    {
        case GL_POINTS: return topology == kPrimitivePoints;
        case GL_LINES: return topology == kPrimitiveLines || topology == kPrimitiveLineStrip;
        case GL_TRIANGLES: return topology == kPrimitiveTriangles || topology == kPrimitiveTriangleStrip || topology == kPrimitiveQuads;
        default: return true;
    }
}
} // namespace

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    // The engine interface wants a non-const pointer, but the state is not meant to be edited
    // through it: SetBlendState takes it back as const. The depth, stencil and raster versions do
    // the same.
    return const_cast<DeviceBlendStateGLES*>(gles::CreateBlendState(m_State, state));
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return const_cast<DeviceDepthStateGLES*>(gles::CreateDepthState(m_State, state));
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return const_cast<DeviceStencilStateGLES*>(gles::CreateStencilState(m_State, state));
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return const_cast<DeviceRasterState*>(gles::CreateRasterState(m_State, state));
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    // Unchecked downcast: the state must come from CreateBlendState of this back end.
    const DeviceBlendStateGLES* blend = static_cast<const DeviceBlendStateGLES*>(state);
    // Null keeps whatever blend state is applied now. Otherwise target 0 decides: a dummy surface
    // there forces a colour mask of 0, and failing that a write mask of 0 there selects the shared
    // noColorBlendState.
    if (blend == nullptr)
        return;
    // A dummy colour target is never attached: nothing may be written to it.
    if (gles::IsDummySurface(GetFramebuffer().GetPendingSetup().color[0]))
        blend = gles::UpdateColorMask(m_State, blend, 0);
    else if (blend->sourceState.renderTargets[0].writeMask == 0)
        blend = m_State.noColorBlendState;
    gles::ApplyBlendState(m_State, blend, GetActiveRenderTargetCount());
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const DeviceDepthStateGLES* depth = static_cast<const DeviceDepthStateGLES*>(state);
    // The pending setup is asked, not the bound framebuffer, because a newly set target is not
    // prepared until BeforeDrawCall. With a dummy depth surface the requested state gives way to
    // the default one.
    if (gles::IsDummySurface(GetFramebuffer().GetPendingSetup().depth))
        depth = m_State.defaultDepthState;
    gles::ApplyDepthState(m_State, depth);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int reference)
{
    // The reference value is not part of the state object, so one stencil state can serve draws
    // with different references.
    gles::ApplyStencilState(m_State, static_cast<const DeviceStencilStateGLES*>(state), reference);
}

// Works in layers: the requested state, then the global depth bias, then a forced cull mode. The
// result is compared with the state applied last, and just the differing parts are sent to GL.
// Passing null runs the same layers again on the last request.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    DeviceStateGLES& device = m_State;
    // The derived states below are never fed back in: re-applying one would
    // add the global bias again and keep a forced cull mode once it is lifted.
    if (state == nullptr)
        state = m_RequestedRasterState != nullptr ? m_RequestedRasterState : device.rasterState;
    // Reached with null when there is neither an earlier request nor an applied state, so there is
    // nothing to apply again.
    if (state == nullptr)
        return;
    // Stored before the bias and cull changes, so this member holds the caller's state and not a
    // derived one.
    m_RequestedRasterState = state;
    if (m_GlobalDepthBiasUnits != 0.0f || m_GlobalDepthBiasFactor != 0.0f)
    {
        // A copy is edited because the source state stays the caller's request. With a depthBias
        // of 2 and global units of 0.75 the sum 2.75 becomes 2; with -1 and 0.5 the sum -0.5
        // becomes 0.
        GfxRasterState biased = state->sourceState;
        // An integer bias plus a fractional global one, truncated toward zero.
        biased.depthBias = static_cast<int32_t>(std::trunc(static_cast<float>(biased.depthBias) + m_GlobalDepthBiasUnits));
        biased.slopeScaledDepthBias = biased.slopeScaledDepthBias + m_GlobalDepthBiasFactor;
        state = gles::CreateRasterState(device, biased);
    }
    // kCullUnknown means that nothing is forced. This step starts from the state the bias step
    // left, so a forced cull mode and a global bias can hold together.
    if (m_ForceCullMode != kCullUnknown)
    {
        GfxRasterState forced = state->sourceState;
        forced.cullMode = m_ForceCullMode;
        state = gles::CreateRasterState(device, forced);
    }
    // The same pointer means the same state, and no GL call is made. Different pointers can still
    // agree in single fields, hence the comparisons field by field below. A null previous state
    // sends every part.
    const DeviceRasterState* previous = device.rasterState;
    if (state == previous)
        return;
    device.rasterState = state;
    const GfxRasterState& now = state->sourceState;
    if (previous == nullptr || previous->sourceState.cullMode != now.cullMode)
        m_Api.SetCullMode(now.cullMode);
    // GL's depth clamp is the opposite of depth clipping: with the clamp enabled, fragments beyond
    // the near and far planes are clamped and not clipped. A nonzero depthClip therefore disables
    // it. Devices without the feature skip the block.
    if (GetGraphicsCapsGLES().hasDepthClamp && (previous == nullptr || previous->sourceState.depthClip != now.depthClip))
    {
        if (now.depthClip != 0)
            m_Api.Disable(gl::kDepthClamp);
        else
            m_Api.Enable(gl::kDepthClamp);
    }
    if (previous == nullptr || previous->sourceState.depthBias != now.depthBias ||
        previous->sourceState.slopeScaledDepthBias != now.slopeScaledDepthBias)
    {
        // GL takes the slope factor first and the constant units second.
        m_Api.glPolygonOffset(now.slopeScaledDepthBias, static_cast<float>(now.depthBias));
        // The offset is switched on if either part is nonzero. A bias of 0 with a slope of 1.5
        // enables it; 0 and 0 turn it off.
        if (now.depthBias != 0 || now.slopeScaledDepthBias != 0.0f)
            m_Api.Enable(gl::kPolygonOffsetFill);
        else
            m_Api.Disable(gl::kPolygonOffsetFill);
    }
}

void GfxDeviceGLES::SetForceCullMode(CullMode mode)
{
    if (mode == m_ForceCullMode)
        return;
    // Must be stored before SetRasterState runs, which reads it. The null argument there reapplies
    // the last requested state, so going back to kCullUnknown restores the cull mode the caller
    // had asked for.
    m_ForceCullMode = mode;
    m_RenderStateDirty = true;
    SetRasterState(nullptr);
}

void GfxDeviceGLES::SetFrontFace()
{
    // Both flags equal: clockwise; one of them set: counter-clockwise.
    m_Api.glFrontFace(m_InvertBackface == m_UserBackfaceMode ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetBackfaceMode(bool backface)
{
    if (backface == m_InvertBackface)
        return;
    // The flag has to change before SetFrontFace, which derives the winding from both flags.
    // Setting this one while the user flag is also set brings the winding back to clockwise.
    m_InvertBackface = backface;
    SetFrontFace();
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (enable == m_UserBackfaceMode)
        return;
    m_UserBackfaceMode = enable;
    // Unlike SetBackfaceMode, a change of the user flag also marks the render state dirty.
    m_RenderStateDirty = true;
    SetFrontFace();
}

void GfxDeviceGLES::ApplySRGBWrite()
{
    // Three conditions must hold together: the device supports sRGB, the caller asked for it, and
    // the current target can take it. SetSRGBWrite and UpdateSRGBWriteForTarget each change one
    // input and then come here.
    const bool effective = GetGraphicsCaps().hasSRGBReadWrite && m_SRGBWriteRequested && !m_TargetNotSRGB;
    // GL is touched just when the combined value changes and the device has a switch for it.
    if (effective != m_SRGBWriteApplied && GetGraphicsCapsGLES().hasSRGBWriteControl)
    {
        if (effective)
            m_Api.Enable(gl::kFramebufferSRGB);
        else
            m_Api.Disable(gl::kFramebufferSRGB);
    }
    // Recorded even where there is no switch, so the member follows the computed value and not the
    // GL enable bit.
    m_SRGBWriteApplied = effective;
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    // The request is kept apart from the applied value. Moving to a target without sRGB and back
    // again restores encoding with no new call from the user.
    m_SRGBWriteRequested = enable;
    ApplySRGBWrite();
}

void GfxDeviceGLES::UpdateSRGBWriteForTarget(const GfxRenderTargetSetup& setup)
{
    // One sRGB colour surface is enough, and null entries are skipped. Flags of 0x5 contain the
    // 0x4 bit and count as sRGB; flags of 0x3 do not.
    bool anySRGB = false;
    for (uint32_t i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
        anySRGB |= setup.color[i] != nullptr && (setup.color[i]->flags & kSurfaceFlagSRGB) != 0;
    // A back buffer in slot 0 counts as able to take sRGB writes whatever its flags say. A setup
    // with no colour surfaces, such as depth alone, ends up as not sRGB and turns the encoding
    // off.
    const bool backBuffer = setup.colorCount > 0 && setup.color[0] != nullptr && setup.color[0]->backBuffer;
    m_TargetNotSRGB = !anySRGB && !backBuffer;
    ApplySRGBWrite();
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    // Reports the request and not the applied value, so it stays true while a target without sRGB
    // suppresses the encoding. It is false on devices that cannot switch sRGB writes.
    return m_SRGBWriteRequested && GetGraphicsCaps().hasSRGBReadWrite && GetGraphicsCapsGLES().hasSRGBWriteControl;
}

void GfxDeviceGLES::SetViewport(const RectT<int>& rect)
{
    // Stored in either case, so the requested rectangle is known even while side-by-side stereo
    // keeps it from the framebuffer.
    m_Viewport = rect;
    // Side-by-side stereo sets each eye's viewport itself.
    if (GetSinglePassStereoMode() != kSinglePassStereoSideBySide)
        GetFramebuffer().SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectT<int>& rect)
{
    // The enable is cached to avoid repeated GL calls, whereas the rectangle goes to the
    // framebuffer each time.
    if (!m_ScissorEnabled)
    {
        m_Api.Enable(gl::kScissorTest);
        m_ScissorEnabled = true;
    }
    m_Scissor = rect;
    GetFramebuffer().SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    // The stored rectangle is left as it was; only the test is switched off.
    if (!m_ScissorEnabled)
        return;
    m_Api.Disable(gl::kScissorTest);
    m_ScissorEnabled = false;
}

// Brings the device's cached values back in line after GL state may have changed behind them. The
// wrapper's reset comes before the members that describe its outcome, and before the front face is
// sent again.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    // Makes the next draw with an active program upload the world matrix and, if that program uses
    // it, the inverse.
    m_WorldMatrixChanged = true;
    gles::Invalidate(*m_Context, m_State);
    // GL is back at the default raster state, which is the current one now.
    m_RequestedRasterState = nullptr;
    // The wrapper's reset leaves the scissor test off.
    m_ScissorEnabled = false;
    // The two backface flags survive the reset, so the winding they call for is sent again. GL's
    // initial winding is counter-clockwise, while two cleared flags need clockwise.
    SetFrontFace();
    GetFramebuffer().InvalidateActiveFramebufferState();
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    // The upload is put off until BeforeDrawCall, so setting the matrix several times between
    // draws costs one upload.
    m_WorldMatrixChanged = true;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    // Called after the base class has stored the matrix, so the stereo code can work from the new
    // value. The projection setter keeps the same order.
    m_SinglePassStereoSupport.AfterSetViewMatrix();
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    m_SinglePassStereoSupport.AfterSetProjectionMatrix();
}

void GfxDeviceGLES::UpdateViewProjectionMatrix()
{
    // Projection comes first and view second; swapping them gives a different matrix.
    // BeforeDrawCall uploads this stored product and does not compute it again, so it must be
    // current before a draw.
    m_BuiltinParamValues.matrices[kShaderMatViewProj] =
        Multiply(m_BuiltinParamValues.matrices[kShaderMatProj], m_BuiltinParamValues.matrices[kShaderMatView]);
    m_BuiltinParamValues.isDirty = true;
    m_SinglePassStereoSupport.AfterUpdateViewProjectionMatrix();
}

void GfxDeviceGLES::SetViewportPlatform(const RectT<int>& rect)
{
    // Goes straight to the framebuffer and leaves m_Viewport alone, so the rectangle last given to
    // SetViewport is not lost. SetScissorRectPlatform treats m_Scissor the same way.
    GetFramebuffer().SetViewport(rect);
}

void GfxDeviceGLES::EnableScissorRectsPlatform()
{
    m_ScissorEnabled = true;
}

void GfxDeviceGLES::SetScissorRectPlatform(const RectT<int>& rect)
{
    GetFramebuffer().SetScissor(rect);
}

void GfxDeviceGLES::UpdateActiveConstantBuffersPlatform(MonoOrStereoscopicEye eye, bool secondEye)
{
    m_ConstantBuffers.UpdateBuffers(static_cast<int>(eye), secondEye);
}

void GfxDeviceGLES::InitStereoGlobalsBuffersPlatform(int index, int nameID, unsigned long size, const void* data)
{
    if (index < 0)
        return;
    // The key holds the size in the upper 32 bits and the name ID in the lower 32: size 1088 and
    // name 7 give 0x0000044000000007. The cast to uint32_t keeps a negative name ID from spreading
    // its sign into the size. UploadBuiltinMatrix looks blocks up by the same layout.
    const CbKey key = (static_cast<uint64_t>(size) << 32) | static_cast<uint32_t>(nameID);
    const int buffer = m_ConstantBuffers.UpdateCB(key, data, static_cast<uint32_t>(size));
    // Gaps are filled with -1, meaning no buffer. Storing at index 2 of an empty table makes three
    // entries: -1, -1 and the new buffer.
    if (static_cast<size_t>(index) >= m_StereoGlobalsBuffers.size())
        m_StereoGlobalsBuffers.resize_initialized(index + 1, -1);
    m_StereoGlobalsBuffers[index] = buffer;
}

void GfxDeviceGLES::SetStereoGlobalsBufferPlatform(int index, const void* data)
{
    // An index that is negative, past the table or still at -1 is ignored, as in the two setters
    // below. The copy length is fixed, so data must point to at least 1088 readable bytes.
    if (index >= 0 && static_cast<size_t>(index) < m_StereoGlobalsBuffers.size() && m_StereoGlobalsBuffers[index] >= 0)
        m_ConstantBuffers.SetCBConstant(m_StereoGlobalsBuffers[index], 0, data, 1088);
}

void GfxDeviceGLES::SetStereoConstantPlatform(int index, unsigned int offset, const Matrix4x4f& value)
{
    // Writes the 64 bytes of the matrix's sixteen floats at the given offset; the rest of the
    // buffer keeps its contents.
    if (index >= 0 && static_cast<size_t>(index) < m_StereoGlobalsBuffers.size() && m_StereoGlobalsBuffers[index] >= 0)
        m_ConstantBuffers.SetCBConstant(m_StereoGlobalsBuffers[index], offset, value.m_Data, 64);
}

void GfxDeviceGLES::SetStereoConstantPlatform(int index, unsigned int offset, const Vector4f& value)
{
    // The same as the matrix overload, but for 16 bytes, which is four floats.
    if (index >= 0 && static_cast<size_t>(index) < m_StereoGlobalsBuffers.size() && m_StereoGlobalsBuffers[index] >= 0)
        m_ConstantBuffers.SetCBConstant(m_StereoGlobalsBuffers[index], offset, &value, 16);
}

// The shader stage is unnamed because it plays no part: in GL the texture units are shared by the
// stages of a program.
void GfxDeviceGLES::SetTextures(ShaderType, int count, const GfxTextureParam* textures)
{
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureParam& param = textures[i];
        // A parameter with an unusable unit is skipped by itself, and the ones after it are still
        // bound.
        if (param.textureUnit < 0 || param.textureUnit >= DeviceStateGLES::kTextureUnitCount)
            continue;
        const GLESTexture* record = gles::QueryTexture(param.textureID);
        // An ID without a GL texture binds name 0, so the unit does not go on sampling the texture
        // of an earlier draw.
        if (record == nullptr)
        {
            gles::SetTexture(m_State, 0, GL_TEXTURE_2D, param.textureUnit, DeviceStateGLES::kInlineSamplerCount);
            continue;
        }
        // A shader may have written this texture, so a fetch barrier is noted against its last
        // write time. It is just queued here; BeforeDrawCall issues what is pending on devices
        // with random-write targets.
        m_Compute.AddPendingBarrier(record->writeTime, gles::kBarrierTextureFetch);
        gles::SetTexture(m_State, record->texture, record->target, param.textureUnit,
                         DeviceStateGLES::kInlineSamplerCount);
    }
}

void GfxDeviceGLES::SetTextureSamplingParams(TextureID id, const GfxTextureSamplingParams& params)
{
    // Dimensions outside this range are ignored before a GL target is derived from them.
    if (params.dimension < kTexDim2D || params.dimension > kTexDimCubeArray)
        return;
    const GLESTexture* record = gles::EnsureTexture(m_Api, id, gl::DefaultTextureTarget(params.dimension));
    if (record == nullptr)
        return;
    // GL texture parameters act on the bound texture, so it is bound to unit 0 first. Going
    // through gles::SetTexture keeps the cached bindings in m_State true; a direct bind would
    // leave them stale.
    gles::SetTexture(m_State, record->texture, record->target, 0, DeviceStateGLES::kInlineSamplerCount);
    m_Api.TextureSampler(record->texture, record->target, params, static_cast<TextureColorSpace>(params.colorSpace));
}

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                         const uint8_t* const* values)
{
    // The vertex entry stands for the whole linked GL program, so the other entries of the three
    // arrays are not read.
    GlslGpuProgramGLES* program = AsGlslProgram(programs[kShaderVertex]);
    const GpuProgramParameters* params = parameters[kShaderVertex];
    if (program != nullptr && params != nullptr)
    {
        m_ActiveProgram = program;
        m_ActiveParameters = params;
        // Clears the constant buffer binds left by the former program before the new one applies
        // its own.
        m_ConstantBuffers.ResetBinds();
        if (values[kShaderVertex] != nullptr)
        {
            // The values form one packed stream: uniforms, textures, buffers, samplers. Each
            // reader returns where the next section begins, so these steps cannot be reordered or
            // left out.
            const uint8_t* rest =
                program->ApplyGpuProgramGLES(m_ApplyCounter, *params, values[kShaderVertex], m_ConstantBuffers, true);
            rest = GpuProgram::ApplyTextureParameters(rest, *this, kShaderFragment);
            uint32_t word = 0;
            for (;;)
            {
                // The buffer section is stepped over without binding anything. An entry is two
                // 4-byte words, and a single end word closes the list, so two entries take 8 + 8 +
                // 4 = 20 bytes. memcpy is used because the stream need not be aligned for a
                // uint32_t.
                std::memcpy(&word, rest, 4);
                rest += 4;
                if (word == kBufferSectionEnd)
                    break;
                rest += 4;
            }
            GpuProgram::ApplySamplerParameters(rest, *this, kShaderFragment);
        }
        // Advances even when no values were supplied, so the count goes up with each program that
        // is set.
        ++m_ApplyCounter;
    }
    else
    {
        // If either the program or its parameters are missing, both are cleared, so the two
        // members are set or null together.
        m_ActiveProgram = nullptr;
        m_ActiveParameters = nullptr;
    }
    for (int i = 0; i < kSlotCount; ++i)
    {
        BuiltinMatrixEntry& entry = m_BuiltinMatrices[i];
        // The entry points into the parameters and copies nothing, so they must outlive it;
        // DestroyGpuProgram resets the entries for that reason. A negative index means the program
        // does not use this matrix.
        entry.slot = params != nullptr ? &params->m_InstanceMatrices[i] : nullptr;
        entry.present = entry.slot != nullptr && entry.slot->index >= 0;
    }
    // A new program has seen none of the built-in matrices yet.
    m_WorldMatrixChanged = true;
    // Bit 1 stands for the view matrix and bit 2 for the projection, so 3 has both sent, along
    // with their product.
    m_MatrixChangedBits |= 3;
}

void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertySheet& sheet)
{
    // There is nothing to override without an active program or with an empty sheet, and returning
    // here also leaves the apply counter alone.
    if (m_ActiveProgram == nullptr || m_ActiveParameters == nullptr || sheet.GetPropertyCount() == 0)
        return;
    // Empties the scratch array while keeping its memory, so repeated calls can reuse it.
    m_OverrideValues.clear_dealloc_none();
    m_ActiveParameters->PrepareOverridingValues(&sheet, m_OverrideValues);
    // Lays the sheet's overrides on the program that is already active. The last argument is false
    // here and true in SetShadersThreadable, and the constant buffer binds are not reset. After
    // the uniforms just the texture section is read.
    const uint8_t* rest =
        m_ActiveProgram->ApplyGpuProgramGLES(m_ApplyCounter, *m_ActiveParameters, m_OverrideValues.data(), m_ConstantBuffers, false);
    GpuProgram::ApplyTextureParameters(rest, *this, kShaderFragment);
    ++m_ApplyCounter;
}

bool GfxDeviceGLES::IsShaderActive(ShaderType type) const
{
    // The stages live in one linked program, so the answer comes from that program and not from a
    // slot per stage.
    if (m_ActiveProgram == nullptr)
        return false;
    switch (type)
    {
        case kShaderVertex: return m_ActiveProgram->HasStage(GlslGpuProgramGLES::kVertex);
        case kShaderFragment: return m_ActiveProgram->HasStage(GlslGpuProgramGLES::kFragment);
        case kShaderGeometry: return m_ActiveProgram->HasStage(GlslGpuProgramGLES::kGeometry);
        case kShaderHull: return m_ActiveProgram->HasStage(GlslGpuProgramGLES::kHull);
        case kShaderDomain: return m_ActiveProgram->HasStage(GlslGpuProgramGLES::kDomain);
        default: return false;
    }
}

void GfxDeviceGLES::DestroyGpuProgram(const GpuProgram* program)
{
    if (program == nullptr)
        return;
    // The active pointers and the matrix entries refer to this program or its parameters. They are
    // dropped before the delete; otherwise the next BeforeDrawCall would bind freed memory.
    if (program == m_ActiveProgram)
    {
        m_ActiveProgram = nullptr;
        m_ActiveParameters = nullptr;
        for (BuiltinMatrixEntry& entry : m_BuiltinMatrices)
            entry = BuiltinMatrixEntry{};
    }
    GpuProgram* owned = const_cast<GpuProgram*>(program);
    VORLA_DELETE(owned, kMemGfxDevice);
}

void GfxDeviceGLES::DestroySubProgram(Lumaq::SubProgram* subProgram)
{
    DeleteSubProgram(subProgram);
}

void GfxDeviceGLES::UploadBuiltinMatrix(int entry, const Matrix4x4f& matrix)
{
    const BuiltinMatrixEntry& cache = m_BuiltinMatrices[entry];
    // Programs that lack this matrix are filtered here, so callers can offer matrices without
    // asking first.
    if (!cache.present)
        return;
    // A matrix inside a uniform block has a byte offset, not a location: it
    // goes into the block's CPU copy, uploaded before the draw.
    if (cache.slot->bufferSize != 0)
    {
        // Finds the block by size and name: a bufferSize of 256 with name ID 5 gives
        // 0x0000010000000005. A negative result means there is no such block, and the matrix is
        // dropped.
        const int buffer = m_ConstantBuffers.FindCB((static_cast<uint64_t>(cache.slot->bufferSize) << 32) | cache.slot->bufferNameID);
        if (buffer >= 0)
            m_ConstantBuffers.SetCBConstant(buffer, static_cast<uint32_t>(cache.slot->index), matrix.m_Data, 64);
        return;
    }
    // A vectorized matrix is an array of four vec4 in the shader, so the same sixteen floats go up
    // as four vectors. The other form passes GL_FALSE because the data is already in the column
    // order GL expects.
    if (cache.slot->vectorized != 0)
        m_Api.glUniform4fv(cache.slot->index, 4, matrix.m_Data);
    else
        m_Api.glUniformMatrix4fv(cache.slot->index, 1, GL_FALSE, matrix.m_Data);
}

// Brings GL up to date for one draw: targets, program, changed matrices, then random-write
// resources and barriers. The draw methods call it right before drawing, since it relies on the
// state set up to that point.
void GfxDeviceGLES::BeforeDrawCall()
{
    GetFramebuffer().Prepare();
    // Computed on demand, and ahead of the program check, so the product is current even when no
    // program is active.
    if (m_WorldViewMatrixStale)
    {
        m_WorldViewMatrix = Multiply(m_BuiltinParamValues.matrices[kShaderMatView], m_WorldMatrix);
        m_WorldViewMatrixStale = false;
    }
    // Without an active program there is nothing to bind the values to.
    if (m_ActiveProgram == nullptr || m_ActiveParameters == nullptr)
        return;
    // Must come before the matrix uploads, because glUniform calls write to the program in use.
    m_ActiveProgram->Bind(m_ApplyCounter, *m_ActiveParameters, static_cast<int>(m_InstancingValue));
    if (m_WorldMatrixChanged)
    {
        UploadBuiltinMatrix(kSlotObjectToWorld, m_WorldMatrix);
        // The inverse is worked out just for programs that read it, which spares the cost for the
        // others.
        if (m_BuiltinMatrices[kSlotWorldToObject].present)
        {
            Matrix4x4f inverse;
            InvertMatrix4x4_General3D(m_WorldMatrix, inverse);
            UploadBuiltinMatrix(kSlotWorldToObject, inverse);
        }
    }
    const uint32_t bits = m_MatrixChangedBits;
    if (bits != 0)
    {
        // The inverse view has no bit of its own and travels with the view. With bits at 2, the
        // projection and the view-projection are sent while both view matrices are left out.
        if ((bits & 1) != 0)
        {
            UploadBuiltinMatrix(kSlotView, m_BuiltinParamValues.matrices[kShaderMatView]);
            UploadBuiltinMatrix(kSlotInverseView, m_BuiltinParamValues.matrices[kShaderMatInvView]);
        }
        if ((bits & 2) != 0)
            UploadBuiltinMatrix(kSlotProjection, m_BuiltinParamValues.matrices[kShaderMatProj]);
        // Depends on view and projection alike, so either bit leads here.
        UploadBuiltinMatrix(kSlotViewProjection, m_BuiltinParamValues.matrices[kShaderMatViewProj]);
        m_MatrixChangedBits = 0;
    }
    // The change flags are cleared after the uploads. The early return without a program leaves
    // them set, so the next draw that has one still gets the matrices.
    m_WorldMatrixChanged = false;
    m_SinglePassStereoSupport.BeforeDrawCallStereo();

    if (!GetGraphicsCaps().hasRandomWriteTarget)
        return;
    // The bound is the highest slot index and not a count, hence the inclusive comparison.
    for (int slot = 0; slot <= m_Compute.GetRandomWriteHighest(); ++slot)
    {
        // A texture takes the slot first; a buffer is considered just when the slot holds no valid
        // texture.
        const TextureID texture = m_Compute.GetRandomWriteTexture(slot);
        if (texture.IsValid())
        {
            m_Compute.SetImageTexture(texture, slot);
            continue;
        }
        const ComputeBufferID buffer = m_Compute.GetRandomWriteBuffer(slot);
        if (!buffer.IsValid())
            continue;
        // The buffer is bound if the active program declares a buffer parameter at this slot,
        // which also supplies the counter's two bind indices. Without a match the slot is skipped,
        // and the first match ends the search.
        for (const GpuProgramParameters::BufferParameter& param : m_ActiveParameters->m_BufferParams)
            if (param.bindIndex == slot)
            {
                m_Compute.SetComputeBuffer(buffer, slot, ComputeBufferCounter(param.bindIndex2, param.bindIndex3), false, true);
                break;
            }
    }
    // Comes last so that barriers queued while textures and random-write resources were being
    // bound are issued before the draw.
    m_Compute.DoMemoryBarriers();
}

void GfxDeviceGLES::AfterDrawCall()
{
    m_SinglePassStereoSupport.AfterDrawCallStereo();
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams,
                                int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                VertexDeclaration* declaration, ShaderChannelMask channels)
{
    if (declaration == nullptr)
        return;
    // The end of the furthest range, used to size the default vertex stream. Ranges starting at 0
    // with 100 vertices and at 80 with 40 give 120.
    size_t largest = 0;
    for (int i = 0; i < rangeCount; ++i)
        largest = std::max<size_t>(largest, ranges[i].vertexCount + ranges[i].firstVertex);
    // With base-vertex draws, one vertex setup at base 0 serves all the ranges. Otherwise
    // DrawBufferRanges does the setup itself, as it depends on each range's base vertex.
    if (GetGraphicsCapsGLES().hasDrawBaseVertex)
    {
        uint32_t stride = 0;
        GfxBuffer* defaults = GetDefaultVertexBuffer(kGfxDefaultVertexBufferBlackWhite, largest, stride);
        SetVertexStateGLES(channels, static_cast<const VertexDeclarationGLES&>(*declaration), streams, 0, streamCount, largest,
                           VertexStreamSource{ defaults, stride });
    }
    BeforeDrawCall();
    // The draw is handed to the stereo support and not issued here; DrawBufferRangesPlatform is
    // the way back to this device's draw loop.
    m_SinglePassStereoSupport.DrawBuffersStereo(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount,
                                                declaration, channels, largest);
    // The buffers this draw used are recorded once it has been issued: indices, constants, then
    // vertex streams. Buffers without a data buffer are passed over.
    if (indexBuffer != nullptr)
        if (DataBufferGLES* data = static_cast<BufferGLES*>(indexBuffer)->GetDataBuffer())
            data->RecordRender();
    m_ConstantBuffers.RecordRender();
    for (int i = 0; i < streamCount; ++i)
        if (streams[i].buffer != nullptr)
            if (DataBufferGLES* data = static_cast<BufferGLES*>(streams[i].buffer)->GetDataBuffer())
                data->RecordRender();
    AfterDrawCall();
}

void GfxDeviceGLES::CheckGeometryTopology(GfxPrimitiveType topology) const
{
    // Concerns programs with a geometry stage. A mismatch is logged, and the caller goes on to
    // draw.
    if (m_ActiveProgram != nullptr && m_ActiveProgram->HasStage(GlslGpuProgramGLES::kGeometry) &&
        !TopologyMatches(static_cast<GLenum>(m_ActiveProgram->GetGeometryInputType()), topology))
        ErrorString("The given primitive topology does not match with the topology expected by the geometry shader");
}

void GfxDeviceGLES::DrawBufferRangesPlatform(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams,
                                             int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                             VertexDeclaration* declaration, ShaderChannelMask channels,
                                             unsigned long largestVertexCount, bool stereoInstancing)
{
    DrawBufferRanges(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount, declaration, channels,
                     largestVertexCount, stereoInstancing);
}

void GfxDeviceGLES::DrawBufferRanges(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams,
                                     int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                     VertexDeclaration* declaration, ShaderChannelMask channels,
                                     unsigned long largestVertexCount, bool stereoInstancing)
{
    const bool baseVertexDraws = GetGraphicsCapsGLES().hasDrawBaseVertex;
    GfxDeviceStats::Draws& stats = m_Stats.m_Draws;
    uint32_t previousBaseVertex = 0;
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        uint32_t instances = range.instanceCount;
        // Stereo instancing draws each instance once per eye, so 3 becomes 6. A count of 0 means a
        // draw without instancing and becomes 2.
        if (stereoInstancing)
            instances = instances == 0 ? 2 : instances * 2;
        // Without base-vertex draws the offset has to go into the vertex pointers, so they are set
        // again whenever it changes. Bases 0, 0 and 400 cause a setup at ranges 0 and 2. The test
        // for r == 0 forces the first one, even for base 0.
        if (!baseVertexDraws && (r == 0 || range.baseVertex != previousBaseVertex))
        {
            uint32_t stride = 0;
            GfxBuffer* defaults = GetDefaultVertexBuffer(kGfxDefaultVertexBufferBlackWhite, largestVertexCount, stride);
            SetVertexStateGLES(channels, static_cast<const VertexDeclarationGLES&>(*declaration), streams, range.baseVertex,
                               streamCount, largestVertexCount, VertexStreamSource{ defaults, stride });
            previousBaseVertex = range.baseVertex;
        }
        CheckGeometryTopology(range.topology);
        const GLsizei drawInstances = static_cast<GLsizei>(instances == 0 ? 1 : instances);
        uint64_t counted = 0;
        if (indexBuffer != nullptr)
        {
            m_Api.BindElementArrayBuffer(static_cast<BufferGLES*>(indexBuffer)->GetGLName());
            // The start is a byte offset into the bound element buffer, passed as a pointer as GL
            // requires. The base vertex is 0 when the vertex pointers already contain it; passing
            // it again would apply it twice.
            m_Api.DrawElements(range.topology, reinterpret_cast<const void*>(static_cast<uintptr_t>(range.firstIndexByte)),
                               static_cast<GLsizei>(range.indexCount), baseVertexDraws ? static_cast<GLint>(range.baseVertex) : 0,
                               drawInstances, indexStride);
            counted = range.indexCount;
        }
        else
        {
            m_Api.DrawArrays(range.topology, static_cast<GLint>(range.firstVertex), static_cast<GLsizei>(range.vertexCount),
                             drawInstances);
            counted = range.vertexCount;
        }
        // Statistics use the range's own instance count, so the doubling for stereo is not
        // counted.
        const uint64_t m = range.instanceCount == 0 ? 1 : range.instanceCount;
        // The count comes from indices for an indexed draw and from vertices otherwise. A triangle
        // list of 36 indices is 12 primitives, and with 3 instances it adds 36.
        const uint64_t primitives = PrimitiveCount(range.topology, counted) * m;
        ++stats.ranges;
        stats.triangles += primitives;
        stats.primitives += primitives;
        stats.vertices += static_cast<uint64_t>(range.vertexCount) * m;
        // Counted at the first range, so a call with many ranges is one draw call and a call with
        // none adds nothing.
        if (r == 0)
            ++stats.calls;
    }
}

void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    // No vertex streams are set up, so the shader has to make its vertices without them, for
    // instance from the vertex index.
    BeforeDrawCall();
    m_Api.DrawArrays(topology, 0, vertexCount, instanceCount);
}

void GfxDeviceGLES::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount,
                                            int instanceCount, int firstIndex)
{
    if (indexBuffer == nullptr)
        return;
    BeforeDrawCall();
    // A stride of 4 means 32-bit indices, and any other value is taken as 16-bit. firstIndex
    // counts indices and is turned into bytes below: index 6 at 2 bytes starts at byte 12. It is
    // widened before the multiplication so that the product is not formed in int.
    const int indexSize = indexBuffer->desc.stride == 4 ? 4 : 2;
    m_Api.BindElementArrayBuffer(static_cast<BufferGLES*>(indexBuffer)->GetGLName());
    m_Api.DrawElements(topology, reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndex) * indexSize), indexCount, 0,
                       instanceCount, indexSize);
}

void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                        VertexDeclaration* declaration, ShaderChannelMask channels,
                                        GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int offset)
{
    if (declaration == nullptr)
        return;
    // Done before the vertex setup, so a missing arguments buffer ends the call with no vertex
    // state changed. The mask names indirect draws as the use, because a compute shader may have
    // written the arguments.
    BufferGLES* argumentsBuffer = m_Compute.PrepareIndirectArguments(arguments, gles::kBarrierMaskIndirectDraw);
    if (argumentsBuffer == nullptr)
        return;
    // The vertex count is unknown here: no default stream is read.
    SetVertexStateGLES(channels, static_cast<const VertexDeclarationGLES&>(*declaration), streams, 0, streamCount, 0,
                       VertexStreamSource{ nullptr, 0 });
    BeforeDrawCall();
    CheckGeometryTopology(topology);
    argumentsBuffer->GetDataBuffer()->RecordRender();
    if (indexBuffer != nullptr)
    {
        BufferGLES* index = static_cast<BufferGLES*>(indexBuffer);
        m_Api.BindElementArrayBuffer(index->GetGLName());
        // The offset is in bytes from the start of the arguments buffer. Index and instance counts
        // come from there on the GPU, which is why nothing is added to the draw statistics here.
        m_Api.DrawElementsIndirect(topology, argumentsBuffer->GetGLName(), static_cast<GLintptr>(offset),
                                   indexBuffer->desc.stride == 4 ? 4 : 2);
        if (DataBufferGLES* data = index->GetDataBuffer())
            data->RecordRender();
    }
    else
        m_Api.DrawArraysIndirect(topology, argumentsBuffer->GetGLName(), static_cast<GLintptr>(offset));
    m_ConstantBuffers.RecordRender();
    for (int i = 0; i < streamCount; ++i)
        if (streams[i].buffer != nullptr)
            if (DataBufferGLES* data = static_cast<BufferGLES*>(streams[i].buffer)->GetDataBuffer())
                data->RecordRender();
    AfterDrawCall();
}

void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int offset)
{
    BufferGLES* argumentsBuffer = m_Compute.PrepareIndirectArguments(arguments, gles::kBarrierMaskIndirectDraw);
    if (argumentsBuffer == nullptr)
        return;
    // Follows the argument lookup, so a draw without arguments neither binds the program nor uses
    // up the matrix change flags.
    BeforeDrawCall();
    m_Api.DrawArraysIndirect(topology, argumentsBuffer->GetGLName(), static_cast<GLintptr>(offset));
}

void GfxDeviceGLES::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer,
                                                    ComputeBufferID arguments, unsigned int offset)
{
    // Checked first, so that no arguments are prepared for a draw that cannot take place.
    if (indexBuffer == nullptr)
        return;
    BufferGLES* argumentsBuffer = m_Compute.PrepareIndirectArguments(arguments, gles::kBarrierMaskIndirectDraw);
    if (argumentsBuffer == nullptr)
        return;
    BeforeDrawCall();
    m_Api.BindElementArrayBuffer(static_cast<BufferGLES*>(indexBuffer)->GetGLName());
    m_Api.DrawElementsIndirect(topology, argumentsBuffer->GetGLName(), static_cast<GLintptr>(offset),
                               indexBuffer->desc.stride == 4 ? 4 : 2);
}
