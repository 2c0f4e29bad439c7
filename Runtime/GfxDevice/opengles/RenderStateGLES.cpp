/*
 * Turns render-state descriptions into objects holding their GL values, keeps one copy of each
 * distinct object, and sends GL the differences when one is applied. The Create functions
 * translate and then intern in the sets owned by DeviceStateGLES, so equal descriptions yield the
 * same pointer. The Update functions copy the description of an existing object, change one
 * property and intern the result. The Apply functions compare the new object with the current one
 * recorded in the device state, so that record has to match what GL holds. ClearRenderStates ends
 * the life of all these pointers at once.
 */
#include "Runtime/GfxDevice/opengles/RenderStateGLES.h"

#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace
{
// Orders objects by raw bytes, padding included. The order has no meaning beyond being consistent,
// and two equal states match only if their padding matches too, which is why the builders zero the
// whole object first.
template<class T>
struct BytewiseLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

// A std::set does not move its elements on insertion, so the addresses handed out stay valid as
// the set grows.
template<class T>
using StateSet = std::set<T, BytewiseLess<T>, stl_allocator<T, kMemGfxDeviceId>>;

// When an equal object is present, insert adds nothing and returns the existing element, so the
// caller gets the earlier address.
template<class T>
const T* Intern(StateSet<T>& set, const T& object)
{
    return &*set.insert(object).first;
}

bool IsMinMax(int op)
{
    return op == 3 || op == 4;
}

bool IsAdvanced(int op)
{
    return op >= 21 && op <= 35;
}

GfxBlendState::RenderTarget SourceTarget(const GfxBlendState& state, int index)
{
    return state.renderTargets[state.separateMRTBlend != 0 ? index : 0];
}
} // namespace

struct RenderStateSetsGLES
{
    StateSet<DeviceBlendStateGLES> blend;
    StateSet<DeviceDepthStateGLES> depth;
    StateSet<DeviceStencilStateGLES> stencil;
    StateSet<DeviceRasterState> raster;
};

