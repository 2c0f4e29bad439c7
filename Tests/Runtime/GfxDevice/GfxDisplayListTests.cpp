/*
 * Records commands into display lists through a client device and checks what reaches the
 * recording device behind it when a list ends or is called. A shader that reads one built-in
 * vector makes the list carry a patch, whose value is fetched anew for each replay. Tests in
 * threaded mode must call Sync before they read the real device, because the commands are played
 * on another thread. The last two tests call FetchPatchValue directly and check how missing values
 * and built-in textures are filled in.
 */
#include "GfxDeviceClientTestSupport.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <algorithm>
#include <vector>

namespace
{
// Keeps the prepared values each shader binding delivered for stage 1.
class CapturingDevice : public GfxDeviceRecording
{
public:
    CapturingDevice() : GfxDeviceRecording(kGfxRendererMetal, 64, 32) {}
    // Calls the base first, so the binding still appears in the record. The values are then
    // copied, since the pointer is only known to be good during the call. The length comes from
    // the parameters' maximum buffer size, and a binding without values for the stage adds no
    // entry.
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const uint8_t* const* values) override
    {
        GfxDeviceRecording::SetShadersThreadable(programs, parameters, values);
        if (values[kShaderVertex] != nullptr)
            bindings.emplace_back(values[kShaderVertex],
                                  values[kShaderVertex] + parameters[kShaderVertex]->GetMaximumBufferSize());
    }
    std::vector<std::vector<uint8_t>> bindings;
};

// Searches for the exact bytes of the value at any offset, so the tests do not depend on where the
// parameter layout puts the vector.
bool Holds(const std::vector<uint8_t>& bytes, const Vector4f& value)
{
    const uint8_t* pattern = reinterpret_cast<const uint8_t*>(&value);
    return std::search(bytes.begin(), bytes.end(), pattern, pattern + sizeof(value)) != bytes.end();
}

// A program of stage 1 reading one built-in vector, so its value is patched.
struct BuiltinProgram
{
    // Name and size have to be settled in this order: the parameter is added, its name is replaced
    // by the built-in bit with index 0, and then the buffer size that CapturingDevice copies by is
    // updated. The stages point at members of the same object, so a copy of this struct would
    // still refer to the original.
    BuiltinProgram()
    {
        parameters.AddVectorParam("_Builtin", 0, 0, kShaderParamFloat, 4, -1, -1, nullptr);
        parameters.m_ValueParams[0].nameID = kBuiltinVectorNameBit | 0;
        parameters.UpdatePrepareValuesMaximumBufferSize();
        program.m_BackendValue = kShaderVertex;
        stages.programs[kShaderVertex] = &program;
        stages.parameters[kShaderVertex] = &parameters;
    }
    GpuProgramParameters parameters;
    GpuProgram program;
    GfxShaderStages stages;
};

// The sheets are opaque here: without shader hooks nothing reads them.
const ShaderPropertySheet& NoSheet()
{
    static uint64_t storage[8];
    return *reinterpret_cast<const ShaderPropertySheet*>(storage);
}

// Writes index 0, the one BuiltinProgram names, straight into the table. No setter announces the
// change, so a replay has to read the table itself.
void SetBuiltinVector(GfxDevice& device, const Vector4f& value)
{
    device.GetBuiltinParamValues().vectors[0] = value;
}
} // namespace

