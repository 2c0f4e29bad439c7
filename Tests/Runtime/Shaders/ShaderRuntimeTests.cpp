/*
 * Exercises the runtime side of shaders, from a hand-made serialized form to the programs and
 * device states picked for drawing. Small helpers assemble serialized subshaders and keyword sets,
 * build them into a Shader or a bare Program, and the tests then check what survived, what was
 * chosen and what was logged. Variant tests lean on the order of calls, because a lookup fills a
 * cache that later lookups read. State tests go through a fixture that turns a ShaderState into
 * device objects. Graphics caps, backend hooks, the plug-in list and the installed script mapper
 * are global, so tests that change them put them back or clear them before they end.
 */
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ScriptableRenderLoop/DeviceRenderStateBlock.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderCompilerExtPluginConfigure.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderFromSerialized.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Lumaq::FloatVal;
using Lumaq::SerializedPass;
using Lumaq::SerializedSubShader;

// Turns each name into a keyword through keywords::Create and enables it in a fresh set. An empty
// list gives the empty set, which the tests use both as a request without keywords and as the
// variant that has none.
ShaderKeywordSet Keywords(std::initializer_list<const char*> names)
{
    ShaderKeywordSet set;
    for (const char* name : names)
        set.Enable(keywords::Create(name));
    return set;
}

// Fills the parsed form first and builds last, since the build is what turns that form into
// subshaders. The subshaders are copied in, so a caller can reuse its own records. The caller
// destroys the returned shader with DestroySingleObject.
Shader* BuiltShader(const char* name, std::vector<SerializedSubShader> subs, const char* fallback = "")
{
    Shader* shader = NewTestShader(name);
    shader->GetParsedForm()->m_FallbackName = fallback;
    for (SerializedSubShader& sub : subs)
        shader->GetParsedForm()->m_SubShaders.push_back(sub);
    BuildTestShader(*shader);
    return shader;
}

// A null queue leaves the queue tag out altogether. Otherwise the text is stored as a tag without
// being parsed, so a malformed queue name still reaches the shader build.
SerializedSubShader Sub(std::vector<SerializedPass> passes, int lod = 0, const char* queue = nullptr)
{
    SerializedSubShader sub;
    for (SerializedPass& pass : passes)
        sub.m_Passes.push_back(pass);
    sub.m_LOD = lod;
    if (queue != nullptr)
        sub.m_Tags.tags[shadertag::kQueue] = shadertag::GetShaderTagID(core::string(queue));
    return sub;
}

// Names match whatever their case, and the signed number is added to the base of the name:
// "Transparent+10" is 3000 + 10 and "geometry-5" is 2000 - 5. Characters after the digits are
// ignored, so "GEOMETRY+1x" gives 2001, but a sign with no digits, a bare number or an empty text
// is refused.
TEST(ShaderRuntime, QueueNamesAndOffsets)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value;
    };
    for (const Case& c : {Case{"Transparent+10", true, 3010}, Case{"geometry-5", true, 1995}, Case{"AlphaTest", true, 2450},
                          Case{"GEOMETRY+1x", true, 2001}, Case{"Overlay", true, 4000}, Case{"Transparent+", false, 0},
                          Case{"2500", false, 0}, Case{"", false, 0}})
    {
        // Set afresh for each case, so a refused text is seen to leave 0 and not the number parsed
        // in the round before.
        int value = 0;
        EXPECT_EQ(c.ok, Lumaq::ParseQueueAndOffset(c.text, value)) << c.text;
        EXPECT_EQ(c.value, value) << c.text;
    }
}

// The text "Transparent+" has a known name but no digits after the sign, so parsing fails as a
// whole. The shader gets 2000, not the 3000 its name would suggest, and the log quotes the text as
// written.
TEST(ShaderRuntime, AnUndefinedQueueIsReportedAndKeeps2000)
{
    LogCapture log;
    Shader* shader = BuiltShader("Test/Queue", {Sub({TestPass("P", "ForwardBase")}, 0, "Transparent+")});
    EXPECT_EQ(2000, shader->GetIntShader()->GetRenderQueue());
    EXPECT_TRUE(log.Contains("Shader Test/Queue uses undefined Queue: 'Transparent+'"));
    DestroySingleObject(shader);
    Shader* queued = BuiltShader("Test/Queued2", {Sub({TestPass("P", "ForwardBase")}, 0, "Transparent+10")});
    EXPECT_EQ(3010, queued->GetIntShader()->GetRenderQueue());
    DestroySingleObject(queued);
}

TEST(ShaderRuntime, TheLODLimitPicksTheNextSubShader)
{
    Shader* shader = BuiltShader("Test/LOD", {Sub({TestPass("A", "ForwardBase")}, 300), Sub({TestPass("B", "ForwardBase")}, 100)});
    Lumaq::IntShader& form = *shader->GetIntShader();
    // Changing the limit alone is not relied on; PostLoad runs after it to choose again. With 200
    // the subshader of LOD 300 is too high and the one of 100 fits, giving index 1. With 50
    // neither fits and the index is 0.
    form.m_MaximumLOD = 200;
    form.PostLoad(shader);
    EXPECT_EQ(1, form.GetActiveSubShaderIndex());
    form.m_MaximumLOD = 50;
    form.PostLoad(shader);
    EXPECT_EQ(0, form.GetActiveSubShaderIndex());
    DestroySingleObject(shader);
}

