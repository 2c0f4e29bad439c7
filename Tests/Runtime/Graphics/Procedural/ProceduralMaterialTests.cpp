/*
 * Covers procedural materials from single input values up to a running system with a worker
 * thread. The fixtures build on each other: ProceduralTest makes and destroys objects,
 * ProceduralCacheTest adds a disk cache and one ready record, and ProceduralSystemTest adds a live
 * SubstanceSystem over a small checker package. In the last one, data goes from a material into a
 * message, to the worker that links and computes, and back to the main thread, where Update
 * uploads the outputs; nothing advances unless the test calls Update. Stored forms are produced or
 * read by a Python script, and type trees are compared field by field.
 */
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Graphics/SubstanceData.h"
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/CompressionLz4.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/VirtualFileSystem/CachingManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include "Platform/Substance/SubstancePackageWriter.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sys/stat.h>

using namespace texturetests;

namespace
{
// Registers the classes these tests need once per process, through the initialiser of a static.
// Types 21 and 48 are looked up first, since another test in the same binary may already have
// registered them.
void EnsureProceduralClasses()
{
    static const bool done = [] {
        EnsureTextureClasses([] {
            if (TypeManager::Get().FindTypeByPersistentTypeID(21) == nullptr)
                RegisterClass_Material();
            if (TypeManager::Get().FindTypeByPersistentTypeID(48) == nullptr)
                RegisterClass_Shader();
            RegisterClass_SubstanceArchive();
            RegisterClass_ProceduralMaterial();
            RegisterClass_ProceduralTexture();
        });
        return true;
    }();
    (void)done;
}

// Produces an object, resets it to its defaults and names it, but does not awaken it. A test that
// needs the loaded state calls AwakeFromLoad itself after setting the fields.
template<class T>
T* NewObject(const char* name)
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    object->SetName(name);
    return object;
}

// Fills an object from a streamed binary form held in memory. It goes through
// VirtualRedirectTransfer, so the object's dynamic type decides which fields are read.
void Read(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader reader(bytes.data(), bytes.size(), 64);
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    cache.End();
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// can be read by another process as soon as this returns.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds the start of a command line that ends in a space, so callers append the subcommand and
// its arguments directly.
std::string Script()
{
    return std::string(VORLA_NUMPY_PYTHON) + " " VORLA_SOURCE_DIR "/Tests/Runtime/Graphics/Procedural/procedural_forms.py ";
}

// Runs the script and collects its "key=value" output lines in a map. Lines without an equals sign
// are ignored, and a repeated key keeps its last value.
std::map<std::string, std::string> RunReader(const std::string& arguments)
{
    std::map<std::string, std::string> fields;
    FILE* pipe = popen((Script() + arguments).c_str(), "r");
    if (pipe == nullptr)
        return fields;
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
    {
        std::string text(line);
        const size_t eq = text.find('=');
        // The length stops before the newline: for "mips=0\n" the equals sign is at 4 and the last
        // other character at 5, which leaves one character. An empty value gives length 0.
        if (eq != std::string::npos)
            fields[text.substr(0, eq)] = text.substr(eq + 1, text.find_last_not_of('\n') - eq);
    }
    // A non-zero exit of the script fails the test here, so an incomplete map is not the sole sign
    // of a broken run.
    EXPECT_EQ(0, pclose(pipe));
    return fields;
}

// Base fixture that owns the objects a test registers with Keep and destroys them while the
// texture device still exists.
class ProceduralTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        EnsureProceduralClasses();
        TextureDeviceTest::SetUp();
    }
    void TearDown() override
    {
        // Destroys in reverse order of registration: a material goes before the textures and
        // package it refers to, because those were created first.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        TextureDeviceTest::TearDown();
    }
    // Hands ownership to the fixture and returns the pointer, so creation and registration fit in
    // one expression. An object must be registered once, or it would be destroyed twice.
    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }
    // A material with one output texture and a package, as a loaded one would be.
    ProceduralMaterial* NewMaterial(const char* name = "bricks")
    {
        SubstanceArchive* package = Keep(NewObject<SubstanceArchive>("package"));
        ProceduralTexture* texture = Keep(NewObject<ProceduralTexture>("bricks_diffuse"));
        ProceduralMaterial* material = Keep(NewObject<ProceduralMaterial>(name));
        material->SetSubstancePackage(package);
        material->GetTextures().push_back(texture);
        // The loading behaviour has to be set before awakening, because awakening acts on it; with
        // kDoNothing the material stays unqueued and the test decides when something happens.
        material->SetLoadingBehavior(ProceduralMaterialData::kDoNothing);
        material->AwakeFromLoad(kDidLoadFromDisk);
        return material;
    }
    // Fills the fields the tests vary and leaves the others, such as type and value, at their
    // defaults. The defaults matter: tests that add an enumeration or texture input set the type
    // afterwards.
    static SubstanceInput Input(const char* name, int internalType, float minimum, float maximum, uint32_t flags)
    {
        SubstanceInput input;
        input.name = name;
        input.internalType = internalType;
        input.minimum = minimum;
        input.maximum = maximum;
        input.flags = flags;
        return input;
    }
    // Objects in creation order, destroyed from the back.
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(ProceduralTest, InputsAreClampedAndRoundedByTheirKind)
{
    // Kind 4 is an integer: 0.5 is added and the fraction cut off, so 2.5 gives 3 and -1.7 gives
    // -1.2 and then -1. With the clamp flag, 12.2 meets the maximum of 10 and -3 the minimum of 0.
    // Kind 0 is a float and is limited but not rounded.
    struct Case
    {
        int internalType;
        uint32_t flags;
        float in, out;
    } cases[] = {
        {4, SubstanceInput::kClampToRange, 9.6f, 10}, {4, SubstanceInput::kClampToRange, -3, 0},
        {4, SubstanceInput::kClampToRange, 12.2f, 10}, {4, 0, 2.5f, 3}, {4, 0, -1.7f, -1},
        {0, SubstanceInput::kClampToRange, 12.2f, 10}, {0, 0, 12.25f, 12.25f},
    };
    for (const Case& c : cases)
    {
        const SubstanceInput input = Input("i", c.internalType, 0, 10, c.flags);
        SubstanceValue value;
        value.scalar[0] = c.in;
        ClampSubstanceInputValues(input, value);
        EXPECT_FLOAT_EQ(c.out, value.scalar[0]) << c.internalType << " " << c.in;
    }
    // Integer kinds saturate: the unbounded default range keeps values, a huge value meets the maximum.
    struct Wide
    {
        float minimum, maximum, in, out;
    } wide[] = {{-FLT_MAX, FLT_MAX, 7.4f, 7}, {-FLT_MAX, FLT_MAX, -7.6f, -7}, {0, 10, 1e10f, 10}, {0, 10, -1e10f, 0}};
    // Kind 8 has two components, and both must be treated alike. -7.6 + 0.5 is -7.1, cut to -7.
    // 1e10 does not fit an int, so the limit has to take effect without an overflowing conversion.
    for (const Wide& c : wide)
    {
        const SubstanceInput input = Input("i", 8, c.minimum, c.maximum, SubstanceInput::kClampToRange);
        SubstanceValue value;
        value.scalar[0] = value.scalar[1] = c.in;
        ClampSubstanceInputValues(input, value);
        EXPECT_FLOAT_EQ(c.out, value.scalar[0]) << c.in;
        EXPECT_FLOAT_EQ(c.out, value.scalar[1]) << c.in;
    }
    // An enumeration accepts the listed values alone: 5 is in the list and stays, 4 is not and
    // becomes 3.
    SubstanceInput enumeration = Input("e", 4, 0, 10, 0);
    enumeration.type = SubstanceInput::kTypeEnumeration;
    enumeration.enumValues = {{3, "three"}, {5, "five"}};
    SubstanceValue value;
    value.scalar[0] = 5;
    ClampSubstanceInputValues(enumeration, value);
    EXPECT_FLOAT_EQ(5, value.scalar[0]);
    value.scalar[0] = 4;
    ClampSubstanceInputValues(enumeration, value);
    EXPECT_FLOAT_EQ(3, value.scalar[0]);
}

TEST_F(ProceduralTest, SettingAnInputMarksItOnlyWhenItChanges)
{
    ProceduralMaterial* material = NewMaterial();
    material->GetInputs() = {Input("$time", 0, -1000, 1000, 0), Input("Tiles", 4, 0, 10, 0)};
    // The second input carries "$time" as its label. The lookup goes by name, so it still has to
    // return the first input.
    material->GetInputs()[1].label = "$time";
    SubstanceInput* time = material->FindSubstanceInput("$time");
    ASSERT_EQ(&material->GetInputs()[0], time);
    time->flags = 0;

    // A default value equals the one the input already holds, so setting it leaves the changed
    // mark clear.
    SubstanceValue same;
    material->Callback_SetSubstanceInput(time, same);
    EXPECT_EQ(0u, time->flags & SubstanceInput::kValueChanged);

    // A texture input is marked even though the value is the same, so setting a texture requests
    // recomputation each time.
    SubstanceInput texture = Input("image", 5, 0, 1, 0);
    texture.type = SubstanceInput::kTypeTexture;
    SubstanceValue sameTexture;
    material->Callback_SetSubstanceInput(&texture, sameTexture);
    EXPECT_NE(0u, texture.flags & SubstanceInput::kValueChanged);

    // With the cache in use, any change recomputes every output and bypasses the cache.
    material->SetLoadingBehavior(ProceduralMaterialData::kCache);
    // Flags are cleared so that a mark found on "Tiles" can come from setting "$time" alone.
    material->GetInputs()[1].flags = 0;
    material->SetSubstanceFlags(0);
    material->SetSubstanceVector("$time", Vector4f(2, 0, 0, 0));
    EXPECT_NE(0u, material->GetInputs()[1].flags & SubstanceInput::kApplyAtNextGeneration);
    // Bypassing is needed because a cached file belongs to the stored input values; once one of
    // them changes, reading it would bring back the old picture.
    EXPECT_EQ(ProceduralMaterialData::kBypassCache | ProceduralMaterialData::kRegenerateAll,
              material->GetSubstanceFlags());
}

// With a constant seed, the seed is part of the linked data. Setting it has to drop that data and
// the constant flag, so that the material is linked again with a free seed. The archive data
// stays, since the new link starts from it.
TEST_F(ProceduralTest, SettingTheSeedOfAConstantSeedMaterialReleasesItsSubstanceData)
{
    ProceduralMaterial* material = NewMaterial();
    material->GetInputs() = {Input("$randomseed", 4, 0, 100, 0)};
    SubstanceData* data = SubstanceData::Create();
    material->GetProceduralData().substanceData = data;
    material->SetSubstanceFlags(ProceduralMaterialData::kConstOutputSizeAndSeed);
    material->SetSubstanceVector("$randomseed", Vector4f(7, 0, 0, 0));
    EXPECT_EQ(nullptr, material->GetProceduralData().substanceData);
    EXPECT_EQ(0u, material->GetSubstanceFlags() & ProceduralMaterialData::kConstOutputSizeAndSeed);
    EXPECT_NE(nullptr, material->GetProceduralData().archiveData);
}

