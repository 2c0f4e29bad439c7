/*
 * Drives a real AudioManager and TimeManager with listener components on game objects, then
 * compares what the FMOD system state holds with values worked out by hand. The fixture creates
 * both managers but leaves audio unstarted, so a test either calls StartKit or wakes the manager
 * with audio disabled. No time passes by itself: a test writes inverse delta times into the frame
 * and fixed clocks, moves a transform and calls an update, and velocity follows from those. The
 * last two tests leave the manager unawakened and check the listener's extension records and its
 * serialized bytes, the latter against bytes packed by a Python process.
 */
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/Audio/AudioKitInternal.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Modules/Audio/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The base may come with another audio class already.
void RegisterListenerClasses()
{
    // Registers the base only when no type holds persistent ID 180 yet, and before the listener
    // class that builds on it.
    if (TypeManager::Get().FindTypeByPersistentTypeID(180) == nullptr)
        RegisterClass_AudioBehaviour();
    RegisterClass_AudioListener();
}
// Constructed during static initialization, so the callback is handed over before a SetUp calls
// EnsureAudioTestClasses.
const AudioTestClassRegistration s_ListenerClasses(&RegisterListenerClasses);

// Stays at 0 throughout these tests; the expected velocities come from the invDeltaTime fields,
// not from this clock.
double s_ListenerClockNow = 0.0;
double ListenerTestClock(void*)
{
    return s_ListenerClockNow;
}

