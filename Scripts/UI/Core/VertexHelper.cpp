/*
 * Collects UI geometry in nine pooled managed lists, eight vertex channels and one list of
 * triangle indices, and writes it to a mesh. Construct takes the lists from ListPool and
 * VertexHelperDispose gives them back; in between, the add, set and stream calls work on them, and
 * one index reads one vertex across the eight channels. VertexHelperSetScaledQuads replaces the
 * whole content from an array of records and notes that source in a live ScaledQuadsWatch on the
 * same helper. VertexHelperFillMeshFromRecords can then write the mesh's vertices from those
 * records rather than from the lists. Both fill calls end in FillMesh, and the tables in the
 * middle expose the operations to managed code.
 */
#include "Scripts/UI/Core/VertexHelper.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/ObjectPool.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Normal and tangent for vertices that come without them: the short AddVert form, and meshes whose
// normal or tangent array is missing or too short.
constexpr Vector3Script kDefaultNormal{0.0f, 0.0f, -1.0f};
constexpr Vector4Script kDefaultTangent{1.0f, 0.0f, 0.0f, -1.0f};
// FillMesh raises once the count reaches this value, so 64999 vertices is the largest helper that
// goes through.
constexpr int32_t kMaxVertices = 65000;

// Appends in place while the backing array has room; the list grows through
// the runtime otherwise.
template<class T>
void Append(DravikObject* list, const T& value)
{
    auto* l = reinterpret_cast<CorlibList*>(list);
    // The unsigned comparison also sends a negative size to the runtime call, because it turns
    // into a very large number.
    if (l->items != nullptr && static_cast<uint32_t>(l->size) < dravik_array_length(l->items))
    {
        dravik_array_data<T>(l->items)[l->size++] = value;
        // Managed enumerators detect a changed list by its version, so a write that bypasses
        // List.Add has to move it as well.
        ++l->version;
        return;
    }
    // dravik_list_add takes a non-const pointer to the value, hence the cast.
    dravik_list_add(list, const_cast<T*>(&value));
}

// Append of n values at once: one room check and one write each while the
// backing array has room for all, the one-by-one form otherwise.
template<class T, size_t n>
void AppendAll(DravikObject* list, const T (&values)[n])
{
    auto* l = reinterpret_cast<CorlibList*>(list);
    // The sum is made in 64 bits so that it cannot wrap. With size 6, n 4 and a backing array of
    // 8, 10 exceeds 8 and the values go one by one: two still fit in place and the third makes the
    // list grow.
    if (l->items != nullptr && static_cast<uint64_t>(l->size) + n <= dravik_array_length(l->items))
    {
        T* out = dravik_array_data<T>(l->items) + l->size;
        for (size_t i = 0; i < n; ++i)
            out[i] = values[i];
        l->size += static_cast<int32_t>(n);
        // Moves by n, as n single appends would, so both paths leave the same version.
        l->version += static_cast<int32_t>(n);
        return;
    }
    for (const T& value : values)
        Append(list, value);
}

// Gives a reference into the list's own storage, which serves for reading and for writing. Use it
// before anything is appended to that list, since growing replaces the backing array.
template<class T>
T& At(DravikObject* list, int32_t i)
{
    void* slot = dravik_list_element_addr(list, i);
    // A null slot is taken to mean that the index is outside the list, and becomes the managed
    // argument exception.
    if (slot == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("index"));
    return *static_cast<T*>(slot);
}

// Looked up on the first call and kept for the life of the process.
DravikClass* MeshClass()
{
    static DravikClass* const klass = ScriptClassOf<MeshScript>();
    return klass;
}

// Selects by name and parameter count alone, so overloads with equally many parameters are not
// told apart here.
DravikMethod* MeshMethod(const char* name, int parameters)
{
    return dravik_class_get_method_from_name(MeshClass(), name, parameters);
}

// Objects such as lists are passed as the pointer itself, and value arguments as the address of a
// variable that lives until the call returns; FillMesh shows both.
void CallMesh(DravikMethod* method, MeshScript* mesh, std::initializer_list<void*> arguments)
{
    // Four slots, the number SetTriangles needs; a call with more arguments needs a larger array.
    void* params[4] = {};
    size_t n = 0;
    for (void* a : arguments)
        params[n++] = a;
    dravik_runtime_invoke(method, mesh, n != 0 ? params : nullptr, nullptr);
}

// The first call's result is kept, so the UI module's image has to be loaded before any stream
// operation runs.
DravikClass* CanvasRendererClass()
{
    static DravikClass* const klass = dravik_class_from_name(dravik_image_loaded("VorlaEngine.UIModule.dll"), "VorlaEngine", "CanvasRenderer");
    return klass;
}

// The canvas renderer's static stream operations over the eight channels,
// with `extra` (indices) after them when not null.
void CallStream(const char* name, DravikObject* verts, VertexHelperScript* vh, DravikObject* extra)
{
    // The order is that of the managed parameters: the vertex stream, positions, colours, uv0 to
    // uv3, normals, tangents, then the indices.
    void* params[10] = {verts, vh->m_Positions, vh->m_Colors, vh->m_Uv0S, vh->m_Uv1S, vh->m_Uv2S, vh->m_Uv3S, vh->m_Normals, vh->m_Tangents, extra};
    // The parameter count picks the overload: nine without indices, ten with them. In the first
    // case the last slot is null and belongs to no parameter.
    DravikMethod* method = dravik_class_get_method_from_name(CanvasRendererClass(), name, extra != nullptr ? 10 : 9);
    // The instance is null because these methods are static.
    dravik_runtime_invoke(method, nullptr, params, nullptr);
}

