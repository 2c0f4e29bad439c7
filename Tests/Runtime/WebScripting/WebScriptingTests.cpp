/*
 * These tests cover the bridge that carries text messages from native callers to game objects,
 * together with the string and variant types it uses. VorlaSendMessage only queues; a later
 * ProcessSendMessages on the main thread looks up each path and sends the text on. The script side
 * is replaced by plain functions that keep the objects they are asked to make and the sends they
 * receive in global lists, so a test posts, runs a pass and inspects the lists. The queue and
 * these lists are shared by all tests, so the fixture drains and clears them around each one.
 */
#include "Runtime/WebScripting/WebScripting.h"

#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/TransformPath.h"
#include "Tests/Runtime/Transform/TransformTestFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A stand-in for managed objects: what the bridge was asked to make.
struct FakeScriptObject
{
    // Holds the managed type name and tells which of the other fields counts. For arrays that is
    // the element list, where a null pointer stands for a null element.
    std::string kind;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string text;
    std::vector<FakeScriptObject*> elements;
};

struct Delivery
{
    // The name at the time of the send, copied so that a later rename does not alter the record.
    std::string gameObject;
    std::string method;
    FakeScriptObject* argument;
    // Told apart by address where several objects share a name; not owned, and valid only while
    // the object lives.
    GameObject* object;
};

// A deque, because appending to it leaves existing elements where they are. Pointers to these
// objects are handed out as script objects and would dangle if a vector grew.
std::deque<FakeScriptObject> g_Objects;
std::vector<Delivery> g_Deliveries;
// Names of objects for which FakeSend claims that no method takes the message.
std::vector<std::string> g_NoReceiver;
// Runs inside a receiver, while the queue is being delivered.
void (*g_OnDelivery)(const Delivery&) = nullptr;

// The bridge only passes these pointers along, so a fake object can travel as a script object and
// be cast back.
ScriptingObjectPtr AsScripting(FakeScriptObject* o) { return reinterpret_cast<ScriptingObjectPtr>(o); }
FakeScriptObject* AsFake(ScriptingObjectPtr o) { return reinterpret_cast<FakeScriptObject*>(o); }

ScriptingObjectPtr FakeInt(int32_t v)
{
    g_Objects.push_back({"System.Int32", v, 0.0f, "", {}});
    return AsScripting(&g_Objects.back());
}
ScriptingObjectPtr FakeSingle(float v)
{
    g_Objects.push_back({"System.Single", 0, v, "", {}});
    return AsScripting(&g_Objects.back());
}
// Takes the length it is given and does not look for a terminator, so a wrong length from the
// bridge would show in the text.
ScriptingObjectPtr FakeString(const char* utf8, uint32_t length)
{
    g_Objects.push_back({"System.String", 0, 0.0f, std::string(utf8, length), {}});
    return AsScripting(&g_Objects.back());
}
ScriptingObjectPtr FakeArray(int32_t count)
{
    // All elements start as null, so one the bridge never sets reads as null.
    g_Objects.push_back({"System.Object[]", 0, 0.0f, "", std::vector<FakeScriptObject*>(count, nullptr)});
    return AsScripting(&g_Objects.back());
}
void FakeSetElement(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr element)
{
    AsFake(array)->elements[index] = AsFake(element);
}
// Stands in for the call into the script. False means no receiver and leaves no record, which
// makes the bridge print its message; otherwise the send is recorded first and then the test's
// hook runs.
bool FakeSend(GameObject& go, const char* method, ScriptingObjectPtr argument)
{
    const std::string name = go.GetName();
    for (const std::string& n : g_NoReceiver)
        if (n == name)
            return false;
    g_Deliveries.push_back({name, method, AsFake(argument), &go});
    if (g_OnDelivery != nullptr)
        g_OnDelivery(g_Deliveries.back());
    return true;
}

