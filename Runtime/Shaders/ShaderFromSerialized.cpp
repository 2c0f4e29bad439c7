/*
 * Turns the parsed form of a shader into its runtime form by walking down the tree: shader,
 * sub-shaders, passes, per-stage programs, then one sub-program per variant. Each level builds its
 * children through the function for the next level, and null from a child means "leave this one
 * out", though an unresolved use-pass costs its whole sub-shader. Variant programs come from the
 * shader's blob when the record has a blob index, so the blob must be loaded before the conversion
 * starts. Property names met on the way are gathered in the set of the pass that uses them. The
 * device and its capabilities decide what is kept, so the result fits only the device it was built
 * on.
 */
#include "Runtime/Shaders/ShaderFromSerialized.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Logging/RepeatingLogMessage.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/GpuProgramData.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstring>

namespace Lumaq
{
namespace
{
// The shader may be null throughout the sub-program code, so log messages take its name and
// instance ID through these two helpers.
const char* ShaderNameOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetName() : "<unknown shader>";
}

int32_t InstanceIDOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

// A value is either bound to a property, by name, or constant, never both: when the name is valid
// the stored constant is not copied and out.val keeps its default.
FloatVal Convert(const SerializedShaderFloatValue& value)
{
    FloatVal out;
    if (value.name.IsValid())
        out.name = value.name;
    else
        out.val = value.val;
    return out;
}

void ConvertSerializedStencilOp(const SerializedStencilOp& in, ShaderStencilStateDesc::OpDesc& out)
{
    out.comp = Convert(in.comp);
    out.pass = Convert(in.pass);
    out.fail = Convert(in.fail);
    out.zFail = Convert(in.zFail);
}

// Registers one group of parameters at the level given by cb and structIndex. -1 for both means
// outside any constant buffer, -1 for structIndex alone means directly in the buffer. Names also
// go into the pass's set through the last argument.
void AddGpuProgramParameters(GpuProgramParameters& params, const dynamic_array<SerializedSubProgram::MatrixParameter>& matrices,
                             const dynamic_array<SerializedSubProgram::VectorParameter>& vectors, int cb, int structIndex,
                             PropertyNamesSet& names)
{
    for (const auto& v : vectors)
        params.AddVectorParam(v.m_Name.c_str(), v.m_Index, v.m_ArraySize, ShaderParamType(v.m_Type), v.m_Dim, cb,
                              structIndex, &names);
    for (const auto& m : matrices)
        params.AddMatrixParam(m.m_Name.c_str(), m.m_Index, m.m_ArraySize, ShaderParamType(m.m_Type), m.m_RowCount, 4,
                              cb, structIndex, &names);
}

struct BuiltinBuffer
{
    const char* label;
    const CbKey* key;
};

// Decides how a constant buffer is treated. The instancing prefix is tested first and holds on
// every renderer; the built-in stereo and draw-call buffers are recognised only on the three
// renderers listed. The size must already be rounded up to 16 bytes, since it is compared with the
// registered one.
ConstantBufferKind KindOf(const core::string& name, int32_t nameID, uint32_t size, const Shader* shader)
{
    if (name.size() >= 15 && std::strncmp(name.c_str(), "VorlaInstancing", 15) == 0)
        return kConstantBufferInstancing;
    GfxDevice* device = GetUncheckedRealGfxDevice();
    // Without a device the renderer counts as 0, which is not in the list below, so the buffer is
    // ordinary.
    const int renderer = device != nullptr ? int(device->GetRenderer()) : 0;
    if (renderer != 2 && renderer != 13 && renderer != 16)
        return kConstantBufferOrdinary;
    const BuiltinBuffer buffers[] = {{"VorlaStereoGlobals", &StereoGlobalsConstantBuffer::kCbKey},
                                     {"VorlaStereoEyeIndex", &StereoEyeIndexConstantBuffer::kCbKey},
                                     {"VorlaStereoEyeIndices", &StereoEyeIndicesConstantBuffer::kCbKey},
                                     {"VorlaDrawCallInfo", &DrawCallInfoConstantBuffer::kCbKey}};
    for (const BuiltinBuffer& buffer : buffers)
    {
        // A CbKey holds the size in its upper 32 bits and the name ID in its lower 32, so the cast
        // compares names only and the shift below extracts the size.
        if (uint32_t(*buffer.key) != uint32_t(nameID))
            continue;
        const uint32_t registered = uint32_t(*buffer.key >> 32);
        if (registered == size)
            return kConstantBufferStereo;
        // A buffer with the right name but another size is not treated as the built-in one: it is
        // reported and handled as an ordinary buffer.
        WarningStringObject(Format("Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not work.",
                                   buffer.label, int(registered), int(size), ShaderNameOf(shader)).c_str(),
                            InstanceIDOf(shader));
        return kConstantBufferOrdinary;
    }
    return kConstantBufferOrdinary;
}
} // namespace

