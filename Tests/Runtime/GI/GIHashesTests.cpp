// The GI change hashes and environment cube against a SpookyHash V2 port
// written in Python from the published algorithm, with the hashes' field
// lists built on it; and the light selection.
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/ExtractLights.h"
#include "Runtime/GI/GIEnvironment.h"
#include "Runtime/GI/GIHashes.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/SpookyV2.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Nine significant digits are enough for a finite float to survive the trip through text, so the
// port can read back the very value hashed here: 0.1f is written as 0.100000001. Fewer digits
// could change the low bits and with them the hash.
std::string F(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", double(v));
    return text;
}

std::string Words(const ColorRGBAf& c)
{
    return F(c.r) + " " + F(c.g) + " " + F(c.b) + " " + F(c.a);
}

// Results are compared as strings with the lines Python prints, so the format is part of the
// check: two 64-bit halves, H1 first, zero-padded to 16 lower-case hex digits, with one space
// between.
std::string Text(const Hash128& h)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%016" PRIx64 " %016" PRIx64, h.hashData.u64[0], h.hashData.u64[1]);
    return text;
}

// Each command's result from the Python port, as "H1 H2".
std::vector<std::string> Reference(const std::vector<std::string>& commands)
{
    // Static, so the folder is made on the first call and reused by later ones, whose command file
    // replaces the one before.
    static const std::string folder = MakeTestFolder("gi-hashes");
    {
        // The inner scope closes the stream, which flushes the file before the command below reads
        // it as standard input.
        std::ofstream out(folder + "/commands");
        for (const std::string& command : commands)
            out << command << "\n";
    }
    // Starts as a failure, so a status that is never filled in cannot pass for success.
    int status = -1;
    std::istringstream lines(RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " VORLA_SOURCE_DIR "/Tests/Runtime/GI/gi_hash_reference.py < " +
                                            folder + "/commands",
                                        &status));
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and does
    // not compile in a function that returns one.
    EXPECT_EQ(0, status);
    std::vector<std::string> results;
    for (std::string line; std::getline(lines, line);)
        results.push_back(line);
    EXPECT_EQ(commands.size(), results.size());
    // Callers index the results by command number. After a short or failed run the missing entries
    // become empty strings, which fail the comparison instead of being read past the end.
    results.resize(commands.size());
    return results;
}

// Two digits per byte, so {0x0a, 0xff} gives "0aff"; the third char in the buffer is the
// terminator. Empty input gives "-", since an empty word would vanish from a space-separated
// command and shift the words after it.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char digits[3];
    for (uint8_t b : bytes)
    {
        std::snprintf(digits, sizeof(digits), "%02x", b);
        text += digits;
    }
    return text.empty() ? "-" : text;
}

// The properties in the Python port's words: FLAGS KEYWORDSHEX COLORSPACE BOOST COUNT entries...
std::string PropsWords(Material& material)
{
    const VorlaPropertySheet& sheet = material.GetSavedProperties();
    // The right side is a C string, so the reference binds to a temporary std::string, which lives
    // until the end of the function. The begin and end iterators used below depend on that.
    const std::string& keywords = material.GetShaderKeywords().c_str();
    std::ostringstream words;
    // The boost word is fixed at 1. The count covers all three maps and has to come before the
    // entries, because entries differ in length: after its tag and name a texture has nine words,
    // a float one and a colour four.
    words << material.GetLightmapFlags() << " " << Hex(std::vector<uint8_t>(keywords.begin(), keywords.end())) << " "
          << GetActiveColorSpace() << " " << F(1.0f) << " " << sheet.m_TexEnvs.size() + sheet.m_Floats.size() + sheet.m_Colors.size();
    for (const auto& [name, env] : sheet.m_TexEnvs)
    {
        words << " tex " << name.GetName() << " " << F(env.m_Scale.x) << " " << F(env.m_Scale.y) << " " << F(env.m_Offset.x) << " "
              << F(env.m_Offset.y);
        // A texture that does not resolve still writes a zero flag and four zeros, so the entry
        // keeps its width. For one that does, just the wrap and filter settings are sent, no
        // pixels or identity, which is why the pixel change in the properties test must leave the
        // hash alone.
        if (const Texture* texture = env.m_Texture.Resolve())
        {
            const TextureSettings& s = texture->GetSettings();
            words << " 1 " << s.m_WrapU << " " << s.m_WrapV << " " << s.m_WrapW << " " << s.m_FilterMode;
        }
        else
            words << " 0 0 0 0 0";
    }
    for (const auto& [name, value] : sheet.m_Floats)
        words << " float " << name.GetName() << " " << F(value);
    for (const auto& [name, value] : sheet.m_Colors)
        words << " color " << name.GetName() << " " << Words(value);
    return words.str();
}

