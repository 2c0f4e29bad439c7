// The built-in textures over the recording device: their table, their
// contents against numpy renderings of the formulas, and the device's
// default-texture bindings.
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Runtime/Graphics/ImageTestSupport.h"
#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace texturetests;

namespace
{
// Fixture that gives each test a known random state and leaves neither built-in objects nor a
// changed state behind. Objects are looked up through the object model by name, independently of
// the pointers builtintex keeps.
class BuiltinTexturesTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        // Saved before the fixed state replaces it, so TearDown can put back what was there.
        m_SavedRandom = builtintex::GetRotationRandomState();
        // The rotation texture is drawn from this state, so its contents repeat from run to run.
        // ComputedContentsEqualNumpyRenderings passes the same four numbers to the reference
        // script; change both together.
        builtintex::SetRotationRandomState({0, 1, 0x6C078966u, 0x714ACB3Fu});
    }
    void TearDown() override
    {
        // Makes builtintex drop its pointers before the objects go. Cleanup doesn't destroy the
        // textures themselves, so the loop below has to, or they would be found by name in the
        // next test.
        builtintex::CleanupBuiltinTextures();
        // Generated() returns a separate list, so destroying objects doesn't disturb the search it
        // came from.
        for (Object* object : Generated())
            DestroySingleObject(object);
        builtintex::SetRotationRandomState(m_SavedRandom);
        TextureDeviceTest::TearDown();
    }
    // Every built-in texture object now in memory.
    static std::vector<Object*> Generated()
    {
        dynamic_array<Object*> all(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Texture>(), all);
        std::vector<Object*> builtins;
        // rfind with position 0 can match only at the start of the name, which makes this a prefix
        // test.
        for (Object* object : all)
            if (std::string(object->GetName()).rfind("Vorla", 0) == 0)
                builtins.push_back(object);
        return builtins;
    }
    // Returns the first object with that name, or null. The cast is unchecked, so use it for
    // two-dimensional textures and FindAny for the rest. After a second generation two objects
    // share each name, and a lookup by name can't tell them apart.
    static Texture2D* Find(const char* name)
    {
        for (Object* object : Generated())
            if (std::string(object->GetName()) == name)
                return static_cast<Texture2D*>(object);
        return nullptr;
    }
    static Texture* FindAny(const char* name)
    {
        for (Object* object : Generated())
            if (std::string(object->GetName()) == name)
                return static_cast<Texture*>(object);
        return nullptr;
    }
    // Copies the bytes of the largest mip level only: the size comes from width, height and
    // format, so smaller levels behind it are left out. A 1024 by 1 texture in the 16-bit format
    // gives 2048 bytes.
    static std::vector<uint8_t> Level0(const Texture2D& texture)
    {
        const SharedTextureData* data = texture.GetTextureData();
        const size_t size = size_t(CalculateImageSize(texture.GetDataWidth(), texture.GetDataHeight(), data->GetFormat()));
        return std::vector<uint8_t>(data->GetData(), data->GetData() + size);
    }
    // Looks up the index of a built-in shader property and returns the device's own entry for it.
    // The result is a reference into live device values, not a snapshot, so it shows later
    // rebinding too.
    const Lumaq::TexEnv& Binding(const char* name)
    {
        int index = -1;
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
        // void.
        EXPECT_TRUE(IsTexEnvBuiltinParam(name, &index)) << name;
        const Lumaq::TexEnv* binding =
            reinterpret_cast<const Lumaq::TexEnv*>(&GetGfxDevice().GetBuiltinParamValues().texEnvs[index]);
        return *binding;
    }

    builtintex::RotationRandom m_SavedRandom;
};

// Renders the expected bytes with the Python script, run as if from the command line. The
// arguments are split at white space, so "rotation 0 1 2 3" reaches the script as five separate
// arguments after the program name. They are pasted into a quoted Python string and so must not
// contain a quote or a backslash.
std::vector<uint8_t> Reference(const std::string& arguments)
{
    const std::string script = VORLA_SOURCE_DIR "/Tests/Runtime/Graphics/Textures/builtin_textures_reference.py";
    return imagetests::RunPython("import runpy, sys\nsys.argv = ['ref'] + '" + arguments + "'.split()\nrunpy.run_path('" +
                                     script + "', run_name='__main__')\n",
                                 {});
}
} // namespace