// Each call runs a managed getter, so AppendMesh fetches every array once, before its loop.
DravikArray* MeshArray(MeshScript* mesh, const char* getter)
{
    return reinterpret_cast<DravikArray*>(dravik_runtime_invoke(MeshMethod(getter, 0), mesh, nullptr, nullptr));
}

// Covers a missing array and one that is too short alike. For a mesh with four vertices and an
// empty colour array, AppendMesh gets white four times.
template<class T>
T ElementOr(DravikArray* values, uint32_t i, T fallback)
{
    return values != nullptr && i < dravik_array_length(values) ? dravik_array_data<T>(values)[i] : fallback;
}

// The mesh's channels (all four uv sets) and its first sub-mesh's triangles;
// channels the mesh lacks take the helper's defaults, so every channel list
// keeps the vertex count.
void AppendMesh(VertexHelperScript* vh, MeshScript* mesh)
{
    // The positions decide the vertex count; the other arrays are read against it through
    // ElementOr and may have any length.
    DravikArray* positions = MeshArray(mesh, "get_vertices");
    DravikArray* colors = MeshArray(mesh, "get_colors32");
    DravikArray* uvs[4] = {MeshArray(mesh, "get_uv"), MeshArray(mesh, "get_uv2"), MeshArray(mesh, "get_uv3"), MeshArray(mesh, "get_uv4")};
    DravikArray* normals = MeshArray(mesh, "get_normals");
    DravikArray* tangents = MeshArray(mesh, "get_tangents");
    const uint32_t count = positions != nullptr ? dravik_array_length(positions) : 0;
    constexpr Vector2Script zero{0, 0};
    for (uint32_t i = 0; i < count; ++i)
    {
        Append(vh->m_Positions, dravik_array_data<Vector3Script>(positions)[i]);
        Append(vh->m_Colors, ElementOr(colors, i, Color32Script{255, 255, 255, 255}));
        Append(vh->m_Uv0S, ElementOr(uvs[0], i, zero));
        Append(vh->m_Uv1S, ElementOr(uvs[1], i, zero));
        Append(vh->m_Uv2S, ElementOr(uvs[2], i, zero));
        Append(vh->m_Uv3S, ElementOr(uvs[3], i, zero));
        Append(vh->m_Normals, ElementOr(normals, i, kDefaultNormal));
        Append(vh->m_Tangents, ElementOr(tangents, i, kDefaultTangent));
    }
    // Without vertices there is nothing for triangles to refer to, so the indices are not fetched.
    if (count == 0)
        return;
    DravikArray* indices = MeshGetIndices(mesh, 0);
    const uint32_t n = indices != nullptr ? dravik_array_length(indices) : 0;
    // Whole triples only: with 7 indices the loop takes those at 0 and 3 and stops at 6, because 8
    // is not below 7. The indices are copied without an offset, which is right because both
    // callers pass a helper that has just been constructed.
    for (uint32_t i = 0; i + 2 < n; i += 3)
        VertexHelperAddTriangle(vh, dravik_array_data<int32_t>(indices)[i], dravik_array_data<int32_t>(indices)[i + 1],
                                dravik_array_data<int32_t>(indices)[i + 2]);
}

// ---- managed members ----

void Construct(VertexHelperScript* self)
{
    // Overwrites the fields without releasing what they held, so it runs once per helper. Each
    // list's element type here must match the one VertexHelperDispose releases it with.
    self->m_Positions = ListPool<Vector3Script>::Get();
    self->m_Colors = ListPool<Color32Script>::Get();
    self->m_Uv0S = ListPool<Vector2Script>::Get();
    self->m_Uv1S = ListPool<Vector2Script>::Get();
    self->m_Uv2S = ListPool<Vector2Script>::Get();
    self->m_Uv3S = ListPool<Vector2Script>::Get();
    self->m_Normals = ListPool<Vector3Script>::Get();
    self->m_Tangents = ListPool<Vector4Script>::Get();
    self->m_Indices = ListPool<Int32Element>::Get();
}

void ConstructFromMesh(VertexHelperScript* self, MeshScript* mesh)
{
    Construct(self);
    dravik_raise_if_null(mesh);
    AppendMesh(self, mesh);
}

// VertexHelperAddVert is overloaded, while a row of the method table takes the address of one
// particular function, so each managed AddVert overload has a plain function of its own.
void AddVertFull(VertexHelperScript* self, Vector3Script position, Color32Script color, Vector2Script uv0, Vector2Script uv1,
                 Vector3Script normal, Vector4Script tangent)
{
    VertexHelperAddVert(self, position, color, uv0, uv1, normal, tangent);
}

void AddVertShort(VertexHelperScript* self, Vector3Script position, Color32Script color, Vector2Script uv0)
{
    VertexHelperAddVert(self, position, color, uv0);
}

// Takes the record by value, as the managed signature passes it; the native overload takes a
// reference.
void AddVertRecord(VertexHelperScript* self, UIVertexScript vertex)
{
    VertexHelperAddVert(self, vertex);
}

// A managed ref parameter arrives as a pointer, so it is checked before it is turned into the
// reference the native function expects.
void PopulateUIVertexRef(VertexHelperScript* self, UIVertexScript* vertex, int32_t i)
{
    dravik_raise_if_null(vertex);
    VertexHelperPopulateUIVertex(self, *vertex, i);
}

