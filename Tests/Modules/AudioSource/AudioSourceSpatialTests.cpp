// The audio source's spatial pass against numpy's float32 formulas: rolloff
// by mode, the curves read at distance, reverb room levels, doppler pitch,
// the low-pass drive, and the attenuation the kit's rolloff reads back.

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/AudioSourceSpatial.h"
#include "Modules/Audio/Public/sound/SoundUserDataGeneric.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Modules/AudioSource/AudioSourceTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The reference script's values, one per case.
std::vector<double> Reference(const std::string& command, const std::vector<std::string>& cases)
{
    // The interpreter and the source directory come from macros set by the build. The script runs
    // once with all cases as arguments and is expected to print one number for each, separated by
    // white space.
    std::string line = std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR +
                       "/Tests/Modules/AudioSource/audio_source_spatial_reference.py " + command;
    for (const std::string& c : cases)
        line += " " + c;
    int status = 0;
    const std::string out = RunCommand(line, &status);
    EXPECT_EQ(status, 0) << out;
    std::istringstream in(out);
    std::vector<double> values;
    for (double v; in >> v;)
        values.push_back(v);
    // Checked with EXPECT because ASSERT cannot be used in a function that returns a value. The
    // resize then lets callers index by case even if the script printed too little: a missing
    // value reads as 0 and the test fails instead of reading past the end.
    EXPECT_EQ(values.size(), cases.size()) << out;
    values.resize(cases.size());
    return values;
}

// Nine significant digits are enough to carry a 32-bit float through text unchanged, so the script
// starts from the same input as the code: 1/3 is written as 0.333333343.
std::string Join(std::initializer_list<float> values)
{
    std::ostringstream out;
    out.precision(9);
    const char* separator = "";
    for (float v : values)
    {
        out << separator << v;
        separator = ",";
    }
    return out.str();
}

// Replaces the whole curve. The keys are cleared in the container directly, so the cache has to be
// invalidated, or an evaluation might still use segments of the old keys.
void SetKeys(AnimationCurve& curve, std::initializer_list<AnimationCurve::Keyframe> keys)
{
    curve.m_Curve.clear();
    for (const AnimationCurve::Keyframe& key : keys)
        curve.AddKey(key);
    curve.InvalidateCache();
}

// The shared scene with a listener at the origin unless a test goes without,
// and sources placed on the z axis.
class AudioSourceSpatialTest : public AudioSourceSceneTest
{
protected:
    // Creates an object and enters its ID in the base fixture's list. A body gets no gravity, so
    // that a velocity set by a test is not changed by falling.
    GameObject& NewObject(const char* name, const Vector3f& position, bool withBody = false)
    {
        GameObject* go = NewPhysicsTestGameObject(name);
        m_Objects.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(position);
        if (withBody)
            AddPhysicsTestComponent<Rigidbody>(*go)->SetUseGravity(false);
        return *go;
    }
    void NewListener(const Vector3f& position)
    {
        AddPhysicsTestComponent<AudioListener>(NewObject("Listener", position));
    }
    // Gives back an ID that the tests resolve through Source(id). The blend curve is left as the
    // component made it; tests that depend on the blend set it themselves.
    int NewSource(const Vector3f& position, bool withBody = false)
    {
        AudioSource* source = AddPhysicsTestComponent<AudioSource>(NewObject("Source", position, withBody));
        source->SetAudioClip(&Clip());
        return source->GetInstanceID();
    }
};
} // namespace

