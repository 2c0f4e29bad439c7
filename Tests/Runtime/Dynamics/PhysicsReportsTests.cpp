/*
 * Steps the physics manager and compares the trigger and collision messages it sends with expected
 * lists. ReportRecorder's callbacks turn each message into a Report in the shared s_Reports; the
 * tests clear that list, call Step and read it back as lines of the form "message receiver <-
 * other". Both component classes must be registered before a test adds them, which the static
 * s_Install arranges through a registration hook. TriggerStayReceiver records nothing: it claims
 * the stay message, which moves trigger pairs from the enter cache to the stay map. The fixture
 * keeps the root game objects and destroys them before the job queue.
 */
#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Records every trigger and collision message its game object receives.
class ReportRecorder : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(ReportRecorder, Vorla::Component)
public:
    static void InitializeClass();
    static void CleanupClass() {}
    // Claims the collision messages, so bodies and colliders ask for contact reports.
    uint32_t CalculateSupportedMessages() override
    {
        // Each message ID is reduced to one of 32 bits, so an ID of 35 would set bit 3 and share
        // it with ID 3. "OnTriggerStay" is not claimed here although a callback for it is
        // registered: claiming it would make every recording box a stay receiver, and the tests
        // that expect a pair in the enter cache would fail.
        return (1u << (kCollisionStay.messageID % 32)) | (1u << (kCollisionEnter.messageID % 32));
    }
};

// Makes its game object a receiver of "OnTriggerStay".
class TriggerStayReceiver : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(TriggerStayReceiver, Vorla::Component)
public:
    uint32_t CalculateSupportedMessages() override { return 1u << (kTriggerStay.messageID % 32); }
};

void RegisterClass_ReportRecorder();
void RegisterClass_TriggerStayReceiver();

namespace
{
// Names are stored as strings when the message arrives, so the lines can still be compared after
// the objects are gone. RecordCollision fills in the collision member and RecordTrigger leaves it
// at its default. The collider and body pointers inside it may be followed only while those
// objects live.
struct Report
{
    std::string message;
    std::string receiver;
    // The trigger message's collider, or the collision's other collider, by game object name.
    std::string other;
    Collision collision;
};

// Holds the messages in order of arrival. It outlives each test, so SetUp empties it, and tests
// clear it again between phases to make an expected list cover just the steps since then.
std::vector<Report> s_Reports;
// Destroyed at once from the first "OnTriggerEnter", as a receiver might try.
GameObject* s_DestroyOnTriggerEnter = nullptr;

std::string NameOf(const Vorla::Component* component)
{
    // Both pointers are tested before GetGameObject is used, so a null collider, or a component
    // without a game object, still gives a line that can be printed and compared.
    return component != nullptr && component->GetGameObjectPtr() != nullptr ? component->GetGameObject().GetName() : "";
}

void RecordTrigger(void* receiver, int messageID, MessageData& data)
{
    const MessageIdentifier& message = MessageHandler::Get().MessageIDToMessageIdentifier(messageID);
    Report report;
    report.message = message.messageName;
    // The receiver arrives untyped. The cast holds because InitializeClass registers this callback
    // for ReportRecorder alone, and the Collider cast below relies in the same way on the data
    // type given there.
    report.receiver = NameOf(static_cast<ReportRecorder*>(receiver));
    report.other = NameOf(static_cast<Collider*>(data.GetObject()));
    s_Reports.push_back(report);
    // The report is stored before the destruction is tried, so the message is kept whatever
    // happens next. The exchange empties the pointer before the call, so the enter message for the
    // pair's other side does not try a second time.
    if (&message == &kTriggerEnter && s_DestroyOnTriggerEnter != nullptr)
        DestroyObjectHighLevel(std::exchange(s_DestroyOnTriggerEnter, nullptr));
}

void RecordCollision(void* receiver, int messageID, MessageData& data)
{
    Report report;
    report.message = MessageHandler::Get().MessageIDToMessageIdentifier(messageID).messageName;
    report.receiver = NameOf(static_cast<ReportRecorder*>(receiver));
    // The data is a Collision because that is the type registered for these messages. The report
    // keeps its own copy, so tests can read contacts, impulse and velocity after Simulate has
    // returned.
    report.collision = *reinterpret_cast<const Collision*>(data.data);
    // The receiver's own side is the one named by flipped.
    report.other = NameOf(report.collision.flipped == 0 ? report.collision.collider1 : report.collision.collider0);
    s_Reports.push_back(report);
}

// Keeps the order of arrival, which the trigger tests compare exactly. "OnTriggerEnter Zone <-
// Ball" means that Zone received the message and Ball was the other side.
std::vector<std::string> Lines(const std::vector<Report>& reports)
{
    std::vector<std::string> lines;
    for (const Report& r : reports)
        lines.push_back(r.message + " " + r.receiver + " <- " + r.other);
    return lines;
}

// A contact's two sides come in the kit's pair order.
std::vector<std::string> SortedLines(const std::vector<Report>& reports)
{
    std::vector<std::string> lines = Lines(reports);
    std::sort(lines.begin(), lines.end());
    return lines;
}

void (*s_OtherClasses)() = nullptr;

void RegisterReportTestClasses()
{
    // Whatever callback was installed before this one runs first. Without this call the test
    // classes it registers would be lost, since the hook holds a single function pointer.
    if (s_OtherClasses != nullptr)
        s_OtherClasses();
    RegisterClass_ReportRecorder();
    RegisterClass_TriggerStayReceiver();
}

struct InstallRegistration
{
    InstallRegistration()
    {
        // The old hook must be saved before it is overwritten. This runs during static
        // initialization, so the hook is in place by the time a test body asks for the managers.
        s_OtherClasses = g_RegisterMorePlayerTestClasses;
        g_RegisterMorePlayerTestClasses = &RegisterReportTestClasses;
    }
} s_Install;
} // namespace

