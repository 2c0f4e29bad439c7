// The hit tests of rich text: the rectangle, segment-distance and plane
// tests against numpy, and the queries over a small laid-out text: edges
// count as inside, ties keep the lower index, carets on one-character lines
// and on texts without lines, words across lines and links of one page.
#include "Scripts/RichText/Core/TextHitTesting.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Scrivo;

namespace
{
// The records the queries read, with the layout's field names.
struct Character
{
    // The queries accept this test-local type, so they must be templates that find these fields by
    // name. A renamed field breaks the build, not a test.
    Vector3f bottomLeft, topRight;
    float ascender = 0, descender = 0;
    int32_t lineNumber = 0, pageNumber = 0;
    bool isVisible = true;
};
// firstCharacterIndex and lastCharacterIndex are both inclusive indices into characterInfo.
struct Line
{
    float ascender = 0, descender = 0;
    int32_t characterCount = 0, firstCharacterIndex = 0, lastCharacterIndex = 0;
};
// A word is a start and a length in characters and holds no line number. One that wraps is split
// by the lineNumber of its characters.
struct Word
{
    int32_t firstCharacterIndex = 0, characterCount = 0;
};
struct Link
{
    int32_t linkTextfirstCharacterIndex = 0, linkTextLength = 0;
};
// The counts are stored apart from the vectors and must be kept equal to their sizes. Lines()
// fills in characters and lines only; a test that adds words or links sets wordCount or linkCount
// itself.
struct Layout
{
    int32_t characterCount = 0, wordCount = 0, lineCount = 0, linkCount = 0;
    std::vector<Character> characterInfo;
    std::vector<Word> wordInfo;
    std::vector<Line> lineInfo;
    std::vector<Link> linkInfo;
};

// Characters 10 wide from x, on lines 20 apart (ascender 15, descender -5 below each baseline).
Layout Lines(const std::vector<std::vector<bool>>& visibility)
{
    Layout layout;
    for (size_t l = 0; l < visibility.size(); ++l)
    {
        Line line;
        const float baseline = -20.0f * float(l);
        line.ascender = baseline + 15.0f;
        line.descender = baseline - 5.0f;
        // Taken before the line's characters are added, so it is the index the first of them will
        // get.
        line.firstCharacterIndex = int32_t(layout.characterInfo.size());
        for (size_t i = 0; i < visibility[l].size(); ++i)
        {
            Character c;
            c.bottomLeft = Vector3f(10.0f * float(i), baseline - 5.0f, 0.0f);
            c.topRight = Vector3f(10.0f * float(i) + 10.0f, baseline + 15.0f, 0.0f);
            c.ascender = line.ascender;
            c.descender = line.descender;
            c.lineNumber = int32_t(l);
            c.isVisible = visibility[l][i];
            layout.characterInfo.push_back(c);
        }
        // Inclusive, hence the minus one. A line without characters would get a last index one
        // below its first, and so a count of 0.
        line.lastCharacterIndex = int32_t(layout.characterInfo.size()) - 1;
        line.characterCount = line.lastCharacterIndex - line.firstCharacterIndex + 1;
        layout.lineInfo.push_back(line);
    }
    layout.characterCount = int32_t(layout.characterInfo.size());
    layout.lineCount = int32_t(layout.lineInfo.size());
    return layout;
}

// The text's transform: scaled by 2 and moved by (100, 50).
const auto kToWorld = [](const Vector3f& p) { return Vector3f(p.x * 2.0f + 100.0f, p.y * 2.0f + 50.0f, p.z); };
// Tests name points in the layout's own coordinates and pass them on in world space: World(15, 0)
// is (130, 50). A query that left out the transform would look in the wrong place.
Vector3f World(float x, float y)
{
    return kToWorld(Vector3f(x, y, 0.0f));
}

// The rows go to a temporary file, a Python script prints its answers row by row, and the loop at
// the end compares them. Even rows hold a rectangle with a point in its plane, odd rows four
// unrelated vectors.
TEST(TextHitTesting, RectangleDistanceAndPlaneAgreeWithNumpy)
{
    // The fixed seed gives a build the same rows on each run, so a failing row number can be found
    // again.
    std::mt19937 random(57);
    // With fractions from -0.5 to 1.5, about half fall between 0 and 1. A point needs both of its
    // fractions there to be inside, so about a quarter of the rectangle rows are.
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f), fraction(-0.5f, 1.5f), size(1.0f, 30.0f), unit(-1.0f, 1.0f);
    auto randomVector = [&] { return Vector3f(coordinate(random), coordinate(random), coordinate(random)); };
    struct Row
    {
        Vector3f m, a, b, c;
    };
    std::vector<Row> rows;
    // An accepted pass adds exactly two rows and a rejected one adds none. This keeps rectangles
    // at even indices, which the comparison loop depends on.
    while (rows.size() < 400)
    {
        // A rectangle in a random plane (sides perpendicular), a point on it or off it.
        Vector3f u(unit(random), unit(random), unit(random));
        Vector3f v(unit(random), unit(random), unit(random));
        // Very short vectors are dropped, as dividing by their length would magnify rounding
        // errors.
        if (Magnitude(u) < 0.1f)
            continue;
        u = u / Magnitude(u);
        // Removing the part of v along u makes the two perpendicular. If they were nearly
        // parallel, almost nothing is left, so the length is checked again.
        v = v - u * Dot(u, v);
        if (Magnitude(v) < 0.1f)
            continue;
        v = v / Magnitude(v);
        const float s = fraction(random), t = fraction(random);
        // Points within a hundredth of an edge are left out, because rounding could put them on
        // either side in float and in the reference.
        if (std::fabs(s) < 0.01f || std::fabs(s - 1) < 0.01f || std::fabs(t) < 0.01f || std::fabs(t - 1) < 0.01f)
            continue;
        const Vector3f a = randomVector();
        const Vector3f b = a + u * size(random);
        const Vector3f c = b + v * size(random);
        // The point is a plus fraction s of side ab and fraction t of side bc, so s = t = 0.5 is
        // the centre and s = 1.2 lies past b's side.
        rows.push_back({a + (b - a) * s + (c - b) * t, a, b, c});
        // A free point for the distance, and the segment against a random plane.
        rows.push_back({randomVector(), randomVector(), randomVector(), randomVector()});
    }
    // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/hit-test-rows-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::ostringstream lines;
    // Nine significant digits are enough to restore a float exactly, so the script computes on the
    // same values as the C++ code.
    lines.precision(9);
    for (const Row& r : rows)
    {
        for (const Vector3f* v : {&r.m, &r.a, &r.b, &r.c})
            lines << v->x << ' ' << v->y << ' ' << v->z << ' ';
        lines << '\n';
    }
    const std::string all = lines.str();
    ASSERT_EQ(write(fd, all.data(), all.size()), ssize_t(all.size()));
    close(fd);
    int status = 0;
    std::istringstream reference(RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR +
                                                "/Tests/Scripts/RichText/hit_test_reference.py " + path,
                                            &status));
    // Removed before the status is asserted, so a failing script does not leave the file behind.
    unlink(path);
    ASSERT_EQ(status, 0);
    int inside = 0, hits = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const Row& r = rows[i];
        int expectInside = 0, expectHit = 0;
        double distance = 0, x = 0, y = 0, z = 0;
        // All six values are read for each row, even those not compared for it; skipping one would
        // shift every later row.
        ASSERT_TRUE(reference >> expectInside >> distance >> expectHit >> x >> y >> z) << "row " << i;
        if (i % 2 == 0)
        {
            // The last corner is passed as zero, so the test holds only while the answer comes
            // from the first three.
            EXPECT_EQ(PointIntersectRectangle(r.m, r.a, r.b, r.c, Vector3f(0, 0, 0)), expectInside == 1) << "row " << i;
            inside += expectInside;
        }
        // The distance is squared, so it can reach the thousands. The tolerance therefore grows
        // with it: 10000 allows a difference of about 1.
        EXPECT_NEAR(DistanceToLine(r.a, r.b, r.m), distance, 1e-3 + distance * 1e-4) << "row " << i;
        Vector3f point;
        // The row's vectors are used again in other roles: a to b is the segment, c a point on the
        // plane and m its normal, which need not have unit length.
        const bool hit = IntersectLinePlane(LineSegment(r.a.x, r.a.y, r.a.z, r.b.x, r.b.y, r.b.z), r.c, r.m, point);
        // Segments ending within rounding of the plane may go either way.
        const float n = Dot(r.m, r.c - r.a) / Dot(r.m, r.b - r.a);
        if (std::fabs(n) < 1e-3f || std::fabs(n - 1) < 1e-3f)
            continue;
        EXPECT_EQ(hit, expectHit == 1) << "row " << i;
        hits += expectHit;
        // The points are compared only when both sides report a hit; a disagreement has already
        // failed above.
        if (hit && expectHit)
        {
            EXPECT_NEAR(point.x, x, 1e-2);
            EXPECT_NEAR(point.y, y, 1e-2);
            EXPECT_NEAR(point.z, z, 1e-2);
        }
    }
    // Counted from the reference, so this checks the random data and not the tested functions. Of
    // the 200 rectangle rows about 50 should be inside.
    EXPECT_GT(inside, 20) << "both outcomes are exercised";
    EXPECT_GT(hits, 20);
}