void SetUIVertexValue(VertexHelperScript* self, UIVertexScript vertex, int32_t i)
{
    VertexHelperSetUIVertex(self, vertex, i);
}

constexpr uint32_t kPublic = kDravikMethodPublic;
// Used for the constructors as well as the property getters, which .NET metadata both marks as
// special names.
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// Builds the managed name of a generic list by joining adjacent string literals, so its argument
// has to be a literal too.
#define VORLA_LIST(type) "System.Collections.Generic.List`1<" type ">"

// The offsets come from the native struct, so managed code and the functions here use the same
// memory. Type names must agree with the element types Construct asks the pool for.
const DravikFieldDefinition kFields[] = {
    {"m_Positions", VORLA_LIST("VorlaEngine.Vector3"), offsetof(VertexHelperScript, m_Positions), kDravikFieldPrivate},
    {"m_Colors", VORLA_LIST("VorlaEngine.Color32"), offsetof(VertexHelperScript, m_Colors), kDravikFieldPrivate},
    {"m_Uv0S", VORLA_LIST("VorlaEngine.Vector2"), offsetof(VertexHelperScript, m_Uv0S), kDravikFieldPrivate},
    {"m_Uv1S", VORLA_LIST("VorlaEngine.Vector2"), offsetof(VertexHelperScript, m_Uv1S), kDravikFieldPrivate},
    {"m_Uv2S", VORLA_LIST("VorlaEngine.Vector2"), offsetof(VertexHelperScript, m_Uv2S), kDravikFieldPrivate},
    {"m_Uv3S", VORLA_LIST("VorlaEngine.Vector2"), offsetof(VertexHelperScript, m_Uv3S), kDravikFieldPrivate},
    {"m_Normals", VORLA_LIST("VorlaEngine.Vector3"), offsetof(VertexHelperScript, m_Normals), kDravikFieldPrivate},
    {"m_Tangents", VORLA_LIST("VorlaEngine.Vector4"), offsetof(VertexHelperScript, m_Tangents), kDravikFieldPrivate},
    {"m_Indices", VORLA_LIST("System.Int32"), offsetof(VertexHelperScript, m_Indices), kDravikFieldPrivate},
};
// The parameter string tells overloads apart, as in the three AddVert rows, and has to agree in
// order and type with the function in the thunk. A trailing ampersand marks a by-reference
// parameter.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kAccessor, DravikInstanceThunkFor<&Construct>},
    {".ctor", "System.Void", "VorlaEngine.Mesh", kAccessor, DravikInstanceThunkFor<&ConstructFromMesh>},
    {"Clear", "System.Void", "", kPublic, DravikInstanceThunkFor<&VertexHelperClear>},
    {"get_currentVertCount", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&VertexHelperVertCount>},
    {"get_currentIndexCount", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&VertexHelperIndexCount>},
    {"FillMesh", "System.Void", "VorlaEngine.Mesh", kPublic, DravikInstanceThunkFor<&VertexHelperFillMesh>},
    {"Dispose", "System.Void", "", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&VertexHelperDispose>},
    {"AddVert", "System.Void", "VorlaEngine.Vector3,VorlaEngine.Color32,VorlaEngine.Vector2,VorlaEngine.Vector2,VorlaEngine.Vector3,VorlaEngine.Vector4",
     kPublic, DravikInstanceThunkFor<&AddVertFull>},
    {"AddVert", "System.Void", "VorlaEngine.Vector3,VorlaEngine.Color32,VorlaEngine.Vector2", kPublic, DravikInstanceThunkFor<&AddVertShort>},
    {"AddVert", "System.Void", "VorlaEngine.UIVertex", kPublic, DravikInstanceThunkFor<&AddVertRecord>},
    {"AddTriangle", "System.Void", "System.Int32,System.Int32,System.Int32", kPublic, DravikInstanceThunkFor<&VertexHelperAddTriangle>},
    {"PopulateUIVertex", "System.Void", "VorlaEngine.UIVertex&,System.Int32", kPublic, DravikInstanceThunkFor<&PopulateUIVertexRef>},
    {"SetUIVertex", "System.Void", "VorlaEngine.UIVertex,System.Int32", kPublic, DravikInstanceThunkFor<&SetUIVertexValue>},
    {"AddUIVertexQuad", "System.Void", "VorlaEngine.UIVertex[]", kPublic, DravikInstanceThunkFor<&VertexHelperAddUIVertexQuad>},
    {"AddUIVertexStream", "System.Void", VORLA_LIST("VorlaEngine.UIVertex") "," VORLA_LIST("System.Int32"), kPublic,
     DravikInstanceThunkFor<&VertexHelperAddUIVertexStream>},
    {"AddUIVertexTriangleStream", "System.Void", VORLA_LIST("VorlaEngine.UIVertex"), kPublic,
     DravikInstanceThunkFor<&VertexHelperAddUIVertexTriangleStream>},
    {"GetUIVertexStream", "System.Void", VORLA_LIST("VorlaEngine.UIVertex"), kPublic, DravikInstanceThunkFor<&VertexHelperGetUIVertexStream>},
};
#undef VORLA_LIST
// Dispose carries the virtual, final and new-slot flags in the method table for this interface;
// that is how .NET describes an interface implementation that cannot be overridden.
const char* const kInterfaces[] = {"System.IDisposable"};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "VertexHelper", nullptr, kDravikClassPublic, sizeof(VertexHelperScript), kFields, kMethods, {}, kInterfaces},
};
} // namespace