TEST_F(ProceduralTest, AnimationRegeneratesAfterItsRateOrWhenTimeGoesBack)
{
    ProceduralMaterial* material = NewMaterial();
    material->GetInputs() = {Input("$time", 0, -1000, 1000, 0)};
    struct Step
    {
        float time;
        // Pending counts add up over the steps. 1.03 comes 0.03 after the last animation time and
        // is too early; 1.05 is still measured from 1.0, since the skipped step did not move that
        // time, and 0.05 is enough. A time of 0.5 lies before the last one and regenerates at
        // once.
        int pending;
    } steps[] = {{1.03f, 0}, {1.05f, 1}, {0.5f, 2}};
    material->SetLastAnimationTime(1.0f);
    material->SetPendingGenerations(0);
    for (const Step& step : steps)
    {
        material->UpdateAnimation(step.time);
        EXPECT_EQ(step.pending, material->GetPendingGenerations()) << step.time;
    }
    // The "$time" input ends at the time of the last step that regenerated.
    EXPECT_FLOAT_EQ(0.5f, material->GetInputs()[0].value.scalar[0]);
}

// Cloning drops the constant size and seed flag, carries the readable one over, and adds the marks
// for textures still to be cloned and for sharing the linked graph. Cloning the clone must give
// the same set. Until a clone is rebuilt it refers to the textures and archive data of its source.
TEST_F(ProceduralTest, AcloneOfACloneKeepsBits3And7AndLosesBit5)
{
    ProceduralMaterial* material = NewMaterial();
    material->SetSubstanceFlags(ProceduralMaterialData::kConstOutputSizeAndSeed | ProceduralMaterialData::kReadable);
    ProceduralMaterial* clone = Keep(material->Clone());
    ProceduralMaterial* second = Keep(clone->Clone());
    const uint32_t expected = ProceduralMaterialData::kCloneTexturesPending | ProceduralMaterialData::kShareLinkedGraph
                              | ProceduralMaterialData::kReadable;
    EXPECT_EQ(expected, clone->GetSubstanceFlags());
    EXPECT_EQ(expected, second->GetSubstanceFlags());
    EXPECT_EQ(material->GetTextures(), second->GetTextures());
    EXPECT_EQ(material->GetProceduralData().archiveData, second->GetProceduralData().archiveData);
}

TEST_F(ProceduralTest, AwakeningFindsThePackageTexturesAndAlphaSources)
{
    // A texture that no longer exists breaks the material; the records after it are left alone.
    ProceduralMaterial* material = NewMaterial("lost");
    // Creating and destroying a texture yields an instance ID that no longer resolves, which is
    // how a reference to a lost texture looks.
    ProceduralTexture* gone = NewObject<ProceduralTexture>("gone");
    const int32_t goneID = gone->GetInstanceID();
    DestroySingleObject(gone);
    ProceduralTexture* second = Keep(NewObject<ProceduralTexture>("second"));
    PPtr<ProceduralTexture> missing;
    missing.SetInstanceID(goneID);
    material->GetTextures() = {material->GetTextures()[0], missing, second};
    // The records are emptied so that AwakeDependencies has to build them again from the three
    // references.
    material->GetProceduralData().textures.clear();
    material->SetSubstanceFlags(0);
    material->AwakeDependencies(false);
    EXPECT_TRUE(material->IsBroken());
    EXPECT_EQ(0, material->GetTextures()[1].GetInstanceID());
    // Room is made for all three records, but filling stops at the broken one: the first has an
    // ID, the third is still 0, and its texture was not given an owner. The dead reference itself
    // is reset to 0.
    ASSERT_EQ(3u, material->GetProceduralData().textures.size());
    EXPECT_NE(0, material->GetProceduralData().textures[0].textureInstanceID);
    EXPECT_EQ(0, material->GetProceduralData().textures[2].textureInstanceID);
    EXPECT_EQ(nullptr, second->GetOwnerMaterial());

    // Without its package only a baked-and-discarded material stays whole, with no graph bytes.
    struct Case
    {
        int32_t behavior;
        bool broken;
    } cases[] = {{ProceduralMaterialData::kGenerate, true}, {ProceduralMaterialData::kBakeAndDiscard, false}};
    // Without a package nothing can be computed, which breaks a generating material. One that is
    // baked and discarded lives from its stored pixels, so it stays whole.
    for (const Case& c : cases)
    {
        ProceduralMaterial* orphan = NewMaterial("orphan");
        orphan->SetSubstancePackage(nullptr);
        orphan->SetLoadingBehavior(c.behavior);
        orphan->SetSubstanceFlags(0);
        orphan->AwakeDependencies(false);
        EXPECT_EQ(c.broken, orphan->IsBroken()) << c.behavior;
        if (!c.broken)
        {
            EXPECT_EQ(nullptr, orphan->GetProceduralData().archiveData);
        }
    }

    // An alpha source named by type takes the stored identifier of that output.
    ProceduralMaterial* alpha = NewMaterial("alpha");
    // The colour output names its alpha source by type 2, which is the mask's type. The upper half
    // of the mask's identifier, 0x11, is combined with the lower half 5 that the colour already
    // stored, so the result is 0x11 << 32 | 5.
    ProceduralTextureData colour, mask;
    colour.type = 1;
    colour.alphaSource = 2;
    colour.alphaSourceUID = 5;
    mask.type = 2;
    mask.substanceTextureUID = (uint64_t(0x11) << 32) | 3;
    alpha->GetProceduralData().textures = {colour, mask};
    alpha->FixAlphaSourcesUIDs();
    EXPECT_EQ((uint64_t(0x11) << 32) | 5, alpha->GetProceduralData().textures[0].alphaSourceUID);
}

TEST_F(ProceduralTest, ARebuiltCloneOwnsRenamedTexturesAndKeepsMainThreadValues)
{
    ProceduralMaterial* material = NewMaterial();
    material->GetInputs() = {Input("Tiles", 0, 0, 10, 0)};
    ProceduralMaterial* clone = Keep(material->Clone());
    // Remembers the shared texture reference before the rebuild, to show afterwards that the
    // clone's reference changed and the source material's did not.
    const PPtr<ProceduralTexture> source = material->GetTextures()[0];
    clone->GetInputs()[0].flags = 0;
    // Rebuilding replaces the shared textures of the clone by copies of its own, sets itself as
    // their owner and marks every input for the next generation, since the new textures have no
    // content yet.
    clone->RebuildClone(true);
    // The copy is created inside RebuildClone, so the test has to register it for destruction.
    ProceduralTexture* texture = Keep(static_cast<ProceduralTexture*>(clone->GetTextures()[0]));
    EXPECT_NE(source, clone->GetTextures()[0]);
    EXPECT_EQ(source, material->GetTextures()[0]);
    EXPECT_STREQ("bricks_diffuse (Clone)", texture->GetName());
    EXPECT_EQ(clone, texture->GetOwnerMaterial());
    EXPECT_EQ(texture->GetInstanceID(), clone->GetProceduralData().textures[0].textureInstanceID);
    EXPECT_NE(0u, texture->GetProceduralData().flags & ProceduralTextureData::kCloneAwaitingAwake);
    const uint32_t flags = clone->GetSubstanceFlags();
    EXPECT_EQ(0u, flags & ProceduralMaterialData::kCloneTexturesPending);
    // Loading behaviour 0 generates a rebuilt clone anyway.
    EXPECT_NE(0u, flags & ProceduralMaterialData::kGenerateWhileIdle);
    EXPECT_NE(0u, flags & ProceduralMaterialData::kRegenerateAll);
    EXPECT_NE(0u, clone->GetInputs()[0].flags & SubstanceInput::kApplyAtNextGeneration);

    // A record back from the worker keeps the values set on the main thread meanwhile.
    ProceduralMaterialData processed;
    // This copy plays the record that travels to the worker. It is taken before the main thread
    // sets "Tiles" to 6, so the two then disagree on the value.
    processed.CopyFromData(clone->GetProceduralData());
    processed.flags |= ProceduralMaterialData::kCached;
    processed.inputs[0].value.scalar[0] = 1;
    processed.inputs[0].internalIndex = 4;
    clone->SetSubstanceVector("Tiles", Vector4f(6, 0, 0, 0));
    // Takes results from the processed record, here internalIndex and the kCached flag, but not
    // its input value: the main thread's 6 wins over the 1 in the record.
    clone->SetData(processed);
    EXPECT_FLOAT_EQ(6, clone->GetInputs()[0].value.scalar[0]);
    EXPECT_EQ(4u, clone->GetInputs()[0].internalIndex);
    EXPECT_NE(0u, clone->GetSubstanceFlags() & ProceduralMaterialData::kCached);
}

TEST_F(ProceduralTest, ReloadingUnloadsComputedPixelsAndRequeuesOnlyWhollyUnloadedMaterials)
{
    // Four RGBA texels of 2 x 2. The vector belongs to the test and has to stay alive for both
    // uploads that point into it.
    std::vector<uint8_t> pixels(16, 200);
    SubstanceTexture_ output;
    output.buffer = pixels.data();
    output.level0Width = 2;
    output.level0Height = 2;
    output.mipmapCount = 1;
    // Three states side by side: one material with a computed output, one still showing its
    // placeholder, and one baked and discarded with an uploaded output.
    ProceduralMaterial* generated = NewMaterial("generated");
    generated->GetInputs() = {Input("Tiles", 0, 0, 10, 0)};
    ProceduralTexture* computed = generated->GetTextures()[0];
    computed->UploadSubstanceTexture(output);
    ProceduralMaterial* waiting = NewMaterial("waiting");
    ProceduralMaterial* baked = NewMaterial("baked");
    baked->SetLoadingBehavior(ProceduralMaterialData::kBakeAndDiscard);
    static_cast<ProceduralTexture*>(baked->GetTextures()[0])->UploadSubstanceTexture(output);
    // Flags and counts are reset so that whatever is found after ReloadAll was put there by it.
    for (ProceduralMaterial* material : {generated, waiting, baked})
    {
        material->SetSubstanceFlags(0);
        material->SetPendingGenerations(0);
    }
    generated->GetInputs()[0].flags = 0;

    Device().ClearTextureRecords();
    ProceduralMaterial::ReloadAll(true, true);
    EXPECT_FALSE(computed->IsGenerated());
    EXPECT_EQ(ProceduralTextureData::kUploadNothing, computed->GetProceduralData().uploadState);
    EXPECT_EQ(2u, Device().deleted.size()); // the two computed outputs, not the placeholder
    EXPECT_EQ(uint32_t(ProceduralMaterialData::kReloaded | ProceduralMaterialData::kRegenerateAll),
              generated->GetSubstanceFlags());
    // The computed pixels are gone from the device and exist nowhere else, so this material is
    // queued once with every input marked.
    EXPECT_EQ(1, generated->GetPendingGenerations());
    EXPECT_NE(0u, generated->GetInputs()[0].flags & SubstanceInput::kApplyAtNextGeneration);
    // A placeholder still waiting keeps its material from a rebuild.
    EXPECT_EQ(uint32_t(ProceduralMaterialData::kReloaded), waiting->GetSubstanceFlags());
    EXPECT_EQ(0, waiting->GetPendingGenerations());
    // Baked and discarded: the textures upload again, nothing is computed.
    EXPECT_EQ(uint32_t(ProceduralMaterialData::kReloaded), baked->GetSubstanceFlags());
    EXPECT_EQ(0, baked->GetPendingGenerations());
}

