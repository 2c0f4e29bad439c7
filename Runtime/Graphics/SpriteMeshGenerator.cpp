/*
 * Turns a block of pixels into closed outlines and a triangle mesh. GenerateSpriteOutline drives
 * it: MakeShape marks the corners of solid pixels in a bit mask, and contour takes one loop after
 * another out of m_working, while the unchanged m_reference tells solid loops ('+') from holes
 * ('-'). Each loop that is kept becomes a path, which is fitted with straight edges, pushed
 * outwards and then simplified. Decompose triangulates the paths and FindBounds joins their boxes.
 * Outlines supplied by the caller become paths directly and skip the tracing.
 */
#include "Runtime/Graphics/SpriteMeshGenerator.h"

#include "Platform/Tess2/Tess2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Neighbour directions 0 to 7, turning from left through down-left.
const int kDirX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
const int kDirY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// Gives -1 unless the two points are exactly one step apart, diagonals included; equal points give
// -1 too.
int DirectionOf(const Vector2f& from, const Vector2f& to)
{
    const int dx = int(to.x - from.x), dy = int(to.y - from.y);
    for (int d = 0; d < 8; ++d)
        if (kDirX[d] == dx && kDirY[d] == dy)
            return d;
    return -1;
}

float Length(const Vector2f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Within ulps units in the last place of each other (same sign only).
bool AlmostEqualUlps(float a, float b, int ulps)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    // Bit patterns of opposite signs are far apart, so plain equality decides here and 0 still
    // equals -0.
    if ((ia < 0) != (ib < 0))
        return a == b;
    return std::abs(int64_t(ia) - int64_t(ib)) <= ulps;
}

float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab(b.x - a.x, b.y - a.y);
    const float lengthSq = ab.x * ab.x + ab.y * ab.y;
    // A segment of zero length measures the distance to its one point instead of dividing by zero.
    float t = lengthSq > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const Vector2f closest(a.x + t * ab.x, a.y + t * ab.y);
    return Length(Vector2f(p.x - closest.x, p.y - closest.y));
}

bool IsStraightLine(const Vector2f& a, const Vector2f& b, const Vector2f& p)
{
    return DistanceToSegment(p, a, b) <= 1e-4f;
}

// Drops vertices that lie on the segment between their neighbours.
void ProcessVertices(dynamic_array<Vector2f>& v)
{
    // After an erase the same i is tested again, since its new neighbour may lie on the line as
    // well. The outline is closed, so the first and last vertices need the two separate checks
    // below.
    for (size_t i = 0; i < v.size(); ++i)
        while (i + 2 < v.size() && IsStraightLine(v[i], v[i + 2], v[i + 1]))
            v.erase(v.begin() + i + 1);
    if (v.size() >= 3 && IsStraightLine(v[v.size() - 1], v[1], v[0]))
        v.erase(v.begin());
    if (v.size() >= 3 && IsStraightLine(v[v.size() - 2], v[0], v[v.size() - 1]))
        v.erase(v.begin() + (v.size() - 1));
}

dynamic_array<Vector2f> Positions(const dynamic_array<SpriteMeshGenerator::vertex>& path)
{
    dynamic_array<Vector2f> out(kMemSprites);
    out.reserve(path.size());
    for (const SpriteMeshGenerator::vertex& v : path)
        out.push_back(v.p);
    return out;
}
} // namespace

// ---- mask

void SpriteMeshGenerator::mask::init(int width, int height)
{
    w = width;
    h = height;
    bits.clear();
    // One bit per cell, rounded up to whole words: 5 by 7 is 35 bits and takes 2 words.
    bits.resize_initialized((size_t(w) * size_t(h) + 31) / 32, 0u);
}

bool SpriteMeshGenerator::mask::tst(int x, int y) const
{
    // Cells outside read as empty, which lets trace look past the border without checks of its
    // own.
    if (x < 0 || y < 0 || x >= w || y >= h)
        return false;
    const size_t i = size_t(y) * size_t(w) + size_t(x);
    return (bits[i >> 5] >> (i & 31)) & 1u;
}

void SpriteMeshGenerator::mask::set(int x, int y)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    const size_t i = size_t(y) * size_t(w) + size_t(x);
    bits[i >> 5] |= 1u << (i & 31);
}

void SpriteMeshGenerator::mask::inv(int x, int y)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    const size_t i = size_t(y) * size_t(w) + size_t(x);
    bits[i >> 5] ^= 1u << (i & 31);
}

void SpriteMeshGenerator::mask::rst(int x, int y)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    const size_t i = size_t(y) * size_t(w) + size_t(x);
    bits[i >> 5] &= ~(1u << (i & 31));
}

// The lowest set bit is the leftmost cell of the lowest row that has one. contour relies on this:
// the cell to the left of its starting point is sure to be empty.
int SpriteMeshGenerator::mask::first() const
{
    for (size_t word = 0; word < bits.size(); ++word)
        if (bits[word] != 0)
            return int(word * 32 + size_t(__builtin_ctz(bits[word])));
    return -1;
}

// ---- path

