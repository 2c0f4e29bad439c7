/*
 * Turns shader text into packed, compressed data: source is read with its includes expanded, each
 * keyword variant becomes a binary entry, entries are joined behind an offset table, and the
 * result is LZ4-compressed into a section per platform. CompressForGLES drives the packing and
 * walks the same variant list for each OpenGL ES platform, so an entry's position is its variant's
 * number. GlslPass refers to entries by that number alone, so its indices must follow the order in
 * which the variants were packed. No state is kept between calls.
 */
#include "Tools/ShaderWriter/ShaderWriter.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Tools/ShaderWriter/MetalShaderWriter.h"
#include "Runtime/Shaders/GpuProgramData.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/CompressionLz4.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace shaderwriter
{
namespace
{
void Word(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first, whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Stores a length word, the bytes, then zeros up to the next multiple of four. "abcde" takes 4 + 5
// + 3 = 12 bytes, and an empty text just its zero length word.
void Text(std::vector<uint8_t>& out, const std::string& text)
{
    // The length leaves out the padding, so a reader has to round up by itself to find the next
    // field.
    Word(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    // Alignment is measured on the whole buffer, which equals alignment within the entry because
    // ProgramEntry starts from an empty one.
    while (out.size() % 4 != 0)
        out.push_back(0);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // compare clamps to the text's end, so a text shorter than the prefix simply compares unequal.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Every call of `from` (not a longer name ending in it) renamed to `to`.
void RenameCalls(std::string& line, const std::string& from, const std::string& to)
{
    for (size_t at = line.find(from + "("); at != std::string::npos; at = line.find(from + "(", at))
    {
        // With `from` as "texture", the call "mytexture(" is left alone. The cast matters because
        // isalnum is undefined for negative char values.
        const bool partOfName = at > 0 && (std::isalnum(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '_');
        if (!partOfName)
        {
            line.replace(at, from.size(), to);
            // Resuming behind the new name keeps the loop finite even if `to` contains `from`.
            at += to.size();
        }
        else
            at += from.size();
    }
}

// The name a declaration line declares: the last word before its ';'.
std::string DeclaredName(const std::string& line)
{
    // "out vec4 color;" has its ';' at 14 and the last space before it at 8, so characters 9 to
    // 13, "color", are returned. The name must stand directly before the ';'.
    const size_t end = line.find(';');
    const size_t start = line.find_last_of(' ', end) + 1;
    return line.substr(start, end - start);
}
} // namespace

std::vector<uint8_t> ProgramEntry(int32_t programType, const std::vector<std::string>& keywords, const std::string& code)
{
    // Each field is a word or a padded text, so the entry's length is a multiple of four and
    // Blob's offsets stay aligned as well.
    std::vector<uint8_t> out;
    Word(out, Lumaq::kGpuProgramDataVersionMultisampledTextures);
    Word(out, uint32_t(programType));
    for (int i = 0; i < 4; ++i)
        Word(out, 0);
    Word(out, uint32_t(keywords.size()));
    for (const std::string& keyword : keywords)
        Text(out, keyword);
    Text(out, code);
    Word(out, 1); // source map: position
    Word(out, 0); // vertex input pairs
    Word(out, 0); // constant buffers
    Word(out, 0); // resource bindings
    return out;
}

std::vector<uint8_t> Blob(const std::vector<std::vector<uint8_t>>& entries)
{
    std::vector<uint8_t> out;
    Word(out, uint32_t(entries.size()));
    // Offsets count from the blob's start, so the first entry lies behind the count and the table.
    // Two entries of 40 and 60 bytes give 4 + 16 = 20, then 60, and a blob of 120 bytes.
    uint32_t offset = uint32_t(4 + 8 * entries.size());
    for (const std::vector<uint8_t>& entry : entries)
    {
        Word(out, offset);
        Word(out, uint32_t(entry.size()));
        offset += uint32_t(entry.size());
    }
    for (const std::vector<uint8_t>& entry : entries)
        out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

ShaderPlatformBlobs* CompressForPlatform(uint32_t platform, const std::vector<uint8_t>& blob)
{
    Lz4Compressor compressor;
    dynamic_array<uint8_t> compressed(kMemTempAlloc);
    compressed.resize_uninitialized(compressor.CalculateCompressedBufferSize(blob.size()));
    // Goes in as the buffer's capacity and comes back as the number of bytes written, which is why
    // the code below uses it and not compressed.size().
    size_t size = compressed.size();
    if (!compressor.CompressMemory(blob.data(), blob.size(), compressed.data(), &size, kCompressionLevelNormal))
        return nullptr;
    // Allocated after compression has succeeded, so the failure return above has nothing to free.
    ShaderPlatformBlobs* blobs = VORLA_NEW(ShaderPlatformBlobs, kMemShader)();
    blobs->platforms.push_back(platform);
    blobs->offsets.push_back(0);
    blobs->compressedLengths.push_back(uint32_t(size));
    blobs->decompressedLengths.push_back(uint32_t(blob.size()));
    // Copies just the used part out of the temporary buffer, which ends with this function.
    blobs->compressedBlob.assign(compressed.data(), compressed.data() + size);
    return blobs;
}

ShaderPlatformBlobs* CompressForGLES(const std::vector<ProgramVariant>& variants)
{
    std::vector<std::vector<uint8_t>> es3, es2;
    for (const ProgramVariant& variant : variants)
    {
        // Both lists grow in the same step, which keeps entry i the same variant in each.
        es3.push_back(ProgramEntry(kGLES3ProgramType, variant.keywords, variant.code));
        es2.push_back(ProgramEntry(kGLES2ProgramType, variant.keywords, GlslES100FromES300(variant.code)));
    }
    ShaderPlatformBlobs* blobs = CompressForPlatform(kGLES3Platform, Blob(es3));
    ShaderPlatformBlobs* second = blobs != nullptr ? CompressForPlatform(kGLES2Platform, Blob(es2)) : nullptr;
    // Covers a failure of either section; the first one exists here if the second one failed, and
    // must then be deleted.
    if (second == nullptr)
    {
        if (blobs != nullptr)
            VORLA_DELETE(blobs, kMemShader);
        return nullptr;
    }
    // The second section follows the first in the one compressed blob.
    blobs->platforms.push_back(second->platforms[0]);
    // Has to be read before the insert below, while the size is still that of the first section.
    // With sections of 1000 and 700 bytes the offsets are 0 and 1000.
    blobs->offsets.push_back(uint32_t(blobs->compressedBlob.size()));
    blobs->compressedLengths.push_back(second->compressedLengths[0]);
    blobs->decompressedLengths.push_back(second->decompressedLengths[0]);
    blobs->compressedBlob.insert(blobs->compressedBlob.end(), second->compressedBlob.begin(), second->compressedBlob.end());
    VORLA_DELETE(second, kMemShader);

    // Starts false for an empty list, which would otherwise count as having Metal text throughout.
    // One variant without Metal text leaves the whole platform out.
    bool metal = !variants.empty();
    for (const ProgramVariant& variant : variants)
        metal = metal && !variant.metalCode.empty();
    if (!metal)
        return blobs;
    std::vector<ProgramVariant> metalVariants;
    // The Metal text moves into the code field here, and metalCode stays empty.
    for (const ProgramVariant& variant : variants)
        metalVariants.push_back({variant.keywords, variant.metalCode, std::string()});
    ShaderPlatformBlobs* third = CompressForMetal(metalVariants);
    if (third == nullptr)
    {
        VORLA_DELETE(blobs, kMemShader);
        return nullptr;
    }
    AppendPlatforms(*blobs, third);
    return blobs;
}

// Works line by line, remembering which stage block it is in. Directives and declarations are
// matched from the first column and the stage lines must match exactly, so an indented "in vec2
// uv;" passes through unchanged.
std::string GlslES100FromES300(const std::string& code)
{
    enum class Stage
    {
        kNone,
        kVertex,
        kFragment,
    };
    Stage stage = Stage::kNone;
    std::string out;
    std::istringstream lines(code);
    bool first = true;
    for (std::string line; std::getline(lines, line); first = false)
    {
        // Replaced on the first line only; the loop's step clears `first` even after the continue.
        if (first && line == "#version 300 es")
        {
            out += "#version 100\n";
            continue;
        }
        if (line == "#ifdef VERTEX")
            stage = Stage::kVertex;
        else if (line == "#ifdef FRAGMENT")
        {
            stage = Stage::kFragment;
            out += line + "\n";
            // Extensions come before the stage's first statement.
            if (code.find("fwidth(") != std::string::npos)
                out += "#extension GL_OES_standard_derivatives : enable\n";
            // The fragment block has not been read yet at this point, so both searches look
            // through the whole source.
            if (code.find("shadow2DEXT(") != std::string::npos)
                out += "#extension GL_EXT_shadow_samplers : enable\n";
            continue;
        }
        else if (StartsWith(line, "in "))
            line = (stage == Stage::kVertex ? "attribute " : "varying ") + line.substr(3);
        else if (StartsWith(line, "out ") && stage == Stage::kVertex)
            line = "varying " + line.substr(4);
        else if (stage == Stage::kFragment && (StartsWith(line, "out ") || StartsWith(line, "layout(location = 0) out ")))
            line = "#define " + DeclaredName(line) + " gl_FragColor";
        // Runs on rewritten and plain lines alike. The match includes the parenthesis, so
        // "textureLod(" and an existing "texture2D(" are not touched.
        RenameCalls(line, "texture", "texture2D");
        out += line + "\n";
    }
    return out;
}

Lumaq::SerializedPass GlslPass(const char* name, const std::vector<uint32_t>& blobIndices,
                               const std::vector<int32_t>& programTypes)
{
    Lumaq::SerializedPass pass;
    pass.m_Name = name;
    pass.m_State.m_Name = name;
    // Opaque, no culling, depth test always, depth write on.
    pass.m_State.culling.val = 0;
    pass.m_State.zTest.val = 8;
    pass.m_State.zWrite.val = 1;
    pass.m_State.zClip.val = 1;
    pass.m_State.stencilReadMask.val = 255;
    pass.m_State.stencilWriteMask.val = 255;
    pass.m_State.stencilOp.comp.val = 8;
    pass.m_State.stencilOpFront.comp.val = 8;
    pass.m_State.stencilOpBack.comp.val = 8;
    // One bit per stage slot filled below: 2 | 4 = 6.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    for (int stage = 1; stage <= 2; ++stage)
    {
        // Both stages list the same entries, since one entry's text holds both stage blocks.
        // Indices 0 to 3 with two program types make eight subprograms per stage: 0 to 3 for the
        // first type, then 0 to 3 for the second.
        for (int32_t programType : programTypes)
            for (uint32_t index : blobIndices)
            {
                Lumaq::SerializedSubProgram sub;
                sub.m_BlobIndex = index;
                sub.m_GpuProgramType = programType;
                pass.m_Programs[stage].m_SubPrograms.push_back(sub);
            }
    }
    return pass;
}

std::string ReadTextFile(const std::string& path)
{
    std::string text;
    // Binary mode keeps the bytes and line ends as stored.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}
namespace
{
// The GLSL sources share their vertex stages; ES has no include of its own.
bool ExpandIncludes(const std::string& folder, const std::string& name, int depth, std::string& out)
{
    constexpr int kMaxIncludeDepth = 8;
    // The first file has depth 0, so nine nested levels pass. This limit is also what ends a file
    // that includes itself.
    if (depth > kMaxIncludeDepth)
    {
        std::fprintf(stderr, "shaderwriter: includes nest too deep at %s\n", name.c_str());
        return false;
    }
    const std::string text = ReadTextFile(folder + "/" + name);
    // ReadTextFile returns the same empty text for a missing and an empty file, so an empty
    // include is an error too.
    if (text.empty())
    {
        std::fprintf(stderr, "shaderwriter: could not read %s\n", name.c_str());
        return false;
    }
    static const std::string kDirective = "#include \"";
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // Takes the newline into the line; a last line without one ends at the text's end.
        end = end == std::string::npos ? text.size() : end + 1;
        const size_t close = text.find('"', start + kDirective.size());
        // The closing quote must lie on this line, or a quote further down would be taken as the
        // end of the name.
        if (text.compare(start, kDirective.size(), kDirective) == 0 && close != std::string::npos && close < end)
        {
            // The included text goes straight into `out` in place of the directive line and its
            // newline. A file included twice is inserted twice.
            if (!ExpandIncludes(folder, text.substr(start + kDirective.size(), close - start - kDirective.size()),
                                depth + 1, out))
                return false;
        }
        else
            out.append(text, start, end - start);
        start = end;
    }
    return true;
}
} // namespace

std::string ReadShaderSource(const std::string& folder, const std::string& name)
{
    std::string out;
    // A failure deep in the includes leaves the text gathered so far in `out`, so it is dropped.
    if (!ExpandIncludes(folder, name, 0, out))
        out.clear();
    return out;
}

std::string ReadMetalSourceBeside(const std::string& folder, const std::string& glslName)
{
    static const std::string kGlsl = ".glsl";
    // The size test comes first so that the subtraction cannot wrap; a bare ".glsl" is refused
    // too.
    if (glslName.size() <= kGlsl.size() || glslName.compare(glslName.size() - kGlsl.size(), kGlsl.size(), kGlsl) != 0)
        return std::string();
    const std::string name = glslName.substr(0, glslName.size() - kGlsl.size()) + ".metal";
    // Opened just to see whether it exists: having no Metal source is normal, while
    // ReadShaderSource would print an error for it.
    FILE* file = std::fopen((folder + "/" + name).c_str(), "rb");
    if (file == nullptr)
        return std::string();
    std::fclose(file);
    return ReadShaderSource(folder, name);
}
} // namespace shaderwriter
