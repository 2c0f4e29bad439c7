/*
 * Checks how an AudioSource uses the script filters on its own object. In the first tests a
 * constant is routed into the source's dry group, and a script that quarters the samples shows in
 * the mixed level whether the filter sits in the chain. The later tests play a source without a
 * clip, where the script filter itself becomes the sound, and look at who owns the filter.
 * Ownership is kept in the filter's listener and playing source fields: whichever of the two
 * claims the filter first keeps it.
 */
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioScriptBufferManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Modules/AudioFilters/ScriptFilterTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Covers the clip classes as well as the source. Those also asked for by the listener tests are
// skipped if they are already there.
void RegisterSourceClasses()
{
    RegisterClassUnlessThere(11, &RegisterClass_AudioManager);
    RegisterClassUnlessThere(180, &RegisterClass_AudioBehaviour);
    RegisterClassUnlessThere(81, &RegisterClass_AudioListener);
    RegisterClassUnlessThere(271, &RegisterClass_SampleClip);
    RegisterClassUnlessThere(83, &RegisterClass_AudioClip);
    RegisterClassUnlessThere(82, &RegisterClass_AudioSource);
}
// Runs during static initialization, so the classes are on the list before the test environment
// needs them.
const bool s_SourceClassesAdded = (ScriptingTests::AddClassRegistration(&RegisterSourceClasses), true);

struct QuarterScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
};

// Quarters the samples in place. One pass gives 0.25 and two would give 0.0625, so a filter
// connected twice would show in the level.
void Quarter(QuarterScript*, DravikArray* data, int32_t)
{
    float* samples = ScriptFilterSamples(data);
    for (uint32_t i = 0; i < data->length; ++i)
        samples[i] *= 0.25f;
}

// The method is found by its name and signature, so both must stay in step with what the engine
// looks for and with the C++ function.
const DravikMethodDefinition kQuarterMethods[] = {
    {"OnAudioFilterRead", "System.Void", "System.Single[],System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&Quarter>},
};
const DravikClassDefinition kClasses[] = {
    {"SourceFilterTests", "Quarter", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(QuarterScript), {}, kQuarterMethods},
};

// Adds the class table on the first call only, then looks the class up by the names given there.
ScriptingClassPtr QuarterClass()
{
    static DravikImage* image = AddTestScriptClasses(kClasses);
    return dravik_class_from_name(image, "SourceFilterTests", "Quarter");
}

// A started manager and a looping constant the test routes into a source's
// dry group, so that what the source's filter chain does shows in the mix.
class AudioSourceFilterTest : public ScriptFilterSceneTest
{
protected:
    void SetUp() override
    {
        ScriptFilterSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        // Started but not yet routed; LevelThrough picks the group and unpauses the channel.
        StartConstant(&m_Channel);
    }
    MonoBehaviour* AddQuarter(GameObject& go) { return AddScript(go, QuarterClass()); }
    // Added outside play mode, so that it does not play on awake.
    AudioSource* AddSource(GameObject& go)
    {
        // The old state is kept and put back, as the rest of the test relies on the world being in
        // the mode the fixture chose.
        const bool playing = IsWorldPlaying();
        SetIsWorldPlaying(false);
        AudioSource* source = static_cast<AudioSource*>(AddComponent(go, "AudioSource"));
        SetIsWorldPlaying(playing);
        return source;
    }
    // The constant into the group, playing; the left sample of the middle of
    // one mixed block.
    float LevelThrough(FMOD::ChannelGroup* group)
    {
        EXPECT_EQ(FMOD_OK, m_Channel->setChannelGroup(group));
        EXPECT_EQ(FMOD_OK, m_Channel->setPaused(false));
        return MixedLevel();
    }

    // Belongs to the FMOD system; the fixture does not release it on its own.
    FMOD::Channel* m_Channel = nullptr;
};
} // namespace