TEST(GfxDisplayList, ARecordedListReplaysWithCurrentBuiltinValues)
{
    for (GfxThreadingMode mode : {kGfxThreadingModeThreaded, kGfxThreadingModeNonThreadedClient})
    {
        // The pointer is kept beside the harness because the test needs the bindings member, which
        // the general recording type lacks.
        CapturingDevice* real = VORLA_NEW(CapturingDevice, kMemGfxDevice)();
        ClientHarness harness(mode, 0, real);
        GfxDeviceClient& client = harness.Client();
        BuiltinProgram shader;
        SetBuiltinVector(client, Vector4f(1, 2, 3, 4));
        ASSERT_TRUE(client.BeginRecording());
        client.SetViewport(RectT<int>(0, 0, 8, 8));
        client.SetShaderStages(shader.stages, &NoSheet(), &NoSheet());
        client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // One patch is noted for the one built-in vector; it marks the place in the prepared
        // values that a later call must fill again.
        EXPECT_EQ(1u, client.GetCurrentContext().patchInfo.patches[GfxPatch::kTypeVector].size());
        GfxDisplayList* list = nullptr;
        // Ending a recording also plays it once, with the values it was recorded with. Together
        // with the two calls below this makes three bindings, clears and viewports.
        EXPECT_TRUE(client.EndRecording(&list, NoSheet()));
        ASSERT_NE(nullptr, list);

        SetBuiltinVector(client, Vector4f(5, 6, 7, 8));
        list->Call(NoSheet());
        // In threaded mode the first call may not have been played yet when the vector changes
        // here. The second binding must still hold 5, 6, 7, 8, so Call has to fetch the values
        // before it returns.
        SetBuiltinVector(client, Vector4f(9, 10, 11, 12));
        list->Call(NoSheet());
        if (mode == kGfxThreadingModeThreaded)
            harness.Sync();
        ASSERT_EQ(3u, real->bindings.size()) << mode;
        EXPECT_TRUE(Holds(real->bindings[0], Vector4f(1, 2, 3, 4))) << "played once at the end of recording";
        EXPECT_TRUE(Holds(real->bindings[1], Vector4f(5, 6, 7, 8))) << "each call with the values of its own time";
        EXPECT_TRUE(Holds(real->bindings[2], Vector4f(9, 10, 11, 12)));
        EXPECT_EQ(3u, real->RecordOf("Clear").size());
        EXPECT_EQ(3u, real->RecordOf("SetViewport(0,0,8,8)").size());
        EXPECT_TRUE(client.IsShaderActive(kShaderVertex)) << "the replay's stages answer afterwards";
        list->Release();
        if (mode == kGfxThreadingModeThreaded)
            harness.Sync();
    }
}

// Each case adds one command that cannot be repeated to an otherwise reusable Clear. EndRecording
// must still play the commands once, but return false and hand out no list.
TEST(GfxDisplayList, ANotReusableRecordingPlaysOnceAndHandsOutNothing)
{
    struct Case
    {
        const char* name;
        void (*record)(GfxDeviceClient&);
    };
    // Static, so that the lambdas can use it without a capture and still convert to the plain
    // function pointer in Case.
    static uint8_t pixels[16];
    const Case cases[] = {
        {"texture upload", [](GfxDeviceClient& c) {
             c.UploadTexture2D(TextureID(11), kTexDim2D, pixels, 16, 2, 2, GraphicsFormat(4), 1, 0);
         }},
        {"name", [](GfxDeviceClient& c) { c.SetTextureName(TextureID(11), "x"); }},
        {"texture copy", [](GfxDeviceClient& c) { c.CopyTexture(TextureID(11), TextureID(12)); }},
        {"sub-program destruction", [](GfxDeviceClient& c) { c.DestroySubProgram(nullptr); }},
        {"compute program name", [](GfxDeviceClient& c) { c.SetComputeProgramName(ComputeProgramHandle(), "k"); }},
        // Played twice, a release would drop a reference taken once.
        {"shared mesh release", [](GfxDeviceClient& c) { c.ReleaseSharedMeshData(nullptr); }},
        {"shared texture release", [](GfxDeviceClient& c) { c.ReleaseSharedTextureData(nullptr); }},
    };
    for (const Case& test : cases)
    {
        ClientHarness harness(kGfxThreadingModeThreaded, 0, NewRecordingDevice());
        GfxDeviceClient& client = harness.Client();
        client.BeginRecording();
        client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        test.record(client);
        // Starts as a non-null pointer that is never followed, so the null seen afterwards must
        // have been written by EndRecording.
        GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(&harness);
        EXPECT_FALSE(client.EndRecording(&list, NoSheet())) << test.name;
        EXPECT_EQ(nullptr, list) << test.name;
        harness.Sync();
        EXPECT_EQ(1u, harness.Real().RecordOf("Clear").size()) << test.name;
    }
}

TEST(GfxDisplayList, RecordingUsesItsOwnContextAndGivesTheMainOneBack)
{
    ClientHarness harness(kGfxThreadingModeNonThreadedClient, 0, NewRecordingDevice());
    GfxDeviceClient& client = harness.Client();
    BuiltinProgram shader;
    EXPECT_FALSE(client.IsSerializing());
    client.BeginRecording();
    EXPECT_TRUE(client.IsSerializing()) << "recording serializes even in mode 1";
    // Recording switches the client to a queue of its own, which is why the Clear below stays away
    // from the device until EndRecording plays it. In this mode that happens on the calling
    // thread, so no Sync is needed.
    EXPECT_NE(client.GetMainCommandQueue(), client.GetCommandQueue());
    client.SetShaderStages(shader.stages, &NoSheet(), &NoSheet());
    client.SetStencilRefWhenStencilWasSkipped(5);
    EXPECT_TRUE(client.IsShaderActive(kShaderVertex));
    client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_TRUE(harness.Real().RecordOf("Clear").empty()) << "nothing reaches the device before the list ends";
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, NoSheet()));
    EXPECT_FALSE(client.IsSerializing());
    EXPECT_EQ(1u, harness.Real().RecordOf("Clear").size());
    EXPECT_EQ(1u, harness.Real().RecordOf("SetShadersThreadable(2)").size());
    // The reference was set in the recording's context, and ending the list must bring it into the
    // main one; otherwise later draws would work with the value from before the recording.
    EXPECT_EQ(5, client.GetCurrentContext().stencilRef) << "the list carries its stencil reference out";
    list->Release();
}

