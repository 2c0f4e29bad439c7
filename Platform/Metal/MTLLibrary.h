#pragma once
// Libraries and functions. A library's source is GLSL 4.50 for Vulkan
// without its #version line (the compiler forces 450); text before it (the
// remap defines) is kept as given. Each function is declared in the source
// by a line
//     #pragma entry vertex|fragment|kernel NAME
// and compiled on its own with NAME defined, its body being main().
// Resource bindings are the Metal indices of the function's stage: a block
// (uniform or buffer) at `layout(binding = N)` is buffer index N, a texture
// or image is texture index N, a sampler is sampler index N; a combined
// texture-and-sampler takes texture index N and samples with sampler index
// N, unless a line
//     #pragma sampler NAME filter=nearest|linear address=clamp|repeat|mirror
//         [compare=less|lessequal|greater|greaterequal]
// names it: then it samples with that constant sampler (a shadow sampler
// with compare=). Vertex inputs are
// `layout(location = A)` for attribute A, fragment outputs
// `layout(location = I)` for colour attachment I.

#include <string>
#include <vector>

#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLTypes.h"

namespace mtl
{
class MTLDevice;
struct FunctionNative;

class MTLCompileOptions : public MTLObject
{
public:
    static MTLCompileOptions* New();
    static MTLClass* Class();
    bool fastMathEnabled() const { return m_FastMath; }
    void setFastMathEnabled(bool enabled) { m_FastMath = enabled; }

private:
    MTLCompileOptions();
    bool m_FastMath = true;
};

class MTLFunction : public MTLObject
{
public:
    const char* name() const { return m_Name.c_str(); }
    MTLFunctionType functionType() const { return m_Type; }
    MTLDevice* device() const { return m_Device; }
    FunctionNative* native() const { return m_Native; }

private:
    friend class MTLLibrary;
    MTLFunction();
    ~MTLFunction() override;
    MTLDevice* m_Device = nullptr;
    std::string m_Name;
    MTLFunctionType m_Type = MTLFunctionTypeVertex;
    FunctionNative* m_Native = nullptr;
};

class MTLLibrary : public MTLObject
{
public:
    // A new function (one reference, the caller's); null when no entry of
    // that name is declared.
    MTLFunction* newFunctionWithName(const char* name);
    // The declared entries, in source order.
    std::vector<std::string> functionNames() const;
    MTLDevice* device() const { return m_Device; }

private:
    friend class MTLDevice;
    MTLLibrary();
    ~MTLLibrary() override;
    struct Entry;
    MTLDevice* m_Device = nullptr;
    std::vector<Entry>* m_Entries = nullptr;
};
} // namespace mtl
