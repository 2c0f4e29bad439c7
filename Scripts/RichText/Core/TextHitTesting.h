#pragma once
// The query half of SCV_TextUtilities: which character, word, line or link of
// a laid-out text lies under a point, for carets, selection and links. The
// queries read a text info's records as the last layout left them (corners
// in the text's local space) and a local-to-world mapping; the point is a
// world point in the text's plane. They report nothing: -1 for no hit, 0
// from the nearest-forms with nothing to find. Main thread.

#include "Runtime/Math/Vector3.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace VorlaEngineScripts
{
struct CameraScript;
struct RectTransformScript;
struct TransformScript;
struct Vector2Script;
struct Vector3Script;
} // namespace VorlaEngineScripts

namespace Scrivo
{
// The side of a character a caret stands at.
enum CaretPosition : int32_t
{
    kCaretNone = 0,
    kCaretLeft = 1,
    kCaretRight = 2,
};

struct LineSegment
{
    Vector3f point1;
    Vector3f point2;

    LineSegment() = default;
    LineSegment(float x1, float y1, float z1, float x2, float y2, float z2) : point1(x1, y1, z1), point2(x2, y2, z2) {}
};

// Inclusive bounds: a point on an edge is inside. The parallelogram is
// spanned at a by b and c; d is not read.
bool PointIntersectRectangle(const Vector3f& m, const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d);
// Squared distance from the point to the segment a-b.
float DistanceToLine(const Vector3f& a, const Vector3f& b, const Vector3f& point);
// A segment lying in the plane intersects, with the point left at zero.
bool IntersectLinePlane(const LineSegment& line, const Vector3f& point, const Vector3f& normal, Vector3f& intersectingPoint);

// The screen point on the plane through the transform facing back along its
// rotation; false (and zero) when the camera's ray misses it.
bool ScreenPointToWorldPointInRectangle(VorlaEngineScripts::TransformScript* transform, const VorlaEngineScripts::Vector2Script& screenPoint,
                                        VorlaEngineScripts::CameraScript* camera, Vector3f& worldPoint);
bool IsIntersectingRectTransform(VorlaEngineScripts::RectTransformScript* rect, const Vector3f& position,
                                 VorlaEngineScripts::CameraScript* camera);

namespace hittest
{
template<class V>
Vector3f Local(const V& v)
{
    return Vector3f(v.x, v.y, v.z);
}

inline float SmallestDistance(const Vector3f& p, const Vector3f& bl, const Vector3f& tl, const Vector3f& tr, const Vector3f& br)
{
    float d = DistanceToLine(bl, tl, p);
    d = std::fmin(d, DistanceToLine(tl, tr, p));
    d = std::fmin(d, DistanceToLine(tr, br, p));
    return std::fmin(d, DistanceToLine(br, bl, p));
}

struct Quad
{
    Vector3f bl, tl, tr, br;
    bool Contains(const Vector3f& p) const { return PointIntersectRectangle(p, bl, tl, tr, br); }
    float Distance(const Vector3f& p) const { return SmallestDistance(p, bl, tl, tr, br); }
};

// A character's rectangle in world space.
template<class Info, class ToWorld>
Quad CharacterQuad(const Info& info, int32_t i, const ToWorld& toWorld)
{
    const auto& c = info.characterInfo[i];
    return {toWorld(Local(c.bottomLeft)), toWorld(Vector3f(c.bottomLeft.x, c.topRight.y, 0.0f)), toWorld(Local(c.topRight)),
            toWorld(Vector3f(c.topRight.x, c.bottomLeft.y, 0.0f))};
}

template<class ToWorld>
Quad RegionQuad(float left, float bottom, float leftTop, float right, float rightTop, float rightBottom, const ToWorld& toWorld)
{
    return {toWorld(Vector3f(left, bottom, 0.0f)), toWorld(Vector3f(left, leftTop, 0.0f)), toWorld(Vector3f(right, rightTop, 0.0f)),
            toWorld(Vector3f(right, rightBottom, 0.0f))};
}

// Walks the regions of a run of characters, one per line it spans, calling
// visit(quad) for each until it returns true. Characters for which skip is
// true take no part; a region opens at a character canOpen accepts and
// closes at the run's last character or before a line change. cornerMetrics:
// each corner takes its own character's ascender and descender; otherwise
// the highest ascender and lowest descender seen so far, reset only when a
// region closes at a line change.
template<class Info, class ToWorld, class Skip, class CanOpen, class Visit>
bool WalkRegions(const Info& info, int32_t first, int32_t count, bool cornerMetrics, const ToWorld& toWorld, const Skip& skip,
                 const CanOpen& canOpen, const Visit& visit)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    bool open = false;
    float left = 0.0f;
    int32_t opener = first;
    float top = -kInfinity;
    float bottom = kInfinity;
    for (int32_t j = 0; j < count; ++j)
    {
        const int32_t index = first + j;
        if (skip(index))
            continue;
        const auto& c = info.characterInfo[index];
        top = std::fmax(top, c.ascender);
        bottom = std::fmin(bottom, c.descender);
        if (!open)
        {
            if (!canOpen(index))
                continue;
            open = true;
            left = c.bottomLeft.x;
            opener = index;
        }
        const bool last = j == count - 1;
        const bool lineChange = !last && c.lineNumber != info.characterInfo[index + 1].lineNumber;
        if (!last && !lineChange)
            continue;
        open = false;
        const auto& o = info.characterInfo[opener];
        const Quad quad = cornerMetrics ? RegionQuad(left, o.descender, o.ascender, c.topRight.x, c.ascender, c.descender, toWorld)
                                        : RegionQuad(left, bottom, top, c.topRight.x, top, bottom, toWorld);
        if (visit(quad))
            return true;
        if (lineChange)
        {
            top = -kInfinity;
            bottom = kInfinity;
        }
    }
    return false;
}

template<class Info>
bool Skipped(const Info& info, int32_t i, bool visibleOnly)
{
    return visibleOnly && !info.characterInfo[i].isVisible;
}

template<class ToWorld>
float LineEdge(const ToWorld& toWorld, float y)
{
    return toWorld(Vector3f(0.0f, y, 0.0f)).y;
}
} // namespace hittest