TEST(GfxDisplayList, PatchValuesFillMissingElementsWithZerosOrIdentity)
{
    BuiltinShaderParamValues builtins;
    // Asks for three elements starting at the last entry of the table, so one is found and two
    // must be filled with zeros. The return value counts the elements found, not those written.
    GfxPatch vector = {0, int32_t(kBuiltinVectorNameBit | (kBuiltinVectorParamCount - 1)), 0, 0, 0, 1, 3};
    Vector4f vectors[3];
    // The fill pattern makes an element that was skipped visible, as it would not read as 0.
    memset(vectors, 0xAB, sizeof(vectors));
    builtins.vectors[kBuiltinVectorParamCount - 1] = Vector4f(1, 2, 3, 4);
    EXPECT_EQ(1u, FetchPatchValue(vector, GfxPatch::kTypeVector, vectors, builtins, NoSheet()))
        << "only one element lies inside the table";
    EXPECT_EQ(1.0f, vectors[0].x);
    EXPECT_EQ(0.0f, vectors[1].x);
    EXPECT_EQ(0.0f, vectors[2].w);

    // The name carries no built-in bit and the sheet provides nothing, so neither element is
    // found. Matrices are filled with identity instead of zeros, and clearing the array first
    // shows that identity was really written.
    GfxPatch missing = {0, 77, -1, 0, 0, 0, 2};
    Matrix4x4f matrices[2];
    memset(matrices, 0, sizeof(matrices));
    EXPECT_EQ(0u, FetchPatchValue(missing, GfxPatch::kTypeMatrix, matrices, builtins, NoSheet()));
    EXPECT_EQ(0, memcmp(&matrices[1], &Matrix4x4f::identity, sizeof(Matrix4x4f)));

    GfxTextureParam texture;
    memset(static_cast<void*>(&texture), 0xAB, sizeof(texture));
    EXPECT_EQ(0u, FetchPatchValue(missing, GfxPatch::kTypeTexture, &texture, builtins, NoSheet()));
    EXPECT_EQ(0u, texture.textureID.m_ID) << "a missing texture binds none";
}

// A built-in texture binding goes through the same preparation as a sheet's,
// which hands an empty binding the default texture; copying its id alone
// replayed the list with no texture where the direct draw had the default.
TEST(GfxDisplayList, BuiltinTexturePatchesArePreparedLikeSheetTextures)
{
    static const void* s_Prepared = nullptr;
    // The hooks are shared by the whole process, so they are copied here and put back before the
    // checks; tests that rely on having no shader hooks would otherwise call this one.
    const GfxShaderPropertyHooks saved = GetGfxShaderPropertyHooks();
    GfxShaderPropertyHooks hooks = saved;
    hooks.prepareTexEnv = [](const void* texEnv, int, int, bool multisampled, GfxTextureParam* out) {
        s_Prepared = texEnv;
        out->textureID = TextureID(multisampled ? 0 : 42);
    };
    SetGfxShaderPropertyHooks(hooks);

    BuiltinShaderParamValues builtins;
    const int index = kBuiltinTexEnvParamCount - 1;
    // Names the last built-in texture entry, with texture unit 3 and sampler unit 5. The hook
    // supplies only the texture's identifier, 42 when not multisampled, so the two units checked
    // below must come from the patch.
    GfxPatch patch = {0, int32_t(kBuiltinTexEnvNameBits | index), index, 3, 5, 1, 1};
    GfxTextureParam texture;
    memset(static_cast<void*>(&texture), 0xAB, sizeof(texture));
    EXPECT_EQ(1u, FetchPatchValue(patch, GfxPatch::kTypeTexture, &texture, builtins, NoSheet()));
    SetGfxShaderPropertyHooks(saved);

    // The hook must get the address of the table entry itself, which shows that the built-in went
    // through the preparation and was not merely copied.
    EXPECT_EQ(s_Prepared, &builtins.texEnvs[index]);
    EXPECT_EQ(42u, texture.textureID.m_ID);
    EXPECT_EQ(3, texture.textureUnit);
    EXPECT_EQ(5, texture.samplerUnit);
}