// Sets up the global state the GI functions read: render, player and graphics settings registered
// as context managers, plus the light manager and one shader for materials. Objects made through
// NewLight and NewMaterial belong to the fixture and are destroyed in TearDown; anything a test
// creates otherwise has to be put in m_Objects or m_GameObjects by hand.
class GIHashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphicstests::EnsureGraphicsObjectClasses();
        LightManager::InitializeClass();
        m_Settings = NewPlayerTestObject<RenderSettings>();
        m_Settings->Reset();
        SetManagerPtrInContext(kRenderSettings, m_Settings);
        m_Player = NewPlayerTestObject<PlayerSettings>();
        // The tests start in colour space 1; the properties test switches to 0 to show that the
        // hash follows it.
        m_Player->m_ActiveColorSpace = 1;
        SetManagerPtrInContext(kPlayerSettings, m_Player);
        m_Graphics = NewPlayerTestObject<GraphicsSettings>();
        SetManagerPtrInContext(kGraphicsSettings, m_Graphics);
        m_Shader = graphicstests::NewBuiltShader("gi hashes", 1);
    }
    void TearDown() override
    {
        // Components go before their game object. The loop takes index 0 until none is left:
        // deactivate, drop from the container, then destroy, so the container never holds a
        // pointer to a destroyed component. The erased element must be the one fetched, or the
        // loop would lose one component and destroy another twice.
        for (GameObject* go : m_GameObjects)
        {
            while (go->GetComponentCount() > 0)
            {
                Vorla::Component* component = go->GetComponentPtrAtIndex(0);
                component->Deactivate(kDeactivateToDestroyComponent);
                go->GetComponentContainerInternal().erase(go->GetComponentContainerInternal().begin());
                DestroySingleObject(component);
            }
            DestroySingleObject(go);
        }
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        // The shader outlives the materials in m_Objects, which were created from it.
        DestroySingleObject(m_Shader);
        // The context lets go of the managers before they are destroyed, so it is not left
        // pointing at freed objects. The light manager is cleaned up last, when the lights are
        // already gone.
        SetManagerPtrInContext(kGraphicsSettings, nullptr);
        SetManagerPtrInContext(kPlayerSettings, nullptr);
        SetManagerPtrInContext(kRenderSettings, nullptr);
        DestroySingleObject(m_Graphics);
        DestroySingleObject(m_Player);
        DestroySingleObject(m_Settings);
        LightManager::CleanupClass();
    }

    // Placement, type and component are in place before the game object is activated. Angles are
    // given in degrees and turned into radians for EulerToQuaternion, so 90 becomes about 1.5708.
    // Only the game object is recorded: TearDown destroys the light as its component, and adding
    // the light to m_Objects as well would destroy it twice.
    Light* NewLight(LightType type, const Vector3f& position, const Vector3f& eulerDegrees = Vector3f(0, 0, 0))
    {
        GameObject* go = NewPlayerTestGameObject("light");
        Transform* transform = go->QueryComponent<Transform>();
        transform->SetPosition(position);
        transform->SetRotation(EulerToQuaternion(eulerDegrees * (3.14159265f / 180.0f), math::kOrderZXY));
        m_GameObjects.push_back(go);
        Light* light = NewPlayerTestObject<Light>();
        light->Reset();
        light->SetType(type);
        go->AddComponentInternal(light);
        go->Activate();
        return light;
    }

    Material* NewMaterial()
    {
        Material* material = Material::CreateMaterial(*m_Shader, 0);
        m_Objects.push_back(material);
        return material;
    }

    // Writes a light as the port's "light" command, from the light's state at the moment of the
    // call. A test that moves a light must therefore build the words for the old placement before
    // the move.
    std::string LightWords(const Light& light)
    {
        // The matrix read below is cached in the shared data and has to be brought up to date
        // after the transform has changed.
        light.EnsureLightDataTransformsUpToDate();
        const SharedLightData& d = light.GetLightData();
        std::ostringstream words;
        words << "light " << int(d.type);
        for (int i = 0; i < 16; ++i)
            words << " " << F(d.worldToLocal.GetPtr()[i]);
        // One slot serves two meanings: an area light sends its width, other types their range.
        // With range 7 and area size 3 by 2, an area light writes 3 and a point light 7; the
        // height is not sent. The last two words come from the graphics settings, not from the
        // light.
        words << " " << F(d.type == kLightArea ? d.areaSize.x : d.range) << " " << F(d.spotAngle) << " " << Words(d.color) << " "
              << F(d.intensity) << " " << F(d.bounceIntensity) << " " << int(d.shadowType) << " " << F(d.colorTemperature) << " "
              << int(m_Graphics->GetLightsUseLinearIntensity()) << " " << int(m_Graphics->GetLightsUseColorTemperature());
        return words.str();
    }

    RenderSettings* m_Settings = nullptr;
    PlayerSettings* m_Player = nullptr;
    GraphicsSettings* m_Graphics = nullptr;
    Shader* m_Shader = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};
} // namespace

