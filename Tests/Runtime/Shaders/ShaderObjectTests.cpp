/*
 * Tests shader objects from their stored bytes to their runtime form. Shaders are built in code,
 * written with WriteValue and read into a fresh object, after which the parsed form, the program
 * blob or the log is checked. The blob tests change the platform tables or the entry table in
 * place to see which sections and entries are accepted. Python scripts give a second opinion on
 * the compressed data and on the full stored layout. The last tests follow a build that succeeds
 * or fails and the queue of shaders with errors.
 */
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/ShaderWriter/ShaderWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
std::string Hex(const uint8_t* data, size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i)
    {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// Entry 0 has a keyword and a short program, entry 1 no keyword and 300 equal characters. The
// different contents let a test tell which entry it got, and the long run compresses well.
std::vector<uint8_t> TwoEntryBlob()
{
    return shaderwriter::Blob({shaderwriter::ProgramEntry(4, {"TK_A"}, "void main(){}"),
                               shaderwriter::ProgramEntry(4, {}, std::string(300, 'x'))});
}

// A stored shader carrying the blob for the platform, read back as loading does.
Shader* ReadShaderWithBlobs(ShaderPlatformBlobs* blobs)
{
    Shader* written = NewTestShader("Test/Blob");
    written->SetBlobsForWriting(blobs);
    const std::vector<uint8_t> bytes = WriteValue(*written);
    // The bytes are complete at this point, so the written shader can go before the other is made.
    DestroySingleObject(written);
    // Starts without a name, so a name found later must come from the bytes. The caller has to
    // destroy the returned shader.
    Shader* read = NewTestShader("");
    ReadValue(*read, bytes);
    return read;
}

// The result is a position in the shader's platform list, not a platform number: for GLES3x the
// wanted platform 9 is the third entry, so the result is 2. The null renderer takes position 0
// without a message.
TEST(ShaderObject, PlatformSelectionFollowsTheRenderer)
{
    dynamic_array<uint32_t> platforms;
    for (uint32_t p : {14u, 5u, 9u})
        platforms.push_back(p);
    struct Case
    {
        GfxDeviceRenderer renderer;
        size_t index;
        uint32_t platform;
    };
    for (const Case& c : {Case{kGfxRendererNull, 0, 0}, Case{kGfxRendererOpenGLES20, 1, 5},
                          Case{kGfxRendererOpenGLES3x, 2, 9}, Case{kGfxRendererMetal, 0, 14}})
    {
        ScopedRealDevice device(c.renderer);
        LogCapture log;
        EXPECT_EQ(c.index, GetShaderCompilerPlatformForGfxDevice(platforms)) << c.renderer;
        EXPECT_TRUE(log.Text().empty());
        // The platform 0 in the null renderer's case only fills the field and is not compared.
        if (c.renderer != kGfxRendererNull)
        {
            EXPECT_EQ(c.platform, ShaderCompilerPlatformFromGfxDeviceRenderer(c.renderer));
        }
    }
    // The desktop renderer wants platform 15, which the list lacks, so the choice falls back to
    // position 0 and is logged.
    ScopedRealDevice device(kGfxRendererOpenGLCore);
    LogCapture log;
    EXPECT_EQ(0u, GetShaderCompilerPlatformForGfxDevice(platforms));
    EXPECT_EQ(1u, log.Count("Desired shader compiler platform 15 is not available in shader blob"));
}

// The blob holds a section for platform 5 in front of the one for platform 9, and the device asks
// for 9. The first section is filler: read as LZ4, its first byte announces 14 literals with only
// 7 bytes left, so it could not be decompressed.
TEST(ShaderObject, ReadingDecompressesOnlyTheActivePlatformsSection)
{
    ScopedRealDevice device(kGfxRendererOpenGLES3x);
    const std::vector<uint8_t> blob = TwoEntryBlob();
    ShaderPlatformBlobs* blobs = shaderwriter::CompressForPlatform(9, blob);
    ASSERT_NE(nullptr, blobs);
    // Taken before the filler goes in front, so the Python decoder below gets the wanted section
    // alone.
    const std::string compressedHex = Hex(blobs->compressedBlob.data(), blobs->compressedBlob.size());
    // A second platform's section in front of the wanted one.
    dynamic_array<uint8_t> joined(8, uint8_t(0xEE), kMemTempAlloc);
    joined.insert(joined.end(), blobs->compressedBlob.begin(), blobs->compressedBlob.end());
    blobs->compressedBlob = joined;
    // The four arrays run in parallel, one element per platform, so each of them needs a new first
    // element.
    blobs->platforms.insert(blobs->platforms.begin(), 5u);
    // The wanted section now starts behind the 8 filler bytes. This has to be set before the
    // insert below, which moves the element to position 1.
    blobs->offsets[0] = 8;
    blobs->offsets.insert(blobs->offsets.begin(), 0u);
    blobs->compressedLengths.insert(blobs->compressedLengths.begin(), 8u);
    blobs->decompressedLengths.insert(blobs->decompressedLengths.begin(), 64u);

    LogCapture log;
    Shader* shader = ReadShaderWithBlobs(blobs);
    EXPECT_TRUE(log.Text().empty());
    ASSERT_EQ(blob.size(), shader->GetBlobSize());
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(shader->GetBlobData(1, data, size));
    // The program text of this entry, which has no keywords, begins 32 bytes into the entry.
    EXPECT_EQ(std::string(300, 'x'), std::string(reinterpret_cast<const char*>(data) + 32, 300));
    // Entries 0 and 1 exist, so 2 is the first index out of range. A refused request also clears
    // the pointer and size left by the previous call.
    EXPECT_FALSE(shader->GetBlobData(2, data, size));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, size);

    // The independent decoder gives the same bytes from the stored section.
    ASSERT_TRUE(shader->GetBlobData(0, data, size));
    // A raw LZ4 block doesn't carry its decompressed size, so the script has to be told.
    const std::string script = "import lz4.block, sys\n"
                               "sys.stdout.write(lz4.block.decompress(bytes.fromhex(sys.argv[1]), uncompressed_size=" +
                               std::to_string(blob.size()) + ").hex())\n";
    EXPECT_EQ(Hex(blob.data(), blob.size()), RunPython(script, compressedHex));
    DestroySingleObject(shader);
}