TEST_F(AudioSourceSpatialTest, RolloffByModeMatchesTheReference)
{
    struct Case
    {
        // 0 is logarithmic, 1 linear and 2 custom. The value is stored without a cast to an
        // enumeration, which lets the last row pass an unknown 7.
        int mode;
        float minDistance, maxDistance, scale, distance;
        float expected;
    };
    // Logarithmic with scale 2 at distance 2: 1 / (1 + 2 * (2 - 1)) = 1/3. Linear at 6 between 1
    // and 11: (11 - 6) / 10 = 0.5. Custom at 2.5 of 10 reads the default curve at t = 0.25: 1 - 3
    // * 0.0625 + 2 * 0.015625 = 0.84375.
    const Case cases[] = {
        // Logarithmic: min / distance, clamped; the scale stretches past min.
        {0, 1, 500, 1, 0.5f, 1.0f},
        {0, 1, 500, 1, 2, 0.5f},
        {0, 1, 500, 1, 10, 0.1f},
        {0, 1, 500, 2, 2, 1.0f / 3.0f},
        {0, 1, 500, 2, 0.5f, 1.0f},
        {0, 0, 500, 1, 0, 0.0f},
        // Linear between min and max; max equal to min is flat.
        {1, 1, 11, 1, 6, 0.5f},
        {1, 1, 11, 1, 20, 0.0f},
        {1, 1, 11, 1, 0, 1.0f},
        {1, 4, 4, 1, 9, 1.0f},
        // Custom: the default curve at distance / max; max 0 is flat.
        {2, 1, 0, 1, 0, 1.0f},
        {2, 1, 0, 1, 7, 1.0f},
        {2, 1, 0, 1, 1000, 1.0f},
        {2, 1, 10, 1, 2.5f, 0.84375f},
        {2, 1, 10, 1, 5, 0.5f},
        {2, 1, 10, 1, 50, 0.0f},
        // An unknown mode does not attenuate.
        {7, 1, 10, 1, 50, 1.0f},
    };
    std::vector<std::string> args;
    for (const Case& c : cases)
        args.push_back(Join({float(c.mode), c.minDistance, c.maxDistance, c.scale, c.distance}));
    // One run of the script answers the whole table, so the results are matched to the cases by
    // index and the order of the arguments matters.
    const std::vector<double> reference = Reference("rolloff", args);

    const int id = NewSource(Vector3f(0, 0, 0));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        Manager().m_RolloffScale = c.scale;
        AudioSource& source = Source(id);
        source.m_RolloffMode = c.mode;
        source.m_MinDistance = c.minDistance;
        source.m_MaxDistance = c.maxDistance;
        // The distance is passed in directly, so this test needs neither a listener nor a frame.
        const float gain = source.EvaluateAttenuationCurve(c.distance);
        // Checked against the script and against the value worked out by hand, so a mistake made
        // in both the code and the script would still show.
        EXPECT_NEAR(gain, reference[i], 1e-6) << "case " << i;
        EXPECT_NEAR(gain, c.expected, 1e-6) << "case " << i;
    }
}