TEST_F(ProceduralTest, AnAwakenedCloneTakesItsSourcesPropertiesWithoutRebuildingTheOthers)
{
    // Builds the smallest shader that parses here: one texture property, one pass and a program
    // for each of two stages. It is needed because the material's property sheet is built from the
    // shader's properties.
    Shader* shader = Keep(NewObject<Shader>("textured"));
    Lumaq::SerializedProperty property;
    property.m_Name = "_MainTex";
    property.m_Type = 4;
    property.m_DefTexture.m_DefaultName = "white";
    property.m_DefTexture.m_TexDim = kTexDim2D;
    shader->GetParsedForm()->m_Name = "textured";
    shader->GetParsedForm()->m_PropInfo.m_Props.push_back(property);
    Lumaq::SerializedPass pass;
    // Bits 1 and 2 of the mask correspond to the stages that the loop below fills with one program
    // each.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    for (int stage = 1; stage <= 2; ++stage)
    {
        Lumaq::SerializedSubProgram program;
        program.m_GpuProgramType = 0;
        pass.m_Programs[stage].m_SubPrograms.push_back(program);
    }
    Lumaq::SerializedSubShader sub;
    sub.m_Passes.push_back(pass);
    shader->GetParsedForm()->m_SubShaders.push_back(sub);
    // The threaded part of loading comes before the main-thread part; after both, the shader must
    // have its internal form, which the assertion checks before a material uses it.
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_NE(nullptr, shader->GetIntShader());
    ProceduralMaterial* material = NewMaterial();
    material->SetShader(shader);
    ProceduralTexture* source = material->GetTextures()[0];
    material->SetTexture(Lumaq::FastPropertyName("_MainTex"), source);
    // Set on the built properties only: a rebuild from the stored ones would lose it.
    material->SetFloat(Lumaq::FastPropertyName("_Extra"), 3);
    // The material still points "_MainTex" at the source texture. Awakening the clone has to
    // redirect that entry to the clone's own texture ID.
    ProceduralTexture* clone = Keep(source->Clone(material));
    clone->AwakeClone();
    const ShaderPropertySheet& properties = material->GetSharedMaterialData()->GetProperties();
    // The float was set on the built sheet alone. Finding it afterwards shows that the clone
    // patched the sheet in place instead of building it anew.
    ASSERT_GE(properties.FindFloatPropertyIndex(Lumaq::FastPropertyName("_Extra")), 0);
    // Searches the texture range of the sheet for the name; -1 stands for not found, and the
    // assertion after the loop stops the test before it would be used as an index.
    int mainTex = -1;
    const int end = properties.GetRangeEnd(ShaderPropertySheet::kTexture);
    for (int i = properties.GetRangeBegin(ShaderPropertySheet::kTexture); i < end; ++i)
        if (properties.GetName(i) == Lumaq::FastPropertyName("_MainTex"))
            mainTex = i;
    ASSERT_GE(mainTex, 0);
    // The descriptor of a property holds the offset of its value, so the index is turned into a
    // descriptor first and that into an offset.
    const int offset = ShaderPropertySheet::DescOffset(properties.GetDescriptor(mainTex));
    EXPECT_EQ(clone->GetTextureID(), properties.GetTextureProperty(offset)->texEnv.textureID);
    EXPECT_EQ(0u, clone->GetProceduralData().flags & ProceduralTextureData::kCloneAwaitingAwake);
}

TEST_F(ProceduralTest, APlaceholderIsOneOpaqueRedTexelUntilTheOutputArrives)
{
    ProceduralTexture* texture = Keep(NewObject<ProceduralTexture>("t"));
    // Records are cleared before awakening, so the first recorded upload is the placeholder.
    Device().ClearTextureRecords();
    texture->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_EQ(1u, Device().uploads.size());
    const RecordedUpload& upload = Device().uploads[0];
    EXPECT_EQ(1, upload.width);
    EXPECT_EQ(1, upload.height);
    EXPECT_EQ(kFormatARGB8_UNorm, upload.format);
    // A, R, G, B.
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 0, 0}), upload.bytes);
    // Read as the format's table places its bytes (byte i is channel swizzle[i] of R, G, B, A): opaque red.
    ASSERT_EQ(4u, upload.bytes.size());
    // Puts the uploaded bytes into R, G, B, A order through the swizzle table: the bytes 255, 255,
    // 0, 0 are A, R, G, B, which read back as 255, 0, 0, 255.
    uint8_t rgba[4] = {};
    for (int i = 0; i < 4; ++i)
        rgba[GetDesc(GraphicsFormat(upload.format)).swizzle[i]] = upload.bytes[size_t(i)];
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), std::vector<uint8_t>(rgba, rgba + 4));
    EXPECT_EQ(ProceduralTextureData::kUploadPlaceholder, texture->GetProceduralData().uploadState);
}

TEST_F(ProceduralTest, OutputsUploadTheirWholeChainAndKeepTheDeviceTextureWhenUnchanged)
{
    ProceduralTexture* texture = Keep(NewObject<ProceduralTexture>("t"));
    texture->AwakeFromLoad(kDidLoadFromDisk);
    // 256 x 64 has nine levels, halving the longer side from 256 down to 1. The buffer covers all
    // of them.
    std::vector<uint8_t> pixels(size_t(CalculateMipMapOffset(256, 64, kTexFormatRGBA32, 9)), 7);
    SubstanceTexture_ output;
    output.buffer = pixels.data();
    output.level0Width = 256;
    output.level0Height = 64;
    // A count of 0 stands for the full chain: the upload must report nine levels and the size of
    // the whole buffer.
    output.mipmapCount = 0;
    Device().ClearTextureRecords();
    texture->UploadSubstanceTexture(output);
    ASSERT_EQ(1u, Device().uploads.size());
    EXPECT_EQ(9, Device().uploads[0].mipCount);
    EXPECT_EQ(int(pixels.size()), Device().uploads[0].dataSize);
    EXPECT_EQ(1u, Device().deleted.size()); // the placeholder
    Device().ClearTextureRecords();
    // The second output has the same size and format, so the device texture is reused and nothing
    // is deleted.
    texture->UploadSubstanceTexture(output);
    EXPECT_TRUE(Device().deleted.empty());
    EXPECT_EQ(ProceduralTextureData::kUploadGenerated, texture->GetProceduralData().uploadState);

    LogCapture log;
    // An unknown output format is logged and treated as RGBA32, so the texture keeps a usable
    // format.
    output.pixelFormat = 99;
    texture->UploadSubstanceTexture(output);
    EXPECT_TRUE(log.Contains("Substance output format 99 is not supposed to be generated by the Substance engine"));
    EXPECT_EQ(kTexFormatRGBA32, texture->GetTextureParameters().textureFormat);

    ColorRGBA32 out[1];
    // The texture has no owner material, so the message has nothing between its two spaces where
    // the material's name goes.
    EXPECT_FALSE(texture->GetPixels32(0, 0, 1, 1, out));
    EXPECT_TRUE(log.Contains("Substance  should be set to RAW in order to use GetPixels32 on its texture outputs."));
}

// Reads textures written by the script and awakens them. Stored formats 1 and 2 are kept and 7 and
// 9 are read as 0; the device format follows from that value. The usage mode 3 of the first case
// becomes 4 on loading, while modes 0 and 2 stay as stored.
TEST_F(ProceduralTest, StoredTexturesDeriveTheirGeneratedFormatAndUsage)
{
    const std::string folder = MakeTestFolder("procedural-texture");
    struct Case
    {
        int stored, format, generated, usage, usageAfter;
    } cases[] = {{7, 0, kTexFormatPVRTC_RGBA4, 3, 4}, {9, 0, kTexFormatPVRTC_RGBA4, 0, 0}, {1, 1, kTexFormatRGBA32, 2, 2},
                 {2, 2, kTexFormatPVRTC_RGB4, 0, 0}};
    for (const Case& c : cases)
    {
        const std::string path = folder + "/texture.bin";
        // The script must succeed before its file is read, otherwise a file left by the previous
        // case would be taken for this one.
        ASSERT_EQ(0, std::system((Script() + "write-texture " + path + " " + std::to_string(c.stored) + " " +
                                  std::to_string(c.usage)).c_str()));
        ProceduralTexture* texture = Keep(NewObject<ProceduralTexture>("t"));
        Read(*texture, ReadFile(path));
        texture->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(c.format, texture->GetProceduralData().format) << c.stored;
        EXPECT_EQ(c.generated, texture->GetProceduralData().textureFormat) << c.stored;
        EXPECT_EQ(c.usageAfter, int(texture->GetUsageMode())) << c.stored;
        EXPECT_EQ(7u, texture->GetProceduralData().StoredUID());
    }
}

TEST_F(ProceduralTest, StoredMaterialsReadTheirFlagsBehaviourAndPrototype)
{
    const std::string folder = MakeTestFolder("procedural-material");
    // Stays unread in the loop and is used after it for the writing direction.
    ProceduralMaterial* plain = Keep(NewObject<ProceduralMaterial>("base"));
    // The material's own part of the stream, as our writer makes it; Python adds the rest.
    Material* base = Keep(NewObject<Material>("base"));
    // The script cannot know how the Material part is laid out, so it receives these bytes as a
    // prefix and appends the procedural fields.
    WriteFile(folder + "/base.bin", WriteStreamed(*base));
    struct Case
    {
        const char* flags;
        const char* behaviour;
        const char* prototype;
        int readBehaviour;
        uint32_t readFlags;
        const char* readPrototype;
    } cases[] = {{"0x20001", "4", "graph", 4, 0, "graph"}, {"0x20001", "1", "graph", 1, 0, "graph"},
                 {"0x1004", "0", "", 0, 0x1004, "base"}};
    for (const Case& c : cases)
    {
        const std::string path = folder + "/material.bin";
        ASSERT_EQ(0, std::system((Script() + "write-material " + path + " " + folder + "/base.bin " + c.flags + " " +
                                  c.behaviour + " '" + c.prototype + "'").c_str()));
        ProceduralMaterial* material = Keep(NewObject<ProceduralMaterial>("base"));
        Read(*material, ReadFile(path));
        EXPECT_EQ(c.readBehaviour, material->GetLoadingBehavior()) << c.flags << c.behaviour;
        EXPECT_EQ(c.readFlags, material->GetSubstanceFlags()) << c.flags << c.behaviour;
        EXPECT_EQ(c.readPrototype, std::string(material->GetProceduralData().prototypeName.c_str()));
        EXPECT_EQ(512, material->GetWidth());
        ASSERT_EQ(1u, material->GetInputs().size());
        const SubstanceInput& input = material->GetInputs()[0];
        EXPECT_EQ("$randomseed", std::string(input.name.c_str()));
        // Read inputs are applied at the next generation and push no standing hint.
        EXPECT_EQ(SubstanceInput::kClampToRange | SubstanceInput::kApplyAtNextGeneration, input.flags);
        // The identifier, the altered outputs, the enumeration entry and the last hash byte are
        // values the script writes, so a shifted field anywhere before them shows up here.
        EXPECT_EQ(1234u, input.internalIdentifier);
        EXPECT_EQ(2u, input.alteredTexturesUID.size());
        ASSERT_EQ(1u, input.enumValues.size());
        EXPECT_EQ("three", std::string(input.enumValues[0].text.c_str()));
        EXPECT_EQ(16, int(material->GetProceduralData().hash.hashData.bytes[15]));
    }

    // Writing stores bit 17 and clears it in memory; Python reads our stream back.
    plain->GetInputs() = {Input("$outputsize", 8, 0, 12, 0)};
    plain->GetProceduralData().prototypeName = "graph";
    plain->SetSubstanceFlags(ProceduralMaterialData::kBypassCache | ProceduralMaterialData::kReadable);
    plain->SetLoadingBehavior(4);
    WriteFile(folder + "/written.bin", WriteStreamed(*plain));
    // Writing also changes the object in memory: the cache bypass is dropped and the readable flag
    // remains.
    EXPECT_EQ(uint32_t(ProceduralMaterialData::kReadable), plain->GetSubstanceFlags());
    // The length of the written Material part is passed along, so the script can skip it and start
    // at the first procedural field.
    std::map<std::string, std::string> fields =
        RunReader("read-material " + folder + "/written.bin " + std::to_string(WriteStreamed(*base).size()));
    // The stored word is the readable flag 0x1000 together with bit 17, 0x20000.
    EXPECT_EQ("0x21000", fields["flags"]);
    EXPECT_EQ("4", fields["behaviour"]);
    EXPECT_EQ("$outputsize", fields["input"]);
    EXPECT_EQ("graph", fields["prototype"]);
    EXPECT_EQ("9,9", fields["size"]);
    EXPECT_EQ("42", fields["rate"]);
    EXPECT_EQ("1", fields["end"]);
}

