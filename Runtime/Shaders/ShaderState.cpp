/*
 * Turns a pass's render state, whose values are constants or property names, into device state
 * objects, picks a program variant per stage and applies both. FindPropsAffectingStateBlocks
 * gathers the names the state depends on, ComputeStateBlockValuesHash hashes their current values,
 * and AddDeviceStates files states under a key. ApplyShaderState chooses programs first, then
 * finds the key's states or builds them on the spot, and binds them. States carry the serial of
 * the device that made them, so a change of device leads to a rebuild. Variants that fail on the
 * device are recorded and removed before choosing again, with the default shader's programs as
 * last resort.
 */
#include "Runtime/Shaders/ShaderState.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ScriptableRenderLoop/DeviceRenderStateBlock.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderHash.h"
#include "Runtime/Shaders/ShaderParameterBuffer.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>

namespace Lumaq
{
namespace
{
// Truncated toward zero, then clamped into the field's range.
int Clamped(float value, int low, int high)
{
    // The range tests run on floats, so a value outside the range does not reach the int
    // conversion at the end. With a range of 0 to 15, 300.7 becomes 300 and returns 15, while -0.7
    // becomes zero and returns 0.
    const float truncated = value < 0 ? -float(int64_t(-value)) : float(int64_t(value));
    if (truncated < float(low))
        return low;
    if (truncated > float(high))
        return high;
    return int(truncated);
}

// Saturates instead of clamping to a field: converting a float beyond int's range is undefined, so
// both ends are caught first. The upper literal rounds to 2147483648.0f, the first float that no
// longer fits.
int Truncated(float value)
{
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return int(-2147483647 - 1);
    return int(value);
}

// Devices that take prepared programs get one buffer of values, one stream
// per stage; the others read the sheets themselves.
void SetShadersOnDevice(GfxDevice& device, const SubPrograms& chosen, const ShaderPropertySheet* local,
                        const ShaderPropertySheet* global)
{
    if (!device.PreparesShadersOnCallingSide())
    {
        device.SetShadersMainThread(chosen, local, global);
        device.ClearMatrixChangedBits();
        return;
    }
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    const uint8_t* values[kShaderTypeCount] = {};
    // Released when this function returns, so the device call below has to be done with the
    // prepared values by then.
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    GraphicsHelper::PrepareShaderParameterBuffer(buffer, programs, parameters, values, chosen, local, global);
    // The cast is unchecked: it relies on PreparesShadersOnCallingSide being true just for devices
    // derived from GfxThreadableDevice.
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, parameters, values);
    device.ClearMatrixChangedBits();
}

// Shared by the conversion and by the collection of property names, so that both look at the same
// targets.
int ConvertedTargetCount(const ShaderBlendStateDesc& desc)
{
    return desc.separateBlend ? 8 : 1;
}
} // namespace

// A property found in neither sheet reads as 0, not as the field's default: a missing zWrite
// property turns depth writes off.
float FloatVal::Read(const ShaderPropertySheet* local, const ShaderPropertySheet* global) const
{
    if (IsConstant())
        return val;
    const PropertyLocation location = shaderprops::GetFloat(local, global, name);
    return location.data != nullptr ? *static_cast<const float*>(location.data) : 0.0f;
}

GfxBlendState DefaultGfxBlendState()
{
    // The converters below overwrite a part of these fields, so whatever they leave alone keeps
    // the value given here.
    GfxBlendState state;
    std::memset(&state, 0, sizeof(state));
    for (GfxBlendState::RenderTarget& rt : state.renderTargets)
    {
        rt.writeMask = 15;
        rt.srcBlend = 1;
        rt.srcBlendAlpha = 1;
    }
    return state;
}

GfxDepthState DefaultGfxDepthState()
{
    GfxDepthState state;
    state.depthWrite = 1;
    state.depthFunc = 2;
    return state;
}

