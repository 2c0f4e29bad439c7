/*
 * Checks by ear, so to speak, that script filters on an AudioListener's object take part in the
 * final mix. A constant sound plays into a channel group the listener's filters act on, a test
 * script halves the samples it is given, and the level of a mixed block tells whether the filter
 * is connected. The tests cover either order of adding the components, a filter already claimed by
 * a source, and closing or restarting FMOD. A restart takes the constant with it, so it must be
 * started again before the level is measured.
 */
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioScriptBufferManager.h"
#include "Runtime/BaseClasses/BatchDelete.h"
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

#include <cmath>
#include <vector>

namespace
{
// Registers a class only if it is missing, because the source filter tests ask for some of the
// same ones.
void RegisterListenerClasses()
{
    RegisterClassUnlessThere(11, &RegisterClass_AudioManager);
    RegisterClassUnlessThere(180, &RegisterClass_AudioBehaviour);
    RegisterClassUnlessThere(81, &RegisterClass_AudioListener);
}
// The comma expression runs the call during static initialization, before any test starts; the
// variable itself only gives the call a place to stand.
const bool s_ListenerClassesAdded = (ScriptingTests::AddClassRegistration(&RegisterListenerClasses), true);

// Its size goes into the class table below, so a field added here is accounted for in the script
// instance.
struct HalverScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
};

// Works in place, as the array is also the way back to the mixer. The length counts samples over
// all channels, so the integer argument is not needed.
void Halve(HalverScript*, DravikArray* data, int32_t)
{
    float* samples = ScriptFilterSamples(data);
    for (uint32_t i = 0; i < data->length; ++i)
        samples[i] *= 0.5f;
}

// The signature text has to agree with the C++ function behind the thunk: the float array is the
// DravikArray and the integer the int32_t.
const DravikMethodDefinition kHalverMethods[] = {
    {"OnAudioFilterRead", "System.Void", "System.Single[],System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&Halve>},
};
// The namespace and class name here are the ones HalverClass looks up.
const DravikClassDefinition kClasses[] = {
    {"ListenerFilterTests", "Halver", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(HalverScript), {}, kHalverMethods},
};

// The static image adds the classes once, on the first call; later calls only do the lookup.
ScriptingClassPtr HalverClass()
{
    static DravikImage* image = AddTestScriptClasses(kClasses);
    return dravik_class_from_name(image, "ListenerFilterTests", "Halver");
}

// A started manager, a looping constant playing into "FX_UseVol" (below
// "FX_IgnoreVol", where the listener puts its filters), the module's filter rows.
class AudioListenerFilterTest : public ScriptFilterSceneTest
{
protected:
    void SetUp() override
    {
        ScriptFilterSceneTest::SetUp();
        // A failed ASSERT in a called function returns from that function only, so the caller has
        // to check before it goes on.
        if (HasFatalFailure())
            return;
        PlayConstant();
    }
    // The kit releases its sounds when it closes; a restart needs a new one.
    void PlayConstant()
    {
        FMOD::Channel* channel = nullptr;
        StartConstant(&channel);
        if (HasFatalFailure())
            return;
        // The channel is moved to its group before it is unpaused, so it is not heard through
        // another group first.
        ASSERT_EQ(FMOD_OK, channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume()));
        ASSERT_EQ(FMOD_OK, channel->setPaused(false));
    }
    MonoBehaviour* AddHalver(GameObject& go) { return AddScript(go, HalverClass()); }
    // The left sample of the middle of one mixed block, over the master volume.
    float Level() { return MixedLevel(); }
};
} // namespace

TEST_F(AudioListenerFilterTest, AScriptFilterOnTheListenersObjectFiltersTheMix)
{
    // Filter first and listener after, or the other way round (the added
    // component's message): either way the filter joins the mix.
    for (bool listenerFirst : {false, true})
    {
        LogCapture log;
        // Measured again in each pass, which also shows that the pass before left nothing in the
        // mix.
        const float plain = Level();
        ASSERT_GT(plain, 0.0f);
        GameObject& ears = Object(listenerFirst ? "listener first" : "filter first");
        MonoBehaviour* filter = nullptr;
        AudioListener* listener = nullptr;
        if (listenerFirst)
        {
            listener = static_cast<AudioListener*>(AddComponent(ears, "AudioListener"));
            EXPECT_NEAR(Level(), plain, 1e-6f) << "no filter yet";
            filter = AddHalver(ears);
        }
        else
        {
            filter = AddHalver(ears);
            EXPECT_NEAR(Level(), plain, 1e-6f) << "a filter no listener routed is not in the mix";
            listener = static_cast<AudioListener*>(AddComponent(ears, "AudioListener"));
        }
        ASSERT_NE(filter, nullptr);
        ASSERT_NE(listener, nullptr);
        EXPECT_NEAR(Level(), 0.5f * plain, 1e-6f) << listenerFirst;
        EXPECT_EQ(filter->GetAudioCustomFilter()->m_Listener, listener);
        EXPECT_EQ(log.Text(), "");
        // The object goes with both components, so the second pass starts with neither a listener
        // nor a filter.
        DestroyObjectHighLevel(&ears);
        EXPECT_NEAR(Level(), plain, 1e-6f) << "the filter goes with its object";
    }
}

