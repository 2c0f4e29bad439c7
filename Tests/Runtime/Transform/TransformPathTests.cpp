/*
 * Builds small hierarchies and compares the node a path lookup returns with the expected one, or
 * with null. The global lookup picks a starting node by name and walks down the remaining
 * components, while the relative one starts at a given transform. Several tests add or deactivate
 * nodes between lookups, so their statement order matters.
 */
#include "Runtime/Transform/TransformPath.h"

#include "Tests/Runtime/Transform/TransformTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class TransformPathTest : public TransformTest
{
};
} // namespace

TEST_F(TransformPathTest, EmptyPathsFindNothing)
{
    Make("A");
    EXPECT_EQ(FindActiveTransformWithPath(""), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("/"), nullptr);
}

TEST_F(TransformPathTest, AnchoredPathsStartAtRoots)
{
    Transform* x = Make("X");
    Transform* innerA = Make("A", x);
    Transform* innerB = Make("B", innerA);
    // X/A/B exists by now, but this A is no root, so the anchored form fails while the unanchored
    // one below may start at A.
    EXPECT_EQ(FindActiveTransformWithPath("/A/B"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("A/B"), innerB);
    EXPECT_EQ(FindActiveTransformWithPath("/X/A/B"), innerB);

    Transform* rootA = Make("A");
    Transform* rootB = Make("B", rootA);
    EXPECT_EQ(FindActiveTransformWithPath("/A/B"), rootB);
    EXPECT_EQ(FindActiveTransformWithPath("/A"), rootA);
    // A relative search that meets a "/" starts over from the roots.
    EXPECT_EQ(FindRelativeTransformWithPath(*innerA, "/A/B", true), rootB);
}

TEST_F(TransformPathTest, TaggedObjectsAreSearchedFirst)
{
    Transform* untagged = Make("T");
    Make("C", untagged);
    Transform* tagged = Make("T");
    Transform* taggedChild = Make("C", tagged);
    // This node was created between the two untagged ones, so neither creation order nor its
    // reverse would put its child first.
    tagged->GetGameObject().SetTag(5);
    // The untagged one joined its list last, so it is first there.
    Transform* later = Make("T");
    Make("C", later);
    EXPECT_EQ(FindActiveTransformWithPath("T/C"), taggedChild);
}

TEST_F(TransformPathTest, ParentStepsDropTheActivityFilter)
{
    Transform* r = Make("R");
    Transform* a = Make("A", r);
    Transform* b = Make("B", r);
    b->GetGameObject().Deactivate();
    EXPECT_EQ(FindActiveTransformWithPath("A/../B"), b);
    EXPECT_EQ(FindActiveTransformWithPath("R/B"), nullptr); // first level is filtered
    EXPECT_EQ(FindRelativeTransformWithPath(*a, "..", true), r);
    EXPECT_EQ(FindRelativeTransformWithPath(*r, "..", true), nullptr);
    EXPECT_EQ(FindRelativeTransformWithPath(*r, "../A", true), nullptr);
    EXPECT_EQ(FindRelativeTransformWithPath(*a, "", true), a);
}

TEST_F(TransformPathTest, SameNamedSiblingsBacktrack)
{
    Transform* a = Make("A");
    Make("X", a);
    Transform* second = Make("X", a);
    Transform* y = Make("Y", second);
    // The first X has no Y, so a lookup that committed to the first match would return null.
    EXPECT_EQ(FindActiveTransformWithPath("A/X/Y"), y);
}

TEST_F(TransformPathTest, OnlyTheFirstLevelIsFilteredForActivity)
{
    Transform* a = Make("A");
    Transform* x = Make("X", a);
    Transform* y = Make("Y", x);
    y->GetGameObject().Deactivate();
    EXPECT_EQ(FindActiveTransformWithPath("A/X/Y"), y);
    // X is the level right below the starting node, so turning it off hides Y as well.
    x->GetGameObject().Deactivate();
    EXPECT_EQ(FindActiveTransformWithPath("A/X"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("A/X/Y"), nullptr);
}

TEST_F(TransformPathTest, FirstNameMatchesAsAPrefix)
{
    Transform* ble = Make("Ble");
    Transform* meter = Make("Meter", ble);
    // Ble uses up the first three letters, and the rest, Meter, is looked up among its children
    // without a slash.
    EXPECT_EQ(FindActiveTransformWithPath("BleMeter"), meter);
    EXPECT_EQ(FindActiveTransformWithPath("Ble"), ble);
    // Later components must match exactly.
    EXPECT_EQ(FindActiveTransformWithPath("Ble/Mete"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("Ble/Meters"), nullptr);

    Transform* plugin = Make("BleMeterPlugin#");
    // Ble is a prefix here too, but it has no child named MeterPlugin#, so the lookup must still
    // reach the exact match.
    EXPECT_EQ(FindActiveTransformWithPath("BleMeterPlugin#"), plugin);
}

TEST_F(TransformPathTest, DeepNestingGivesNull)
{
    Transform* parent = Make("R");
    // The chain has 2001 nodes below R, as many as the longest path names, so the final null comes
    // from a depth limit between 1990 and 2001 steps and not from a missing node.
    for (int i = 0; i < 2001; ++i)
        parent = Make("n", parent);
    std::string path = "R";
    for (int i = 0; i < 1990; ++i)
        path += "/n";
    EXPECT_NE(FindActiveTransformWithPath(path.c_str()), nullptr);
    for (int i = 1990; i < 2001; ++i)
        path += "/n";
    EXPECT_EQ(FindActiveTransformWithPath(path.c_str()), nullptr);
}