namespace gles
{
namespace
{
RenderStateSetsGLES& Sets(DeviceStateGLES& state)
{
    if (state.renderStates == nullptr)
        state.renderStates = VORLA_NEW(RenderStateSetsGLES, kMemGfxDevice)();
    return *state.renderStates;
}

void SendEquation(const ApiGLES& api, const DeviceBlendStateGLES::Target& target, const GfxBlendState::RenderTarget& source,
                  bool indexed, GLuint index)
{
    if ((target.flags & DeviceBlendStateGLES::kFlagAdvanced) != 0)
    {
        if (!GetGraphicsCapsGLES().hasBlendAdvanced)
            return;
        // GL does not accept advanced equations in the separate calls, so one has to serve both
        // colour and alpha. Colour wins if its operation is advanced: blendOp 21 with blendOpAlpha
        // 0 sends the colour equation, 0 with 25 the alpha one.
        const GLenum equation = IsAdvanced(source.blendOp) ? target.colorEquation : target.alphaEquation;
        if (indexed && api.glBlendEquationi != nullptr)
            api.glBlendEquationi(index, equation);
        else if (!indexed && api.glBlendEquation != nullptr)
            api.glBlendEquation(equation);
        return;
    }
    // Unsupported min or max leaves GL's present equation in place.
    if ((target.flags & DeviceBlendStateGLES::kFlagMinMax) != 0 && !GetGraphicsCaps().hasBlendMinMax)
        return;
    // An indexed request without the indexed entry point sends nothing; the global call would
    // change the other targets too.
    if (indexed && api.glBlendEquationSeparatei != nullptr)
        api.glBlendEquationSeparatei(index, target.colorEquation, target.alphaEquation);
    else if (!indexed)
        api.glBlendEquationSeparate(target.colorEquation, target.alphaEquation);
}

void SendColorMask(const ApiGLES& api, uint8_t mask, bool indexed, GLuint index)
{
    // Red is the highest of the four bits: mask 14 enables red, green and blue, mask 1 only alpha.
    const GLboolean r = (mask & 8) != 0, g = (mask & 4) != 0, b = (mask & 2) != 0, a = (mask & 1) != 0;
    if (indexed && api.glColorMaski != nullptr)
        api.glColorMaski(index, r, g, b, a);
    else if (!indexed)
        api.glColorMask(r, g, b, a);
}
} // namespace

DeviceBlendStateGLES MakeBlendState(const GfxBlendState& description)
{
    DeviceBlendStateGLES object;
    std::memset(static_cast<void*>(&object), 0, sizeof(object));
    object.sourceState = description;
    // ApplyBlendState sends per-target masks only in its blending branch, so separate targets
    // count as enabled even when their factors are neutral.
    bool enabled = description.separateMRTBlend != 0;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        const GfxBlendState::RenderTarget& source = description.renderTargets[i];
        DeviceBlendStateGLES::Target& target = object.targets[i];
        target.srcColor = gl::BlendFactor(source.srcBlend);
        target.dstColor = gl::BlendFactor(source.dstBlend);
        target.srcAlpha = gl::BlendFactor(source.srcBlendAlpha);
        target.dstAlpha = gl::BlendFactor(source.dstBlendAlpha);
        target.colorEquation = static_cast<uint16_t>(gl::BlendOperation(source.blendOp));
        target.alphaEquation = static_cast<uint16_t>(gl::BlendOperation(source.blendOpAlpha));
        if (IsMinMax(source.blendOp) || IsMinMax(source.blendOpAlpha))
            target.flags |= DeviceBlendStateGLES::kFlagMinMax;
        if (IsAdvanced(source.blendOp) || IsAdvanced(source.blendOpAlpha))
            target.flags |= DeviceBlendStateGLES::kFlagAdvanced;
        // Factors 1, 0, 1, 0 with operations 0, 0 pass the source through unchanged and need no
        // blending. The test runs on all targets, even without separate blending, and an all-zero
        // target counts as blending because its source factors are not 1.
        if (source.srcBlend != 1 || source.dstBlend != 0 || source.srcBlendAlpha != 1 || source.dstBlendAlpha != 0 ||
            source.blendOp != 0 || source.blendOpAlpha != 0)
            enabled = true;
    }
    object.blendEnabled = enabled;
    return object;
}

DeviceDepthStateGLES MakeDepthState(const GfxDepthState& description)
{
    DeviceDepthStateGLES object;
    std::memset(static_cast<void*>(&object), 0, sizeof(object));
    object.sourceState = description;
    object.function = gl::CompareFunction(description.depthFunc);
    return object;
}

DeviceStencilStateGLES MakeStencilState(const GfxStencilState& description)
{
    DeviceStencilStateGLES object;
    std::memset(static_cast<void*>(&object), 0, sizeof(object));
    object.sourceState = description;
    // The GL enums for comparisons and stencil operations fit in 16 bits, so the narrowing casts
    // lose nothing.
    object.functionFront = static_cast<uint16_t>(gl::CompareFunction(description.stencilFuncFront));
    object.passFront = static_cast<uint16_t>(gl::StencilOperation(description.stencilPassOpFront));
    object.failFront = static_cast<uint16_t>(gl::StencilOperation(description.stencilFailOpFront));
    object.depthFailFront = static_cast<uint16_t>(gl::StencilOperation(description.stencilZFailOpFront));
    object.functionBack = static_cast<uint16_t>(gl::CompareFunction(description.stencilFuncBack));
    object.passBack = static_cast<uint16_t>(gl::StencilOperation(description.stencilPassOpBack));
    object.failBack = static_cast<uint16_t>(gl::StencilOperation(description.stencilFailOpBack));
    object.depthFailBack = static_cast<uint16_t>(gl::StencilOperation(description.stencilZFailOpBack));
    return object;
}

const DeviceBlendStateGLES* CreateBlendState(DeviceStateGLES& state, const GfxBlendState& description)
{
    return Intern(Sets(state).blend, MakeBlendState(description));
}

const DeviceDepthStateGLES* CreateDepthState(DeviceStateGLES& state, const GfxDepthState& description)
{
    return Intern(Sets(state).depth, MakeDepthState(description));
}