TEST_F(AudioSourceSpatialTest, CurvesAreReadAtDistanceIntoBlendSpreadAndReverbLevels)
{
    using Key = AnimationCurve::Keyframe;
    // Stands in for a stored key that is not a number. Simple comparisons with NaN are false, so a
    // clamp has to be written to catch it; the last row expects the low end of each range.
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::initializer_list<Key> pan, spread, mix;
        float maxDistance;
        bool bypassReverb;
        float blend, spreadDegrees, reverbMix;
    };
    // The source stands 10 from the listener.
    const Case cases[] = {
        // One key counts at every distance.
        {{Key(0, 0.7f)}, {Key(0, 0.5f)}, {Key(0, 1.1f)}, 500, false, 0.7f, 180, 1.1f},
        // Two keys are read at distance / max: 10 / 20 on straight lines.
        {{Key(0, 0, 1, 1), Key(1, 1, 1, 1)}, {Key(0, 0, 1, 1), Key(1, 1, 1, 1)}, {Key(0, 1, -1, -1), Key(1, 0, -1, -1)},
         20, false, 0.5f, 180, 0.5f},
        // Max 0: the first key of any curve.
        {{Key(0, 0.25f, 1, 1), Key(1, 1, 1, 1)}, {Key(0, 0, 0, 0), Key(1, 1, 0, 0)}, {Key(0, 0, 0, 0), Key(1, 1, 0, 0)},
         0, false, 0.25f, 0, 0.0f},
        // Out of range values are clamped.
        {{Key(0, 3)}, {Key(0, 2)}, {Key(0, 1.5f)}, 500, false, 1.0f, 360, 1.1f},
        {{Key(0, -1)}, {Key(0, -1)}, {Key(0, -1)}, 500, false, 0.0f, 0, 0.0f},
        // Bypassing the zones is no mix at all.
        {{Key(0, 1)}, {Key(0, 0)}, {Key(0, 1)}, 500, true, 1.0f, 0, 0.0f},
        // A broken stored key reaches the channels as the range's low end.
        {{Key(0, kNaN)}, {Key(0, kNaN)}, {Key(0, kNaN)}, 500, false, 0.0f, 0, 0.0f},
    };
    NewListener(Vector3f(0, 0, 0));
    const int id = NewSource(Vector3f(0, 0, 10));
    // The script gets the expected mixes, not the raw keys, so the room levels are checked on
    // values that are already clamped.
    std::vector<std::string> mixes;
    for (const Case& c : cases)
        mixes.push_back(Join({c.reverbMix}));
    const std::vector<double> rooms = Reference("room", mixes);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        AudioSource& source = Source(id);
        SetKeys(source.GetAudioParameters().panLevelCustomCurve, c.pan);
        SetKeys(source.GetAudioParameters().spreadCustomCurve, c.spread);
        SetKeys(source.GetAudioParameters().reverbZoneMixCustomCurve, c.mix);
        source.m_MaxDistance = c.maxDistance;
        source.m_BypassReverbZones = c.bypassReverb;
        // Runs one pass by hand, so each case sees the curves just set without waiting for a
        // frame.
        source.CacheFrameParameters();
        const AudioSource::ParameterCache& cache = source.GetParameterCache();
        EXPECT_NEAR(cache.distance, 10.0f, 1e-6f) << "case " << i;
        EXPECT_NEAR(cache.spatialBlendLevel, c.blend, 1e-6f) << "case " << i;
        EXPECT_NEAR(cache.spread, c.spreadDegrees, 1e-4f) << "case " << i;
        EXPECT_NEAR(cache.reverbZoneMix, c.reverbMix, 1e-6f) << "case " << i;
        EXPECT_EQ(cache.reverbRoomLevel, static_cast<int>(rooms[i])) << "case " << i;
    }
    // The named levels themselves.
    EXPECT_EQ(ReverbRoomLevelForMix(1.1f), 1000);
    // At 0.5 the level is 2000 * log10(0.5) = -602.06, kept as the whole number -602. A mix of 0
    // has no logarithm and gets the floor of -10000, while the stretch from 1 to 1.1 climbs from 0
    // to 1000.
    EXPECT_EQ(ReverbRoomLevelForMix(1.0f), 0);
    EXPECT_EQ(ReverbRoomLevelForMix(0.5f), -602);
    EXPECT_EQ(ReverbRoomLevelForMix(0.0f), -10000);
}

TEST_F(AudioSourceSpatialTest, WithoutAListenerEveryCurveIsReadAtZero)
{
    // Placed away from the origin so that a distance measured from (0, 0, 0) would be about 8.66
    // and could not be taken for the expected 0.
    const int id = NewSource(Vector3f(5, 5, 5));
    AudioSource& source = Source(id);
    SetKeys(source.GetAudioParameters().panLevelCustomCurve,
            {AnimationCurve::Keyframe(0, 0.25f, 1, 1), AnimationCurve::Keyframe(1, 1, 1, 1)});
    source.m_MaxDistance = 10;
    source.m_MinDistance = 0;
    source.m_RolloffMode = AudioSource::kRolloffLogarithmic;
    source.CacheFrameParameters();
    const AudioSource::ParameterCache& cache = source.GetParameterCache();
    EXPECT_EQ(cache.distance, 0.0f);
    // With nothing to measure from, the offset is a unit step along z and not a zero vector, even
    // though the distance is 0.
    EXPECT_EQ(cache.listenerOffset.z, 1.0f);
    EXPECT_EQ(Magnitude(cache.relativeVelocity), 0.0f);
    // At distance 0 the two-key curve is read at its start, so the blend is the first key's 0.25.
    EXPECT_NEAR(cache.spatialBlendLevel, 0.25f, 1e-6f);
    // Min 0 at distance 0: nothing of the logarithmic rolloff is left.
    EXPECT_EQ(cache.distanceAttenuation, 0.0f);
    // Without a listener the listener's matrix is the source's own.
    EXPECT_EQ(cache.listenerMatrix.Get(0, 3), 5.0f);
    EXPECT_EQ(cache.sourceMatrix.Get(0, 3), 5.0f);
}

