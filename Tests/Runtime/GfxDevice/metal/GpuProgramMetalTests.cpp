/*
 * Exercises Metal GPU programs in two ways. The fixture tests pack an entry name and source into a
 * blob, compile it on a real device, and judge the result by the returned functions, the cached
 * function count and the captured log. The last test needs no device: it builds parameter
 * descriptions and a matching byte stream by hand, lets ApplyGpuProgram decode them, and compares
 * what reaches a recording target and a recording device. The stream has to follow the order and
 * indices of the descriptions, so the two change together.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLLibrary.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Declares two vertex entries, so getting vmain back shows that the name in the blob made the
// choice.
const char* const kVertexSource = "#pragma entry vertex vmain\n"
                                  "#pragma entry vertex vother\n"
                                  "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
// A fragment function that compiles only remapped, and then writes its
// output where the remapping puts output 0.
const char* const kRemappedSource = "#pragma entry fragment fmain\n"
                                    "#ifndef XLT_REMAP_O\n"
                                    "#error fragment functions here are always remapped\n"
                                    "#endif\n"
                                    "const int remapped[8] = XLT_REMAP_O;\n"
                                    "layout(location = remapped[0]) out vec4 o_Color;\n"
                                    "void main() { o_Color = vec4(1.0); }\n";

// Layout: a 4-byte source offset in native byte order, the entry name with its terminator, then
// the source without one, so its length follows from the blob size. For "vmain" the offset is 4 +
// 5 + 1 = 10.
std::vector<uint8_t> ProgramBlob(const std::string& entry, const std::string& source)
{
    std::vector<uint8_t> blob(4 + entry.size() + 1 + source.size());
    const uint32_t offset = uint32_t(4 + entry.size() + 1);
    std::memcpy(blob.data(), &offset, 4);
    std::memcpy(blob.data() + 4, entry.c_str(), entry.size() + 1);
    std::memcpy(blob.data() + offset, source.data(), source.size());
    return blob;
}

class GpuProgramMetalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new device for each test. If the assertion below fails, gtest skips the test body.
        m_Device = mtl::MTLCreateSystemDefaultDevice();
        ASSERT_NE(m_Device, nullptr);
    }
    void TearDown() override { mtl::Release(m_Device); }

    // The caller owns the program and deletes it with kMemGfxDevice before the test body ends,
    // while the device is still held.
    GpuProgramMetal* Create(ShaderGpuProgramType type, const std::vector<uint8_t>& blob)
    {
        return CreateMetalShaderLumaq(m_Device, type, blob.data(), blob.size());
    }

    mtl::MTLDevice* m_Device = nullptr;
};

// Keeps everything a program sends to its target, in call order, for comparison afterwards.
struct RecordingTarget : MetalProgramTarget
{
    struct Write
    {
        int binding;
        uint32_t offset;
        std::vector<uint8_t> bytes;
    };
    std::vector<Write> writes;
    std::vector<uint64_t> keys;
    std::vector<std::string> buffers;

    int FindCbIndex(uint64_t key) override
    {
        keys.push_back(key);
        // The same binding for every key, so a write that carries 4 shows that the lookup result
        // was passed on.
        return 4;
    }
    int WriteConstant(int binding, uint32_t offset, const void* source, uint32_t length) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(source);
        // Copies the bytes, since the source pointer need not stay valid after the call.
        writes.push_back({binding, offset, std::vector<uint8_t>(bytes, bytes + length)});
        return 1;
    }
    void SetComputeBufferForShader(ShaderType stage, int bindPoint, ComputeBufferID buffer) override
    {
        buffers.push_back(std::to_string(int(stage)) + "," + std::to_string(bindPoint) + "," + std::to_string(buffer.m_ID));
    }
};

// Appends the object's raw bytes with no alignment padding between values, so T has to be
// trivially copyable.
template<class T>
void Append(std::vector<uint8_t>& out, const T& value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}
} // namespace

TEST_F(GpuProgramMetalTest, TheIdentityStateIsCompiledAtCreationAndAnotherStateOnceOnFirstRequest)
{
    GpuProgramMetal* vertex = Create(kShaderGpuProgramMetalVS, ProgramBlob("vmain", kVertexSource));
    EXPECT_TRUE(vertex->IsSupported());
    EXPECT_EQ(vertex->GetShaderType(), kShaderVertex);
    EXPECT_EQ(vertex->GetCachedFunctionCount(), 1u);
    mtl::MTLFunction* identity = vertex->GetShader(MetalIORemapState());
    ASSERT_NE(identity, nullptr);
    EXPECT_STREQ(identity->name(), "vmain");
    EXPECT_EQ(identity->functionType(), mtl::MTLFunctionTypeVertex);
    // Still one function: the request was answered by the one compiled at creation.
    EXPECT_EQ(vertex->GetCachedFunctionCount(), 1u);
    VORLA_DELETE(vertex, kMemGfxDevice);

    // Without the remap defines the fragment function does not compile: the
    // error and the source go to the console, the program is not supported.
    LogCapture log;
    GpuProgramMetal* fragment = Create(kShaderGpuProgramMetalFS, ProgramBlob("fmain", kRemappedSource));
    EXPECT_FALSE(fragment->IsSupported());
    EXPECT_EQ(fragment->GetShaderType(), kShaderFragment);
    EXPECT_TRUE(log.Contains("fragment functions here are always remapped")) << log.Text();
    EXPECT_TRUE(log.Contains("const int remapped[8] = XLT_REMAP_O;")) << log.Text();
    EXPECT_EQ(fragment->GetCachedFunctionCount(), 0u);

    MetalIORemapState swapped;
    // One hex digit per output, lowest first. Outputs 2 to 7 read 5, 4, 3, 2, 1, 0, so no two
    // outputs share an attachment.
    swapped.outputs = 0x01234576u; // output 0 to attachment 6, output 1 to 7
    mtl::MTLFunction* first = fragment->GetShader(swapped);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->functionType(), mtl::MTLFunctionTypeFragment);
    log.Clear();
    // The same pointer, an unchanged count and a silent log together show that the second request
    // did not compile again.
    EXPECT_EQ(fragment->GetShader(swapped), first);
    EXPECT_EQ(fragment->GetCachedFunctionCount(), 1u);
    EXPECT_TRUE(log.Text().empty()) << log.Text();
    // Never cleared once set.
    EXPECT_FALSE(fragment->IsSupported());
    VORLA_DELETE(fragment, kMemGfxDevice);
}

// A remapped source goes to the compiler whole, however long.
TEST_F(GpuProgramMetalTest, ALongSourceIsCompiledWholeWhenRemapped)
{
    std::string source;
    for (int i = 0; i < 400; ++i)
        source += "// a comment line that makes the source longer than any formatting buffer\n";
    // The real code comes last, after about 29,600 characters of comments, so a cut-off source
    // would lose its entry point and fail.
    source += kRemappedSource;
    ASSERT_GT(source.size(), 20000u);
    LogCapture log;
    GpuProgramMetal* program = Create(kShaderGpuProgramMetalFS, ProgramBlob("fmain", source));
    // Creation already logged the failed compile without remapping; dropping that leaves only
    // messages of the remapped request.
    log.Clear();
    MetalIORemapState remapped;
    remapped.outputs = 0x01234576u;
    EXPECT_NE(program->GetShader(remapped), nullptr);
    EXPECT_TRUE(log.Text().empty()) << log.Text().substr(0, 400);
    VORLA_DELETE(program, kMemGfxDevice);
}

TEST_F(GpuProgramMetalTest, AMissingEntryPointIsLoggedAndCompiledAgainOnTheNextRequest)
{
    LogCapture log;
    // The source is valid but neither of its entries has this name, so the failure comes from the
    // lookup.
    GpuProgramMetal* program = Create(kShaderGpuProgramMetalVS, ProgramBlob("vmian", kVertexSource));
    EXPECT_FALSE(program->IsSupported());
    EXPECT_EQ(log.Count("Metal: Failed to get shader entry point 'vmian'\n"), 1u) << log.Text();
    EXPECT_EQ(program->GetShader(MetalIORemapState()), nullptr);
    // The count goes from 1 to 2 because a failure is not cached: the request tries again and logs
    // again.
    EXPECT_EQ(log.Count("Metal: Failed to get shader entry point 'vmian'\n"), 2u);
    EXPECT_EQ(program->GetCachedFunctionCount(), 0u);
    VORLA_DELETE(program, kMemGfxDevice);
}

// A blob whose source offset is not below its size makes a program without
// source; every request then compiles empty text, which fails.
TEST_F(GpuProgramMetalTest, ABlobWithoutSourceGivesAProgramWhoseRequestsFail)
{
    // With no source the offset is 10 and so is the blob size, the smallest offset that counts as
    // having no source.
    std::vector<uint8_t> blob = ProgramBlob("vmain", "");
    LogCapture log;
    GpuProgramMetal* program = Create(kShaderGpuProgramMetalVS, blob);
    EXPECT_TRUE(program->GetSource().empty());
    // Creation stays silent here; the error appears only once a function is requested.
    EXPECT_TRUE(log.Text().empty()) << log.Text();
    EXPECT_EQ(program->GetShader(MetalIORemapState()), nullptr);
    EXPECT_FALSE(log.Text().empty());
    EXPECT_EQ(program->GetCachedFunctionCount(), 0u);
    VORLA_DELETE(program, kMemGfxDevice);
}

TEST(GpuProgramMetalApply, ValuesGoToTheirBuffersTexturesAndComputeBuffersToTheProgramsStage)
{
    GpuProgramParameters params;
    // Belongs to no constant buffer (index -1), so its value must not appear among the target's
    // writes.
    params.AddVectorParam("_Outside", 0, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    const int cb = params.AddConstantBuffer("FGlobals", 96, 0, kConstantBufferOrdinary);
    params.AddMatrixParam("_Matrix", 0, 0, kShaderParamFloat, 4, 4, cb, -1, nullptr);
    params.AddVectorParam("_Flags", 64, 3, kShaderParamBool, 1, cb, -1, nullptr);
    params.AddVectorParam("_Offset", 80, 0, kShaderParamFloat, 2, cb, -1, nullptr);
    params.AddBufferParam("_Unbound", 5, nullptr);
    params.AddBufferParam("_Points", 6, nullptr);

    std::vector<uint8_t> stream;
    // A value header holds the parameter index in the low bits and the element count from bit 16
    // up. Indices restart at 0 in the constant buffer's section below.
    Append(stream, uint32_t(0 | (1u << 16)));
    for (float v : {9.0f, 9.0f, 9.0f, 9.0f})
        Append(stream, v);
    Append(stream, kValueBlockEnd);
    Append(stream, uint32_t(0 | (1u << 16)));
    for (int i = 0; i < 16; ++i)
        Append(stream, float(i));
    // Three bools travel as floats and arrive as one byte each, nonzero becoming 1: 0, 2.5, -1
    // gives 0, 1, 1.
    Append(stream, uint32_t(1 | (3u << 16)));
    for (float v : {0.0f, 2.5f, -1.0f})
        Append(stream, v);
    // Two components still take four floats in the stream. The 7s are filler that must be skipped,
    // leaving an 8-byte write.
    Append(stream, uint32_t(2 | (1u << 16)));
    for (float v : {0.25f, 0.5f, 7.0f, 7.0f})
        Append(stream, v);
    Append(stream, kValueBlockEnd);
    Append(stream, uint32_t(1));
    GfxTextureParam texture = {};
    texture.textureID.m_ID = 11;
    texture.textureUnit = 3;
    texture.samplerUnit = 3;
    Append(stream, texture);
    // Pairs of buffer index and ID up to the end marker. _Unbound gets ID 0 and must not reach the
    // target; _Points gets 77.
    for (uint32_t word : {0u, 0u, 1u, 77u, kBufferSectionEnd})
        Append(stream, word);
    // Kept as an offset because the next append may move the vector's storage. The extra word
    // after it shows that decoding stops right behind the end marker.
    const size_t end = stream.size();
    Append(stream, uint32_t(0));

    // A null device and empty source suffice, as applying values needs the program's stage but no
    // compiled function.
    GpuProgramMetal program(nullptr);
    LogCapture log;
    program.CreateFromSource(kShaderVertex, "", 0, "v");
    GfxDeviceRecording device(kGfxRendererMetal);
    RecordingTarget target;
    EXPECT_EQ(program.ApplyGpuProgram(params, stream.data(), target, device), stream.data() + end);

    ASSERT_EQ(target.keys.size(), 1u);
    // The key has the buffer size, 96, in its upper 32 bits and the name ID in the lower. One
    // lookup serves all three writes.
    EXPECT_EQ(target.keys[0], (uint64_t(96) << 32) | params.m_ConstantBuffers[0].nameID);
    ASSERT_EQ(target.writes.size(), 3u);
    EXPECT_EQ(target.writes[0].offset, 0u);
    ASSERT_EQ(target.writes[0].bytes.size(), 64u);
    float last;
    // The last of the 16 matrix floats sits at byte 15 * 4 = 60.
    std::memcpy(&last, target.writes[0].bytes.data() + 60, 4);
    EXPECT_EQ(last, 15.0f);
    EXPECT_EQ(target.writes[1].offset, 64u);
    EXPECT_EQ(target.writes[1].bytes, std::vector<uint8_t>({0, 1, 1}));
    EXPECT_EQ(target.writes[2].offset, 80u);
    EXPECT_EQ(target.writes[2].bytes.size(), 8u);
    for (const RecordingTarget::Write& write : target.writes)
        EXPECT_EQ(write.binding, 4);
    // Stage 1, bind point 6 from the description, ID 77 from the stream.
    EXPECT_EQ(target.buffers, std::vector<std::string>({"1,6,77"}));
    bool boundTexture = false;
    // Searches the whole record, so other device calls and their order do not matter.
    for (const core::string& call : device.GetRecord())
        boundTexture = boundTexture || call == "SetTexture(1,11,3)";
    EXPECT_TRUE(boundTexture);
}