const DeviceStencilStateGLES* CreateStencilState(DeviceStateGLES& state, const GfxStencilState& description)
{
    return Intern(Sets(state).stencil, MakeStencilState(description));
}

const DeviceRasterState* CreateRasterState(DeviceStateGLES& state, const GfxRasterState& description)
{
    DeviceRasterState object;
    std::memset(static_cast<void*>(&object), 0, sizeof(object));
    object.sourceState = description;
    return Intern(Sets(state).raster, object);
}

void ClearRenderStates(DeviceStateGLES& state)
{
    if (state.renderStates != nullptr)
        VORLA_DELETE(state.renderStates, kMemGfxDevice);
    // These point into the sets just freed. Null makes the next Apply call send its state in full
    // instead of comparing with a dead object.
    state.blendState = nullptr;
    state.depthState = nullptr;
    state.stencilState = nullptr;
    state.rasterState = nullptr;
    state.defaultDepthState = nullptr;
    state.noColorBlendState = nullptr;
}

const DeviceBlendStateGLES* UpdateColorMask(DeviceStateGLES& state, const DeviceBlendStateGLES* blend, uint8_t mask)
{
    // Null stands for the current object. If there is none either, null comes back, which
    // ApplyBlendState ignores.
    if (blend == nullptr)
        blend = state.blendState;
    if (blend == nullptr)
        return nullptr;
    // Works on a copy because interned objects are shared and ordered by their bytes; editing one
    // in place would alter the state of its other users and break the set.
    GfxBlendState description = blend->sourceState;
    bool changed = false;
    for (GfxBlendState::RenderTarget& target : description.renderTargets)
    {
        changed |= target.writeMask != mask;
        target.writeMask = mask;
    }
    return changed ? CreateBlendState(state, description) : blend;
}

const DeviceDepthStateGLES* UpdateDepthTest(DeviceStateGLES& state, const DeviceDepthStateGLES* depth, bool depthWrite)
{
    if (depth == nullptr)
        depth = state.depthState;
    if (depth == nullptr)
        return nullptr;
    // Compared as booleans, so any non-zero stored value counts as writing and no second object is
    // made for it.
    if ((depth->sourceState.depthWrite != 0) == depthWrite)
        return depth;
    GfxDepthState description = depth->sourceState;
    description.depthWrite = depthWrite ? 1 : 0;
    return CreateDepthState(state, description);
}

const DeviceStencilStateGLES* UpdateStencilMask(DeviceStateGLES& state, const DeviceStencilStateGLES* stencil,
                                                uint8_t writeMask)
{
    if (stencil == nullptr)
        stencil = state.stencilState;
    if (stencil == nullptr)
        return nullptr;
    if (stencil->sourceState.writeMask == writeMask)
        return stencil;
    GfxStencilState description = stencil->sourceState;
    description.writeMask = writeMask;
    return CreateStencilState(state, description);
}

