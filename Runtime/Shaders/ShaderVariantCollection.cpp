/*
 * Draws a dummy triangle with the passes and keywords of each stored variant, so that their
 * programs and states are put to use ahead of real rendering. WarmupShaders prepares the frame,
 * the vertex chunk and the matrices, then WarmupShadersImpl finds the passes that match each
 * variant and hands them to a callback. The callback puts the variant's keywords into the pass
 * context and draws the shared chunk. The chunk is filled once and reused for all these draws.
 */
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Instancing.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstring>

namespace
{
// Position, normal, colour, UV0, UV1 and tangent in one 60-byte stream.
constexpr uint32_t kWarmupChannelMask = 159;
// The tangent, last in the layout, starts at byte 44 and holds four floats: 44 + 16 = 60. Stride,
// channel mask and layout must change together.
constexpr uint32_t kWarmupVertexStride = 60;
constexpr int kInstancingKeyword = 26;

VertexChannelsInfo WarmupChannels()
{
    VertexChannelsInfo info;
    // Channels missing from the layout stay zeroed. The listed ones, 0 to 4 and 7, are the bits of
    // the mask: 1 + 2 + 4 + 8 + 16 + 128 = 159.
    std::memset(&info, 0, sizeof(info));
    struct Layout
    {
        int channel;
        uint8_t offset, format, dimension;
    };
    const Layout layout[] = {{0, 0, kVertexFormatFloat, 3},  {1, 12, kVertexFormatFloat, 3},
                             {2, 24, kVertexFormatColor, 4}, {3, 28, kVertexFormatFloat, 2},
                             {4, 36, kVertexFormatFloat, 2}, {7, 44, kVertexFormatFloat, 4}};
    for (const Layout& l : layout)
        info.channels[l.channel] = ChannelInfo{0, l.offset, l.format, l.dimension};
    return info;
}

// The shader's declared defaults, or an empty sheet for a shader without them.
const ShaderPropertySheet* DefaultSheet(Shader& shader)
{
    return shader.GetIntShader() != nullptr ? shader.GetIntShader()->GetDefaultProperties() : nullptr;
}

void ShaderWarmupFuncImpl(Shader* shader, int, Lumaq::Pass* pass, const ShaderKeywordSet& keywords, DynamicVBO* vbo,
                          void* userData, ShaderPassContext& context)
{
    // Replaces the previous variant's keywords in the context that all the draws share; its other
    // contents carry over. The user data must be the chunk handle that WarmupShaders passes in.
    context.keywords = keywords;
    DrawVBOChunkWithPass(*shader, *pass, context, *vbo, *static_cast<const DynamicVBOChunkHandle*>(userData));
}
} // namespace

ShaderVariantCollection::ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

ShaderVariantCollection::~ShaderVariantCollection()
{
}

void ShaderVariantCollection::AddVariant(Shader* shader, const Variant& variant)
{
    // The first variant of a shader creates its entry. Duplicates are not filtered out, so a
    // variant added twice is drawn twice.
    m_Shaders[PPtr<Shader>(shader)].push_back(variant);
}

// Returns null on the null renderer or when no chunk can be had, and the caller then skips all
// drawing. The handle is usable only with a non-null result.
DynamicVBO* GetDummyVBOChunk(DynamicVBOChunkHandle& chunk)
{
    GfxDevice& device = GetGfxDevice();
    if (device.GetRenderer() == kGfxRendererNull)
        return nullptr;
    DynamicVBO& vbo = device.GetDynamicVBO();
    if (!vbo.GetChunk(kWarmupVertexStride, 3, 0, kPrimitiveTriangleStrip, &chunk))
        return nullptr;
    // All three vertices are identical, with every channel zero, so the draw needs no real mesh
    // data.
    std::memset(chunk.vbPtr, 0, kWarmupVertexStride * 3);
    vbo.ReleaseChunk(chunk, 3, 0);
    return &vbo;
}