namespace
{
// The stored form of version 2: one "m_MaximumSize" for both sides.
struct OldProceduralMaterial
{
    // The value 10 differs from the size of 9 that a new material has, so a field that was not
    // read would be noticed.
    int maximumSize = 10;
    // Reports the current type name, so that the older form is read as the same class.
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the stream as version 2, which lets the reader choose the conversion for the
        // single size.
        transfer.SetVersion(2);
        transfer.Transfer(maximumSize, "m_MaximumSize");
    }
};
} // namespace

namespace
{
// Flags stored without "m_LoadingBehavior": the old form of the behaviour in bit 0.
struct FlagsOnlyProceduralMaterial
{
    // Bits 17 and 0. The low one has to become the loading behaviour and neither may remain in the
    // flags.
    uint32_t flags = 0x20001;
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This is the current version, so the behaviour cannot be recognised by version; the
        // absence of its field is what tells the two forms apart.
        transfer.SetVersion(6);
        transfer.Transfer(flags, "m_Flags");
    }
};

} // namespace

TEST_F(ProceduralTest, FlagsWithoutALoadingBehaviourTakeItFromBitZero)
{
    FlagsOnlyProceduralMaterial stored;
    ProceduralMaterial* material = Keep(NewObject<ProceduralMaterial>("flags"));
    // Starts at 0, so the 1 found afterwards must have come from bit 0 of the stored flags.
    material->SetLoadingBehavior(0);
    SafeReadOlderForm(stored, *material);
    EXPECT_EQ(1, material->GetLoadingBehavior());
    EXPECT_EQ(0u, material->GetSubstanceFlags());
}

// In this mode the source data for a new computation is gone, so setting an input is refused with
// a message and the value stays at 0.
TEST_F(ProceduralTest, BakedAndDiscardedInputsCannotBeSetWhileTheWorldPlays)
{
    ProceduralMaterial* material = NewMaterial("baked");
    material->GetInputs() = {Input("Tiles", 0, 0, 10, 0)};
    material->SetLoadingBehavior(ProceduralMaterialData::kBakeAndDiscard);
    LogCapture log;
    material->SetSubstanceVector("Tiles", Vector4f(4, 0, 0, 0));
    EXPECT_TRUE(log.Contains("ProceduralMaterial baked is in 'BakeAndDiscard' mode and its inputs cannot be set."));
    EXPECT_FLOAT_EQ(0, material->GetInputs()[0].value.scalar[0]);
}

// The one stored size of 10 has to arrive in both width and height. No prototype name is stored,
// so the material's own name takes its place.
TEST_F(ProceduralTest, VersionTwoReadsItsMaximumSizeAsBothSides)
{
    OldProceduralMaterial old;
    ProceduralMaterial* material = Keep(NewObject<ProceduralMaterial>("old"));
    SafeReadOlderForm(old, *material);
    EXPECT_EQ(10, material->GetWidth());
    EXPECT_EQ(10, material->GetHeight());
    EXPECT_EQ("old", std::string(material->GetProceduralData().prototypeName.c_str()));
}

namespace
{
// "name type size" of each child from the named one on, with "align" where the stream aligns after it.
std::vector<std::string> StoredFields(TypeTreeIterator parent, const char* first)
{
    std::vector<std::string> fields;
    // Without a start name the listing begins at the first child. Since started is then already
    // true, the comparison below is skipped and the null pointer is not passed to strcmp.
    bool started = first == nullptr;
    for (TypeTreeIterator child = parent.Children(); !child.IsNull(); child = child.Next())
    {
        started = started || std::strcmp(child.Name(), first) == 0;
        if (!started)
            continue;
        std::string text = std::string(child.Name()) + " " + child.Type();
        // A byte size of -1 marks a field of variable length, such as a string or vector, and is
        // left out of the text.
        if (child.GetNode().m_ByteSize != -1)
            text += " " + std::to_string(child.GetNode().m_ByteSize);
        // A string aligns after its own characters.
        const uint32_t meta = child.GetNode().m_MetaFlag;
        // For a string the alignment flag sits on its character array, so the parent carries just
        // the mark that a child aligns. Vectors and plain fields are judged by their own flag.
        if ((meta & kAlignAfterField) != 0 || (std::strcmp(child.Type(), "string") == 0 && (meta & kChildAlignsField) != 0))
            text += " align";
        fields.push_back(text);
    }
    return fields;
}

// Follows a path such as "m_Inputs/Array/data" one name at a time: it finds the child for the part
// before the slash and calls itself with the rest. If a name does not occur, a null iterator is
// returned, which callers have to check before using it.
TypeTreeIterator Child(TypeTreeIterator parent, const char* path)
{
    const char* slash = std::strchr(path, '/');
    const std::string name = slash != nullptr ? std::string(path, slash) : std::string(path);
    for (TypeTreeIterator child = parent.Children(); !child.IsNull(); child = child.Next())
        if (name == child.Name())
            return slash != nullptr ? Child(child, slash + 1) : child;
    return TypeTreeIterator();
}
} // namespace

// The order, size and alignment of these fields is the stored format. A change to any line means
// that existing data is laid out differently and needs a version step.
TEST_F(ProceduralTest, TypeTreesNameTheStoredFieldsInOrder)
{
    ProceduralMaterial* material = Keep(NewObject<ProceduralMaterial>("tree"));
    TypeTree tree;
    SerializedFile::GenerateTypeTree(*material, tree, 0);
    EXPECT_EQ(6, tree.Root().GetNode().m_Version);
    // Listing starts at "m_Width", which skips the fields inherited from Material.
    EXPECT_EQ((std::vector<std::string>{"m_Width int 4", "m_Height int 4", "m_GenerateMipmaps bool 1 align",
                                        "m_Textures vector align", "m_Flags unsigned int 4", "m_LoadingBehavior int 4",
                                        "m_SubstancePackage PPtr<SubstanceArchive> 12", "m_Inputs vector align",
                                        "m_PrototypeName string align", "m_AnimationUpdateRate int 4",
                                        "m_Hash Hash128 16"}),
              StoredFields(tree.Root(), "m_Width"));
    EXPECT_STREQ("PPtr<ProceduralTexture>", Child(tree.Root(), "m_Textures/Array/data").Type());
    const TypeTreeIterator input = Child(tree.Root(), "m_Inputs/Array/data");
    // Stops before the null iterator of a wrong path would be listed.
    ASSERT_FALSE(input.IsNull());
    EXPECT_STREQ("SubstanceInput", input.Type());
    // No start name is given, so the listing covers the input record from its first field to its
    // last. The set of altered outputs has no alignment mark, while the vector after it does.
    EXPECT_EQ((std::vector<std::string>{"name string align", "label string align", "group string align",
                                        "visibleIf string align", "type int 4", "value SubstanceValue",
                                        "internalType int 4", "internalIndex unsigned int 4",
                                        "internalIdentifier unsigned int 4", "componentLabels vector align",
                                        "minimum float 4", "maximum float 4", "step float 4", "flags unsigned int 4",
                                        "alteredTexturesUID set", "enumValues vector align"}),
              StoredFields(input, nullptr));
    EXPECT_EQ((std::vector<std::string>{"scalar[0] float 4", "scalar[1] float 4", "scalar[2] float 4",
                                        "scalar[3] float 4", "texture PPtr<Texture2D> 12", "stringvalue string align"}),
              StoredFields(Child(input, "value"), nullptr));
    EXPECT_STREQ("string", Child(input, "componentLabels/Array/data").Type());
    EXPECT_STREQ("unsigned int", Child(input, "alteredTexturesUID/Array/data").Type());
    EXPECT_EQ((std::vector<std::string>{"value int 4", "text string align"}),
              StoredFields(Child(input, "enumValues/Array/data"), nullptr));

    ProceduralTexture* texture = Keep(NewObject<ProceduralTexture>("tree"));
    TypeTree textureTree;
    SerializedFile::GenerateTypeTree(*texture, textureTree, 0);
    // Two one-byte flags share one alignment: just the second of them aligns, so the stream pads
    // once after both.
    EXPECT_EQ((std::vector<std::string>{
                  "m_SubstanceMaterial PPtr<ProceduralMaterial> 12", "m_SubstanceTextureUID UInt64 8", "Type int 4",
                  "AlphaSource int 4", "m_AlphaSourceUID UInt64 8", "AlphaSourceIsGrayscale bool 1",
                  "m_AlphaSourceIsInverted bool 1 align", "m_Mipmaps int 4", "Format int 4",
                  "m_TextureSettings GLTextureSettings 24", "m_BakedData vector align",
                  "m_BakedParameters TextureParameters 16", "m_TextureParameters TextureParameters 16",
                  "m_LightmapFormat int 4", "m_ColorSpace int 4"}),
              StoredFields(textureTree.Root(), "m_SubstanceMaterial"));
    EXPECT_STREQ("UInt8", Child(textureTree.Root(), "m_BakedData/Array/data").Type());
    EXPECT_EQ((std::vector<std::string>{"width int 4", "height int 4", "mipLevels int 4", "textureFormat int 4"}),
              StoredFields(Child(textureTree.Root(), "m_BakedParameters"), nullptr));
}

TEST_F(ProceduralTest, RemappingReferencesKeepsTheCacheBypass)
{
    // Only writing and type trees drop the bypass: a reference walk (the garbage
    // collector's, an instantiation's) must leave the next generation off the cache.
    struct SameIDs : GenerateIDFunctor
    {
        // Returns each ID unchanged, so the walk visits the references without altering the
        // material.
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id; }
    } same;
    ProceduralMaterial* material = NewMaterial();
    const uint32_t flags = ProceduralMaterialData::kBypassCache | ProceduralMaterialData::kRegenerateAll;
    material->SetSubstanceFlags(flags);
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&same);
    material->VirtualRedirectTransfer(remap);
    EXPECT_EQ(flags, material->GetSubstanceFlags());
    TypeTree tree;
    // Generating a type tree goes through the same Transfer method and does drop the bypass, which
    // shows that the earlier result depends on the kind of transfer.
    SerializedFile::GenerateTypeTree(*material, tree, 0);
    EXPECT_EQ(uint32_t(ProceduralMaterialData::kRegenerateAll), material->GetSubstanceFlags());
}