TEST_F(BuiltinTexturesTest, TheTableOfTwoDimensionalTextures)
{
    // Set before generating, since the format of the attenuation and roughness curves is chosen
    // from this capability at that moment.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatAlphaLum16] = true;
    builtintex::GenerateBuiltinTextures();
    struct Case
    {
        const char* name;
        int width, height;
        TextureFormat format;
        TextureColorSpace colorSpace;
        int mipCount;
        TextureWrapMode wrap;
        // Compared as a plain integer. The values 125 and 61 differ in a single bit, 64, which the
        // dither mask lacks.
        int hideFlags;
    };
    // Red is the one entry with a mip chain: 4 by 4 texels halve to 2 by 2 and 1 by 1, hence 3
    // levels. The lookup curves and the halo clamp, while the plain colours, the rotations and the
    // dither mask repeat.
    const Case cases[] = {
        {"VorlaNormalMap", 4, 4, kTexFormatRGBA32, kTexColorSpaceLinear, 1, kTexWrapRepeat, 125},
        {"VorlaWhite", 4, 4, kTexFormatRGBA32, kTexColorSpaceSRGB, 1, kTexWrapRepeat, 125},
        {"VorlaBlack", 4, 4, kTexFormatRGBA32, kTexColorSpaceSRGB, 1, kTexWrapRepeat, 125},
        {"VorlaRandomRotation", 16, 16, kTexFormatRGBA32, kTexColorSpaceLinear, 1, kTexWrapRepeat, 125},
        {"VorlaRed", 4, 4, kTexFormatRGBA32, kTexColorSpaceSRGB, 3, kTexWrapRepeat, 125},
        {"VorlaGrey", 4, 4, kTexFormatRGBA32, kTexColorSpaceSRGB, 1, kTexWrapRepeat, 125},
        {"VorlaGrayscaleRamp", 256, 2, kTexFormatRGBA32, kTexColorSpaceLinear, 1, kTexWrapClamp, 125},
        {"VorlaHalo", 64, 64, kTexFormatAlpha8, kTexColorSpaceLinear, 1, kTexWrapClamp, 125},
        {"VorlaAttenuation", 1024, 1, kTexFormatAlphaLum16, kTexColorSpaceLinear, 1, kTexWrapClamp, 125},
        {"VorlaDefault2D", 16, 16, kTexFormatRGBA32, kTexColorSpaceSRGB, 1, kTexWrapRepeat, 125},
        {"VorlaDitherMask2D", 4, 64, kTexFormatAlpha8, kTexColorSpaceLinear, 1, kTexWrapRepeat, 61},
        {"VorlaNHxRoughness", 256, 64, kTexFormatAlphaLum16, kTexColorSpaceLinear, 1, kTexWrapClamp, 125},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = Find(c.name);
        // Fatal, because the checks that follow dereference the texture.
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->GetDataWidth(), c.width) << c.name;
        EXPECT_EQ(texture->GetDataHeight(), c.height) << c.name;
        EXPECT_EQ(texture->GetDataFormat(), c.format) << c.name;
        EXPECT_EQ(texture->GetStoredColorSpace(), c.colorSpace) << c.name;
        EXPECT_EQ(texture->GetMipmapCount(), c.mipCount) << c.name;
        EXPECT_EQ(texture->GetSettings().m_WrapU, c.wrap) << c.name;
        EXPECT_EQ(texture->GetSettings().m_WrapW, c.wrap) << c.name;
        EXPECT_EQ(texture->GetSettings().m_Aniso, 0) << c.name;
        EXPECT_EQ(int(texture->GetHideFlags()), c.hideFlags) << c.name;
        EXPECT_TRUE(texture->IsUploaded()) << c.name;
    }
    EXPECT_EQ(Find("VorlaDitherMask2D")->GetSettings().m_FilterMode, 0);

    // Plain colours: black and red transparent, red with its mip chain.
    struct Colour
    {
        const char* name;
        uint8_t rgba[4];
    };
    const Colour colours[] = {
        {"VorlaNormalMap", {127, 127, 255, 255}}, {"VorlaWhite", {255, 255, 255, 255}}, {"VorlaBlack", {0, 0, 0, 0}},
        {"VorlaRed", {255, 0, 0, 0}},             {"VorlaGrey", {127, 127, 127, 127}},  {"VorlaDefault2D", {128, 128, 128, 128}},
    };
    for (const Colour& c : colours)
    {
        Texture2D* texture = Find(c.name);
        const SharedTextureData* data = texture->GetTextureData();
        // Covers the whole mip chain, so the smaller levels of red are checked as well: 16 + 4 + 1
        // texels of 4 bytes make 84 bytes. The textures with one level of 4 by 4 have 64.
        const size_t total = size_t(CalculateImageSizeWithMipCount(texture->GetDataWidth(), texture->GetDataHeight(),
                                                                   kTexFormatRGBA32, texture->GetMipmapCount()));
        // Steps one RGBA texel at a time; the failure message gives the byte offset of the texel,
        // not its index.
        for (size_t i = 0; i < total; i += 4)
            ASSERT_EQ(std::memcmp(data->GetData() + i, c.rgba, 4), 0) << c.name << " byte " << i;
    }
    const std::vector<uint8_t> ramp = Level0(*Find("VorlaGrayscaleRamp"));
    // The value depends on the column alone and is the same in all four channels and both rows.
    // Column 3 of row 1 starts at byte (256 + 3) * 4 = 1036 and holds 3 four times.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x)
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_EQ(ramp[(y * 256 + x) * 4 + ch], x);
}