GfxRasterState DefaultGfxRasterState()
{
    GfxRasterState state;
    std::memset(&state, 0, sizeof(state));
    state.cullMode = 2;
    state.depthClip = 1;
    return state;
}

GfxStencilState DefaultGfxStencilState()
{
    GfxStencilState state;
    std::memset(&state, 0, sizeof(state));
    state.readMask = 255;
    state.writeMask = 255;
    // Agrees with OpDesc::IsDefault, which takes a constant comparison of 8 with three zero
    // operations as default; a face whose operations are skipped keeps these values.
    state.stencilFuncFront = 8;
    state.stencilFuncBack = 8;
    return state;
}

// Without separate blending just target 0 is written; targets 1 to 7 keep what the caller put in
// out, so it must arrive initialised.
void ShaderBlendStateDesc::ToGfxBlendState(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                           GfxBlendState& out) const
{
    const int count = ConvertedTargetCount(*this);
    for (int i = 0; i < count; ++i)
    {
        const RenderTarget& in = rt[i];
        GfxBlendState::RenderTarget& target = out.renderTargets[i];
        // Clamping comes before the narrowing to eight bits, where a value of 256 would otherwise
        // wrap to 0. Here it becomes 15.
        target.writeMask = uint8_t(Clamped(in.colMask.Read(local, global), 0, 15));
        target.srcBlend = uint8_t(Clamped(in.srcBlend.Read(local, global), 0, 10));
        target.dstBlend = uint8_t(Clamped(in.destBlend.Read(local, global), 0, 10));
        target.srcBlendAlpha = uint8_t(Clamped(in.srcBlendAlpha.Read(local, global), 0, 10));
        target.dstBlendAlpha = uint8_t(Clamped(in.destBlendAlpha.Read(local, global), 0, 10));
        target.blendOp = uint8_t(Clamped(in.blendOp.Read(local, global), 0, 35));
        target.blendOpAlpha = uint8_t(Clamped(in.blendOpAlpha.Read(local, global), 0, 35));
    }
    out.separateMRTBlend = separateBlend ? 1 : 0;
    // Tested against zero without truncation, so 0.5 switches it on.
    out.alphaToMask = alphaToMask.Read(local, global) != 0 ? 1 : 0;
}

void ShaderDepthStateDesc::ToGfxDepthState(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                           GfxDepthState& out) const
{
    out.depthWrite = zWrite.Read(local, global) != 0 ? 1 : 0;
    out.depthFunc = uint8_t(Clamped(zTest.Read(local, global), 0, 8));
}

void ShaderRasterStateDesc::ToGfxRasterState(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                             GfxRasterState& out) const
{
    out.cullMode = Clamped(culling.Read(local, global), 0, 2);
    // The constant bias is a whole number, so -1.5 becomes -1; the slope factor below keeps its
    // fraction.
    out.depthBias = Truncated(offsetUnits.Read(local, global));
    out.slopeScaledDepthBias = offsetFactor.Read(local, global);
    // Truncated before use, unlike the depth write switch: 0.5 gives 0 here.
    out.depthClip = uint8_t(Clamped(zClip.Read(local, global), 0, 1));
}

// An operation driven by a property counts as set even when the property currently holds the
// default value, because the test asks for constants.
bool ShaderStencilStateDesc::OpDesc::IsDefault() const
{
    return comp.IsConstant() && comp.val == 8 && pass.IsConstant() && pass.val == 0 && fail.IsConstant() &&
           fail.val == 0 && zFail.IsConstant() && zFail.val == 0;
}