// The pass's position and source matrix are the transform's own world pose,
// to the bit, for a root and for a child under a turned, scaled parent; a
// moved transform gives its new pose in the next pass.
TEST_F(AudioSourceSpatialTest, ThePassTakesTheTransformsWorldPoseForRootsAndChildren)
{
    NewListener(Vector3f(1, 2, 3));
    // A turn about no main axis, together with uneven scales on parent and child, fills the whole
    // matrix, so a swapped row or a skipped parent would show in the comparison.
    const Quaternionf turned = Normalize(Quaternionf(0.2f, -0.5f, 0.3f, 0.8f));
    GameObject& parent = NewObject("Parent", Vector3f(4, -1, 2));
    Transform& parentTransform = *parent.QueryComponent<Transform>();
    parentTransform.SetRotation(Normalize(Quaternionf(-0.1f, 0.4f, 0.7f, 0.3f)));
    parentTransform.SetLocalScale(Vector3f(1.5f, 0.5f, 2.0f));
    const int root = NewSource(Vector3f(3, 0.5f, -7));
    const int child = NewSource(Vector3f(-2, 6, 1.25f));
    Source(child).GetGameObject().QueryComponent<Transform>()->SetParent(&parentTransform);
    for (const int id : {root, child})
    {
        Transform& transform = *Source(id).GetGameObject().QueryComponent<Transform>();
        transform.SetRotation(turned);
        transform.SetLocalScale(Vector3f(0.75f, 3.0f, 1.1f));
        // Two positions for each source: the second shows that a pass reads the transform again
        // and does not reuse the pose it took before.
        for (const Vector3f& moved : {Vector3f(3, 0.5f, -7), Vector3f(-8, 2.5f, 0.3f)})
        {
            transform.SetPosition(moved);
            Source(id).CacheFrameParameters();
            const AudioSource::ParameterCache& cache = Source(id).GetParameterCache();
            const Matrix4x4f world = transform.GetLocalToWorldMatrix();
            EXPECT_EQ(0, std::memcmp(cache.sourceMatrix.m_Data, world.m_Data, sizeof(world.m_Data))) << id;
            const Vector3f position = transform.GetPosition();
            EXPECT_EQ(0, std::memcmp(&cache.position, &position, sizeof(position))) << id;
            const AudioListener& ears = *Manager().GetAudioListener();
            // Compared exactly, because the expected distance is computed from the same two
            // positions as in the pass, including the listener's own last position.
            EXPECT_EQ(cache.distance, Magnitude(position - ears.GetLastPosition())) << id;
            const Matrix4x4f& listener = ears.GetWorldToLocalMatrix();
            EXPECT_EQ(0, std::memcmp(cache.listenerMatrix.m_Data, listener.m_Data, sizeof(listener.m_Data))) << id;
        }
    }
    // Confirms that the child still has its parent at the end; otherwise both rounds of the loop
    // would have tested a root.
    EXPECT_NE(Source(child).GetGameObject().QueryComponent<Transform>()->GetParent(), nullptr);
}