// Each case breaks one rule of the platform tables or the compressed data. Reading must still
// finish and leave a shader with an empty blob that refuses entry 0.
TEST(ShaderObject, DamagedPlatformTablesLeaveTheBlobEmpty)
{
    const std::vector<uint8_t> blob = TwoEntryBlob();
    struct Case
    {
        const char* what;
        // The functions capture nothing, which is what lets them convert to plain function
        // pointers.
        void (*damage)(ShaderPlatformBlobs&);
    };
    // The cases start from one valid section. Adding 1 to its compressed length reaches past the
    // blob's end, adding 16 to the decompressed length promises more than the data yields, and an
    // offset equal to the blob's size leaves no bytes to read.
    const Case cases[] = {
        {"unequal arrays", [](ShaderPlatformBlobs& b) { b.offsets.push_back(0); }},
        {"section past the blob", [](ShaderPlatformBlobs& b) { b.compressedLengths[0] += 1; }},
        {"lying decompressed length", [](ShaderPlatformBlobs& b) { b.decompressedLengths[0] += 16; }},
        {"zero compressed length", [](ShaderPlatformBlobs& b) { b.compressedLengths[0] = 0; }},
        {"offset past the end", [](ShaderPlatformBlobs& b) { b.offsets[0] = uint32_t(b.compressedBlob.size()); }},
        {"corrupt data", [](ShaderPlatformBlobs& b) { std::memset(b.compressedBlob.data(), 0xFF, b.compressedBlob.size()); }},
    };
    for (const Case& c : cases)
    {
        // The damage is done in place, so each case needs newly compressed blobs.
        ShaderPlatformBlobs* blobs = shaderwriter::CompressForPlatform(9, blob);
        c.damage(*blobs);
        Shader* shader = ReadShaderWithBlobs(blobs);
        EXPECT_EQ(0u, shader->GetBlobSize()) << c.what;
        const uint8_t* data = nullptr;
        size_t size = 0;
        EXPECT_FALSE(shader->GetBlobData(0, data, size)) << c.what;
        DestroySingleObject(shader);
    }
}

TEST(ShaderObject, BlobEntriesOutsideTheBlobAreRefused)
{
    Shader* shader = NewTestShader("Test/Entries");
    std::vector<uint8_t> blob = TwoEntryBlob();
    // Entry 1 claims more bytes than remain.
    const uint32_t length = 1000;
    // The blob starts with a 4-byte count, followed by an offset and a length of 4 bytes each per
    // entry. The length of entry 1 is therefore at 4 + 8 + 4 = 16.
    std::memcpy(blob.data() + 16, &length, 4);
    // A count of 3 whose table would run past the blob.
    shader->SetBlob(blob.data(), blob.size());
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Entry 0 stays usable: a bad entry is refused on its own and doesn't spoil the whole blob.
    EXPECT_TRUE(shader->GetBlobData(0, data, size));
    EXPECT_FALSE(shader->GetBlobData(1, data, size));
    // At 8 bytes per entry this count would need a table of 0x80000000 bytes.
    const uint32_t count = 0x10000000u;
    std::memcpy(blob.data(), &count, 4);
    shader->SetBlob(blob.data(), blob.size());
    // The index is the last one the count allows, so a comparison with the count alone would let
    // it through. The size of the blob has to be checked as well.
    EXPECT_FALSE(shader->GetBlobData(0x0FFFFFFFu, data, size));
    DestroySingleObject(shader);
}