// Native counterpart of the managed constructor: it allocates the object and calls Construct
// directly. The lists stay out of the pool until VertexHelperDispose is called.
VertexHelperScript* NewVertexHelper()
{
    auto* vh = reinterpret_cast<VertexHelperScript*>(dravik_object_new(UIClass("VertexHelper")));
    Construct(vh);
    return vh;
}

// Makes no null check of its own, unlike ConstructFromMesh, so the caller passes an existing mesh.
VertexHelperScript* NewVertexHelperFromMesh(MeshScript* mesh)
{
    VertexHelperScript* vh = NewVertexHelper();
    AppendMesh(vh, mesh);
    return vh;
}

// Ends the helper's use: adding, counting and clearing all work on the lists given back here.
void VertexHelperDispose(VertexHelperScript* vh)
{
    ListPool<Vector3Script>::Release(vh->m_Positions);
    ListPool<Color32Script>::Release(vh->m_Colors);
    ListPool<Vector2Script>::Release(vh->m_Uv0S);
    ListPool<Vector2Script>::Release(vh->m_Uv1S);
    ListPool<Vector2Script>::Release(vh->m_Uv2S);
    ListPool<Vector2Script>::Release(vh->m_Uv3S);
    ListPool<Vector3Script>::Release(vh->m_Normals);
    ListPool<Vector4Script>::Release(vh->m_Tangents);
    ListPool<Int32Element>::Release(vh->m_Indices);
    // The pool may hand these lists to another user, so the helper must not keep pointers through
    // which it could still change them.
    vh->m_Positions = vh->m_Colors = vh->m_Uv0S = vh->m_Uv1S = vh->m_Uv2S = vh->m_Uv3S = nullptr;
    vh->m_Normals = vh->m_Tangents = vh->m_Indices = nullptr;
}

// Empties the lists but keeps them, so the helper can be filled again without a trip to the pool.
void VertexHelperClear(VertexHelperScript* vh)
{
    for (DravikObject* list : {vh->m_Positions, vh->m_Colors, vh->m_Uv0S, vh->m_Uv1S, vh->m_Uv2S, vh->m_Uv3S, vh->m_Normals, vh->m_Tangents,
                               vh->m_Indices})
        dravik_list_clear(list);
}

// The positions stand for all vertex channels, because vertices are added to the eight lists
// together.
int32_t VertexHelperVertCount(VertexHelperScript* vh)
{
    return dravik_list_count(vh->m_Positions);
}

// Counts indices, not triangles: one quad adds 6.
int32_t VertexHelperIndexCount(VertexHelperScript* vh)
{
    return dravik_list_count(vh->m_Indices);
}

void VertexHelperAddVert(VertexHelperScript* vh, Vector3Script position, Color32Script color, Vector2Script uv0, Vector2Script uv1,
                         Vector3Script normal, Vector4Script tangent)
{
    constexpr Vector2Script zero{0.0f, 0.0f};
    Append(vh->m_Positions, position);
    Append(vh->m_Colors, color);
    Append(vh->m_Uv0S, uv0);
    Append(vh->m_Uv1S, uv1);
    // The last two uv sets are not parameters, but their lists must grow too, or index i would no
    // longer mean the same vertex in each channel. VertexHelperSetUIVertex can give them values
    // later.
    Append(vh->m_Uv2S, zero);
    Append(vh->m_Uv3S, zero);
    Append(vh->m_Normals, normal);
    Append(vh->m_Tangents, tangent);
}

void VertexHelperAddVert(VertexHelperScript* vh, Vector3Script position, Color32Script color, Vector2Script uv0)
{
    VertexHelperAddVert(vh, position, color, uv0, {0.0f, 0.0f}, kDefaultNormal, kDefaultTangent);
}

// The record's uv2 and uv3 are not carried over; reading the vertex back gives zero for both.
void VertexHelperAddVert(VertexHelperScript* vh, const UIVertexScript& v)
{
    VertexHelperAddVert(vh, v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent);
}

// The indices are stored as given, absolute within the helper and not compared with the vertex
// count, so triangles may be added before their vertices.
void VertexHelperAddTriangle(VertexHelperScript* vh, int32_t idx0, int32_t idx1, int32_t idx2)
{
    Append(vh->m_Indices, idx0);
    Append(vh->m_Indices, idx1);
    Append(vh->m_Indices, idx2);
}

// Copies all eight channels into v. A bad index raises at the positions, before any field of v has
// been written.
void VertexHelperPopulateUIVertex(VertexHelperScript* vh, UIVertexScript& v, int32_t i)
{
    v.position = At<Vector3Script>(vh->m_Positions, i);
    v.color = At<Color32Script>(vh->m_Colors, i);
    v.uv0 = At<Vector2Script>(vh->m_Uv0S, i);
    v.uv1 = At<Vector2Script>(vh->m_Uv1S, i);
    v.uv2 = At<Vector2Script>(vh->m_Uv2S, i);
    v.uv3 = At<Vector2Script>(vh->m_Uv3S, i);
    v.normal = At<Vector3Script>(vh->m_Normals, i);
    v.tangent = At<Vector4Script>(vh->m_Tangents, i);
}