SpriteMeshGenerator::path::path(const dynamic_array<vertex>& traced, int width, int height, int pathKind,
                                float pathArea, float opt)
    : w(width), h(height), kind(pathKind), area(pathArea)
{
    m_path = traced;
    const int n = int(traced.size());
    // With fewer than three points there is nothing to fit; the path gets no normals, box or saved
    // copy.
    if (n < 3)
        return;

    // Corners: a run of steps keeps to one direction and its neighbours, at most two of them.
    dynamic_array<int> corners(kMemTempAlloc);
    corners.push_back(0);
    bool runStart = true;
    int first = 0, second = -1;
    for (int i = 0; i < n; ++i)
    {
        const int d = DirectionOf(traced[i].p, traced[(i + 1) % n].p);
        if (runStart)
        {
            first = d;
            second = -1;
            runStart = false;
            continue;
        }
        // Example: directions 4, 5, 4, 5 form one run. 4, 5, 3 breaks at the 3: it is next to 4,
        // but 5 already holds the place of the second direction.
        bool keeps = d == first || d == (first + 1) % 8 || d == (first + 7) % 8;
        if (keeps && d != first)
        {
            if (second == -1)
                second = d;
            else if (second != d)
                keeps = false;
        }
        if (!keeps)
        {
            corners.push_back(i);
            runStart = true;
        }
    }

    dynamic_array<int> kept(kMemTempAlloc);
    // The last stretch leads back to the first corner. fit appends the end of its stretch but not
    // the start, so no corner is kept twice.
    for (size_t c = 0; c < corners.size(); ++c)
        fit(traced, corners[c], corners[(c + 1) % corners.size()], kept);

    m_path.clear();
    for (int index : kept)
        m_path.push_back(traced[index]);
    // The normals need a loop of their own: dec reads the neighbours' positions, and moving
    // vertices in the same pass would bend the normals that follow.
    for (int i = 0; i < int(m_path.size()); ++i)
        dec(i);
    for (vertex& v : m_path)
    {
        v.p.x += opt * v.n.x;
        v.p.y += opt * v.n.y;
    }
    bbox();
    // simplify starts from this copy each time, so a path can be simplified again at another
    // level.
    m_saved = m_path;
}

// Keeps the vertices needed to follow the traced points from one index to another. It splits at
// the point farthest from the straight line, recurses into the first part and loops on with the
// second, so the kept indices come out in path order.
void SpriteMeshGenerator::path::fit(const dynamic_array<vertex>& in, int from, int to, dynamic_array<int>& kept) const
{
    const int n = int(in.size());
    for (;;)
    {
        // The distance walked forwards around the loop: from 8 to 2 among 10 points is 4.
        const int span = ((to - from) % n + n) % n;
        if (span <= 1)
            break;
        const Vector2f& a = in[from].p;
        const Vector2f& b = in[to].p;
        const float dy = a.y - b.y, dx = b.x - a.x;
        int farthest = -1;
        float best = -1.0f;
        for (int k = 1; k <= span; ++k)
        {
            const int i = (from + k) % n;
            const Vector2f& p = in[i].p;
            const float d = std::fabs(dy * p.x + dx * p.y - a.x * dy - a.y * dx);
            if (d > best)
            {
                best = d;
                farthest = i;
            }
        }
        // The distances carry the segment's length as a factor, so this compares the error along
        // the segment's minor axis with half a pixel. For (0,0) to (10,4) and the point (5,3) the
        // value is 10 against a limit of 5, so it splits there: the line passes at y = 2, one
        // pixel off.
        if (!(best > std::max(std::fabs(dy), std::fabs(dx)) * 0.5f) || farthest == to)
            break;
        fit(in, from, farthest, kept);
        from = farthest;
    }
    kept.push_back(to);
}

// Takes negative indices too: -1 among 5 vertices is 4. The path must not be empty, or this
// divides by zero.
int SpriteMeshGenerator::path::wrap(int i) const
{
    const int n = int(m_path.size());
    return ((i % n) + n) % n;
}

// The normal is the normalised sum of both edges' unit normals. contour orders solid loops
// counter-clockwise and holes clockwise, so the normal points away from the solid area in both. At
// (10,0) of a counter-clockwise square it is about (0.7, -0.7). Edges of no length add nothing,
// and a spike that folds back on itself gets a zero normal and stays where it is.
void SpriteMeshGenerator::path::dec(int i)
{
    const Vector2f& prev = m_path[wrap(i - 1)].p;
    const Vector2f& cur = m_path[wrap(i)].p;
    const Vector2f& next = m_path[wrap(i + 1)].p;
    const Vector2f e(prev.x - cur.x, prev.y - cur.y);
    const Vector2f f(cur.x - next.x, cur.y - next.y);
    const float le = Length(e), lf = Length(f);
    const Vector2f p = le > 1e-5f ? Vector2f(-e.y / le, e.x / le) : Vector2f(0, 0);
    const Vector2f q = lf > 1e-5f ? Vector2f(-f.y / lf, f.x / lf) : Vector2f(0, 0);
    const Vector2f sum(p.x + q.x, p.y + q.y);
    const float ls = Length(sum);
    m_path[wrap(i)].n = ls > 1e-5f ? Vector2f(sum.x / ls, sum.y / ls) : Vector2f(0, 0);
}

// Sets s to 1 for a concave vertex and -1 for a convex one, by the side of the line between its
// neighbours it lies on. A vertex exactly on that line is decided by the line's direction.
void SpriteMeshGenerator::path::inf(int i)
{
    const Vector2f& P = m_path[wrap(i - 1)].p;
    const Vector2f& Q = m_path[wrap(i)].p;
    const Vector2f& N = m_path[wrap(i + 1)].p;
    const float dy = P.y - N.y, dx = N.x - P.x;
    const float s = Q.x * dy + Q.y * dx - P.x * dy - P.y * dx;
    const bool concave = s > 0 || (s == 0 && (dy == 0 ? dx < 0 : dy < 0));
    m_path[wrap(i)].s = concave ? 1 : -1;
}

// Dropping a concave vertex fills the triangle with its neighbours, and the cost is twice that
// triangle's area: Q (5,2) between P (0,0) and N (10,0) costs 20. A negative cost marks a vertex
// that min_cost passes over.
void SpriteMeshGenerator::path::cve_cost(int i)
{
    if (m_path.size() <= 2)
        return;
    const Vector2f& P = m_path[wrap(i - 1)].p;
    const Vector2f& Q = m_path[wrap(i)].p;
    const Vector2f& N = m_path[wrap(i + 1)].p;
    vertex& v = m_path[wrap(i)];
    const float cost = (N.x - P.x) * (Q.y - P.y) - (P.y - N.y) * (P.x - Q.x);
    v.cost = cost < 0 ? -1.0f : cost;
    v.dist = 0;
}

