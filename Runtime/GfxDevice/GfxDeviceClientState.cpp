// The client's pipeline state, matrices, stereo, programs and shader values:
// mirrored on the calling thread, recorded for the real device.

#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstring>

// ---------------------------------------------------------------------------
// State

void GfxDeviceClient::InvalidateState()
{
    // The base class resets its share first, and the matrices are set to identity afterwards, so
    // whatever the base call leaves in them does not matter here.
    GfxDevice::InvalidateState();
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_BuiltinParamValues.matrices[kShaderMatView].SetIdentity();
    m_BuiltinParamValues.matrices[kShaderMatProj].SetIdentity();
    m_BuiltinParamValues.matrices[kShaderMatViewProj].SetIdentity();
    // World and view were both just replaced, so a world-view product computed earlier no longer
    // matches them and has to be marked stale.
    m_WorldViewMatrixStale = true;
    // m_Serialize picks the route for nearly every setter below: when set, a command is written
    // for later playback, otherwise the real device is called before the method returns. The
    // client's own copy is updated on both routes, so getters on this thread see the new value
    // even while the command is still queued.
    if (m_Serialize)
        WriteCommand(kGfxCmd_InvalidateState);
    else
        Real().InvalidateState();
}

// Answers 0 while no real device is attached, so this can be asked before setup is complete. It
// reads the pointer itself instead of going through Real().
int GfxDeviceClient::GetDeviceLevel() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDeviceLevel() : 0;
}

void GfxDeviceClient::SetMaxBufferedFrames(int frames)
{
    m_MaxBufferedFrames = frames;
    if (m_Serialize)
    {
        // The command id goes first and its arguments follow without any tag or type. Whoever
        // plays the stream must read the same types in the same order, so a change to the width or
        // order of a Write here needs the matching change on the reading side.
        WriteCommand(kGfxCmd_SetMaxBufferedFrames);
        Write<int32_t>(frames);
    }
    else
    {
        Real().SetMaxBufferedFrames(frames);
    }
}

void GfxDeviceClient::Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    if (!m_Serialize)
    {
        Real().Clear(flags, color, depth, stencil);
        return;
    }
    WriteCommand(kGfxCmd_Clear);
    // The arguments are packed into one plain record, with the flags widened to 32 bits and the
    // colour split into four floats, so the reader takes them with a single read.
    GfxCmdClear record = {uint32_t(flags), {color.r, color.g, color.b, color.a}, depth, stencil};
    Write(record);
    // A clear is submitted straight away instead of being left in the buffer until a later command
    // causes a submit. State setters such as SetViewport do not do this.
    SubmitCommands();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    // The comparison has to come before the base call. A repeated value then costs nothing and
    // leaves no command in the stream.
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetInvertProjectionMatrix);
        WriteBool(enable);
    }
    else
    {
        Real().SetInvertProjectionMatrix(enable);
    }
}

void GfxDeviceClient::RenderTargetBarrier()
{
    if (m_Serialize)
        WriteCommand(kGfxCmd_RenderTargetBarrier);
    else
        Real().RenderTargetBarrier();
}

int GfxDeviceClient::GetNumGraphicsJobs(unsigned long nodes)
{
    // The caller needs the number now, so the real device is asked directly and nothing is
    // recorded. Commands still waiting in the stream are not reflected in the answer.
    return Real().GetNumGraphicsJobs(nodes);
}

int GfxDeviceClient::GetMinimumNodesPerGraphicsJob()
{
    return Real().GetMinimumNodesPerGraphicsJob();
}