// Needs the raster state already converted, since its cull mode decides which operations each face
// takes. out must hold the defaults, as operations left at default are not written.
void ShaderStencilStateDesc::ToGfxStencilState(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                               const GfxRasterState& raster, GfxStencilState& out) const
{
    // Masks keep their low eight bits instead of being clamped: 256 becomes 0 and -1 becomes 255.
    out.readMask = uint8_t(Truncated(stencilReadMask.Read(local, global)) & 0xFF);
    out.writeMask = uint8_t(Truncated(stencilWriteMask.Read(local, global)) & 0xFF);
    const OpDesc* frontOp;
    const OpDesc* backOp;
    if (general.IsDefault())
    {
        frontOp = &front;
        backOp = &back;
    }
    else
    {
        // Once the general operations are set they serve both faces, except that cull mode 1 gives
        // the front its own and cull mode 2 gives the back its own. With cull mode 2, general goes
        // to the front and back to the back.
        frontOp = raster.cullMode == 1 ? &front : &general;
        backOp = raster.cullMode == 2 ? &back : &general;
    }
    auto write = [&](const OpDesc& op, uint8_t& func, uint8_t& passOp, uint8_t& failOp, uint8_t& zFailOp) {
        // Leaving early also leaves stencilEnable alone, so the stencil stays off when both faces
        // are at default.
        if (op.IsDefault())
            return;
        func = uint8_t(Clamped(op.comp.Read(local, global), 0, 8));
        passOp = uint8_t(Clamped(op.pass.Read(local, global), 0, 7));
        failOp = uint8_t(Clamped(op.fail.Read(local, global), 0, 7));
        zFailOp = uint8_t(Clamped(op.zFail.Read(local, global), 0, 7));
        out.stencilEnable = 1;
    };
    write(*frontOp, out.stencilFuncFront, out.stencilPassOpFront, out.stencilFailOpFront, out.stencilZFailOpFront);
    write(*backOp, out.stencilFuncBack, out.stencilPassOpBack, out.stencilFailOpBack, out.stencilZFailOpBack);
}

// The hash depends on the order of names as well as on the values, so keys are comparable only
// when made from the same list. An empty list gives 0.
uint32_t ComputeStateBlockValuesHash(const dynamic_array<int32_t>& names, const ShaderPropertySheet* local,
                                     const ShaderPropertySheet* global)
{
    if (names.empty())
        return 0;
    dynamic_array<uint32_t> words(kMemTempAlloc);
    words.reserve(names.size());
    for (int32_t id : names)
    {
        // Going through FloatVal::Read makes the hash see the same value as the conversion does,
        // including 0 for a missing property.
        FloatVal value;
        value.name.index = id;
        const float f = value.Read(local, global);
        uint32_t bits;
        // The float's bits are copied, not its number converted, so 0.25 and 0.75 give different
        // words.
        std::memcpy(&bits, &f, 4);
        words.push_back(bits);
    }
    return ShaderHash(words.data(), words.size() * 4);
}

ShaderState::ShaderState() : m_StatePropertyNames(kMemShader), m_DeviceStates(kMemShader), m_UnsupportedSets(kMemShader)
{
}