// A started audio manager and a time manager whose clocks the test sets;
// game objects are destroyed by instance ID at the end.
class AudioListenerTest : public ::testing::Test
{
protected:
    // Classes come first because Produce needs their types, and the clock is in place before a
    // manager exists. AwakeFromLoad is left to the tests so that one of them can set
    // m_DisableAudio beforehand.
    void SetUp() override
    {
        EnsureAudioTestClasses();
        s_ListenerClockNow = 0.0;
        SetAudioHeadlessClock(&ListenerTestClock, nullptr);
        m_Manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        m_Time = static_cast<TimeManager*>(
            Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->Reset();
        SetManagerPtrInContext(kTimeManager, m_Time);
    }
    void TearDown() override
    {
        // Objects go while both managers are still alive, because a listener that goes inactive
        // leaves the manager's list. Looking up by ID rather than keeping pointers lets an object
        // that is already gone, such as a child destroyed with its parent, come back as null and
        // be skipped.
        for (int32_t id : m_Objects)
            if (GameObject* gameObject = dynamic_instanceID_cast<GameObject>(id))
                DestroyObjectHighLevel(gameObject);
        DestroySingleObject(m_Time);
        SetManagerPtrInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        SetAudioHeadlessClock(nullptr, nullptr);
    }

    void StartKit()
    {
        m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    }
    // Shares its name with the engine class Object. Object::Produce in SetUp still finds the
    // class, because lookup of a name before :: ignores functions.
    GameObject& Object(const char* name)
    {
        GameObject& gameObject = CreateGameObject(core::string(name), "Transform", nullptr);
        m_Objects.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    // The cast is unchecked, so the class name passed to AddComponent must stay that of
    // AudioListener.
    AudioListener& Listener(GameObject& gameObject)
    {
        return *static_cast<AudioListener*>(AddComponent(gameObject, "AudioListener"));
    }
    // Valid only after StartKit, since the system pointer is null until then. It returns a
    // reference to the live state, so a call after an update sees the new values.
    const FMOD::kit::SystemState& Kit() const { return *m_Manager->GetFMODSystem()->state; }

    AudioManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
    std::vector<int32_t> m_Objects;
};

// The tolerance is absolute and per component. It leaves room for float rounding: 1.1f - 1 is
// about 0.10000002, which times 50 gives about 5.000001.
void ExpectVector(const FMOD_VECTOR& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}
} // namespace

TEST_F(AudioListenerTest, TheFirstUpdateReportsNoVelocityAndLaterOnesTheFramesMotion)
{
    StartKit();
    GameObject& ears = Object("ears");
    Transform& transform = *ears.QueryComponent<Transform>();
    transform.SetPosition(Vector3f(1, 2, 3));
    AudioListener& listener = Listener(ears);
    ASSERT_TRUE(listener.IsAddedToManager());
    EXPECT_EQ(m_Manager->GetAudioListener(), &listener);
    // No update has run yet, so enabling alone must have placed the listener. The zero velocity
    // shows that the starting point at (1, 2, 3) does not count as motion from the origin.
    ExpectVector(Kit().listenerPos, Vector3f(1, 2, 3), "position when enabled");
    ExpectVector(Kit().listenerVel, Vector3f(0, 0, 0), "velocity when enabled");

    // The frame clock at 50 frames per second, the object 0.1 units further along x.
    m_Time->frameClock.invDeltaTime = 50.0f;
    // Half the frame rate, so using the wrong clock would show: 0.1 * 25 gives 2.5 where 0.1 * 50
    // gives the expected 5.
    m_Time->fixedClock.invDeltaTime = 25.0f;
    transform.SetPosition(Vector3f(1.1f, 2, 3));
    m_Manager->FixedUpdate();
    EXPECT_EQ(listener.GetUpdateMode(), AudioListener::kUpdateModeFrame);
    ExpectVector(Kit().listenerPos, Vector3f(1, 2, 3), "a per-frame listener ignores the fixed step");
    m_Manager->Update();
    ExpectVector(Kit().listenerPos, Vector3f(1.1f, 2, 3), "position");
    ExpectVector(Kit().listenerVel, Vector3f(5, 0, 0), "velocity");
    EXPECT_NEAR(listener.GetVelocity().x, 5.0f, 1e-4f);
    // Standing still again: the velocity drops back to zero.
    m_Manager->Update();
    ExpectVector(Kit().listenerVel, Vector3f(0, 0, 0), "velocity at rest");
}

TEST_F(AudioListenerTest, AListenerUnderABodyUpdatesOnlyInTheFixedStep)
{
    StartKit();
    GameObject& body = Object("body");
    AddComponent(body, "Rigidbody");
    GameObject& head = Object("head");
    head.QueryComponent<Transform>()->SetParent(body.QueryComponent<Transform>());
    // The Rigidbody is on the parent and not on this object, so the fixed mode expected below
    // shows that bodies further up the hierarchy count.
    AudioListener& listener = Listener(head);
    m_Time->frameClock.invDeltaTime = 60.0f;
    m_Time->fixedClock.invDeltaTime = 50.0f;
    body.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 0.2f));
    m_Manager->Update();
    EXPECT_EQ(listener.GetUpdateMode(), AudioListener::kUpdateModeFixed);
    ExpectVector(Kit().listenerPos, Vector3f(0, 0, 0), "a frame does not move a body's listener");
    // The skipped frame update must not have recorded the new position, or the motion left here
    // would be zero. Moving 0.2 at 50 steps per second gives 10; the frame clock's 60 would give
    // 12.
    m_Manager->FixedUpdate();
    ExpectVector(Kit().listenerPos, Vector3f(0, 0, 0.2f), "position");
    ExpectVector(Kit().listenerVel, Vector3f(0, 0, 10), "velocity by the fixed clock");
}

