#pragma once
// 2-D affine transforms of views and layers. Transforms take row vectors: a
// point (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty), and Concat(t1, t2)
// applies t1 first.

#include "Platform/UIKit/UIGeometry.h"

namespace uikit
{
struct CGAffineTransform
{
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0, tx = 0.0, ty = 0.0;
};

extern const CGAffineTransform CGAffineTransformIdentity;

CGAffineTransform CGAffineTransformMake(double a, double b, double c, double d, double tx, double ty);
// Counter-clockwise by the angle in radians in a y-up space.
CGAffineTransform CGAffineTransformMakeRotation(double angle);
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2);
// A transform that cannot be inverted comes back unchanged.
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t);
bool CGAffineTransformIsIdentity(const CGAffineTransform& t);
bool CGAffineTransformEqualToTransform(const CGAffineTransform& t1, const CGAffineTransform& t2);
CGPoint CGPointApplyAffineTransform(const CGPoint& p, const CGAffineTransform& t);
} // namespace uikit
