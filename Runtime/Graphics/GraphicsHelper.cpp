/*
 * Clears the current target, draws textured unit quads and binds render targets on top of the
 * GfxDevice. A clear goes either to the device or, where the caps, viewport or eye mask rule that
 * out, to a quad drawn with a clear shader. Textured quads take two steps: CreateQuadChunk fills a
 * chunk of the device's dynamic VBO, then RenderQuadChunk draws it, and both rely on the one
 * shared vertex format. SetRenderTargets gathers surfaces and their pending load and store actions
 * into one setup for the device.
 */
#include "Runtime/Graphics/GraphicsHelper.h"

#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace GraphicsHelper
{
// Channels 0 and 3 must keep matching the five floats per vertex that CreateQuadChunk writes.
DefaultMeshVertexFormat gQuadVertexFormat(ShaderChannelMask((1u << 0) | (1u << 3)));

namespace
{
// One pass for each combination of the three low clear flag bits: 2 * 2 * 2 = 8.
constexpr int kClearShaderPassCount = 8;
constexpr uint32_t kBothEyes = 3;
// The stereo parameters a clear sets: projection, view and camera projection.
constexpr int kStereoProjection = 0;
constexpr int kStereoView = 1;
constexpr int kStereoCameraProjection = 16;
// Read by Clear on every call and changed through the reference GetClearCaps returns, so a change
// affects all later clears. No lock guards it.
ClearCaps s_ClearCaps;
} // namespace

ClearCaps& GetClearCaps()
{
    return s_ClearCaps;
}

void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil, ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    const bool stereo = device.GetSinglePassStereoMode() != kSinglePassStereoNone;
    const bool oneEye = stereo && device.GetSinglePassStereoEyeMask() != kBothEyes;
    const ClearCaps& caps = s_ClearCaps;
    // A device clear needs a fullscreen viewport or the partialViewport cap. Single-pass stereo
    // with an eye mask other than 3 always takes the quad, even when the viewport is fullscreen.
    if ((device.IsViewportFullscreen() || caps.partialViewport) && !oneEye && !caps.forceQuad)
        device.Clear(flags, color, depth, stencil);
    else
        ClearByDrawingQuad(flags, color, depth, stencil, context);
}

void ClearByDrawingQuad(GfxClearFlags flags, const ColorRGBAf& color, float, uint32_t, ShaderPassContext& context)
{
    ClearByDrawingQuadWithShader(Shader::GetScreenClearShader(), flags, color, context);
}

void ClearByDrawingQuadWithShader(Shader* clearShader, GfxClearFlags flags, const ColorRGBAf& color,
                                  ShaderPassContext& context)
{
    // An unusable shader makes the call return before any device state is touched, so nothing is
    // cleared.
    if (clearShader == nullptr || clearShader->GetIntShader() == nullptr)
        return;
    Lumaq::IntShader& shader = *clearShader->GetIntShader();
    // The order matters: the active subshader is fetched only once the list is known to be
    // non-empty and the index non-negative.
    if (shader.GetSubShaders().empty() || shader.GetActiveSubShaderIndex() < 0 ||
        shader.GetActiveSubShader().GetPassCount() != kClearShaderPassCount)
        return;

    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState savedMatrices(device);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, device);
    // Constructed before the per-eye matrices are replaced below, and alive until after the draw,
    // as is savedMatrices.
    DeviceStereoMatricesState savedStereo(device);
    if (device.GetSinglePassStereoMode() != kSinglePassStereoNone)
    {
        Matrix4x4f ortho;
        ortho.SetOrtho(0, 1, 0, 1, -1, 100);
        Matrix4x4f identity;
        identity.SetIdentity();
        // Both eyes get the same 0 to 1 projection with an identity view, so the quad lands on the
        // same area in each.
        for (MonoOrStereoscopicEye eye : {kMonoOrStereoscopicEyeLeft, kMonoOrStereoscopicEyeRight})
        {
            device.SetStereoMatrix(eye, kStereoProjection, ortho);
            device.SetStereoMatrix(eye, kStereoView, identity);
            device.SetStereoMatrix(eye, kStereoCameraProjection, identity);
        }
    }

    // The mask keeps the index within the eight passes checked above: flags 5 picks pass 5, and
    // flags 9 picks pass 1.
    const int passIndex = int(flags) & 7;
    Lumaq::Pass* pass = shader.GetActiveSubShader().GetPass(passIndex);
    Lumaq::SubPrograms programs;
    pass->ApplyPass(0, nullptr, context, clearShader, passIndex, nullptr, &programs, nullptr);

    DrawClearQuadImmediate(device, color);
}

