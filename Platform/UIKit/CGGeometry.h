#pragma once
// The plane geometry views and screens speak: points, sizes, rectangles and
// 2-D affine transforms. Transforms take row vectors: a point (x, y) maps to
// (a·x + c·y + tx, b·x + d·y + ty), and Concat(t1, t2) applies t1 first.

typedef double CGFloat;

struct CGPoint
{
    CGFloat x = 0.0;
    CGFloat y = 0.0;
};

struct CGSize
{
    CGFloat width = 0.0;
    CGFloat height = 0.0;
};

struct CGRect
{
    CGPoint origin;
    CGSize size;
};

struct CGAffineTransform
{
    CGFloat a = 0.0, b = 0.0, c = 0.0, d = 0.0, tx = 0.0, ty = 0.0;
};

inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return CGPoint{x, y}; }
inline CGSize CGSizeMake(CGFloat width, CGFloat height) { return CGSize{width, height}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
{
    return CGRect{CGPoint{x, y}, CGSize{width, height}};
}
bool CGRectEqualToRect(const CGRect& r1, const CGRect& r2);
bool CGSizeEqualToSize(const CGSize& s1, const CGSize& s2);

extern const CGAffineTransform CGAffineTransformIdentity;

CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty);
// Counter-clockwise by the angle in radians in a y-up space.
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle);
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2);
// A transform that cannot be inverted comes back unchanged.
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t);
bool CGAffineTransformIsIdentity(const CGAffineTransform& t);
bool CGAffineTransformEqualToTransform(const CGAffineTransform& t1, const CGAffineTransform& t2);
CGPoint CGPointApplyAffineTransform(const CGPoint& p, const CGAffineTransform& t);