// The port is checked first on its own, across the short form's tail cases,
// the 192-byte switch to the long form and whole 96-byte blocks.
TEST(GIHashReference, SpookyPortMatchesOursAtEveryLengthShape)
{
    // A fixed seed gives the same bytes and seeds on each run, so a failing length can be
    // reproduced.
    std::mt19937_64 random(5);
    std::vector<std::string> commands;
    std::vector<Hash128> ours;
    // The lengths sit on and beside the edges: 191, 192 and 193 around the switch of form, 287 and
    // 288 around three whole blocks (3 x 96), and 577 one byte past six. Length 0 also exercises
    // the "-" word.
    for (size_t length : {0, 1, 3, 4, 7, 8, 12, 15, 16, 17, 31, 32, 33, 47, 48, 95, 96, 191, 192, 193, 287, 288, 300, 577})
    {
        std::vector<uint8_t> bytes(length);
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        Hash128 hash(random(), random());
        char seeds[40];
        // The seeds must be printed before hashing, since Hash128 takes them in and writes the
        // result to the same two words. They are read from the object because C++ does not fix
        // which of the two random() arguments is evaluated first.
        std::snprintf(seeds, sizeof(seeds), "%" PRIx64 " %" PRIx64, hash.hashData.u64[0], hash.hashData.u64[1]);
        commands.push_back(std::string("spooky ") + seeds + " " + Hex(bytes));
        SpookyHash::Hash128(bytes.data(), length, &hash.hashData.u64[0], &hash.hashData.u64[1]);
        ours.push_back(hash);
    }
    const std::vector<std::string> expected = Reference(commands);
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(expected[i], Text(ours[i])) << commands[i].substr(0, 60);
}