// The cache's listener matrix is that of the listener listening now: after
// it turns and moves, when another takes over, without any (the source's own
// matrix), and when the first listens again with the matrix it had.
TEST_F(AudioSourceSpatialTest, TheListenerMatrixIsTheListeningListenersCurrentOne)
{
    // The objects are kept by ID and looked up at each step, as they are switched off and on again
    // throughout the test.
    const int firstId = NewObject("First", Vector3f(1, 2, 3)).GetInstanceID();
    AddPhysicsTestComponent<AudioListener>(*static_cast<GameObject*>(InstanceIDToObject(firstId)));
    const int id = NewSource(Vector3f(4, 0, -2));
    Frame();
    Matrix4x4f previous;
    // Each step checks two things: the cache holds the matrix expected now, and that matrix did or
    // did not change since the last step. The second part shows that the step really altered
    // something, so a stale cache could not pass unnoticed.
    auto check = [&](const char* step, bool changed) {
        Source(id).CacheFrameParameters();
        const AudioSource::ParameterCache& cache = Source(id).GetParameterCache();
        const AudioListener* ears = Manager().GetAudioListener();
        const Matrix4x4f& expected = ears != nullptr ? ears->GetWorldToLocalMatrix() : cache.sourceMatrix;
        EXPECT_EQ(0, std::memcmp(cache.listenerMatrix.m_Data, expected.m_Data, sizeof(expected.m_Data))) << step;
        EXPECT_EQ(changed, std::memcmp(previous.m_Data, expected.m_Data, sizeof(expected.m_Data)) != 0) << step;
        previous = cache.listenerMatrix;
    };
    auto object = [](int objectId) -> GameObject& { return *static_cast<GameObject*>(InstanceIDToObject(objectId)); };
    // Identity is a starting value the first listener cannot match, since it stands at (1, 2, 3);
    // the first check therefore has to report a change.
    previous = Matrix4x4f::identity;
    check("first", true);
    check("first again", false);

    Transform& turned = *object(firstId).QueryComponent<Transform>();
    turned.SetRotation(Normalize(Quaternionf(0.3f, 0.1f, -0.6f, 0.7f)));
    turned.SetPosition(Vector3f(-5, 1, 8));
    Frame();
    check("turned and moved", true);

    const int secondId = NewObject("Second", Vector3f(0, 7, 0)).GetInstanceID();
    AddPhysicsTestComponent<AudioListener>(object(secondId));
    object(firstId).Deactivate();
    Frame();
    // Makes sure the second listener has taken over before its matrix is checked, because `check`
    // accepts whichever listener the manager names.
    ASSERT_EQ(Manager().GetAudioListener(), object(secondId).QueryComponent<AudioListener>());
    check("second", true);

    object(secondId).Deactivate();
    // No frame runs in between: the manager has to be without a listener as soon as the last one
    // is switched off.
    ASSERT_EQ(Manager().GetAudioListener(), nullptr);
    check("none", true);

    object(firstId).Activate();
    Frame();
    check("first back", true);
    // Compared with the transform itself, since `check` relies on the matrix the listener reports,
    // and that one could be out of date too.
    EXPECT_EQ(Source(id).GetParameterCache().listenerMatrix.Get(0, 3),
              object(firstId).QueryComponent<Transform>()->GetWorldToLocalMatrix().Get(0, 3));
}

TEST_F(AudioSourceSpatialTest, ARecedingSourcesDopplerPitchCountsFromTheSecondPass)
{
    struct Case
    {
        float blend, level, factor;
        float expected;
    };
    // The source recedes at 34, a tenth of the 340 that the pitch of 0.9 implies for sound. Blend
    // 0.5 halves the shift to 0.95. Level and factor multiply, so 2 and 0.5 act like 1 and 1; 5
    // and 10 make 50 * 34 = 1700, well past 340, and the pitch stops at its lower limit.
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, 0.9f},
        {0.5f, 1.0f, 1.0f, 0.95f},
        {1.0f, 0.0f, 1.0f, 1.0f},
        {0.0f, 1.0f, 1.0f, 1.0f},
        {1.0f, 2.0f, 0.5f, 0.9f},
        // Faster than sound away: the pitch stays just above 0.
        {1.0f, 5.0f, 10.0f, 0.000001f},
    };
    std::vector<std::string> args;
    for (const Case& c : cases)
        args.push_back(Join({c.blend, c.level, c.factor, 0, 0, 10, 0, 0, 34}));
    const std::vector<double> reference = Reference("doppler", args);

    NewListener(Vector3f(0, 0, 0));
    const int id = NewSource(Vector3f(0, 0, 10), true);
    // The body supplies the velocity, so the source need not move between the two passes of a case
    // and the script can use the same distance of 10 throughout.
    Source(id).GetGameObject().QueryComponent<Rigidbody>()->SetVelocity(Vector3f(0, 0, 34));
    Source(id).PlayOneShot(Clip(), 1.0f);
    Frame();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        AudioSource& source = Source(id);
        // As constructed: a zeroed pass record.
        source.Reset();
        // The blend and the Doppler level are set after Reset, which puts the source back to its
        // constructed values and would undo them.
        source.GetAudioParameters().panLevelCustomCurve.GetKey(0).value = c.blend;
        source.m_DopplerLevel = c.level;
        Manager().m_DopplerFactor = c.factor;
        source.CacheFrameParameters();
        // The first pass after a reset has no earlier one to compare with, so it leaves the pitch
        // at 1 even though the body is already moving.
        EXPECT_EQ(source.GetParameterCache().dopplerPitch, 1.0f) << "first pass, case " << i;
        source.CacheFrameParameters();
        const float pitch = source.GetParameterCache().dopplerPitch;
        EXPECT_NEAR(pitch, reference[i], 1e-6) << "case " << i;
        EXPECT_NEAR(pitch, c.expected, 1e-6) << "case " << i;
        // The channel plays at the clip's rate times the pitch.
        SoundChannel channel = source.GetOneShots().front()->GetData()->channel;
        ASSERT_TRUE(channel);
        source.ApplyCachedParameters(channel);
        float frequency = 0;
        ASSERT_NE(channel->GetFMODChannel(), nullptr);
        channel->GetFMODChannel()->getFrequency(&frequency);
        // At pitch 0.9 the 48000 Hz clip plays at 43200 Hz. The cached values are applied by hand
        // above because no frame runs inside the loop.
        EXPECT_NEAR(frequency, 48000.0f * pitch, 0.01f) << "case " << i;
    }
}