TEST_F(AudioSourceFilterTest, TheSourcesScriptFiltersSitOnItsWetGroupUnlessItBypassesEffects)
{
    // The reference level, taken in the group for effects that use the volume, with no source
    // involved.
    const float plain = LevelThrough(m_Manager->GetChannelGroup_FX_UseVolume());
    ASSERT_GT(plain, 0.0f);
    for (bool bypass : {false, true})
    {
        LogCapture log;
        GameObject& go = Object(bypass ? "bypassing" : "filtered");
        AudioSource* source = AddSource(go);
        ASSERT_NE(source, nullptr);
        AddQuarter(go);
        // Set before the groups are created, so that the filter chain is built with the choice
        // already known.
        source->m_BypassEffects = bypass;
        source->CreateFMODGroups();
        ASSERT_NE(source->GetDryGroup(), nullptr);
        // The sound enters at the dry group and passes the wet group on its way out. With the
        // filter on the wet group a level of 0.8 would become 0.2; with the bypass it would stay
        // 0.8.
        EXPECT_NEAR(LevelThrough(source->GetDryGroup()), bypass ? plain : 0.25f * plain, 1e-6f) << bypass;
        EXPECT_EQ(log.Text(), "");
        // The constant leaves the source's dry group before the object, and the source with it, is
        // destroyed. The next pass needs the channel again.
        m_Channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume());
        DestroyObjectHighLevel(&go);
    }
}

TEST_F(AudioSourceFilterTest, AFilterAddedLaterJoinsTheChain)
{
    const float plain = LevelThrough(m_Manager->GetChannelGroup_FX_UseVolume());
    GameObject& go = Object("later");
    AudioSource* source = AddSource(go);
    source->CreateFMODGroups();
    // The groups exist but there is no filter yet, so passing through them must not change the
    // level.
    EXPECT_NEAR(LevelThrough(source->GetDryGroup()), plain, 1e-6f);
    AddQuarter(go);
    // The groups are not created again here: adding the script alone has to bring the filter into
    // the existing chain.
    EXPECT_NEAR(LevelThrough(source->GetDryGroup()), 0.25f * plain, 1e-6f);
}

TEST_F(AudioSourceFilterTest, WithoutAClipTheFirstScriptFilterIsTheSourcesSound)
{
    GameObject& go = Object("player");
    AudioSource* source = AddSource(go);
    MonoBehaviour* filter = AddQuarter(go);
    LogCapture log;
    // Counted first because the fixture's constant may be among the channels; only the difference
    // of one is checked.
    int before = 0;
    m_Manager->GetFMODSystem()->getChannelsPlaying(&before);
    source->Play();
    ASSERT_TRUE(source->GetMainChannel());
    // Play claims the filter for this source, which keeps a listener on the same object from
    // taking it.
    EXPECT_EQ(filter->GetAudioCustomFilter()->m_PlayingSource, source);
    EXPECT_TRUE(source->IsPlaying());
    // The manager's scheduled pass starts the filter's channel.
    m_Manager->ProcessScheduledSources();
    // Play only schedules the channel. Without the pass above it would not have been started, and
    // the count below would not rise.
    EXPECT_FALSE(source->GetMainChannel()->m_Paused);
    int playing = 0;
    m_Manager->GetFMODSystem()->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, before + 1);
    EXPECT_EQ(log.Text(), "");
    // Stopping also gives up the claim on the filter, so that it can be used again.
    source->Stop(true);
    EXPECT_EQ(filter->GetAudioCustomFilter()->m_PlayingSource, nullptr);
    EXPECT_FALSE(source->IsPlaying());
    // The kit's end notification frees the stopped channel's instance.
    m_Manager->GetFMODSystem()->update();
}

TEST_F(AudioSourceFilterTest, AFilterTheListenerTookIsNotPlayedByTheSource)
{
    GameObject& go = Object("both");
    MonoBehaviour* filter = AddQuarter(go);
    // The listener is added after the filter and before the source, so it is the first to claim
    // the filter.
    AddComponent(go, "AudioListener");
    ASSERT_NE(filter->GetAudioCustomFilter()->m_Listener, nullptr);
    AudioSource* source = AddSource(go);
    LogCapture log;
    source->Play();
    // Exactly one message: the refusal is reported, and not repeated within a single Play.
    EXPECT_EQ(log.Count("GameObject has both an AudioSource and an AudioListener attached. While built-in filters "
                        "like lowpass are instantiated separately, the custom script DSP filter components may only be "
                        "used by either the AudioSource or AudioListener at a time. In this case it was attached to "
                        "the AudioListener first, so it remains connected to this."),
              1u)
        << log.Text();
    // With no clip and its only filter taken, the source has nothing to play, so it must be left
    // without a channel and without a claim on the filter.
    EXPECT_FALSE(source->GetMainChannel());
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(filter->GetAudioCustomFilter()->m_PlayingSource, nullptr);
}