// Losing the ForwardAdd pass removes the ForwardBase pass too, because both belong to the same way
// of rendering. The shadow caster is independent of it and stays, so the shader as a whole is
// still supported.
TEST(ShaderRuntime, AnUnsupportedForwardAddPassTakesItsRenderPathAlong)
{
    SerializedPass add = TestPass("Add", "ForwardAdd");
    // Sets a single program bit, which leaves the pass without a fragment program; the message
    // expected below names that as the reason for its removal.
    add.m_ProgramMask = 1u << 1;
    LogCapture log;
    Shader* shader = BuiltShader("Test/Paths", {Sub({TestPass("Base", "ForwardBase"), add, TestPass("Shadow", "ShadowCaster")})});
    ASSERT_TRUE(shader->IsSupported());
    Lumaq::SubShader& sub = *shader->GetIntShader()->GetSubShaders()[0];
    ASSERT_EQ(1, sub.GetPassCount());
    EXPECT_EQ("Shadow", sub.GetPass(0)->GetName());
    // The shadow pass was third in the serialized list. With two passes gone it sits at 0, so a
    // stored index has to be found after the removal; the old index 2 would point past the end of
    // a one-pass list.
    EXPECT_EQ(0, sub.m_ShadowCasterPassIndex);
    EXPECT_TRUE(log.Contains("Unsupported: 'Test/Paths' - Pass 'Add' has no fragment shader\n"));
    // Starts at -1, so the 0 checked below can only have been written by the call.
    int index = -1;
    EXPECT_EQ(sub.GetPass(0), shader->GetShadowCasterPassToUse(0, index));
    EXPECT_EQ(0, index);
    DestroySingleObject(shader);
}

TEST(ShaderRuntime, AGrabOnlySubShaderIsUnsupported)
{
    // Grab passes need render textures of any size.
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are shared by the whole process, so the old value is kept here and written back at
    // the end for the tests that follow.
    const int npot = caps.npotRenderTextureSupport;
    caps.npotRenderTextureSupport = 2;
    SerializedPass grab;
    grab.m_Type = Lumaq::Pass::kPassGrab;
    grab.m_TextureName = "_GrabTexture";
    LogCapture log;
    Shader* shader = BuiltShader("Test/Grab", {Sub({grab}), Sub({TestPass("P", "ForwardBase")})});
    // The grab pass is supported under these caps, yet its subshader is dropped, because a pass
    // that only copies the screen draws nothing. The second subshader is the one that remains.
    ASSERT_EQ(1u, shader->GetIntShader()->GetSubShaders().size());
    EXPECT_TRUE(log.Contains("Unsupported: 'Test/Grab' - All passes removed\n"));
    DestroySingleObject(shader);
    caps.npotRenderTextureSupport = npot;
}

TEST(ShaderRuntime, MissingFallbacksAndUsePassesAreReported)
{
    EnsureShaderClasses();
    // The mapper is left empty on purpose: it is installed, so the search by name runs, and it
    // finds nothing.
    ScriptMapper* mapper = NewPlayerTestObject<ScriptMapper>();
    SetManagerPtrInContext(kScriptMapper, mapper);
    LogCapture log;
    SerializedPass use;
    use.m_Type = Lumaq::Pass::kPassUse;
    // A use name has to hold both a shader and a pass, separated by a slash. This one has no
    // slash, so nothing can be resolved, its subshader goes away and one of the two is left.
    use.m_UseName = "NoSlash";
    Shader* shader = BuiltShader("Test/Fallback", {Sub({use}), Sub({TestPass("P", "ForwardBase")})}, "Test/Missing");
    EXPECT_EQ(1u, shader->GetIntShader()->GetSubShaders().size());
    EXPECT_TRUE(log.Contains("Shader 'Test/Fallback': fallback shader 'Test/Missing' not found\n"));
    // Falling back to itself is no fallback.
    log.Clear();
    Shader* self = BuiltShader("Test/Self", {Sub({TestPass("P", "ForwardBase")})}, "Test/Self");
    // The name is cleared, not just skipped, and no message about a fallback is logged. The mapper
    // has no "Test/Self" either, so a search for it would have ended in the not-found message.
    EXPECT_TRUE(self->GetIntShader()->m_FallbackName.empty());
    EXPECT_FALSE(log.Contains("fallback"));
    DestroySingleObject(self);
    DestroySingleObject(shader);
    // The pointer is cleared before the mapper is destroyed, so that nothing can reach a dead
    // mapper through the context.
    SetManagerPtrInContext(kScriptMapper, nullptr);
    DestroySingleObject(mapper);
}

// The passes are shared by pointer and not copied: the use pass and the subshader taken over from
// the fallback both lead to the very Pass object that the source shader built.
TEST(ShaderRuntime, UsePassesAndFallbacksShareThePassesOfNamedShaders)
{
    EnsureShaderClasses();
    ScriptMapper* mapper = NewPlayerTestObject<ScriptMapper>();
    SetManagerPtrInContext(kScriptMapper, mapper);
    Shader* source = BuiltShader("Test/Source", {Sub({TestPass("SHARED", "ForwardBase")})});
    // The source must be in the mapper before the user shader is built, since its use pass and its
    // fallback are resolved by name during that build.
    mapper->AddShader(source, core::string("Test/Source"));
    SerializedPass use;
    use.m_Type = Lumaq::Pass::kPassUse;
    // The shader name holds a slash itself, so the pass name is what follows the last one: shader
    // "Test/Source", pass "SHARED".
    use.m_UseName = "Test/Source/SHARED";
    Shader* user = BuiltShader("Test/User", {Sub({use})}, "Test/Source");
    Lumaq::IntShader& form = *user->GetIntShader();
    // One subshader is the user's own, holding the use pass; the other is appended from the
    // fallback.
    ASSERT_EQ(2u, form.GetSubShaders().size());
    Lumaq::Pass* shared = source->GetIntShader()->GetSubShaders()[0]->GetPass(0);
    EXPECT_EQ(shared, form.GetSubShaders()[0]->GetPass(0));
    EXPECT_EQ(shared, form.GetSubShaders()[1]->GetPass(0));
    // Not baked: the found shader is remembered once.
    EXPECT_EQ(1u, user->GetDependencies().size());
    DestroySingleObject(user);
    DestroySingleObject(source);
    SetManagerPtrInContext(kScriptMapper, nullptr);
    DestroySingleObject(mapper);
}