ReportRecorder::ReportRecorder(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

ReportRecorder::~ReportRecorder()
{
}

// Binds one function to three messages each; the callbacks tell the messages apart by the ID they
// are passed. The last argument names the type the message carries, and it must match the cast in
// the callback: a Collider for triggers, a Collision for contacts.
void ReportRecorder::InitializeClass()
{
    MessageHandler& handler = MessageHandler::Get();
    for (const MessageIdentifier* message : {&kTriggerEnter, &kTriggerExit, &kTriggerStay})
        handler.RegisterMessageCallback(TypeOf<ReportRecorder>(), *message, &RecordTrigger, TypeOf<Collider>());
    for (const MessageIdentifier* message : {&kCollisionEnter, &kCollisionExit, &kCollisionStay})
        handler.RegisterMessageCallback(TypeOf<ReportRecorder>(), *message, &RecordCollision, TypeOf<Collision>());
}

VORLA_IMPLEMENT_REGISTER_CLASS(ReportRecorder, 90671, "", kHasInitializeAndCleanupClass)

TriggerStayReceiver::TriggerStayReceiver(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

TriggerStayReceiver::~TriggerStayReceiver()
{
}

VORLA_IMPLEMENT_REGISTER_CLASS(TriggerStayReceiver, 90672, "", kNoClassCallbacks)

namespace
{
class PhysicsReportsTest : public ::testing::Test
{
protected:
    // The job queue is created before the physics manager is first asked for, and TearDown
    // destroys it last. Batch deletion is set up only if it is not running yet, because TearDown
    // leaves it initialized for the tests that follow.
    void SetUp() override
    {
        CreateJobQueue("Physics Report Jobs", "Physics Report Worker", 2);
        GetTestPhysicsManager();
        if (!IsBatchDeleteInitialized())
            InitializeBatchDelete();
        s_Reports.clear();
    }

    void TearDown() override
    {
        // Disarms the hook first, so a test that ended before its first enter message leaves no
        // pointer to a destroyed object behind.
        s_DestroyOnTriggerEnter = nullptr;
        // Null entries stand for objects a test has already destroyed itself. A test that destroys
        // an object must null, pop or clear its entry, or the object would be destroyed twice
        // here.
        for (GameObject* go : m_Objects)
            if (go != nullptr)
                DestroyObjectHighLevel(go);
        m_Objects.clear();
        DestroyJobQueue();
    }

    // A pair inside a trigger is kept in one of two maps: stayStates when a stay receiver is
    // involved, enterCache otherwise. Both are checked so that a pair cannot go unnoticed by
    // sitting in the other one.
    static void ExpectNoTriggerPairsLeft()
    {
        const PhysicsReports& reports = GetTestPhysicsManager().GetReports();
        EXPECT_TRUE(reports.stayStates.entries.empty());
        EXPECT_TRUE(reports.enterCache.entries.empty());
    }

    // A recording box: size 1, at the position, under the parent when given.
    GameObject* NewBox(const char* name, const Vector3f& position, Transform* parent = nullptr)
    {
        GameObject* go = NewPhysicsTestGameObject(name, parent);
        // Only roots are recorded. A child goes away with its parent, so listing it as well would
        // make TearDown destroy it a second time.
        if (parent == nullptr)
            m_Objects.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(position);
        AddPhysicsTestComponent<ReportRecorder>(*go);
        AddPhysicsTestComponent<BoxCollider>(*go);
        return go;
    }

    Rigidbody* AddBody(GameObject& go, bool gravity = true)
    {
        Rigidbody* body = AddPhysicsTestComponent<Rigidbody>(go);
        body->SetUseGravity(gravity);
        return body;
    }

    // Dereferences the query result directly, so the object must have a BoxCollider, as those made
    // by NewBox do.
    static BoxCollider& BoxOf(GameObject& go) { return *go.QueryComponent<BoxCollider>(); }

    // The step of 0.02 s is also written into the fall and impulse arithmetic of the first test,
    // so the two must change together.
    static void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            GetTestPhysicsManager().Simulate(0.02f);
    }

    std::vector<GameObject*> m_Objects;
};
} // namespace

// The reference fall is the fixed step's semi-implicit Euler: the kit finds a
// contact at the start of the step after the one that carried the box into
// the floor, and reports it when that step ends.
TEST_F(PhysicsReportsTest, BoxFallingOntoStaticBoxEntersBothThenStays)
{
    GameObject* floor = NewBox("Floor", Vector3f(0, -0.5f, 0));
    BoxOf(*floor).SetSize(Vector3f(20, 1, 20));
    GameObject* box = NewBox("Box", Vector3f(0, 2, 0));
    Rigidbody* body = AddBody(*box);

    // Follows the fall by hand next to the simulation. After n steps y = 2 - 0.001962 * n * (n +
    // 1), and the unit box reaches the floor at y = 0.5. Step 27 gives about 0.517 and step 28
    // about 0.407, so overlapStep becomes 28 and the first report is expected in step 29. The
    // limit of 200 ends the loop if no contact is ever reported.
    float y = 2.0f, v = 0.0f;
    int overlapStep = 0;
    int step = 0;
    while (s_Reports.empty() && step < 200)
    {
        Step();
        ++step;
        v += -9.81f * 0.02f;
        y += v * 0.02f;
        if (overlapStep == 0 && y - 0.5f <= 0.0f)
            overlapStep = step;
    }
    ASSERT_GT(overlapStep, 0);
    EXPECT_EQ(step, overlapStep + 1);
    const std::vector<std::string> entered = {"OnCollisionEnter Box <- Floor", "OnCollisionEnter Floor <- Box"};
    ASSERT_EQ(SortedLines(s_Reports), entered);
    for (const Report& r : s_Reports)
    {
        const Collision& c = r.collision;
        EXPECT_EQ(c.events, Collision::kTouchFound);
        // Messages for both receivers may describe the pair in the same order, so flipped decides
        // which collider is the receiver's own: 0 means collider0, anything else collider1.
        Collider* own = c.flipped == 0 ? c.collider0 : c.collider1;
        EXPECT_EQ(own, &BoxOf(r.receiver == "Box" ? *box : *floor));
        // The comparisons add up as 0 or 1, so exactly one side must be the falling body. The next
        // line requires the other side to be null, as the floor has no Rigidbody.
        EXPECT_EQ((c.body0 == body) + (c.body1 == body), 1);
        EXPECT_TRUE(c.body0 == nullptr || c.body1 == nullptr);
        ASSERT_FALSE(c.contacts.empty());
        // The normal points from collider 1 to collider 0; the box is above the floor.
        const float up = c.collider0 == &BoxOf(*box) ? 1.0f : -1.0f;
        for (const ContactPoint& p : c.contacts)
        {
            EXPECT_EQ(p.thisCollider, c.collider0);
            EXPECT_EQ(p.otherCollider, c.collider1);
            EXPECT_NEAR(p.normal.y, up, 1e-3f);
            EXPECT_LT(p.separation, 0.02f);
            EXPECT_NEAR(p.point.y, 0.0f, 0.3f);
        }
        // The body's velocity as the step left it, minus the floor's zero.
        const Vector3f velocity = body->GetVelocity();
        EXPECT_NEAR(c.relativeVelocity.x, up * velocity.x, 1e-6f);
        EXPECT_NEAR(c.relativeVelocity.y, up * velocity.y, 1e-6f);
        EXPECT_NEAR(c.relativeVelocity.z, up * velocity.z, 1e-6f);
    }

    // At rest the solver's impulse per step carries the weight: m g dt.
    s_Reports.clear();
    // Thirty steps let the impact settle before the impulse is measured. Only the last report is
    // used: with a mass of 1 the expected impulse is 1 * 9.81 * 0.02 = 0.1962, within 0.02, with
    // its sign turned by up when the box is collider1.
    Step(30);
    ASSERT_FALSE(s_Reports.empty());
    for (const Report& r : s_Reports)
        EXPECT_EQ(r.message, "OnCollisionStay");
    const Report& last = s_Reports.back();
    const float up = last.collision.collider0 == &BoxOf(*box) ? 1.0f : -1.0f;
    EXPECT_NEAR(last.collision.impulse.y * up, 1.0f * 9.81f * 0.02f, 0.02f);
    EXPECT_EQ(last.collision.events, Collision::kTouchPersists);

    // Lifted away, the touch is lost on both sides.
    s_Reports.clear();
    body->SetPosition(Vector3f(0, 10, 0));
    Step();
    const std::vector<std::string> left = {"OnCollisionExit Box <- Floor", "OnCollisionExit Floor <- Box"};
    EXPECT_EQ(SortedLines(s_Reports), left);
}

// The receiver may come to the body's object or to the trigger's, whose
// collider sits on a static actor.
TEST_F(PhysicsReportsTest, TriggerStaysBeginOnlyOnceAReceiverIsAdded)
{
    for (const char* receiver : {"Ball", "Zone"})
    {
        s_Reports.clear();
        GameObject* zone = NewBox("Zone", Vector3f(0, 0, 0));
        BoxOf(*zone).SetSize(Vector3f(4, 4, 4));
        BoxOf(*zone).SetIsTrigger(true);
        GameObject* ball = NewBox("Ball", Vector3f(0, 0, 0));
        AddBody(*ball, false);

        // Three steps still give one enter message per side. No receiver wants stays, so the pair
        // waits in the enter cache and is not reported again.
        Step(3);
        const std::vector<std::string> entered = {"OnTriggerEnter Zone <- Ball", "OnTriggerEnter Ball <- Zone"};
        EXPECT_EQ(Lines(s_Reports), entered) << receiver;
        EXPECT_EQ(GetTestPhysicsManager().GetReports().enterCache.entries.size(), 1u);
        EXPECT_TRUE(GetTestPhysicsManager().GetReports().stayStates.entries.empty());

        s_Reports.clear();
        AddPhysicsTestComponent<TriggerStayReceiver>(std::string(receiver) == "Ball" ? *ball : *zone);
        Step(2);
        // Two steps with two sides each give four lines. Both sides hear the stay message although
        // just one of them has the TriggerStayReceiver, and no second enter message is sent when
        // the pair changes maps.
        const std::vector<std::string> stays = {"OnTriggerStay Zone <- Ball", "OnTriggerStay Ball <- Zone",
                                                "OnTriggerStay Zone <- Ball", "OnTriggerStay Ball <- Zone"};
        EXPECT_EQ(Lines(s_Reports), stays) << receiver;

        s_Reports.clear();
        ball->QueryComponent<Rigidbody>()->SetPosition(Vector3f(10, 0, 0));
        Step();
        const std::vector<std::string> left = {"OnTriggerExit Zone <- Ball", "OnTriggerExit Ball <- Zone"};
        EXPECT_EQ(Lines(s_Reports), left) << receiver;
        ExpectNoTriggerPairsLeft();
        DestroyObjectHighLevel(zone);
        DestroyObjectHighLevel(ball);
        // Both objects are already destroyed, so the list is emptied to keep TearDown and the
        // second pass away from dangling pointers.
        m_Objects.clear();
    }
}

TEST_F(PhysicsReportsTest, TriggerDestroyedWithABodyInsideSendsNoExit)
{
    GameObject* zone = NewBox("Zone", Vector3f(0, 0, 0));
    BoxOf(*zone).SetIsTrigger(true);
    AddPhysicsTestComponent<TriggerStayReceiver>(*zone);
    GameObject* ball = NewBox("Ball", Vector3f(0, 0, 0));
    AddBody(*ball, false);
    // The zone has its stay receiver from the start, so the first step sends an enter and a stay
    // message to each side and the second step sends two more stays: six lines in all.
    Step(2);
    // Entered pairs stay from the step that entered them.
    const std::vector<std::string> reported = {"OnTriggerEnter Zone <- Ball", "OnTriggerEnter Ball <- Zone",
                                               "OnTriggerStay Zone <- Ball", "OnTriggerStay Ball <- Zone",
                                               "OnTriggerStay Zone <- Ball", "OnTriggerStay Ball <- Zone"};
    ASSERT_EQ(Lines(s_Reports), reported);
    ASSERT_EQ(GetTestPhysicsManager().GetReports().stayStates.entries.size(), 1u);

    s_Reports.clear();
    DestroyObjectHighLevel(zone);
    // The zone was created first and so has index 0. Its entry is nulled rather than removed, and
    // TearDown skips it.
    m_Objects[0] = nullptr;
    // Marked at once, erased only after the step.
    const PhysicsReports& reports = GetTestPhysicsManager().GetReports();
    ASSERT_EQ(reports.stayStates.entries.size(), 1u);
    EXPECT_TRUE(reports.stayStates.entries.begin()->second.pendingErase);
    Step();
    // front() on an empty list would be undefined, but gtest evaluates the streamed text only when
    // the expectation fails, and then there is at least one report.
    EXPECT_TRUE(s_Reports.empty()) << Lines(s_Reports).front();
    ExpectNoTriggerPairsLeft();
}

TEST_F(PhysicsReportsTest, ImmediateDestructionFromTriggerEnterIsRefused)
{
    GameObject* zone = NewBox("Zone", Vector3f(0, 0, 0));
    BoxOf(*zone).SetIsTrigger(true);
    GameObject* ball = NewBox("Ball", Vector3f(0, 0, 0));
    AddBody(*ball, false);
    // Arms RecordTrigger, which tries to destroy the ball inside the message callback while the
    // step is still sending reports.
    s_DestroyOnTriggerEnter = ball;
    LogCapture log;
    Step();
    // One message is expected although two enter callbacks run, because RecordTrigger clears the
    // pointer before its first attempt.
    EXPECT_EQ(log.Count("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                        "animation event callbacks or OnValidate. You must use Destroy instead."),
              1);
    // Both sides still got their message.
    EXPECT_EQ(s_Reports.size(), 2u);
    EXPECT_EQ(ball->GetName(), std::string("Ball"));
    // The restriction must be lifted again when the step ends, or TearDown could not destroy the
    // objects either.
    EXPECT_EQ(GetExecutionRestrictions(), kNoRestriction);
}

// Trigger messages reach the colliders' objects and the bodies above them.
TEST_F(PhysicsReportsTest, TriggerMessagesReachBodiesOnOtherObjects)
{
    struct Case
    {
        bool triggerOnChildOfBody;
        std::vector<std::string> expected;
    };
    // The lines are in order of delivery. In the first row the child "Collider" gets no line of
    // its own, because the body's object receives in its place. In the second row the trigger's
    // own object and the body's object above it both receive, which makes three lines.
    const Case cases[] = {
        // A static trigger; the other collider on a child of a body.
        {false, {"OnTriggerEnter Trigger <- Collider", "OnTriggerEnter Holder <- Trigger"}},
        // A trigger on a child of a body; the other collider static.
        {true, {"OnTriggerEnter Trigger <- Collider", "OnTriggerEnter Collider <- Trigger", "OnTriggerEnter Holder <- Collider"}},
    };
    for (const Case& c : cases)
    {
        s_Reports.clear();
        GameObject* holder = NewBox("Holder", Vector3f(0, 0, 0));
        // Moves the holder's own box 50 units up, away from the trigger, so a line for Holder can
        // come only through its body and not from its own collider.
        BoxOf(*holder).SetCenter(Vector3f(0, 50, 0));
        Rigidbody* body = AddBody(*holder, false);
        body->SetIsKinematic(true);
        Transform* holderTransform = holder->QueryComponent<Transform>();
        GameObject* trigger = NewBox("Trigger", Vector3f(0, 0, 0), c.triggerOnChildOfBody ? holderTransform : nullptr);
        BoxOf(*trigger).SetIsTrigger(true);
        GameObject* other = NewBox("Collider", Vector3f(0, 0, 0), c.triggerOnChildOfBody ? nullptr : holderTransform);
        Step();
        EXPECT_EQ(Lines(s_Reports), c.expected) << "trigger on a child of the body: " << c.triggerOnChildOfBody;
        // Destroys the object without a parent first and then the holder together with its child.
        // The step that follows lets the manager drop the old pairs before the next case is built.
        DestroyObjectHighLevel(c.triggerOnChildOfBody ? other : trigger);
        DestroyObjectHighLevel(holder);
        m_Objects.clear();
        Step();
    }
}

// A body or collider that goes away inside a trigger takes its pairs with it:
// no "OnTriggerExit" for the lost shapes, not even when the collider stays
// behind on a static actor of its own, and both maps are empty after the step.
TEST_F(PhysicsReportsTest, BodyOrColliderGoingAwayInsideATriggerSendsNoExit)
{
    enum Goes
    {
        kBallObjectDestroyed,
        kBallBodyDestroyed,
        kBallColliderDisabled,
        kBallObjectDeactivated,
    };
    // Keeps a dynamic body in the scene, so the steps run once the ball's is gone.
    GameObject* anchor = NewBox("Anchor", Vector3f(100, 0, 0));
    AddBody(*anchor, false);
    // Runs four ways of leaving with and without a stay receiver, eight cases in all, so that each
    // kind of removal is checked against both pair maps.
    for (const Goes goes : {kBallObjectDestroyed, kBallBodyDestroyed, kBallColliderDisabled, kBallObjectDeactivated})
        for (const bool stays : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "case " << int(goes) << ", stay receiver " << stays);
            GameObject* zone = NewBox("Zone", Vector3f(0, 0, 0));
            BoxOf(*zone).SetSize(Vector3f(4, 4, 4));
            BoxOf(*zone).SetIsTrigger(true);
            if (stays)
                AddPhysicsTestComponent<TriggerStayReceiver>(*zone);
            GameObject* ball = NewBox("Ball", Vector3f(0, 0, 0));
            Rigidbody* body = AddBody(*ball, false);
            Step();
            const PhysicsReports& reports = GetTestPhysicsManager().GetReports();
            // Makes sure the pair really exists, and in the expected map, before the ball goes
            // away. Otherwise the silence checked below would prove nothing.
            ASSERT_EQ((stays ? reports.stayStates : reports.enterCache).entries.size(), 1u);

            s_Reports.clear();
            switch (goes)
            {
                case kBallObjectDestroyed:
                    DestroyObjectHighLevel(ball);
                    // The ball was the last object added, so popping removes its entry and the
                    // cleanup loop below does not destroy it again.
                    m_Objects.pop_back();
                    break;
                case kBallBodyDestroyed:
                    DestroyObjectHighLevel(body);
                    break;
                case kBallColliderDisabled:
                    BoxOf(*ball).SetEnabled(false);
                    break;
                case kBallObjectDeactivated:
                    ball->Deactivate();
                    break;
            }
            Step(2);
            EXPECT_EQ(Lines(s_Reports), std::vector<std::string>());
            ExpectNoTriggerPairsLeft();
            // Counts down to index 1 and leaves the anchor at index 0 alone. With three entries it
            // visits 2 and 1; with two, after the ball was popped, just 1.
            for (size_t i = m_Objects.size(); i-- > 1;)
                DestroyObjectHighLevel(m_Objects[i]);
            m_Objects.resize(1);
            Step();
        }
}

// A kinematic box walked into a static box and another into a kinematic one:
// each pair touches only when the scene's contact pairs mode asks for it, and
// never pushes either side.
TEST_F(PhysicsReportsTest, KinematicPairsTouchAsTheContactPairsModeAsks)
{
    // Runs in a child process where the parent cannot see gtest failures, so it collects its
    // verdict in a bool that becomes the exit code and prints the details of a mismatch to stderr.
    const auto allModes = [this]() {
        struct Case
        {
            int mode;
            bool withStatic, withKinematic;
        };
        const Case cases[] = {
            {kDefaultContactPairs, false, false},
            {kEnableKinematicKinematicPairs, false, true},
            {kEnableKinematicStaticPairs, true, false},
            {kEnableKinematicKinematicPairs | kEnableKinematicStaticPairs, true, true},
        };
        PhysicsManager& manager = GetTestPhysicsManager();
        bool ok = true;
        for (const Case& c : cases)
        {
            // The contact pairs mode is an argument of scene creation, so each case needs a new
            // scene. World bounds and subdivisions are taken from the manager so that only the
            // mode differs.
            PhysicsManager::CleanupDynamicsScene();
            PhysicsManager::CreateDynamicsScene(false, false, kSweepAndPruneBroadphase, c.mode,
                                                manager.GetWorldBounds(), manager.GetWorldSubdivisions());
            // A new PhysX scene has no event callback. Without this line contacts would not reach
            // the manager and s_Reports would stay empty in every mode.
            GetDynamicsScene()->setSimulationEventCallback(&manager);
            auto kinematicBox = [&](const char* name, const Vector3f& at) {
                GameObject* go = NewBox(name, at);
                AddBody(*go, false)->SetIsKinematic(true);
                return go->QueryComponent<Rigidbody>();
            };
            // Wall has no Rigidbody and is therefore static. The two pairs stand in rows 5 units
            // apart at z = 0 and z = 5, so with unit boxes neither pair can touch the other.
            NewBox("Wall", Vector3f(0, 0, 0));
            Rigidbody* post = kinematicBox("Post", Vector3f(0, 0, 5));
            Rigidbody* toWall = kinematicBox("ToWall", Vector3f(-3, 0, 0));
            Rigidbody* toPost = kinematicBox("ToPost", Vector3f(-3, 0, 5));
            AddBody(*NewBox("Anchor", Vector3f(100, 0, 0)), false);
            s_Reports.clear();
            // Walks both boxes in from the left. Unit boxes meet when their centres are 1 apart,
            // so x = -1.0 brings the faces together and x = -0.8 leaves an overlap of 0.2. The
            // extra step after the loop gives that last overlap time to be reported.
            for (float x : {-2.5f, -2.0f, -1.5f, -1.0f, -0.8f})
            {
                toWall->SetPosition(Vector3f(x, 0, 0));
                toPost->SetPosition(Vector3f(x, 0, 5));
                Step();
            }
            Step();
            std::vector<std::string> entered;
            // Keeps lines that begin with "OnCollisionEnter". Stay messages from the later steps
            // are dropped, as their number is not under test.
            for (const std::string& line : SortedLines(s_Reports))
                if (line.rfind("OnCollisionEnter", 0) == 0)
                    entered.push_back(line);
            std::vector<std::string> expected;
            if (c.withKinematic)
                expected.insert(expected.end(), {"OnCollisionEnter Post <- ToPost", "OnCollisionEnter ToPost <- Post"});
            if (c.withStatic)
                expected.insert(expected.end(), {"OnCollisionEnter ToWall <- Wall", "OnCollisionEnter Wall <- ToWall"});
            std::sort(expected.begin(), expected.end());
            const auto at = [](Rigidbody* body, const Vector3f& p) {
                return Magnitude(body->GetPosition() - p) < 1e-5f;
            };
            // Checks that the overlap of 0.2 pushed nobody: each kinematic body must be exactly
            // where it was last placed, within 1e-5.
            const bool still = at(post, Vector3f(0, 0, 5)) && at(toWall, Vector3f(-0.8f, 0, 0)) &&
                               at(toPost, Vector3f(-0.8f, 0, 5));
            if (entered != expected || !still)
            {
                ok = false;
                fprintf(stderr, "mode %d: %zu entries, moved %d\n", c.mode, entered.size(), int(!still));
            }
            // The objects are destroyed while their scene still exists, before the next case tears
            // it down.
            for (GameObject* go : m_Objects)
                DestroyObjectHighLevel(go);
            m_Objects.clear();
        }
        return ok;
    };
    // In this style the child starts the test program afresh and runs this test up to the exit
    // check, so the fixture's worker threads exist there. A plain fork would carry over only the
    // calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The scene is rebuilt per mode: in a child, away from other tests' actors.
    EXPECT_EXIT(std::exit(allModes() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