// Just dropping a convex vertex would cut into the shape. Instead both neighbours slide outwards
// along their normals by the same distance t, chosen so that the new edge between them passes
// through the dropped vertex. The early returns leave the cost at -1, so a vertex with no usable t
// is not picked.
void SpriteMeshGenerator::path::cvx_cost(int i)
{
    if (m_path.size() <= 4)
        return;
    vertex& v = m_path[wrap(i)];
    v.cost = -1.0f;
    v.dist = 0;
    const vertex& vp = m_path[wrap(i - 1)];
    const vertex& vn = m_path[wrap(i + 1)];
    const Vector2f& P = vp.p;
    const Vector2f& Q = v.p;
    const Vector2f& N = vn.p;
    const Vector2f& nP = vp.n;
    const Vector2f& nN = vn.n;
    const float dot = nP.x * nN.x + nP.y * nN.y;
    // The neighbours' normals have to be less than 90 degrees apart without being parallel.
    if (!(dot > 0) || AlmostEqualUlps(dot, 0.0f, 10) || AlmostEqualUlps(dot, 1.0f, 10))
        return;
    const float H = nP.y * nN.x - nN.y * nP.x;
    const float I = nP.y * (P.x - N.x) - (P.y - N.y) * nP.x + (nN.x - nP.x) * (Q.y - P.y) - (nN.y - nP.y) * (Q.x - P.x);
    const float J = (P.x - N.x) * (Q.y - P.y) - (P.y - N.y) * (Q.x - P.x);
    float t;
    if (std::fabs(H) < 1e-5f)
    {
        if (!(std::fabs(I) > 1e-5f))
            return;
        t = J / I;
        if (t < -1.0f)
            t = -1.0f;
    }
    else
    {
        const float disc = I * I - 4.0f * H * J;
        if (disc < 0)
            return;
        const float root = std::sqrt(disc);
        const float r1 = (I + root) / (2.0f * H), r2 = (I - root) / (2.0f * H);
        // With two positive roots the shorter slide is taken, otherwise the larger root; a
        // negative one is turned down below.
        t = (r1 > 0 && r2 > 0) ? std::min(r1, r2) : std::max(r1, r2);
    }
    if (!(t >= 0))
        return;
    const Vector2f Pm(P.x + t * nP.x, P.y + t * nP.y);
    const Vector2f Nm(N.x + t * nN.x, N.y + t * nN.y);
    const Vector2f& P2 = m_path[wrap(i - 2)].p;
    const Vector2f& N2 = m_path[wrap(i + 2)].p;
    // Twice the area the slide adds, as four triangles: one on each side between Q, the old
    // neighbour and its moved place, and one on each side between that neighbour, its moved place
    // and the next vertex out.
    v.cost = (N.y - Q.y) * (Nm.x - Q.x) - (Q.x - N.x) * (Q.y - Nm.y) +
             (Q.x - Pm.x) * (P.y - Pm.y) - (Pm.x - P.x) * (Pm.y - Q.y) +
             (Pm.x - P2.x) * (P.y - P2.y) - (P2.x - P.x) * (P2.y - Pm.y) +
             (N.y - Nm.y) * (N2.x - Nm.x) - (Nm.x - N.x) * (Nm.y - N2.y);
    v.dist = t;
}

// Uses the distance cvx_cost last stored and the neighbours' current normals, so it only holds
// while neither neighbour has changed since.
bool SpriteMeshGenerator::path::convex_moved(int i, Vector2f& movedPrev, Vector2f& movedNext) const
{
    const vertex& v = m_path[wrap(i)];
    const vertex& vp = m_path[wrap(i - 1)];
    const vertex& vn = m_path[wrap(i + 1)];
    movedPrev = Vector2f(vp.p.x + v.dist * vp.n.x, vp.p.y + v.dist * vp.n.y);
    movedNext = Vector2f(vn.p.x + v.dist * vn.n.x, vn.p.y + v.dist * vn.n.y);
    return true;
}

int SpriteMeshGenerator::path::min_cost() const
{
    int best = -1;
    float bestCost = 0;
    for (int i = 0; i < int(m_path.size()); ++i)
    {
        const vertex& v = m_path[i];
        if (!(v.cost >= 0))
            continue;
        // c holds the costs of vertices already removed next to this one, so the error can't pile
        // up unnoticed in one place.
        const float total = v.cost + v.c;
        if (best < 0 || total < bestCost)
        {
            best = i;
            bestCost = total;
        }
    }
    return best;
}

// Edges between path vertices skipFrom..skipTo (cyclic, inclusive) are the
// ones a removal replaces and are not tested.
bool SpriteMeshGenerator::path::self_intersect(const Vector2f& A, const Vector2f& B, int skipFrom, int skipTo) const
{
    const int n = int(m_path.size());
    // Edges are named by their first vertex: skipping from 3 to 7 leaves out the edges that start
    // at 3, 4, 5 and 6.
    const int skipSpan = ((skipTo - skipFrom) % n + n) % n;
    for (int i = 0; i < n; ++i)
    {
        const int offset = ((i - skipFrom) % n + n) % n;
        if (offset < skipSpan)
            continue;
        const Vector2f& D = m_path[i].p;
        const Vector2f& S = m_path[(i + 1) % n].p;
        // Edges that share an end point with the new one touch it by construction and don't count
        // as crossing.
        if (A == D || B == S || B == D || A == S)
            continue;
        const double g = double(S.y - D.y) * double(B.x - A.x) - double(S.x - D.x) * double(B.y - A.y);
        // Parallel segments count as not crossing; this also keeps the divisions below away from
        // zero.
        if (std::fabs(g) < 1e-5)
            continue;
        const double o = (double(S.x - D.x) * double(A.y - D.y) - double(S.y - D.y) * double(A.x - D.x)) / g;
        const double t = (double(A.y - D.y) * double(B.x - A.x) - double(A.x - D.x) * double(B.y - A.y)) / g;
        if (o >= 0 && o <= 1 && t >= 0 && t <= 1)
            return true;
    }
    return false;
}