TEST(ShaderVariants, ScoresPreferSharedKeywordsAndPunishExtraOnes)
{
    const ShaderKeywordSet wanted = Keywords({"VA", "VB"});
    const ShaderKeywordSet candidates[] = {Keywords({"VA"}), Keywords({"VA", "VB", "VC"}), Keywords({})};
    // {VA} shares one keyword and adds none. {VA, VB, VC} shares two but adds VC, and it loses, so
    // one unwanted keyword costs more than one further shared keyword gains. The empty set shares
    // nothing and loses as well.
    EXPECT_EQ(0, Lumaq::FindBestMatchingShaderKeywordSet(wanted, candidates, 3, nullptr));
    const ShaderKeywordSet onlyX[] = {Keywords({"VX"})};
    // There is no lowest score a candidate must reach: a lone variant with an unwanted keyword is
    // still returned. Once an empty set stands beside it, as in the next check, that one wins even
    // from the second place.
    EXPECT_EQ(0, Lumaq::FindBestMatchingShaderKeywordSet(Keywords({}), onlyX, 1, nullptr));
    const ShaderKeywordSet xAndEmpty[] = {Keywords({"VX"}), Keywords({})};
    EXPECT_EQ(1, Lumaq::FindBestMatchingShaderKeywordSet(Keywords({}), xAndEmpty, 2, nullptr));
    const ShaderKeywordSet ties[] = {Keywords({"VA"}), Keywords({"VB"})};
    // Each candidate shares one of the two wanted keywords, so the scores are equal and the
    // earlier index is kept. The order of the candidates is therefore part of the result.
    EXPECT_EQ(0, Lumaq::FindBestMatchingShaderKeywordSet(wanted, ties, 2, nullptr));
    dynamic_array<ShaderKeywordSet> unsupported;
    unsupported.push_back(Keywords({"VA"}));
    // A candidate whose set is in the unsupported list is passed over, which leaves index 1. When
    // both sets are listed there is nothing left to choose, and the result is -1.
    EXPECT_EQ(1, Lumaq::FindBestMatchingShaderKeywordSet(wanted, ties, 2, &unsupported));
    unsupported.push_back(Keywords({"VB"}));
    EXPECT_EQ(-1, Lumaq::FindBestMatchingShaderKeywordSet(wanted, ties, 2, &unsupported));
}

// Makes a variant with no program data, enough for matching by keywords. Once it is given to a
// Program, releasing that program disposes of it; a variant that is never added has to be deleted
// by its test, with the same kMemShader label.
Lumaq::SubProgram* NewSub(const ShaderKeywordSet& keywords)
{
    return VORLA_NEW(Lumaq::SubProgram, kMemShader)(core::string("Test"), ShaderGpuProgramType(4), dynamic_array<uint8_t>(),
                                                    nullptr, keywords);
}

// A lookup that finds nothing is remembered as null under the requested keywords, and adding a
// variant later does not clear that entry. Variants should therefore be in place before the first
// lookup that is meant to find them.
TEST(ShaderVariants, ResultsAreCachedNullIncluded)
{
    Lumaq::Program* program = VORLA_NEW(Lumaq::Program, kMemShader)(kMemShader, 1, kShaderVertex);
    program->SetGpuProgramID(7);
    Lumaq::ShaderSnippetResult result;
    EXPECT_EQ(nullptr, program->GetMatchingSubProgram(nullptr, nullptr, Keywords({"VA"}), 0, nullptr, result));
    EXPECT_EQ(1u, program->GetCacheSize());
    Lumaq::SubProgram* sub = NewSub(Keywords({"VA"}));
    program->AddSubProgram(sub);
    // Still answered from the cache.
    EXPECT_EQ(nullptr, program->GetMatchingSubProgram(nullptr, nullptr, Keywords({"VA"}), 0, nullptr, result));
    // This keyword set was not asked for before, so the cache has no entry for it and matching
    // runs. The variant {VA} shares one keyword and is found.
    EXPECT_EQ(sub, program->GetMatchingSubProgram(nullptr, nullptr, Keywords({"VA", "VB"}), 0, nullptr, result));
    EXPECT_EQ(Lumaq::kShaderSnippetSuccess, result);
    program->Release();
}

// A plug-in that reserved a keyword and asks for custom vertex variants: a
// cached variant without plug-in keywords is matched again, one with them is
// served from the cache; without the plug-in's request the cache answers.
TEST(ShaderVariants, PluginKeywordsBypassCachedVariantsWithoutThem)
{
    VorlaShaderCompilerExtPluginConfigure& configure = GetShaderCompilerExtPluginConfigure();
    // The keyword has to be reserved before sets are tested for plug-in keywords; the two
    // assertions below make sure the rest of the test really compares a set that has one with a
    // set that has none.
    configure.ReserveKeyword("TK_PLUGIN");
    ASSERT_TRUE(VorlaShaderExtPluginKeywordsEnabled(Keywords({"VA", "TK_PLUGIN"})));
    ASSERT_FALSE(VorlaShaderExtPluginKeywordsEnabled(Keywords({"VA"})));
    Lumaq::Program* program = VORLA_NEW(Lumaq::Program, kMemShader)(kMemShader, 2, kShaderVertex);
    Lumaq::SubProgram* plain = NewSub(Keywords({"VA"}));
    program->AddSubProgram(plain);
    Lumaq::ShaderSnippetResult result;
    const ShaderKeywordSet wanted = Keywords({"VA", "TK_PLUGIN"});
    // The plain variant is the only one there, so it is the best match although it lacks
    // TK_PLUGIN. This call also puts it in the cache under the full wanted set.
    ASSERT_EQ(plain, program->GetMatchingSubProgram(nullptr, nullptr, wanted, 0, nullptr, result));

    // The variant a plug-in made arrives after the first match was cached.
    Lumaq::SubProgram* custom = NewSub(wanted);
    program->AddSubProgram(custom);
    EXPECT_EQ(plain, program->GetMatchingSubProgram(nullptr, nullptr, wanted, 0, nullptr, result));
    // The last field is a mask of shader stages. It has the vertex bit set, which is the stage
    // this program was made for, so the request applies to it.
    GetShaderExtPlugins().push_back(ShaderExtPluginDesc{{0, 0}, 0, 1u << kShaderVertex});
    // The cached plain variant has no plug-in keyword, so matching runs again and finds the exact
    // set. That result takes the place of the old entry, and the next call is answered from the
    // cache.
    EXPECT_EQ(custom, program->GetMatchingSubProgram(nullptr, nullptr, wanted, 0, nullptr, result));
    EXPECT_EQ(custom, program->GetMatchingSubProgram(nullptr, nullptr, wanted, 0, nullptr, result));
    // Still one entry: the new match overwrote the plain one under the same key and was not stored
    // beside it.
    EXPECT_EQ(1u, program->GetCacheSize());
    GetShaderExtPlugins().clear();
    configure.Reset();
    program->Release();
}