class WebScriptingTest : public TransformTest
{
protected:
    // A leaf made by Make, gone before the fixture's clean-up.
    void Destroy(Transform* leaf)
    {
        // Fetched first, while the transform is still there to ask. The object must be in the
        // fixture's list, since erasing the end iterator is undefined, and it leaves that list so
        // that the clean-up does not destroy it a second time.
        GameObject* go = leaf->GetGameObjectPtr();
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), go));
        leaf->RemoveFromParent(Transform::kRemoveFromParentDestroy);
        DestroyTestGameObject(go);
    }

    void SetUp() override
    {
        TransformTest::SetUp();
        // The bridge comes before the pass, which may have to deliver messages left by an earlier
        // test. The lists are cleared after it, so those deliveries do not count.
        SetWebScriptingBridge({&FakeInt, &FakeSingle, &FakeString, &FakeArray, &FakeSetElement, &FakeSend});
        WebScripting::Get().ProcessSendMessages();
        g_Objects.clear();
        g_Deliveries.clear();
        g_NoReceiver.clear();
        g_OnDelivery = nullptr;
    }
    void TearDown() override
    {
        // The hook goes first, so that leftover messages in the last pass do not run a test's
        // code. That pass needs the bridge and the objects, which are removed only afterwards.
        g_OnDelivery = nullptr;
        WebScripting::Get().ProcessSendMessages();
        SetWebScriptingBridge({});
        TransformTest::TearDown();
    }
};

// Wraps an integer in the given number of one-element arrays: Nested(2) is [[2]], and Nested(0) is
// the bare integer 0.
VariantValue Nested(int levels)
{
    VariantValue v = VariantValue::FromInt(levels);
    for (int i = 0; i < levels; ++i)
    {
        VariantValue::VariantArray a(1);
        a[0] = v;
        v = VariantValue::FromArray(a);
    }
    return v;
}
} // namespace

TEST(SimpleString, CopiesAreDeepAndNullReadsEmpty)
{
    char buffer[] = "meter";
    SimpleString s(buffer);
    buffer[0] = 'X';
    EXPECT_STREQ(s.c_str(), "meter");
    EXPECT_EQ(s.length(), 5u);

    SimpleString copy(s);
    // Assigning to the source after copying shows that the copy does not share its text.
    s = SimpleString("other");
    EXPECT_STREQ(copy.c_str(), "meter");
    // Assigning a string to itself must not drop the text before it is copied.
    copy = copy;
    EXPECT_STREQ(copy.c_str(), "meter");

    SimpleString none(nullptr);
    // Null is remembered as null data, while c_str() still gives a usable empty text.
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_STREQ(none.c_str(), "");
    SimpleString empty("", 0);
    EXPECT_NE(empty.data(), nullptr);
    // An empty source leaves the copy's data null.
    SimpleString emptyCopy(empty);
    EXPECT_EQ(emptyCopy.data(), nullptr);

    SimpleString part("abcdef", 3);
    EXPECT_STREQ(part.c_str(), "abc");
}

TEST(SimpleString, AMoveGivesWhatACopyGivesAndEmptiesTheSource)
{
    struct Case
    {
        // The last case has a zero byte in the middle and so needs its length of 5; measuring
        // would stop after "ab".
        const char* text;
        uint32_t length;
    } const kCases[] = {{nullptr, SimpleString::kMeasure}, {"", 0}, {"BleScanResult", SimpleString::kMeasure}, {"ab\0cd", 5}};
    for (const Case& c : kCases)
    {
        const SimpleString source(c.text, c.length);
        const SimpleString copy(source);
        SimpleString moving(c.text, c.length);
        const SimpleString moved(std::move(moving));
        SimpleString assigned("old");
        SimpleString movingAgain(c.text, c.length);
        assigned = std::move(movingAgain);
        // The list needs one pointer type, and only the moved string is const already, hence the
        // cast.
        for (const SimpleString* s : {&moved, static_cast<const SimpleString*>(&assigned)})
        {
            EXPECT_EQ(s->length(), copy.length());
            // An empty source has data of its own but its copy has none, so the moved string has
            // to end up with null data as well.
            EXPECT_EQ(s->data() == nullptr, copy.data() == nullptr);
            EXPECT_EQ(std::string(s->c_str(), s->length()), std::string(copy.c_str(), copy.length()));
        }
        // Reading a moved-from string is intended here: the class promises null data and length 0.
        EXPECT_EQ(moving.data(), nullptr);
        EXPECT_EQ(moving.length(), 0u);
        EXPECT_EQ(movingAgain.data(), nullptr);
    }

    VariantValue::VariantArray array(2);
    array[1] = VariantValue::FromString("x");
    const VariantValue::VariantArray taken(std::move(array));
    ASSERT_EQ(taken.count(), 2);
    EXPECT_STREQ(taken[1].text.c_str(), "x");
    EXPECT_EQ(array.count(), 0);
}