// CheckGpuProgramUsable answers with a code, of which only 0 means usable.
bool IsGpuProgramUsable(ShaderGpuProgramType type, const Shader*)
{
    return CheckGpuProgramUsable(type) == 0;
}

// Returns a new form the caller owns, or null when neither the shader nor its fallback yields a
// sub-shader. The steps are ordered: names and default properties, own sub-shaders, fallback,
// linking, and only then the test for emptiness.
IntShader* ShaderFromSerializedShader(SerializedShader& parsed, dynamic_array<PPtr<Shader>>& dependencies, bool baked,
                                      Shader* shader)
{
    // A baked shader keeps its stored dependency list. Otherwise the list starts empty here,
    // before the use-pass lookups, the fallback and the linking receive it.
    if (!baked)
        dependencies.clear();
    IntShader* form = VORLA_NEW(IntShader, kMemShader)();
    form->m_Name = parsed.m_Name;
    form->m_CustomEditorName = parsed.m_CustomEditorName;
    // A shader that names itself as its fallback gets no fallback name in the form.
    if (!(!parsed.m_FallbackName.empty() && parsed.m_FallbackName == parsed.m_Name))
        form->m_FallbackName = parsed.m_FallbackName;
    for (const SerializedShaderDependency& dependency : parsed.m_Dependencies)
        form->m_Dependencies.push_back(std::make_pair(dependency.from, dependency.to));

    ShaderPropertySheet* defaults = VORLA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    for (const SerializedProperty& property : parsed.m_PropInfo.m_Props)
    {
        const FastPropertyName name(property.m_Name.c_str());
        const Vector4f value(property.m_DefValue[0], property.m_DefValue[1], property.m_DefValue[2], property.m_DefValue[3]);
        // Only bit 0x20 of the flags matters here. It requests the gamma flag for types 1 to 3,
        // while type 0 has that flag in any case.
        const uint32_t gamma = (property.m_Flags & 0x20u) != 0 ? ShaderPropertySheet::kSetFlagGamma : 0;
        switch (property.m_Type)
        {
            case 0: defaults->SetVector(name, value, ShaderPropertySheet::kSetFlagGamma); break;
            case 1: defaults->SetVector(name, value, gamma); break;
            case 2:
            case 3: defaults->SetFloat(name, property.m_DefValue[0], gamma); break;
            case 4:
            {
                // The declaration borrows the default name from the parsed form, so the parsed
                // property has to outlive this call.
                SerializedTextureProperty declaration;
                declaration.m_DefaultName = property.m_DefTexture.m_DefaultName.c_str();
                declaration.m_TexDim = TextureDimension(property.m_DefTexture.m_TexDim);
                defaults->AddTextureFromInfo(FastTexturePropertyName(name), &declaration);
                break;
            }
            // Properties of any other type get no default value and raise no message.
            default: break;
        }
    }
    form->SetDefaultProperties(defaults);

    // Order is kept but rejected sub-shaders leave no gap, so indices can differ from the parsed
    // form: if the second of three is rejected, the third one gets index 1.
    for (SerializedSubShader& serialized : parsed.m_SubShaders)
        if (SubShader* sub = CreateFromSerializedSubShader(serialized, dependencies, baked, shader))
            form->GetSubShaders().push_back(sub);
    // Must run before the emptiness test below, so that a shader with no usable sub-shader of its
    // own can still live on those of its fallback.
    form->ResolveFallback(parsed, shader, dependencies, baked);
    form->LinkShader(parsed, dependencies, baked);

    if (!form->GetSubShaders().empty())
        return form;
    if (!parsed.m_DisableNoSubshadersMessage)
    {
        printf_console("ERROR: Shader ");
        printf_console("Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
    }
    VORLA_DELETE(form, kMemShader);
    return nullptr;
}

// Builds one sub-shader, or returns null when a use-pass cannot be resolved. A normal pass that
// comes back null is merely left out, so the sub-shader may end up with fewer passes than were
// stored.
SubShader* CreateFromSerializedSubShader(SerializedSubShader& serialized, dynamic_array<PPtr<Shader>>& dependencies,
                                         bool baked, Shader* shader)
{
    SubShader* sub = VORLA_NEW(SubShader, kMemShader)();
    for (SerializedPass& pass : serialized.m_Passes)
    {
        switch (pass.m_Type)
        {
            case Pass::kPassNormal:
                if (Pass* made = CreateFromSerializedPass(pass, shader))
                    sub->AddPass(made);
                break;
            case Pass::kPassGrab: sub->AddPass(CreateFromSerializedGrabPass(pass)); break;
            case Pass::kPassUse:
            {
                bool added = false;
                // The last slash separates shader and pass, as shader names may contain slashes
                // themselves: "A/B/SHADOW" looks for pass "SHADOW" in shader "A/B". With no slash,
                // or only a leading one, there is no shader name and the use-pass counts as
                // unresolved.
                const size_t slash = pass.m_UseName.rfind('/');
                if (slash != core::string::npos && slash != 0)
                {
                    // The whole shader name is looked up, however long.
                    const core::string shaderName = pass.m_UseName.substr(0, slash);
                    const core::string passName = pass.m_UseName.substr(slash + 1);
                    Shader* source = FindLumaqShader(shaderName, dependencies, baked);
                    // The source needs a runtime form by now; without one, or with an empty one,
                    // the use-pass is unresolved.
                    IntShader* form = source != nullptr ? source->GetIntShader() : nullptr;
                    if (form != nullptr && !form->GetSubShaders().empty())
                    {
                        dynamic_array<Pass*> found(kMemTempAlloc);
                        // Only the first sub-shader of the source is searched. Every pass of that
                        // name is added, and it is the source's own Pass object that is handed
                        // over, not a rebuilt one.
                        form->GetSubShaders()[0]->FindNamedPasses(passName, found);
                        for (Pass* p : found)
                            sub->AddPass(p);
                        added = !found.empty();
                    }
                }
                // A sub-shader lacking a pass it asks for is given up as a whole, so the shader
                // moves on to its next sub-shader or its fallback.
                if (!added)
                {
                    VORLA_DELETE(sub, kMemShader);
                    return nullptr;
                }
                break;
            }
            default: break;
        }
    }
    sub->m_Tags = serialized.m_Tags.tags;
    sub->m_LOD = serialized.m_LOD;
    return sub;
}

// Builds a normal pass: state first, then tags, then the programs of each stage. Returns null only
// for a deferred pass on a device without deferred shading.
Pass* CreateFromSerializedPass(SerializedPass& serialized, Shader* shader)
{
    const TagMap& stateTags = serialized.m_State.m_Tags.tags;
    if (!GetGraphicsCaps().hasDeferredShading)
    {
        auto it = stateTags.find(shadertag::kLightMode);
        if (it != stateTags.end() && it->second == shadertag::kPassLightModeTagNameIDs[kPassDeferred])
            return nullptr;
    }
    Pass* pass = VORLA_NEW(Pass, kMemShader)(Pass::kPassNormal);
    ShaderState& state = *pass->GetState();
    FromSerializedShaderState(state, serialized.m_State, pass->GetPropertyNames());
    pass->GetTags() = stateTags;
    // A pass with lighting on but no LightMode tag is tagged as a vertex-lit pass. An explicit tag
    // is left alone.
    if (serialized.m_State.lighting && pass->GetTags().find(shadertag::kLightMode) == pass->GetTags().end())
        pass->GetTags()[shadertag::kLightMode] = shadertag::kVertex;
    pass->m_HasInstancingVariant = serialized.m_HasInstancingVariant;
    pass->m_Name = serialized.m_State.m_Name;
    for (int stage = 0; stage < SerializedPass::kStageCount; ++stage)
    {
        // Bit n of the mask says that stage n has a program: a mask of 5 builds stages 0 and 2 and
        // skips the others.
        if ((serialized.m_ProgramMask & (1u << stage)) == 0)
            continue;
        Program* program = CreateFromSerializedProgram(serialized.m_Programs[stage], ShaderType(stage),
                                                       serialized.m_State.gpuProgramID, pass->GetPropertyNames(), shader);
        // The state takes the program before Release gives up the reference held here since
        // creation; in the other order the program could be gone before it is stored.
        state.SetProgram(ShaderType(stage), program);
        program->Release();
    }
    // Runs once all stages are set, so it sees the complete set of programs.
    state.RemoveUnsupportedPrograms();
    return pass;
}

// Unlike a normal pass, a grab pass takes its name and tags from the pass record itself, not from
// its state, and has no programs. An empty texture name leaves m_GrabTextureName as constructed.
Pass* CreateFromSerializedGrabPass(const SerializedPass& serialized)
{
    Pass* pass = VORLA_NEW(Pass, kMemShader)(Pass::kPassGrab);
    pass->m_Name = serialized.m_Name;
    pass->GetTags() = serialized.m_Tags.tags;
    if (!serialized.m_TextureName.empty())
        pass->m_GrabTextureName.Init(serialized.m_TextureName.c_str());
    return pass;
}

// Copies the fixed-function state, keeping property-bound values bound, and then registers the
// device states. The names set belongs to the pass and receives the stencil reference property.
void FromSerializedShaderState(ShaderState& state, const SerializedShaderState& serialized, PropertyNamesSet& names)
{
    state.m_Raster.culling = Convert(serialized.culling);
    state.m_Raster.offsetUnits = Convert(serialized.offsetUnits);
    state.m_Raster.offsetFactor = Convert(serialized.offsetFactor);
    state.m_Raster.zClip = Convert(serialized.zClip);
    state.m_Blend.separateBlend = serialized.rtSeparateBlend;
    // Without separate blending only target 0 is filled in; the other entries of state.m_Blend.rt
    // keep their defaults.
    const int targets = serialized.rtSeparateBlend ? 8 : 1;
    for (int i = 0; i < targets; ++i)
    {
        const SerializedShaderRTBlendState& in = serialized.rtBlend[i];
        ShaderBlendStateDesc::RenderTarget& out = state.m_Blend.rt[i];
        out.srcBlend = Convert(in.srcBlend);
        out.destBlend = Convert(in.destBlend);
        out.srcBlendAlpha = Convert(in.srcBlendAlpha);
        out.destBlendAlpha = Convert(in.destBlendAlpha);
        out.blendOp = Convert(in.blendOp);
        out.blendOpAlpha = Convert(in.blendOpAlpha);
        out.colMask = Convert(in.colMask);
    }
    state.m_Blend.alphaToMask = Convert(serialized.alphaToMask);
    state.m_Depth.zWrite = Convert(serialized.zWrite);
    state.m_Depth.zTest = Convert(serialized.zTest);
    state.m_StencilRef = Convert(serialized.stencilRef);
    const int32_t refID = state.m_StencilRef.name.index;
    // -1 means the reference is a constant. A name index with either of its top two bits set is
    // not added: 5 goes in, 0x40000005 does not.
    if (refID != -1 && (uint32_t(refID) & 0xC0000000u) == 0)
        names.insert_one(refID);
    state.m_Stencil.stencilReadMask = Convert(serialized.stencilReadMask);
    state.m_Stencil.stencilWriteMask = Convert(serialized.stencilWriteMask);
    ConvertSerializedStencilOp(serialized.stencilOp, state.m_Stencil.general);
    ConvertSerializedStencilOp(serialized.stencilOpFront, state.m_Stencil.front);
    ConvertSerializedStencilOp(serialized.stencilOpBack, state.m_Stencil.back);
    state.m_GpuProgramID = serialized.gpuProgramID;

    // Shadow casters get no depth offset of their own.
    auto lightMode = serialized.m_Tags.tags.find(shadertag::kLightMode);
    // Only a constant offset of exactly 1, 1 is cleared. An offset of 2, 1, or one driven by a
    // property, stays even on a shadow caster.
    if (state.m_Raster.offsetUnits.IsConstant() && state.m_Raster.offsetUnits.val == 1 &&
        state.m_Raster.offsetFactor.IsConstant() && state.m_Raster.offsetFactor.val == 1 &&
        lightMode != serialized.m_Tags.tags.end() && lightMode->second == shadertag::kShadowCaster)
    {
        state.m_Raster.offsetUnits = FloatVal(0);
        state.m_Raster.offsetFactor = FloatVal(0);
    }
    const ShaderPropertySheet* global = g_SharedPassContext != nullptr ? &g_SharedPassContext->properties : nullptr;
    // Comes last because the device states are made from the values set above, including the
    // cleared offset. Without a shared pass context the property sheets are null.
    state.AddDeviceStates(0, global, global);
}

// Builds the program of one stage and never returns null: when every variant is rejected, the
// program simply has no sub-programs. The caller holds the reference and must release it.
Program* CreateFromSerializedProgram(SerializedProgram& serialized, ShaderType stage, int gpuProgramID,
                                     PropertyNamesSet& names, Shader* shader)
{
    Program* program = VORLA_NEW(Program, kMemShader)(kMemShader, serialized.m_SubPrograms.size(), stage);
    program->SetGpuProgramID(gpuProgramID);
    bool first = true;
    for (const SerializedSubProgram& record : serialized.m_SubPrograms)
    {
        SubProgram* sub = CreateFromSerializedSubProgram(record, names, shader);
        if (sub == nullptr)
            continue;
        // Only the first variant that is kept gets compiled at once; rejected ones do not use up
        // that turn, and later ones are added without compiling here.
        if (first)
            sub->EnsureCompiled();
        first = false;
        program->AddSubProgram(sub);
    }
    return program;
}

// Makes one variant, or returns null when the device cannot run it. A record with a blob index is
// mostly a pointer: the full record is loaded from the blob and this function calls itself on it.
// The cheap tests on tier, capabilities and type come first, so that unsuitable variants are
// dropped before their data is decoded.
SubProgram* CreateFromSerializedSubProgram(const SerializedSubProgram& record, PropertyNamesSet& names, Shader* shader)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Tiers up to 2 must equal the active tier, while higher values suit any tier: with tier 2
    // active, a record for tier 1 is dropped and one with 3 goes on.
    if (record.m_ShaderHardwareTier <= 2 && record.m_ShaderHardwareTier != int(caps.activeTier))
        return nullptr;
    // Every required bit must be present in the device's capabilities: requirements 5 with
    // capabilities 1 leave 4 and reject the record.
    if ((uint32_t(record.m_ShaderRequirements) & ~caps.shaderCaps) != 0)
        return nullptr;
    // 0xFFFFFFFF marks a record that has no blob entry and is built from its own fields.
    if (record.m_BlobIndex != 0xFFFFFFFFu)
    {
        // Type 0 in the record decides nothing yet; the type stored in the blob data is tested
        // instead.
        if (record.m_GpuProgramType != 0 && !IsGpuProgramUsable(ShaderGpuProgramType(record.m_GpuProgramType), shader))
            return nullptr;
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (shader != nullptr && shader->GetBlobData(record.m_BlobIndex, data, size))
        {
            const int type = GetGpuProgramTypeFromData(data, data + size);
            if (type != 0 && !IsGpuProgramUsable(ShaderGpuProgramType(type), shader))
                return nullptr;
            size_t codeOffset = 0;
            if (SerializedSubProgram* full = LoadGpuProgramFromData(data, data + size, codeOffset))
            {
                SubProgram* made = CreateFromSerializedSubProgram(*full, names, shader);
                // The loaded record belongs to this function and goes away here, so the
                // sub-program may not keep pointers into it.
                VORLA_DELETE(full, kMemShader);
                return made;
            }
            WarningStringObject(Format("Failed to load GpuProgram from binary shader data in '%s'.", ShaderNameOf(shader)).c_str(),
                                InstanceIDOf(shader));
        }
        else
        {
            GfxDevice* device = GetUncheckedRealGfxDevice();
            // The null renderer stays quiet when blob data is absent. In both warning cases
            // control goes on to the record's own fields and the type test below.
            if (device != nullptr && device->GetRenderer() != kGfxRendererNull)
                WarningStringObject(Format("Failed to find expected binary shader data in '%s'.", ShaderNameOf(shader)).c_str(),
                                    InstanceIDOf(shader));
        }
    }
    if (!IsGpuProgramUsable(ShaderGpuProgramType(record.m_GpuProgramType), shader))
        return nullptr;

    core::string name(ShaderNameOf(shader));
    SubProgram* sub = VORLA_NEW(SubProgram, kMemShader)(name, ShaderGpuProgramType(record.m_GpuProgramType),
                                                        record.m_ProgramCode, &names, record.m_KeywordSet);
    // Targets 12 to 27 map to vertex inputs 0 to 15, so target 14 becomes input 2. Channels
    // outside either range are ignored.
    for (const SerializedBindChannel& channel : record.m_Channels.m_Channels)
        if (channel.source >= 0 && channel.source < kShaderChannelCount && channel.target >= 12 && channel.target <= 27)
            sub->SetVertexInput(channel.source, channel.target - 12);
    // If no channel was accepted, the stored source map serves as the mask, or 1 when that is 0
    // too, so the mask is never left at zero.
    if (sub->GetChannelMask() == 0)
        sub->SetChannelMask(record.m_Channels.m_SourceMap != 0 ? uint32_t(record.m_Channels.m_SourceMap) : 1u);

    GpuProgramParameters& params = sub->GetParams();
    AddGpuProgramParameters(params, record.m_MatrixParams, record.m_VectorParams, -1, -1, names);
    for (size_t i = 0; i < record.m_ConstantBuffers.size(); ++i)
    {
        const SerializedSubProgram::ConstantBuffer& cb = record.m_ConstantBuffers[i];
        const FastPropertyName cbName(cb.m_Name.c_str());
        // Rounds up to a multiple of 16: 20 becomes 32 and 32 stays 32. The rounded size is used
        // for the kind test, the device key and the parameters alike, so that they agree.
        const uint32_t size = (uint32_t(cb.m_Size) + 15u) & ~15u;
        // Stays -1 when no binding carries the buffer's name; otherwise the first match wins.
        int bindIndex = -1;
        for (const SerializedSubProgram::BufferBinding& binding : record.m_ConstantBufferBindings)
        {
            if (binding.m_Name == cb.m_Name)
            {
                bindIndex = binding.m_Index;
                break;
            }
        }
        const ConstantBufferKind kind = KindOf(cb.m_Name, cbName.index, size, shader);
        // The key has the layout KindOf reads: size in the upper half, name ID in the lower. No
        // data is passed, only the key.
        if (GfxDevice* device = GetShaderGfxDevice())
            device->UpdateConstantBuffer((CbKey(size) << 32) | uint32_t(cbName.index), nullptr, 0);
        const int index = params.AddConstantBuffer(cb.m_Name.c_str(), size, bindIndex, kind);
        AddGpuProgramParameters(params, cb.m_MatrixParams, cb.m_VectorParams, index, -1, names);
        for (const SerializedSubProgram::StructParameter& s : cb.m_StructParams)
        {
            // Members are filed under both the buffer index and the struct index returned here, so
            // the buffer and the struct must be added before them.
            const int structIndex = params.AddStructParam(index, s.m_Name.c_str(), s.m_Index, s.m_StructSize, s.m_ArraySize);
            AddGpuProgramParameters(params, s.m_MatrixMembers, s.m_VectorMembers, index, structIndex, names);
        }
    }
    for (const SerializedSubProgram::TextureParameter& t : record.m_TextureParams)
        params.AddTextureParam(t.m_Name.c_str(), t.m_Index, t.m_SamplerIndex, t.m_MultiSampled, TextureDimension(t.m_Dim),
                               &names);
    // Exceeding the texture limit drops this variant only: the sub-program is freed, and
    // CreateFromSerializedProgram skips the null and tries the next.
    if (int(params.m_TextureParams.size()) > caps.maxTextureUnits)
    {
        LogRepeatingStringWithFlags(Format("Shader '%s' uses %d texture parameters, more than the %d supported by the current graphics device.",
                                           ShaderNameOf(shader), int(params.m_TextureParams.size()), caps.maxTextureUnits),
                                    kLogMessageFlagScriptingWarning, InstanceIDOf(shader));
        VORLA_DELETE(sub, kMemShader);
        return nullptr;
    }
    for (const SerializedSubProgram::UAVParameter& u : record.m_UAVParams)
        params.AddUAVParam(u.m_Name.c_str(), u.m_Index, u.m_OriginalIndex, &names);
    // The same rule for random write textures, against their own limit.
    if (int(params.m_UAVParams.size()) > caps.maxRandomWrites)
    {
        LogRepeatingStringWithFlags(Format("Shader '%s' uses %d random write textures, more than the %d supported by the current graphics device.",
                                           ShaderNameOf(shader), int(params.m_UAVParams.size()), caps.maxRandomWrites),
                                    kLogMessageFlagScriptingWarning, InstanceIDOf(shader));
        VORLA_DELETE(sub, kMemShader);
        return nullptr;
    }
    for (const SerializedSubProgram::SamplerParameter& s : record.m_Samplers)
    {
        GfxSamplerParam sampler;
        // Bytes 0 to 3 take the bind point and bytes 4 to 7 the sampler; clearing first leaves no
        // stray values in any other bytes.
        std::memset(&sampler, 0, sizeof(sampler));
        std::memcpy(reinterpret_cast<uint8_t*>(&sampler), &s.bindPoint, 4);
        std::memcpy(reinterpret_cast<uint8_t*>(&sampler) + 4, &s.sampler, 4);
        params.m_Samplers.push_back(sampler);
    }
    for (const SerializedSubProgram::BufferBinding& b : record.m_BufferParams)
        params.AddBufferParam(b.m_Name.c_str(), b.m_Index, &names, -1, -1);
    // Must follow the last added parameter, since the maximum size is worked out from the
    // parameters present.
    params.UpdatePrepareValuesMaximumBufferSize();
    return sub;
}
} // namespace Lumaq