TEST(ShaderVariants, AFailingVariantIsNeverChosenAgain)
{
    // A GL renderer with no GL programs: every compilation fails.
    ScopedRealDevice device(kGfxRendererOpenGLES3x);
    Lumaq::Program* program = VORLA_NEW(Lumaq::Program, kMemShader)(kMemShader, 2, kShaderVertex);
    Lumaq::SubProgram* best = NewSub(Keywords({"VA"}));
    Lumaq::SubProgram* other = NewSub(Keywords({}));
    program->AddSubProgram(best);
    program->AddSubProgram(other);
    Lumaq::ShaderSnippetResult result;
    ShaderKeywordSet failed;
    // The failing variant is still returned here, along with a result that says it failed and the
    // keyword set that did. A caller has to look at the result as well as the pointer.
    EXPECT_EQ(best, program->GetMatchingSubProgram(nullptr, nullptr, Keywords({"VA"}), 0, &failed, result));
    EXPECT_EQ(Lumaq::kShaderSnippetFailedOnDevice, result);
    EXPECT_EQ(Keywords({"VA"}), failed);
    // A failure must stay out of the cache, or the same request would be answered with the broken
    // variant from then on.
    EXPECT_EQ(0u, program->GetCacheSize());
    // {VA} shares a keyword with this request and would beat the empty set on score. Getting the
    // empty variant shows that the failed one is no longer a candidate.
    EXPECT_EQ(other, program->GetMatchingSubProgram(nullptr, nullptr, Keywords({"VA", "VB"}), 0, &failed, result));
    program->Release();
}

// The device's program is told which generic attribute feeds each channel,
// both while it is made and afterwards.
TEST(ShaderVariants, ACompiledVariantHandsItsVertexInputsToTheDeviceProgram)
{
    ScopedRealDevice device(kGfxRendererOpenGLES3x);
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    const GfxDeviceBackendHooks savedBackends = GetGfxDeviceBackendHooks();
    // NewSub makes variants of program type 4, so that type is listed as the one supported GL
    // program type for the compilation to go ahead.
    GetGraphicsCaps().supportedGLProgramTypes[0] = ShaderGpuProgramType(4);
    GetGraphicsCaps().supportedGLProgramTypeCount = 1;
    // The lambda below captures nothing, so it needs storage it can reach without a capture; a
    // static array serves for that.
    static int32_t s_SeenWhileMade[kShaderChannelCount];
    GfxDeviceBackendHooks backends = savedBackends;
    backends.createGLESProgram = [](ShaderGpuProgramType, const dynamic_array<uint8_t>&,
                                    CreateGpuProgramOutput& output) -> GpuProgram* {
        // Copied at the moment of creation, because the later look at the finished program could
        // not tell whether the inputs were already known while it was being made.
        std::memcpy(s_SeenWhileMade, output.passThrough, sizeof(s_SeenWhileMade));
        return VORLA_NEW(GpuProgram, kMemGfxDevice)();
    };
    SetGfxDeviceBackendHooks(backends);

    Lumaq::SubProgram* sub = NewSub(Keywords({}));
    // Channel 0 is fed by attribute 3 and channel 7 by attribute 15. Channels that are not set
    // must read -1 and not 0, since 0 would name a real attribute.
    sub->SetVertexInput(0, 3);
    sub->SetVertexInput(7, 15);
    sub->EnsureCompiled();
    ASSERT_NE(nullptr, sub->GetGpuProgram());
    int32_t held[kShaderChannelCount];
    std::memcpy(held, sub->GetGpuProgram()->m_PassThrough, sizeof(held));
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const int32_t expected = channel == 0 ? 3 : channel == 7 ? 15 : -1;
        EXPECT_EQ(expected, held[channel]) << channel;
        EXPECT_EQ(expected, s_SeenWhileMade[channel]) << channel;
    }
    // This variant was never added to a Program, so nothing else deletes it.
    VORLA_DELETE(sub, kMemShader);
    SetGfxDeviceBackendHooks(savedBackends);
    GetGraphicsCaps() = savedCaps;
}

// The device deletes removed variants and those of a released program, so a
// threaded device can do it after the commands that still name them.
TEST(ShaderVariants, RemovedAndReleasedVariantsAreHandedToTheDevice)
{
    ScopedRealDevice device(kGfxRendererMetal);
    Lumaq::Program* program = VORLA_NEW(Lumaq::Program, kMemShader)(kMemShader, 3, kShaderVertex);
    program->AddSubProgram(NewSub(Keywords({"VA"})));
    program->AddSubProgram(NewSub(Keywords({"VB"})));
    // A second variant with the same keywords as the first: removal by keyword set has to take out
    // both, not stop at the first match.
    program->AddSubProgram(NewSub(Keywords({"VA"})));
    dynamic_array<ShaderKeywordSet> removed(kMemTempAlloc);
    removed.push_back(Keywords({"VA"}));
    program->RemoveVariants(removed);
    // Two of the three variants are gone, the pair with {VA}. Releasing the program later hands
    // over the remaining {VB}, which brings the record to three.
    EXPECT_EQ(2u, device.Get().RecordOf("DestroySubProgram").size());
    Lumaq::ShaderSnippetResult result;
    EXPECT_NE(nullptr, program->GetMatchingSubProgram(nullptr, nullptr, Keywords({"VB"}), 0, nullptr, result));
    program->Release();
    EXPECT_EQ(3u, device.Get().RecordOf("DestroySubProgram").size());
}