// Overwrites an existing vertex and, unlike VertexHelperAddVert, stores uv2 and uv3 as well. A bad
// index raises at the first line, before anything is changed.
void VertexHelperSetUIVertex(VertexHelperScript* vh, const UIVertexScript& v, int32_t i)
{
    At<Vector3Script>(vh->m_Positions, i) = v.position;
    At<Color32Script>(vh->m_Colors, i) = v.color;
    At<Vector2Script>(vh->m_Uv0S, i) = v.uv0;
    At<Vector2Script>(vh->m_Uv1S, i) = v.uv1;
    At<Vector2Script>(vh->m_Uv2S, i) = v.uv2;
    At<Vector2Script>(vh->m_Uv3S, i) = v.uv3;
    At<Vector3Script>(vh->m_Normals, i) = v.normal;
    At<Vector4Script>(vh->m_Tangents, i) = v.tangent;
}

namespace
{
// A quad's two triangles, by corner, as AddUIVertexQuad and the scaled quads
// write them.
void QuadIndices(int32_t first, int32_t* out)
{
    // Both triangles share the edge between corners 0 and 2. For first = 4 the result is 4, 5, 6,
    // 6, 7, 4.
    constexpr int32_t kCorners[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k)
        out[k] = first + kCorners[k];
}
} // namespace

void VertexHelperAddUIVertexQuad(VertexHelperScript* vh, DravikArray* verts)
{
    dravik_raise_if_null(verts);
    // Read before the vertices are appended, since it is the index of the quad's first corner.
    const int32_t start = VertexHelperVertCount(vh);
    const uint32_t length = dravik_array_length(verts);
    // A short array behaves like four additions in a row that fail at the first missing element:
    // with 3 records, three vertices are added, no indices, and then the exception is raised.
    // Elements after the fourth are ignored.
    if (length < 4)
    {
        for (uint32_t i = 0; i < length; ++i)
            VertexHelperAddVert(vh, dravik_array_data<UIVertexScript>(verts)[i]);
        dravik_raise_exception(dravik_get_exception_index_out_of_range());
    }
    // Channel by channel: the lists end as four AddVert calls leave them.
    const UIVertexScript* v = dravik_array_data<UIVertexScript>(verts);
    constexpr Vector2Script zero{0.0f, 0.0f};
    AppendAll(vh->m_Positions, {v[0].position, v[1].position, v[2].position, v[3].position});
    AppendAll(vh->m_Colors, {v[0].color, v[1].color, v[2].color, v[3].color});
    AppendAll(vh->m_Uv0S, {v[0].uv0, v[1].uv0, v[2].uv0, v[3].uv0});
    AppendAll(vh->m_Uv1S, {v[0].uv1, v[1].uv1, v[2].uv1, v[3].uv1});
    AppendAll(vh->m_Uv2S, {zero, zero, zero, zero});
    AppendAll(vh->m_Uv3S, {zero, zero, zero, zero});
    AppendAll(vh->m_Normals, {v[0].normal, v[1].normal, v[2].normal, v[3].normal});
    AppendAll(vh->m_Tangents, {v[0].tangent, v[1].tangent, v[2].tangent, v[3].tangent});
    int32_t indices[6];
    QuadIndices(start, indices);
    // For a helper that already held 8 vertices, these are 8, 9, 10, 10, 11, 8.
    AppendAll(vh->m_Indices, indices);
}

namespace
{
// A list cleared and then given n elements, as Clear and n appends leave it:
// the elements past the new count are zero, the version moved by one plus n.
template<class T>
T* Refill(CorlibList* list, int32_t n)
{
    // The backing array must exist and have room for n, which the caller checks first. The first n
    // elements keep their old bytes, so the caller has to write every one of them.
    T* items = dravik_array_data<T>(list->items);
    // When the list shrinks from 12 to 8, elements 8 to 11 are zeroed.
    if (list->size > n)
        std::memset(items + n, 0, size_t(list->size - n) * sizeof(T));
    list->size = n;
    list->version += 1 + n;
    return items;
}
} // namespace

