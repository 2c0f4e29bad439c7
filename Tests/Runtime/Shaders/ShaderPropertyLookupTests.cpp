/*
 * Checks where a shader property's value is found: in the local sheet, the global sheet, the
 * device's built-in store or a fallback. The fixture starts a recording device, and the tests fill
 * the two sheets and the built-in slots, then compare the source kind, offset and data of the
 * returned location. Further tests cover the texture binding's own multisample check and the time
 * built-ins, which a derived fixture feeds from a time manager. The hooks must be installed before
 * the device is created, and the sheets live as long as the fixture because locations can point
 * into them.
 */
#include "Runtime/Shaders/ShaderPropertyLookup.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingDeviceHooks.h"

#include <gtest/gtest.h>

#include <cmath>

using Lumaq::FastPropertyName;
namespace props = Lumaq::shaderprops;

namespace
{
// The main device as the player creates it (the recording device on the
// OpenGL ES 3 renderer), with its built-in value store.
class ShaderPropertyLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Hooks.Install();
        // A fatal assertion, because Builtins() dereferences the device without a check.
        ASSERT_NE(InitializeGfxDevice(), nullptr);
    }
    void TearDown() override
    {
        m_Hooks.Restore();
    }
    BuiltinShaderParamValues& Builtins() { return GetGfxDevice().GetBuiltinParamValues(); }
    // Writes a texture id and dimension straight into the device's slot for a built-in name. The
    // slot is chosen by the name's BuiltinIndex, so the name has to be a built-in texture name
    // such as "white".
    void BindBuiltinTexture(const char* name, uint32_t id, TextureDimension dim)
    {
        Lumaq::TexEnv* binding =
            reinterpret_cast<Lumaq::TexEnv*>(&Builtins().texEnvs[FastPropertyName(name).BuiltinIndex()]);
        binding->textureID = TextureID(id);
        binding->dimension = dim;
    }

    RecordingDeviceHooks m_Hooks;
    ShaderPropertySheet m_Local{kMemShader};
    ShaderPropertySheet m_Global{kMemShader};
};

// Reads the first float at the location. For a location that holds a vector this is its x
// component.
float FloatOf(const PropertyLocation& loc)
{
    return *static_cast<const float*>(loc.data);
}

TEST_F(ShaderPropertyLookup, SourcesOfValues)
{
    const FastPropertyName onlyGlobal("_OnlyGlobal"), both("_Both"), nowhere("_Nowhere"), time("_Time");
    m_Global.SetFloat(onlyGlobal, 1.0f);
    m_Global.SetFloat(both, 2.0f);
    m_Local.SetFloat(both, 3.0f);
    m_Local.SetVector(onlyGlobal, Vector4f(9, 9, 9, 9));
    // Slot 74 is the one "_Time" resolves to. A float lookup of that name gives the vector's x,
    // here 0.5.
    Builtins().vectors[74] = Vector4f(0.5f, 10, 20, 30);

    struct Case
    {
        PropertyLocation loc;
        PropertySourceKind source;
        float value;
    };
    // An empty name is reported as unset and an unknown name as missing, but both still carry
    // readable data with the value 0, so a caller can read the result without testing for null.
    const Case cases[] = {
        {props::GetFloat(&m_Local, &m_Global, both), kPropertySourceLocal, 3.0f},
        // A float lookup never reads the vector of the same name.
        {props::GetFloat(&m_Local, &m_Global, onlyGlobal), kPropertySourceGlobal, 1.0f},
        {props::GetFloat(&m_Local, &m_Global, time), kPropertySourceBuiltin, 0.5f},
        {props::GetFloat(&m_Local, &m_Global, FastPropertyName()), kPropertySourceUnset, 0.0f},
        {props::GetFloat(&m_Local, &m_Global, nowhere), kPropertySourceMissing, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.loc.sourceKind, c.source);
        EXPECT_EQ(FloatOf(c.loc), c.value) << c.source;
    }
    // The meaning of sourceOffset depends on the source: a byte offset into the sheet's values,
    // the slot index for a built-in, or -1 when nothing was found.
    EXPECT_EQ(cases[0].loc.sourceOffset, m_Local.FindFloatOffset(both));
    EXPECT_EQ(cases[2].loc.sourceOffset, 74);
    EXPECT_EQ(cases[4].loc.sourceOffset, -1);

    // A missing matrix yields the identity, not zeros. The 64 bytes compared are its 16 floats.
    const PropertyLocation matrix = props::GetMatrix(&m_Local, &m_Global, nowhere);
    EXPECT_EQ(std::memcmp(matrix.data, &Matrix4x4f::identity, 64), 0);
    const PropertyLocation lights = props::GetVector(&m_Local, &m_Global, FastPropertyName("vorla_LightColor0"));
    EXPECT_EQ(lights.arraySize, 8);
    EXPECT_EQ(lights.sourceKind, kPropertySourceBuiltin);
}