// Short texts are kept inside the string and long ones in a block; copies,
// moves and a growing queue keep either whole, and a moved-from one is empty.
TEST(SimpleString, TextsEitherSideOfTheInlineRoomSurviveCopiesAndMoves)
{
    // The lengths from 22 to 25 lie around the point where the text moves from the string itself
    // into a block; 0, 1 and 200 are clearly on one side.
    for (size_t length : {0u, 1u, 22u, 23u, 24u, 25u, 200u})
    {
        std::string text(length, 'x');
        // A running alphabet and not one repeated letter, so that text shifted by a few places is
        // noticed.
        for (size_t i = 0; i < length; ++i)
            text[i] = char('a' + i % 26);
        SCOPED_TRACE(length);
        dynamic_array<SimpleString> strings(kMemDynamicArray);
        // Twenty appends make the array grow and move its strings; a pointer into a string's own
        // inline room would be left pointing at the old place.
        for (int i = 0; i < 20; ++i)
            strings.push_back(SimpleString(text.c_str(), uint32_t(length)));
        for (const SimpleString& s : strings)
        {
            ASSERT_EQ(std::string(s.c_str(), s.length()), text);
            EXPECT_EQ(s.c_str()[s.length()], '\0');
        }
        SimpleString copy(strings[3]);
        // Starts with a long text, so the assignment has to replace a block even when the new text
        // is short; the move-assigned string below starts with a short one for the opposite case.
        SimpleString assigned("previous text that is longer than the inline room");
        assigned = strings[4];
        SimpleString moved(std::move(strings[5]));
        SimpleString moveAssigned("p");
        moveAssigned = std::move(strings[6]);
        for (const SimpleString* s : {&copy, &assigned, &moved, &moveAssigned})
        {
            EXPECT_EQ(std::string(s->c_str(), s->length()), text);
            // Each holds its own text.
            if (length != 0)
            {
                // Empty texts are left out, as different strings may share one empty text.
                EXPECT_NE(s->c_str(), strings[3].c_str());
            }
        }
        EXPECT_EQ(strings[5].data(), nullptr);
        EXPECT_EQ(strings[6].length(), 0u);
        strings[7] = strings[7];
        EXPECT_EQ(std::string(strings[7].c_str(), strings[7].length()), text);
    }
}

TEST(VariantValue, ArraysCopyDeeply)
{
    VariantValue::VariantArray inner(2);
    inner[0] = VariantValue::FromString("a");
    inner[1] = VariantValue::FromFloat(2.5f);
    VariantValue::VariantArray outer(1);
    outer[0] = VariantValue::FromArray(inner);
    VariantValue v = VariantValue::FromArray(outer);

    VariantValue copy = v;
    // Changes the original two levels down; the copy made before has to keep "a".
    v.array[0].array[0].text = SimpleString("changed");
    ASSERT_EQ(copy.array.count(), 1);
    ASSERT_EQ(copy.array[0].array.count(), 2);
    EXPECT_STREQ(copy.array[0].array[0].text.c_str(), "a");
    EXPECT_EQ(copy.array[0].array[1].floatValue, 2.5f);
    EXPECT_EQ(VariantValue().kind, VariantValue::kEmpty);
}

TEST_F(WebScriptingTest, MessagesReachTheObjectFoundByPathInOrder)
{
    Transform* root = Make("Bridge");
    Make("Meter", root);
    // A path with a leading slash and one without lead to the same child here.
    VorlaSendMessage("/Bridge/Meter", "OnFound", "first");
    VorlaSendMessage("Bridge/Meter", "OnValue", "second");
    // Posting alone delivers nothing, even on the main thread.
    EXPECT_EQ(g_Deliveries.size(), 0u);
    EXPECT_EQ(WebScripting::Get().GetQueuedMessageCount(), 2);

    WebScripting::Get().ProcessSendMessages();
    ASSERT_EQ(g_Deliveries.size(), 2u);
    EXPECT_EQ(g_Deliveries[0].gameObject, "Meter");
    EXPECT_EQ(g_Deliveries[0].method, "OnFound");
    EXPECT_EQ(g_Deliveries[0].argument->kind, "System.String");
    EXPECT_EQ(g_Deliveries[0].argument->text, "first");
    EXPECT_EQ(g_Deliveries[1].method, "OnValue");
    EXPECT_EQ(g_Deliveries[1].argument->text, "second");
    EXPECT_EQ(WebScripting::Get().GetQueuedMessageCount(), 0);

    // Nothing survives into the next frame.
    WebScripting::Get().ProcessSendMessages();
    EXPECT_EQ(g_Deliveries.size(), 2u);
}