namespace
{
// Looks up the mirror for a state description and creates it on first use. Equal descriptions
// share one mirror, so the callers issue a create only when inserted comes back true. Two requests
// for the same blend description, for example, return the same pointer and produce one create.
template<class Map, class Description, class Mirror>
Mirror* FindOrInsertMirror(Map& map, const Description& description, bool& inserted)
{
    auto found = map.find(description);
    // This must be worked out before map[description] runs below, because that expression adds the
    // entry and a later lookup would then succeed.
    inserted = found == map.end();
    if (!inserted)
        return &found->second;
    Mirror& mirror = map[description];
    // The create commands carry nothing but the mirror's address, so the description has to be
    // stored in the mirror for playback to find it.
    mirror.sourceState = description;
    // This address is handed to callers and written into the stream, so the map must keep its
    // elements in place when it grows, and an entry must outlive the commands that name it.
    return &mirror;
}
} // namespace

// Returns a client mirror, not a state of the real device. On the recorded route the mirror is
// usable at once although realState has not been filled in yet. The depth, stencil and raster
// versions below work the same way.
DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    bool inserted = false;
    ClientDeviceBlendState* mirror =
        FindOrInsertMirror<decltype(m_BlendStates), GfxBlendState, ClientDeviceBlendState>(m_BlendStates, state, inserted);
    // A known description needs no second create: its realState is either set already or will be
    // set by the create command queued earlier.
    if (!inserted)
        return mirror;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateBlendState);
        WritePointer(mirror);
        // Submitting now lets the real state be created without waiting for further commands to
        // fill the buffer.
        SubmitCommands();
    }
    else
    {
        // Without recording the real state is made on the spot, so realState is valid before the
        // caller can pass the mirror to SetBlendState.
        mirror->realState = Real().CreateBlendState(state);
    }
    return mirror;
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    bool inserted = false;
    ClientDeviceDepthState* mirror =
        FindOrInsertMirror<decltype(m_DepthStates), GfxDepthState, ClientDeviceDepthState>(m_DepthStates, state, inserted);
    if (!inserted)
        return mirror;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateDepthState);
        WritePointer(mirror);
        SubmitCommands();
    }
    else
    {
        mirror->realState = Real().CreateDepthState(state);
    }
    return mirror;
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    bool inserted = false;
    ClientDeviceStencilState* mirror =
        FindOrInsertMirror<decltype(m_StencilStates), GfxStencilState, ClientDeviceStencilState>(m_StencilStates, state,
                                                                                               inserted);
    if (!inserted)
        return mirror;
    // sourceState was filled in by the lookup above, so this branch sends the pointer and does not
    // write the stencil description itself into the stream.
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateStencilState);
        WritePointer(mirror);
        SubmitCommands();
    }
    else
    {
        mirror->realState = Real().CreateStencilState(state);
    }
    return mirror;
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    bool inserted = false;
    ClientDeviceRasterState* mirror =
        FindOrInsertMirror<decltype(m_RasterStates), GfxRasterState, ClientDeviceRasterState>(m_RasterStates, state,
                                                                                            inserted);
    if (!inserted)
        return mirror;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateRasterState);
        WritePointer(mirror);
        SubmitCommands();
    }
    else
    {
        mirror->realState = Real().CreateRasterState(state);
    }
    return mirror;
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    // The pointer must come from CreateBlendState. The cast is unchecked, and a state made by the
    // real device itself would be misread as a mirror.
    const ClientDeviceBlendState* mirror = static_cast<const ClientDeviceBlendState*>(state);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetBlendState);
        // The mirror is sent instead of its realState, because the create command may not have
        // been played yet and the field could still be unset on this thread. Playback can read it
        // later, after the create.
        WritePointer(mirror);
    }
    else
    {
        // The mirror is dereferenced here, so on the direct route a null state is not allowed.
        Real().SetBlendState(mirror->realState);
    }
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const ClientDeviceRasterState* mirror = static_cast<const ClientDeviceRasterState*>(state);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRasterState);
        WritePointer(mirror);
    }
    else
    {
        Real().SetRasterState(mirror->realState);
    }
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    const ClientDeviceDepthState* mirror = static_cast<const ClientDeviceDepthState*>(state);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetDepthState);
        WritePointer(mirror);
    }
    else
    {
        Real().SetDepthState(mirror->realState);
    }
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int reference)
{
    const ClientDeviceStencilState* mirror = static_cast<const ClientDeviceStencilState*>(state);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStencilState);
        WritePointer(mirror);
        // The reference value travels with the command and is not part of the mirror, so one
        // stencil state can be used with many reference values without creating more states.
        Write<int32_t>(reference);
    }
    else
    {
        Real().SetStencilState(mirror->realState, reference);
    }
}

