/*
 * Checks the conversions between engine and interface orientations, the rotation transform of each
 * orientation, and the way back from a transform to an orientation. TransformBetweenOrientations()
 * builds a turn, and OrientationAfterTransform() reads its angle in whole degrees and looks it up
 * from the orientation it is given. The round-trip test joins the two. The remaining tests cover
 * input outside the table, where the orientation stays as it was and a log line or an assertion
 * failure tells of it.
 */
#include "Classes/UI/OrientationSupport.h"

#include "Platform/Foundation/AssertionHandler.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace uikit;

namespace
{
std::vector<std::string> g_Assertions;
void RecordAssertion(const char* text) { g_Assertions.push_back(text); }

// Records assertion texts for the length of a scope and then puts the earlier handler back, also
// when an ASSERT leaves the test early.
struct AssertionRecorder
{
    AssertionRecorder() : previous(foundation::SetAssertionFailureHandler(&RecordAssertion)) { g_Assertions.clear(); }
    ~AssertionRecorder() { foundation::SetAssertionFailureHandler(previous); }
    foundation::AssertionFailureHandler previous;
};

double AngleOf(const CGAffineTransform& t)
{
    // A rotation holds the cosine in a and the sine in b, so this gives the signed angle from -pi
    // to pi.
    return std::atan2(t.b, t.a);
}
} // namespace

TEST(OrientationSupport, ConversionsPassOneToFourAndTurnTheRestToPortrait)
{
    // Zero, the unknown orientation, is kept. Anything else outside 1 to 4, such as 5 or -1,
    // becomes portrait in both directions.
    struct Case
    {
        int given;
        int expected;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 1}, {6, 1}, {-1, 1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ConvertToIosScreenOrientation(static_cast<ScreenOrientation>(c.given)), c.expected) << c.given;
        EXPECT_EQ(ConvertToVorlaScreenOrientation(static_cast<UIInterfaceOrientation>(c.given)), c.expected) << c.given;
    }
    // The engine's landscape left is the interface's landscape right.
    EXPECT_EQ(ConvertToIosScreenOrientation(kLandscapeLeft), UIInterfaceOrientationLandscapeRight);
    EXPECT_EQ(ConvertToIosScreenOrientation(kLandscapeRight), UIInterfaceOrientationLandscapeLeft);
}

TEST(OrientationSupport, TransformForOrientationIsTheQuarterTurnOfEach)
{
    EXPECT_TRUE(CGAffineTransformIsIdentity(TransformForOrientation(kPortrait)));
    // A half turn can read as pi or as -pi, depending on the sign of a sine that is almost zero,
    // so the sign is dropped.
    EXPECT_NEAR(std::fabs(AngleOf(TransformForOrientation(kPortraitUpsideDown))), M_PI, 1e-12);
    EXPECT_NEAR(AngleOf(TransformForOrientation(kLandscapeLeft)), M_PI_2, 1e-12);
    EXPECT_NEAR(AngleOf(TransformForOrientation(kLandscapeRight)), -M_PI_2, 1e-12);
    EXPECT_TRUE(CGAffineTransformIsIdentity(TransformForOrientation(kScreenOrientationUnknown)));
    EXPECT_TRUE(CGAffineTransformIsIdentity(TransformForOrientation(kAutoRotation)));
}

// Every row and column of the rotation table, reached through transforms
// built the way the callers build them.
TEST(OrientationSupport, OrientationAfterTransformFollowsTheRotationTable)
{
    const CGAffineTransform plus90 = CGAffineTransformMakeRotation(M_PI_2);
    const CGAffineTransform minus90 = CGAffineTransformMakeRotation(-M_PI_2);
    const CGAffineTransform plus180 = CGAffineTransformMakeRotation(M_PI);
    // Both signs of the half turn have to be accepted and share the at180 column.
    const CGAffineTransform minus180 = CGAffineTransformMakeRotation(-M_PI);
    struct Row
    {
        // The columns agree with each other: four steps of +90 lead from portrait over landscape
        // left, upside down and landscape right back to portrait, and the -90 column walks the
        // same circle the other way.
        ScreenOrientation current;
        ScreenOrientation at0, at90, atMinus90, at180;
    } table[] = {
        {kPortrait, kPortrait, kLandscapeLeft, kLandscapeRight, kPortraitUpsideDown},
        {kPortraitUpsideDown, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft, kPortrait},
        {kLandscapeLeft, kLandscapeLeft, kPortraitUpsideDown, kPortrait, kLandscapeRight},
        {kLandscapeRight, kLandscapeRight, kPortrait, kPortraitUpsideDown, kLandscapeLeft},
    };
    for (const Row& r : table)
    {
        EXPECT_EQ(OrientationAfterTransform(r.current, CGAffineTransformIdentity), r.at0) << r.current;
        EXPECT_EQ(OrientationAfterTransform(r.current, plus90), r.at90) << r.current;
        EXPECT_EQ(OrientationAfterTransform(r.current, minus90), r.atMinus90) << r.current;
        EXPECT_EQ(OrientationAfterTransform(r.current, plus180), r.at180) << r.current;
        EXPECT_EQ(OrientationAfterTransform(r.current, minus180), r.at180) << r.current;
    }
}