TEST_F(GIHashTest, EnvironmentHashAndCubeFollowTheAmbientMode)
{
    struct Case
    {
        int mode;
        ColorRGBAf sky, equator, ground;
    };
    const ColorRGBAf black(0, 0, 0, 0.75f);
    const Case cases[] = {
        {2, black, {0.2f, 0.3f, 0.4f, 1}, {0.5f, 0.1f, 0.9f, 1}},
        {3, black, {0.2f, 0.3f, 0.4f, 1}, {0.5f, 0.1f, 0.9f, 1}},
        {3, {0.5f, 0.25f, 0.02f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {4, {1.0f, 0.0f, 0.75f, 0.5f}, {0, 0, 0, 1}, {0, 0, 0, 1}},
        // A sky box mode without a sky box material is the one-colour mode.
        {0, {0.3f, 0.6f, 0.9f, 1}, {0.1f, 0.1f, 0.1f, 1}, {0.7f, 0.7f, 0.7f, 1}},
        {1, {0.5f, 0.25f, 1.0f, 1}, {0.2f, 0.03f, 0.4f, 1}, {0.9f, 0.6f, 0.0f, 1}},
    };
    std::vector<std::string> commands;
    std::vector<Hash128> ours;
    const int n = 3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        m_Settings->SetAmbient(c.mode, c.sky, c.equator, c.ground);
        commands.push_back("env " + std::to_string(c.mode) + " " + Words(c.sky) + " " + Words(c.equator) + " " + Words(c.ground));
        ours.push_back(ComputeEnvironmentLightingHash());

        // Laid out face by face, nine texels of four floats each, 216 in all: face 2, texel 4,
        // channel 1 is at (2 * 9 + 4) * 4 + 1 = 89. The -1 fill matches no expected value, so a
        // texel left unwritten fails.
        std::vector<float> cube(6 * n * n * 4, -1.0f);
        ASSERT_TRUE(GenerateEnvironmentData(n, cube.data()));
        for (int face = 0; face < 6; ++face)
        {
            // Three colours: +Y the sky, −Y the ground, the sides the equator, each through 8 bits.
            const ColorRGBAf source = c.mode != 1 ? c.sky : face == 2 ? c.sky : face == 3 ? c.ground : c.equator;
            ColorRGBAf expected = source;
            if (c.mode == 1)
            {
                // Rounds to the nearest of 256 levels: 0.5 gives int(128.0) = 128 and comes back
                // as about 0.50196, and 0.03 gives int(8.15) = 8, about 0.03137. Alpha is not
                // rounded but set to 1.
                const auto byte = [](float v) { return float(int(v * 255.0f + 0.5f)) / 255.0f; };
                expected = ColorRGBAf(byte(source.r), byte(source.g), byte(source.b), 1.0f);
            }
            float texel[6 * 4];
            // The expected texel comes from the engine's own one-colour function at size 1, which
            // makes exact comparison possible. The check therefore covers which colour each face
            // gets and that the face is uniform, not the colour conversion itself.
            GenerateEnvironmentDataFromColor(expected, 1, texel);
            for (int i = 0; i < n * n; ++i)
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(texel[k], cube[(face * n * n + i) * 4 + k]) << "face " << face << " texel " << i << " channel " << k;
        }
    }
    // Black in the one-colour modes: nothing but the mode and the constant are hashed.
    float texel[6 * 4];
    // Alpha passes through unchanged, which is why black was given 0.75 instead of the usual 1.
    GenerateEnvironmentDataFromColor(black, 1, texel);
    EXPECT_EQ(0.0f, texel[0] + texel[1] + texel[2]);
    EXPECT_EQ(0.75f, texel[3]);

    const std::vector<std::string> expected = Reference(commands);
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(expected[i], Text(ours[i])) << commands[i];
}

// Covers both ways of filling the buffer. The second half needs a material, because mode 0 without
// one would take the one-colour path already tried in mode 3.
TEST_F(GIHashTest, NullEnvironmentBufferIsRefused)
{
    m_Settings->SetAmbient(3, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
    EXPECT_FALSE(GenerateEnvironmentData(8, nullptr));
    // With a sky box the refusal comes before any drawing (no device here).
    m_Settings->SetAmbient(0, ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
    m_Settings->SetSkyboxMaterial(NewMaterial());
    EXPECT_FALSE(GenerateEnvironmentData(8, nullptr));
}

TEST_F(GIHashTest, SkyboxEnvironmentHashCombinesPropertiesAndSunDirection)
{
    Material* sky = NewMaterial();
    sky->GetSavedProperties().m_Floats[Lumaq::FastPropertyName("_Exposure")] = 1.25f;
    sky->GetSavedProperties().m_Colors[Lumaq::FastPropertyName("_Tint")] = ColorRGBAf(0.5f, 0.5f, 0.25f, 1);
    m_Settings->SetAmbient(0, ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1));
    m_Settings->SetAmbientIntensity(1.5f);
    m_Settings->SetSkyboxMaterial(sky);
    std::vector<std::string> commands;
    std::vector<Hash128> ours;
    // Without a sun the sky is lit from (0, 0, -1).
    m_Settings->SetSun(nullptr);
    // The fixed direction holds only if the settings really report no sun after it was set to
    // null; if they return some light, this case is left out.
    if (m_Settings->GetSun() == nullptr)
    {
        commands.push_back("skyenv " + F(1.5f) + " 0 0 -1 " + PropsWords(*sky));
        ours.push_back(ComputeEnvironmentLightingHash());
    }
    Light* sun = NewLight(kLightDirectional, Vector3f(4, 5, 6), Vector3f(30, 40, 0));
    m_Settings->SetSun(sun);
    // The hash takes the direction towards the sun, which is the reverse of the light's forward
    // axis. The sun's position is not part of the command.
    const Vector3f d = -sun->GetLightData().GetForward();
    commands.push_back("skyenv " + F(1.5f) + " " + F(d.x) + " " + F(d.y) + " " + F(d.z) + " " + PropsWords(*sky));
    ours.push_back(ComputeEnvironmentLightingHash());
    const std::vector<std::string> expected = Reference(commands);
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(expected[i], Text(ours[i])) << commands[i];
}

// Each light is hashed, moved and hashed again, and both states are also sent to the port. The
// table thus checks two things: whether the move shows in the hash, and whether each hash is
// right. Shifts of 0.0002 to 0.0004 must not show, while 0.002 and 0.01 must; a directional light
// may move any distance.
TEST_F(GIHashTest, LightHashQuantisesPlacementAndIgnoresWhereADirectionalLightIs)
{
    struct Case
    {
        LightType type;
        Vector3f euler, position, moved;
        bool same;
    };
    // Unrotated, a light's stored translation is minus its position: the
    // moves below stay inside one quantisation step or leave it.
    const Case cases[] = {
        {kLightPoint, {0, 0, 0}, {1.0f, 2.0f, 3.0f}, {1.0004f, 2.0f, 2.9997f}, true},
        {kLightSpot, {0, 0, 0}, {-2.0f, 0.5f, 1.0f}, {-2.0f, 0.5002f, 1.0f}, true},
        {kLightPoint, {10, 20, 30}, {1.0f, 2.0f, 3.0f}, {1.01f, 2.0f, 3.0f}, false},
        {kLightDirectional, {10, 20, 30}, {1.0f, 2.0f, 3.0f}, {-40.0f, 17.0f, 1000.0f}, true},
        {kLightArea, {10, 20, 30}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.002f}, false},
    };
    std::vector<std::string> commands;
    std::vector<Hash128> ours;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        // The table lists the rotation before the position, while NewLight takes the position
        // first.
        Light* light = NewLight(c.type, c.position, c.euler);
        light->SetColor(ColorRGBAf(0.9f, 0.5f, 0.25f, 1));
        light->SetIntensity(2.5f);
        light->SetRange(7.0f);
        light->SetSpotAngle(45.0f);
        light->SetAreaSize(Vector2f(3.0f, 2.0f));
        light->SetShadowType(kShadowSoft);
        light->SetColorTemperature(5000.0f, true);
        const Hash128 before = ComputeLightHash(*light);
        commands.push_back(LightWords(*light));
        ours.push_back(before);
        light->GetGameObject().QueryComponent<Transform>()->SetPosition(c.moved);
        const Hash128 after = ComputeLightHash(*light);
        EXPECT_EQ(c.same, before == after);
        commands.push_back(LightWords(*light));
        ours.push_back(after);
    }
    // The graphics settings' two flags take part.
    m_Graphics->SetLightFlags(true, true);
    Light* light = NewLight(kLightPoint, Vector3f(0, 0, 0));
    commands.push_back(LightWords(*light));
    ours.push_back(ComputeLightHash(*light));

    const std::vector<std::string> expected = Reference(commands);
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(expected[i], Text(ours[i])) << commands[i];
}