// Changes client bookkeeping only: the device-wide value and the one in the current context. No
// command is written and the real device is not called, so this has no effect on the stream.
void GfxDeviceClient::SetStencilRefWhenStencilWasSkipped(int reference)
{
    m_StencilRefWhenSkipped = reference;
    m_CurrentContext->stencilRef = reference;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetSRGBWrite);
        WriteBool(enable);
    }
    else
    {
        Real().SetSRGBWrite(enable);
    }
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    // Besides forwarding the value, this marks the client's render state dirty. The forced cull
    // mode, the global depth bias and the single-pass stereo mode do the same when they change.
    m_RenderStateDirty = true;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetUserBackfaceMode);
        WriteBool(enable);
    }
    else
    {
        Real().SetUserBackfaceMode(enable);
    }
}

void GfxDeviceClient::SetForceCullMode(CullMode mode)
{
    m_ForceCullMode = mode;
    m_RenderStateDirty = true;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetForceCullMode);
        Write<int32_t>(mode);
    }
    else
    {
        Real().SetForceCullMode(mode);
    }
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetWireframe);
        WriteBool(wire);
    }
    else
    {
        Real().SetWireframe(wire);
    }
}

// ---------------------------------------------------------------------------
// Matrices and stereo

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // The base class keeps the client's copy of the matrix. It is updated before the branch so
    // that code on this thread can read it back without waiting for playback.
    GfxDevice::SetWorldMatrix(matrix);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetWorldMatrix);
        // The whole matrix is copied into the stream by value, so the caller may change or drop
        // its own copy as soon as this returns.
        Write(matrix);
    }
    else
    {
        Real().SetWorldMatrix(matrix);
    }
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetViewMatrix);
        Write(matrix);
    }
    else
    {
        Real().SetViewMatrix(matrix);
    }
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetProjectionMatrix);
        Write(matrix);
    }
    else
    {
        Real().SetProjectionMatrix(matrix);
    }
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    // The product is computed twice, here from the client's matrices and again by the real device
    // from its own. The command therefore needs no payload, but it must follow the view and
    // projection commands it depends on.
    GfxDevice::UpdateViewProjectionMatrix();
    if (m_Serialize)
        WriteCommand(kGfxCmd_UpdateViewProjectionMatrix);
    else
        Real().UpdateViewProjectionMatrix();
}

void GfxDeviceClient::SetSinglePassStereoEyeMask(uint32_t mask)
{
    // Setting the same mask again is dropped before anything is written, which keeps repeated
    // per-draw calls from filling the stream.
    if (mask == m_SinglePassStereoEyeMask)
        return;
    m_SinglePassStereoEyeMask = mask;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetSinglePassStereoEyeMask);
        Write<uint32_t>(mask);
    }
    else
    {
        Real().SetSinglePassStereoEyeMask(mask);
    }
}

void GfxDeviceClient::UpdateStereoViewProjectionMatrix(MonoOrStereoscopicEye eye)
{
    // The client's stereo helper is updated first, so the per-eye matrices on this side stay in
    // step with what the real device will compute when the command is played.
    m_SinglePassStereoSupport.UpdateStereoViewProjectionMatrix(eye, true);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_UpdateStereoViewProjectionMatrix);
        Write<int32_t>(eye);
    }
    else
    {
        Real().UpdateStereoViewProjectionMatrix(eye);
    }
}