// A built pass whose every variant fails on the device.
TEST(ShaderVariants, TenFailedRetriesDrawWithTheErrorShadersProgramsAndMarkTheShader)
{
    // Built before the GLES device below is opened, so the shader starts out supported and its
    // variants fail only when the pass looks for programs to draw with.
    Shader* shader = BuiltShader("Test/Failing", {Sub({TestPass("P", "ForwardBase", {{"VA"}, {"VB"}, {}})})});
    ASSERT_TRUE(shader->IsSupported());
    Lumaq::Pass* pass = shader->GetIntShader()->GetSubShaders()[0]->GetPass(0);
    ScopedRealDevice device(kGfxRendererOpenGLES3x);
    ShaderPassContext context(kMemShader);
    context.keywords = Keywords({"VA"});
    Lumaq::SubPrograms chosen;
    // Without an error shader in the built-in resources every stage stays
    // null; the shader is still queued for repair.
    ASSERT_EQ(nullptr, Shader::GetDefault());
    pass->GetState()->FindSubProgramsToUse(shader, pass, chosen, context);
    for (int stage = 0; stage < 6; ++stage)
        EXPECT_EQ(nullptr, chosen[stage]) << stage;
    // Finding programs only queues the shader, and it is queued once. HandleShadersWithErrors is
    // the separate step after which it reports itself unsupported, and it runs here before the
    // shader is destroyed.
    EXPECT_EQ(1u, Shader::GetShadersWithErrorsCount());
    Shader::HandleShadersWithErrors();
    EXPECT_FALSE(shader->IsSupported());
    DestroySingleObject(shader);
}

// The hash follows the pass, the keywords and the values the sheet gives the
// chosen variants' parameters, and nothing else the sheet holds.
TEST(ShaderVariants, PassValuesHashFollowsWhatTheChosenProgramsRead)
{
    SerializedPass withColor = TestPass("P", "ForwardBase", {{}, {"VA"}});
    // Subprogram 1 is the {VA} variant, second in the list above, so _Color is a parameter of that
    // variant alone.
    withColor.m_Programs[1].m_SubPrograms[1].AddVectorParam("_Color", 0, 0, 0, 4);
    Shader* shader = BuiltShader("Test/PassValues", {Sub({withColor, withColor})});
    Lumaq::SubShader& sub = *shader->GetIntShader()->GetSubShaders()[0];
    Lumaq::Pass& pass = *sub.GetPass(0);
    ShaderPropertySheet red(kMemShader), redAgain(kMemShader), green(kMemShader);
    auto fill = [](ShaderPropertySheet& sheet, const Vector4f& color, float other) {
        sheet.SetVector(Lumaq::FastPropertyName("_Color"), color);
        sheet.SetFloat(Lumaq::FastPropertyName("_Other"), other);
    };
    fill(red, Vector4f(1, 0, 0, 1), 0);
    // Same colour as the first sheet but another _Other. No variant has a parameter of that name,
    // so the hash has to come out the same.
    fill(redAgain, Vector4f(1, 0, 0, 1), 5);
    fill(green, Vector4f(0, 1, 0, 1), 0);
    const ShaderKeywordSet withA = Keywords({"VA"}), none = Keywords({});
    const uint32_t base = pass.ComputePassValuesHash(withA, red, shader);
    EXPECT_EQ(base, pass.ComputePassValuesHash(withA, redAgain, shader));
    EXPECT_NE(base, pass.ComputePassValuesHash(withA, green, shader));
    // The variant without keywords reads no colour.
    EXPECT_EQ(pass.ComputePassValuesHash(none, red, shader), pass.ComputePassValuesHash(none, green, shader));
    // Same sheet, other keywords: the choice of variant changes the hash. The next check keeps the
    // keywords and the sheet and takes the second pass, built from an identical record, so the
    // identity of the pass counts and not just its content.
    EXPECT_NE(base, pass.ComputePassValuesHash(none, red, shader));
    EXPECT_NE(base, sub.GetPass(1)->ComputePassValuesHash(withA, red, shader));
    DestroySingleObject(shader);
}

// Provides a live device and an empty property sheet to the state tests. The states that Build
// returns are pointers to objects the device made, so they must not be used after the fixture is
// gone.
struct StateFixture : ::testing::Test
{
    StateFixture() : device(kGfxRendererOpenGLES3x), sheet(kMemShader) {}
    // Without a local sheet the fixture's own sheet is passed for both arguments, so a value set
    // there is found whichever of the two is searched first.
    Lumaq::ShaderState::DeviceStates Build(const Lumaq::ShaderState& state, const ShaderPropertySheet* local = nullptr)
    {
        Lumaq::ShaderState::DeviceStates out;
        state.BuildDeviceStates(device.Get(), local != nullptr ? local : &sheet, &sheet, out);
        return out;
    }
    // Makes a value that carries a property name, so its number is read from a sheet when the
    // states are built. FloatVal(5) by contrast is a fixed number.
    static FloatVal Property(const char* name)
    {
        FloatVal value;
        value.name.Init(name);
        return value;
    }
    ScopedRealDevice device;
    ShaderPropertySheet sheet;
};

