#pragma once
// VertexHelper: the builder of UI meshes. One pooled list per vertex channel
// plus a triangle index list; FillMesh copies them into a mesh. Graphics
// share one instance, cleared before each use. Main thread, not re-entrant.

#include "Runtime/UI/UIVertex.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MeshScripts.h"
#include "Scripts/Engine/TextRenderingModuleScripts.h"

#include <cstdint>

namespace UIScripts
{
// The canvas module's record: the native stream functions read and write
// lists of it as UI::UIVertex.
using VorlaEngineScripts::UIVertexScript;
static_assert(sizeof(UIVertexScript) == sizeof(UI::UIVertex));
static_assert(offsetof(UIVertexScript, color) == offsetof(UI::UIVertex, color));
static_assert(offsetof(UIVertexScript, uv2) == offsetof(UI::UIVertex, uv2));
static_assert(offsetof(UIVertexScript, tangent) == offsetof(UI::UIVertex, tangent));

struct VertexHelperScript
{
    DravikObject header;
    DravikObject* m_Positions;   // List<Vector3>
    DravikObject* m_Colors;      // List<Color32>
    DravikObject* m_Uv0S;        // List<Vector2>
    DravikObject* m_Uv1S;
    DravikObject* m_Uv2S;
    DravikObject* m_Uv3S;
    DravikObject* m_Normals;     // List<Vector3>
    DravikObject* m_Tangents;    // List<Vector4>
    DravikObject* m_Indices;     // List<int>
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.VertexHelper";
};

// With its lists taken from the list pools.
VertexHelperScript* NewVertexHelper();
// A helper holding the mesh's channels and the triangles of its first sub-mesh.
VertexHelperScript* NewVertexHelperFromMesh(VorlaEngineScripts::MeshScript* mesh);
// Gives the lists back to their pools; the helper must not be used again.
void VertexHelperDispose(VertexHelperScript* vh);
void VertexHelperClear(VertexHelperScript* vh);
int32_t VertexHelperVertCount(VertexHelperScript* vh);
int32_t VertexHelperIndexCount(VertexHelperScript* vh);

void VertexHelperAddVert(VertexHelperScript* vh, VorlaEngineScripts::Vector3Script position, VorlaEngineScripts::Color32Script color,
                         VorlaEngineScripts::Vector2Script uv0, VorlaEngineScripts::Vector2Script uv1, VorlaEngineScripts::Vector3Script normal,
                         VorlaEngineScripts::Vector4Script tangent);
// uv1 zero, the default normal (0, 0, -1) and tangent (1, 0, 0, -1).
void VertexHelperAddVert(VertexHelperScript* vh, VorlaEngineScripts::Vector3Script position, VorlaEngineScripts::Color32Script color,
                         VorlaEngineScripts::Vector2Script uv0);
// The record's uv2 and uv3 are not kept: zero is stored.
void VertexHelperAddVert(VertexHelperScript* vh, const UIVertexScript& vertex);
void VertexHelperAddTriangle(VertexHelperScript* vh, int32_t idx0, int32_t idx1, int32_t idx2);
void VertexHelperPopulateUIVertex(VertexHelperScript* vh, UIVertexScript& vertex, int32_t i);
void VertexHelperSetUIVertex(VertexHelperScript* vh, const UIVertexScript& vertex, int32_t i);
// Records 0 to 3 of the array (UIVertex[]) and the triangles (s, s+1, s+2),
// (s+2, s+3, s) with s the count before; fewer records raise an index error
// after the ones there are were added.
void VertexHelperAddUIVertexQuad(VertexHelperScript* vh, DravikArray* verts);
// A position multiplied by scale and, when moves, moved by offset in x and y:
// how a text places its generator's vertices, one quad or all at once.
inline VorlaEngineScripts::Vector3Script ScaledPosition(const VorlaEngineScripts::Vector3Script& p, float scale,
                                                        VorlaEngineScripts::Vector2Script offset, bool moves)
{
    VorlaEngineScripts::Vector3Script r{p.x * scale, p.y * scale, p.z * scale};
    if (moves)
    {
        r.x += offset.x;
        r.y += offset.y;
    }
    return r;
}
// Clear, then each whole quad of the records as AddUIVertexQuad adds it, its
// positions placed by ScaledPosition; a last partial quad is left out. False, with nothing changed, when a
// list lacks room for them: the caller then clears and adds them one quad at
// a time.
bool VertexHelperSetScaledQuads(VertexHelperScript* vh, const UIVertexScript* records, int32_t count, float scale,
                                VorlaEngineScripts::Vector2Script offset, bool moves);
// The records a SetScaledQuads call refilled the lists from: the lists then
// hold exactly these vertices, positions placed and uv2, uv3 zero.
struct ScaledQuadsSource
{
    const UIVertexScript* records = nullptr;
    int32_t count = 0;   // whole quads' vertices
    float scale = 1.0f;
    VorlaEngineScripts::Vector2Script offset{0.0f, 0.0f};
    bool moves = false;
};

// While one lives, SetScaledQuads calls on its helper are noted in it (in
// the innermost of that helper's; outer ones forget theirs). Other writes are
// not seen: only a caller that knows nothing wrote the helper after its last
// refill may fill a mesh from the records noted.
class ScaledQuadsWatch
{
public:
    explicit ScaledQuadsWatch(VertexHelperScript* vh);
    ~ScaledQuadsWatch();
    ScaledQuadsWatch(const ScaledQuadsWatch&) = delete;
    ScaledQuadsWatch& operator=(const ScaledQuadsWatch&) = delete;
    // Null unless the last refill noted here had room.
    const ScaledQuadsSource* LastRefill() const { return m_Refilled ? &m_Source : nullptr; }

private:
    friend bool VertexHelperSetScaledQuads(VertexHelperScript*, const UIVertexScript*, int32_t, float, VorlaEngineScripts::Vector2Script,
                                           bool);
    VertexHelperScript* m_Helper;
    ScaledQuadsWatch* m_Outer;
    ScaledQuadsSource m_Source;
    bool m_Refilled = false;
};

// Lists of UIVertex and int; null leaves that side alone. The records replace
// every channel (all four uv sets kept); the indices are appended.
void VertexHelperAddUIVertexStream(VertexHelperScript* vh, DravikObject* verts, DravikObject* indices);
// The records replace every channel and the indices become 0 .. n-1.
void VertexHelperAddUIVertexTriangleStream(VertexHelperScript* vh, DravikObject* verts);
// One record per index, in index order; null does nothing.
void VertexHelperGetUIVertexStream(VertexHelperScript* vh, DravikObject* stream);

// Clears the mesh; 65000 vertices or more raise an argument error with the
// mesh left empty.
void VertexHelperFillMesh(VertexHelperScript* vh, VorlaEngineScripts::MeshScript* mesh);
// The same for a helper whose lists hold the source's vertices (nothing
// wrote it after that refill): the mesh's vertex bytes come from the records.
void VertexHelperFillMeshFromRecords(VertexHelperScript* vh, VorlaEngineScripts::MeshScript* mesh, const ScaledQuadsSource& source);
} // namespace UIScripts