TEST_F(ProceduralTest, ARawReadableOutputKeepsLevelZeroUntilItsBakedDataIsUploaded)
{
    ProceduralMaterial* material = NewMaterial("raw");
    ProceduralTexture* texture = material->GetTextures()[0];
    ASSERT_EQ(material, texture->GetOwnerMaterial());
    // Format 1 is the raw one, whose pixels can be kept and read back.
    texture->GetProceduralData().format = 1;
    // A 2 x 2 level of 16 bytes and a 1 x 1 level of 4, numbered from 1 so that each byte tells
    // its place.
    std::vector<uint8_t> pixels(16 + 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i + 1);
    SubstanceTexture_ output;
    output.buffer = pixels.data();
    output.level0Width = 2;
    output.level0Height = 2;
    output.mipmapCount = 2;

    LogCapture log;
    // The material is not readable yet, so this upload keeps no pixels in memory and reading them
    // fails with a message that names the property.
    texture->UploadSubstanceTexture(output);
    ColorRGBA32 out[4] = {};
    EXPECT_FALSE(texture->GetPixels32(0, 0, 2, 2, out));
    EXPECT_TRUE(log.Contains("The isReadable property of Substance raw should be set to true in order to use "
                             "GetPixels32 on its texture outputs."));

    // The flag takes effect at the next upload, so the same output is uploaded once more.
    material->SetSubstanceFlags(material->GetSubstanceFlags() | ProceduralMaterialData::kReadable);
    texture->UploadSubstanceTexture(output);
    EXPECT_EQ(16u, texture->GetBakedData().size()); // level 0 only
    ASSERT_TRUE(texture->GetPixels32(0, 0, 2, 2, out));
    EXPECT_EQ(0, std::memcmp(out, pixels.data(), 16));

    // A format-4 destination of another shape is blitted into, never written past.
    uint8_t small[8] = {0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    // A 1 x 1 destination with a row of 4 bytes over an 8-byte array. The second half is a guard:
    // its 0xEE bytes must survive, and the one texel is the source's first, 1, 2, 3, 4.
    ImageReference one(1, 1, 4, kTexFormatRGBA32, small);
    EXPECT_TRUE(texture->ExtractImageImpl(&one, ImageReference::BLIT_COPY, false, 0));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}), std::vector<uint8_t>(small, small + 8));

    // Uploading hands the kept pixels to the device and empties the array, so a read afterwards
    // has nothing to return.
    texture->UploadBakedTexture();
    EXPECT_TRUE(texture->GetBakedData().empty());
    EXPECT_FALSE(texture->GetPixels32(0, 0, 2, 2, out));

    // Stored baked bytes shorter than their stored size are not read past.
    const uint8_t four[4] = {9, 9, 9, 9};
    // The parameters claim 64 x 64 texels, 16384 bytes, while four are stored. The out array holds
    // four colours, so the request must be turned down before anything is copied.
    texture->SetBakedData(ProceduralTexture::TextureParameters{64, 64, 1, kTexFormatRGBA32}, four, sizeof(four));
    EXPECT_FALSE(texture->GetPixels32(0, 0, 64, 64, out));
}

namespace
{
// Directs the library path to the test's own folder, so cache files are created there.
struct LibraryProvider : SystemInfoProvider
{
    explicit LibraryProvider(const std::string& path) : library(path) {}
    core::string GetLibraryPath() override { return core::string(library.c_str()); }
    std::string library;
};

// Adds a private cache folder, a file system, the caching managers and a record with one output.
// WriteOutput runs that record through PostProcess, and the tests then look at the file or read it
// back with PreProcess.
class ProceduralCacheTest : public ProceduralTest
{
protected:
    void SetUp() override
    {
        ProceduralTest::SetUp();
        m_Folder = MakeTestFolder("procedural-cache");
        m_Provider = new LibraryProvider(m_Folder);
        SetSystemInfoProvider(m_Provider);
        // Starts the file system only when none is running and remembers that, so that TearDown
        // shuts down just what this fixture started.
        m_OwnsFileSystem = GetFileSystemPtr() == nullptr;
        if (m_OwnsFileSystem)
            FileSystem::Start();
        SubstanceSystem::g_SubstanceSystem = new SubstanceSystem();
        // The cache builds its index in the background; waiting keeps that scan from running while
        // the test writes and deletes files.
        GetCachingManager().GetDefaultCache()->WaitForIndex();
        m_Record.loadingBehavior = ProceduralMaterialData::kCache;
        // The bytes 1 to 16 make a hash whose folder name is easy to predict.
        for (int i = 0; i < 16; ++i)
            m_Record.hash.hashData.bytes[i] = uint8_t(i + 1);
        ProceduralTextureData texture;
        // Outputs are looked up by this instance ID, 5, whereas the cache file is named by the
        // upper half of the identifier, 42.
        texture.textureInstanceID = 5;
        texture.substanceTextureUID = uint64_t(42) << 32;
        texture.textureFormat = kTexFormatRGBA32;
        m_Record.textures.push_back(texture);
    }
    void TearDown() override
    {
        // Output buffers read from the cache belong to the system's allocator and are freed
        // through OnFree before the system is deleted.
        for (auto& entry : GetSubstanceSystem().GetCurrentOutputs())
            SubstanceSystem::OnFree(entry.second.buffer);
        GetSubstanceSystem().GetCurrentOutputs().clear();
        delete SubstanceSystem::g_SubstanceSystem;
        SubstanceSystem::g_SubstanceSystem = nullptr;
        CleanupCachingManagers();
        if (m_OwnsFileSystem)
            FileSystem::Shutdown();
        // The provider is unregistered before it is deleted, so no one can ask it for a path
        // afterwards. The caches and the file system are shut down earlier, while it is still in
        // place.
        SetSystemInfoProvider(nullptr);
        delete m_Provider;
        ProceduralTest::TearDown();
    }
    // A 16 x 8 RGBA chain of the given mip count whose first texel is (1, 2, 3, 4).
    void WriteOutput(int mipCount)
    {
        // 0 means the full chain, which for 16 x 8 is five levels: 16 x 8, 8 x 4, 4 x 2, 2 x 1 and
        // 1 x 1. The output record keeps the 0 as given.
        const int mips = mipCount != 0 ? mipCount : CalculateMipMapCount3D(16, 8, 1);
        m_Pixels.assign(size_t(CalculateMipMapOffset(16, 8, kTexFormatRGBA32, mips)), 9);
        for (int i = 0; i < 4; ++i)
            m_Pixels[size_t(i)] = uint8_t(i + 1);
        SubstanceTexture_ output;
        output.buffer = m_Pixels.data();
        output.level0Width = 16;
        output.level0Height = 8;
        output.mipmapCount = uint8_t(mipCount);
        ProceduralMaterialData::Outputs outputs;
        outputs[5] = output;
        // A record already marked as cached would skip the write, so the flags are cleared first.
        // This lets one test write several times.
        m_Record.flags = 0;
        m_Record.PostProcess(outputs, SubstanceUIDSet());
    }
    // The file takes its name from the upper half of the texture identifier inside the folder
    // named by the hash.
    std::string CachePath() const { return std::string(m_Record.GetCacheFolder().c_str()) + "/42.cache"; }

    std::string m_Folder;
    LibraryProvider* m_Provider = nullptr;
    bool m_OwnsFileSystem = false;
    ProceduralMaterialData m_Record;
    std::vector<uint8_t> m_Pixels;
};

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}
} // namespace

TEST_F(ProceduralCacheTest, OutputsAreWrittenAsLz4FilesNamedByTheHash)
{
    WriteOutput(0);
    const std::string folder = m_Record.GetCacheFolder().c_str();
    // The hash bytes are printed in decimal one after another, without padding or separators.
    EXPECT_EQ("12345678910111213141516", folder.substr(folder.rfind('/') + 1));
    EXPECT_NE(0u, m_Record.flags & ProceduralMaterialData::kCached);
    std::map<std::string, std::string> fields = RunReader("read-cache " + CachePath());
    EXPECT_EQ("0xF0000D01", fields["magic"]);
    EXPECT_EQ("16,8", fields["size"]);
    // The header keeps the count as given, 0 for a full chain, while the unpacked size is that of
    // all five levels.
    EXPECT_EQ("0", fields["mips"]);
    EXPECT_EQ(std::to_string(CalculateMipMapOffset(16, 8, kTexFormatRGBA32, 5)), fields["unpacked"]);
    EXPECT_EQ("1", fields["length_ok"]);
    EXPECT_EQ("1,2,3,4", fields["first"]);

    // A second write of an already cached record does nothing.
    std::remove(CachePath().c_str());
    ProceduralMaterialData::Outputs outputs;
    // The flag kCached is tested before anything else is done, so the empty output map is not an
    // issue and no file is created.
    m_Record.PostProcess(outputs, SubstanceUIDSet());
    EXPECT_FALSE(Exists(CachePath()));
}

TEST_F(ProceduralCacheTest, EveryOutputFromTheCacheMeansNoComputation)
{
    WriteOutput(0);
    SubstanceUIDSet cached;
    // Returns true when each output was found in the cache. The set collects the identifiers, here
    // 42, while the pixels wait in the system's current outputs under the instance ID 5.
    ASSERT_TRUE(m_Record.PreProcess(cached));
    EXPECT_EQ(1u, cached.count(42));
    const SubstanceTexture_& read = GetSubstanceSystem().GetCurrentOutputs()[5];
    EXPECT_EQ(0, read.mipmapCount);
    EXPECT_EQ(16, read.level0Width);
    // The whole five-level chain is compared. The buffer was allocated by the read and is freed in
    // TearDown.
    EXPECT_EQ(0, std::memcmp(read.buffer, m_Pixels.data(), m_Pixels.size()));
}

TEST_F(ProceduralCacheTest, AMaterialWhoseOutputsAreAllCachedComputesNothingAndClearsItsMarks)
{
    // A live handle over a linked checker graph, as packing leaves it.
    const std::vector<uint8_t> package = WriteSubstancePackage({{1, 3, {1, 0, 0, 1}, "colorA"}}, {{42, 0, 1, 1, 1}});
    // Linking runs in a fixed sequence: a context, a handle in it, the package pushed into the
    // handle, then the link that yields the graph bytes.
    SubstanceLinkerContext_* context = nullptr;
    SubstanceLinkerHandle_* linker = nullptr;
    ASSERT_EQ(0, substanceLinkerContextInit(&context, 0x10001, 0x1B));
    ASSERT_EQ(0, substanceLinkerHandleInit(&linker, context));
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()));
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(0, substanceLinkerHandleLink(linker, &bytes, &size));
    SubstanceData* data = SubstanceData::Create();
    // The handle is created before the linker is released, because the graph bytes were obtained
    // from the linker handle.
    ASSERT_EQ(0, substanceHandleInit(&data->handle, GetSubstanceSystem().GetKitContext(), bytes, size, nullptr));
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);

    // Puts the output into the cache while the record still has no computing handle; the handle
    // and the input are attached afterwards.
    WriteOutput(0);
    m_Record.substanceData = data;
    SubstanceInput input;
    input.name = "colorA";
    input.internalType = 3;
    input.flags = SubstanceInput::kApplyAtNextGeneration;
    // Ties the input to output 42, the one that is in the cache, so its mark can be cleared once
    // that output has been served.
    input.alteredTexturesUID.insert(42);
    m_Record.inputs.push_back(input);
    m_Record.flags |= ProceduralMaterialData::kRegenerateAll;
    // The kit's running count of computed outputs. An unchanged number after ProcessTextures
    // proves that the cache answered the request.
    const uint64_t computed = substanceComputedOutputCount();
    ProceduralMaterialData::Outputs outputs;
    EXPECT_TRUE(m_Record.ProcessTextures(outputs));
    EXPECT_EQ(computed, substanceComputedOutputCount());
    // The marks have to go although nothing was computed, otherwise the next generation would
    // recompute an output that is up to date.
    EXPECT_EQ(0u, m_Record.inputs[0].flags & SubstanceInput::kApplyAtNextGeneration);
    EXPECT_EQ(0u, m_Record.flags & ProceduralMaterialData::kRegenerateAll);
    EXPECT_EQ(1u, GetSubstanceSystem().GetCurrentOutputs().count(5));
    // Detached before the release, so the record does not keep a pointer to data that this test
    // gives up.
    m_Record.substanceData = nullptr;
    data->Release();
}