// Removes the cheapest vertex whose removal doesn't make the outline cross itself, and returns
// false when there is none. Paths under 5 vertices are refused, so at least 4 remain. The
// neighbours it changes go into m_invalid, for simplify to recompute before the next call.
bool SpriteMeshGenerator::path::select()
{
    const int n = int(m_path.size());
    if (n < 5)
        return false;
    for (int attempt = 0; attempt < n; ++attempt)
    {
        const int i = min_cost();
        if (i < 0)
            return false;
        vertex& v = m_path[i];
        const int p = wrap(i - 1), q = wrap(i + 1);
        bool crosses;
        Vector2f movedPrev, movedNext;
        const bool convex = v.s == -1;
        if (convex)
        {
            convex_moved(i, movedPrev, movedNext);
            const Vector2f& P2 = m_path[wrap(i - 2)].p;
            const Vector2f& N2 = m_path[wrap(i + 2)].p;
            // A convex removal replaces four edges by three, and each of these is tested against
            // the rest of the path.
            crosses = self_intersect(P2, movedPrev, wrap(i - 2), wrap(i + 2)) ||
                      self_intersect(movedPrev, movedNext, wrap(i - 2), wrap(i + 2)) ||
                      self_intersect(movedNext, N2, wrap(i - 2), wrap(i + 2));
        }
        else
            crosses = self_intersect(m_path[p].p, m_path[q].p, p, q);
        if (crosses)
        {
            // Takes the vertex out of the running, so the next attempt finds the next cheapest
            // one.
            v.cost = -1.0f;
            continue;
        }

        if (convex)
        {
            m_path[p].p = movedPrev;
            m_path[q].p = movedNext;
            m_invalid.push_back(wrap(i - 2));
            m_invalid.push_back(p);
            m_invalid.push_back(q);
            m_invalid.push_back(wrap(i + 2));
        }
        else
        {
            m_invalid.push_back(i);
            m_invalid.push_back(q);
        }
        // These must come before the erase: v, p and q refer to the path as it was.
        m_path[p].c += v.cost;
        m_path[q].c += v.cost;
        m_path.erase(m_path.begin() + i);
        // The indices were noted before the erase, so those behind i move down by one: with i = 4,
        // 6 becomes 5 and 2 stays. One may still point past the end, which is why simplify wraps
        // them.
        for (int& index : m_invalid)
            if (index > i)
                --index;
        return true;
    }
    return false;
}

void SpriteMeshGenerator::path::simplify(float level, int mode)
{
    m_path = m_saved;
    const int count = int(m_path.size());
    if (count > 4)
    {
        // The level is the share of vertices to drop: 40 vertices at 0.25 give a target of 30. A
        // negative level drops none here, and paths of 4 or fewer are left alone.
        int target = int((level < 0 ? 1.0f : 1.0f - std::min(level, 1.0f)) * float(count));
        if (mode == 1)
        {
            target = std::max(target, 5);
            // The first round has no costs yet, so the whole path is listed.
            m_invalid.clear();
            for (int i = 0; i < count; ++i)
                m_invalid.push_back(i);
            bool removed;
            int startCount;
            do
            {
                startCount = int(m_path.size());
                // Normals and convexity are refreshed for the whole list before any cost, because
                // cvx_cost reads the neighbours' normals.
                for (int index : m_invalid)
                {
                    dec(wrap(index));
                    inf(wrap(index));
                }
                for (int index : m_invalid)
                {
                    if (m_path[wrap(index)].s == -1)
                        cvx_cost(wrap(index));
                    else
                        cve_cost(wrap(index));
                }
                m_invalid.clear();
                removed = select();
            } while (startCount > target && removed);
        }
        else
        {
            // Farthest-point refinement from the two most distant vertices.
            const int n = count;
            auto far = [&](int from) {
                int best = 0;
                float bestDistance = -1;
                for (int i = 0; i < n; ++i)
                {
                    const float d = Length(Vector2f(m_path[i].p.x - m_path[from].p.x, m_path[i].p.y - m_path[from].p.y));
                    if (d >= bestDistance)
                    {
                        bestDistance = d;
                        best = i;
                    }
                }
                return best;
            };
            struct Segment
            {
                int from, to, farthest, visited;
            };
            // Walks from one kept vertex to the next and finds the vertex farthest from the line
            // between them. It returns false when there is no vertex in between that could be
            // kept. visited is the length of the walk.
            auto measure = [&](int from, int to, Segment& s) {
                s = Segment{from, to, -1, 0};
                float best = -1;
                for (int i = from; i != to; i = (i + 1) % n)
                {
                    ++s.visited;
                    const float d = DistanceToSegment(m_path[i].p, m_path[from].p, m_path[to].p);
                    if (d >= best)
                    {
                        best = d;
                        s.farthest = i;
                    }
                }
                return s.farthest >= 0 && s.farthest != from;
            };
            dynamic_array<uint8_t> stay(size_t(n), uint8_t(0), kMemTempAlloc);
            const int l = far(0), m = far(l);
            stay[size_t(l)] = stay[size_t(m)] = 1;
            dynamic_array<Segment> queue(kMemTempAlloc);
            Segment s;
            if (measure(l, m, s))
                queue.push_back(s);
            if (measure(m, l, s))
                queue.push_back(s);
            // The two end vertices are kept already, so a target of 8 allows 6 more; a target
            // below 5 allows 2, which makes 4.
            for (int left = target < 5 ? 2 : target - 2; left > 0 && !queue.empty(); --left)
            {
                size_t largest = 0;
                // The stretch with the most vertices is split next, not the one with the largest
                // error.
                for (size_t k = 1; k < queue.size(); ++k)
                    if (queue[k].visited > queue[largest].visited)
                        largest = k;
                const Segment top = queue[largest];
                queue.erase(queue.begin() + largest);
                stay[size_t(top.farthest)] = 1;
                // The last vertex is chosen, so measuring further stretches would be wasted.
                if (left == 1)
                    break;
                if (measure(top.from, top.farthest, s))
                    queue.push_back(s);
                if (measure(top.farthest, top.to, s))
                    queue.push_back(s);
            }
            dynamic_array<vertex> marked(kMemSprites);
            for (int i = 0; i < n; ++i)
                if (stay[size_t(i)])
                    marked.push_back(m_path[i]);
            m_path.swap(marked);
        }
    }
    // Sliding vertices outwards can carry them past the path's box, so solid loops are cut back to
    // it.
    if (mode == 1 && kind == '+')
        clip();
}

