// The indexed set, the object pool and the list pools, through their managed
// members where the framework's callers use those.
#include "Scripts/UI/Utility/IndexedSet.h"
#include "Scripts/UI/Utility/ObjectPool.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Scripts/Engine/MathScripts.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace UITests;
using namespace UIScripts;

namespace
{
// Each test starts with a, b and c in slots 0, 1 and 2. The fourth element, d, is created but left
// out, for tests that need a newcomer.
struct IndexedSetTest : ::testing::Test
{
    DravikObject *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    IndexedSetScript* set = nullptr;

    void SetUp() override
    {
        EnsureUIClasses();
        a = &NewElement(1)->header;
        b = &NewElement(2)->header;
        c = &NewElement(3)->header;
        d = &NewElement(4)->header;
        set = NewIndexedSet(TestClass("RecordingElement"));
        for (DravikObject* item : {a, b, c})
            IndexedSetAdd(set, item);
    }
    // Reads the slots in order. The reverse direction, from member to slot, is checked separately
    // with IndexedSetIndexOf, since one could be right while the other is stale.
    std::vector<DravikObject*> Members() const
    {
        std::vector<DravikObject*> out;
        for (int32_t i = 0; i < IndexedSetCount(set); ++i)
            out.push_back(IndexedSetGet(set, i));
        return out;
    }
    DravikClass* SetClass() const { return dravik_object_get_class(&set->header); }
};

TEST_F(IndexedSetTest, RemovalMovesTheLastMemberIntoTheFreedSlot)
{
    // Taking a out of slot 0 of [a, b, c] moves c from slot 2 into the gap and leaves b where it
    // was, which gives [c, b]. The order of the members is therefore not kept by a removal.
    EXPECT_TRUE(*static_cast<bool*>(dravik_object_unbox(Call(SetClass(), "Remove", set, {a}).result)));
    EXPECT_EQ(Members(), (std::vector<DravikObject*>{c, b}));
    EXPECT_EQ(IndexedSetIndexOf(set, c), 0);
    EXPECT_EQ(IndexedSetIndexOf(set, b), 1);
    EXPECT_FALSE(IndexedSetContains(set, a));

    // The last member goes without moving anything.
    IndexedSetRemove(set, b);
    EXPECT_EQ(Members(), (std::vector<DravikObject*>{c}));
    // Removing something that is no longer a member reports false and raises nothing.
    EXPECT_FALSE(IndexedSetRemove(set, a));
}

TEST_F(IndexedSetTest, AddingAMemberChangesNothing)
{
    // The unique form reports false for an existing member, while the plain form leaves the set as
    // it was. The index of c is checked too, to show that no slot moved.
    EXPECT_FALSE(IndexedSetAddUnique(set, b));
    IndexedSetAdd(set, b);
    EXPECT_EQ(Members(), (std::vector<DravikObject*>{a, b, c}));
    EXPECT_EQ(IndexedSetIndexOf(set, c), 2);
}

TEST_F(IndexedSetTest, ReplacingAMemberRemapsTheSlot)
{
    int32_t one = 1;
    // The index is a value and goes by address, while d is an object and goes as it is. Slot 1
    // held b, so b must stop being a member and d must be found at 1.
    EXPECT_EQ(Call(SetClass(), "set_Item", set, {&one, d}).exception, nullptr);
    EXPECT_EQ(Members(), (std::vector<DravikObject*>{a, d, c}));
    EXPECT_FALSE(IndexedSetContains(set, b));
    EXPECT_TRUE(IndexedSetContains(set, d));
    EXPECT_EQ(IndexedSetIndexOf(set, d), 1);
}

// Subtracting the first tag from the second puts larger tags first: for tags 1 and 4 the result is
// 3, so 4 goes ahead. The tags are small, so the subtraction cannot overflow.
int32_t ByTagDescending(DravikObject* x, DravikObject* y)
{
    return reinterpret_cast<RecordingElement*>(y)->tag - reinterpret_cast<RecordingElement*>(x)->tag;
}

TEST_F(IndexedSetTest, SortReindexesEveryMember)
{
    // With four members, the reversal from [a, b, c, d] to [d, c, b, a] changes every index, so
    // any index left from before the sort would be noticed.
    IndexedSetAdd(set, d);
    IndexedSetSort(set, &ByTagDescending);
    EXPECT_EQ(Members(), (std::vector<DravikObject*>{d, c, b, a}));
    for (int32_t i = 0; i < IndexedSetCount(set); ++i)
        EXPECT_EQ(IndexedSetIndexOf(set, IndexedSetGet(set, i)), i);
}

TEST_F(IndexedSetTest, RemoveAllTestsTheMovedMemberNext)
{
    // Removing slot 0 of [a, b, c] brings c into it. A forward walk that stepped on from there
    // would remove b next and leave c untested, so a count of 0 shows that the refilled slot was
    // looked at again.
    IndexedSetRemoveAll(set, [](DravikObject*) { return true; });
    EXPECT_EQ(IndexedSetCount(set), 0);
}

TEST_F(IndexedSetTest, InsertAndEnumerationRaise)
{
    int32_t zero = 0;
    EXPECT_EQ(Call(SetClass(), "Insert", set, {&zero, d}).ExceptionClass(), "System.NotSupportedException");
    EXPECT_EQ(Call(SetClass(), "GetEnumerator", set).ExceptionClass(), "System.NotImplementedException");
    // Both calls fail before they change anything, so the members are the same as at the start.
    EXPECT_EQ(Members(), (std::vector<DravikObject*>{a, b, c}));
}

// Members equal under their own Equals are one member: two boxed equal
// integers stand for two rebuilders of one root.
TEST_F(IndexedSetTest, MembersAreComparedWithTheirManagedEquality)
{
    DravikClass* int32Class = dravik_class_from_name(dravik_get_corlib(), "System", "Int32");
    IndexedSetScript* boxes = NewIndexedSet(dravik_class_from_name(dravik_get_corlib(), "System", "Object"));
    int32_t seven = 7;
    // Each boxing creates a separate object, so a comparison by reference would accept both and
    // count 2.
    EXPECT_TRUE(IndexedSetAddUnique(boxes, dravik_value_box(int32Class, &seven)));
    EXPECT_FALSE(IndexedSetAddUnique(boxes, dravik_value_box(int32Class, &seven)));
    EXPECT_EQ(IndexedSetCount(boxes), 1);
}

TEST(ObjectPool, ReusesReleasedObjectsAndRefusesASecondRelease)
{
    EnsureUIClasses();
    // The two nulls mean that no action runs when an object is taken or given back.
    ObjectPoolScript* pool = NewObjectPool(TestClass("RecordingElement"), nullptr, nullptr);
    DravikObject* first = ObjectPoolGet(pool);
    EXPECT_EQ(pool->countAll, 1);
    ObjectPoolRelease(pool, first);
    EXPECT_EQ(ObjectPoolGet(pool), first);
    // The count covers objects created, not objects handed out, so reusing first leaves it at 1.
    // The next Get finds the pool empty and has to create a second object.
    EXPECT_EQ(pool->countAll, 1);
    EXPECT_NE(ObjectPoolGet(pool), first);
    EXPECT_EQ(pool->countAll, 2);

    ObjectPoolRelease(pool, first);
    // The capture starts after the valid release, so the one message counted belongs to the
    // repeated release.
    LogCapture log;
    ObjectPoolRelease(pool, first);
    EXPECT_EQ(log.Count("already released"), 1u);
    EXPECT_EQ(ObjectPoolCountInactive(pool), 1);
    // Had the second release stored the object again, both of these calls would return first and
    // two users would share it.
    EXPECT_EQ(ObjectPoolGet(pool), first);
    EXPECT_NE(ObjectPoolGet(pool), first);
}

TEST(ListPool, GivesBackAReleasedListEmptyWithItsCapacity)
{
    EnsureUIClasses();
    using Pool = ListPool<VorlaEngineScripts::Vector3Script>;
    DravikObject* list = Pool::Get();
    // Five items make the list allocate a backing array. Its length is the capacity, which may be
    // larger than 5.
    for (int i = 0; i < 5; ++i)
    {
        VorlaEngineScripts::Vector3Script v{float(i), 0.0f, 0.0f};
        dravik_list_add(list, &v);
    }
    const uint32_t capacity = dravik_array_length(dravik_list_get_items(list));
    Pool::Release(list);
    DravikObject* again = Pool::Get();
    EXPECT_EQ(again, list);
    EXPECT_EQ(dravik_list_count(again), 0);
    // An equal length together with a count of 0 shows that the list was emptied without giving up
    // its array.
    EXPECT_EQ(dravik_array_length(dravik_list_get_items(again)), capacity);
    // The pool is reached through static functions and outlives the test, so the list is handed
    // back.
    Pool::Release(again);
}
} // namespace