TEST_F(GIHashTest, PropertiesHashIgnoresOrderAndTexturePixels)
{
    Texture2D* texture = texturetests::NewGradientTexture(4, 4);
    m_Objects.push_back(texture);
    // Writes the same entries in either order, so two materials filled both ways differ just in
    // insertion order. The comma operator runs its parts from left to right, which the reversal
    // relies on.
    auto fill = [&](Material& material, bool reversed) {
        VorlaPropertySheet& sheet = material.GetSavedProperties();
        auto floats = [&] {
            sheet.m_Floats[Lumaq::FastPropertyName("_Glossiness")] = 0.5f;
            sheet.m_Floats[Lumaq::FastPropertyName("_Metallic")] = 0.125f;
        };
        auto colours = [&] { sheet.m_Colors[Lumaq::FastPropertyName("_EmissionColor")] = ColorRGBAf(2.0f, 1.0f, 0.5f, 1.0f); };
        auto textures = [&] {
            VorlaPropertySheet::VorlaTexEnv env;
            env.m_Scale = Vector2f(2.0f, 3.0f);
            env.m_Offset = Vector2f(0.25f, -0.5f);
            env.m_Texture.instanceID = texture->GetInstanceID();
            sheet.m_TexEnvs[Lumaq::FastPropertyName("_MainTex")] = env;
            // An entry without a texture of its own, next to one that has one, so both shapes of
            // the texture words are covered.
            sheet.m_TexEnvs[Lumaq::FastPropertyName("_BumpMap")] = VorlaPropertySheet::VorlaTexEnv();
        };
        if (reversed)
            textures(), colours(), floats();
        else
            floats(), colours(), textures();
        material.SetLightmapFlags(1);
    };
    Material* first = NewMaterial();
    Material* second = NewMaterial();
    fill(*first, false);
    fill(*second, true);
    const Hash128 hash = gi::ComputeAllPropsHash(first);
    EXPECT_EQ(hash, gi::ComputeAllPropsHash(second));
    // A null material is accepted and gives an invalid hash, as does the contents hash of the
    // fixture's test shader.
    EXPECT_FALSE(gi::ComputeAllPropsHash(nullptr).IsValid());
    EXPECT_FALSE(gi::ComputeShaderContentsHash(first).IsValid());

    std::vector<std::string> commands{"props " + PropsWords(*first)};
    std::vector<Hash128> ours{hash};

    // New pixels with the same sampling change nothing; new sampling does.
    std::vector<ColorRGBA32> pixels(16, ColorRGBA32(9, 8, 7, 6));
    texture->SetPixels32(0, pixels.data(), 16);
    EXPECT_EQ(hash, gi::ComputeAllPropsHash(first));
    // Flips between 0 and 1, so the setting changes whatever it was before.
    texture->GetSettings().m_WrapV = texture->GetSettings().m_WrapV == 1 ? 0 : 1;
    const Hash128 resampled = gi::ComputeAllPropsHash(first);
    EXPECT_NE(hash, resampled);
    // The words are built again because they read the sampling settings from the texture at the
    // time of the call.
    commands.push_back("props " + PropsWords(*first));
    ours.push_back(resampled);

    // Keywords, flags and the colour space follow the sorted properties.
    first->GetSavedProperties().m_Floats.clear();
    first->SetLightmapFlags(2);
    first->EnableKeyword("_EMISSION");
    m_Player->m_ActiveColorSpace = 0;
    commands.push_back("props " + PropsWords(*first));
    ours.push_back(gi::ComputeAllPropsHash(first));

    const std::vector<std::string> expected = Reference(commands);
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(expected[i], Text(ours[i])) << commands[i];
}