// The box is limited to the pixel block. The constructor takes it before simplification and
// simplify doesn't renew it; clip cuts to it and FindBounds reports it.
void SpriteMeshGenerator::path::bbox()
{
    if (m_path.empty())
    {
        min = max = Vector2f(0, 0);
        return;
    }
    min = max = m_path[0].p;
    for (const vertex& v : m_path)
    {
        min.x = std::min(min.x, v.p.x);
        min.y = std::min(min.y, v.p.y);
        max.x = std::max(max.x, v.p.x);
        max.y = std::max(max.y, v.p.y);
    }
    min.x = std::clamp(min.x, 0.0f, float(w));
    max.x = std::clamp(max.x, 0.0f, float(w));
    min.y = std::clamp(min.y, 0.0f, float(h));
    max.y = std::clamp(max.y, 0.0f, float(h));
}

// Cuts the outline against the four sides of the box in turn, each pass working on the result of
// the one before. If one side leaves nothing, the path ends up empty.
void SpriteMeshGenerator::path::clip()
{
    struct Edge
    {
        bool xBound;
        float bound;
        bool keepAbove; // inside when the coordinate is >= bound
    };
    const Edge edges[4] = {{true, min.x, true}, {true, max.x, false}, {false, min.y, true}, {false, max.y, false}};
    dynamic_array<Vector2f> points = Positions(m_path);
    for (const Edge& edge : edges)
    {
        if (points.empty())
            break;
        auto inside = [&](const Vector2f& p) {
            const float c = edge.xBound ? p.x : p.y;
            return edge.keepAbove ? c >= edge.bound : c <= edge.bound;
        };
        auto crossing = [&](const Vector2f& a, const Vector2f& b) {
            const double slope = (double(b.y) - double(a.y)) / (double(b.x) - double(a.x));
            const double intercept = double(a.y) - double(a.x) * slope;
            if (edge.xBound)
                return Vector2f(edge.bound, float(intercept + slope * edge.bound));
            // A vertical edge has no finite slope, but its x is the same everywhere, so a.x is the
            // answer. The x sides need no such case: there the two points lie on different sides
            // of the bound and their x differs.
            const float x = (std::isinf(slope) || std::isnan(slope)) ? a.x : float((edge.bound - intercept) / slope);
            return Vector2f(x, edge.bound);
        };
        dynamic_array<Vector2f> out(kMemTempAlloc);
        for (size_t i = 0; i < points.size(); ++i)
        {
            const Vector2f& cur = points[i];
            const Vector2f& next = points[(i + 1) % points.size()];
            const bool curIn = inside(cur), nextIn = inside(next);
            if (curIn && nextIn)
                out.push_back(next);
            else if (!curIn && nextIn)
            {
                out.push_back(crossing(cur, next));
                out.push_back(next);
            }
            else if (curIn && !nextIn)
                out.push_back(crossing(cur, next));
        }
        points.swap(out);
    }
    // Rebuilding from positions loses normals and costs, so this has to be the last step of
    // simplify.
    m_path.clear();
    for (const Vector2f& p : points)
    {
        vertex v;
        v.p = p;
        m_path.push_back(v);
    }
}

// ---- generator

bool SpriteMeshGenerator::trace(const Vector2f& prev, const Vector2f& cur, Vector2f& next) const
{
    if (prev == cur)
        return false;
    // The search turns counter-clockwise from just after the way back to prev: walking right, it
    // looks down-left first. prev itself comes last, so a dead end is walked back, and only a cell
    // without set neighbours returns false.
    const int d = DirectionOf(cur, prev);
    if (d < 0)
        return false;
    for (int k = 0; k < 8; ++k)
    {
        const int dd = (d + 1 + k) % 8;
        const int x = int(cur.x) + kDirX[dd], y = int(cur.y) + kDirY[dd];
        if (m_working.tst(x, y))
        {
            next = Vector2f(float(x), float(y));
            return true;
        }
    }
    return false;
}

// Inverts the inside of a traced loop, row by row between the loop and the column of its first
// point, and then clears the loop itself. Solid cells inside vanish while holes become set, so
// contour finds the holes as loops of their own later.
void SpriteMeshGenerator::invmask(const dynamic_array<vertex>& traced)
{
    if (traced.empty())
        return;
    const int rx = int(traced[0].p.x);
    int prevRow = int(traced[traced.size() - 1].p.y);
    size_t i = 0;
    while (i < traced.size())
    {
        Vector2f end = traced[i].p;
        ++i;
        const int row = int(end.y);
        const bool right = prevRow < row;
        for (; i < traced.size() && int(traced[i].p.y) == row; ++i)
            if (right ? traced[i].p.x > end.x : traced[i].p.x < end.x)
                end = traced[i].p;
        const int from = std::min(int(end.x), rx), to = std::max(int(end.x), rx);
        // Where the loop turns back to the row it came from, it doesn't cross this row. Flipping
        // twice cancels out and keeps the inside and outside right.
        const int flips = (i < traced.size() && int(traced[i].p.y) == prevRow) ? 2 : 1;
        for (int f = 0; f < flips; ++f)
            for (int x = from; x < to; ++x)
                m_working.inv(x, row);
        prevRow = row;
    }
    for (const vertex& v : traced)
        m_working.rst(int(v.p.x), int(v.p.y));
}