TEST_F(ShaderPropertyLookup, TextureBindings)
{
    BindBuiltinTexture("white", 100, kTexDim2D);
    Lumaq::SerializedTextureProperty declaration;
    declaration.m_DefaultName = "white";
    const FastTexturePropertyName mainTex("_MainTex"), cube("_Cube");
    // Only the declared default name is given here, with no texture assigned. The lookup must
    // follow "white" to the device's binding with id 100, although the global sheet has a real
    // texture, id 5, under the same name.
    m_Local.AddTextureFromInfo(mainTex, &declaration);
    m_Global.SetTextureWithExplicitSize(mainTex, TextureID(5), 4, 4, 0.25f, 0.25f);

    // The local default texture is served before the global sheet.
    PropertyLocation loc = props::GetTexEnv(&m_Local, &m_Global, mainTex.name, kTexDim2D, false);
    EXPECT_EQ(loc.sourceKind, kPropertySourceBuiltin);
    EXPECT_EQ(static_cast<const Lumaq::TexEnv*>(loc.data)->textureID.m_ID, 100u);

    m_Local.SetTextureWithNoAuxiliaryProperties(cube.name, TextureID(6), kTexDimCUBE, 0);
    // kTexDimAny accepts the cube texture as it is, so the local entry is returned.
    loc = props::GetTexEnv(&m_Local, &m_Global, cube.name, kTexDimAny, false);
    EXPECT_EQ(loc.sourceKind, kPropertySourceLocal);
    EXPECT_EQ(loc.sourceOffset, m_Local.FindTextureOffset(cube.name));
    m_Global.SetTextureWithExplicitSize(cube, TextureID(7), 4, 4, 0.25f, 0.25f);
    // The local entry is a cube and does not fit a 2D request, so the search goes on to the global
    // sheet instead of stopping at the first entry with that name.
    loc = props::GetTexEnv(&m_Local, &m_Global, cube.name, kTexDim2D, false);
    EXPECT_EQ(loc.sourceKind, kPropertySourceGlobal);
    EXPECT_EQ(static_cast<const Lumaq::TexEnv*>(loc.data)->textureID.m_ID, 7u);
    // Neither sheet has a 3D texture of this name. The fallback binding has id 0 but carries the
    // requested dimension, so a caller still learns which kind of empty texture to bind.
    loc = props::GetTexEnv(&m_Local, &m_Global, cube.name, kTexDim3D, false);
    EXPECT_EQ(loc.sourceKind, kPropertySourceMissing);
    EXPECT_EQ(static_cast<const Lumaq::TexEnv*>(loc.data)->textureID.m_ID, 0u);
    EXPECT_EQ(static_cast<const Lumaq::TexEnv*>(loc.data)->dimension, kTexDim3D);

    loc = props::GetTexEnv(&m_Local, &m_Global, FastPropertyName("white"), kTexDim2D, false);
    EXPECT_EQ(loc.sourceKind, kPropertySourceBuiltin);
    EXPECT_EQ(loc.sourceOffset, 0);
}