TEST_F(AudioSourceSpatialTest, WithoutABodyTheVelocityIsTheTransformsMotionOverTheFrameTime)
{
    struct Case
    {
        float deltaTime, step;
    };
    // 34 units per second away from the listener: at 0.5 s per frame, and
    // with no usable frame time (the motion itself counts per second).
    const Case cases[] = {{0.5f, 17.0f}, {0.0f, 34.0f}, {0.000001f, 34.0f}};
    NewListener(Vector3f(0, 0, 0));
    const int id = NewSource(Vector3f(0, 0, 10));
    TimeManager& time = *static_cast<TimeManager*>(GetManagerPtrFromContext(kTimeManager));
    // The time manager is shared with the rest of the process, so the frame time is kept here and
    // put back at the end.
    const float keptDelta = time.activeClock.deltaTime;
    for (const Case& c : cases)
    {
        time.activeClock.deltaTime = c.deltaTime;
        AudioSource& source = Source(id);
        Transform& transform = *source.GetGameObject().QueryComponent<Transform>();
        transform.SetPosition(Vector3f(0, 0, 10));
        source.GetAudioParameters().panLevelCustomCurve.GetKey(0).value = 1.0f;
        // This pass only records the starting position. The velocity under test comes from the
        // next one, after the move; whatever the jump back to 10 produced here is not looked at.
        source.CacheFrameParameters();
        transform.SetPosition(Vector3f(0, 0, 10 + c.step));
        source.CacheFrameParameters();
        const AudioSource::ParameterCache& cache = source.GetParameterCache();
        EXPECT_NEAR(cache.velocity.z, 34.0f, 1e-4f) << c.deltaTime;
        EXPECT_NEAR(cache.relativeVelocity.z, 34.0f, 1e-4f) << c.deltaTime;
        EXPECT_NEAR(cache.dopplerPitch, 0.9f, 1e-6f) << c.deltaTime;
    }
    time.activeClock.deltaTime = keptDelta;
}

// The body's type is looked up once; a body that comes or goes between
// passes still decides where the velocity comes from.
TEST_F(AudioSourceSpatialTest, ABodyAddedOrRemovedBetweenPassesDecidesTheVelocity)
{
    NewListener(Vector3f(0, 0, 0));
    const int id = NewSource(Vector3f(0, 0, 10));
    TimeManager& time = *static_cast<TimeManager*>(GetManagerPtrFromContext(kTimeManager));
    const float keptDelta = time.activeClock.deltaTime;
    time.activeClock.deltaTime = 0.5f;
    // The first pass stores the position and the second measures no motion from it, which gives
    // the zero velocity that the body's arrival then has to change.
    Source(id).CacheFrameParameters();
    Source(id).CacheFrameParameters();
    EXPECT_EQ(Magnitude(Source(id).GetParameterCache().velocity), 0.0f);

    Rigidbody* body = AddPhysicsTestComponent<Rigidbody>(Source(id).GetGameObject());
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(3, -2, 5));
    // Taken while the body exists, so that it can be destroyed by ID below without the pointer
    // being used again.
    const int bodyId = body->GetInstanceID();
    Source(id).CacheFrameParameters();
    // Read back from the body instead of repeating the literal, so the exact comparison also holds
    // if the physics engine stores the velocity slightly differently. The check that it is above 0
    // rules out a match between two zeros.
    const Vector3f expected = body->GetVelocity();
    EXPECT_GT(Magnitude(expected), 0.0f);
    EXPECT_EQ(Source(id).GetParameterCache().velocity, expected);

    DestroyObjectHighLevel(InstanceIDToObject(bodyId));
    Source(id).GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 12));
    Source(id).CacheFrameParameters();
    // With the body gone the transform decides again: from z 10 to 12 in 0.5 s is 4 per second.
    // The x component has to be 0, where a leftover from the body would show 3.
    EXPECT_NEAR(Source(id).GetParameterCache().velocity.z, 4.0f, 1e-5f);
    EXPECT_NEAR(Source(id).GetParameterCache().velocity.x, 0.0f, 1e-6f);
    time.activeClock.deltaTime = keptDelta;
}

