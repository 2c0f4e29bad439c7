#pragma once
// The source language of Metal programs on this system, and its directive
// scan. A source is GLSL 4.50 for Vulkan without its #version line:
// - "#pragma entry vertex|fragment|kernel NAME" declares a function. It is
//   compiled with "#version 450" first and NAME defined, so each function's
//   code and its main() sit in "#ifdef NAME" sections.
// - "layout(binding = N)" is the Metal argument index of the function's
//   stage, the declaration's type giving the kind: a uniform or storage
//   block is buffer N, a texture or image texture N, a sampler sampler N, a
//   combined texture and sampler texture N sampled with sampler N. Vertex
//   inputs "layout(location = N) in" are vertex attribute N, fragment
//   outputs "layout(location = N) out" colour attachment N. A kernel takes
//   its threadgroup size from "local_size_x_id = 0, local_size_y_id = 1,
//   local_size_z_id = 2", which the pipeline sets.
// - "#pragma sampler NAME filter=nearest|linear address=clamp|repeat|mirror
//   compare=less|lessequal|greater|greaterequal" makes the combined texture
//   and sampler NAME sample with that constant sampler (linear, clamp and no
//   comparison for settings left out), which the device never binds.
// - A remapped compile puts the two XLT_REMAP_I / XLT_REMAP_O defines (eight
//   indices in braces each) before the text: fragment output k then belongs
//   at location XLT_REMAP_O[k], framebuffer input k reads attachment
//   XLT_REMAP_I[k]. Without them output k stays at location k.
// Directives start their line (leading blanks allowed) and their words are
// separated by blanks; anything else on the line is an error.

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

enum class MetalSamplerCompare
{
    kNone,
    kLess,
    kLessEqual,
    kGreater,
    kGreaterEqual,
};

struct MetalConstantSampler
{
    core::string name;
    MetalSamplerFilter filter = MetalSamplerFilter::kLinear;
    MetalSamplerAddress address = MetalSamplerAddress::kClamp;
    MetalSamplerCompare compare = MetalSamplerCompare::kNone;
};

struct MetalShaderDirectives
{
    dynamic_array<MetalShaderEntry> entries;
    dynamic_array<MetalConstantSampler> samplers;

    MetalShaderDirectives() : entries(kMemGfxDevice), samplers(kMemGfxDevice) {}
    // The entry of that name; null when the source declares none.
    const MetalShaderEntry* FindEntry(const char* name) const;
    // The constant sampler of that combined texture and sampler, or null.
    const MetalConstantSampler* FindSampler(const char* name) const;
};

// Reads the entry and sampler directives of a source of that many bytes (no
// terminating NUL needed; a NUL byte ends the text). A malformed directive,
// a repeated entry or sampler name, or a name that is not an identifier is logged with its line number ("Metal: bad directive at line
// %d: %s\n") and refuses the whole source: false, `out` left empty.
bool ScanMetalShaderDirectives(const char* text, size_t length, MetalShaderDirectives& out);