// A built-in name whose device binding does not qualify is still looked up
// in the local, then the global sheet.
TEST_F(ShaderPropertyLookup, ABuiltinTextureThatDoesNotQualifyIsSearchedInTheSheets)
{
    BindBuiltinTexture("white", 100, kTexDim2D);
    const FastPropertyName white("white");
    // The device's "white" is 2D, so a 3D request passes over it and reaches this global entry.
    // The later local entry, id 9, then takes precedence over id 8.
    m_Global.SetTextureWithNoAuxiliaryProperties(white, TextureID(8), kTexDim3D, 0);
    PropertyLocation loc = props::GetTexEnv(&m_Local, &m_Global, white, kTexDim3D, false);
    EXPECT_EQ(loc.sourceKind, kPropertySourceGlobal);
    EXPECT_EQ(static_cast<const Lumaq::TexEnv*>(loc.data)->textureID.m_ID, 8u);
    m_Local.SetTextureWithNoAuxiliaryProperties(white, TextureID(9), kTexDim3D, 0);
    loc = props::GetTexEnv(&m_Local, &m_Global, white, kTexDim3D, false);
    EXPECT_EQ(loc.sourceKind, kPropertySourceLocal);
    EXPECT_EQ(static_cast<const Lumaq::TexEnv*>(loc.data)->textureID.m_ID, 9u);
    // The device's binding that qualifies comes first.
    loc = props::GetTexEnv(&m_Local, &m_Global, white, kTexDim2D, false);
    EXPECT_EQ(loc.sourceKind, kPropertySourceBuiltin);
    // No candidate is a cube: the device has a 2D texture and both sheets hold 3D ones.
    loc = props::GetTexEnv(&m_Local, &m_Global, white, kTexDimCUBE, false);
    EXPECT_EQ(loc.sourceKind, kPropertySourceMissing);
}

TEST_F(ShaderPropertyLookup, ComputeBufferZeroFallsThrough)
{
    const FastPropertyName buffer("_Buffer");
    // A stored buffer id of 0 counts as no buffer. The local entry exists but does not hide the
    // global id 4, and once both are 0 the result is missing.
    m_Local.SetComputeBuffer(buffer, ComputeBufferID(0));
    m_Global.SetComputeBuffer(buffer, ComputeBufferID(4));
    PropertyLocation loc = props::GetComputeBuffer(&m_Local, &m_Global, buffer);
    EXPECT_EQ(loc.sourceKind, kPropertySourceGlobal);
    EXPECT_EQ(static_cast<const ComputeBufferID*>(loc.data)->m_ID, 4u);
    m_Global.SetComputeBuffer(buffer, ComputeBufferID(0));
    EXPECT_EQ(props::GetComputeBuffer(&m_Local, &m_Global, buffer).sourceKind, kPropertySourceMissing);
    EXPECT_EQ(props::GetComputeBuffer(&m_Local, &m_Global, FastPropertyName()).sourceKind, kPropertySourceUnset);
    // "_Time" is a built-in vector name, and a compute buffer lookup does not turn it into a
    // built-in result.
    EXPECT_EQ(props::GetComputeBuffer(&m_Local, &m_Global, FastPropertyName("_Time")).sourceKind, kPropertySourceMissing);
}