// Compares whole byte vectors, so a wrong size fails as well as a wrong value. The 16-bit format
// is forced on because the references for the two curves are chosen by bit depth.
TEST_F(BuiltinTexturesTest, ComputedContentsEqualNumpyRenderings)
{
    GetGraphicsCaps().supportsTextureFormat[kTexFormatAlphaLum16] = true;
    builtintex::GenerateBuiltinTextures();
    EXPECT_EQ(Level0(*Find("VorlaHalo")), Reference("halo"));
    const std::vector<uint8_t> attenuation = Level0(*Find("VorlaAttenuation"));
    EXPECT_EQ(attenuation, Reference("attenuation16"));
    // Bytes 2046 and 2047 are the last of the 1024 two-byte texels. The texture clamps, so
    // coordinates past the end read this texel, and it has to be exactly zero for the light to end
    // there. Checking it apart from the reference keeps the rule even if the formula in the script
    // changes.
    EXPECT_EQ(attenuation[2046], 0);
    EXPECT_EQ(attenuation[2047], 0);
    EXPECT_EQ(Level0(*Find("VorlaNHxRoughness")), Reference("specular16"));
    EXPECT_EQ(Level0(*Find("VorlaDitherMask2D")), Reference("dither"));
    // The state set in SetUp, written out as script arguments. The match also requires that
    // nothing else draws from the generator before this texture does.
    EXPECT_EQ(Level0(*Find("VorlaRandomRotation")), Reference("rotation 0 1 0x6C078966 0x714ACB3F"));
}

// The fallback has its own references, rendered for 8 bits, so the bytes are compared with a
// separate rendering and not with a shortened copy of the 16-bit curve.
TEST_F(BuiltinTexturesTest, WithoutR16TheCurvesAreEightBit)
{
    GetGraphicsCaps().supportsTextureFormat[kTexFormatAlphaLum16] = false;
    builtintex::GenerateBuiltinTextures();
    EXPECT_EQ(Find("VorlaAttenuation")->GetDataFormat(), kTexFormatAlpha8);
    EXPECT_EQ(Find("VorlaNHxRoughness")->GetDataFormat(), kTexFormatAlpha8);
    EXPECT_EQ(Level0(*Find("VorlaAttenuation")), Reference("attenuation8"));
    EXPECT_EQ(Level0(*Find("VorlaNHxRoughness")), Reference("specular8"));
}