// Without platforms there is no program blob, but the parsed form has to survive in full, down to
// a parameter name that is stored through the name table of its pass.
TEST(ShaderObject, AWrittenShaderReadsBackBakedWithoutPlatforms)
{
    Shader* written = NewTestShader("Test/Written");
    Lumaq::SerializedShader& parsed = *written->GetParsedForm();
    parsed.m_FallbackName = "Test/Fallback";
    Lumaq::SerializedSubShader sub;
    Lumaq::SerializedPass pass = TestPass("P", "ForwardBase");
    // Added before the push_back calls below, since they copy the pass and the sub-shader.
    pass.m_Programs[1].m_SubPrograms[0].AddVectorParam("_Color", 0, 0, 0, 4);
    sub.m_Passes.push_back(pass);
    parsed.m_SubShaders.push_back(sub);
    const std::vector<uint8_t> bytes = WriteValue(*written);
    DestroySingleObject(written);

    Shader* read = NewTestShader("");
    ReadValue(*read, bytes);
    EXPECT_TRUE(read->IsBaked());
    EXPECT_EQ(0u, read->GetBlobSize());
    ASSERT_EQ(1u, read->GetParsedForm()->m_SubShaders.size());
    EXPECT_EQ("Test/Written", read->GetParsedForm()->m_Name);
    EXPECT_EQ("Test/Fallback", read->GetParsedForm()->m_FallbackName);
    EXPECT_EQ("_Color",
              read->GetParsedForm()->m_SubShaders[0].m_Passes[0].m_Programs[1].m_SubPrograms[0].m_VectorParams[0].m_Name);
    DestroySingleObject(read);
}

// The Tools writer's bytes for a whole stored shader beside a Python struct writer's.
const char* kPythonShaderWriter = R"(
import struct, sys
def i32(v): return struct.pack('<i', v)
def pad(b): return b + b'\0' * (-len(b) % 4)
def s(t): return pad(i32(len(t)) + t.encode())
def fv(v, n='<noninit>'): return struct.pack('<f', v) + s(n)
def tags(m): return i32(len(m)) + b''.join(s(k) + s(v) for k, v in sorted(m.items()))
out = s('Stored')
props = i32(1) + s('_Color') + s('Colour') + i32(0) + i32(0) + struct.pack('<I', 0) + struct.pack('<4f', .5, .5, .5, 1) + s('') + i32(1)
out += props
state = s('')
for _ in range(8): state += fv(1) + fv(0) + fv(1) + fv(0) + fv(0) + fv(0) + fv(15)
state += pad(b'\0')
for _ in range(7): state += fv(0)
for _ in range(3): state += fv(0) * 4
for _ in range(6): state += fv(0)
state += fv(0) * 4 + s('<noninit>') + i32(-1) + i32(-1) + tags({}) + i32(0) + pad(b'\0')
progs = i32(0) + i32(0) + i32(0) + i32(0) + i32(0)
passrec = i32(0) + i32(0) + state + struct.pack('<I', 0) + progs + pad(b'\0') + s('') + s('Only') + s('') + tags({})
subshader = i32(1) + passrec + tags({'QUEUE': 'Geometry'}) + i32(100)
out += i32(1) + subshader
out += s('Test/Stored') + s('') + s('') + i32(1) + s('a') + s('b') + pad(b'\0')
out += i32(0) * 5 + i32(0) + pad(b'\1')
sys.stdout.write(out.hex())
)";