TEST(TextHitTesting, EdgesAreInsideAndASegmentInThePlaneIntersectsAtZero)
{
    const Vector3f a(0, 0, 0), b(0, 10, 0), c(10, 10, 0), d(10, 0, 0);
    // Two corners and the middles of two sides. The point at x 10.001 below is just past the side
    // at x 10.
    for (const Vector3f& m : {a, c, Vector3f(5, 0, 0), Vector3f(10, 5, 0)})
        EXPECT_TRUE(PointIntersectRectangle(m, a, b, c, d));
    EXPECT_FALSE(PointIntersectRectangle(Vector3f(10.001f, 5, 0), a, b, c, d));

    // Starts away from zero, so the sum of 0 below shows that the call wrote the point.
    Vector3f point(7, 7, 7);
    EXPECT_TRUE(IntersectLinePlane(LineSegment(0, 0, 0, 5, 5, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 1), point));
    EXPECT_EQ(point.x + point.y + point.z, 0.0f) << "in the plane: true, and the point stays zero";
    EXPECT_FALSE(IntersectLinePlane(LineSegment(0, 0, 1, 5, 5, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 1), point)) << "parallel beside it";
    // The crossing would be at (0 - 1) / (2 - 1) = -1 along the segment, before its start.
    EXPECT_FALSE(IntersectLinePlane(LineSegment(0, 0, 1, 0, 0, 2), Vector3f(0, 0, 0), Vector3f(0, 0, 1), point)) << "beyond the segment";
    // The nearest end is (10, 0), which is 3 and 4 away: 9 + 16 = 25, the square of the distance
    // 5.
    EXPECT_EQ(DistanceToLine(Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(13, 4, 0)), 25.0f) << "past an end: to that end";
}