TEST_F(ShaderPropertyLookup, PrepareDataBindsTheDefaultOnAMultisampleMismatch)
{
    LogCapture log;
    Lumaq::TexEnv binding;
    binding.textureID = TextureID(11);
    binding.dimension = kTexDim2D;
    GfxTextureParam out = {};
    // The first two arguments become the texture unit and the sampler unit, and the third tells
    // whether the sampler is multisampled. The four calls cover both sampler kinds against both
    // texture kinds: a match keeps id 11, and a mismatch logs a message and gives id 0.
    binding.PrepareData(2, 3, false, &out);
    EXPECT_EQ(out.textureID.m_ID, 11u);
    EXPECT_EQ(out.textureUnit, 2);
    EXPECT_EQ(out.samplerUnit, 3);
    EXPECT_EQ(out.multisampled, 0);
    binding.PrepareData(2, 3, true, &out);
    EXPECT_EQ(out.textureID.m_ID, 0u);
    // The output flag follows the texture, not the sampler: it stays 0 here although the sampler
    // is multisampled, and is 1 below for a plain sampler.
    EXPECT_EQ(out.multisampled, 0);
    EXPECT_TRUE(log.Contains("A non-multisampled texture being bound to a multisampled sampler."));
    binding.multisampled = 1;
    binding.PrepareData(2, 3, false, &out);
    EXPECT_EQ(out.textureID.m_ID, 0u);
    EXPECT_EQ(out.multisampled, 1);
    EXPECT_TRUE(log.Contains("A multisampled texture being bound to a non-multisampled sampler."));
    binding.PrepareData(2, 3, true, &out);
    EXPECT_EQ(out.textureID.m_ID, 11u);
    EXPECT_EQ(out.multisampled, 1);
}

// The time built-ins from the player's own time manager.
class TimeBuiltins : public ShaderPropertyLookup
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the built-in store that these tests read belongs to
        // the device it creates.
        ShaderPropertyLookup::SetUp();
        EnsurePlayerObjectClasses();
        m_Time = NewPlayerTestObject<TimeManager>();
        m_Time->Reset();
        SetManagerPtrInContext(kTimeManager, m_Time);
    }
    void TearDown() override
    {
        // The manager is unregistered before it is destroyed, so the context never holds a pointer
        // to a dead object. The device goes last.
        SetManagerPtrInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        ShaderPropertyLookup::TearDown();
    }
    TimeManager* m_Time = nullptr;
};

TEST_F(TimeBuiltins, DeltasAreClampedAndTimesFollowTheClock)
{
    m_Time->activeClock.curTime = 10.0;
    m_Time->activeClock.deltaTime = 0.001f;
    m_Time->activeClock.smoothDeltaTime = 0.5f;
    // Cleared first, so that the flag found set afterwards must come from the update.
    Builtins().isDirty = false;
    // With a negative argument the time comes from the manager's clock, here 10. The call with 2.0
    // further down uses the given time instead.
    Lumaq::UpdateGlobalShaderProperties(-1.0f);
    EXPECT_TRUE(Builtins().isDirty);
    // The delta 0.001 is raised to 0.005 and the smoothed delta 0.5 is lowered to 0.2. Each is
    // followed by its reciprocal: 1 / 0.005 = 200 and 1 / 0.2 = 5.
    EXPECT_EQ(Builtins().vectors[78], Vector4f(0.005f, 200.0f, 0.2f, 5.0f));
    // The components are t / 20, t, 2t and 3t, so t = 10 gives 0.5, 10, 20 and 30.
    EXPECT_EQ(Builtins().vectors[74], Vector4f(0.5f, 10.0f, 20.0f, 30.0f));
    const float pi = 3.1415927f;
    EXPECT_EQ(Builtins().vectors[77].x, std::fmod(10.0f, pi));
    // Three whole periods of pi fit into 10, which leaves about 0.575. The exact comparison above
    // needs the same single-precision pi that the update uses.
    EXPECT_NEAR(Builtins().vectors[77].x, 10.0f - 3.0f * pi, 1e-6f);
    // Slot 75 ends with the sine of the full time, while slot 76 starts with the cosine of an
    // eighth of it.
    EXPECT_EQ(Builtins().vectors[75].w, std::sin(10.0f));
    EXPECT_EQ(Builtins().vectors[76].x, std::cos(10.0f / 8.0f));

    Lumaq::UpdateGlobalShaderProperties(2.0f);
    EXPECT_EQ(Builtins().vectors[74], Vector4f(0.1f, 2.0f, 4.0f, 6.0f));
}
} // namespace