TEST_F(AudioSourceSpatialTest, TheLowpassCutoffFollowsTheLevel)
{
    const float levels[] = {-1.0f, 0.0f, 0.5f, 1.0f, 3.0f};
    // The cutoff runs in a straight line from 10 to 22000 as the level goes from 0 to 1: 10 + 0.5
    // * 21990 = 11005. Levels outside that range are held at its ends.
    const float expected[] = {10.0f, 10.0f, 11005.0f, 22000.0f, 22000.0f};
    std::vector<std::string> args;
    for (float level : levels)
        args.push_back(Join({level}));
    const std::vector<double> reference = Reference("lowpass", args);
    for (size_t i = 0; i < std::size(levels); ++i)
    {
        // An exact comparison: the script's value is brought back to 32-bit float first, so the
        // code has to give the same float and not just a close one.
        EXPECT_EQ(LowpassCutoffForLevel(levels[i]), static_cast<float>(reference[i])) << levels[i];
        EXPECT_EQ(LowpassCutoffForLevel(levels[i]), expected[i]) << levels[i];
    }
}

TEST_F(AudioSourceSpatialTest, TheKitsRolloffIsTheAttenuationTheSourceComputed)
{
    NewListener(Vector3f(0, 0, 0));
    const int id = NewSource(Vector3f(0, 0, 4));
    AudioSource& source = Source(id);
    source.GetAudioParameters().panLevelCustomCurve.GetKey(0).value = 1.0f;
    source.GetAudioParameters().spreadCustomCurve.GetKey(0).value = 0.5f;
    SetKeys(source.GetAudioParameters().reverbZoneMixCustomCurve, {AnimationCurve::Keyframe(0, 0.5f)});
    source.m_MinDistance = 1;
    source.m_MaxDistance = 500;
    source.PlayOneShot(Clip(), 1.0f);
    Frame();
    SoundChannel channel = Source(id).GetOneShots().front()->GetData()->channel;
    ASSERT_TRUE(channel);
    FMOD::Channel* kit = channel->GetFMODChannel();
    ASSERT_NE(kit, nullptr);

    // Min 1 at distance 4, then at 8 after a move; the kit's distance is ignored.
    EXPECT_FLOAT_EQ(AudioSource::rolloffCallback(kit, 123.0f), 0.25f);
    // Asks the kit for its own result, which shows that it really applied the attenuation during
    // the mix and not just that the callback would answer it.
    float audibility = 0;
    kit->getAudibility(&audibility);
    EXPECT_NEAR(audibility, 0.25f, 1e-6f);
    Source(id).GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 8));
    // The callback returns what the last pass stored in the channel, so the move to 8 counts only
    // after a frame: 1 / 8 = 0.125.
    Frame();
    EXPECT_FLOAT_EQ(AudioSource::rolloffCallback(kit, 0.0f), 0.125f);
    kit->getAudibility(&audibility);
    EXPECT_NEAR(audibility, 0.125f, 1e-6f);

    // The rest of the pass in the channel and the kit.
    EXPECT_EQ(channel->GetParameterBuffer().panLevel, 1.0f);
    EXPECT_EQ(channel->GetParameterBuffer().spread, 180.0f);
    FMOD_REVERB_CHANNELPROPERTIES props{};
    kit->getReverbProperties(&props);
    EXPECT_EQ(props.Room, -602);
    float minDistance = 0, maxDistance = 0;
    kit->get3DMinMaxDistance(&minDistance, &maxDistance);
    EXPECT_EQ(minDistance, 1.0f);
    EXPECT_EQ(maxDistance, 500.0f);

    // A kit channel without our record, or with another type's, is not attenuated.
    void* record = nullptr;
    // The channel's real record is kept so that it can be put back below; the engine finds its
    // channel through it.
    kit->getUserData(&record);
    kit->setUserData(nullptr);
    EXPECT_EQ(AudioSource::rolloffCallback(kit, 4.0f), 1.0f);
    SoundUserDataGeneric foreign;
    // The owner is a valid channel and the type alone is wrong, so only a check of the type can
    // lead to the expected 1. Otherwise the channel's 0.125 would come back.
    foreign.m_Type = 0x1234u;
    foreign.m_Owner = channel.GetInstance();
    kit->setUserData(&foreign);
    EXPECT_EQ(AudioSource::rolloffCallback(kit, 4.0f), 1.0f);
    kit->setUserData(record);
    EXPECT_EQ(AudioSource::rolloffCallback(nullptr, 4.0f), 1.0f);
}