void ApplyBlendState(DeviceStateGLES& state, const DeviceBlendStateGLES* blend, int renderTargetCount)
{
    if (blend == nullptr || blend == state.blendState)
        return;
    const DeviceBlendStateGLES* previous = state.blendState;
    state.blendState = blend;
    ApiGLES& api = *state.api;
    const GfxBlendState& source = blend->sourceState;
    const bool separate = source.separateMRTBlend != 0;

    if (!blend->blendEnabled)
    {
        api.Disable(gl::kBlend);
        const uint8_t mask = source.renderTargets[0].writeMask;
        // The global mask call covers all targets. It can be skipped only when the previous state
        // also had one mask for all of them, and the same one.
        if (previous == nullptr || previous->sourceState.separateMRTBlend != 0 ||
            previous->sourceState.renderTargets[0].writeMask != mask)
            SendColorMask(api, mask, false, 0);
    }
    else
    {
        api.Enable(gl::kBlend);
        // Masks compare with a previous object of the same kind, factors and
        // equations only with one that blended as well.
        const bool sameKind = previous != nullptr && (previous->sourceState.separateMRTBlend != 0) == separate;
        // The disabled branch sends no factors or equations, so GL may still hold older ones.
        // Going from blended A through unblended B to blended C therefore sends them again, even
        // if A and C agree.
        const bool previousBlended = sameKind && previous->blendEnabled;
        // A count of 0 still sends target 0, and a large one is cut to the array size. Shared
        // state needs one pass with the global calls.
        const int count = separate ? std::max(1, std::min(renderTargetCount, int(kMaxSupportedRenderTargets))) : 1;
        for (int i = 0; i < count; ++i)
        {
            // SourceTarget returns a copy; binding it to a const reference keeps it alive for the
            // whole iteration.
            const GfxBlendState::RenderTarget& now = SourceTarget(source, i);
            const DeviceBlendStateGLES::Target& target = blend->targets[separate ? i : 0];
            const GfxBlendState::RenderTarget* before = sameKind ? &previous->sourceState.renderTargets[separate ? i : 0] : nullptr;
            const DeviceBlendStateGLES::Target* beforeTarget = previousBlended ? &previous->targets[separate ? i : 0] : nullptr;
            if (before == nullptr || before->writeMask != now.writeMask)
                SendColorMask(api, now.writeMask, separate, GLuint(i));
            if (beforeTarget == nullptr || beforeTarget->srcColor != target.srcColor ||
                beforeTarget->dstColor != target.dstColor || beforeTarget->srcAlpha != target.srcAlpha ||
                beforeTarget->dstAlpha != target.dstAlpha)
            {
                if (separate && api.glBlendFuncSeparatei != nullptr)
                    api.glBlendFuncSeparatei(GLuint(i), target.srcColor, target.dstColor, target.srcAlpha, target.dstAlpha);
                else if (!separate)
                    api.glBlendFuncSeparate(target.srcColor, target.dstColor, target.srcAlpha, target.dstAlpha);
            }
            if (beforeTarget == nullptr || beforeTarget->colorEquation != target.colorEquation ||
                beforeTarget->alphaEquation != target.alphaEquation)
                SendEquation(api, target, now, separate, GLuint(i));
        }
    }
    if (source.alphaToMask != 0)
        api.Enable(gl::kSampleAlphaToCoverage);
    else
        api.Disable(gl::kSampleAlphaToCoverage);
}

void ApplyDepthState(DeviceStateGLES& state, const DeviceDepthStateGLES* depth)
{
    if (depth == nullptr || depth == state.depthState)
        return;
    const DeviceDepthStateGLES* previous = state.depthState;
    state.depthState = depth;
    ApiGLES& api = *state.api;
    // The GL value is compared, so two objects that differ only in the write flag send just
    // glDepthMask.
    if (previous == nullptr || previous->function != depth->function)
        api.glDepthFunc(depth->function);
    if (previous == nullptr || previous->sourceState.depthWrite != depth->sourceState.depthWrite)
        api.glDepthMask(depth->sourceState.depthWrite != 0 ? GL_TRUE : GL_FALSE);
}

void ApplyStencilState(DeviceStateGLES& state, const DeviceStencilStateGLES* stencil, int reference)
{
    // The reference is not part of the interned object, so the same object with reference 1 and
    // then 2 has to be sent again.
    if (stencil == nullptr || (stencil == state.stencilState && reference == state.stencilReference))
        return;
    state.stencilState = stencil;
    state.stencilReference = reference;
    state.api->BindStencilState(&stencil->sourceState, reference);
}

void InitCommonState(GfxContextGLES& context, DeviceStateGLES& state)
{
    state.defaultDepthState = CreateDepthState(state, GfxDepthState{ 0, 0 });
    GfxBlendState noColor = {};
    for (GfxBlendState::RenderTarget& target : noColor.renderTargets)
    {
        // Source factor 1 with the zeroed rest is the neutral setting, so MakeBlendState leaves
        // blendEnabled false. A source factor of 0 would turn it on.
        target.srcBlend = target.srcBlendAlpha = 1;
        target.writeMask = 0;
    }
    state.noColorBlendState = CreateBlendState(state, noColor);
    InvalidatePipelineStates(context, state);
    for (GLuint& sampler : state.samplers)
        sampler = 0;
}
} // namespace gles
