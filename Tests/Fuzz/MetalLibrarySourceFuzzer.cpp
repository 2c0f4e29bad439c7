// Library sources as data files carry them: the bytes as the text of
// newLibraryWithSource (entry and sampler lines, the compiler, the binding
// moves over its output). A library answers only for declared entries, and
// each function's bindings stay inside the stand-in's set.
#include "Platform/Metal/MetalNative.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>

namespace
{
// An input is compiled as one library, and then each function the library names is fetched and its
// bindings are checked. A refused source is a normal result as long as an error comes with it,
// while a broken promise ends in abort, which, unlike assert, also works in builds with NDEBUG.
// The device is shared by all inputs; libraries and functions are released within the input that
// made them.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    // Created on the first input and kept for the whole run. Without a device every input returns
    // early and nothing is tested.
    static mtl::MTLDevice* device = mtl::MTLCreateSystemDefaultDevice();
    if (!device)
        return 0;
    mtl::MTLAutoreleasePool pool;
    // The copy adds the terminating zero that c_str promises and the raw input lacks. A zero byte
    // inside the input ends the text there: with one at index 4, only the first four bytes are
    // seen.
    const std::string source(reinterpret_cast<const char*>(data), size);
    mtl::MTLError* error = nullptr;
    mtl::MTLLibrary* library = device->newLibraryWithSource(source.c_str(), nullptr, &error);
    // At least one of the two must be set; a library together with an error also passes.
    Check(library || error);
    if (!library)
        return 0;
    for (const std::string& name : library->functionNames())
    {
        // The name comes from the library's own list, so a null function here is a contradiction
        // and not a refusal.
        mtl::MTLFunction* function = library->newFunctionWithName(name.c_str());
        Check(function != nullptr);
        for (const mtl::FunctionBinding& binding : function->native()->bindings)
            Check(binding.binding < 2 * mtl::kBindingStageFragment);
        function->release();
    }
    library->release();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // The first source holds both stages, each under an #ifdef of its own entry name. The last one
    // has an entry line without a name and a body that is not valid code, to reach the refusal
    // path.
    return SaveFuzzSeed(folder, "two-entries",
               std::string("#pragma entry vertex v\n#pragma entry fragment f\n#ifdef v\nlayout(location = 0) in vec2 p;\n"
                           "void main() { gl_Position = vec4(p, 0.0, 1.0); }\n#endif\n#ifdef f\n"
                           "layout(binding = 3) uniform C { vec4 c; };\nlayout(location = 0) out vec4 o;\n"
                           "void main() { o = c; }\n#endif\n")) &&
        SaveFuzzSeed(folder, "constant-sampler",
            std::string("#pragma entry fragment f\n#pragma sampler s filter=linear address=repeat compare=less\n"
                        "layout(binding = 0) uniform sampler2DShadow s;\nlayout(location = 0) out vec4 o;\n"
                        "void main() { o = vec4(texture(s, vec3(0.5))); }\n")) &&
        SaveFuzzSeed(folder, "remap-prefix",
            std::string("#define XLT_REMAP_O {7,6,5,4,3,2,1,0}\n#pragma entry fragment f\n"
                        "const int r[8] = XLT_REMAP_O;\nlayout(location = 0) out vec4 o;\n"
                        "void main() { o = vec4(float(r[0])); }\n")) &&
        SaveFuzzSeed(folder, "kernel",
            std::string("#pragma entry kernel k\nlayout(local_size_x_id = 0) in;\n"
                        "layout(binding = 1) buffer B { uint v[]; };\nvoid main() { v[gl_GlobalInvocationID.x] = 1u; }\n")) &&
        SaveFuzzSeed(folder, "broken", std::string("#pragma entry fragment\n#pragma sampler\nvoid main() { x }\n"));
}