// Gives back the reference that SetProgram took for each filled stage.
ShaderState::~ShaderState()
{
    for (Program*& program : m_Programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

// Holds a reference to the stored program. Null leaves the stage as it was, and so does an
// unsupported program, which is not stored but marks the whole state as unsupported.
void ShaderState::SetProgram(ShaderType stage, Program* program)
{
    if (program == nullptr)
        return;
    if (!program->IsSupported())
    {
        m_HasUnsupportedProgram = true;
        return;
    }
    {
        // The lock covers just the write to the shared list of unsupported variants, not the
        // exchange of programs below.
        AutoWriteLockT<ReadWriteSpinLock> lock(m_UnsupportedLock);
        program->CopyUnsupportedVariants(m_UnsupportedSets);
    }
    // Retained before the old program is released, so setting the program a stage already holds
    // cannot drop its last reference in between.
    program->Retain();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
    program->ComputeSupportsShadows();
}

bool ShaderState::AnyProgramHoldsUnsupported() const
{
    for (Program* program : m_Programs)
        if (program != nullptr && program->HasMatchingVariants(m_UnsupportedSets))
            return true;
    return false;
}

// Drops the recorded variants from every stage. A program left without variants keeps its slot but
// raises the flag that makes IsShaderStateSupported return false.
void ShaderState::RemoveUnsupportedPrograms()
{
    if (!AnyProgramHoldsUnsupported())
        return;
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveVariants(m_UnsupportedSets);
        if (program->GetSubProgramCount() == 0)
            m_HasUnsupportedProgram = true;
    }
}

// Gathers what the stages have marked through MarkVariantAsUnsupported into the state's own list,
// which the check and the removal work from. It therefore has to run before them.
void ShaderState::InsertUnsupportedVariants()
{
    AutoWriteLockT<ReadWriteSpinLock> lock(m_UnsupportedLock);
    for (Program* program : m_Programs)
        if (program != nullptr)
            program->CopyUnsupportedVariants(m_UnsupportedSets);
}

// Writes the four states and the serial but not the key, so an existing entry can be rebuilt in
// place and still be found.
void ShaderState::BuildDeviceStates(GfxDevice& device, const ShaderPropertySheet* local,
                                    const ShaderPropertySheet* global, DeviceStates& out) const
{
    // Defaults come first because the converters skip fields: blend targets 1 to 7 without
    // separate blending, and stencil faces left at default.
    GfxBlendState blend = DefaultGfxBlendState();
    GfxDepthState depth = DefaultGfxDepthState();
    GfxRasterState raster = DefaultGfxRasterState();
    GfxStencilState stencil = DefaultGfxStencilState();
    m_Blend.ToGfxBlendState(local, global, blend);
    m_Depth.ToGfxDepthState(local, global, depth);
    // Raster goes before stencil, which reads the clamped cull mode from it.
    m_Raster.ToGfxRasterState(local, global, raster);
    m_Stencil.ToGfxStencilState(local, global, raster, stencil);
    out.blend = device.CreateBlendState(blend);
    out.depth = device.CreateDepthState(depth);
    out.raster = device.CreateRasterState(raster);
    out.stencil = device.CreateStencilState(stencil);
    out.deviceSerial = device.GetInstanceSerial();
}

namespace
{
// A serial of 0 does not count as another device's, so such an entry is not rebuilt on this
// ground.
bool MadeByAnotherDevice(const ShaderState::DeviceStates& states, const GfxDevice& device)
{
    return states.deviceSerial != 0 && states.deviceSerial != device.GetInstanceSerial();
}
} // namespace

// Returns an entry of m_DeviceStates, the caller's fresh, or null when nothing has been filed yet
// and the caller must build. A pointer to an entry holds only until the array grows.
const ShaderState::DeviceStates* ShaderState::FindDeviceStates(uint32_t key, GfxDevice& device,
                                                               const ShaderPropertySheet* local,
                                                               const ShaderPropertySheet* global, DeviceStates& fresh)
{
    DeviceStates* match = nullptr;
    for (DeviceStates& entry : m_DeviceStates)
        if (entry.key == key)
            match = &entry;
    if (match != nullptr)
    {
        if (MadeByAnotherDevice(*match, device))
            BuildDeviceStates(device, local, global, *match);
        return match;
    }
    if (m_DeviceStates.empty())
        return nullptr;
    // An unknown key settles for the first entry if that one belongs to this device.
    if (!MadeByAnotherDevice(m_DeviceStates[0], device))
        return &m_DeviceStates[0];
    // Built into the caller's storage because the first entry is filed under a different key;
    // overwriting it would tie these values to that key.
    BuildDeviceStates(device, local, global, fresh);
    return &fresh;
}

// Returns true when the key is new. A known key adds nothing, but its states are rebuilt if they
// came from another device. Without a device the key is filed with no states built. The first
// entry filed matters most: it is the fallback for unknown keys and the one IsShaderStateSupported
// examines.
bool ShaderState::AddDeviceStates(uint32_t key, const ShaderPropertySheet* local, const ShaderPropertySheet* global)
{
    GfxDevice* device = GetShaderGfxDevice();
    for (DeviceStates& states : m_DeviceStates)
    {
        if (states.key != key)
            continue;
        if (device != nullptr && MadeByAnotherDevice(states, *device))
            BuildDeviceStates(*device, local, global, states);
        return false;
    }
    DeviceStates states;
    states.key = key;
    if (device != nullptr)
        BuildDeviceStates(*device, local, global, states);
    m_DeviceStates.push_back(states);
    return true;
}

// Records the property name behind a value, once, and returns true if the states must be rebuilt
// at each apply: there is no default sheet, or it has no float of that name.
bool ShaderState::AddPropertyToArray(const ShaderPropertySheet* defaults, const FloatVal& value)
{
    const int32_t id = value.name.index;
    // Ids outside 0 to 0x3FFFFFFF are neither recorded nor a cause for rebuilding.
    if (id == -1 || uint32_t(id) > 0x3FFFFFFFu)
        return false;
    if (std::find(m_StatePropertyNames.begin(), m_StatePropertyNames.end(), id) == m_StatePropertyNames.end())
        m_StatePropertyNames.push_back(id);
    // Also reached for a name already recorded, so a repeated name gives the same answer each
    // time.
    return defaults == nullptr || defaults->FindFloatPropertyIndex(value.name) < 0;
}

// Starts its own name list afresh but adds to shaderNames, which can thus collect the names of
// several states without duplicates.
void ShaderState::FindPropsAffectingStateBlocks(const ShaderPropertySheet* defaults, dynamic_array<int32_t>& shaderNames)
{
    m_StatePropertyNames.clear();
    m_AlwaysRebuild = false;
    bool rebuild = false;
    const int count = ConvertedTargetCount(m_Blend);
    for (int i = 0; i < count; ++i)
    {
        const ShaderBlendStateDesc::RenderTarget& rt = m_Blend.rt[i];
        // The |= on a bool does not short-circuit, so names go on being recorded after the first
        // one that asks for a rebuild.
        for (const FloatVal* v : {&rt.srcBlend, &rt.destBlend, &rt.srcBlendAlpha, &rt.destBlendAlpha, &rt.colMask,
                                  &rt.blendOp, &rt.blendOpAlpha})
            rebuild |= AddPropertyToArray(defaults, *v);
    }
    // The stencil reference is left out on purpose: it is no part of the device states, and
    // ApplyShaderState reads it anew each time.
    for (const FloatVal* v : {&m_Blend.alphaToMask, &m_Depth.zWrite, &m_Depth.zTest, &m_Raster.culling,
                              &m_Raster.offsetUnits, &m_Raster.offsetFactor, &m_Raster.zClip,
                              &m_Stencil.stencilReadMask, &m_Stencil.stencilWriteMask})
        rebuild |= AddPropertyToArray(defaults, *v);
    for (const ShaderStencilStateDesc::OpDesc* op : {&m_Stencil.general, &m_Stencil.front, &m_Stencil.back})
        for (const FloatVal* v : {&op->comp, &op->pass, &op->fail, &op->zFail})
            rebuild |= AddPropertyToArray(defaults, *v);
    m_AlwaysRebuild = rebuild;
    for (int32_t id : m_StatePropertyNames)
        if (std::find(shaderNames.begin(), shaderNames.end(), id) == shaderNames.end())
            shaderNames.push_back(id);
}

// Judges by the first filed states alone. With none filed, or none built for a device, the answer
// rests on the programs.
bool ShaderState::IsShaderStateSupported() const
{
    if (m_HasUnsupportedProgram)
        return false;
    if (m_DeviceStates.empty() || m_DeviceStates[0].blend == nullptr)
        return true;
    const GfxBlendState& blend = m_DeviceStates[0].blend->sourceState;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (blend.separateMRTBlend && !caps.hasSeparateMRTBlend)
        return false;
    const int count = blend.separateMRTBlend ? 8 : 1;
    for (int i = 0; i < count; ++i)
    {
        const int c = blend.renderTargets[i].blendOp;
        const int a = blend.renderTargets[i].blendOpAlpha;
        // Operations 3 and 4 need min/max support in either the colour or the alpha slot.
        if ((c == 3 || c == 4 || a == 3 || a == 4) && !caps.hasBlendMinMax)
            return false;
        if (c >= 5 && c <= 20 && !caps.hasBlendLogicOps)
            return false;
        // Operations 21 to 35 need the same operation for alpha: colour 21 with alpha 0 fails
        // here, and colour 0 with alpha 21 fails at the next test.
        if (c >= 21 && c <= 35 && (a != c || !caps.hasBlendAdvanced))
            return false;
        if (a >= 21 && a <= 35 && a != c)
            return false;
    }
    return true;
}

// Fills out with one variant per stage, null where the stage has no program. After a device
// failure it can modify the stages' programs, and if no usable set remains it substitutes the
// default shader's programs and marks the shader.
void ShaderState::FindSubProgramsToUse(Shader* shader, Pass* pass, SubPrograms& out, const ShaderPassContext& context)
{
    const ShaderKeywordSet wanted = context.keywords;
    bool failed = false, error = false;
    int retries = 0;
    uint32_t stageMask = 0;
    for (int stage = 0; stage < 6; ++stage)
        if (m_Programs[stage] != nullptr)
            stageMask |= 1u << stage;
    bool useErrorShader = false;
    bool markNotSupported = false;
    for (;;)
    {
        for (int stage = 0; stage < 6; ++stage)
        {
            if (m_Programs[stage] == nullptr)
            {
                out[stage] = nullptr;
                continue;
            }
            ShaderKeywordSet failedKeywords;
            ShaderSnippetResult result = kShaderSnippetSuccess;
            out[stage] = m_Programs[stage]->GetMatchingSubProgram(shader, pass, wanted, stageMask, &failedKeywords, result);
            if (result != kShaderSnippetFailedOnDevice)
                continue;
            // The failure is marked in every stage, since the stages are used together; both the
            // requested keywords and the set that actually failed are marked.
            for (Program* program : m_Programs)
            {
                if (program == nullptr)
                    continue;
                program->MarkVariantAsUnsupported(wanted);
                program->MarkVariantAsUnsupported(failedKeywords);
            }
            for (int s = 0; s < 6; ++s)
                out[s] = nullptr;
            ++retries;
            failed = true;
            // The loop's increment turns -1 into 0, so the choice restarts at the first stage. The
            // tenth failure stops the restarts and records an error instead.
            if (retries < 10)
                stage = -1;
            else
                error = true;
        }
        if (!failed)
            break;
        // failed stays true once set, so each later round passes here again. After one failure,
        // the marked variants are collected and removed, the stages are chosen again, and the next
        // round leaves through the final break when no recorded variant is left.
        InsertUnsupportedVariants();
        if (AnyProgramHoldsUnsupported())
        {
            RemoveUnsupportedPrograms();
            error |= m_HasUnsupportedProgram;
            // The stages were chosen before the removal, so they are chosen again from what
            // remains.
            if (retries < 10)
                continue;
            useErrorShader = true;
            markNotSupported = true;
            break;
        }
        if (error || m_HasUnsupportedProgram)
        {
            useErrorShader = true;
            markNotSupported = true;
        }
        break;
    }
    if (!useErrorShader && out[kShaderVertex] == nullptr && out[kShaderFragment] != nullptr)
    {
        GfxDevice* device = GetUncheckedRealGfxDevice();
        // With no device the renderer is the null one, which skips the check below.
        const GfxDeviceRenderer renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
        // The GL devices set the whole GLSL program from the vertex slot.
        if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore)
        {
            useErrorShader = true;
            // With no failure beforehand, the missing vertex program is reported as a shader
            // error, not as lack of support.
            markNotSupported = failed;
        }
    }
    if (!useErrorShader)
        return;

    // Cleared first, so any stage the default shader cannot fill stays null and no variant of the
    // failed shader is mixed in.
    for (int s = 0; s < 6; ++s)
        out[s] = nullptr;
    Shader* errorShader = Shader::GetDefault();
    IntShader* errorForm = errorShader != nullptr ? errorShader->GetIntShader() : nullptr;
    if (errorForm != nullptr && !errorForm->GetSubShaders().empty())
    {
        // A negative active index, meaning none chosen, falls back to the first sub-shader.
        SubShader& sub = *errorForm->GetSubShaders()[size_t(std::max(0, errorForm->GetActiveSubShaderIndex()))];
        if (sub.GetPassCount() > 0 && sub.GetPass(0)->GetState() != nullptr)
        {
            ShaderState& state = *sub.GetPass(0)->GetState();
            for (int s = 0; s < 6; ++s)
            {
                Program* program = state.m_Programs[s];
                if (program == nullptr || program->GetSubProgramCount() == 0)
                    continue;
                // Taken by position without keyword matching, so it is compiled here before the
                // device gets it.
                out[s] = program->GetSubProgram(0);
                out[s]->EnsureCompiled();
            }
        }
    }
    if (markNotSupported)
        Shader::MarkShaderStateNotSupported(shader);
    else
        Shader::MarkShaderHasErrors(shader);
}