namespace
{
// The channels of n records (a whole number of quads) into their lists, the
// positions placed by ScaledPosition. The stores are what this costs, so a
// quad's channels go out in as few and as wide stores as its bytes allow.
void CopyScaledQuads(const UIVertexScript* records, int32_t n, float scale, Vector2Script offset, bool moves, Vector3Script* positions,
                     Color32Script* colors, Vector2Script* uv0, Vector2Script* uv1, Vector3Script* normals, Vector4Script* tangents)
{
#if defined(__SSE2__)
    // All three coordinates are scaled, but only x and y are moved. Position (10, 20, 0) with
    // scale 0.5 and offset (1, 2) becomes (6, 12, 0).
    const __m128 scales = _mm_set1_ps(scale);
    // Adding -0 leaves every value as it is, so z, and x and y when the
    // positions do not move, come out as the multiplication left them.
    const __m128 offsets = moves ? _mm_setr_ps(offset.x, offset.y, -0.0f, -0.0f) : _mm_set1_ps(-0.0f);
    for (int32_t q = 0; q < n; q += 4)
    {
        const auto* r = reinterpret_cast<const uint8_t*>(records + q);
        // Address of a field in the quad's k-th record.
        auto at = [r](int k, size_t field) { return r + size_t(k) * sizeof(UIVertexScript) + field; };
        // Loads 16 bytes for a 12-byte position. The fourth lane holds bytes of the field that
        // follows, and store12 never leaves them in the output.
        auto position = [&](int k) {
            const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(at(k, offsetof(UIVertexScript, position))));
            return _mm_add_ps(_mm_mul_ps(p, scales), offsets);
        };
        auto normal = [&](int k) { return _mm_loadu_ps(reinterpret_cast<const float*>(at(k, offsetof(UIVertexScript, normal)))); };
        // Twelve-byte channels: the first three corners stored as 16 bytes,
        // the last four of each overwritten by the next corner; the fourth
        // stored exactly, so nothing past the quad is written.
        auto store12 = [](float* out, __m128 (&corners)[4]) {
            // The order matters. The stores cover floats 0 to 3, 3 to 6 and 6 to 9, each replacing
            // the stray last lane of the one before, and the fourth corner fills 9 to 11.
            _mm_storeu_ps(out, corners[0]);
            _mm_storeu_ps(out + 3, corners[1]);
            _mm_storeu_ps(out + 6, corners[2]);
            _mm_storel_pi(reinterpret_cast<__m64*>(out + 9), corners[3]);
            // Brings the corner's z down to the lowest lane, the one a single-float store writes.
            _mm_store_ss(out + 11, _mm_movehl_ps(corners[3], corners[3]));
        };
        __m128 p[4] = {position(0), position(1), position(2), position(3)};
        store12(reinterpret_cast<float*>(positions + q), p);
        __m128 nm[4] = {normal(0), normal(1), normal(2), normal(3)};
        store12(reinterpret_cast<float*>(normals + q), nm);
        auto load32 = [&](int k, size_t field) {
            int32_t v;
            std::memcpy(&v, at(k, field), sizeof v);
            return _mm_cvtsi32_si128(v);
        };
        constexpr size_t kColor = offsetof(UIVertexScript, color);
        // Pairs corners 0 with 1 and 2 with 3, then joins the pairs, so four colours go out in
        // corner order as one store.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colors + q),
                         _mm_unpacklo_epi64(_mm_unpacklo_epi32(load32(0, kColor), load32(1, kColor)),
                                            _mm_unpacklo_epi32(load32(2, kColor), load32(3, kColor))));
        auto load64 = [&](int k, size_t field) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at(k, field))); };
        // A uv is 8 bytes, so each store carries two corners.
        auto store8 = [&](Vector2Script* out, size_t field) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(load64(0, field), load64(1, field)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2), _mm_unpacklo_epi64(load64(2, field), load64(3, field)));
        };
        store8(uv0 + q, offsetof(UIVertexScript, uv0));
        store8(uv1 + q, offsetof(UIVertexScript, uv1));
        for (int k = 0; k < 4; ++k)
            _mm_storeu_ps(reinterpret_cast<float*>(tangents + q + k),
                          _mm_loadu_ps(reinterpret_cast<const float*>(at(k, offsetof(UIVertexScript, tangent)))));
    }
#else
    // The same result one vertex at a time, for targets without SSE2.
    for (int32_t i = 0; i < n; ++i)
    {
        const UIVertexScript& v = records[i];
        positions[i] = ScaledPosition(v.position, scale, offset, moves);
        colors[i] = v.color;
        uv0[i] = v.uv0;
        uv1[i] = v.uv1;
        normals[i] = v.normal;
        tangents[i] = v.tangent;
    }
#endif
}
} // namespace

namespace
{
// The innermost live watch; main thread only, as the helpers are.
ScaledQuadsWatch* s_InnermostWatch = nullptr;
} // namespace

// Puts this watch in front of the chain, which runs outwards through m_Outer.
ScaledQuadsWatch::ScaledQuadsWatch(VertexHelperScript* vh) : m_Helper(vh), m_Outer(s_InnermostWatch)
{
    s_InnermostWatch = this;
}

// Restores the watch that was innermost before, so watches must end in the reverse order of their
// creation, as nested local variables do.
ScaledQuadsWatch::~ScaledQuadsWatch()
{
    s_InnermostWatch = m_Outer;
}