template<class Info, class ToWorld>
int32_t FindIntersectingCharacter(const Info& info, const ToWorld& toWorld, const Vector3f& point, bool visibleOnly)
{
    for (int32_t i = 0; i < info.characterCount; ++i)
        if (!hittest::Skipped(info, i, visibleOnly) && hittest::CharacterQuad(info, i, toWorld).Contains(point))
            return i;
    return -1;
}

// Equal distances keep the lower index.
template<class Info, class ToWorld>
int32_t FindNearestCharacter(const Info& info, const ToWorld& toWorld, const Vector3f& point, bool visibleOnly)
{
    float best = std::numeric_limits<float>::infinity();
    int32_t result = 0;
    for (int32_t i = 0; i < info.characterCount; ++i)
    {
        if (hittest::Skipped(info, i, visibleOnly))
            continue;
        const hittest::Quad quad = hittest::CharacterQuad(info, i, toWorld);
        if (quad.Contains(point))
            return i;
        const float distance = quad.Distance(point);
        if (best > distance)
        {
            best = distance;
            result = i;
        }
    }
    return result;
}

// The line's last character is never examined: it is the answer only when
// no other character of the line is nearer.
template<class Info, class ToWorld>
int32_t FindNearestCharacterOnLine(const Info& info, const ToWorld& toWorld, const Vector3f& point, int32_t line, bool visibleOnly)
{
    const int32_t first = info.lineInfo[line].firstCharacterIndex;
    const int32_t last = info.lineInfo[line].lastCharacterIndex;
    float best = std::numeric_limits<float>::infinity();
    int32_t result = last;
    for (int32_t i = first; i < last; ++i)
    {
        if (hittest::Skipped(info, i, visibleOnly))
            continue;
        const hittest::Quad quad = hittest::CharacterQuad(info, i, toWorld);
        if (quad.Contains(point))
            return i;
        const float distance = quad.Distance(point);
        if (best > distance)
        {
            best = distance;
            result = i;
        }
    }
    return result;
}

template<class Info, class ToWorld>
int32_t FindNearestLine(const Info& info, const ToWorld& toWorld, const Vector3f& point)
{
    float best = std::numeric_limits<float>::infinity();
    int32_t result = -1;
    for (int32_t i = 0; i < info.lineCount; ++i)
    {
        const float ascender = hittest::LineEdge(toWorld, info.lineInfo[i].ascender);
        const float descender = hittest::LineEdge(toWorld, info.lineInfo[i].descender);
        if (ascender > point.y && descender < point.y)
            return i;
        const float distance = std::fmin(std::fabs(ascender - point.y), std::fabs(descender - point.y));
        if (distance < best)
        {
            best = distance;
            result = i;
        }
    }
    return result;
}

template<class Info, class ToWorld>
int32_t FindIntersectingLine(const Info& info, const ToWorld& toWorld, const Vector3f& point)
{
    for (int32_t i = 0; i < info.lineCount; ++i)
        if (hittest::LineEdge(toWorld, info.lineInfo[i].ascender) > point.y &&
            hittest::LineEdge(toWorld, info.lineInfo[i].descender) < point.y)
            return i;
    return -1;
}