TEST_F(BuiltinTexturesTest, DeviceBindingsByName)
{
    // Turned off before generating, so that the checks after the loop see a device for which no
    // volume texture was made.
    GetGraphicsCaps().has3DTextures = false;
    builtintex::GenerateBuiltinTextures();
    struct Case
    {
        const char* property;
        const char* texture;
    };
    // Several properties share one texture: both spellings of grey, and black for the lightmap
    // inputs. The shadow mask is the exception among these and gets white.
    const Case cases[] = {
        {"white", "VorlaWhite"},
        {"black", "VorlaBlack"},
        {"red", "VorlaRed"},
        {"gray", "VorlaGrey"},
        {"grey", "VorlaGrey"},
        {"grayscaleRamp", "VorlaGrayscaleRamp"},
        {"greyscaleRamp", "VorlaGrayscaleRamp"},
        {"bump", "VorlaNormalMap"},
        {"lightmap", "VorlaBlack"},
        {"vorla_Lightmap", "VorlaBlack"},
        {"vorla_LightmapInd", "VorlaBlack"},
        {"vorla_ShadowMask", "VorlaWhite"},
        {"vorla_DynamicLightmap", "VorlaBlack"},
        {"vorla_DynamicDirectionality", "VorlaBlack"},
        {"vorla_DynamicNormal", "VorlaBlack"},
        {"_DitherMaskLOD2D", "VorlaDitherMask2D"},
        {"vorla_RandomRotation16", "VorlaRandomRotation"},
        {"vorla_NHxRoughness", "VorlaNHxRoughness"},
    };
    for (const Case& c : cases)
    {
        const Lumaq::TexEnv& binding = Binding(c.property);
        EXPECT_EQ(binding.textureID.m_ID, Find(c.texture)->GetTextureID().m_ID) << c.property;
        // Two zero IDs would pass the comparison above, so this proves that something is really
        // bound.
        EXPECT_NE(binding.textureID.m_ID, 0u) << c.property;
        EXPECT_EQ(binding.dimension, kTexDim2D) << c.property;
    }
    // Without volume textures there is no 3D mask nor 3D default.
    EXPECT_EQ(Binding("_DitherMaskLOD").textureID.m_ID, 0u);
    // The ordinary lookup reports no 3D default as a zero ID; it doesn't fall back to the 2D
    // texture.
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDim3D).m_ID, 0u);

    const TextureID default2D = Find("VorlaDefault2D")->GetTextureID();
    // A request for any dimension gets the 2D default, while a request for none gets a zero ID.
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDimAny), default2D);
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDim2D), default2D);
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDimNone).m_ID, 0u);
    EXPECT_EQ(builtintex::GetDefaultTexEnv(kTexDim2D, false)->textureID, default2D);
    EXPECT_EQ(builtintex::GetDefaultTexEnv(kTexDim2D, false)->multisampled, 0);
    EXPECT_EQ(builtintex::GetDefaultTexEnv(kTexDim3D, true)->multisampled, 1);
    // With the multisampled flag set, even a 3D request yields the 2D default, although the plain
    // 3D default is zero here.
    EXPECT_EQ(builtintex::GetDefaultTexEnv(kTexDim3D, true)->textureID, default2D);
    EXPECT_EQ(builtintex::GetBlackTextureID(), Find("VorlaBlack")->GetTextureID());
    EXPECT_EQ(builtintex::GetHaloTexture(), Find("VorlaHalo"));
    EXPECT_EQ(builtintex::GetAttenuationTexture(), Find("VorlaAttenuation"));
}

// Follows one life cycle: generate, generate again without effect, clean up, generate anew. The
// second set must continue the random sequence where the first one stopped, not restart it.
TEST_F(BuiltinTexturesTest, GeneratedOnceUntilCleanedUpThenAnewWithTheGeneratorGoingOn)
{
    builtintex::GenerateBuiltinTextures();
    const size_t count = Generated().size();
    Texture2D* white = builtintex::GetWhiteTexture();
    builtintex::GenerateBuiltinTextures();
    // An equal count and an unchanged white pointer together show that the repeated call neither
    // added objects nor replaced them.
    EXPECT_EQ(Generated().size(), count);
    EXPECT_EQ(builtintex::GetWhiteTexture(), white);
    // Taken after the first set has drawn its numbers and before cleanup, this is the state from
    // which the next rotation texture has to start.
    const builtintex::RotationRandom after = builtintex::GetRotationRandomState();

    builtintex::CleanupBuiltinTextures();
    EXPECT_EQ(builtintex::GetWhiteTexture(), nullptr);
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDimAny).m_ID, 0u);
    // The entry itself can still be read after cleanup; only its texture ID has become zero.
    EXPECT_EQ(builtintex::GetDefaultTexEnv(kTexDim2D, false)->textureID.m_ID, 0u);
    EXPECT_EQ(Generated().size(), count) << "the objects stay with the object model";

    builtintex::GenerateBuiltinTextures();
    // The old white texture is still alive, so its address can't have been reused and a different
    // pointer proves a new object.
    EXPECT_NE(builtintex::GetWhiteTexture(), white);
    // The longest text is 9 characters, four numbers of 10 digits and 3 spaces, 52 in all, which
    // fits with its terminator. The numbers are decimal here and partly hexadecimal in the other
    // rotation test, so the script has to accept both.
    char state[64];
    std::snprintf(state, sizeof(state), "rotation %u %u %u %u", after.x, after.y, after.z, after.w);
    // Goes through the device binding because two textures named VorlaRandomRotation exist by now.
    // This also shows that the property was bound to the new one.
    const Texture2D* rotation =
        static_cast<const Texture2D*>(Texture::FindTextureByID(Binding("vorla_RandomRotation16").textureID));
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(Level0(*rotation), Reference(state));
}