// Replaces the helper's content with the records' quads, or returns false with all nine lists
// unchanged when one of them lacks the room. It never grows a list, so on false the caller has to
// add the quads another way.
bool VertexHelperSetScaledQuads(VertexHelperScript* vh, const UIVertexScript* records, int32_t count, float scale, Vector2Script offset,
                                bool moves)
{
    ScaledQuadsWatch* watch = nullptr;
    for (ScaledQuadsWatch* w = s_InnermostWatch; w != nullptr; w = w->m_Outer)
        if (w->m_Helper == vh)
        {
            // Cleared in each watch on this helper before anything can fail, so after a false
            // return none still claims an earlier refill. The source itself goes to the innermost
            // match only.
            w->m_Refilled = false;
            if (watch == nullptr)
                watch = w;
        }
    // Records beyond the last whole quad are dropped: a count of 10 gives 2 quads and 8 vertices.
    // A negative count gives an empty helper.
    const int32_t quads = count > 0 ? count / 4 : 0;
    const int64_t vertices = int64_t(quads) * 4;
    auto room = [](DravikObject* list, int64_t n) -> CorlibList* {
        auto* l = reinterpret_cast<CorlibList*>(list);
        return l->items != nullptr && n <= int64_t(dravik_array_length(l->items)) ? l : nullptr;
    };
    CorlibList* lists[8];
    DravikObject* const channels[8] = {vh->m_Positions, vh->m_Colors, vh->m_Uv0S, vh->m_Uv1S, vh->m_Uv2S, vh->m_Uv3S, vh->m_Normals, vh->m_Tangents};
    // Every list is checked before the first one is changed; otherwise a false return could leave
    // channels of different lengths.
    for (int c = 0; c < 8; ++c)
        if ((lists[c] = room(channels[c], vertices)) == nullptr)
            return false;
    // Six indices a quad can exceed 32 bits for a huge count, so the check is made in 64. Once it
    // has passed, the 32-bit product further down is bounded by the array's length.
    CorlibList* indices = room(vh->m_Indices, int64_t(quads) * 6);
    if (indices == nullptr)
        return false;
    const int32_t n = int32_t(vertices);
    Vector3Script* positions = Refill<Vector3Script>(lists[0], n);
    Color32Script* colors = Refill<Color32Script>(lists[1], n);
    Vector2Script* uv0 = Refill<Vector2Script>(lists[2], n);
    Vector2Script* uv1 = Refill<Vector2Script>(lists[3], n);
    // uv2 and uv3 are not kept from the records.
    std::memset(Refill<Vector2Script>(lists[4], n), 0, size_t(n) * sizeof(Vector2Script));
    std::memset(Refill<Vector2Script>(lists[5], n), 0, size_t(n) * sizeof(Vector2Script));
    Vector3Script* normals = Refill<Vector3Script>(lists[6], n);
    Vector4Script* tangents = Refill<Vector4Script>(lists[7], n);
    CopyScaledQuads(records, n, scale, offset, moves, positions, colors, uv0, uv1, normals, tangents);
    int32_t* out = Refill<int32_t>(indices, quads * 6);
    int32_t s = 0;
#if defined(__SSE2__)
    // Two quads' twelve indices a step, as three stores.
    const __m128i first = _mm_setr_epi32(0, 1, 2, 2), second = _mm_setr_epi32(3, 0, 4, 5), third = _mm_setr_epi32(6, 6, 7, 4);
    // With n = 12, one step writes the indices of vertices 0 to 7, and the loop after it writes 8,
    // 9, 10, 10, 11, 8.
    for (; s + 8 <= n; s += 8, out += 12)
    {
        const __m128i base = _mm_set1_epi32(s);
        // For s = 8 the three stores give 8, 9, 10, 10, then 11, 8, 12, 13, then 14, 14, 15, 12,
        // the same as two QuadIndices calls.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi32(first, base));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_add_epi32(second, base));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_add_epi32(third, base));
    }
#endif
    for (; s < n; s += 4, out += 6)
        QuadIndices(s, out);
    if (watch != nullptr)
    {
        // Keeps the pointer, not a copy, so the records must stay alive and unchanged until the
        // mesh has been filled from them. The count stored is the one rounded down to whole quads.
        watch->m_Source = ScaledQuadsSource{records, n, scale, offset, moves};
        watch->m_Refilled = true;
    }
    return true;
}

void VertexHelperAddUIVertexStream(VertexHelperScript* vh, DravikObject* verts, DravikObject* indices)
{
    // The two arguments are independent: either may be null, and the other is still appended.
    if (verts != nullptr)
        CallStream("AddUIVertexStream", verts, vh, nullptr);
    if (indices == nullptr)
        return;
    // The count is read once, so a helper's own index list appends itself once.
    const int32_t n = dravik_list_count(indices);
    // Indices are appended as they are, with no offset for vertices the helper already held.
    for (int32_t i = 0; i < n; ++i)
        Append(vh->m_Indices, At<int32_t>(indices, i));
}

// Passes the helper's index list as the tenth argument, so this call works on the indices as well
// as the vertex channels.
void VertexHelperAddUIVertexTriangleStream(VertexHelperScript* vh, DravikObject* verts)
{
    if (verts != nullptr)
        CallStream("SplitUIVertexStreams", verts, vh, vh->m_Indices);
}

// Same argument order as the other stream calls, but here the stream is the destination and the
// helper's lists are the source.
void VertexHelperGetUIVertexStream(VertexHelperScript* vh, DravikObject* stream)
{
    if (stream != nullptr)
        CallStream("CreateUIVertexStream", stream, vh, vh->m_Indices);
}

namespace
{
// The mesh's vertices from the records as the lists hold them: the position
// placed as CopyScaledQuads places it, uv2 and uv3 zero, the rest the
// record's own bytes.
void WriteScaledRecords(uint8_t* out, size_t count, const void* context)
{
    // The context is the source FillMesh was given, passed back through an untyped pointer.
    const ScaledQuadsSource& source = *static_cast<const ScaledQuadsSource*>(context);
    const auto* in = reinterpret_cast<const uint8_t*>(source.records);
    constexpr size_t kSize = sizeof(UIVertexScript);
#if defined(__SSE2__)
    // The same arithmetic as in CopyScaledQuads, so the mesh gets exactly the positions that the
    // lists hold.
    const __m128 scales = _mm_set1_ps(source.scale);
    const __m128 offsets = source.moves ? _mm_setr_ps(source.offset.x, source.offset.y, -0.0f, -0.0f) : _mm_set1_ps(-0.0f);
    auto copy16 = [](uint8_t* to, const uint8_t* from) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    };
    for (size_t i = 0; i < count; ++i, in += kSize, out += kSize)
    {
        // The position's fourth lane is the normal's x, stored again whole
        // by the next store.
        _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(reinterpret_cast<const float*>(in)), scales), offsets));
        copy16(out + offsetof(UIVertexScript, normal), in + offsetof(UIVertexScript, normal));   // normal, colour
        copy16(out + offsetof(UIVertexScript, uv0), in + offsetof(UIVertexScript, uv0));         // uv0, uv1
        // One 16-byte store clears uv2 and uv3 together, as they lie next to each other in the
        // record.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + offsetof(UIVertexScript, uv2)), _mm_setzero_si128());
        copy16(out + offsetof(UIVertexScript, tangent), in + offsetof(UIVertexScript, tangent));
    }