void GfxDeviceClient::SetStereoMatrix(MonoOrStereoscopicEye eye, int param, const Matrix4x4f& matrix)
{
    m_SinglePassStereoSupport.SetStereoMatrix(eye, param, matrix);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStereoMatrix);
        // Eye and parameter are widened to fixed 32-bit values so that the layout in the stream
        // does not depend on the size of the enum.
        Write<int32_t>(eye);
        Write<int32_t>(param);
        Write(matrix);
    }
    else
    {
        Real().SetStereoMatrix(eye, param, matrix);
    }
}

void GfxDeviceClient::SetStereoViewport(StereoscopicEye eye, const RectT<int>& rect)
{
    m_SinglePassStereoSupport.SetStereoViewport(eye, rect, true);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStereoViewport);
        Write<int32_t>(eye);
        Write(rect);
    }
    else
    {
        Real().SetStereoViewport(eye, rect);
    }
}

// rects must point to two rectangles, since both entries are read on the recorded route. They are
// copied by value, so the array need not live on after the call.
void GfxDeviceClient::SetStereoScissorRects(const RectT<int>* rects)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStereoScissorRects);
        Write(rects[0]);
        Write(rects[1]);
    }
    else
    {
        Real().SetStereoScissorRects(rects);
    }
}

void GfxDeviceClient::SetStereoConstantBuffers(int a, int b, int c, unsigned long d)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStereoConstantBuffers);
        // The record fixes the layout of the four values. The last argument is an unsigned long,
        // whose size differs between platforms.
        GfxCmdStereoConstantBuffers record = {a, b, c, d};
        Write(record);
    }
    else
    {
        Real().SetStereoConstantBuffers(a, b, c, d);
    }
}

void GfxDeviceClient::SaveStereoConstants()
{
    if (m_Serialize)
        WriteCommand(kGfxCmd_SaveStereoConstants);
    else
        Real().SaveStereoConstants();
}

void GfxDeviceClient::RestoreStereoConstants()
{
    if (m_Serialize)
        WriteCommand(kGfxCmd_RestoreStereoConstants);
    else
        Real().RestoreStereoConstants();
}

void GfxDeviceClient::SetStereoTarget(StereoscopicEye eye)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStereoTarget);
        Write<uint32_t>(eye);
    }
    else
    {
        Real().SetStereoTarget(eye);
    }
}

void GfxDeviceClient::EndStereoEye(StereoscopicEye eye)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_EndStereoEye);
        Write<uint32_t>(eye);
    }
    else
    {
        Real().EndStereoEye(eye);
    }
}

void GfxDeviceClient::SetSinglePassStereo(SinglePassStereo mode)
{
    // An unchanged mode returns before the dirty flag is touched, so repeated calls do not force
    // render state to be worked out again.
    if (int(mode) == m_SinglePassStereo)
        return;
    m_SinglePassStereo = mode;
    m_RenderStateDirty = true;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetSinglePassStereo);
        Write<uint32_t>(mode);
    }
    else
    {
        Real().SetSinglePassStereo(mode);
    }
}

void GfxDeviceClient::SetBackfaceMode(bool backface)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetBackfaceMode);
        WriteBool(backface);
    }
    else
    {
        Real().SetBackfaceMode(backface);
    }
}

void GfxDeviceClient::SetViewport(const RectT<int>& rect)
{
    m_Viewport = rect;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetViewport);
        Write(rect);
    }
    else
    {
        Real().SetViewport(rect);
    }
}

void GfxDeviceClient::SetScissorRect(const RectT<int>& rect)
{
    // The rectangle is remembered and the scissor marked as on. DisableScissor clears the mark but
    // leaves the rectangle, so the last one set can still be read while scissoring is off.
    m_ScissorRect = rect;
    m_ScissorState = 1;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetScissorRect);
        Write(rect);
    }
    else
    {
        Real().SetScissorRect(rect);
    }
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    if (m_Serialize)
        WriteCommand(kGfxCmd_DisableScissor);
    else
        Real().DisableScissor();
}