bool SpriteMeshGenerator::contour(dynamic_array<vertex>& out, int& kind, float& area)
{
    // A trace visits each corner a bounded number of times; the cap only stops a runaway walk.
    const size_t maxSteps = size_t(m_working.w) * size_t(m_working.h) * 8 + 8;
    for (;;)
    {
        const int index = m_working.first();
        if (index < 0)
            return false;
        const Vector2f start(float(index % m_working.w), float(index / m_working.w));
        // A corner that was set from the start belongs to a solid area; one that is set only
        // because invmask flipped it belongs to a hole.
        kind = m_reference.tst(int(start.x), int(start.y)) ? '+' : '-';
        area = 0;
        out.clear();
        Vector2f prev(start.x - 1, start.y), cur = start;
        for (size_t step = 0; step < maxSteps; ++step)
        {
            vertex v;
            v.p = cur;
            out.push_back(v);
            Vector2f next;
            if (!trace(prev, cur, next))
                break;
            // Signed area by the shoelace sum, positive for counter-clockwise. It is added before
            // the test for the start, so the closing edge counts.
            area += (cur.x * next.y - cur.y * next.x) * 0.5f;
            if (next == start)
                break;
            prev = cur;
            cur = next;
        }
        // The loop has to leave the mask before the size test, or a tiny one would be found again
        // without end.
        invmask(out);
        if (std::fabs(area) < 4.0f)
            continue;
        if ((area < 0 && kind == '+') || (area > 0 && kind == '-'))
            std::reverse(out.begin(), out.end());
        area = std::fabs(area);
        return true;
    }
}

// Derives a level from the covered area per expected triangle: a solid loop counts its vertices
// less 2, a hole counts 2. An area of 10000 with a sum of 20 and the factor MakeShape passes gives
// about 0.8. It must run before simplify changes the vertex counts.
float SpriteMeshGenerator::evaluateLOD(float factor, float area) const
{
    float sum = 0;
    for (const path& p : m_paths)
        sum += p.kind == '-' ? 2.0f : float(int(p.m_path.size()) - 2);
    if (!(sum > 0))
        return 0.0f;
    return std::clamp(1.0f - factor * area / sum, 0.0f, 1.0f);
}