TEST_F(AudioListenerTest, OrientationFollowsTheScaledAxesAndAFlatAxisIsNoDirection)
{
    StartKit();
    struct Case
    {
        // Expected axes are unit length whatever the non-zero scale, so (3, 0.5, 7) gives the same
        // result as (1, 1, 1). A zero z scale collapses only forward, and a zero y scale only up.
        Vector3f scale;
        Vector3f forward, up;
    };
    // A quarter turn about y: +Z goes to +X, +Y stays.
    const Case cases[] = {
        {Vector3f(1, 1, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(3, 0.5f, 7), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(1, 1, 0), Vector3f(0, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(1, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 0, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
    };
    GameObject& ears = Object("ears");
    Transform& transform = *ears.QueryComponent<Transform>();
    // A quaternion holds half the angle: for 90 degrees that is pi / 4, giving roughly (0, 0.707,
    // 0, 0.707).
    const float half = static_cast<float>(M_PI) / 4.0f;
    transform.SetRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
    AudioListener& listener = Listener(ears);
    for (const Case& c : cases)
    {
        transform.SetLocalScale(c.scale);
        m_Manager->Update();
        const std::string what = std::to_string(c.scale.x) + " " + std::to_string(c.scale.y) + " " + std::to_string(c.scale.z);
        ExpectVector(Kit().listenerForward, c.forward, ("forward at scale " + what).c_str());
        ExpectVector(Kit().listenerUp, c.up, ("up at scale " + what).c_str());
        // Normalizing a zero-length axis without a check would divide zero by zero and give NaN.
        EXPECT_TRUE(std::isfinite(Kit().listenerForward.x) && std::isfinite(Kit().listenerUp.y)) << what;
    }
    // Sources read the world-to-local matrix of the last update.
    transform.SetLocalScale(Vector3f(1, 1, 1));
    // The last case left the scale at (1, 0, 0), whose matrix has no inverse, so unit scale has to
    // be back before world-to-local is tested.
    transform.SetPosition(Vector3f(4, 0, 0));
    m_Manager->Update();
    const Matrix4x4f& matrix = listener.GetWorldToLocalMatrix();
    // The point lies (1, 0, 0) from the listener at x = 4; undoing the quarter turn takes +X back
    // to +Z, giving (0, 0, 1).
    const Vector3f local = matrix.MultiplyPoint3(Vector3f(5, 0, 0));
    EXPECT_NEAR(local.x, 0.0f, 1e-5f);
    EXPECT_NEAR(local.z, 1.0f, 1e-5f) << "one unit along world +X is one unit ahead";
}

TEST_F(AudioListenerTest, TheFirstEnabledListenerIsTheOneSourcesUse)
{
    StartKit();
    GameObject& a = Object("a");
    GameObject& b = Object("b");
    AudioListener& first = Listener(a);
    AudioListener& second = Listener(b);
    EXPECT_EQ(m_Manager->GetAudioListener(), &first);
    // The manager's order runs a, b; then b alone; then b, a once the first is enabled again, so b
    // keeps its place at the front.
    first.SetEnabled(false);
    EXPECT_EQ(m_Manager->GetAudioListener(), &second);
    first.SetEnabled(true);
    EXPECT_EQ(m_Manager->GetAudioListener(), &second) << "re-enabling joins at the end";
    // Deactivating the game object takes its listener out just as disabling the component does.
    b.Deactivate(kNormalDeactivate);
    EXPECT_EQ(m_Manager->GetAudioListener(), &first);
    a.Deactivate(kNormalDeactivate);
    EXPECT_EQ(m_Manager->GetAudioListener(), nullptr);
}

TEST_F(AudioListenerTest, WithoutAKitTheListenerStillTracksItsMotion)
{
    // Must be set before AwakeFromLoad, which is where the system would be created. StartKit
    // cannot be used here because it asserts that a system exists.
    m_Manager->m_DisableAudio = true;
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(m_Manager->GetFMODSystem(), nullptr);
    GameObject& ears = Object("ears");
    AudioListener& listener = Listener(ears);
    m_Time->frameClock.invDeltaTime = 10.0f;
    ears.QueryComponent<Transform>()->SetPosition(Vector3f(0, -1, 0));
    // The manager does nothing without a kit; the listener's own update still runs.
    listener.Update();
    // From the origin to y = -1 in one frame at 10 frames per second is -10 units per second.
    EXPECT_NEAR(listener.GetVelocity().y, -10.0f, 1e-4f);
    EXPECT_NEAR(listener.GetLastPosition().y, -1.0f, 1e-6f);
}

TEST_F(AudioListenerTest, ExtensionPropertiesReadZeroOutsideAndClearByExtension)
{
    GameObject& ears = Object("ears");
    AudioListener& listener = Listener(ears);
    dynamic_array<AudioListener::ExtensionPropertyValue>& records = listener.GetExtensionProperties();
    // Each record is extension name, property name, value. Extension 7 sits at indexes 0, 2 and 4,
    // so removal has to cope with both ends and the middle.
    for (const AudioListener::ExtensionPropertyValue& record :
         {AudioListener::ExtensionPropertyValue{7, 1, 0.5f}, AudioListener::ExtensionPropertyValue{9, 2, 1.5f},
          AudioListener::ExtensionPropertyValue{7, 3, 2.5f}, AudioListener::ExtensionPropertyValue{9, 4, 3.5f},
          AudioListener::ExtensionPropertyValue{7, 5, 4.5f}})
        records.push_back(record);
    ASSERT_EQ(listener.GetNumExtensionProperties(), 5);
    // One below the range, the first index past the five records, and one far beyond; each reads
    // as zero instead of touching the array.
    for (int outside : {-1, 5, 1000})
    {
        EXPECT_EQ(listener.ReadExtensionName(outside), 0) << outside;
        EXPECT_EQ(listener.ReadExtensionPropertyName(outside), 0) << outside;
        EXPECT_EQ(listener.ReadExtensionPropertyValue(outside), 0.0f) << outside;
    }
    EXPECT_EQ(listener.ReadExtensionPropertyValue(4), 4.5f);

    // First, middle and last records of extension 7 all go; 9's stay, in some order.
    listener.ClearExtensionProperties(7);
    ASSERT_EQ(listener.GetNumExtensionProperties(), 2);
    // Summing makes the check independent of the order in which the survivors end up.
    int properties = 0;
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(listener.ReadExtensionName(i), 9);
        properties += listener.ReadExtensionPropertyName(i);
    }
    EXPECT_EQ(properties, 2 + 4);
    // Clearing an extension that has no records leaves the others alone.
    listener.ClearExtensionProperties(8);
    EXPECT_EQ(listener.GetNumExtensionProperties(), 2);
    listener.Reset();
    EXPECT_EQ(listener.GetNumExtensionProperties(), 0);
}

TEST_F(AudioListenerTest, TheStoredFormIsTheBehavioursAlone)
{
    GameObject& ears = Object("ears");
    AudioListener& listener = Listener(ears);
    for (bool enabled : {true, false})
    {
        listener.SetEnabled(enabled);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            // Writes go through a cache, so CompleteWriting has to run before the bytes are read;
            // the braces also end the writer's life before then.
            MemoryCacheWriter writer(bytes, 64);
            StreamedBinaryWrite<false> transfer;
            CachedWriter& cache = transfer.Init(0);
            cache.InitWrite(writer);
            listener.VirtualRedirectTransfer(transfer);
            cache.CompleteWriting();
        }
        std::string hex;
        for (uint8_t b : bytes)
        {
            // Two hex digits and the terminator. The %02x keeps leading zeros, so each byte takes
            // two characters, as in Python's hex().
            char pair[3];
            std::snprintf(pair, sizeof(pair), "%02x", b);
            hex += pair;
        }
        // The game object reference as a write without remapping gives it (its
        // instance ID, path 0) and the enabled byte, aligned.
        const std::string script = "import struct, sys\n"
                                   "print(struct.pack('<iqB3x', int(sys.argv[1]), 0, int(sys.argv[2])).hex(), end='')\n";
        int status = 0;
        // The packed form is little-endian without implicit padding: 4 + 8 + 1 + 3 = 16 bytes.
        // Instance ID 10 with enabled set gives 0a000000, sixteen zeros, 01, 000000. The script
        // uses only single quotes because it sits inside double quotes on the command line, and
        // end='' keeps a newline out of the comparison.
        const std::string expected =
            RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\" " + std::to_string(ears.GetInstanceID()) +
                           " " + std::to_string(enabled ? 1 : 0),
                       &status);
        // Checked first so that a failed Python run is not reported as a byte mismatch.
        ASSERT_EQ(status, 0);
        // The whole string is compared, so a field that the listener wrote beyond its base would
        // lengthen it and fail here.
        EXPECT_EQ(hex, expected) << enabled;
    }
}