void GfxDeviceClient::SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures)
{
    if (!m_Serialize)
    {
        Real().SetTextures(shaderType, count, textures);
        return;
    }
    WriteCommand(kGfxCmd_SetTextures);
    Write<uint32_t>(shaderType);
    Write<int32_t>(count);
    // The count is written ahead of the array because the reader needs it to know how many bytes
    // follow. A count of 3 gives 3 * sizeof(GfxTextureParam) bytes, aligned to 4.
    WriteArray(textures, count * sizeof(GfxTextureParam), 4);
}

void GfxDeviceClient::SetSamplers(ShaderType shaderType, int count, const GfxSamplerParam* samplers)
{
    if (!m_Serialize)
    {
        Real().SetSamplers(shaderType, count, samplers);
        return;
    }
    WriteCommand(kGfxCmd_SetSamplers);
    Write<uint32_t>(shaderType);
    Write<int32_t>(count);
    WriteArray(samplers, count * sizeof(GfxSamplerParam), 4);
}

void GfxDeviceClient::SetTextureSamplingParams(TextureID id, const GfxTextureSamplingParams& params)
{
    // This method asks GateTS() instead of testing m_Serialize, so it can take a different route
    // from its neighbours at the same moment.
    if (!GateTS())
    {
        Real().SetTextureSamplingParams(id, params);
        return;
    }
    WriteCommand(kGfxCmd_SetTextureSamplingParams);
    Write<uint32_t>(id.m_ID);
    Write(params);
    SubmitCommands();
}

// ---------------------------------------------------------------------------
// Programs and shader values

GpuProgram* GfxDeviceClient::CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                              CreateGpuProgramOutput& output)
{
    // Goes straight to the real device when there is no one to hand the work to, when this already
    // is the device thread, or while ownership is held. Waiting on the worker from the device
    // thread itself would block forever.
    if (!m_Threaded || IsRealGfxDeviceThread() || m_Worker == nullptr || m_OwnershipNesting > 0)
        return Real().CreateGpuProgram(type, source, output);
    GpuProgram* program = nullptr;
    // The request holds the addresses of the local program and of the caller's output. Both stay
    // valid because this thread does not leave the function until the request is done.
    GfxCreateGpuProgramQueue::Command* request = m_Worker->GetProgramQueue().Enqueue(type, source, &output, &program);
    // The command goes into the buffer of context 0, not into Queue(). The caller blocks on the
    // result just below, and a command sitting in a buffer that is still being recorded would not
    // be played, so the wait would not end.
    ThreadedStreamBuffer& main = *m_Contexts[0].buffer;
    main.WriteValueType<int32_t>(kGfxCmd_CreateGpuProgram);
    // The submit must come before the wait, otherwise the reader might not see the command that is
    // supposed to raise the signal.
    main.WriteSubmitData();
    request->done.WaitForSignal();
    // The request can be destroyed here because the signal has been received. The result is
    // already in program, so nothing is read from the request afterwards.
    GfxCreateGpuProgramQueue::Destroy(request);
    return program;
}

void GfxDeviceClient::DestroyGpuProgram(const GpuProgram* program)
{
    // Tests the thread instead of m_Serialize: with a threaded client, a call from another thread
    // than the device thread is queued, so commands written earlier can still use the program
    // before it goes.
    if (m_Threaded && !IsRealGfxDeviceThread())
    {
        // Playing this recording a second time would destroy the same pointer twice, so the
        // recording is marked as not reusable.
        MarkNotReusable();
        WriteCommand(kGfxCmd_DestroyGpuProgram);
        WritePointer(program);
        return;
    }
    Real().DestroyGpuProgram(program);
}

void GfxDeviceClient::DestroySubProgram(Lumaq::SubProgram* subProgram)
{
    if (!m_Serialize)
    {
        Real().DestroySubProgram(subProgram);
        return;
    }
    MarkNotReusable();
    WriteCommand(kGfxCmd_DestroySubProgram);
    WritePointer(subProgram);
}