bool DrawVBOChunkWithPass(Shader& shader, Lumaq::Pass& pass, ShaderPassContext& context, DynamicVBO& vbo,
                          const DynamicVBOChunkHandle& chunk)
{
    Lumaq::SubPrograms chosen;
    const uint32_t channels = pass.ApplyPass(0, DefaultSheet(shader), context, &shader, 0, nullptr, &chosen, nullptr);
    // This value means that no vertex sub-program was chosen, so there is nothing to draw with.
    if (channels == 0xFFFFFFFFu)
        return false;
    GfxDevice& device = GetGfxDevice();
    if (context.keywords.IsEnabled(kInstancingKeyword) && pass.m_HasInstancingVariant && Instancing::NeedsShaderWarmup())
    {
        GpuProgram* programs[6] = {};
        const GpuProgramParameters* parameters[6] = {};
        Lumaq::ResolveSubPrograms(chosen, programs, parameters);
        InstancingBatcher batcher;
        batcher.BuildFrom(parameters, 6, nullptr);
        if (batcher.SetupForShaderWarmup(device))
        {
            const uint32_t maxInstances = uint32_t(batcher.GetMaxInstanceCount());
            // Draws once for each step of 32 instances and ends on the exact maximum. With a
            // maximum of 100 the counts are 32, 64, 96 and 100; with 64 they are 32 and 64, as 96
            // is no longer below 64 + 32.
            for (uint32_t n = 32; n < maxInstances + 32; n += 32)
            {
                device.AdjustInstancingConstantBufferBindings(nullptr, nullptr, 0, n < maxInstances ? n : maxInstances);
                vbo.DrawChunk(chunk, ShaderChannelMask(channels), ShaderChannelMask(kWarmupChannelMask),
                              device.GetVertexDeclaration(WarmupChannels()), nullptr, 0);
            }
        }
        // Sets the instance count back to zero after the last step, and also when the batcher
        // could not be set up.
        device.AdjustInstancingConstantBufferBindings(nullptr, nullptr, 0, 0);
        return true;
    }
    vbo.DrawChunk(chunk, ShaderChannelMask(channels), ShaderChannelMask(kWarmupChannelMask),
                  device.GetVertexDeclaration(WarmupChannels()), nullptr, 0);
    return true;
}

void ShaderVariantCollection::WarmupShaders()
{
    if (m_WarmedUp)
        return;
    m_WarmedUp = true;
    if (m_Shaders.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    bool openedFrame = false;
    // Opens a frame only when the caller has none open, and closes only a frame opened here, so a
    // caller's own frame goes on undisturbed.
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            // BeginFrame has already run, so it is paired with EndFrame even on this early exit.
            device.EndFrame();
            return;
        }
        openedFrame = true;
    }
    DynamicVBOChunkHandle chunk;
    if (DynamicVBO* vbo = GetDummyVBOChunk(chunk))
    {
        // Must be created before the next line replaces the device's matrices. Its scope ends
        // before the frame is closed.
        DeviceMVPMatricesState saved(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, device);
        WarmupShadersImpl(&ShaderWarmupFuncImpl, vbo, &chunk);
    }
    if (openedFrame)
        device.EndFrame();
}

void ShaderVariantCollection::WarmupShadersImpl(PerPassFunction function, DynamicVBO* vbo, void* userData)
{
    // Works on a local context that starts from the shared one when that exists, so the keywords
    // written for each variant go into the local one.
    ShaderPassContext context(kMemTempAlloc);
    if (g_SharedPassContext != nullptr)
        context.CopyFrom(*g_SharedPassContext);
    dynamic_array<std::pair<int, Lumaq::Pass*>> matched(kMemTempAlloc);
    for (auto& entry : m_Shaders)
    {
        Object* object = InstanceIDToObject(entry.first.GetInstanceID());
        // An id that no longer leads to a live object, or leads to one of another type, gives
        // null, and the entry is skipped.
        Shader* shader = object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr;
        if (shader == nullptr || shader->GetIntShader() == nullptr || entry.second.empty())
            continue;
        for (const Variant& variant : entry.second)
        {
            matched.clear();
            // The cast turns a negative pass type into a huge number, so one test limits it to the
            // 15 light modes, 0 to 14. For any other value nothing matches and nothing is drawn.
            if (uint32_t(variant.passType) <= 14)
            {
                const int maxLOD = Shader::GetGlobalMaximumShaderLOD();
                const dynamic_array<Lumaq::SubShader*>& subs = shader->GetIntShader()->GetSubShaders();
                for (size_t s = 0; s < subs.size(); ++s)
                {
                    // A sub-shader exactly at the limit still counts. Matches are gathered from
                    // every sub-shader within it, not just from the first that fits.
                    if (subs[s]->m_LOD > maxLOD)
                        continue;
                    for (int p = 0; p < subs[s]->GetPassCount(); ++p)
                        if (subs[s]->GetPass(p)->GetLightMode() == variant.passType)
                            matched.push_back(std::make_pair(int(s), subs[s]->GetPass(p)));
                }
            }
            for (const auto& pass : matched)
                if (pass.second->GetType() == Lumaq::Pass::kPassNormal)
                    function(shader, pass.first, pass.second, variant.keywords, vbo, userData, context);
        }
    }
}

VORLA_IMPLEMENT_REGISTER_CLASS(ShaderVariantCollection, 200, "", kNoClassCallbacks)
