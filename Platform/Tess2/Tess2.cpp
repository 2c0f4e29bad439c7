/*
 * Turns contours into indexed triangles by driving the GLU tessellator and collecting what its
 * callbacks report. tessAddContour stores copies of the points, tessTesselate feeds them to GLU
 * and compacts the result, and the getters read that result out. Vertices travel through GLU as
 * integer indices dressed up as pointers, and the tessellator object itself is the user data that
 * lets the callbacks reach the shared lists.
 */
#include "Platform/Tess2/Tess2.h"

#include <GL/glu.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct TESStesselator
{
    // Input points as doubles (GLU keeps pointers to them until the polygon ends).
    std::vector<std::vector<double>> contours;
    // Every vertex GLU may name: the input points first, then crossings.
    std::vector<double> points;
    // Indices into points, three per triangle, as GLU emits them. tessTesselate renumbers them
    // into elements, which index vertices instead.
    std::vector<int> triangleCorners;
    std::vector<TESSreal> vertices;
    std::vector<TESSindex> elements;
    int vertexSize = 2;
    bool failed = false;
};

namespace
{
// GLU names vertices by the pointer we gave it: an index into the point list.
void VertexCallback(void* data, void* user)
{
    TESStesselator* tess = static_cast<TESStesselator*>(user);
    tess->triangleCorners.push_back(static_cast<int>(reinterpret_cast<intptr_t>(data)));
}

// With an edge-flag callback GLU emits independent triangles only.
void EdgeFlagCallback(GLboolean, void*)
{
}

// GLU calls this where edges cross or points coincide and a new vertex is needed. The index is
// taken before the push: with 4 points (12 doubles) stored, the new one becomes 4, and GLU later
// hands that 4 to VertexCallback. Growing points here is harmless to GLU, whose coordinate
// pointers lead into contours.
void CombineCallback(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user)
{
    TESStesselator* tess = static_cast<TESStesselator*>(user);
    const intptr_t index = static_cast<intptr_t>(tess->points.size() / 3);
    tess->points.push_back(coords[0]);
    tess->points.push_back(coords[1]);
    tess->points.push_back(coords[2]);
    *out = reinterpret_cast<void*>(index);
}

// Only sets a flag, because GLU carries on after the callback; tessTesselate checks it once the
// polygon has ended.
void ErrorCallback(GLenum, void* user)
{
    static_cast<TESStesselator*>(user)->failed = true;
}

// Unknown rules fall through to nonzero, as TESS_WINDING_NONZERO itself does. The result is a
// double because gluTessProperty takes one.
GLdouble GluWindingRule(int rule)
{
    switch (rule)
    {
    case TESS_WINDING_ODD: return GLU_TESS_WINDING_ODD;
    case TESS_WINDING_POSITIVE: return GLU_TESS_WINDING_POSITIVE;
    case TESS_WINDING_NEGATIVE: return GLU_TESS_WINDING_NEGATIVE;
    case TESS_WINDING_ABS_GEQ_TWO: return GLU_TESS_WINDING_ABS_GEQ_TWO;
    default: return GLU_TESS_WINDING_NONZERO;
    }
}
} // namespace

TESStesselator* tessNewTess(TESSalloc*)
{
    return new TESStesselator();
}

void tessDeleteTess(TESStesselator* tess)
{
    delete tess;
}

void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count)
{
    if (tess == nullptr || pointer == nullptr || count <= 0)
        return;
    // Sizes outside 2 to 3 are clamped. Whatever the size, three doubles are stored per point,
    // since gluTessVertex reads three; z is 0 for 2-D input.
    size = size < 2 ? 2 : (size > 3 ? 3 : size);
    std::vector<double> contour;
    contour.reserve(static_cast<size_t>(count) * 3);
    const unsigned char* at = static_cast<const unsigned char*>(pointer);
    for (int i = 0; i < count; ++i, at += stride)
    {
        const TESSreal* p = reinterpret_cast<const TESSreal*>(at);
        contour.push_back(p[0]);
        contour.push_back(p[1]);
        contour.push_back(size == 3 ? p[2] : 0.0);
    }
    tess->contours.push_back(std::move(contour));
}

// Returns 0 for unsupported arguments before touching the previous result; after that point the
// old result is gone. The contours are kept, and everything else is rebuilt from them.
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* normal)
{
    if (tess == nullptr || elementType != TESS_POLYGONS || polySize != 3)
        return 0;
    tess->vertexSize = vertexSize == 3 ? 3 : 2;
    tess->points.clear();
    tess->triangleCorners.clear();
    tess->vertices.clear();
    tess->elements.clear();
    tess->failed = false;
    // Input points go in first and in contour order, so their positions match the running index
    // given to gluTessVertex below, and crossings follow them.
    for (const std::vector<double>& contour : tess->contours)
        tess->points.insert(tess->points.end(), contour.begin(), contour.end());

    GLUtesselator* glu = gluNewTess();
    if (glu == nullptr)
        return 0;
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&VertexCallback));
    gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&EdgeFlagCallback));
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&CombineCallback));
    gluTessCallback(glu, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&ErrorCallback));
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, GluWindingRule(windingRule));
    if (normal != nullptr)
        gluTessNormal(glu, normal[0], normal[1], normal[2]);
    else
        gluTessNormal(glu, 0, 0, 1);

    // The tess pointer given here is what the _DATA callbacks receive as user.
    gluTessBeginPolygon(glu, tess);
    intptr_t index = 0;
    for (std::vector<double>& contour : tess->contours)
    {
        gluTessBeginContour(glu);
        // The index runs on across contours: after a 4-point contour the next one starts at 4. The
        // contour vectors must not change until gluTessEndPolygon returns.
        for (size_t i = 0; i < contour.size(); i += 3, ++index)
            gluTessVertex(glu, &contour[i], reinterpret_cast<void*>(index));
        gluTessEndContour(glu);
    }
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);
    if (tess->failed || tess->triangleCorners.size() % 3 != 0)
        return 0;

    // Only the vertices the triangles use, in first-use order.
    std::vector<int> remap(tess->points.size() / 3, -1);
    // Corners 4, 2, 0, 4, 0, 1 become elements 0, 1, 2, 0, 2, 3 with four vertices; -1 in remap
    // marks a point not yet used.
    for (int corner : tess->triangleCorners)
    {
        if (corner < 0 || static_cast<size_t>(corner) >= remap.size())
            return 0;
        if (remap[size_t(corner)] < 0)
        {
            remap[size_t(corner)] = static_cast<int>(tess->vertices.size() / size_t(tess->vertexSize));
            for (int c = 0; c < tess->vertexSize; ++c)
                tess->vertices.push_back(static_cast<TESSreal>(tess->points[size_t(corner) * 3 + size_t(c)]));
        }
        tess->elements.push_back(remap[size_t(corner)]);
    }
    return 1;
}

int tessGetVertexCount(TESStesselator* tess)
{
    return static_cast<int>(tess->vertices.size() / size_t(tess->vertexSize));
}

// The pointer holds until the next tessTesselate run or tessDeleteTess.
const TESSreal* tessGetVertices(TESStesselator* tess)
{
    return tess->vertices.data();
}

int tessGetElementCount(TESStesselator* tess)
{
    return static_cast<int>(tess->elements.size() / 3);
}

const TESSindex* tessGetElements(TESStesselator* tess)
{
    return tess->elements.data();
}