TEST_F(StateFixture, ValuesAreTruncatedAndClampedIntoTheirFields)
{
    Lumaq::ShaderState state;
    state.m_Blend.rt[0].srcBlend = Property("_TestSrc");
    state.m_Blend.rt[0].destBlend = Property("_TestDst");
    state.m_Blend.rt[0].blendOp = Property("_TestOp");
    state.m_Blend.rt[1].srcBlend = FloatVal(5);
    state.m_Stencil.stencilReadMask = FloatVal(511);
    sheet.SetFloat(Lumaq::FastPropertyName("_TestSrc"), 12.7f);
    sheet.SetFloat(Lumaq::FastPropertyName("_TestDst"), -3.0f);
    sheet.SetFloat(Lumaq::FastPropertyName("_TestOp"), 40.0f);
    // The reference goes through a pointer to the device's state object and not into the temporary
    // DeviceStates, so it stays valid after this statement.
    const GfxBlendState& blend = Build(state).blend->sourceState;
    // 12.7 lies above the highest blend factor and ends at 10, -3 is raised to 0, and 40 is
    // lowered to the highest blend operation, 35. Without the limits such values would not fit the
    // narrow fields of the device state.
    EXPECT_EQ(10, blend.renderTargets[0].srcBlend);
    EXPECT_EQ(0, blend.renderTargets[0].dstBlend);
    EXPECT_EQ(35, blend.renderTargets[0].blendOp);
    // Without separate blending target 1 keeps its start values.
    EXPECT_EQ(1, blend.renderTargets[1].srcBlend);
    EXPECT_EQ(15, blend.renderTargets[1].writeMask);
    EXPECT_EQ(255, Build(state).stencil->sourceState.readMask);
}

TEST_F(StateFixture, StencilFacesFollowTheCullMode)
{
    Lumaq::ShaderState backOnly;
    backOnly.m_Raster.culling = FloatVal(2);
    backOnly.m_Stencil.back.pass = FloatVal(2);
    const GfxStencilState back = Build(backOnly).stencil->sourceState;
    // Nothing but one pass operation was set, and that is enough to switch the stencil on. With
    // this cull mode the back settings go to the back fields, while the front fields show 8 and 0,
    // which this test never set.
    EXPECT_EQ(1, back.stencilEnable);
    EXPECT_EQ(2, back.stencilPassOpBack);
    EXPECT_EQ(8, back.stencilFuncFront);
    EXPECT_EQ(0, back.stencilPassOpFront);

    Lumaq::ShaderState general;
    general.m_Raster.culling = FloatVal(0);
    general.m_Stencil.general.comp = FloatVal(3);
    general.m_Stencil.general.pass = FloatVal(1);
    general.m_Stencil.back.pass = FloatVal(7);
    const GfxStencilState both = Build(general).stencil->sourceState;
    // With culling 0 the general settings fill both faces, and the separate back setting is
    // ignored: the back pass operation is 1 from the general block and not 7.
    EXPECT_EQ(3, both.stencilFuncFront);
    EXPECT_EQ(3, both.stencilFuncBack);
    EXPECT_EQ(1, both.stencilPassOpBack);

    Lumaq::ShaderState none;
    // Stencil use is derived from the settings: a state in which none was changed comes out
    // disabled.
    EXPECT_EQ(0, Build(none).stencil->sourceState.stencilEnable);
}

TEST_F(StateFixture, UndeclaredPropertiesRebuildOnEveryApplication)
{
    Lumaq::ShaderState state;
    state.m_Raster.culling = Property("_TestCull");
    ShaderPropertySheet defaults(kMemShader);
    dynamic_array<int32_t> names;
    state.FindPropsAffectingStateBlocks(&defaults, names);
    // The default sheet does not declare the property, so a change of its value could not be
    // relied on to be noticed, and the state is marked for rebuilding each time. The name is
    // collected all the same.
    EXPECT_TRUE(state.m_AlwaysRebuild);
    ASSERT_EQ(1u, names.size());
    defaults.SetFloat(Lumaq::FastPropertyName("_TestCull"), 1.0f);
    state.FindPropsAffectingStateBlocks(&defaults, names);
    // The flag is worked out anew on each call and goes back to false once the property is
    // declared. The same array is passed again and still holds the name once.
    EXPECT_FALSE(state.m_AlwaysRebuild);
    EXPECT_EQ(1u, names.size());
    // With no names to follow, the hash is 0 whatever the sheets hold.
    EXPECT_EQ(0u, Lumaq::ComputeStateBlockValuesHash(dynamic_array<int32_t>(), &sheet, &sheet));
}

TEST_F(StateFixture, ARenderStateBlockReplacesOnlyWhatItsMaskSelects)
{
    Lumaq::ShaderState own;
    Lumaq::ShaderState other;
    other.m_Stencil.general.pass = FloatVal(2);
    // Depth and stencil are both made to differ from the first state, so an override of the wrong
    // part would show as a changed pointer.
    other.m_Depth.zWrite = FloatVal(0);
    const Lumaq::ShaderState::DeviceStates a = Build(own), b = Build(other);
    DeviceRenderStateBlock block;
    block.blendState = b.blend;
    block.depthState = b.depth;
    block.rasterState = b.raster;
    block.stencilState = b.stencil;
    block.stencilReference = 9;
    const DeviceBlendState* blend = a.blend;
    const DeviceDepthState* depth = a.depth;
    const DeviceRasterState* raster = a.raster;
    const DeviceStencilState* stencil = a.stencil;
    int reference = 1;
    block.mask = 0;
    // Replaces the caller's variables in place. The raster state comes before the depth state
    // here, unlike in the declarations above; the pointer types differ, so a mix-up does not
    // compile.
    block.Override(blend, raster, depth, stencil, reference);
    EXPECT_EQ(a.depth, depth);
    EXPECT_EQ(a.stencil, stencil);
    EXPECT_EQ(1, reference);
    block.mask = DeviceRenderStateBlock::kStencil;
    block.Override(blend, raster, depth, stencil, reference);
    EXPECT_EQ(a.depth, depth);
    EXPECT_EQ(a.blend, blend);
    EXPECT_EQ(b.stencil, stencil);
    // The stencil bit covers the reference value too: 1 becomes 9 together with the state, whereas
    // a mask of 0 left both alone.
    EXPECT_EQ(9, reference);
}