TEST(TextHitTesting, CharacterQueriesTakeTheFirstAtTiesAndSkipInvisibleOnes)
{
    // The characters cover x 0 to 10, 10 to 20 and 20 to 30, and the middle one is invisible. The
    // last argument of the character queries limits them to visible ones.
    const Layout layout = Lines({{true, false, true}});
    EXPECT_EQ(FindIntersectingCharacter(layout, kToWorld, World(10, 0), false), 0) << "the shared edge belongs to the first";
    EXPECT_EQ(FindIntersectingCharacter(layout, kToWorld, World(15, 0), false), 1);
    EXPECT_EQ(FindIntersectingCharacter(layout, kToWorld, World(15, 0), true), -1) << "invisible";
    EXPECT_EQ(FindNearestCharacter(layout, kToWorld, World(15, 0), true), 0) << "equally far from 0 and 2: the lower";
    EXPECT_EQ(FindNearestCharacter(layout, kToWorld, World(29, 40), false), 2);
    EXPECT_EQ(FindIntersectingCharacter(layout, kToWorld, World(35, 0), false), -1);

    const Layout empty;
    // On an empty layout the nearest character, word and link are 0, while the nearest line is -1.
    // That 0 is no valid index, so a caller has to look at the count first.
    EXPECT_EQ(FindNearestCharacter(empty, kToWorld, World(0, 0), false), 0);
    EXPECT_EQ(FindIntersectingCharacter(empty, kToWorld, World(0, 0), false), -1);
    EXPECT_EQ(FindNearestLine(empty, kToWorld, World(0, 0)), -1);
    EXPECT_EQ(FindIntersectingLine(empty, kToWorld, World(0, 0)), -1);
    EXPECT_EQ(FindNearestWord(empty, kToWorld, World(0, 0)), 0);
    EXPECT_EQ(FindIntersectingLink(empty, kToWorld, World(0, 0), 0, 1), -1);
    EXPECT_EQ(FindNearestLink(empty, kToWorld, World(0, 0), 0, 1), 0);
}