// Damages a cache file in one place per case and expects a miss that removes both the file and the
// folder's info file. As the cases show, the header has the magic at byte 0, the width at 4, the
// packed size at 12 and the unpacked size at 16, and the compressed block starts at 20.
TEST_F(ProceduralCacheTest, FilesWhoseSizesDisagreeAreMissesAndDeleted)
{
    struct Case
    {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    } cases[] = {
        {"one byte longer", [](std::vector<uint8_t>& bytes) { bytes.push_back(0); }},
        {"doubled width", [](std::vector<uint8_t>& bytes) { bytes[4] = 32; }},
        {"uncompressed size", [](std::vector<uint8_t>& bytes) {
             // One 16 x 8 level needs 512 bytes, so an unpacked size of 64 contradicts the
             // dimensions in the same header.
             const uint32_t size = 64;
             std::memcpy(&bytes[16], &size, 4);
         }},
        {"bad magic", [](std::vector<uint8_t>& bytes) { bytes[0] = 2; }},
        // A sound block of half the pixels: its header agrees with the file, the decode comes out short.
        {"decodes short", [](std::vector<uint8_t>& bytes) {
             uint32_t unpacked = 0;
             std::memcpy(&unpacked, &bytes[16], 4);
             // Half of the 512 bytes, compressed properly. The header still promises 512, so the
             // error can be noticed only after decoding, when 256 come out.
             const std::vector<uint8_t> half(unpacked / 2, 9);
             Lz4Compressor compressor;
             std::vector<uint8_t> block(compressor.CalculateCompressedBufferSize(half.size()));
             // Goes in as the capacity of the block and comes back as the number of bytes used.
             size_t size = block.size();
             ASSERT_TRUE(compressor.CompressMemory(half.data(), half.size(), block.data(), &size, kCompressionLevelNormal));
             // Keeps the 20 header bytes and replaces the block behind them; the packed size is
             // then set to match, so the file length is consistent.
             bytes.resize(20);
             bytes.insert(bytes.end(), block.begin(), block.begin() + std::ptrdiff_t(size));
             const uint32_t packed = uint32_t(size);
             std::memcpy(&bytes[12], &packed, 4);
         }},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a freshly written file, since the previous case ended with the
        // file deleted.
        WriteOutput(1);
        std::vector<uint8_t> bytes = ReadFile(CachePath());
        c.damage(bytes);
        WriteFile(CachePath(), bytes);
        SubstanceUIDSet cached;
        EXPECT_FALSE(m_Record.PreProcess(cached)) << c.what;
        EXPECT_TRUE(cached.empty()) << c.what;
        EXPECT_FALSE(Exists(CachePath())) << c.what;
        EXPECT_FALSE(Exists(m_Record.GetCacheFolder().c_str() + std::string("/__info"))) << c.what;
    }
}

namespace
{
// A live procedural system over the kit with a checker package: red and blue
// (inputs 1 and 2) in 4 x 4 cells over a 32 x 32 "$outputsize" (input 3), a
// "$randomseed" (input 4); graph outputs 5 (checker) and 6 (noise).
class ProceduralSystemTest : public ProceduralTest
{
protected:
    void SetUp() override
    {
        ProceduralTest::SetUp();
        SubstanceSystem::g_SubstanceSystem = new SubstanceSystem();
        // The worker is told by message that it may process, before a material can be queued.
        SubstanceSystem::SubstanceMessage enable;
        enable.type = SubstanceSystem::SubstanceMessage::kEnableProcessing;
        GetSubstanceSystem().PushWorkerMessage(enable);
        // Each input lists its identifier, kind, default value and name; the identifiers 1 to 4
        // are the ones NewCheckerMaterial assigns.
        m_Package = WriteSubstancePackage(
            {{1, 3, {1, 0, 0, 1}, "colorA"}, {2, 3, {0, 0, 1, 1}, "colorB"}, {3, 8, {5, 5, 0, 0}, "$outputsize"},
             {4, 4, {7, 0, 0, 0}, "$randomseed"}},
            {{5, 1, 1, 2, 4}, {6, 2, 1, 0, 3}});
    }
    void TearDown() override
    {
        // The order matters: first the worker has to finish, then the objects are destroyed while
        // the system still exists, and the system goes last. Clearing the list keeps the base
        // fixture from destroying the objects a second time.
        RunUntilIdle();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        m_Objects.clear();
        delete SubstanceSystem::g_SubstanceSystem;
        SubstanceSystem::g_SubstanceSystem = nullptr;
        ProceduralTest::TearDown();
    }
    // Frames until the system is idle; the count of frames it took.
    int RunUntilIdle()
    {
        // The frame limit, at one millisecond of sleep each, turns a worker that gets stuck into a
        // failing test instead of an endless loop.
        int frames = 0;
        while (GetSubstanceSystem().IsProcessing() && frames < 5000)
        {
            GetSubstanceSystem().Update(true);
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frames;
    }
    // Builds a material over the checker package with one output, 5 or 6, and the four inputs of
    // the package. Both the texture and the material are awakened here, so with a generating
    // behaviour the material is already queued on return.
    ProceduralMaterial* NewCheckerMaterial(const char* name, int32_t behavior, uint32_t output = 5)
    {
        // Materials of one test share a single package, created on first use, so a test that wants
        // other package bytes has to replace m_Package before its first call.
        SubstanceArchive* package = m_SharedPackage;
        if (package == nullptr)
        {
            package = m_SharedPackage = Keep(NewObject<SubstanceArchive>("checker package"));
            package->SetPackageBytes(m_Package.data(), m_Package.size());
        }
        ProceduralTexture* texture = Keep(NewObject<ProceduralTexture>((std::string(name) + "_diffuse").c_str()));
        texture->GetProceduralData().format = 1;
        // Alpha from the output's own alpha channel.
        texture->GetProceduralData().alphaSourceIsGrayscale = false;
        // The graph output goes into the upper half of the identifier and the lower half stays 0.
        texture->GetProceduralData().substanceTextureUID = uint64_t(output) << 32;
        texture->AwakeFromLoad(kDidLoadFromDisk);
        ProceduralMaterial* material = Keep(NewObject<ProceduralMaterial>(name));
        material->SetSubstancePackage(package);
        material->GetTextures().push_back(texture);
        material->GetProceduralData().prototypeName = "checker";
        const char* names[] = {"colorA", "colorB", "$outputsize", "$randomseed"};
        const int types[] = {3, 3, 8, 4};
        for (int i = 0; i < 4; ++i)
        {
            SubstanceInput input = Input(names[i], types[i], -FLT_MAX, FLT_MAX, 0);
            // Identifiers count from 1 as in the package and indices from 0, in the order of the
            // names above.
            input.internalIdentifier = uint32_t(i + 1);
            input.internalIndex = uint32_t(i);
            input.alteredTexturesUID.insert(output);
            material->GetInputs().push_back(input);
        }
        // The size input holds powers of two: 5 and 5 mean 32 x 32.
        material->GetInputs()[2].value.scalar[0] = material->GetInputs()[2].value.scalar[1] = 5;
        // Components 2 and 3 are blue and alpha, which gives colorB opaque blue; colorA below
        // becomes opaque red through components 0 and 3.
        material->GetInputs()[1].value.scalar[2] = material->GetInputs()[1].value.scalar[3] = 1;
        material->GetInputs()[0].value.scalar[0] = material->GetInputs()[0].value.scalar[3] = 1;
        // Set before awakening, which reads it to decide whether the material is queued.
        material->SetLoadingBehavior(behavior);
        material->AwakeFromLoad(kDidLoadFromDisk);
        return material;
    }
    // Resolves the reference through its instance ID, so the result follows whatever texture the
    // material refers to at that moment.
    ProceduralTexture* TextureOf(ProceduralMaterial* material)
    {
        return static_cast<ProceduralTexture*>(Object::IDToPointer(material->GetTextures()[0].GetInstanceID()));
    }
    // Counts messages of one type in the front buffer, where requests collect until a frame hands
    // them to the worker. Tests call it before Update to see what was queued.
    size_t CountFront(int type) const
    {
        size_t n = 0;
        for (const SubstanceSystem::SubstanceMessage& message : GetSubstanceSystem().GetFrontBuffer())
            n += message.type == type ? 1 : 0;
        return n;
    }

    // Package bytes used by the first NewCheckerMaterial of a test.
    std::vector<uint8_t> m_Package;
    // Null until the first material is made; owned through m_Objects like the others.
    SubstanceArchive* m_SharedPackage = nullptr;
};

bool IsRed(const uint8_t* p)
{
    return p[0] == 255 && p[1] == 0 && p[2] == 0 && p[3] == 255;
}
bool IsBlue(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 255 && p[3] == 255;
}
} // namespace

TEST_F(ProceduralSystemTest, AMaterialGeneratedAtLoadReceivesItsCheckerThroughTheWorker)
{
    ProceduralMaterial* material = NewCheckerMaterial("checker", ProceduralMaterialData::kGenerate);
    // Awakening alone queued the material: it has to be packed before it can be processed.
    EXPECT_EQ(1u, CountFront(SubstanceSystem::SubstanceMessage::kPack));
    // Drops the record of the placeholder upload, so the one upload expected below is the
    // generated output.
    Device().ClearTextureRecords();
    RunUntilIdle();
    EXPECT_FALSE(material->IsBroken());
    EXPECT_EQ(0, material->GetPendingGenerations());
    ASSERT_EQ(1u, Device().uploads.size());
    const RecordedUpload& upload = Device().uploads[0];
    EXPECT_EQ(32, upload.width);
    EXPECT_EQ(32, upload.height);
    EXPECT_EQ(6, upload.mipCount);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const uint8_t* p = &upload.bytes[size_t(y * 32 + x) * 4];
            // Four cells over 32 texels make a cell 8 wide. The cell numbers of x and y are added
            // and an odd sum is blue: texel (9, 0) gives 1 + 0 and is blue, (9, 9) gives 2 and is
            // red.
            EXPECT_TRUE(((x / 8 + y / 8) & 1) != 0 ? IsBlue(p) : IsRed(p))
                << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " " << int(p[3]);
        }
    EXPECT_EQ(0u, material->GetSubstanceFlags() & ProceduralMaterialData::kFirstGenerationPending);

    // Nothing changed: nothing is computed again.
    const uint64_t computed = substanceComputedOutputCount();
    Device().ClearTextureRecords();
    // A rebuild without a changed input still passes through the worker, so the pending count has
    // to return to 0 even though nothing is computed or uploaded.
    material->RebuildTextures();
    RunUntilIdle();
    EXPECT_EQ(computed, substanceComputedOutputCount());
    EXPECT_TRUE(Device().uploads.empty());
    EXPECT_EQ(0, material->GetPendingGenerations());
}

TEST_F(ProceduralSystemTest, RequestsInOneFrameShareOneMessage)
{
    ProceduralMaterial* material = NewCheckerMaterial("checker", ProceduralMaterialData::kDoNothing);
    // Twice before packing: one pack message, the second call takes back the count it raised.
    material->RebuildTextures();
    material->RebuildTextures();
    EXPECT_EQ(1u, CountFront(SubstanceSystem::SubstanceMessage::kPack));
    EXPECT_EQ(1, material->GetPendingGenerations());
    RunUntilIdle();
    // The first run linked the graph, so the requests from here on are processing messages and not
    // pack messages.
    ASSERT_NE(nullptr, material->GetProceduralData().substanceData);

    const int before = material->GetPendingGenerations();
    material->RebuildTextures();
    // The change falls between two requests of the same frame. The message already queued has to
    // be brought up to date, because no second one is sent.
    material->GetInputs()[0].value.scalar[1] = 1;
    material->RebuildTextures();
    EXPECT_EQ(1u, CountFront(SubstanceSystem::SubstanceMessage::kProcessTextures));
    EXPECT_EQ(before + 1, material->GetPendingGenerations());
    for (const SubstanceSystem::SubstanceMessage& message : GetSubstanceSystem().GetFrontBuffer())
        if (message.type == SubstanceSystem::SubstanceMessage::kProcessTextures)
        {
            // The message owns a copy of the material's data, so the new value must be found in
            // that copy and not merely in the material.
            EXPECT_FLOAT_EQ(1, static_cast<ProceduralMaterialData*>(message.first.pointer)->inputs[0].value.scalar[1]);
        }
}