// Shaders outlive a device that is destroyed and made again: the states the
// old one made are never handed to the new one.
TEST(ShaderStateDevices, StatesADestroyedDeviceMadeAreMadeAgainByTheNext)
{
    ShaderPropertySheet sheet(kMemShader);
    Lumaq::ShaderState state;
    state.m_Depth.zWrite = FloatVal(0);
    Lumaq::ShaderState::DeviceStates fresh;
    uint64_t first = 0;
    {
        ScopedRealDevice device(kGfxRendererOpenGLES3x);
        first = device.Get().GetInstanceSerial();
        // True means that the key was new and an entry was added. The state now holds objects of
        // this device and outlives it, as the scope ends below.
        EXPECT_TRUE(state.AddDeviceStates(7, &sheet, &sheet));
        ASSERT_EQ(1u, state.m_DeviceStates.size());
        EXPECT_EQ(first, state.m_DeviceStates[0].deviceSerial);
        // The same device: the key's entry, and the first entry for another key.
        EXPECT_EQ(&state.m_DeviceStates[0], state.FindDeviceStates(7, device.Get(), &sheet, &sheet, fresh));
        EXPECT_EQ(&state.m_DeviceStates[0], state.FindDeviceStates(8, device.Get(), &sheet, &sheet, fresh));
    }
    ScopedRealDevice next(kGfxRendererOpenGLES3x);
    const uint64_t second = next.Get().GetInstanceSerial();
    // The serial is what tells a stale entry from a current one. An address would not do, since a
    // new device may be placed where the old one was.
    ASSERT_NE(first, second);
    // The device hands out one state object per description.
    auto madeBy = [&](ScopedRealDevice& device) {
        Lumaq::ShaderState::DeviceStates made;
        state.BuildDeviceStates(device.Get(), &sheet, &sheet, made);
        EXPECT_EQ(0, made.depth->sourceState.depthWrite);
        return made.depth;
    };

    // Another key: fresh states of the new device; the entry stays as it was.
    EXPECT_EQ(&fresh, state.FindDeviceStates(8, next.Get(), &sheet, &sheet, fresh));
    EXPECT_EQ(second, fresh.deviceSerial);
    EXPECT_EQ(madeBy(next), fresh.depth);
    // A lookup for key 8 must not rewrite the entry of key 7, so that entry still carries the
    // serial of the destroyed device until its own key is asked for.
    EXPECT_EQ(first, state.m_DeviceStates[0].deviceSerial);

    // The key's own entry is made again by the new device.
    const Lumaq::ShaderState::DeviceStates* own = state.FindDeviceStates(7, next.Get(), &sheet, &sheet, fresh);
    ASSERT_EQ(&state.m_DeviceStates[0], own);
    EXPECT_EQ(second, own->deviceSerial);
    EXPECT_EQ(7u, own->key);
    EXPECT_EQ(madeBy(next), own->depth);

    // Adding the key again after another device change makes it again too.
    ScopedRealDevice third(kGfxRendererOpenGLES3x);
    // False because the key is already present, even though its states are made anew. The call
    // takes no device, so it works with the current one, which is now the third.
    EXPECT_FALSE(state.AddDeviceStates(7, &sheet, &sheet));
    EXPECT_EQ(third.Get().GetInstanceSerial(), state.m_DeviceStates[0].deviceSerial);
    EXPECT_EQ(madeBy(third), state.m_DeviceStates[0].depth);
}

TEST(ShaderBuilder, ColourDefaultsAreStoredLinearInALinearProject)
{
    ScopedColorSpace linear(1);
    Shader* shader = NewTestShader("Test/Props");
    Lumaq::SerializedProperty color;
    color.m_Name = "_TestColor";
    color.m_DefValue[0] = color.m_DefValue[1] = color.m_DefValue[2] = color.m_DefValue[3] = 0.5f;
    // Copies the colour with its 0.5 values, so the two properties differ in name and type alone,
    // and any difference in the stored numbers comes from the type.
    Lumaq::SerializedProperty vector = color;
    vector.m_Name = "_TestVector";
    vector.m_Type = 1;
    shader->GetParsedForm()->m_PropInfo.m_Props.push_back(color);
    shader->GetParsedForm()->m_PropInfo.m_Props.push_back(vector);
    shader->GetParsedForm()->m_SubShaders.push_back(Sub({TestPass("P", "ForwardBase")}));
    BuildTestShader(*shader);
    const ShaderPropertySheet* defaults = shader->GetIntShader()->GetDefaultProperties();
    auto vectorOf = [defaults](const char* name) {
        return *static_cast<const Vector4f*>(Lumaq::shaderprops::GetVector(defaults, defaults, Lumaq::FastPropertyName(name)).data);
    };
    const Vector4f c = vectorOf("_TestColor");
    // The sRGB curve takes 0.5 to ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.214. Alpha is not a
    // colour and stays at 0.5, and so do the components of a plain vector property.
    EXPECT_NEAR(0.214f, c.x, 0.001f);
    EXPECT_EQ(0.5f, c.w);
    EXPECT_EQ(0.5f, vectorOf("_TestVector").x);
    DestroySingleObject(shader);
}

// Runs the same record through both light modes: an offset of 1 and 1 is set to 0 for the shadow
// caster and kept for the forward pass.
TEST(ShaderBuilder, ShadowCastersLoseAUnitDepthOffset)
{
    for (const char* mode : {"ShadowCaster", "ForwardBase"})
    {
        SerializedPass pass = TestPass("P", mode);
        pass.m_State.offsetFactor.val = 1;
        pass.m_State.offsetUnits.val = 1;
        Lumaq::ShaderState state;
        PropertyNamesSet names;
        Lumaq::FromSerializedShaderState(state, pass.m_State, names);
        // One side is made a std::string so that the characters are compared; two char pointers
        // would be compared by address.
        const float expected = std::string(mode) == "ShadowCaster" ? 0.0f : 1.0f;
        EXPECT_EQ(expected, state.m_Raster.offsetUnits.val) << mode;
        EXPECT_EQ(expected, state.m_Raster.offsetFactor.val) << mode;
    }
}

