/*
 * Checks the affine transform functions by applying them to points and by comparing whole
 * matrices. Results that pass through sine, cosine or division are compared within 1e-12 by
 * ExpectNear or EXPECT_NEAR, while results that must come out unchanged are compared exactly.
 */
#include "Platform/UIKit/CGGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace uikit;

namespace
{
void ExpectNear(const CGAffineTransform& t, const CGAffineTransform& expected)
{
    EXPECT_NEAR(t.a, expected.a, 1e-12);
    EXPECT_NEAR(t.b, expected.b, 1e-12);
    EXPECT_NEAR(t.c, expected.c, 1e-12);
    EXPECT_NEAR(t.d, expected.d, 1e-12);
    EXPECT_NEAR(t.tx, expected.tx, 1e-12);
    EXPECT_NEAR(t.ty, expected.ty, 1e-12);
}
} // namespace

// Row vectors: the first transform of a concatenation acts first.
TEST(CGAffineTransform, ConcatAppliesTheFirstTransformFirst)
{
    const CGAffineTransform move = CGAffineTransformMake(1, 0, 0, 1, 10, 0);
    const CGAffineTransform turn = CGAffineTransformMakeRotation(M_PI_2);
    // (1, 0) moves to (11, 0) and then turns to (0, 11). The other order turns it to (0, 1) and
    // then moves it to (10, 1).
    const CGPoint moveThenTurn = CGPointApplyAffineTransform(CGPoint{1, 0}, CGAffineTransformConcat(move, turn));
    EXPECT_NEAR(moveThenTurn.x, 0.0, 1e-12);
    EXPECT_NEAR(moveThenTurn.y, 11.0, 1e-12);
    const CGPoint turnThenMove = CGPointApplyAffineTransform(CGPoint{1, 0}, CGAffineTransformConcat(turn, move));
    EXPECT_NEAR(turnThenMove.x, 10.0, 1e-12);
    EXPECT_NEAR(turnThenMove.y, 1.0, 1e-12);
}

TEST(CGAffineTransform, InvertUndoesAndSingularStaysUnchanged)
{
    // The determinant is 2 * 3 = 6, so an inverse exists, and it must cancel t from either side.
    const CGAffineTransform t = CGAffineTransformConcat(CGAffineTransformMakeRotation(0.7), CGAffineTransformMake(2, 0, 0, 3, 5, -4));
    ExpectNear(CGAffineTransformConcat(t, CGAffineTransformInvert(t)), CGAffineTransformIdentity);
    ExpectNear(CGAffineTransformConcat(CGAffineTransformInvert(t), t), CGAffineTransformIdentity);

    // 1 * 4 - 2 * 2 = 0, so there is no inverse and the input itself comes back.
    const CGAffineTransform singular = CGAffineTransformMake(1, 2, 2, 4, 7, 8);
    EXPECT_TRUE(CGAffineTransformEqualToTransform(CGAffineTransformInvert(singular), singular));
}

TEST(CGAffineTransform, RotationAndIdentity)
{
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGAffineTransformIdentity));
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGAffineTransformMakeRotation(0.0)));
    ExpectNear(CGAffineTransformMakeRotation(M_PI_2), CGAffineTransformMake(0, 1, -1, 0, 0, 0));
    EXPECT_FALSE(CGAffineTransformIsIdentity(CGAffineTransform{}));
}