TEST_F(ProceduralSystemTest, OutputsOfADestroyedMaterialAreFreed)
{
    ProceduralMaterial* material = NewCheckerMaterial("checker", ProceduralMaterialData::kGenerate);
    // Until its outputs arrive on the main thread.
    for (int i = 0; i < 5000 && GetSubstanceSystem().GetFinishedMaterialCount() == 0; ++i)
    {
        GetSubstanceSystem().Update(true);
        if (GetSubstanceSystem().GetFinishedMaterialCount() != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Taken off the fixture's list first, since the test destroys the material itself.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), material));
    DestroySingleObject(material);
    RunUntilIdle();
    EXPECT_FALSE(GetSubstanceSystem().IsProcessing());
    // The buffers had no material left to go to. A pending count of 0 shows that they were
    // released and not forgotten.
    EXPECT_EQ(0, GetSubstanceSystem().GetOutputsPending());
}

TEST_F(ProceduralSystemTest, TwoMaterialsOfOnePrototypeAreRenumberedWhenLinkedTogether)
{
    ProceduralMaterial* first = NewCheckerMaterial("first", ProceduralMaterialData::kDoNothing);
    ProceduralMaterial* second = NewCheckerMaterial("second", ProceduralMaterialData::kDoNothing, 6);
    std::vector<ProceduralMaterialData*> list;
    for (ProceduralMaterial* material : {first, second})
    {
        // Packing works on records rather than materials, as on the worker. The test owns these
        // copies and deletes them at the end.
        list.push_back(new ProceduralMaterialData());
        list.back()->CopyFromMaterial(material);
    }
    // Identifiers never read: the first record is linked alone first to read them.
    for (SubstanceInput& input : list[0]->inputs)
        input.internalIdentifier = 0;
    ProceduralMaterial::PackSubstances(list);
    ASSERT_FALSE(list[0]->IsBroken());
    ASSERT_FALSE(list[1]->IsBroken());
    // The zeroed identifiers were read back from the package by input name and are 1 to 4 again.
    EXPECT_EQ(1u, list[0]->inputs[0].internalIdentifier);
    EXPECT_EQ(4u, list[0]->inputs[3].internalIdentifier);
    // Both materials come from one prototype and one package, so they end up in a single linked
    // graph with shared data.
    EXPECT_EQ(list[0]->substanceData, list[1]->substanceData);
    // The second copy's inputs and graph outputs took new identifiers through the callback.
    EXPECT_NE(list[0]->inputs[0].linkedIdentifier, list[1]->inputs[0].linkedIdentifier);
    // Output 6 of the second copy would collide with that of the first, so it carries another
    // number in the linked graph.
    EXPECT_NE(6u, list[1]->textures[0].sourceIdentifier);
    EXPECT_NE(list[0]->inputs[0].internalIndex, list[1]->inputs[0].internalIndex);
    for (ProceduralMaterialData* record : list)
        delete record;
}

// The identifier 99 does not occur in the package, so the third input cannot be found after
// linking. That is an error for an ordinary input, but a material with constant size and seed has
// those inputs fixed during linking, so "$outputsize" may then be absent.
TEST_F(ProceduralSystemTest, AnInputMissingAfterLinkingBreaksTheMaterialUnlessItIsAConstant)
{
    ProceduralMaterial* material = NewCheckerMaterial("checker", ProceduralMaterialData::kDoNothing);
    struct Case
    {
        const char* name;
        uint32_t flags;
        bool broken;
    } cases[] = {{"colorC", 0, true}, {"$outputsize", 0, true},
                 {"$outputsize", ProceduralMaterialData::kConstOutputSizeAndSeed, false}};
    for (const Case& c : cases)
    {
        std::vector<ProceduralMaterialData*> list{new ProceduralMaterialData()};
        list[0]->CopyFromMaterial(material);
        // Replaces all flags, so the constant size and seed flag is set in the last case alone.
        list[0]->flags = c.flags;
        list[0]->inputs[2].name = c.name;
        list[0]->inputs[2].internalIdentifier = 99;
        LogCapture log;
        ProceduralMaterial::PackSubstances(list);
        EXPECT_EQ(c.broken, list[0]->IsBroken()) << c.name;
        EXPECT_EQ(c.broken, log.Contains("Failed to pack substances (SubstanceInputDesc)")) << c.name;
        delete list[0];
    }
}

TEST_F(ProceduralSystemTest, ASingleSharingMaterialReusesItsPackagesLinkedGraph)
{
    ProceduralMaterial* material = NewCheckerMaterial("checker", ProceduralMaterialData::kDoNothing);
    SharedBinaryData* graph = nullptr;
    // The first pass links the graph and leaves it with the package under the prototype name; the
    // second has to find it there and return the same object.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<ProceduralMaterialData*> list{new ProceduralMaterialData()};
        list[0]->CopyFromMaterial(material);
        list[0]->flags |= ProceduralMaterialData::kShareLinkedGraph;
        ProceduralMaterial::PackSubstances(list);
        ASSERT_FALSE(list[0]->IsBroken());
        // The record is deleted at the end of each pass. Comparing the pointer in the next pass
        // relies on the package still holding the graph.
        SharedBinaryData* linked = list[0]->substanceData->linkedGraph;
        EXPECT_EQ(m_SharedPackage->GetArchiveData()->FindLinkedBinaryData("checker"), linked);
        if (pass == 1)
        {
            EXPECT_EQ(graph, linked);
        }
        graph = linked;
        delete list[0];
    }
}

TEST_F(ProceduralSystemTest, OutputsOfFormatFiveAreDescribedAlphaFirst)
{
    SubstanceLinkerContext_* context = nullptr;
    SubstanceLinkerHandle_* linker = nullptr;
    ASSERT_EQ(0, substanceLinkerContextInit(&context, 0x10001, 0x1B));
    ASSERT_EQ(0, substanceLinkerHandleInit(&linker, context));
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(linker, m_Package.data(), m_Package.size()));
    std::vector<ProceduralTextureData> textures(2);
    // Both halves of each identifier are equal here, so the stored and the current output number
    // are the same.
    textures[0].substanceTextureUID = (uint64_t(5) << 32) | 5;
    textures[0].textureFormat = kTexFormatARGB32;
    // The first texture takes its alpha from another output, number 6, which is the second
    // texture.
    textures[0].alphaSource = 1;
    textures[0].alphaSourceUID = (uint64_t(6) << 32) | 6;
    textures[1].substanceTextureUID = (uint64_t(6) << 32) | 6;
    std::vector<SubstanceInput> inputs(1);
    inputs[0].alteredTexturesUID.insert(6);
    // Creates new outputs whose components are put together from the source outputs and updates
    // the texture records with the new identifiers, so it has to run before outputs are selected.
    ASSERT_EQ(0, ProceduralShuffleOutputs(linker, textures, inputs));
    for (const ProceduralTextureData& texture : textures)
        ASSERT_EQ(0, substanceLinkerHandleSelectOutputs(linker, 1, texture.CurrentUID()));
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(0, substanceLinkerHandleLink(linker, &bytes, &size));
    // The last created output record of the linked graph is the second texture's; the first's comes before it.
    const size_t record = 12 + sizeof(SubstanceLinkerOutputDesc);
    // Each record is 12 bytes followed by its description. Stepping back two records from the end
    // and over those 12 bytes reaches the description of the first texture.
    const uint8_t* first = bytes + size - 2 * record + 12;
    SubstanceLinkerOutputComponent components[4];
    std::memcpy(components, first, sizeof(components));
    // Component 0 is alpha, taken from output 6. Components 1 to 3 are red, green and blue from
    // output 5, so the red one reads channel 0 and the blue one channel 2.
    EXPECT_EQ(6u, components[0].outputUID); // A from the alpha source
    EXPECT_EQ(5u, components[1].outputUID);
    EXPECT_EQ(0u, components[1].channel);
    EXPECT_EQ(2u, components[3].channel);
    // Changing the alpha source's input recomputes this output too.
    EXPECT_EQ(1u, inputs[0].alteredTexturesUID.count(5));
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);
}

// Freezing gives up the source data needed for another computation, so the request is refused with
// a message and no pack message may be queued.
TEST_F(ProceduralSystemTest, AFrozenMaterialIsNotQueuedAndSaysWhy)
{
    ProceduralMaterial* material = NewCheckerMaterial("frozen", ProceduralMaterialData::kDoNothing);
    material->SetSubstanceFlags(material->GetSubstanceFlags() | ProceduralMaterialData::kFrozen);
    LogCapture log;
    GetSubstanceSystem().QueueSubstance(material, false);
    EXPECT_TRUE(log.Contains("ProceduralMaterial frozen has been frozen with FreezeAndReleaseSourceData() and "
                             "QueueSubstance() cannot be used anymore."));
    EXPECT_EQ(0u, CountFront(SubstanceSystem::SubstanceMessage::kPack));
}

TEST_F(ProceduralSystemTest, APackageTheLinkerCannotReadBreaksTheMaterialThatReadsIdentifiers)
{
    ProceduralMaterial* material = NewCheckerMaterial("damaged", ProceduralMaterialData::kDoNothing);
    const uint8_t damaged[8] = {'V', 'S', 'B', 'P', 9, 0, 0, 0};
    // The package is replaced after the material was awakened, so the record below is pointed
    // explicitly at the package's present archive data.
    m_SharedPackage->SetPackageBytes(damaged, sizeof(damaged));
    std::vector<ProceduralMaterialData*> list{new ProceduralMaterialData()};
    list[0]->CopyFromMaterial(material);
    list[0]->SetArchiveData(m_SharedPackage->GetArchiveData());
    // An identifier of 0 makes packing read the identifiers first, and that step is where the
    // linker meets the unreadable bytes.
    list[0]->inputs[0].internalIdentifier = 0;
    LogCapture log;
    ProceduralMaterial::PackSubstances(list);
    EXPECT_TRUE(log.Contains("Failed to initialize substance linker"));
    EXPECT_TRUE(list[0]->IsBroken());
    EXPECT_EQ(nullptr, list[0]->substanceData);
    delete list[0];
}

// An upload budget of 40 materials per frame splits 41 finished ones over two frames. The fence
// marks the end of the batch, so it may be sent only once the last material is uploaded.
TEST_F(ProceduralSystemTest, AtMostFortyMaterialsAreUploadedInAFrameAndTheFenceFollowsTheLast)
{
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 41; ++i)
        materials.push_back(NewCheckerMaterial(("m" + std::to_string(i)).c_str(), ProceduralMaterialData::kDoNothing));
    // 41 materials' outputs reach the main thread together, as the worker sends them.
    for (ProceduralMaterial* material : materials)
    {
        SubstanceSystem::SubstanceMessage output;
        output.type = SubstanceSystem::SubstanceMessage::kOutput;
        output.first.ids.instanceID = material->GetInstanceID();
        output.first.ids.value = uint32_t(TextureOf(material)->GetInstanceID());
        // Allocated with the system's own allocator, because the system frees the buffer after the
        // upload. The contents are not initialised, and the test looks at counts alone.
        output.second.output.buffer = SubstanceSystem::OnMalloc(16 * 16 * 4, 16);
        output.second.output.level0Width = output.second.output.level0Height = 16;
        output.second.output.mipmapCount = 1;
        GetSubstanceSystem().SubmitMainThreadMessage(output, true);
    }
    // Counts the materials whose texture holds a generated output instead of the placeholder.
    auto generated = [&materials] {
        int n = 0;
        for (ProceduralMaterial* material : materials)
            n += static_cast<ProceduralTexture*>(Object::IDToPointer(material->GetTextures()[0].GetInstanceID()))
                         ->IsGenerated() ? 1 : 0;
        return n;
    };
    GetSubstanceSystem().Update(true);
    EXPECT_EQ(40, generated());
    // One material is still waiting, so no fence has been issued yet.
    EXPECT_EQ(0, GetSubstanceSystem().GetFencesPending());
    GetSubstanceSystem().Update(true);
    EXPECT_EQ(41, generated());
    EXPECT_EQ(1, GetSubstanceSystem().GetFencesPending());
    RunUntilIdle();
    EXPECT_EQ(0, GetSubstanceSystem().GetFencesPending());
}

