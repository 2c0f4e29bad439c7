/*
 * Value types for points, sizes, rectangles and insets, zero by default, with a rectangle builder
 * and memberwise equality.
 */
#pragma once
// Plain geometry records of the view stand-in, in points unless said otherwise.

namespace uikit
{
struct CGPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct CGSize
{
    double width = 0.0;
    double height = 0.0;
};

struct CGRect
{
    CGPoint origin;
    CGSize size;
};

struct UIEdgeInsets
{
    double top = 0.0;
    double left = 0.0;
    double bottom = 0.0;
    double right = 0.0;
};

inline CGRect CGRectMake(double x, double y, double width, double height)
{
    return CGRect{CGPoint{x, y}, CGSize{width, height}};
}

// These comparisons are exact, with no tolerance: an x computed as 0.1 + 0.2 differs from 0.3, and
// a NaN member makes a value unequal even to itself.
inline bool operator==(const CGPoint& a, const CGPoint& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const CGSize& a, const CGSize& b) { return a.width == b.width && a.height == b.height; }
inline bool operator==(const CGRect& a, const CGRect& b) { return a.origin == b.origin && a.size == b.size; }
inline bool operator==(const UIEdgeInsets& a, const UIEdgeInsets& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
} // namespace uikit