// The table walks from the starting orientation, not towards the target the
// transform was built for.
TEST(OrientationSupport, TransformBetweenOrientationsTurnsFromSourceToTarget)
{
    const CGAffineTransform toLandscape = TransformBetweenOrientations(kPortrait, kLandscapeLeft);
    EXPECT_NEAR(AngleOf(toLandscape), M_PI_2, 1e-12);
    EXPECT_EQ(OrientationAfterTransform(kPortrait, toLandscape), kLandscapeLeft);

    const CGAffineTransform back = TransformBetweenOrientations(kLandscapeLeft, kPortrait);
    EXPECT_NEAR(AngleOf(back), -M_PI_2, 1e-12);
    EXPECT_EQ(OrientationAfterTransform(kLandscapeLeft, back), kPortrait);
    // The same turn of -90 from another start: from landscape left it reaches portrait, from
    // portrait it reaches landscape right.
    EXPECT_EQ(OrientationAfterTransform(kPortrait, back), kLandscapeRight);

    // From any orientation to any other, the transform lands on the target.
    for (int from = 1; from <= 4; ++from)
    {
        for (int to = 1; to <= 4; ++to)
        {
            const ScreenOrientation f = static_cast<ScreenOrientation>(from);
            const ScreenOrientation t = static_cast<ScreenOrientation>(to);
            // The 16 pairs include equal ones, where the turn has to be zero.
            EXPECT_EQ(OrientationAfterTransform(f, TransformBetweenOrientations(f, t)), t) << from << " -> " << to;
        }
    }
}

TEST(OrientationSupport, UnknownAndAutoRotationKeepTheirValue)
{
    LogCapture log;
    for (ScreenOrientation o : {kScreenOrientationUnknown, kAutoRotation})
        EXPECT_EQ(OrientationAfterTransform(o, CGAffineTransformIdentity), o);
    // A zero turn needs no table row, so nothing is logged; the real turns below have none for
    // these two values and are.
    EXPECT_TRUE(log.Text().empty());

    EXPECT_EQ(OrientationAfterTransform(kScreenOrientationUnknown, CGAffineTransformMakeRotation(M_PI)), kScreenOrientationUnknown);
    EXPECT_EQ(log.Text(), "rotation unhandled: 180\n");
    // Cleared so that the next comparison sees its own line alone.
    log.Clear();
    EXPECT_EQ(OrientationAfterTransform(kAutoRotation, CGAffineTransformMakeRotation(-M_PI_2)), kAutoRotation);
    EXPECT_EQ(log.Text(), "rotation unhandled: -90\n");
}

// The all-zero transform a missing coordinator gives has angle 0.
TEST(OrientationSupport, AllZeroTransformKeepsTheOrientation)
{
    // atan2(0, 0) is 0, so this counts as no turn and raises no assertion.
    EXPECT_EQ(OrientationAfterTransform(kLandscapeRight, CGAffineTransform{}), kLandscapeRight);
}

TEST(OrientationSupport, AngleThatIsNoQuarterTurnIsAnAssertionFailure)
{
    AssertionRecorder recorder;
    // 45 degrees fails the check, but the recording handler returns, so the function goes on and
    // gives back the starting orientation.
    EXPECT_EQ(OrientationAfterTransform(kPortrait, CGAffineTransformMakeRotation(M_PI / 4)), kPortrait);
    ASSERT_EQ(g_Assertions.size(), 1u);
    EXPECT_EQ(g_Assertions[0], "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    // NaN equals none of the allowed angles, so it fails the same check and adds a second text.
    EXPECT_EQ(OrientationAfterTransform(kLandscapeLeft, CGAffineTransformMake(NAN, NAN, 0, 0, 0, 0)), kLandscapeLeft);
    EXPECT_EQ(g_Assertions.size(), 2u);
    // Back to one entry, so that the last count shows that 89.6 degrees added none.
    g_Assertions.resize(1);
    // Rounded to whole degrees: 89.6 counts as 90.
    EXPECT_EQ(OrientationAfterTransform(kPortrait, CGAffineTransformMakeRotation(89.6 * M_PI / 180)), kLandscapeLeft);
    EXPECT_EQ(g_Assertions.size(), 1u);
}