void GfxDeviceClient::SetShadersMainThread(const Lumaq::SubPrograms& programs, const ShaderPropertySheet* local,
                                           const ShaderPropertySheet* global)
{
    // If no resolve hook is installed the stages stay as default-built, and SetShaderStages then
    // sees no programs and marks no stage active.
    GfxShaderStages stages;
    const GfxDeviceShaderHooks& hooks = GetGfxDeviceShaderHooks();
    if (hooks.resolveSubPrograms != nullptr)
        hooks.resolveSubPrograms(programs, stages.programs, stages.parameters);
    SetShaderStages(stages, local, global);
}

void GfxDeviceClient::SetShaderStages(const GfxShaderStages& given, const ShaderPropertySheet* local,
                                      const ShaderPropertySheet* global)
{
    DisplayListContext& context = *m_CurrentContext;
    GfxShaderStages stages;
    // Activity is rebuilt from nothing on each call, so a stage used by the previous shader does
    // not stay active when the new one lacks it.
    for (bool& active : context.stageActive)
        active = false;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        GpuProgram* program = given.programs[stage];
        // A stage needs both a program and its parameters. If either is null the slot stays empty
        // in the filtered copy, and the later loops then test just the program pointer.
        if (program == nullptr || given.parameters[stage] == nullptr)
            continue;
        stages.programs[stage] = program;
        stages.parameters[stage] = given.parameters[stage];
        const int type = program->m_BackendValue;
        // A GLSL ES program covers vertex and fragment together, so a single entry activates both
        // stages.
        if (type == kGpuProgramImplGLSLES)
        {
            context.stageActive[kShaderVertex] = true;
            context.stageActive[kShaderFragment] = true;
        }
        else
        {
            // For other programs the stage counts as active when the backend value equals the slot
            // number: a value of 1 in slot 1 activates it, a value of 4 in slot 1 does not. The
            // first operand keeps a mark made earlier by a GLSL ES entry.
            context.stageActive[stage] = context.stageActive[stage] || type == stage;
        }
    }
    context.shadersSet = true;
    if (!m_Serialize)
    {
        SetShaderStagesDirect(stages, local, global);
        return;
    }
    WriteCommand(kGfxCmd_SetShadersMainThread);
    Write(stages);
    ThreadedStreamBuffer& queue = Queue();
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (stages.programs[stage] == nullptr)
            continue;
        // The maximum size is written and reserved before the values are known, so the reader can
        // step over the block by this size whatever PrepareValues produces.
        const uint32_t size = stages.parameters[stage]->GetMaximumBufferSize();
        Write<uint32_t>(size);
        uint8_t* reserved = static_cast<uint8_t*>(queue.GetWriteDataPointer(size, 4));
        // Offset of the reserved block from the start of the buffer, needed so that patches
        // recorded now can find their bytes later. A buffer at 0x1000 with the block at 0x1040
        // gives 64. Outside recording no patch info is passed, and 0 is used.
        const size_t patchBase = m_Recording ? size_t(reserved - static_cast<const uint8_t*>(queue.GetBuffer())) : 0;
        m_PreparedValues.clear_dealloc_none();
        bool usedDefaultTexture = false;
        stages.parameters[stage]->PrepareValues(local, global, m_PreparedValues, patchBase,
                                                m_Recording ? &context.patchInfo : nullptr, &usedDefaultTexture);
        // Copies no more than was reserved. With 256 bytes reserved and 80 prepared, 80 are copied
        // and the rest of the block is left unwritten.
        memcpy(reserved, m_PreparedValues.data(), std::min<size_t>(size, m_PreparedValues.size()));
        // Values that fell back on a default texture may be out of date at a later replay, so the
        // recording is flagged as not reusable.
        if (usedDefaultTexture)
            context.notReusable = true;
    }
    SubmitCommands();
}