TEST_F(AudioSourceSpatialTest, TheKitMixesByTheBlendFromTheFirstPassOnAndFollowsItsChanges)
{
    // Min 1 at distance 4: the 3D share of the mix is attenuated to 0.25.
    const float blends[] = {0.0f, 1.0f, 0.5f, 0.0f};
    NewListener(Vector3f(0, 0, 0));
    const int id = NewSource(Vector3f(0, 0, 4));
    // A new channel's buffer starts at 2D values; the kit's channel starts fully 3D.
    Source(id).PlayOneShot(Clip(), 1.0f);
    Frame();
    for (float blend : blends)
    {
        Source(id).GetAudioParameters().panLevelCustomCurve.GetKey(0).value = blend;
        Frame();
        SoundChannel channel = Source(id).GetOneShots().front()->GetData()->channel;
        ASSERT_TRUE(channel);
        ASSERT_NE(channel->GetFMODChannel(), nullptr);
        float audibility = 0;
        channel->GetFMODChannel()->getAudibility(&audibility);
        // The 2D share passes at full level and the 3D share at a quarter: blend 0.5 gives 0.5 +
        // 0.5 * 0.25 = 0.625.
        EXPECT_NEAR(audibility, (1.0f - blend) + blend * 0.25f, 1e-6f) << blend;
    }
}

TEST_F(AudioSourceSpatialTest, ThePostEffectGainIsTheMixOfTheEffectsFirstInput)
{
    FMOD::System* system = Manager().GetFMODSystem();
    // An empty description gives plain units without callbacks, which is enough here because only
    // the connection between them matters.
    FMOD_DSP_DESCRIPTION description = {};
    FMOD::DSP* effect = nullptr;
    FMOD::DSP* input = nullptr;
    ASSERT_EQ(system->createDSP(&description, &effect), FMOD_OK);
    ASSERT_EQ(system->createDSP(&description, &input), FMOD_OK);
    FMOD::DSPConnection* connection = nullptr;
    ASSERT_EQ(effect->addInput(input, &connection), FMOD_OK);
    {
        LogCapture log;
        // Sets the gain on the connection made above. The call with a null effect has to do
        // nothing and write nothing to the log.
        SetPostDSPGain(effect, 0.25f);
        SetPostDSPGain(nullptr, 0.5f);
        EXPECT_EQ(log.Text(), "");
    }
    float mix = 0;
    connection->getMix(&mix);
    EXPECT_EQ(mix, 0.25f);
    {
        // Refused by the kit: logged, the mix kept.
        LogCapture log;
        SetPostDSPGain(effect, -1.0f);
        EXPECT_EQ(log.Count("Error executing dspCon->setMix(gain)"), 1u) << log.Text();
        // An effect without an input has no gain to set, and nothing failed.
        SetPostDSPGain(input, 0.5f);
        // Still the one error from the refused gain of -1, so the call on the unit without an
        // input added none.
        EXPECT_EQ(log.Count("Error executing"), 1u) << log.Text();
    }
    connection->getMix(&mix);
    EXPECT_EQ(mix, 0.25f);
    // Both units were created directly by this test and belong to no source, so they are released
    // here.
    effect->release();
    input->release();
}