// Fills m_paths from the pixels, replacing what was there. Alpha must exceed the tolerance to
// count as solid: 200 is not solid at a tolerance of 200.
void SpriteMeshGenerator::MakeShape(const ColorRGBA32* pixels, int width, int height, float level,
                                    uint8_t alphaTolerance, bool holeDetection, unsigned extrude, float normalOffset,
                                    int mode)
{
    m_paths.clear();
    if (width <= 0 || height <= 0)
        return;
    const size_t count = size_t(width) * size_t(height);
    dynamic_array<uint8_t> solid(count, uint8_t(0), kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        solid[i] = pixels[i].a > alphaTolerance ? 1 : 0;

    // City-block distance to the nearest solid pixel, one pass each way.
    dynamic_array<int> distance(count, kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        distance[i] = solid[i] ? 0 : width + height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            int& d = distance[size_t(y) * size_t(width) + size_t(x)];
            if (y > 0)
                d = std::min(d, distance[size_t(y - 1) * size_t(width) + size_t(x)] + 1);
            if (x > 0)
                d = std::min(d, distance[size_t(y) * size_t(width) + size_t(x - 1)] + 1);
        }
    for (int y = height - 1; y >= 0; --y)
        for (int x = width - 1; x >= 0; --x)
        {
            int& d = distance[size_t(y) * size_t(width) + size_t(x)];
            if (y < height - 1)
                d = std::min(d, distance[size_t(y + 1) * size_t(width) + size_t(x)] + 1);
            if (x < width - 1)
                d = std::min(d, distance[size_t(y) * size_t(width) + size_t(x + 1)] + 1);
        }

    // The mask holds pixel corners, one more than the pixels each way, so outlines follow pixel
    // edges rather than centres. A single pixel sets four corners around an area of 1, which
    // contour drops as under 4; a block of 2 by 2 pixels has 4 and stays.
    m_reference.init(width + 1, height + 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (distance[size_t(y) * size_t(width) + size_t(x)] <= int(extrude))
            {
                m_reference.set(x, y);
                m_reference.set(x + 1, y);
                m_reference.set(x, y + 1);
                m_reference.set(x + 1, y + 1);
            }
    m_working = m_reference;

    dynamic_array<vertex> traced(kMemTempAlloc);
    int kind;
    float area;
    float runningArea = 0;
    while (contour(traced, kind, area))
    {
        // Without hole detection holes are filled. With an automatic level only those of at least
        // a quarter of the block stay: in a 64 by 64 block, 1024 or more.
        if (kind == '-' && (!holeDetection || (level < 0 && area < float(width) * float(height) * 0.25f)))
            continue;
        m_paths.emplace_back(traced, width, height, kind, area, normalOffset);
        runningArea += kind == '+' ? area : -area;
    }
    // A negative level asks for an automatic one, which needs the area and vertex counts of the
    // complete set of loops.
    if (level < 0)
        level = evaluateLOD(0.00040690103f, runningArea);
    for (path& p : m_paths)
    {
        p.simplify(level, mode);
        for (vertex& v : p.m_path)
        {
            v.p.x = std::floor(v.p.x + 0.5f);
            v.p.y = std::floor(v.p.y + 0.5f);
        }
    }
}

// Triangulates the paths into a shared vertex list. With no paths the caller's arrays are left as
// they were, not cleared.
void SpriteMeshGenerator::Decompose(dynamic_array<Vector2f>& vertices, dynamic_array<uint16_t>& indices, bool snap) const
{
    if (m_paths.empty())
        return;
    vertices.clear();
    indices.clear();
    TESStesselator* tess = tessNewTess(nullptr);
    if (tess == nullptr)
        return;
    for (const path& p : m_paths)
    {
        dynamic_array<Vector2f> points = Positions(p.m_path);
        ProcessVertices(points);
        if (!points.empty())
            tessAddContour(tess, 2, points.data(), int(sizeof(Vector2f)), int(points.size()));
    }
    // Under the nonzero rule a hole stays open because contour runs it against its surrounding
    // loop, so that the two windings cancel.
    if (tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr))
    {
        const TESSreal* verts = tessGetVertices(tess);
        const TESSindex* elements = tessGetElements(tess);
        const int corners = tessGetElementCount(tess) * 3;
        for (int c = 0; c < corners; ++c)
        {
            if (elements[c] == TESS_UNDEF)
                continue;
            const Vector2f v(verts[elements[c] * 2], verts[elements[c] * 2 + 1]);
            size_t found = vertices.size();
            // Corners closer than 1e-5 share one vertex. The search is linear over the vertices so
            // far, so the time grows with the square of their number.
            for (size_t k = 0; k < vertices.size(); ++k)
                if (std::fabs(vertices[k].x - v.x) <= 1e-5f && std::fabs(vertices[k].y - v.y) <= 1e-5f)
                {
                    found = k;
                    break;
                }
            if (found == vertices.size())
            {
                // 16-bit indices: a mesh beyond that many corners is not representable.
                if (vertices.size() >= 65535)
                {
                    vertices.clear();
                    indices.clear();
                    // Both lists are left empty, which the caller sees as a shape without
                    // triangles.
                    break;
                }
                vertices.push_back(v);
            }
            indices.push_back(uint16_t(found));
        }
    }
    if (snap)
        for (Vector2f& v : vertices)
        {
            v.x = std::floor(v.x + 0.5f);
            v.y = std::floor(v.y + 0.5f);
        }
    tessDeleteTess(tess);
}

// Returns false and leaves bounds alone when there is no path; GenerateSpriteOutline then falls
// back to the whole block.
bool SpriteMeshGenerator::FindBounds(Rectf& bounds) const
{
    if (m_paths.empty())
        return false;
    Vector2f lo = m_paths[0].min, hi = m_paths[0].max;
    for (const path& p : m_paths)
    {
        lo.x = std::min(lo.x, p.min.x);
        lo.y = std::min(lo.y, p.min.y);
        hi.x = std::max(hi.x, p.max.x);
        hi.y = std::max(hi.y, p.max.y);
    }
    bounds = Rectf(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    return true;
}

dynamic_array<Vector2f> SpriteMeshGenerator::GetOptimizedPath(size_t index) const
{
    dynamic_array<Vector2f> points = Positions(m_paths[index].m_path);
    ProcessVertices(points);
    return points;
}

// ---- sprite entry points

void SetupMaskingStencilState(GfxDevice& device, const DeviceStencilState* state)
{
    device.SetStencilState(state, 1);
}

// In colour space 1 red, green and blue go through the sRGB-to-linear curve, while alpha stays
// linear. Red ends up in the lowest byte: opaque red is 0xFF0000FF.
uint32_t GetSpriteDeviceColor(const ColorRGBAf& color)
{
    float channels[4] = {color.r, color.g, color.b, color.a};
    if (GetActiveColorSpace() == 1)
        for (int i = 0; i < 3; ++i)
        {
            const float x = channels[i];
            channels[i] = x <= 0.04045f ? x / 12.92f
                          : x < 1.0f    ? std::pow((x + 0.055f) / 1.055f, 2.4f)
                          : x == 1.0f   ? 1.0f
                                        : std::pow(x, 2.2f);
        }
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i)
        packed |= uint32_t(std::lround(std::clamp(channels[i], 0.0f, 1.0f) * 255.0f)) << (8 * i);
    return packed;
}

// Returns true when the rectangle does not fit the texture. One pixel of overhang at the far sides
// is tolerated and cut off: x 0.5 and width 64 on a 64 wide texture rounds up to 65 and becomes
// 64.
bool GetSpriteMeshRectPixelBounds(int textureWidth, int textureHeight, const Rectf& rect, int& minX, int& minY,
                                  int& maxX, int& maxY)
{
    minX = int(std::floor(rect.x));
    minY = int(std::floor(rect.y));
    maxX = int(std::ceil(rect.x + rect.width));
    maxY = int(std::ceil(rect.y + rect.height));
    if (minX < 0 || minY < 0 || maxY > textureHeight + 1 || maxX > textureWidth + 1)
        return true;
    maxX = std::min(maxX, textureWidth);
    maxY = std::min(maxY, textureHeight);
    return false;
}

void SetSpriteMeshVertexCount(SharedMeshData& mesh, uint32_t count)
{
    const ShaderChannelMask wanted = (1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0);
    VertexData& data = mesh.m_VertexData;
    // Only the difference to the present channels is passed on: those still missing and those not
    // wanted.
    const ShaderChannelMask present = data.GetChannelMask();
    data.Resize(count, wanted & ~present, present & ~wanted, VertexLayouts::kVertexStreamsDefault,
                VertexLayouts::kVertexChannelsDefault);
}

void SetSpriteMeshIndexCount(SharedMeshData& mesh, uint32_t count)
{
    mesh.m_IndexFormat = kIndexFormatUInt16;
    // The buffer is counted in bytes, two for each index.
    mesh.m_IndexBuffer.resize_initialized(size_t(count) * 2);
}

// Each output pointer may be null. A filled outlines list is input, in pixels from the block's
// centre; an empty one receives the traced loops, in pixels from the pivot. Mesh positions are in
// world units. A missing texture or a rectangle outside it returns early with the outputs
// untouched.
void GenerateSpriteOutline(PPtr<Texture2D> texturePtr, float pixelsToUnits, const Rectf& rect,
                           const Vector2f& pivotOffset, float detail, uint8_t alphaTolerance, bool holeDetection,
                           unsigned extrude, int simplificationMode, bool keepSubPixelVertices,
                           std::vector<dynamic_array<Vector2f>>* outlines, SharedMeshData* mesh, Rectf* bounds,
                           Vector4f* uvTransform)
{
    Texture2D* texture = texturePtr;
    if (texture == nullptr)
        return;
    const int textureWidth = texture->GetDataWidth(), textureHeight = texture->GetDataHeight();
    int x0, y0, x1, y1;
    if (GetSpriteMeshRectPixelBounds(textureWidth, textureHeight, rect, x0, y0, x1, y1))
        return;
    const int w = x1 - x0, h = y1 - y0;
    // The pivot in pixels from the block's corner: a 100 wide block with a pivot offset of -50
    // gives 0, its left edge.
    const float ox = float(w) / 2 + pivotOffset.x - (rect.x - float(x0));
    const float oy = float(h) / 2 + pivotOffset.y - (rect.y - float(y0));
    if (uvTransform != nullptr)
        *uvTransform = Vector4f(pixelsToUnits, ox + rect.x, pixelsToUnits, oy + rect.y);

    SpriteMeshGenerator generator;
    if (outlines != nullptr && !outlines->empty())
    {
        for (const dynamic_array<Vector2f>& outline : *outlines)
        {
            SpriteMeshGenerator::path p;
            p.w = w;
            p.h = h;
            for (const Vector2f& point : outline)
            {
                SpriteMeshGenerator::vertex v;
                v.p = Vector2f(point.x + float(w) / 2, point.y + float(h) / 2);
                p.m_path.push_back(v);
            }
            // These paths don't pass through the tracing constructor, so the box FindBounds needs
            // is set here.
            p.bbox();
            generator.GetPaths().push_back(p);
        }
    }
    else
    {
        dynamic_array<ColorRGBA32> pixels(kMemTempAlloc);
        pixels.resize_uninitialized(size_t(textureWidth) * size_t(textureHeight));
        if (!texture->GetPixels32(0, pixels.data(), int(pixels.size())))
        {
            ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                        "make the texture readable?");
            return;
        }
        dynamic_array<ColorRGBA32> block(kMemTempAlloc);
        block.resize_uninitialized(size_t(w) * size_t(h));
        for (int y = 0; w > 0 && y < h; ++y)
            std::memcpy(&block[size_t(y) * size_t(w)], &pixels[size_t(y0 + y) * size_t(textureWidth) + size_t(x0)],
                        size_t(w) * sizeof(ColorRGBA32));
        // Detail and level run opposite ways: detail 1 keeps the full outline, 0.25 gives level
        // 0.75. A negative detail passes through and selects the automatic level.
        const float level = detail < 0 ? detail : 1.0f - std::min(detail, 1.0f);
        // An extrude of 0 still grows the shape by one pixel.
        const unsigned clampedExtrude = std::clamp(extrude, 1u, 32u);
        generator.MakeShape(block.data(), w, h, level, alphaTolerance, holeDetection, clampedExtrude, 1.0f,
                            simplificationMode);
        if (outlines != nullptr)
            for (size_t i = 0; i < generator.GetPaths().size(); ++i)
            {
                dynamic_array<Vector2f> outline = generator.GetOptimizedPath(i);
                for (Vector2f& point : outline)
                    point = Vector2f(point.x - ox, point.y - oy);
                outlines->push_back(outline);
            }
    }

    if (mesh != nullptr)
    {
        dynamic_array<Vector2f> vertices(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        generator.Decompose(vertices, indices, !keepSubPixelVertices);
        uint32_t vertexCount = 0;
        // Without triangles the vertex and index buffers are not touched, but an empty submesh is
        // still appended below.
        if (!indices.empty())
        {
            vertexCount = uint32_t(vertices.size());
            SetSpriteMeshVertexCount(*mesh, vertexCount);
            SetSpriteMeshIndexCount(*mesh, uint32_t(indices.size()));
            StrideIterator<Vector3f> positions = mesh->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelPosition);
            for (size_t i = 0; i < vertices.size(); ++i)
                positions[i] = Vector3f((vertices[i].x - ox) / pixelsToUnits, (vertices[i].y - oy) / pixelsToUnits, 0);
            // Written backwards, which turns every triangle's winding around.
            uint16_t* out = reinterpret_cast<uint16_t*>(mesh->m_IndexBuffer.data());
            for (size_t i = 0; i < indices.size(); ++i)
                out[i] = indices[indices.size() - 1 - i];
        }
        SubMesh subMesh;
        subMesh.firstByte = 0;
        subMesh.indexCount = uint32_t(indices.size());
        subMesh.topology = kPrimitiveTriangles;
        subMesh.baseVertex = 0;
        subMesh.firstVertex = 0;
        subMesh.vertexCount = vertexCount;
        subMesh.localAABB = AABB::zero;
        mesh->m_SubMeshes.push_back(subMesh);
    }

    if (bounds != nullptr && !generator.FindBounds(*bounds))
        *bounds = Rectf(0, 0, float(w), float(h));
}
