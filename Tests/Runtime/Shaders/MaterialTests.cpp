/*
 * Tests the material's two sets of values and what is derived from them. The saved sheet holds the
 * properties the shader declares and is what gets stored, while the live sheet sits in
 * reference-counted shared data that jobs can hold. Setters update the live sheet, and for
 * declared properties the saved one too; clearing and rebuilding makes the live sheet again from
 * the shader and the saved values. The checksum and the stored bytes are compared with Python
 * scripts that compute them independently, and the last test loads the older sheet layout.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>

using Lumaq::FastPropertyName;
using Lumaq::SerializedPass;
using Lumaq::SerializedProperty;
using Lumaq::SerializedSubShader;

namespace
{
// The type numbers used below are 0 for a colour, 2 for a float and 4 for a texture; a float uses
// just the first default value.
SerializedProperty Prop(const char* name, int type, float x, float y = 0, float z = 0, float w = 0)
{
    SerializedProperty prop;
    prop.m_Name = name;
    prop.m_Type = type;
    prop.m_DefValue[0] = x;
    prop.m_DefValue[1] = y;
    prop.m_DefValue[2] = z;
    prop.m_DefValue[3] = w;
    return prop;
}

// "_Color" (colour), "_Glossiness" (float), "_MainTex" (texture); with a
// render-state property "_ZWrite" read by the pass's depth writes.
Shader* PropertyShader(const char* name = "Test/MaterialProps", bool stateProperty = false)
{
    Shader* shader = NewTestShader(name);
    Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_PropInfo.m_Props.push_back(Prop("_Color", 0, 1, 0.5f, 0.25f, 1));
    parsed.m_PropInfo.m_Props.push_back(Prop("_Glossiness", 2, 0.5f));
    parsed.m_PropInfo.m_Props.push_back(Prop("_MainTex", 4, 0));
    if (stateProperty)
        parsed.m_PropInfo.m_Props.push_back(Prop("_ZWrite", 2, 1));
    SerializedPass pass = TestPass("P", "ForwardBase");
    // The pass takes its depth-write setting from this property, so changing the property changes
    // render state.
    if (stateProperty)
        pass.m_State.zWrite.name = FastPropertyName("_ZWrite");
    SerializedSubShader sub;
    sub.m_Passes.push_back(pass);
    parsed.m_SubShaders.push_back(sub);
    // Building comes last because it works from the parsed form filled in above. The pass and the
    // sub-shader were pushed as copies, so they had to be complete before that.
    BuildTestShader(*shader);
    return shader;
}

Material* NewMaterial(Shader* shader)
{
    // The classes have to be registered before an object of one can be created.
    EnsureShaderClasses();
    Material* material = NewPlayerTestObject<Material>();
    material->Reset();
    // After this the saved sheet already holds the shader's defaults, which the tests count on.
    material->SetShader(shader);
    return material;
}

float LiveFloat(const SharedMaterialData& data, const char* name)
{
    const int index = data.GetProperties().FindFloatPropertyIndex(FastPropertyName(name));
    // -1 stands for "not in the live sheet", so tests that use this must not store -1 as a value.
    return index < 0 ? -1.0f : data.GetProperties().GetFloatValueInsRGBSpace(index);
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    // Two digits and the terminating null that snprintf writes. The lower-case form matches
    // Python's hex().
    char digits[3];
    for (uint8_t b : bytes)
    {
        std::snprintf(digits, sizeof(digits), "%02x", b);
        text += digits;
    }
    return text;
}
} // namespace

TEST(Material, AJobsSnapshotOutlivesSettersAndIsFreedOnlyByItsRelease)
{
    Shader* shader = PropertyShader();
    Material* material = NewMaterial(shader);
    const SharedMaterialData* snapshot = material->AcquireSharedMaterialData();
    ASSERT_NE(nullptr, snapshot);
    // One reference belongs to the material and one to the snapshot.
    EXPECT_EQ(2, snapshot->GetRefCount());
    // The data is shared at this point, so the setter must give the material a copy and leave the
    // snapshot at 0.5. The material's reference moves to the copy, which takes the old count from
    // 2 to 1.
    material->SetFloat(FastPropertyName("_Glossiness"), 0.9f);
    EXPECT_EQ(0.5f, LiveFloat(*snapshot, "_Glossiness"));
    EXPECT_NE(snapshot, material->GetSharedMaterialData());
    EXPECT_EQ(0.9f, material->GetFloat(FastPropertyName("_Glossiness")));
    EXPECT_EQ(1, snapshot->GetRefCount());
    // The job's acquire refuses nothing once built and current.
    const SharedMaterialData* fromJob = material->AcquireSharedMaterialDataFromJob();
    ASSERT_NE(nullptr, fromJob);
    fromJob->Release();
    DestroySingleObject(material);
    // The material is gone and the snapshot's own reference keeps the data readable. The Release
    // below gives up that last reference, so nothing may read it afterwards.
    EXPECT_EQ(0.5f, LiveFloat(*snapshot, "_Glossiness"));
    snapshot->Release();
    DestroySingleObject(shader);
}

TEST(Material, UndeclaredFloatsLiveOnlyInTheLiveSheetAndDeclaredOnesAreSaved)
{
    Shader* shader = PropertyShader();
    Material* material = NewMaterial(shader);
    // A reference to the material's own sheet, so the checks after the setters see their changes.
    const VorlaPropertySheet& saved = material->GetSavedProperties();
    EXPECT_EQ(1u, saved.m_Floats.count(FastPropertyName("_Glossiness")));
    EXPECT_EQ(1u, saved.m_Colors.count(FastPropertyName("_Color")));
    EXPECT_EQ(1u, saved.m_TexEnvs.count(FastPropertyName("_MainTex")));

    material->SetFloat(FastPropertyName("_NotDeclared"), 3.0f);
    material->SetFloat(FastPropertyName("_Glossiness"), 0.75f);
    EXPECT_EQ(0u, saved.m_Floats.count(FastPropertyName("_NotDeclared")));
    EXPECT_EQ(0.75f, saved.m_Floats.at(FastPropertyName("_Glossiness")));
    EXPECT_EQ(3.0f, LiveFloat(*material->GetSharedMaterialData(), "_NotDeclared"));
    // A rebuild starts again from the shader and the saved values.
    material->ClearProperties();
    material->BuildProperties();
    // The undeclared 3.0 was in no saved map, so the rebuild cannot bring it back, while 0.75
    // returns from the saved floats.
    EXPECT_EQ(-1.0f, LiveFloat(*material->GetSharedMaterialData(), "_NotDeclared"));
    EXPECT_EQ(0.75f, LiveFloat(*material->GetSharedMaterialData(), "_Glossiness"));
    DestroySingleObject(material);
    DestroySingleObject(shader);
}

TEST(Material, InstancesAreNamedForTheirOwnerAndReturnedOnTheSecondCall)
{
    Shader* shader = PropertyShader();
    Material* material = NewMaterial(shader);
    material->SetName("Paint");
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
    material->EnableKeyword(core::string("TK_MATERIAL_ON"));
    GameObject* owner = NewPlayerTestObject<GameObject>();
    // The copy gets its own live data but takes over the colour and the keyword set above.
    Material* copy = Material::GetInstantiatedMaterial(material, *owner, true);
    ASSERT_NE(material, copy);
    EXPECT_STREQ("Paint (Instance)", copy->GetName());
    EXPECT_EQ(owner->GetInstanceID(), copy->GetOwner());
    EXPECT_NE(material->GetSharedMaterialData(), copy->GetSharedMaterialData());
    EXPECT_TRUE(copy->IsKeywordEnabled("TK_MATERIAL_ON"));
    EXPECT_EQ(0.2f, copy->GetColor(FastPropertyName("_Color")).g);
    // The copy already belongs to this owner and is returned as it is. Passing the original again,
    // as below, makes a further copy.
    EXPECT_EQ(copy, Material::GetInstantiatedMaterial(copy, *owner, true));
    Material* another = Material::GetInstantiatedMaterial(material, *owner, true);
    EXPECT_NE(copy, another);
    // The two differ in name and owner, so neither can be part of the checksum.
    EXPECT_EQ(material->ComputeCRC(), copy->ComputeCRC());
    DestroySingleObject(another);
    DestroySingleObject(copy);
    DestroySingleObject(owner);
    DestroySingleObject(material);
    DestroySingleObject(shader);
}

TEST(Material, MissingPropertiesAreReportedUnlessTheShaderHasErrors)
{
    Shader* shader = PropertyShader();
    Material* material = NewMaterial(shader);
    {
        LogCapture log;
        // A missing property yields zero, a clear colour or a null texture, together with a
        // message that names it.
        EXPECT_EQ(0.0f, material->GetFloat(FastPropertyName("_Missing")));
        EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), material->GetColor(FastPropertyName("_MissingColor")));
        EXPECT_EQ(nullptr, material->GetTexture(FastPropertyName("_MissingTex")));
        EXPECT_TRUE(log.Contains("Material doesn't have a float or range property '_Missing'"));
        EXPECT_TRUE(log.Contains("Material doesn't have a color property '_MissingColor'"));
        EXPECT_TRUE(log.Contains("Material doesn't have a texture property '_MissingTex'"));
    }
    // Without a shader there is nothing to declare a property, so the same lookups must stay
    // silent. The new LogCapture keeps the earlier messages out of this check.
    material->SetShader(nullptr);
    {
        LogCapture log;
        EXPECT_EQ(0.0f, material->GetFloat(FastPropertyName("_Missing")));
        material->GetColor(FastPropertyName("_MissingColor"));
        EXPECT_EQ("", log.Text());
    }
    DestroySingleObject(material);
    DestroySingleObject(shader);
}

TEST(Material, OverrideTagsAndTheNewShaderReset)
{
    Shader* shader = PropertyShader();
    Material* material = NewMaterial(shader);
    const ShaderTagID renderType = shadertag::kRenderType;
    const ShaderTagID opaque = shadertag::GetShaderTagID(core::string("Opaque"));
    const ShaderTagID other = shadertag::GetShaderTagID(core::string("TestOtherTag"));
    material->SetOverrideTag(other, opaque);
    material->SetOverrideTag(renderType, opaque);
    EXPECT_EQ(opaque, material->GetOverrideTag(other));
    // Setting the empty tag id removes the override. The one on kRenderType stays, so that the
    // reset below has something to clear.
    material->SetOverrideTag(other, ShaderTagID());
    EXPECT_EQ(ShaderTagID(), material->GetOverrideTag(other));
    material->SetCustomRenderQueue(3000);
    material->UpdateToNewShader();
    EXPECT_EQ(ShaderTagID(), material->GetOverrideTag(renderType));
    // -1 means no custom queue, so the 3000 set above is gone.
    EXPECT_EQ(-1, material->GetCustomRenderQueue());
    DestroySingleObject(material);
    DestroySingleObject(shader);
}

TEST(Material, OnlyRenderStatePropertiesMakeTheHashesStale)
{
    Shader* shader = PropertyShader("Test/MaterialState", true);
    Material* material = NewMaterial(shader);
    ASSERT_FALSE(material->GetSharedMaterialData()->HashesStale());
    const uint32_t key = material->GetSharedMaterialData()->GetStateKey();
    // An ordinary property may change frame after frame without the hashes having to be computed
    // again.
    for (int frame = 0; frame < 5; ++frame)
        material->SetFloat(FastPropertyName("_Glossiness"), float(frame));
    EXPECT_FALSE(material->GetSharedMaterialData()->HashesStale());
    material->SetFloat(FastPropertyName("_ZWrite"), 0.0f);
    EXPECT_TRUE(material->GetSharedMaterialData()->HashesStale());
    // The job's variant returns null while the hashes are stale; the plain acquire that follows
    // brings them up to date first. Code that starts jobs therefore has to go through the plain
    // one after a render-state change.
    EXPECT_EQ(nullptr, material->AcquireSharedMaterialDataFromJob());
    const SharedMaterialData* data = material->AcquireSharedMaterialData();
    EXPECT_FALSE(data->HashesStale());
    // "_ZWrite" went from its default of 1 to 0, so the state key has to differ.
    EXPECT_NE(key, data->GetStateKey());
    data->Release();
    DestroySingleObject(material);
    DestroySingleObject(shader);
}

// The checksum of the shader id, the keyword bits and the saved maps, as a
// Python reference computes it from the same values.
TEST(Material, CRCMatchesPythonOverTheSameByteStream)
{
    Shader* shader = PropertyShader();
    Material* material = NewMaterial(shader);
    material->SetFloat(FastPropertyName("_Glossiness"), 0.25f);
    material->EnableKeyword(core::string("TK_CRC_KEYWORD"));
    // Live-only values do not count.
    const uint32_t before = material->ComputeCRC();
    // The shader does not declare this name, so the value stays out of the saved maps that the
    // checksum covers.
    material->SetVector(FastPropertyName("_LiveOnly"), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(before, material->ComputeCRC());

    std::string args = std::to_string(shader->GetInstanceID());
    const ShaderKeywordSet& set = material->GetShaderKeywordSet();
    // The script reads exactly four 64-bit words here, so its loop has to match the length of
    // m_Bits.
    for (uint64_t word : set.m_Bits)
        args += " " + std::to_string(word);
    const VorlaPropertySheet& saved = material->GetSavedProperties();
    args += " " + std::to_string(saved.m_TexEnvs.size());
    // Entries go out in the map's order, by id and not by text, and the checksum depends on that
    // order.
    for (const auto& e : saved.m_TexEnvs)
        args += " " + std::to_string(e.first.index) + " " + std::to_string(e.second.m_Texture.instanceID);
    args += " " + std::to_string(saved.m_Floats.size());
    // std::to_string keeps six decimals, so test values must survive that: 0.25 becomes "0.250000"
    // and packs back to the same float.
    for (const auto& e : saved.m_Floats)
        args += " " + std::to_string(e.first.index) + " " + std::to_string(e.second);
    args += " " + std::to_string(saved.m_Colors.size());
    for (const auto& e : saved.m_Colors)
        args += " " + std::to_string(e.first.index) + " " + std::to_string(e.second.r) + " " +
                std::to_string(e.second.g) + " " + std::to_string(e.second.b) + " " + std::to_string(e.second.a);
    // '<' means little-endian without alignment gaps. A texture's bytes are its name id, the scale
    // and offset 1, 1, 0, 0, and then the instance id, although the arguments give just the two
    // ids.
    const char* script = R"(
import binascii, struct, sys
a = sys.argv[1].split(); i = 0
def take():
    global i; i += 1; return a[i - 1]
out = struct.pack('<i', int(take()))
for _ in range(4): out += struct.pack('<Q', int(take()))
for _ in range(int(take())): out += struct.pack('<i', int(take())) + struct.pack('<4f', 1, 1, 0, 0) + struct.pack('<i', int(take()))
for _ in range(int(take())): out += struct.pack('<i', int(take())) + struct.pack('<f', float(take()))
for _ in range(int(take())): out += struct.pack('<i', int(take())) + struct.pack('<4f', *[float(take()) for _ in range(4)])
sys.stdout.write(str(binascii.crc32(out) & 0xffffffff))
)";
    EXPECT_EQ(RunPython(script, args), std::to_string(material->ComputeCRC()));
    DestroySingleObject(material);
    DestroySingleObject(shader);
}

// Version 6 as a Python struct writer lays it out: name texts sorted, the
// override tags as texts, each string padded to 4.
TEST(MaterialStoredForm, BytesEqualAnIndependentStructWriter)
{
    Shader* shader = PropertyShader();
    Material* material = NewMaterial(shader);
    material->NamedObject::SetName("Stored");
    // Enabled with B first, while the stored text lists A first.
    material->EnableKeyword(core::string("TK_STORED_B"));
    material->EnableKeyword(core::string("TK_STORED_A"));
    material->SetOverrideTag(shadertag::kRenderType, shadertag::GetShaderTagID(core::string("Opaque")));
    material->SetCustomRenderQueue(2450);
    // Registered in the opposite order of their texts.
    material->GetSavedProperties().m_Floats[FastPropertyName("_ZzzFirstRegistered")] = 2.0f;
    material->GetSavedProperties().m_Floats[FastPropertyName("_AaaSecondRegistered")] = 3.0f;
    const std::vector<uint8_t> bytes = WriteValue(*material);
    // pad() adds zeros up to a multiple of 4: "RenderType" with its length word is 14 bytes, and
    // -14 % 4 gives 2 more. The two flag bytes before the queue are padded in the same way.
    const char* script = R"(
import struct, sys
def i32(v): return struct.pack('<i', v)
def pad(b): return b + b'\0' * (-len(b) % 4)
def s(t): return pad(i32(len(t)) + t.encode())
shader = int(sys.argv[1])
out = s('Stored') + i32(shader) + struct.pack('<q', 0)
out += s('TK_STORED_A TK_STORED_B') + struct.pack('<I', 4) + pad(b'\0\0') + i32(2450)
out += i32(1) + s('RenderType') + s('Opaque') + i32(0)
out += i32(1) + s('_MainTex') + i32(0) + struct.pack('<q', 0) + struct.pack('<4f', 1, 1, 0, 0)
floats = {'_Glossiness': 0.5, '_ZzzFirstRegistered': 2.0, '_AaaSecondRegistered': 3.0}
out += i32(len(floats)) + b''.join(s(k) + struct.pack('<f', v) for k, v in sorted(floats.items()))
out += i32(1) + s('_Color') + struct.pack('<4f', 1, 0.5, 0.25, 1)
sys.stdout.write(out.hex())
)";
    EXPECT_EQ(RunPython(script, std::to_string(shader->GetInstanceID())), Hex(bytes));

    Material* read = NewPlayerTestObject<Material>();
    ReadValue(*read, bytes);
    read->AwakeFromLoad(kDidLoadFromDisk);
    const VorlaPropertySheet::FloatMap& floats = read->GetSavedProperties().m_Floats;
    // Stops the test here if an entry is missing, since the iterator below steps through three of
    // them.
    ASSERT_EQ(3u, floats.size());
    // Back in id order.
    auto it = floats.begin();
    // The shader registered "_Glossiness" before this test named the other two, so it has the
    // lowest id.
    EXPECT_EQ(FastPropertyName("_Glossiness"), (it++)->first);
    EXPECT_EQ(FastPropertyName("_ZzzFirstRegistered"), (it++)->first);
    EXPECT_EQ(FastPropertyName("_AaaSecondRegistered"), it->first);
    EXPECT_EQ(2450, read->GetCustomRenderQueue());
    EXPECT_TRUE(read->IsKeywordEnabled("TK_STORED_A"));
    EXPECT_EQ(shadertag::GetShaderTagID(core::string("Opaque")), read->GetOverrideTag(shadertag::kRenderType));
    EXPECT_EQ(0.5f, read->GetFloat(FastPropertyName("_Glossiness")));
    DestroySingleObject(read);
    DestroySingleObject(material);
    DestroySingleObject(shader);
}

TEST(MaterialStoredForm, WritingAnUnbuiltMaterialAddsTheShadersDefaults)
{
    Shader* shader = PropertyShader();
    Material* material = NewMaterial(shader);
    material->ClearProperties();
    material->GetSavedProperties().Clear();
    // Writing changes the material here: with no live sheet and an empty saved one, the shader's
    // defaults are put into the saved maps as part of the write.
    WriteValue(*material);
    EXPECT_EQ(1u, material->GetSavedProperties().m_Floats.count(FastPropertyName("_Glossiness")));
    EXPECT_EQ(1u, material->GetSavedProperties().m_Colors.count(FastPropertyName("_Color")));

    // A built material adds nothing.
    material->BuildProperties();
    // Cleared after the build, so the material is built and its saved sheet is empty when it is
    // written. The write must leave it empty.
    material->GetSavedProperties().Clear();
    WriteValue(*material);
    EXPECT_TRUE(material->GetSavedProperties().m_Floats.empty());
    DestroySingleObject(material);
    DestroySingleObject(shader);
}

namespace
{
// A sheet as version 2 stored it: keys are records with a "name" field.
struct OldKey
{
    // Declared to the serializer as FastPropertyName, so its data passes for the real type, but it
    // stores a record around the text.
    DECLARE_SERIALIZE(FastPropertyName)
    core::string text;
    // Needed for use as a std::map key.
    bool operator<(const OldKey& o) const { return text < o.text; }
};
template<class TransferFunction>
void OldKey::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(text, "name");
}

struct OldSheet
{
    // Presents itself as the real sheet type and uses the same field names, so the loader can
    // match the two.
    DECLARE_SERIALIZE(VorlaPropertySheet)
    std::map<OldKey, VorlaPropertySheet::VorlaTexEnv> texEnvs;
    std::map<OldKey, float> floats;
    std::map<OldKey, ColorRGBAf> colors;
};
template<class TransferFunction>
void OldSheet::Transfer(TransferFunction& transfer)
{
    // Marks the data as version 2, which tells the reader that conversion is needed.
    transfer.SetVersion(2);
    transfer.Transfer(texEnvs, "m_TexEnvs");
    transfer.Transfer(floats, "m_Floats");
    transfer.Transfer(colors, "m_Colors");
}

struct NewSheetWriter
{
    DECLARE_SERIALIZE(VorlaPropertySheet)
    VorlaPropertySheet sheet;
};
template<class TransferFunction>
void NewSheetWriter::Transfer(TransferFunction& transfer)
{
    // Forwards straight to the sheet, so the tree has no extra level around it and lines up with
    // the one from OldSheet.
    sheet.Transfer(transfer);
}
} // namespace

TEST(MaterialStoredForm, VersionTwoSheetsLoadIntoTheSameMaps)
{
    OldSheet old;
    old.floats[OldKey{core::string("_OldFloat")}] = 1.5f;
    old.colors[OldKey{core::string("_OldColor")}] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    VorlaPropertySheet::VorlaTexEnv texEnv;
    texEnv.m_Scale = Vector2f(2, 3);
    old.texEnvs[OldKey{core::string("_OldTex")}] = texEnv;
    TypeTree oldTree;
    // The tree describes the layout of the bytes, and SafeReadValue needs it to find fields in
    // data whose layout differs from the current type.
    GenerateTree(old, oldTree);
    const std::vector<uint8_t> oldBytes = WriteValue(old);

    NewSheetWriter current;
    current.sheet.m_Floats[FastPropertyName("_OldFloat")] = 1.5f;
    current.sheet.m_Colors[FastPropertyName("_OldColor")] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    current.sheet.m_TexEnvs[FastPropertyName("_OldTex")] = texEnv;
    TypeTree newTree;
    GenerateTree(current, newTree);
    const std::vector<uint8_t> newBytes = WriteValue(current);

    VorlaPropertySheet fromOld, fromNew;
    // Both sheets are read through the same path, each with its own tree, so a difference can come
    // only from the stored layout.
    SafeReadValue(fromOld, oldTree, oldBytes);
    SafeReadValue(fromNew, newTree, newBytes);
    ASSERT_EQ(1u, fromOld.m_Floats.size());
    // Checked against the number itself as well, because two empty maps would also compare equal
    // below.
    EXPECT_EQ(1.5f, fromOld.m_Floats.at(FastPropertyName("_OldFloat")));
    EXPECT_EQ(fromNew.m_Floats, fromOld.m_Floats);
    EXPECT_EQ(fromNew.m_Colors, fromOld.m_Colors);
    ASSERT_EQ(1u, fromOld.m_TexEnvs.size());
    // The scale was written as (2, 3), so y must be 3.
    EXPECT_EQ(3.0f, fromOld.m_TexEnvs.at(FastPropertyName("_OldTex")).m_Scale.y);
}
