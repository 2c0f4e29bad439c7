/*
 * Compiles GLSL source into a library of SPIR-V functions and hands out functions by name.
 * newLibraryWithSource first lets ScanPragmas take the entry and sampler lines out of the text,
 * then compiles the whole text once per entry with that entry's name defined as a macro.
 * PatchBindings then rewrites the binding numbers in each result, so that vertex and fragment
 * resources share one descriptor set, and records what every binding is. Constant samplers are
 * reference-counted objects inside those records, so each copy or disposal of a record must retain
 * or release them.
 */
#include "Platform/Metal/MTLLibrary.h"

#include <shaderc/shaderc.h>

#include <cstring>
#include <mutex>
#include <sstream>

#include "Platform/Metal/MetalNative.h"

namespace mtl
{
namespace
{
struct SamplerPragma
{
    std::string name;
    MTLSamplerMinMagFilter filter = MTLSamplerMinMagFilterLinear;
    MTLSamplerAddressMode address = MTLSamplerAddressModeClampToEdge;
    MTLCompareFunction compare = MTLCompareFunctionNever;
};

// SPIR-V words that matter here.
enum : uint32_t
{
    // Opcodes, decorations and storage classes are separate number spaces put in one enum, so
    // values repeat: OpTypeStruct and DecorationLocation are both 30. Compare a constant just with
    // the word of its own kind.
    OpName = 5,
    OpTypeImage = 25,
    OpTypeSampler = 26,
    OpTypeSampledImage = 27,
    OpTypeArray = 28,
    OpTypeRuntimeArray = 29,
    OpTypeStruct = 30,
    OpTypePointer = 32,
    OpVariable = 59,
    OpDecorate = 71,
    DecorationBlock = 2,
    DecorationBufferBlock = 3,
    DecorationBinding = 33,
    DecorationDescriptorSet = 34,
    DecorationLocation = 30,
    DecorationBuiltIn = 11,
    StorageInput = 1,
    StorageUniformConstant = 0,
    StorageUniform = 2,
    StorageStorageBuffer = 12,
};

// Moves every resource of a compiled function into the one descriptor set
// at the binding its stage and kind give; records what each binding is.
bool PatchBindings(FunctionNative& function, const std::vector<SamplerPragma>& samplers, std::string& error)
{
    std::vector<uint32_t>& words = function.spirv;
    // A SPIR-V module opens with a five-word header. Returning false with error left empty makes
    // the caller report unreadable SPIR-V.
    if (words.size() < 5)
        return false;
    std::map<uint32_t, std::string> names;
    // These two keep the position of the operand and not its value, so that the number can be
    // overwritten in place later.
    std::map<uint32_t, size_t> bindingWord, setWord;
    std::map<uint32_t, bool> block, bufferBlock, builtin;
    std::map<uint32_t, uint32_t> locations;
    std::vector<uint32_t> inputs;
    struct Type
    {
        uint32_t op = 0;
        uint32_t a = 0, b = 0; // pointer: storage, pointee; array: element; image: sampled
    };
    // Filled for the types a resource can lead to. Looking up another id through [] yields a Type
    // with op 0, which falls to the default case of the switch further down.
    std::map<uint32_t, Type> types;
    std::vector<std::pair<uint32_t, uint32_t>> variables; // id, pointer type
    // One pass gathers names, decorations, types and variables; the decisions wait until it is
    // over, when each variable can be matched with its decorations and type.
    for (size_t i = 5; i < words.size();)
    {
        // The first word of an instruction has its length in the high half and its opcode in the
        // low half. 0x00040047 is 4 words of opcode 71, an OpDecorate with one operand.
        const uint32_t count = words[i] >> 16, op = words[i] & 0xFFFF;
        // A length of zero would keep the loop on the same word for ever, and one past the end
        // would read outside the vector.
        if (count == 0 || i + count > words.size())
            return false;
        switch (op)
        {
            // The name is stored as a zero-terminated string packed into the words from the third
            // on.
            case OpName: names[words[i + 1]] = reinterpret_cast<const char*>(&words[i + 2]); break;
            case OpDecorate:
                if (words[i + 2] == DecorationBinding) bindingWord[words[i + 1]] = i + 3;
                if (words[i + 2] == DecorationDescriptorSet) setWord[words[i + 1]] = i + 3;
                if (words[i + 2] == DecorationBlock) block[words[i + 1]] = true;
                if (words[i + 2] == DecorationBufferBlock) bufferBlock[words[i + 1]] = true;
                if (words[i + 2] == DecorationLocation) locations[words[i + 1]] = words[i + 3];
                if (words[i + 2] == DecorationBuiltIn) builtin[words[i + 1]] = true;
                break;
            // Keeps the dimension and the Sampled operand; the latter later tells storage images
            // from sampled ones.
            case OpTypeImage: types[words[i + 1]] = Type{op, words[i + 3], words[i + 7]}; break;
            case OpTypeSampler:
            case OpTypeStruct: types[words[i + 1]] = Type{op, 0, 0}; break;
            // Arrays and sampled images keep the id of the type they wrap, which the unwrapping
            // loop below follows.
            case OpTypeSampledImage:
            case OpTypeArray:
            case OpTypeRuntimeArray: types[words[i + 1]] = Type{op, words[i + 2], 0}; break;
            case OpTypePointer: types[words[i + 1]] = Type{op, words[i + 2], words[i + 3]}; break;
            case OpVariable:
                // Variables of other storage classes, such as outputs and push constants, have no
                // descriptor and are left out.
                if (words[i + 3] == StorageUniform || words[i + 3] == StorageUniformConstant ||
                    words[i + 3] == StorageStorageBuffer)
                    variables.emplace_back(words[i + 2], words[i + 1]);
                if (words[i + 3] == StorageInput)
                    inputs.push_back(words[i + 2]);
                break;
            default: break;
        }
        i += count;
    }
    // Vertex functions list the locations of their inputs. Built-in inputs such as the vertex
    // index are skipped, as no vertex buffer feeds them.
    if (function.stage == VK_SHADER_STAGE_VERTEX_BIT)
        for (uint32_t id : inputs)
            if (!builtin[id] && locations.count(id))
                function.inputLocations.push_back(locations[id]);
    // Fragment resources are shifted so that buffer 0 of the vertex function and buffer 0 of the
    // fragment function do not collide in the shared set. Kernels start at 0 like vertex
    // functions.
    const uint32_t stageBase = function.stage == VK_SHADER_STAGE_FRAGMENT_BIT ? kBindingStageFragment : 0;
    for (auto [id, pointerType] : variables)
    {
        // A variable without a binding decoration has no word to rewrite and gets no record.
        auto binding = bindingWord.find(id);
        if (binding == bindingWord.end())
            continue;
        const Type& pointer = types[pointerType];
        uint32_t typeId = pointer.b;
        // Steps through arrays to the element, since that decides the descriptor type.
        while (types[typeId].op == OpTypeArray || types[typeId].op == OpTypeRuntimeArray)
            typeId = types[typeId].a;
        const Type& type = types[typeId];
        FunctionBinding record;
        record.metalIndex = words[binding->second];
        uint32_t kindBase = 0;
        switch (type.op)
        {
            case OpTypeStruct:
                // Storage buffers appear in two forms: the StorageBuffer storage class, or the
                // older Uniform class with a BufferBlock decoration on the struct. Other structs
                // are uniform buffers.
                record.type = (pointer.a == StorageStorageBuffer || bufferBlock[typeId])
                    ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER
                    : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
                break;
            case OpTypeImage:
                // A Sampled operand of 2 means the image is read or written without a sampler.
                record.type = type.b == 2 ? VK_DESCRIPTOR_TYPE_STORAGE_IMAGE : VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
                kindBase = kBindingKindTexture;
                break;
            case OpTypeSampler:
                record.type = VK_DESCRIPTOR_TYPE_SAMPLER;
                kindBase = kBindingKindSampler;
                break;
            case OpTypeSampledImage:
                record.type = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
                kindBase = kBindingKindTexture;
                for (const SamplerPragma& pragma : samplers)
                    if (pragma.name == names[id])
                    {
                        record.constantSampler = true;
                        record.constant = MTLSamplerDescriptor::New();
                        record.constant->minFilter = record.constant->magFilter = pragma.filter;
                        record.constant->sAddressMode = record.constant->tAddressMode =
                            record.constant->rAddressMode = pragma.address;
                        record.constant->compareFunction = pragma.compare;
                    }
                break;
            default: continue;
        }
        // Samplers may use indices 0 to 15, buffers and textures 0 to 30. Staying under the limit
        // also keeps an index from running into the range of the next kind.
        const uint32_t limit = kindBase == kBindingKindSampler ? 16 : 31;
        if (record.metalIndex >= limit)
        {
            error = "binding " + std::to_string(record.metalIndex) + " of '" + names[id] + "' is beyond the Metal slots";
            // This record is not in the list yet, so its sampler must be released here. Those
            // already pushed are released by the caller.
            Release(record.constant);
            return false;
        }
        // The final number is stage base plus kind base plus Metal index: buffer 2 of a kernel
        // stays 0 + 0 + 2 = 2, while the same buffer in a fragment function becomes
        // kBindingStageFragment + 2. The record and the SPIR-V must carry the same number, so both
        // are set together.
        record.binding = stageBase + kindBase + record.metalIndex;
        words[binding->second] = record.binding;
        if (setWord.count(id))
            words[setWord[id]] = 0;
        function.bindings.push_back(record);
    }
    return true;
}

// What one entry line declares, with the stage in the terms of shaderc, Vulkan and Metal side by
// side.
struct EntryDecl
{
    std::string name;
    shaderc_shader_kind kind;
    VkShaderStageFlagBits stage;
    MTLFunctionType type;
};

// Reads the entry and sampler pragmas and blanks their lines (line numbers
// of compiler messages stay those of the source).
std::string ScanPragmas(const std::string& source, std::vector<EntryDecl>& entries,
    std::vector<SamplerPragma>& samplers)
{
    std::string out;
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string hash, pragma, what;
        words >> hash;
        if (hash == "#pragma")
            words >> pragma;
        else if (hash == "#")
        {
            words >> hash;
            pragma = hash == "pragma" ? (words >> pragma, pragma) : "";
        }
        if (pragma == "entry")
        {
            std::string kind, name;
            // A missing name stays empty, and an unknown kind is entered with an empty name.
            // Neither is reported here: the name check in newLibraryWithSource refuses both before
            // compiling.
            words >> kind >> name;
            if (kind == "vertex")
                entries.push_back({name, shaderc_vertex_shader, VK_SHADER_STAGE_VERTEX_BIT, MTLFunctionTypeVertex});
            else if (kind == "fragment")
                entries.push_back(
                    {name, shaderc_fragment_shader, VK_SHADER_STAGE_FRAGMENT_BIT, MTLFunctionTypeFragment});
            else if (kind == "kernel")
                entries.push_back({name, shaderc_compute_shader, VK_SHADER_STAGE_COMPUTE_BIT, MTLFunctionTypeKernel});
            else
                entries.push_back({"", shaderc_glsl_infer_from_source, VK_SHADER_STAGE_ALL, MTLFunctionTypeVertex});
            out += "\n";
            continue;
        }
        if (pragma == "sampler")
        {
            SamplerPragma sampler;
            words >> sampler.name;
            std::string setting;
            // Settings may come in any order, the last one of a kind wins and unknown words are
            // ignored. "shadow compare=less filter=nearest" gives Less and Nearest with the
            // address mode still at clamp.
            while (words >> setting)
            {
                if (setting == "filter=nearest") sampler.filter = MTLSamplerMinMagFilterNearest;
                if (setting == "filter=linear") sampler.filter = MTLSamplerMinMagFilterLinear;
                if (setting == "address=clamp") sampler.address = MTLSamplerAddressModeClampToEdge;
                if (setting == "address=repeat") sampler.address = MTLSamplerAddressModeRepeat;
                if (setting == "address=mirror") sampler.address = MTLSamplerAddressModeMirrorRepeat;
                if (setting == "compare=less") sampler.compare = MTLCompareFunctionLess;
                if (setting == "compare=lessequal") sampler.compare = MTLCompareFunctionLessEqual;
                if (setting == "compare=greater") sampler.compare = MTLCompareFunctionGreater;
                if (setting == "compare=greaterequal") sampler.compare = MTLCompareFunctionGreaterEqual;
            }
            samplers.push_back(sampler);
            out += "\n";
            continue;
        }
        // getline drops the line end, so it is put back; a last line without one gains it.
        out += line;
        out += "\n";
    }
    return out;
}
} // namespace