// The script writes out each default, such as the colour mask 15 in the eight blend states, so
// changing a default or the order of fields fails here. It also fixes the stored spelling of the
// queue tag's key, "QUEUE".
TEST(ShaderObject, WriterMatchesAnIndependentStructWriter)
{
    Shader* shader = NewTestShader("Test/Stored");
    // The qualified call sets the name kept by the base class. It is stored first and apart from
    // the parsed form's name, "Test/Stored", which follows the sub-shaders.
    shader->NamedObject::SetName("Stored");
    Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
    Lumaq::SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Description = "Colour";
    color.m_DefValue[0] = color.m_DefValue[1] = color.m_DefValue[2] = 0.5f;
    color.m_DefValue[3] = 1;
    parsed.m_PropInfo.m_Props.push_back(color);
    Lumaq::SerializedSubShader sub;
    // A plain pass is used instead of TestPass, so its program lists stay empty, as the script's
    // zero counts expect.
    Lumaq::SerializedPass pass;
    pass.m_Name = "Only";
    sub.m_Passes.push_back(pass);
    sub.m_Tags.tags[shadertag::kQueue] = shadertag::GetShaderTagID(core::string("Geometry"));
    sub.m_LOD = 100;
    parsed.m_SubShaders.push_back(sub);
    Lumaq::SerializedShaderDependency dependency;
    dependency.from = "a";
    dependency.to = "b";
    parsed.m_Dependencies.push_back(dependency);
    const std::vector<uint8_t> bytes = WriteValue(*shader);
    EXPECT_EQ(RunPython(kPythonShaderWriter), Hex(bytes.data(), bytes.size()));
    DestroySingleObject(shader);
}

// An empty program mask leaves the pass without a vertex shader, and with no other sub-shader or
// fallback the build fails. The shader then points to the default shader's runtime form, which it
// shares, and gives up its own parsed form.
TEST(ShaderObject, AFailedBuildTakesTheSharedErrorForm)
{
    Shader* shader = NewTestShader("Test/NoPrograms");
    Lumaq::SerializedSubShader sub;
    Lumaq::SerializedPass pass = TestPass("Empty", "");
    pass.m_ProgramMask = 0;
    sub.m_Passes.push_back(pass);
    shader->GetParsedForm()->m_SubShaders.push_back(sub);
    LogCapture log;
    BuildTestShader(*shader);
    // The literals join into one text. The error in the middle has no line end, so the last
    // warning follows directly on the same line.
    EXPECT_EQ("WARNING: Shader Unsupported: 'Test/NoPrograms' - Pass 'Empty' has no vertex shader\n"
              "ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"
              "WARNING: Shader Unsupported: 'Test/NoPrograms' - Setting to default shader.\n",
              log.Text());
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(Shader::GetDefaultLumaqShader(), shader->GetIntShader());
    EXPECT_EQ(nullptr, shader->GetParsedForm());
    DestroySingleObject(shader);
}

// Marking only queues a shader; the switch to the error form happens in HandleShadersWithErrors,
// which also empties the queue. Repeated marks and a null pointer must do no harm.
TEST(ShaderObject, QueuedShadersAreSwitchedOnce)
{
    Shader* shader = NewTestShader("Test/Queued");
    Lumaq::SerializedSubShader sub;
    sub.m_Passes.push_back(TestPass("P", "ForwardBase"));
    shader->GetParsedForm()->m_SubShaders.push_back(sub);
    BuildTestShader(*shader);
    // The shader has to be supported at first, or the later check would prove nothing about the
    // queue.
    ASSERT_TRUE(shader->IsSupported());
    ASSERT_NE(nullptr, shader->GetIntShader());
    for (int i = 0; i < 3; ++i)
        Shader::MarkShaderHasErrors(shader);
    Shader::MarkShaderHasErrors(nullptr);
    Shader::HandleShadersWithErrors();
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(0u, Shader::GetShadersWithErrorsCount());
    // Nothing queued: nothing happens.
    Shader::HandleShadersWithErrors();
    DestroySingleObject(shader);
}

// Before the build, GetName returns what SetName was given. The build brings back the name in the
// parsed form, so "Renamed" is lost.
TEST(ShaderObject, NamesComeFromTheParsedForm)
{
    Shader* shader = NewTestShader("Test/Named");
    shader->SetName("Renamed");
    EXPECT_STREQ("Renamed", shader->GetName());
    Lumaq::SerializedSubShader sub;
    sub.m_Passes.push_back(TestPass("P", "ForwardBase"));
    shader->GetParsedForm()->m_SubShaders.push_back(sub);
    BuildTestShader(*shader);
    EXPECT_STREQ("Test/Named", shader->GetName());
    Lumaq::IntShader* form = shader->GetIntShader();
    // Built and not pending: awaking again changes nothing.
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Comparing the pointers shows that the runtime form was kept and not replaced.
    EXPECT_EQ(form, shader->GetIntShader());
    DestroySingleObject(shader);
}
} // namespace