// Each message but the last fails in its own way; a failure prints one line and must not end the
// pass.
TEST_F(WebScriptingTest, MissingObjectsAndReceiversArePrintedAndLaterMessagesStillArrive)
{
    Make("Root");
    Transform* inactive = Make("Sleeping", nullptr, {}, false);
    (void)inactive;
    Make("Deaf");
    g_NoReceiver.push_back("Deaf");

    LogCapture log;
    VorlaSendMessage("", "M", "x");
    VorlaSendMessage("/", "M", "x");
    VorlaSendMessage("/Nowhere", "M", "x");
    VorlaSendMessage("Sleeping", "M", "x");
    VorlaSendMessage("Deaf", "OnPing", "x");
    VorlaSendMessage(nullptr, nullptr, "x");
    VorlaSendMessage("Root", "OnLast", "");
    WebScripting::Get().ProcessSendMessages();

    // Two messages, because the null path is treated as the empty one; the name is missing between
    // the two spaces.
    EXPECT_EQ(log.Count("SendMessage: object  not found!\n"), 2u);
    EXPECT_EQ(log.Count("SendMessage: object / not found!\n"), 1u);
    EXPECT_EQ(log.Count("SendMessage: object /Nowhere not found!\n"), 1u);
    EXPECT_EQ(log.Count("SendMessage: object Sleeping not found!\n"), 1u);
    EXPECT_EQ(log.Count("SendMessage: object Deaf does not have receiver for function OnPing!\n"), 1u);
    ASSERT_EQ(g_Deliveries.size(), 1u);
    EXPECT_EQ(g_Deliveries[0].method, "OnLast");
    // An empty text arrives as an empty string, not as null.
    ASSERT_NE(g_Deliveries[0].argument, nullptr);
    EXPECT_EQ(g_Deliveries[0].argument->kind, "System.String");
    EXPECT_EQ(g_Deliveries[0].argument->text, "");
}

TEST_F(WebScriptingTest, MainThreadPostsDuringDeliveryArriveInTheSamePass)
{
    Make("Echo");
    // The hook is a plain function pointer, so the lambda cannot capture and uses globals and its
    // argument instead.
    g_OnDelivery = [](const Delivery& d) {
        if (d.method == "OnFirst")
        {
            // Enough posts to make the queue grow while its first message is out.
            for (int i = 0; i < 40; ++i)
                VorlaSendMessage("Echo", "OnEcho", std::to_string(i).c_str());
        }
    };
    VorlaSendMessage("Echo", "OnFirst", "go");
    WebScripting::Get().ProcessSendMessages();
    // The first message and the 40 posted from inside its delivery. Posting from a receiver must
    // therefore neither block on the running pass nor disturb the message in hand.
    ASSERT_EQ(g_Deliveries.size(), 41u);
    EXPECT_EQ(g_Deliveries[0].argument->text, "go");
    EXPECT_EQ(g_Deliveries[40].argument->text, "39");
    EXPECT_EQ(WebScripting::Get().GetQueuedMessageCount(), 0);
}

namespace
{
// Lets the hook, which cannot capture, reach the thread object that is local to the test.
std::thread* g_Poster = nullptr;
}

TEST_F(WebScriptingTest, OtherThreadPostsDuringDeliveryArriveNextFrame)
{
    Make("Listener");
    std::thread poster;
    g_Poster = &poster;
    g_OnDelivery = [](const Delivery& d) {
        if (d.method != "OnFirst")
            return;
        *g_Poster = std::thread([] { VorlaSendMessage("Listener", "OnLate", "from thread"); });
        // Give the poster time to block on the queue's lock.
        Thread::Sleep(0.05);
    };
    VorlaSendMessage("Listener", "OnFirst", "go");
    WebScripting::Get().ProcessSendMessages();
    // Joined only after the pass: the poster waits for the queue while the pass holds it, so
    // joining inside the hook would never return.
    poster.join();
    ASSERT_EQ(g_Deliveries.size(), 1u);
    // The late message got in once the pass was over, so it is queued and not delivered.
    EXPECT_EQ(WebScripting::Get().GetQueuedMessageCount(), 1);

    WebScripting::Get().ProcessSendMessages();
    ASSERT_EQ(g_Deliveries.size(), 2u);
    EXPECT_EQ(g_Deliveries[1].method, "OnLate");
    EXPECT_EQ(g_Deliveries[1].argument->text, "from thread");
    // The thread object it points to ends with this test.
    g_Poster = nullptr;
}