// Bit 1 stands for realtime and bit 2 for baked emission, but bit 4 turns both off: 3 reports
// both, while 7, which is 4 + 2 + 1, reports neither.
TEST_F(GIHashTest, EmissiveFlagsAndCombinedHashes)
{
    Material* material = NewMaterial();
    struct Case
    {
        uint32_t flags;
        bool baked, realtime;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, false}, Case{3, true, true}, Case{4, false, false},
                          Case{5, false, false}, Case{6, false, false}, Case{7, false, false}})
    {
        material->SetLightmapFlags(c.flags);
        EXPECT_EQ(c.baked, gi::HasBakedEmissive(*material)) << c.flags;
        EXPECT_EQ(c.realtime, gi::HasRealtimeEmissive(*material)) << c.flags;
    }
    // The port gets these vectors as text and the checks below repeat them as float literals, so
    // the two must be changed together.
    const std::vector<std::string> expected = Reference({"quantvec 0.0004 -0.0005 123.4567", "quantvec -1.0004 3e9 -3e9"});
    EXPECT_EQ(expected[0], Text(QuantisedVectorHash(Vector3f(0.0004f, -0.0005f, 123.4567f))));
    // Quantised values beyond 32 bits are held at its ends.
    EXPECT_EQ(expected[1], Text(QuantisedVectorHash(Vector3f(-1.0004f, 3e9f, -3e9f))));
    // 3e9 and 4e9 both lie above 2147483647, and -3e9 and -5e9 below -2147483648, so the clamp
    // makes the two vectors equal. Without it the conversion of such floats to a 32-bit integer
    // would be undefined.
    EXPECT_EQ(QuantisedVectorHash(Vector3f(-1.0004f, 3e9f, -3e9f)), QuantisedVectorHash(Vector3f(-1.0004f, 4e9f, -5e9f)));
}

