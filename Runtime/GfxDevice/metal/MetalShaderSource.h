#pragma once
// The source language of Metal programs on this system, and its directive
// scan. A source is GLSL 4.50 for Vulkan without its #version line:
// - "#pragma entry vertex|fragment|kernel NAME" declares a function. It is
//   compiled with "#version 450" first and "#define NAME 1" after it, so each
//   function's code and its main() sit in "#ifdef NAME" sections.
// - Bindings are Metal argument indices, each stage and kind numbered on its
//   own; the set says the kind: uniform and storage blocks
//   "layout(std140, set = 0, binding = N)" are buffer N, textures and images
//   "layout(set = 1, binding = N)" texture N, samplers
//   "layout(set = 2, binding = N)" sampler N. Vertex inputs
//   "layout(location = N) in" are vertex attribute N, fragment outputs
//   "layout(location = N) out" colour attachment N.
// - "#pragma sampler N FILTER ADDRESS" makes sampler N of every function a
//   constant sampler that the device never binds: FILTER nearest, linear or
//   trilinear, ADDRESS clamp, repeat or mirror.
// - A remapped compile puts the two XLT_REMAP_I / XLT_REMAP_O defines (eight
//   indices in braces each) before the text: fragment output k then belongs
//   at location XLT_REMAP_O[k], framebuffer input k reads attachment
//   XLT_REMAP_I[k]. Without them output k stays at location k.
// Directives start their line (leading blanks allowed); words are separated
// by blanks; anything after the last expected word is an error.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstddef>
#include <cstdint>

enum class MetalFunctionStage
{
    kVertex,
    kFragment,
    kKernel,
};

enum class MetalSamplerFilter
{
    kNearest,
    kLinear,
    kTrilinear,
};

enum class MetalSamplerAddress
{
    kClamp,
    kRepeat,
    kMirror,
};

struct MetalShaderEntry
{
    MetalFunctionStage stage;
    core::string name;
};

struct MetalConstantSampler
{
    int index;
    MetalSamplerFilter filter;
    MetalSamplerAddress address;
};

struct MetalShaderDirectives
{
    dynamic_array<MetalShaderEntry> entries;
    dynamic_array<MetalConstantSampler> samplers;

    MetalShaderDirectives() : entries(kMemGfxDevice), samplers(kMemGfxDevice) {}
    // The entry of that name; null when the source declares none.
    const MetalShaderEntry* FindEntry(const char* name) const;
};

// The largest sampler index a constant sampler may take (Metal's 16 slots).
constexpr int kMetalMaxSamplerIndex = 15;

// Reads the entry and sampler directives of a source of that many bytes (no
// terminating NUL needed; a NUL byte ends the text). A malformed directive,
// a repeated entry name or sampler index, or an entry name that is not an
// identifier is logged with its line number ("Metal: bad directive at line
// %d: %s\n") and refuses the whole source: false, `out` left empty.
bool ScanMetalShaderDirectives(const char* text, size_t length, MetalShaderDirectives& out);