TEST_F(WebScriptingTest, PostsFromManyThreadsAreNeverLost)
{
    Make("Sink");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 250; ++i)
                VorlaSendMessage("Sink", "OnCount", "n");
        });
    size_t frames = 0;
    // All posters have finished before the queue is counted, so a count of 0 really means the end.
    for (std::thread& t : threads)
        t.join();
    // The limit of 10 passes makes a queue that never empties a failing test and not an endless
    // one.
    while (WebScripting::Get().GetQueuedMessageCount() > 0 && frames < 10)
    {
        WebScripting::Get().ProcessSendMessages();
        ++frames;
    }
    // Four threads with 250 posts each; a lost or repeated message changes the sum.
    EXPECT_EQ(g_Deliveries.size(), 1000u);
}

TEST_F(WebScriptingTest, VariantsAreBoxedByKind)
{
    FakeScriptObject* i = AsFake(VariantToScriptingObject(VariantValue::FromInt(-7)));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->kind, "System.Int32");
    EXPECT_EQ(i->intValue, -7);
    FakeScriptObject* f = AsFake(VariantToScriptingObject(VariantValue::FromFloat(0.25f)));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, "System.Single");
    EXPECT_EQ(f->floatValue, 0.25f);
    // An empty variant becomes null, also as an array element, where it keeps its place between
    // its neighbours.
    EXPECT_EQ(VariantToScriptingObject(VariantValue()), nullptr);

    VariantValue::VariantArray a(3);
    a[0] = VariantValue::FromString("t");
    a[1] = VariantValue();
    a[2] = VariantValue::FromInt(3);
    FakeScriptObject* arr = AsFake(VariantToScriptingObject(VariantValue::FromArray(a)));
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->kind, "System.Object[]");
    ASSERT_EQ(arr->elements.size(), 3u);
    EXPECT_EQ(arr->elements[0]->text, "t");
    EXPECT_EQ(arr->elements[1], nullptr);
    EXPECT_EQ(arr->elements[2]->intValue, 3);
}

TEST_F(WebScriptingTest, ArraysNestedElevenDeepEndInNull)
{
    // Nine arrays around an integer: ten levels, all converted.
    FakeScriptObject* o = AsFake(VariantToScriptingObject(Nested(9)));
    // Each step goes one array deeper; after nine of them the pointer is at the integer.
    for (int level = 0; level < 9; ++level)
    {
        ASSERT_NE(o, nullptr) << level;
        ASSERT_EQ(o->kind, "System.Object[]");
        o = o->elements[0];
    }
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->kind, "System.Int32");

    // Ten arrays: the integer at the eleventh level is null.
    o = AsFake(VariantToScriptingObject(Nested(10)));
    for (int level = 0; level < 10; ++level)
    {
        ASSERT_NE(o, nullptr) << level;
        ASSERT_EQ(o->kind, "System.Object[]");
        o = o->elements[0];
    }
    // All ten arrays exist and only the content of the innermost is null: the limit cuts off what
    // is too deep and does not refuse the whole value.
    EXPECT_EQ(o, nullptr);
    // The counter is back down afterwards.
    EXPECT_NE(VariantToScriptingObject(VariantValue::FromInt(1)), nullptr);
}