TEST_F(GIHashTest, LightSelectionSkipsAssetsDisabledInactiveAndNonRealtime)
{
    // The first light passes the runtime selection; each later one has one thing that rules it out
    // there. The order of creation matters, since the checks below expect the selected lights in
    // that order.
    Light* realtime = NewLight(kLightPoint, Vector3f(0, 0, 0));
    Light* dark = NewLight(kLightPoint, Vector3f(0, 0, 0));
    // Zero intensity keeps a light out of the runtime list but not out of the kExtractLightsAll
    // list below.
    dark->SetIntensity(0.0f);
    Light* baked = NewLight(kLightSpot, Vector3f(0, 0, 0));
    baked->SetBakingOutput(-1, -1, kLightmapBakeBaked, kMixedLightingIndirectOnly, true);
    Light* disabled = NewLight(kLightPoint, Vector3f(0, 0, 0));
    disabled->SetEnabled(false);
    Light* area = NewLight(kLightArea, Vector3f(0, 0, 0));
    Light* inactive = NewLight(kLightDirectional, Vector3f(0, 0, 0));
    inactive->GetGameObject().Deactivate();
    Light* asset = NewLight(kLightPoint, Vector3f(0, 0, 0));
    asset->SetIsPersistent(true);

    dynamic_array<Light*> lights(kMemTempAlloc);
    EXPECT_EQ(1, ExtractLightsForRuntime(lights));
    ASSERT_EQ(1u, lights.size());
    EXPECT_EQ(realtime, lights[0]);
    lights.clear();
    EXPECT_EQ(4, ExtractLights(lights, kExtractLightsAll, false, kMixedLightingIndirectOnly));
    // The size is tested first, so a short list fails without being indexed past its end.
    EXPECT_TRUE(lights.size() == 4 && lights[0] == realtime && lights[1] == dark && lights[2] == baked && lights[3] == area);
    lights.clear();
    // Area lights bake as type 2 whatever their stored bake type.
    EXPECT_EQ(2, ExtractLights(lights, kExtractLightsBaked, false, kMixedLightingIndirectOnly));
    EXPECT_TRUE(lights.size() == 2 && lights[0] == baked && lights[1] == area);
    // Undone before TearDown, which destroys this light like the others.
    asset->SetIsPersistent(false);

    // The expected value packs two 32-bit halves, the mixed mode above the bake type; 2ull << 32 |
    // 4 is 8589934596. With shadowmask, the point light without shadows has 0 in the upper half
    // and the one with shadows 2, while the subtractive spot light keeps its 1 without shadows.
    // The area light has bake type 2 below.
    struct Case
    {
        LightType type;
        ShadowType shadows;
        MixedLightingMode mixed;
        uint64_t expected;
    };
    for (const Case& c : {Case{kLightPoint, kShadowNone, kMixedLightingShadowmask, 4},
                          Case{kLightPoint, kShadowHard, kMixedLightingShadowmask, 2ull << 32 | 4},
                          Case{kLightSpot, kShadowNone, kMixedLightingSubtractive, 1ull << 32 | 4},
                          Case{kLightArea, kShadowSoft, kMixedLightingShadowmask, 2ull << 32 | 2}})
    {
        Light* light = NewLight(c.type, Vector3f(0, 0, 0));
        light->SetShadowType(c.shadows);
        EXPECT_EQ(c.expected, GetLightmapBakeModeForBaking(*light, c.mixed)) << int(c.type) << " " << int(c.shadows);
    }
}