void GfxDeviceClient::SetShaderStagesDirect(const GfxShaderStages& stages, const ShaderPropertySheet* local,
                                            const ShaderPropertySheet* global)
{
    // Values of the stages are packed one after another into a single array. If stage 0 yields 64
    // bytes and stage 1 yields 32, the offsets are 0 and 64, and an empty stage 2 gets 96 but
    // keeps a null value pointer.
    size_t offsets[kShaderTypeCount] = {};
    m_PreparedValues.clear_dealloc_none();
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        offsets[stage] = m_PreparedValues.size();
        if (stages.programs[stage] != nullptr)
        {
            bool usedDefaultTexture = false;
            stages.parameters[stage]->PrepareValues(local, global, m_PreparedValues, 0, nullptr, &usedDefaultTexture);
        }
    }
    // Pointers are taken in a second pass because the array may move while it grows. A pointer
    // taken during the first loop could be left dangling by the next stage.
    const uint8_t* values[kShaderTypeCount] = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (stages.programs[stage] != nullptr)
            values[stage] = m_PreparedValues.data() + offsets[stage];
    Real().SetShadersThreadable(stages.programs, stages.parameters, values);
    Real().ClearMatrixChangedBits();
}

void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertySheet& sheet)
{
    if (!m_Serialize)
    {
        Real().SetShaderPropertiesCopied(sheet);
        return;
    }
    const GfxDeviceShaderHooks& hooks = GetGfxDeviceShaderHooks();
    // A sheet without properties, or a missing hook, writes nothing at all. The check comes before
    // WriteCommand so that no command id is left in the stream without its payload.
    if (hooks.sheetPropertyCount == nullptr || hooks.sheetPropertyCount(&sheet) == 0 ||
        hooks.sheetSerializeSize == nullptr || hooks.sheetSerializeTo == nullptr)
        return;
    const size_t size = hooks.sheetSerializeSize(&sheet);
    WriteCommand(kGfxCmd_SetShaderPropertiesCopied);
    Write<uint64_t>(size);
    // The sheet is serialized directly into the reserved stream bytes. The reservation must be as
    // large as the size just written, and the caller is free to change the sheet afterwards.
    uint8_t* destination = static_cast<uint8_t*>(Queue().GetWriteDataPointer(uint32_t(size), 4));
    hooks.sheetSerializeTo(&sheet, destination);
}

void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet& sheet)
{
    if (!m_Serialize)
    {
        Real().SetShaderPropertiesShared(sheet);
        return;
    }
    const GfxDeviceShaderHooks& hooks = GetGfxDeviceShaderHooks();
    if (hooks.sheetPropertyCount == nullptr || hooks.sheetPropertyCount(&sheet) == 0 || hooks.retainSheet == nullptr)
        return;
    // The stream will hold just the address, so a reference is taken first to keep the sheet alive
    // until playback. Without a retain hook nothing is sent. Unlike the copied variant, changes
    // made to the sheet before playback can be visible there.
    hooks.retainSheet(&sheet);
    WriteCommand(kGfxCmd_SetShaderPropertiesShared);
    WritePointer(&sheet);
}

bool GfxDeviceClient::IsShaderActive(ShaderType type) const
{
    // The range check guards the array index, so an out-of-range type answers false. The result
    // comes from the current context and thus follows the last SetShaderStages made on it.
    return type >= 0 && type < kShaderTypeCount && m_CurrentContext->stageActive[type];
}

void GfxDeviceClient::UpdateConstantBuffer(CbKey key, const void* data, unsigned long size)
{
    if (!m_Serialize)
    {
        Real().UpdateConstantBuffer(key, data, size);
        return;
    }
    WriteCommand(kGfxCmd_UpdateConstantBuffer);
    // Null data is sent as size 0 whatever the caller passed: null with a size of 256 gives a
    // header of 0 and no payload. The reader can rely on the header alone to know whether bytes
    // follow.
    const uint64_t sent = data != nullptr ? size : 0;
    GfxCmdUpdateConstantBuffer header = {key, sent};
    Write(header);
    if (sent != 0)
        WriteBufferData(data, size_t(sent), false);
    else
        SubmitCommands();
}