TEST_F(AudioListenerFilterTest, AFilterASourceOfTheObjectPlaysStaysWithIt)
{
    const float plain = Level();
    GameObject& ears = Object("ears");
    MonoBehaviour* filter = AddHalver(ears);
    ASSERT_NE(filter, nullptr);
    // Any audio behaviour of the same object stands in for its source here.
    AudioListener* listener = static_cast<AudioListener*>(AddComponent(ears, "AudioListener"));
    // Adding the listener has already routed the filter. The next lines undo that by hand and set
    // up a filter claimed by a source: no listener, a playing source on the same object, and the
    // effect out of the mix.
    listener->SetEnabled(false);
    filter->GetAudioCustomFilter()->m_Listener = nullptr;
    filter->GetAudioCustomFilter()->m_PlayingSource = listener;
    FMOD::DSP* dsp = filter->GetDSP();
    dsp->remove();
    // Enabling the listener makes it route its filters again. It has to pass over this one, or the
    // filter would be connected twice: for the source and for the listener.
    listener->SetEnabled(true);
    EXPECT_EQ(filter->GetAudioCustomFilter()->m_Listener, nullptr);
    EXPECT_NEAR(Level(), plain, 1e-6f);

    // A source on another object does not hold it back.
    GameObject& elsewhere = Object("elsewhere");
    AudioListener* other = static_cast<AudioListener*>(AddComponent(elsewhere, "AudioListener"));
    filter->GetAudioCustomFilter()->m_PlayingSource = other;
    // With the claiming source on a different object the filter counts as free, so the listener
    // takes it and the level drops to half.
    listener->ApplyFilters();
    EXPECT_EQ(filter->GetAudioCustomFilter()->m_Listener, listener);
    EXPECT_NEAR(Level(), 0.5f * plain, 1e-6f);
}

TEST_F(AudioListenerFilterTest, ARestartOfTheKitPutsTheListenersFiltersBack)
{
    const float plain = Level();
    GameObject& ears = Object("ears");
    MonoBehaviour* filter = AddHalver(ears);
    AddComponent(ears, "AudioListener");
    ASSERT_NEAR(Level(), 0.5f * plain, 1e-6f);
    LogCapture log;
    m_Manager->ShutdownReinitializeAndReload(kFMODOutputNoSound);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    PlayConstant();
    // The new effect is in the new tree; its bypass is the restart's business
    // for script components, switched here by hand.
    FMOD::DSP* dsp = filter->GetDSP();
    ASSERT_NE(dsp, nullptr);
    dsp->setBypass(false);
    // The level from before the restart still serves as the measure, since the same constant plays
    // into the same kind of group.
    EXPECT_NEAR(Level(), 0.5f * plain, 1e-6f);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(AudioListenerFilterTest, ClosingTheKitCleansTheFiltersOfADisabledListenerToo)
{
    GameObject& ears = Object("ears");
    MonoBehaviour* filter = AddHalver(ears);
    AudioListener* listener = static_cast<AudioListener*>(AddComponent(ears, "AudioListener"));
    // Without this check the null test after the closing would also pass for a filter that never
    // had an effect.
    ASSERT_NE(filter->GetDSP(), nullptr);
    listener->SetEnabled(false);
    // The manager no longer knows the disabled listener as the current one, so the cleanup must
    // reach its filters another way. A DSP pointer left behind would refer to a closed system.
    ASSERT_EQ(m_Manager->GetAudioListener(), nullptr);
    LogCapture log;
    m_Manager->CloseFMOD();
    EXPECT_EQ(filter->GetDSP(), nullptr) << "the filter's effect went with the kit";
    // The filter stays on its object while FMOD is opened and used again, and none of this may log
    // anything.
    ASSERT_TRUE(m_Manager->InitFMOD(kFMODOutputNoSound));
    PlayConstant();
    EXPECT_EQ(log.Text(), "");
}