// One compiled and patched function. Its bindings hold one reference on each constant sampler.
struct MTLLibrary::Entry
{
    std::string name;
    MTLFunctionType type;
    FunctionNative function;
};

MTLClass* LibraryClass()
{
    // The null factory leaves newLibraryWithSource as the way to get a library.
    static MTLClass cls("MTLLibrary", nullptr, {"newFunctionWithName:", "functionNames"});
    return &cls;
}

MTLClass* FunctionClass()
{
    static MTLClass cls("MTLFunction", nullptr, {"name", "functionType"});
    return &cls;
}

MTLLibrary::MTLLibrary() : MTLObject(LibraryClass()) {}

MTLLibrary::~MTLLibrary()
{
    // FunctionBinding holds a raw pointer, so deleting the entries would not give back the sampler
    // references; they are released first.
    if (m_Entries)
        for (Entry& entry : *m_Entries)
            for (FunctionBinding& binding : entry.function.bindings)
                Release(binding.constant);
    delete m_Entries;
    Release(m_Device);
}

MTLFunction::MTLFunction() : MTLObject(FunctionClass()) {}

MTLFunction::~MTLFunction()
{
    // Balances the Retain calls of newFunctionWithName on this function's own copy of the
    // bindings.
    if (m_Native)
        for (FunctionBinding& binding : m_Native->bindings)
            Release(binding.constant);
    delete m_Native;
    Release(m_Device);
}