// Returns the vertex variant's channel mask, or all bits set when there is no vertex variant. The
// programs are chosen and reported through out even without a device; everything after that needs
// one.
uint32_t ShaderState::ApplyShaderState(uint32_t key, const ShaderPropertySheet* local, const ShaderPassContext& context,
                                       Shader* shader, Pass* pass, SubPrograms* out, const DeviceRenderStateBlock* block)
{
    SubPrograms chosen;
    FindSubProgramsToUse(shader, pass, chosen, context);
    if (out != nullptr)
        *out = chosen;
    const uint32_t result = chosen[kShaderVertex] != nullptr ? chosen[kShaderVertex]->GetChannelMask() : 0xFFFFFFFFu;
    GfxDevice* target = GetShaderGfxDevice();
    if (target == nullptr)
        return result;
    GfxDevice& device = *target;
    const ShaderPropertySheet* global = &context.properties;
    SetShadersOnDevice(device, chosen, local, global);

    // Declared out here because states may point to it until the end of the function.
    DeviceStates fresh;
    const DeviceStates* states = nullptr;
    // Some property had no default, so the filed states are bypassed and built from the current
    // values.
    if (m_AlwaysRebuild)
    {
        BuildDeviceStates(device, local, global, fresh);
        states = &fresh;
    }
    else
    {
        states = FindDeviceStates(key, device, local, global, fresh);
        if (states == nullptr)
        {
            BuildDeviceStates(device, local, global, fresh);
            states = &fresh;
        }
    }
    // Copies of the pointers: the override may replace them for this draw without altering the
    // filed entry.
    const DeviceBlendState* blendState = states->blend;
    const DeviceDepthState* depthState = states->depth;
    const DeviceRasterState* rasterState = states->raster;
    const DeviceStencilState* stencilState = states->stencil;
    int reference = Truncated(m_StencilRef.Read(local, global));
    if (block != nullptr)
        block->Override(blendState, rasterState, depthState, stencilState, reference);
    device.SetBlendState(blendState);
    device.SetDepthState(depthState);
    device.SetRasterState(rasterState);
    // Blend, depth and raster states are bound either way; the flag decides whether the stencil
    // state goes along with the reference.
    if (context.setStencilState)
        device.SetStencilState(stencilState, reference);
    else
        device.SetStencilRefWhenStencilWasSkipped(reference);
    return result;
}
} // namespace Lumaq