void GfxDeviceClient::AdjustInstancingConstantBufferBindings(const CbKey* keysA, const CbKey* keysB,
                                                             unsigned long count, uint32_t flags)
{
    if (!m_Serialize)
    {
        Real().AdjustInstancingConstantBufferBindings(keysA, keysB, count, flags);
        return;
    }
    WriteCommand(kGfxCmd_AdjustInstancingConstantBufferBindings);
    Write<uint64_t>(count);
    // Both key arrays must hold count entries. The count is written once and serves for the two of
    // them.
    WriteArray(keysA, count * sizeof(CbKey), 8);
    WriteArray(keysB, count * sizeof(CbKey), 8);
    Write<uint32_t>(flags);
}

void GfxDeviceClient::MapConstantBuffers(void** blocks, const CbKey* keys, unsigned long* sizes, unsigned long count)
{
    if (!m_Serialize)
    {
        Real().MapConstantBuffers(blocks, keys, sizes, count);
        return;
    }
    // Nothing is recorded yet: the caller gets temporary 16-byte aligned blocks to fill, and the
    // stream first hears of them in UnmapConstantBuffers. sizes must therefore be filled in by the
    // caller beforehand.
    for (unsigned long i = 0; i < count; ++i)
        blocks[i] = VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, sizes[i], 16);
}

void GfxDeviceClient::UnmapConstantBuffers(JobFence& fence, void** blocks, const CbKey* keys, unsigned long* sizes,
                                           unsigned long count)
{
    if (!m_Serialize)
    {
        Real().UnmapConstantBuffers(fence, blocks, keys, sizes, count);
        return;
    }
    WriteCommand(kGfxCmd_UnmapConstantBuffers);
    GfxCmdUnmapConstantBuffers header = {};
    // The fence is carried as raw bytes, so its size must match the field in the record. A change
    // to JobFence then fails at compile time and does not shift the stream.
    static_assert(sizeof(JobFence) == sizeof(header.fence), "stream layout");
    memcpy(header.fence, static_cast<const void*>(&fence), sizeof(fence));
    header.count = count;
    Write(header);
    // The addresses are sent, not the contents. The blocks are not freed here, so they have to
    // stay alive until playback has used them, and jobs may still be writing to them under the
    // fence.
    WriteArray(blocks, count * sizeof(void*), 8);
    WriteArray(keys, count * sizeof(CbKey), 8);
    // Sizes are widened one by one because unsigned long is 4 bytes on 64-bit Windows and 8 on
    // most other 64-bit systems. Three buffers take 24 bytes in the stream either way.
    uint64_t* sent = static_cast<uint64_t*>(Queue().GetWriteDataPointer(uint32_t(count * sizeof(uint64_t)), 8));
    for (unsigned long i = 0; i < count; ++i)
        sent[i] = sizes[i];
    // The copy in the stream now carries the wait; the caller's fence is emptied without one.
    fence = JobFence();
}

void GfxDeviceClient::SetGlobalDepthBias(float factor, float units)
{
    GfxDevice::SetGlobalDepthBias(factor, units);
    m_RenderStateDirty = true;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetGlobalDepthBias);
        Write<float>(factor);
        Write<float>(units);
    }
    else
    {
        Real().SetGlobalDepthBias(factor, units);
    }
}

void GfxDeviceClient::CopyContextDataFrom(const GfxDevice* other)
{
    // Copying from itself would otherwise clear the active targets below for no reason.
    if (other == this)
        return;
    GfxDevice::CopyContextDataFrom(other);
    // Render targets are not inherited from the other device. Until targets are set here, the
    // active surface queries outside a render pass return empty handles and a count of 0.
    for (RenderSurfaceBase*& surface : m_ActiveColorSurfaces)
        surface = nullptr;
    m_ActiveDepthSurface = nullptr;
    m_ActiveColorCount = 0;
    // The other device need not be a client, so the cast is checked and the sRGB write flag is
    // taken over only from one that is.
    if (const GfxDeviceClient* client = dynamic_cast<const GfxDeviceClient*>(other))
        m_SRGBWrite = client->m_SRGBWrite;
}