// A first delivery keeps the path's answer; after each change the next one
// must go where the search without a kept answer leads.
TEST_F(WebScriptingTest, AChangedHierarchyIsSearchedAgain)
{
    struct Scene
    {
        // These point to objects the fixture owns; they are valid for one case only, as the scene
        // is taken down after each.
        Transform* bridge;
        Transform* meterA;
        Transform* meterB;
        Transform* lone;
        Transform* extra;
        Transform* twinFirst;
        Transform* twinSecond;
        Transform* sleeping;
    };
    struct Case
    {
        const char* name;
        const char* path;
        // Makes a single edit to the scene. A std::function, because some edits capture the
        // fixture to make or destroy objects.
        std::function<void(Scene&)> change;
    };
    const Case kCases[] = {
        {"found object renamed", "Lone", [](Scene& s) { s.lone->GetGameObject().SetName("Other"); }},
        {"object ahead renamed to the path", "Lone", [](Scene& s) { s.extra->GetGameObject().SetName("Lone"); }},
        {"found object destroyed", "Lone", [this](Scene& s) { Destroy(s.lone); }},
        {"found object deactivated", "Lone", [](Scene& s) { s.lone->GetGameObject().Deactivate(); }},
        {"parent deactivated", "Bridge/Meter", [](Scene& s) { s.bridge->GetGameObject().Deactivate(); }},
        {"same name made ahead", "Lone", [this](Scene&) { Make("Lone"); }},
        {"same name activated ahead", "Lone", [](Scene& s) { s.sleeping->GetGameObject().Activate(); }},
        {"same name tagged", "Twin", [](Scene& s) { s.twinFirst->GetGameObject().SetTag(5); }},
        {"sibling order changed", "Bridge/Meter", [](Scene& s) { s.meterB->SetSiblingIndexInternal(0, true); }},
        {"first child renamed", "Bridge/Meter", [](Scene& s) { s.meterA->GetGameObject().SetName("Gauge"); }},
        {"moved under a parent", "/Lone", [](Scene& s) { s.lone->SetParent(s.bridge); }},
        {"made after a miss", "Later", [this](Scene&) { Make("Later"); }},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Scene s;
        s.bridge = Make("Bridge");
        // Two siblings share this name, so the path "Bridge/Meter" is decided by their order and
        // by which of them still bears the name.
        s.meterA = Make("Meter", s.bridge);
        s.meterB = Make("Meter", s.bridge);
        s.lone = Make("Lone");
        // Made later, so ahead of the ones above in the active list.
        s.extra = Make("Extra");
        // The second twin is made later and so found first; tagging the first one moves the answer
        // to it.
        s.twinFirst = Make("Twin");
        s.twinSecond = Make("Twin");
        s.sleeping = Make("Lone", nullptr, {}, false);

        // Makes the bridge look the path up once, so that there is a kept answer for the change to
        // outdate.
        VorlaSendMessage(c.path, "OnFirst", "a");
        WebScripting::Get().ProcessSendMessages();
        // The plain search, independent of any kept answer, says what is right before and after
        // the change.
        Transform* before = FindActiveTransformWithPath(c.path);
        // The path "Later" has no object yet, so that case starts with a miss, and a kept miss has
        // to be given up too.
        EXPECT_EQ(g_Deliveries.size(), before != nullptr ? 1u : 0u);

        c.change(s);
        Transform* after = FindActiveTransformWithPath(c.path);
        // Each change moves the answer, or the case shows nothing.
        EXPECT_NE(after, before);
        EXPECT_EQ(FindReceiverTransform(SimpleString(c.path)), after);

        g_Deliveries.clear();
        LogCapture log;
        VorlaSendMessage(c.path, "OnSecond", "b");
        WebScripting::Get().ProcessSendMessages();
        if (after == nullptr)
        {
            EXPECT_TRUE(g_Deliveries.empty());
            EXPECT_EQ(log.Count("SendMessage: object " + std::string(c.path) + " not found!\n"), 1u);
        }
        else
        {
            ASSERT_EQ(g_Deliveries.size(), 1u);
            // Compares addresses, since the old and the new receiver often have the same name.
            EXPECT_EQ(g_Deliveries[0].object, after->GetGameObjectPtr());
        }
        // Calls the base version by name: it removes this case's objects, while the override would
        // also take away the bridge that the next case needs.
        TransformTest::TearDown();
        g_Deliveries.clear();
    }
}

// Both messages are queued before the pass starts, yet the second one misses: the path is resolved
// for each message as its turn comes, not once for the whole pass.
TEST_F(WebScriptingTest, AReceiverThatRenamesItselfGetsNoMoreOfThePass)
{
    Make("Meter");
    g_OnDelivery = [](const Delivery& d) {
        if (d.method == "OnFirst")
            d.object->SetName("Retired");
    };
    LogCapture log;
    VorlaSendMessage("Meter", "OnFirst", "a");
    VorlaSendMessage("Meter", "OnSecond", "b");
    WebScripting::Get().ProcessSendMessages();
    ASSERT_EQ(g_Deliveries.size(), 1u);
    EXPECT_EQ(log.Count("SendMessage: object Meter not found!\n"), 1u);
    // The new name is found at once.
    VorlaSendMessage("Retired", "OnThird", "c");
    WebScripting::Get().ProcessSendMessages();
    ASSERT_EQ(g_Deliveries.size(), 2u);
    EXPECT_EQ(g_Deliveries[1].method, "OnThird");
}