MTLFunction* MTLLibrary::newFunctionWithName(const char* name)
{
    // A null name gives null, as does one that matches no entry. The match is exact, and with
    // duplicate names the first declared wins.
    if (!name || !m_Entries)
        return nullptr;
    for (const Entry& entry : *m_Entries)
        if (entry.name == name)
        {
            MTLFunction* function = new MTLFunction();
            function->m_Device = Retain(m_Device);
            function->m_Name = entry.name;
            function->m_Type = entry.type;
            // The function gets its own copy of the SPIR-V and bindings, so it can outlive the
            // library. The copy duplicates the sampler pointers without counting them; without the
            // Retain loop, the library and the function would both release the same reference.
            function->m_Native = new FunctionNative(entry.function);
            for (FunctionBinding& binding : function->m_Native->bindings)
                Retain(binding.constant);
            return function;
        }
    return nullptr;
}

std::vector<std::string> MTLLibrary::functionNames() const
{
    std::vector<std::string> names;
    // Names come in the order of the entry lines, duplicates included.
    if (m_Entries)
        for (const Entry& entry : *m_Entries)
            names.push_back(entry.name);
    return names;
}

// Fast math has no switch in GLSL for Vulkan: the options are accepted as
// given. Debug names stay in the functions (constant samplers are found by
// them).
MTLLibrary* MTLDevice::newLibraryWithSource(const char* source, const MTLCompileOptions*, MTLError** error)
{
    // Cleared first, so a caller's old pointer is not mistaken for an error of this call.
    if (error)
        *error = nullptr;
    std::vector<EntryDecl> entries;
    std::vector<SamplerPragma> samplers;
    // A null source counts as empty text, which then fails for want of an entry line.
    const std::string text = ScanPragmas(source ? source : "", entries, samplers);
    std::string messages;
    bool failed = false;
    if (entries.empty())
    {
        messages = "no '#pragma entry' line declares a function";
        failed = true;
    }
    // Names must be plain identifiers because each becomes a macro below. When several are bad,
    // the message tells of the last one.
    for (const EntryDecl& decl : entries)
        if (decl.name.empty() || decl.name.find_first_not_of(
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos ||
            (decl.name[0] >= '0' && decl.name[0] <= '9'))
        {
            messages = "an entry line names no function or not an identifier: '" + decl.name + "'";
            failed = true;
        }

    auto* compiled = new std::vector<MTLLibrary::Entry>();
    // One compiler for the process: making one builds the compiler's
    // built-in tables again (tens of milliseconds per library).
    static shaderc_compiler_t compiler = shaderc_compiler_initialize();
    // Guards the shared compiler. The lock is held until the function returns, so libraries
    // requested from several threads are compiled one after another.
    static std::mutex compilerMutex;
    std::lock_guard<std::mutex> lock(compilerMutex);
    for (const EntryDecl& decl : entries)
    {
        // Covers the checks above as well as an earlier entry that failed: the first failure ends
        // the work, so later entries' errors are not collected.
        if (failed)
            break;
        shaderc_compile_options_t opts = shaderc_compile_options_initialize();
        // Forces GLSL 450 core whatever #version the source states.
        shaderc_compile_options_set_forced_version_profile(opts, 450, shaderc_profile_core);
        shaderc_compile_options_set_target_env(opts, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
        // Picks the function: the source holds several, each inside a test of its own name, and
        // the compiled entry point is always main. With entries vs and fs, the first compile
        // defines vs as 1 and the second fs.
        shaderc_compile_options_add_macro_definition(opts, decl.name.c_str(), decl.name.size(), "1", 1);
        // A fixed input name: shaderc splits its messages at the name's
        // colons and asserts on an empty one.
        shaderc_compilation_result_t result = shaderc_compile_into_spv(compiler, text.data(), text.size(), decl.kind,
            "library", "main", opts);
        const shaderc_compilation_status status = shaderc_result_get_compilation_status(result);
        // Read before the status is tested, since a successful compile can carry warnings. Texts
        // of several entries are joined.
        if (const char* text = shaderc_result_get_error_message(result); text && *text)
            messages += text;
        if (status != shaderc_compilation_status_success)
            failed = true;
        else
        {
            MTLLibrary::Entry entry;
            entry.name = decl.name;
            entry.type = decl.type;
            entry.function.stage = decl.stage;
            const size_t length = shaderc_result_get_length(result);
            // The length is in bytes and SPIR-V words have four: 2000 bytes make 500 words.
            entry.function.spirv.resize(length / 4);
            memcpy(entry.function.spirv.data(), shaderc_result_get_bytes(result), length);
            std::string patchError;
            if (!PatchBindings(entry.function, samplers, patchError))
            {
                messages += decl.name + ": " + (patchError.empty() ? "unreadable SPIR-V" : patchError) + "\n";
                failed = true;
            }
            // Pushed even when patching failed, because the entry may already own constant
            // samplers and the cleanup below finds them through this list.
            compiled->push_back(std::move(entry));
        }
        // Frees the bytes and the message text, so it must follow the copies made above.
        shaderc_result_release(result);
        shaderc_compile_options_release(opts);
    }

    // A library that compiled with warnings also sets the error, so callers must judge success by
    // the returned pointer and not by the error.
    if (error && !messages.empty())
        *error = Autorelease(MTLError::New(failed ? "Compilation failed" : "Compilation succeeded with warnings",
            messages));
    if (failed)
    {
        // No library exists to do this on the failure path, so the sampler references are given
        // back by hand before the entries are deleted.
        for (MTLLibrary::Entry& entry : *compiled)
            for (FunctionBinding& binding : entry.function.bindings)
                Release(binding.constant);
        delete compiled;
        return nullptr;
    }
    MTLLibrary* library = new MTLLibrary();
    // The library keeps the device alive and takes over the entries; its destructor gives up both.
    library->m_Device = Retain(this);
    library->m_Entries = compiled;
    return library;
}
} // namespace mtl