TEST_F(BuiltinTexturesTest, CubesVolumesAndArraysFollowTheCapabilities)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has3DTextures = true;
    // Adds the two array requirements and keeps whatever other shader capability bits the device
    // has.
    caps.shaderCaps |= kShaderRequire2DArray | kShaderRequireCubeArray;
    caps.maxTextureArraySlices = 64;
    builtintex::GenerateBuiltinTextures();
    struct Case
    {
        const char* name;
        TextureDimension dimension;
        // Every byte of the texture has this value, alpha included. Zero also marks the black
        // cube, which is not a default texture.
        uint8_t value;
    };
    const Case cases[] = {
        {"VorlaBlackCube", kTexDimCUBE, 0},
        {"VorlaDefaultCube", kTexDimCUBE, 128},
        {"VorlaDefault3D", kTexDim3D, 128},
        {"VorlaDefault2DArray", kTexDim2DArray, 128},
        {"VorlaDefaultCubeArray", kTexDimCubeArray, 128},
    };
    for (const Case& c : cases)
    {
        Texture* texture = FindAny(c.name);
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->GetDimension(), c.dimension) << c.name;
        EXPECT_EQ(int(texture->GetHideFlags()), 61) << c.name;
        EXPECT_EQ(texture->GetStoredColorSpace(), kTexColorSpaceSRGB) << c.name;
        EXPECT_EQ(texture->GetDataWidth(), 1) << c.name;
        std::vector<uint8_t> bytes;
        if (c.dimension == kTexDimCUBE)
        {
            // The cube keeps its pixels in SharedTextureData like a 2D texture, so it is read
            // through that interface. Six faces of one 4-byte texel make the 24 bytes; the cube
            // array below has the same count, and the volume and 2D array have a single texel of
            // 4.
            const SharedTextureData* data = static_cast<Texture2D*>(texture)->GetTextureData();
            bytes.assign(data->GetData(), data->GetData() + 24);
            EXPECT_EQ(texture->GetSettings().m_WrapU, kTexWrapClamp) << c.name;
        }
        else if (c.dimension == kTexDim3D)
            bytes.assign(static_cast<Texture3D*>(texture)->GetData(), static_cast<Texture3D*>(texture)->GetData() + 4);
        else if (c.dimension == kTexDim2DArray)
            bytes.assign(static_cast<Texture2DArray*>(texture)->GetData(),
                         static_cast<Texture2DArray*>(texture)->GetData() + 4);
        else
            bytes.assign(static_cast<CubemapArray*>(texture)->GetData(),
                         static_cast<CubemapArray*>(texture)->GetData() + 24);
        // The expected vector takes its length from the bytes read, so this line checks the values
        // and not the size.
        EXPECT_EQ(bytes, std::vector<uint8_t>(bytes.size(), c.value)) << c.name;
        // The black cube is left out because the default for the cube dimension is
        // VorlaDefaultCube, filled with 128. The black one is reached through its own getters,
        // checked after the loop.
        if (c.value != 0)
        {
            EXPECT_EQ(builtintex::GetDefaultTexture(c.dimension), texture->GetTextureID()) << c.name;
        }
    }
    EXPECT_EQ(builtintex::GetBlackCube(), FindAny("VorlaBlackCube"));
    EXPECT_EQ(builtintex::GetBlackCubeTextureID(), FindAny("VorlaBlackCube")->GetTextureID());
    for (const char* property : {"blackCube", "vorla_SpecCube0"})
    {
        EXPECT_EQ(Binding(property).textureID, FindAny("VorlaBlackCube")->GetTextureID()) << property;
        EXPECT_EQ(Binding(property).dimension, kTexDimCUBE) << property;
    }
    Texture3D* mask = static_cast<Texture3D*>(FindAny("VorlaDitherMask3D"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetDepth(), 16);
    EXPECT_EQ(mask->GetFormat(), kTexFormatAlpha8);
    // One reference serves both dither masks: 16 slices of 16 bytes make 256, as do the 4 by 64
    // texels of the 2D mask, and the bytes follow in the same order.
    EXPECT_EQ(std::vector<uint8_t>(mask->GetData(), mask->GetData() + 256), Reference("dither"));
    // The counterpart to DeviceBindingsByName, where the same property has a zero ID because
    // volume textures are off.
    EXPECT_EQ(Binding("_DitherMaskLOD").textureID, mask->GetTextureID());
    EXPECT_EQ(Binding("_DitherMaskLOD").dimension, kTexDim3D);
}