// Returns false, with nothing written, if the VBO has no chunk to give; the chunk may then not be
// drawn.
bool CreateQuadChunk(GfxDevice& device, bool flipV, const RectT<float>& uvRect, DynamicVBOChunkHandle* chunk)
{
    DynamicVBO& vbo = device.GetDynamicVBO();
    // Four vertices of 20 bytes (five floats) and no indices.
    if (!vbo.GetChunk(20, 4, 0, kPrimitiveQuads, chunk))
        return false;
    float lowV = uvRect.y, highV = uvRect.y + uvRect.height;
    // With y 0.25 and height 0.5, the bottom edge gets V 0.25 and the top 0.75; flipped, the
    // bottom gets 0.75 and the top 0.25.
    if (flipV)
        std::swap(lowV, highV);
    const float left = uvRect.x, right = uvRect.x + uvRect.width;
    // The corners run around the perimeter, as a quad primitive needs; a row-by-row order would
    // make the quad cross itself.
    const float vertices[4][5] = {
        {0, 0, 0.1f, left, lowV}, {0, 1, 0.1f, left, highV}, {1, 1, 0.1f, right, highV}, {1, 0, 0.1f, right, lowV}};
    std::memcpy(chunk->vbPtr, vertices, sizeof(vertices));
    vbo.ReleaseChunk(*chunk, 4, 0);
    return true;
}

// Expects a chunk that CreateQuadChunk filled successfully. Without a vertex format, the draw is
// given a null declaration.
void RenderQuadChunk(GfxDevice& device, ShaderChannelMask channels, const DynamicVBOChunkHandle& chunk)
{
    MeshVertexFormat* format = gQuadVertexFormat.GetVertexFormat();
    device.GetDynamicVBO().DrawChunk(chunk, channels, gQuadVertexFormat.GetChannels(),
                                     format != nullptr ? format->GetVertexDeclaration(channels, nullptr, false)
                                                       : nullptr,
                                     nullptr, 0);
}

// Load and store actions are used up here: each is copied into the setup and reset to 0 on the
// surface, so it must be set again before the next bind that needs it.
void SetRenderTargets(GfxDevice& device, int colorCount, const RenderSurfaceHandle* colors,
                      RenderSurfaceHandle depth, int mipLevel, int cubemapFace, int depthSlice, uint32_t flags)
{
    GfxRenderTargetSetup setup;
    // A negative count becomes 0, and then colors is not read; a count above the limit drops the
    // extra surfaces.
    setup.colorCount = uint32_t(std::clamp(colorCount, 0, int(kMaxSupportedRenderTargets)));
    for (uint32_t i = 0; i < setup.colorCount; ++i)
    {
        RenderSurfaceBase* surface = colors[i].object;
        setup.color[i] = surface;
        // A null surface keeps its slot, so later targets do not shift down.
        if (surface == nullptr)
            continue;
        setup.colorLoadAction[i] = surface->loadAction;
        setup.colorStoreAction[i] = surface->storeAction;
        // A surface listed twice passes its actions to the first slot only; the second reads the
        // zeros written here.
        surface->loadAction = surface->storeAction = 0;
    }
    setup.depth = depth.object;
    if (setup.depth != nullptr)
    {
        setup.depthLoadAction = setup.depth->loadAction;
        setup.depthStoreAction = setup.depth->storeAction;
        setup.depth->loadAction = setup.depth->storeAction = 0;
    }
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubemapFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}
} // namespace GraphicsHelper