TEST(ProceduralHardware, ProcessorUseModeTwoOnSixProcessorsUsesSlotsZeroToTwo)
{
    uint8_t record[112];
    // The 32 processor slots start at byte 4 of the record and the memory budget is a 64-bit value
    // at byte 72. In mode 2 with six processors, slots 0 to 2 are in use; in mode 1 it is slot 0
    // alone.
    SubstanceSystem::FillHardwareResources(record, 2, 6, 64ull << 20);
    for (int slot = 0; slot < 32; ++slot)
        EXPECT_EQ(slot < 3 ? 9 : 1, record[4 + slot]) << slot;
    uint64_t budget = 0;
    // Copied out instead of read through a cast, because the record is a plain byte array without
    // guaranteed alignment.
    std::memcpy(&budget, record + 72, 8);
    EXPECT_EQ(64ull << 20, budget);
    SubstanceSystem::FillHardwareResources(record, 1, 6, 1);
    EXPECT_EQ(9, record[4]);
    EXPECT_EQ(1, record[5]);
}

TEST_F(ProceduralSystemTest, ImageInputsAreExtractedOnTheMainThreadFlippedOrRedWhenTheyCannotBe)
{
    ProceduralMaterial* material = NewCheckerMaterial("inputs", ProceduralMaterialData::kDoNothing);
    Texture2D* gradient = Keep(NewGradientTexture(4, 4));
    Texture2D* empty = Keep(NewTexture2D("empty"));
    ProceduralMaterialData record;
    record.CopyFromMaterial(material);
    // Three kinds of image input: a readable 4 x 4 gradient, a texture without pixels, and an ID
    // that belongs to no texture.
    record.textureInputs.resize(3);
    record.textureInputs[0].textureInstanceID = gradient->GetInstanceID();
    record.textureInputs[1].textureInstanceID = empty->GetInstanceID();
    record.textureInputs[2].textureInstanceID = 0x7ffffff0; // no such texture
    // Each input receives a destination image beforehand; the extraction writes into it.
    for (TextureInput& input : record.textureInputs)
        input.image = VORLA_NEW(Image, kMemSubstance)(4, 4, kTexFormatRGBA32);

    // The test thread plays the worker: each request blocks until a main-thread frame served it.
    LogCapture log;
    // Shared between the two threads, hence atomic. It counts successful requests, and the thread
    // adds 100 when it is done, so three served requests end at 103.
    std::atomic<int> served{0};
    std::thread worker([&] {
        for (int i = 0; i < 4; ++i)
            if (GetSubstanceSystem().RequestImageExtraction(record, i))
                served.fetch_add(1);
        served.fetch_add(100);
    });
    // The requests can finish only while this loop runs frames, since the textures are read on the
    // main thread.
    for (int frame = 0; frame < 5000 && served.load() < 100; ++frame)
    {
        GetSubstanceSystem().Update(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Joining comes before the images are inspected, so the thread can no longer touch them.
    worker.join();
    EXPECT_EQ(103, served.load()); // the fourth input does not exist: no request

    const Image& flipped = *record.textureInputs[0].image;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Rows are stepped by GetRowBytes, which may be larger than the width times four.
            const uint8_t* p = flipped.GetImageData() + size_t(y) * size_t(flipped.GetRowBytes()) + size_t(x) * 4;
            EXPECT_EQ(x, p[0]) << x << "," << y;
            // The gradient stores x in red and y in green, so 3 - y in row y shows that the image
            // was turned upside down.
            EXPECT_EQ(3 - y, p[1]) << x << "," << y;
            EXPECT_EQ(40, p[2]);
        }
    // Neither the texture without pixels nor the unknown ID can be read, and both must give opaque
    // red in each texel.
    for (int i = 1; i < 3; ++i)
    {
        const Image& image = *record.textureInputs[size_t(i)].image;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_TRUE(IsRed(image.GetImageData() + size_t(y) * size_t(image.GetRowBytes()) + size_t(x) * 4))
                    << i << ": " << x << "," << y;
    }
    EXPECT_TRUE(log.Contains("ProceduralMaterial(inputs): Unexpected error (Texture input is not in RAM), try a reimport"));
    EXPECT_FALSE(log.Contains("undecompressable"));
}

void InstallProceduralLayerHooks(void*);

TEST_F(ProceduralSystemTest, ReloadingAllTexturesRegeneratesTheProceduralOutputsBeforeItReturns)
{
    // The hook connects texture reloading to the procedural layer. It is installed only if that
    // has not happened yet in this process.
    if (GetTextureReloadHooks().reloadAllProceduralMaterials == nullptr)
        InstallProceduralLayerHooks(nullptr);
    ProceduralMaterial* material = NewCheckerMaterial("reloaded", ProceduralMaterialData::kGenerate);
    RunUntilIdle();
    ASSERT_TRUE(TextureOf(material)->IsGenerated());
    const uint64_t computed = substanceComputedOutputCount();
    Device().ClearTextureRecords();

    // Has to finish the regeneration itself: no Update is called between this line and the checks
    // that the system is idle and the texture generated.
    Texture::ReloadAll(true, true, false);
    EXPECT_FALSE(GetSubstanceSystem().IsProcessing());
    EXPECT_TRUE(TextureOf(material)->IsGenerated());
    EXPECT_NE(0u, material->GetSubstanceFlags() & ProceduralMaterialData::kReloaded);
    // Every input was marked: the output is computed again rather than kept.
    EXPECT_EQ(computed + 1, substanceComputedOutputCount());
    ASSERT_EQ(1u, Device().uploads.size());
    EXPECT_TRUE(IsRed(&Device().uploads[0].bytes[0]));
    // The byte offset 8 * 4 is texel 8 of the first row, the first one of the neighbouring cell.
    EXPECT_TRUE(IsBlue(&Device().uploads[0].bytes[8 * 4]));
    EXPECT_EQ(0, material->GetPendingGenerations());
}

TEST_F(ProceduralSystemTest, TheKitAsksForImageInputsWhichTheMainThreadFillsWhileGenerationGoesOn)
{
    // Replaces the package bytes before the first material is made, because the shared package is
    // filled at that point. The fifth input, number 7, is an image.
    m_Package = WriteSubstancePackage(
        {{1, 3, {1, 0, 0, 1}, "colorA"}, {2, 3, {0, 0, 1, 1}, "colorB"}, {3, 8, {5, 5, 0, 0}, "$outputsize"},
         {4, 4, {7, 0, 0, 0}, "$randomseed"}, {7, 5, {0, 0, 0, 0}, "pattern"}},
        {{5, 1, 1, 2, 4}, {6, 2, 1, 0, 3}});
    Texture2D* empty = Keep(NewTexture2D("not in memory"));
    ProceduralMaterial* material = NewCheckerMaterial("patterned", ProceduralMaterialData::kDoNothing);
    SubstanceInput image = Input("pattern", SubstanceInput::kInternalImage, 0, 0, 0);
    image.internalIdentifier = 7;
    image.internalIndex = 4;
    image.value.texture = empty;
    material->GetInputs().push_back(image);
    // Awakened a second time, because the list of texture inputs is built on awakening and the
    // image was added after the first.
    material->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_EQ(1u, material->GetProceduralData().textureInputs.size());

    LogCapture log;
    material->RebuildTextures();
    // The worker blocks on the image until a frame serves it, so the frames run here are what
    // allows the generation to finish.
    RunUntilIdle();
    EXPECT_FALSE(material->IsBroken());
    EXPECT_TRUE(TextureOf(material)->IsGenerated());
    EXPECT_TRUE(
        log.Contains("ProceduralMaterial(patterned): Unexpected error (Texture input is not in RAM), try a reimport"));
    ASSERT_NE(nullptr, material->GetProceduralData().substanceData);
    // The handle keeps track of the materials whose images it may ask for, and this material is
    // the one entry.
    EXPECT_EQ(1u, GetSubstanceSystem().CountImageInputMaterials(material->GetProceduralData().substanceData->handle));
}

TEST_F(ProceduralSystemTest, TheSystemEndsWhileItsWorkerWaitsForAnImage)
{
    m_Package = WriteSubstancePackage(
        {{1, 3, {1, 0, 0, 1}, "colorA"}, {2, 3, {0, 0, 1, 1}, "colorB"}, {3, 8, {5, 5, 0, 0}, "$outputsize"},
         {4, 4, {7, 0, 0, 0}, "$randomseed"}, {7, 5, {0, 0, 0, 0}, "pattern"}},
        {{5, 1, 1, 2, 4}, {6, 2, 1, 0, 3}});
    Texture2D* pattern = Keep(NewGradientTexture(4, 4));
    ProceduralMaterial* material = NewCheckerMaterial("patterned", ProceduralMaterialData::kDoNothing);
    SubstanceInput image = Input("pattern", SubstanceInput::kInternalImage, 0, 0, 0);
    image.internalIdentifier = 7;
    image.internalIndex = 4;
    image.value.texture = pattern;
    material->GetInputs().push_back(image);
    material->AwakeFromLoad(kDidLoadFromDisk);
    material->RebuildTextures();
    // A first full generation links the graph, so the loop below deals with processing messages
    // alone.
    RunUntilIdle();
    ASSERT_TRUE(TextureOf(material)->IsGenerated());

    // Frames until the changed material is handed to the worker; no further frame serves its image.
    // The handing frame itself may serve a very quick request: then the material goes again.
    SubstanceSystem& system = GetSubstanceSystem();
    // Which thread gets ahead is not determined, so the situation is tried up to 20 times until
    // the worker is found waiting for an image.
    for (int attempt = 0; attempt < 20 && !system.IsImageExtractionRequested(); ++attempt)
    {
        RunUntilIdle();
        // Without a marked input the worker would compute nothing and would not ask for the image.
        material->GetInputs()[0].flags |= SubstanceInput::kApplyAtNextGeneration;
        material->RebuildTextures();
        // Runs frames just until the processing message has left the front buffer, that is, until
        // the worker has it.
        for (int i = 0; i < 5000 && CountFront(SubstanceSystem::SubstanceMessage::kProcessTextures) != 0; ++i)
        {
            system.Update(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Waits without calling Update, so a request from the worker stays open. It also ends when
        // no message is in flight, which means that the request was already served.
        for (int i = 0; i < 5000 && !system.IsImageExtractionRequested() && system.GetMessagesInFlight() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(system.IsImageExtractionRequested());
    // The worker is blocked at this point. Deleting the system has to wake it and join it,
    // otherwise the test would hang here.
    delete SubstanceSystem::g_SubstanceSystem;
    // TearDown runs frames and deletes the system, so a new one has to take the place of the
    // deleted one.
    SubstanceSystem::g_SubstanceSystem = new SubstanceSystem();
}