// Read-back faces are alpha first; a linear read-back is taken to gamma space
// before the intensity, an sRGB one is scaled as it is. Checked against the
// sRGB curves in numpy.
TEST(GIEnvironmentFaceProcessor, ScalesAndLinearisesAlphaFirstTexels)
{
    const int n = 2;
    // Texels are A, R, G, B. The odd alphas such as 9 must not reach the output, where alpha is 1;
    // colours above 1 and near 0 reach the outer pieces of the curves.
    const float floats[n * n][4] = {{9.0f, 0.5f, 0.002f, 1.0f}, {0.0f, 0.25f, 0.75f, 2.0f}, {1.0f, 0.0f, 0.1f, 0.9f}, {0.5f, 0.6f, 0.7f, 0.8f}};
    Image floatImage(n, n, kTexFormatARGBFloat);
    std::memcpy(floatImage.GetImageData(), floats, sizeof(floats));
    const uint8_t bytes[n * n][4] = {{255, 128, 10, 255}, {7, 0, 64, 200}, {0, 255, 255, 255}, {1, 2, 3, 4}};
    Image byteImage(n, n, kTexFormatARGB32);
    std::memcpy(byteImage.GetImageData(), bytes, sizeof(bytes));

    std::vector<float> out(6 * n * n * 4, -1.0f);
    const Vector3f axis(0, 0, 0);
    // The last argument tells whether the read-back is sRGB. Here it is not, so 2.0 goes to gamma
    // (about 1.370), is scaled by 1.5 and returns to linear as about 4.88. In the sRGB call below,
    // byte 128 is 0.502, scaled by 0.8 to 0.402, and becomes about 0.134.
    CalculateEnlightenEnvironmentFaceProcessor{out.data(), 1.5f}(floatImage, 1, axis, axis, axis, false);
    CalculateEnlightenEnvironmentFaceProcessor{out.data(), 0.8f}(byteImage, 4, axis, axis, axis, true);
    // Any other layout is skipped.
    Image rgba(n, n, kTexFormatRGBA32);
    CalculateEnlightenEnvironmentFaceProcessor{out.data(), 1.0f}(rgba, 0, axis, axis, axis, true);

    std::ostringstream script;
    // The script works in 32-bit floats like the engine, with a power curve for values above 1.
    script << "import numpy as np\n"
              "f = np.float32\n"
              "def lin(x):\n"
              "    x = f(x)\n"
              "    if x <= f(0.04045): return x / f(12.92)\n"
              "    if x < 1: return ((x + f(0.055)) / f(1.055)) ** f(2.4)\n"
              "    if x == 1: return f(1)\n"
              "    return x ** f(2.2)\n"
              "def gam(x):\n"
              "    x = f(x)\n"
              "    if x <= 0: return f(0)\n"
              "    if x <= f(0.0031308): return f(12.92) * x\n"
              "    if x < 1: return f(1.055) * x ** f(0.4166667) - f(0.055)\n"
              "    if x == 1: return f(1)\n"
              "    return x ** f(0.45454547)\n"
              "floats = np.array("
           << "[";
    for (const auto& texel : floats)
        script << "[" << F(texel[0]) << "," << F(texel[1]) << "," << F(texel[2]) << "," << F(texel[3]) << "],";
    script << "], np.float32)\nbytes_ = np.array([";
    // The casts are needed because a uint8_t would be streamed as a character rather than a
    // number.
    for (const auto& texel : bytes)
        script << "[" << int(texel[0]) << "," << int(texel[1]) << "," << int(texel[2]) << "," << int(texel[3]) << "],";
    // Prints 32 numbers on one line, the float image's texels first and then the byte image's,
    // each as three colours and an alpha of 1. The slice t[1:] drops the leading alpha.
    script << "], np.uint8)\n"
              "out = []\n"
              "for t in floats: out += [lin(f(1.5) * gam(c)) for c in t[1:]] + [1]\n"
              "for t in bytes_: out += [lin(f(0.8) * (f(int(c)) / f(255))) for c in t[1:]] + [1]\n"
              "print(' '.join('%.9g' % v for v in out))\n";
    const std::string folder = MakeTestFolder("gi-face");
    // The temporary stream is destroyed at the end of this statement, so the script is complete on
    // disk before Python runs it.
    std::ofstream(folder + "/face.py") << script.str();
    int status = -1;
    std::istringstream reference(RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + folder + "/face.py", &status));
    ASSERT_EQ(0, status);
    const int faceFloats = n * n * 4;
    // Faces 1 and 4 must be visited in this order, as the reference numbers are read in the order
    // the script prints them.
    for (int face : {1, 4})
        for (int i = 0; i < faceFloats; ++i)
        {
            float expected = 0.0f;
            reference >> expected;
            // The tolerance is absolute up to 1 and relative above it: an expected 4.88 allows an
            // error of about 4.9e-6.
            EXPECT_NEAR(expected, out[face * faceFloats + i], 1e-6f * std::max(1.0f, std::fabs(expected))) << "face " << face << " float " << i;
        }
    // The other faces must still hold the -1 fill, which shows that a call writes nothing outside
    // its own face and, for face 0, that the RGBA image was skipped.
    for (int face : {0, 2, 3, 5})
        for (int i = 0; i < faceFloats; ++i)
            ASSERT_EQ(-1.0f, out[face * faceFloats + i]) << "face " << face;
}