#else
    for (size_t i = 0; i < count; ++i, in += kSize, out += kSize)
    {
        UIVertexScript v;
        // Works on a local copy and moves it by memcpy, so neither buffer needs the record's
        // alignment.
        std::memcpy(&v, in, kSize);
        v.position = ScaledPosition(v.position, source.scale, source.offset, source.moves);
        v.uv2 = v.uv3 = Vector2Script{0.0f, 0.0f};
        std::memcpy(out, &v, kSize);
    }
#endif
}

// Common body of both fill calls; a null source means the vertices come from the lists. The method
// lookups are static, so they are made on the first call only.
void FillMesh(VertexHelperScript* vh, MeshScript* mesh, const ScaledQuadsSource* source)
{
    static DravikMethod* const clear = MeshMethod("Clear", 0);
    static DravikMethod* const setVertices = MeshMethod("SetVertices", 1);
    static DravikMethod* const setColors = MeshMethod("SetColors", 1);
    static DravikMethod* const setUVs = MeshMethod("SetUVs", 2);
    static DravikMethod* const setNormals = MeshMethod("SetNormals", 1);
    static DravikMethod* const setTangents = MeshMethod("SetTangents", 1);
    // Without the sub-mesh's bounds: RecalculateBounds below computes them again.
    static DravikMethod* const setTriangles = MeshMethod("SetTriangles", 4);
    static DravikMethod* const recalculateBounds = MeshMethod("RecalculateBounds", 0);
    dravik_raise_if_null(mesh);
    // Comes before the count check, so a helper with too many vertices raises with the mesh
    // already cleared.
    CallMesh(clear, mesh, {});
    if (VertexHelperVertCount(vh) >= kMaxVertices)
        dravik_raise_exception(dravik_get_exception_argument(nullptr, "Mesh can not have more than 65000 vertices"));
    DravikObject* const uvs[] = {vh->m_Uv0S, vh->m_Uv1S, vh->m_Uv2S, vh->m_Uv3S};
    // The lists of one count go in together, the mesh's vertices written
    // once; the setters one by one say what else happens. The bounds are
    // recalculated below, after the triangles.
    bool together = false;
    // The count comparison notices vertices added or removed since the refill, but not ones
    // changed in place. A caller therefore passes a source only while the lists still hold what
    // VertexHelperSetScaledQuads wrote.
    if (source != nullptr && source->count == VertexHelperVertCount(vh))
    {
        // Describes how to write the vertices: a callback with its context, the record size, and
        // where each channel lies in a record. The context points at the caller's source, which
        // has to outlive the call below.
        MeshVertexRecords records;
        records.write = WriteScaledRecords;
        records.context = source;
        records.stride = sizeof(UIVertexScript);
        // Listed in the mesh's channel order, where normal and colour come before the uv sets and
        // tangent is last. The braces make the compiler reject an offset that does not fit in a
        // byte.
        const uint8_t offsets[kShaderChannelCount] = {
            offsetof(UIVertexScript, position), offsetof(UIVertexScript, normal), offsetof(UIVertexScript, color),
            offsetof(UIVertexScript, uv0),      offsetof(UIVertexScript, uv1),    offsetof(UIVertexScript, uv2),
            offsetof(UIVertexScript, uv3),      offsetof(UIVertexScript, tangent)};
        std::memcpy(records.offsets, offsets, sizeof offsets);
        together = MeshSetVertexLists(mesh, vh->m_Positions, vh->m_Colors, uvs, vh->m_Normals, vh->m_Tangents, true, records);
    }
    else
    {
        together = MeshSetVertexLists(mesh, vh->m_Positions, vh->m_Colors, uvs, vh->m_Normals, vh->m_Tangents, true);
    }
    // Nothing was set together, so each list goes through its managed setter, vertices first.
    if (!together)
    {
        CallMesh(setVertices, mesh, {vh->m_Positions});
        CallMesh(setColors, mesh, {vh->m_Colors});
        for (int32_t channel = 0; channel < 4; ++channel)
            CallMesh(setUVs, mesh, {&channel, uvs[channel]});
        CallMesh(setNormals, mesh, {vh->m_Normals});
        CallMesh(setTangents, mesh, {vh->m_Tangents});
    }
    int32_t subMesh = 0, baseVertex = 0;
    bool calculateBounds = false;
    // The triangles follow the vertices they index. They go to sub-mesh 0 with base vertex 0,
    // since the helper's indices are already absolute.
    CallMesh(setTriangles, mesh, {vh->m_Indices, &subMesh, &calculateBounds, &baseVertex});
    CallMesh(recalculateBounds, mesh, {});
}
} // namespace

void VertexHelperFillMesh(VertexHelperScript* vh, MeshScript* mesh)
{
    FillMesh(vh, mesh, nullptr);
}

// The lists are still needed here: they supply the vertex count and the triangles, and the
// vertices too if the source's count no longer matches.
void VertexHelperFillMeshFromRecords(VertexHelperScript* vh, MeshScript* mesh, const ScaledQuadsSource& source)
{
    FillMesh(vh, mesh, &source);
}

// The span views a static table, so it stays valid for the life of the process.
std::span<const DravikClassDefinition> GetVertexHelperScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
