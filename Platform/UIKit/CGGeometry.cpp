/*
 * Builds, combines, inverts and applies 2-D affine transforms held as six doubles. All functions
 * share the row-vector convention, so the matrix layout in one cannot change without the others.
 * Comparisons are exact, with no tolerance for rounding.
 */
#include "Platform/UIKit/CGGeometry.h"

#include <cmath>

namespace uikit
{
const CGAffineTransform CGAffineTransformIdentity = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

CGAffineTransform CGAffineTransformMake(double a, double b, double c, double d, double tx, double ty)
{
    return CGAffineTransform{a, b, c, d, tx, ty};
}

// A quarter turn takes (1, 0) to (0, 1), up to rounding.
CGAffineTransform CGAffineTransformMakeRotation(double angle)
{
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    return CGAffineTransform{c, s, -s, c, 0.0, 0.0};
}

// The translation of t1 passes through the linear part of t2: moving by (1, 0) and then scaling by
// 2 gives tx = 2, while the reverse order gives 1.
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    return CGAffineTransform{
        t1.a * t2.a + t1.b * t2.c,
        t1.a * t2.b + t1.b * t2.d,
        t1.c * t2.a + t1.d * t2.c,
        t1.c * t2.b + t1.d * t2.d,
        t1.tx * t2.a + t1.ty * t2.c + t2.tx,
        t1.tx * t2.b + t1.ty * t2.d + t2.ty,
    };
}

CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t)
{
    const double det = t.a * t.d - t.b * t.c;
    // Only an exact zero counts as not invertible; a tiny determinant still divides.
    if (det == 0.0)
        return t;
    return CGAffineTransform{
        t.d / det,
        -t.b / det,
        -t.c / det,
        t.a / det,
        (t.c * t.ty - t.d * t.tx) / det,
        (t.b * t.tx - t.a * t.ty) / det,
    };
}

bool CGAffineTransformIsIdentity(const CGAffineTransform& t)
{
    return CGAffineTransformEqualToTransform(t, CGAffineTransformIdentity);
}

bool CGAffineTransformEqualToTransform(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

CGPoint CGPointApplyAffineTransform(const CGPoint& p, const CGAffineTransform& t)
{
    return CGPoint{t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
} // namespace uikit