// The nearest character's index, or the one after it when the point lies
// in its right half. 0 without characters.
template<class Info, class ToWorld>
int32_t GetCursorIndexFromPosition(const Info& info, const ToWorld& toWorld, const Vector3f& point)
{
    const int32_t index = FindNearestCharacter(info, toWorld, point, false);
    if (info.characterCount == 0)
        return 0;
    const hittest::Quad quad = hittest::CharacterQuad(info, index, toWorld);
    return (point.x - quad.bl.x) / (quad.tr.x - quad.bl.x) < 0.5f ? index : index + 1;
}

// The nearest character of the nearest line and the side of it the point
// lies on; a line of one character always gives the left side, a text
// without lines index 0 on the left.
template<class Info, class ToWorld>
int32_t GetCursorIndexFromPosition(const Info& info, const ToWorld& toWorld, const Vector3f& point, CaretPosition& cursor)
{
    const int32_t line = FindNearestLine(info, toWorld, point);
    cursor = kCaretLeft;
    if (line < 0)
        return 0;
    const int32_t index = FindNearestCharacterOnLine(info, toWorld, point, line, false);
    if (info.lineInfo[line].characterCount == 1)
        return index;
    const hittest::Quad quad = hittest::CharacterQuad(info, index, toWorld);
    cursor = (point.x - quad.bl.x) / (quad.tr.x - quad.bl.x) < 0.5f ? kCaretLeft : kCaretRight;
    return index;
}

template<class Info, class ToWorld>
int32_t FindIntersectingWord(const Info& info, const ToWorld& toWorld, const Vector3f& point)
{
    for (int32_t w = 0; w < info.wordCount; ++w)
    {
        const auto& word = info.wordInfo[w];
        bool hit = false;
        hittest::WalkRegions(
            info, word.firstCharacterIndex, word.characterCount, false, toWorld,
            [](int32_t) { return false; }, [&](int32_t i) { return info.characterInfo[i].isVisible; },
            [&](const hittest::Quad& quad) { return hit = quad.Contains(point); });
        if (hit)
            return w;
    }
    return -1;
}

template<class Info, class ToWorld>
int32_t FindNearestWord(const Info& info, const ToWorld& toWorld, const Vector3f& point)
{
    float best = std::numeric_limits<float>::infinity();
    int32_t result = 0;
    for (int32_t w = 0; w < info.wordCount; ++w)
    {
        const auto& word = info.wordInfo[w];
        bool hit = false;
        hittest::WalkRegions(
            info, word.firstCharacterIndex, word.characterCount, true, toWorld,
            [](int32_t) { return false; }, [&](int32_t i) { return info.characterInfo[i].isVisible; },
            [&](const hittest::Quad& quad) {
                if (quad.Contains(point))
                    return hit = true;
                const float distance = quad.Distance(point);
                if (distance < best)
                {
                    best = distance;
                    result = w;
                }
                return false;
            });
        if (hit)
            return w;
    }
    return result;
}

// Paged text (overflow mode 5) leaves out characters of other pages.
template<class Info, class ToWorld>
int32_t FindIntersectingLink(const Info& info, const ToWorld& toWorld, const Vector3f& point, int32_t overflowMode, int32_t pageToDisplay)
{
    for (int32_t l = 0; l < info.linkCount; ++l)
    {
        const auto& link = info.linkInfo[l];
        bool hit = false;
        hittest::WalkRegions(
            info, link.linkTextfirstCharacterIndex, link.linkTextLength, true, toWorld,
            [&](int32_t i) { return overflowMode == 5 && info.characterInfo[i].pageNumber + 1 != pageToDisplay; },
            [](int32_t) { return true; },
            [&](const hittest::Quad& quad) { return hit = quad.Contains(point); });
        if (hit)
            return l;
    }
    return -1;
}

template<class Info, class ToWorld>
int32_t FindNearestLink(const Info& info, const ToWorld& toWorld, const Vector3f& point, int32_t overflowMode, int32_t pageToDisplay)
{
    float best = std::numeric_limits<float>::infinity();
    int32_t result = 0;
    for (int32_t l = 0; l < info.linkCount; ++l)
    {
        const auto& link = info.linkInfo[l];
        bool hit = false;
        hittest::WalkRegions(
            info, link.linkTextfirstCharacterIndex, link.linkTextLength, true, toWorld,
            [&](int32_t i) { return overflowMode == 5 && info.characterInfo[i].pageNumber + 1 != pageToDisplay; },
            [](int32_t) { return true; },
            [&](const hittest::Quad& quad) {
                if (quad.Contains(point))
                    return hit = true;
                const float distance = quad.Distance(point);
                if (distance < best)
                {
                    best = distance;
                    result = l;
                }
                return false;
            });
        if (hit)
            return l;
    }
    return result;
}
} // namespace Scrivo