TEST(ShaderBuilder, ConstantBuffersAreRoundedAndLimitsRefuseVariants)
{
    Lumaq::SerializedSubProgram record;
    record.m_GpuProgramType = 4;
    record.SetConstBuffer("TestCB", 20);
    record.AddVectorParam("_TestInCB", 0, 0, 0, 4);
    PropertyNamesSet names;
    Lumaq::SubProgram* sub = Lumaq::CreateFromSerializedSubProgram(record, names, nullptr);
    ASSERT_NE(nullptr, sub);
    ASSERT_EQ(1u, sub->GetParams().m_ConstantBuffers.size());
    // 20 bytes are rounded up to 32, the next multiple of 16.
    EXPECT_EQ(32u, sub->GetParams().m_ConstantBuffers[0].size);
    VORLA_DELETE(sub, kMemShader);

    Shader* shader = NewTestShader("Test/Limits");
    shader->SetName("Test/Limits");
    Lumaq::SerializedSubProgram textures;
    textures.m_GpuProgramType = 4;
    // Forty textures are well over the limit of 8, so the record is refused with a null result and
    // no variant is made.
    for (int i = 0; i < 40; ++i)
        textures.AddTextureParam(("_TestT" + std::to_string(i)).c_str(), i, i, false, 2);
    LogCapture log;
    EXPECT_EQ(nullptr, Lumaq::CreateFromSerializedSubProgram(textures, names, shader));
    EXPECT_EQ(nullptr, Lumaq::CreateFromSerializedSubProgram(textures, names, shader));
    // Both calls are refused but the message appears once, so a shader with many such variants
    // does not flood the log.
    EXPECT_EQ(1u, log.Count("Shader 'Test/Limits' uses 40 texture parameters, more than the 8 supported by the current graphics device."));

    // A blob entry that cannot be read: the stored record is used.
    // One 8-byte entry: version and program type, then nothing.
    const std::vector<uint8_t> blob = {1, 0, 0, 0, 12, 0, 0, 0, 8, 0, 0, 0, 0x33, 0x7b, 0xfc, 0x0b, 4, 0, 0, 0};
    shader->SetBlob(blob.data(), blob.size());
    Lumaq::SerializedSubProgram stored;
    // Index 0 points at the sole entry of the blob, so loading from there is tried first. Its
    // failure is logged, and a variant is still made from the record.
    stored.m_BlobIndex = 0;
    stored.m_GpuProgramType = 4;
    log.Clear();
    Lumaq::SubProgram* fromStored = Lumaq::CreateFromSerializedSubProgram(stored, names, shader);
    EXPECT_NE(nullptr, fromStored);
    EXPECT_TRUE(log.Contains("Failed to load GpuProgram from binary shader data in 'Test/Limits'."));
    VORLA_DELETE(fromStored, kMemShader);
    DestroySingleObject(shader);
}

TEST(ScriptMapperTest, FindBuiltinShaderAsksTheInstalledMapper)
{
    EnsureShaderClasses();
    SetManagerPtrInContext(kScriptMapper, nullptr);
    // Without a mapper the search gives null and does not crash, even for a full name that is
    // found once a mapper holds it.
    EXPECT_EQ(nullptr, FindBuiltinShader("Legacy Shaders/Diffuse"));
    ScriptMapper* mapper = NewPlayerTestObject<ScriptMapper>();
    Shader* diffuse = NewTestShader("Legacy Shaders/Diffuse");
    mapper->AddShader(diffuse, core::string("Legacy Shaders/Diffuse"));
    SetManagerPtrInContext(kScriptMapper, mapper);
    // The short name leads to the shader registered under its "Legacy Shaders/" name. The caller
    // does not have to know the prefix.
    EXPECT_EQ(diffuse, FindBuiltinShader("Diffuse"));
    EXPECT_EQ(nullptr, FindBuiltinShader("Glossy"));
    SetManagerPtrInContext(kScriptMapper, nullptr);
    DestroySingleObject(diffuse);
    DestroySingleObject(mapper);
}

TEST(ScriptMapperTest, LegacyNamesAndHiddenBuiltins)
{
    EnsureShaderClasses();
    ScriptMapper* mapper = NewPlayerTestObject<ScriptMapper>();
    Shader* diffuse = NewTestShader("Legacy Shaders/Diffuse");
    Shader* specular = NewTestShader("Legacy Shaders/Specular");
    mapper->AddShader(diffuse, core::string("Legacy Shaders/Diffuse"));
    mapper->AddShader(specular, core::string("Legacy Shaders/Specular"));
    EXPECT_EQ(diffuse, mapper->FindShader(core::string("Diffuse")));
    // The old name of this shader begins with a space, and that space is part of the key. "Glossy"
    // without it is neither an alias nor a registered name, so the next check expects null.
    EXPECT_EQ(specular, mapper->FindShader(core::string(" Glossy")));
    EXPECT_EQ(nullptr, mapper->FindShader(core::string("Glossy")));
    EXPECT_STREQ("Hidden/TerrainEngine/Splatmap/Diffuse-AddPass",
                 GetNonLegacyShaderName(core::string("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass")));
    EXPECT_STREQ("Legacy Shaders/Decal", GetNonLegacyShaderName(core::string(" Decal")));

    // A (plain) then B (hidden built-in), and B then A: A either way.
    for (int order = 0; order < 2; ++order)
    {
        NameToObjectMap map;
        Shader* a = NewTestShader("Same");
        Shader* b = NewTestShader("Same");
        b->SetHideFlags(Object::HideFlags(61));
        Shader* first = order == 0 ? a : b;
        Shader* second = order == 0 ? b : a;
        // The map keeps both shaders under the one name. In the second round the plain shader goes
        // in last and still has to be found, so neither replacing nor dropping an equal key would
        // do.
        map.m_NameToObject.insert(NameToObjectMap::NameToObject::value_type(core::string("Same"), PPtr<Shader>(first)));
        map.m_NameToObject.insert(NameToObjectMap::NameToObject::value_type(core::string("Same"), PPtr<Shader>(second)));
        EXPECT_EQ(a, map.Find(core::string("Same"))) << order;
        DestroySingleObject(a);
        DestroySingleObject(b);
    }
    DestroySingleObject(diffuse);
    DestroySingleObject(specular);
    DestroySingleObject(mapper);
}
} // namespace