TEST(TextHitTesting, CaretsAndLines)
{
    const Layout layout = Lines({{true, true, true}, {true}});
    EXPECT_EQ(FindIntersectingLine(layout, kToWorld, World(0, -22)), 1);
    EXPECT_EQ(FindIntersectingLine(layout, kToWorld, World(0, -5)), -1) << "the line's own edge is outside it";
    EXPECT_EQ(FindNearestLine(layout, kToWorld, World(0, -5)), 0) << "equally far from both: the first";
    EXPECT_EQ(FindNearestLine(layout, kToWorld, World(0, 100)), 0);

    EXPECT_EQ(GetCursorIndexFromPosition(layout, kToWorld, World(3, 0)), 0);
    // Character 1 covers x 10 to 20 and 17 is past its middle, so the caret index is 1 + 1 = 2.
    EXPECT_EQ(GetCursorIndexFromPosition(layout, kToWorld, World(17, 0)), 2) << "right half: after the character";

    // The overload with a caret argument returns the character's own index and reports the side
    // separately. Near x 17 it gives 1 and right, where the plain one gives 2.
    CaretPosition caret = kCaretNone;
    EXPECT_EQ(GetCursorIndexFromPosition(layout, kToWorld, World(8, -20), caret), 3);
    EXPECT_EQ(caret, kCaretLeft) << "a one-character line reports the left side";
    EXPECT_EQ(GetCursorIndexFromPosition(layout, kToWorld, World(17, 5), caret), 1);
    EXPECT_EQ(caret, kCaretRight);
    // The line's last character is the answer only when no examined one is nearer.
    EXPECT_EQ(FindNearestCharacterOnLine(layout, kToWorld, World(28, 5), 0, false), 1);
    EXPECT_EQ(GetCursorIndexFromPosition(layout, kToWorld, World(28, 5), caret), 1);
    EXPECT_EQ(caret, kCaretRight);

    const Layout empty;
    // Reset, so that the left side expected below must come from this call and not from an earlier
    // one.
    caret = kCaretNone;
    EXPECT_EQ(GetCursorIndexFromPosition(empty, kToWorld, World(5, 5), caret), 0);
    EXPECT_EQ(caret, kCaretLeft) << "a text without lines";
    EXPECT_EQ(GetCursorIndexFromPosition(empty, kToWorld, World(5, 5)), 0);
}

