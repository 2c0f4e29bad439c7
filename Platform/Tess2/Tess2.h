#pragma once
// Contours in, triangles out. The calls and their meaning follow the usual
// tessellator library; only triangle output (polygon size 3) is offered.
// Triangle order may differ from other implementations; the geometry does not.
// One tessellator per thread at a time.

typedef float TESSreal;
typedef int TESSindex;
typedef struct TESStesselator TESStesselator;
typedef struct TESSalloc TESSalloc;

enum TessWindingRule
{
    TESS_WINDING_ODD,
    TESS_WINDING_NONZERO,
    TESS_WINDING_POSITIVE,
    TESS_WINDING_NEGATIVE,
    TESS_WINDING_ABS_GEQ_TWO,
};

enum TessElementType
{
    TESS_POLYGONS,
    TESS_CONNECTED_POLYGONS,
    TESS_BOUNDARY_CONTOURS,
};

#define TESS_UNDEF (~(TESSindex)0)

// The allocator argument is accepted and ignored (may be null).
TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);
// count points of size (2 or 3) coordinates, stride bytes apart.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);
// 1 on success. Only TESS_POLYGONS with polySize 3 is supported; normal may be null.
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* normal);
int tessGetVertexCount(TESStesselator* tess);
const TESSreal* tessGetVertices(TESStesselator* tess);
int tessGetElementCount(TESStesselator* tess);
// polySize indices per element into the vertices.
const TESSindex* tessGetElements(TESStesselator* tess);