TEST(TextHitTesting, WordsAndLinksSpanOneRegionPerLine)
{
    // One word over two lines (its first character invisible); a link over the same characters.
    Layout layout = Lines({{false, true, true}, {true, true}});
    // Only the ascender is raised; topRight stays at y 15. A hit at y 30 therefore shows that a
    // word's region takes its top from the ascenders.
    layout.characterInfo[1].ascender = 40.0f;
    layout.wordInfo = {{0, 5}};
    layout.wordCount = 1;
    layout.linkInfo = {{0, 5}};
    layout.linkCount = 1;

    EXPECT_EQ(FindIntersectingWord(layout, kToWorld, World(25, 0)), 0);
    EXPECT_EQ(FindIntersectingWord(layout, kToWorld, World(5, 0)), -1)
        << "left of the first visible character, and above the second line's region, whose extremes start again";
    EXPECT_EQ(FindIntersectingWord(layout, kToWorld, World(5, -20)), 0) << "the second line's region";
    EXPECT_EQ(FindIntersectingWord(layout, kToWorld, World(25, 30)), 0) << "the region reaches the highest ascender";
    EXPECT_EQ(FindIntersectingWord(layout, kToWorld, World(5, 30)), -1);
    EXPECT_EQ(FindNearestWord(layout, kToWorld, World(5, 30)), 0);
    // The second line's region ends at x 20. A single box around the whole word would reach x 30
    // and wrongly take this point.
    EXPECT_EQ(FindIntersectingWord(layout, kToWorld, World(25, -20)), -1);

    EXPECT_EQ(FindIntersectingLink(layout, kToWorld, World(5, 0), 0, 1), 0) << "links ignore visibility";
    // The second line's characters move to page 1, counted from 0, while the queries count the
    // shown page from 1. With mode 5, page 2 finds them and page 1 does not; with mode 0 the page
    // does not matter.
    layout.characterInfo[3].pageNumber = 1;
    layout.characterInfo[4].pageNumber = 1;
    EXPECT_EQ(FindIntersectingLink(layout, kToWorld, World(5, -20), 5, 1), -1) << "paged: another page's characters are left out";
    EXPECT_EQ(FindIntersectingLink(layout, kToWorld, World(5, -20), 5, 2), 0);
    EXPECT_EQ(FindIntersectingLink(layout, kToWorld, World(5, -20), 0, 1), 0);
    EXPECT_EQ(FindNearestLink(layout, kToWorld, World(200, 200), 0, 1), 0);
}

TEST(TextHitTesting, ScriptsReachTheGeometryThroughTheUtilitiesClass)
{
    // The classes must be registered before RichTextClass looks one up.
    RegisterRichTextScriptClasses();
    DravikClass* utilities = RichTextClass("SCV_TextUtilities");
    // Stands in for the managed segment argument, so its two points must lie in memory in the
    // order the method expects. This segment crosses the plane z = 0 a quarter of the way along.
    struct Segment
    {
        VorlaEngineScripts::Vector3Script point1, point2;
    } segment{{0, 0, -1}, {0, 0, 3}};
    // hit starts at 9 so that the zeros checked later prove the method wrote through the pointer
    // it was given.
    VorlaEngineScripts::Vector3Script point{0, 0, 0}, normal{0, 0, 1}, hit{9, 9, 9};
    void* arguments[] = {&segment, &point, &normal, &hit};
    DravikObject* exception = nullptr;
    DravikObject* result =
        dravik_runtime_invoke(dravik_class_get_method_from_name(utilities, "IntersectLinePlane", 4), nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(dravik_object_unbox(result)));
    EXPECT_EQ(hit.z, 0.0f);
    EXPECT_EQ(hit.x, 0.0f);
    VorlaEngineScripts::Vector3Script a{0, 0, 0}, b{4, 0, 0}, p{2, 3, 0};
    void* distanceArguments[] = {&a, &b, &p};
    result = dravik_runtime_invoke(dravik_class_get_method_from_name(utilities, "DistanceToLine", 3), nullptr, distanceArguments, &exception);
    ASSERT_EQ(exception, nullptr);
    // Squared here too: the point is 3 above the segment, which gives 9.
    EXPECT_EQ(*static_cast<float*>(dravik_object_unbox(result)), 9.0f);
    EXPECT_NE(dravik_class_get_method_from_name(utilities, "GetSimpleHashCode", 1), nullptr) << "the string half stays";
    EXPECT_NE(RichTextClass("CaretPosition"), nullptr);
}
} // namespace
