// The internal calls behind the script classes Canvas, CanvasGroup and
// CanvasRenderer, and the vertex-stream operations on script lists.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIDefaultMaterials.h"
#include "Runtime/UI/UIVertex.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cstring>

// Connects script calls on Canvas, CanvasGroup and CanvasRenderer to the native objects behind
// them. Calls that take a self argument turn the script wrapper into a native reference and
// forward to a method of that object, while the stream calls work on script lists directly. Those
// lists are first located and checked field by field, then resized and filled in place. Startup
// goes through a chain: a static object hands over one function, that function records a second,
// and the second registers the table that pairs script names with the functions here.
void AddCanvasInternalCalls(void*);

namespace
{
// Used for the object a call is made on. T is picked by the caller and must be the native class
// behind the script class. The result is a reference, so the accessors below use it without a null
// test of their own.
template<class T>
T& Self(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<T>(self).GetReference();
}

// Used for objects passed as arguments, such as a material, texture or mesh. It yields a pointer
// instead of a reference, and callers hand that pointer straight to the setter, so the setter is
// where a null has to be dealt with.
template<class T>
T* Optional(ScriptingObjectPtr object)
{
    return ScriptingObjectOfType<T>(object).GetPtr();
}

// ---- Canvas ----

int32_t Canvas_Get_Custom_PropRenderMode(ScriptingObjectPtr self) { return Self<UI::Canvas>(self).GetRenderMode(); }
// A canvas counts as a root when it has no parent canvas. This is read from the canvas itself and
// not resolved upward as the render mode is.
bool Canvas_Get_Custom_PropIsRootCanvas(ScriptingObjectPtr self)
{
    return Self<UI::Canvas>(self).GetParentCanvas() == nullptr;
}
// GetCamera gives the instance ID stored on the top canvas, so a nested canvas reports its root's
// camera. The wrapper is looked up from that ID, and no Camera pointer is handled here.
ScriptingObjectPtr Canvas_Get_Custom_PropWorldCamera(ScriptingObjectPtr self)
{
    return Scripting::GetScriptingWrapperForInstanceID(Self<UI::Canvas>(self).GetCamera());
}
// Has no self argument because the material belongs to no particular canvas; the same holds for
// the ETC1 variant below.
ScriptingObjectPtr Canvas_CUSTOM_GetDefaultCanvasMaterial()
{
    return Scripting::ScriptingWrapperFor(UI::GetDefaultUIMaterial());
}
ScriptingObjectPtr Canvas_CUSTOM_GetETC1SupportedCanvasMaterial()
{
    return Scripting::ScriptingWrapperFor(UI::GetETC1SupportedCanvasMaterial());
}
// Reads the top canvas's factor, while the setter below is called on this very canvas. On a nested
// canvas a value just written is therefore not necessarily the one read back. The reference pixels
// per unit follow the same pattern.
float Canvas_Get_Custom_PropScaleFactor(ScriptingObjectPtr self) { return Self<UI::Canvas>(self).GetScaleFactor(); }
void Canvas_Set_Custom_PropScaleFactor(ScriptingObjectPtr self, float value) { Self<UI::Canvas>(self).SetScaleFactor(value); }
float Canvas_Get_Custom_PropReferencePixelsPerUnit(ScriptingObjectPtr self)
{
    return Self<UI::Canvas>(self).GetReferencePixelsPerUnit();
}
void Canvas_Set_Custom_PropReferencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    Self<UI::Canvas>(self).SetReferencePixelsPerUnit(value);
}
bool Canvas_Get_Custom_PropPixelPerfect(ScriptingObjectPtr self) { return Self<UI::Canvas>(self).GetPixelPerfect(); }
int32_t Canvas_Get_Custom_PropRenderOrder(ScriptingObjectPtr self)
{
    UI::Canvas& canvas = Self<UI::Canvas>(self);
    UI::CanvasManager* manager = UI::GetCanvasManagerPtr();
    // Without a canvas manager there is no order to ask for, and the script gets 0.
    return manager != nullptr ? manager->GetRenderOrder(&canvas) : 0;
}
// This is the canvas's own flag. The sorting order and layer getters below go through the sorting
// root instead, so on a nested canvas they can report another canvas's values.
bool Canvas_Get_Custom_PropOverrideSorting(ScriptingObjectPtr self) { return Self<UI::Canvas>(self).GetOverrideSorting(); }
void Canvas_Set_Custom_PropOverrideSorting(ScriptingObjectPtr self, bool value)
{
    Self<UI::Canvas>(self).SetOverrideSorting(value);
}
// The stored order is 16 bits; the sorting root's is widened with its sign.
int32_t Canvas_Get_Custom_PropSortingOrder(ScriptingObjectPtr self)
{
    return int32_t(int16_t(Self<UI::Canvas>(self).GetSortingOrder()));
}
void Canvas_Set_Custom_PropSortingOrder(ScriptingObjectPtr self, int32_t value)
{
    // Keeps the low 16 bits and reads them as signed, so values outside -32768 to 32767 wrap:
    // 40000 is stored as -25536 and 65537 as 1. Going through unsigned first keeps the masking
    // well defined for negative input, and -1 stays -1.
    Self<UI::Canvas>(self).SetSortingOrder(int16_t(uint16_t(uint32_t(value) & 0xFFFFu)));
}
int32_t Canvas_Get_Custom_PropTargetDisplay(ScriptingObjectPtr self) { return Self<UI::Canvas>(self).GetTargetDisplay(); }
int32_t Canvas_Get_Custom_PropSortingLayerID(ScriptingObjectPtr self) { return Self<UI::Canvas>(self).GetSortingLayerID(); }
void Canvas_Set_Custom_PropSortingLayerID(ScriptingObjectPtr self, int32_t value)
{
    Self<UI::Canvas>(self).SetSortingLayerID(value);
}
// Reads this canvas's own flags, not the top canvas's. The integer is a combination of
// AdditionalCanvasShaderChannels bits: TexCoord1 with Normal is 1 + 8 = 9.
int32_t Canvas_Get_Custom_PropAdditionalShaderChannels(ScriptingObjectPtr self)
{
    return Self<UI::Canvas>(self).GetAdditionalShaderChannels();
}
void Canvas_Set_Custom_PropAdditionalShaderChannels(ScriptingObjectPtr self, int32_t value)
{
    Self<UI::Canvas>(self).SetAdditionalShaderChannels(value);
}
ScriptingObjectPtr Canvas_Get_Custom_PropRootCanvas(ScriptingObjectPtr self)
{
    // GetTopCanvas returns a reference, so the address given to the wrapper lookup is never null.
    return Scripting::ScriptingWrapperFor(&Self<UI::Canvas>(self).GetTopCanvas());
}

// ---- CanvasGroup ----

float CanvasGroup_Get_Custom_PropAlpha(ScriptingObjectPtr self) { return Self<UI::CanvasGroup>(self).GetAlpha(); }
// The value is forwarded as it comes; any limit on the alpha has to be applied by SetAlpha.
void CanvasGroup_Set_Custom_PropAlpha(ScriptingObjectPtr self, float value) { Self<UI::CanvasGroup>(self).SetAlpha(value); }
bool CanvasGroup_Get_Custom_PropInteractable(ScriptingObjectPtr self)
{
    return Self<UI::CanvasGroup>(self).GetInteractable();
}
bool CanvasGroup_Get_Custom_PropBlocksRaycasts(ScriptingObjectPtr self)
{
    return Self<UI::CanvasGroup>(self).GetBlocksRaycasts();
}
bool CanvasGroup_Get_Custom_PropIgnoreParentGroups(ScriptingObjectPtr self)
{
    return Self<UI::CanvasGroup>(self).GetIgnoreParentGroups();
}

// ---- CanvasRenderer ----

UI::CanvasRenderer& Renderer(ScriptingObjectPtr self) { return Self<UI::CanvasRenderer>(self); }

// Colours and rectangles cross the script boundary by address and not by value. The setters read
// through the pointer during the call, and the colour getter writes its result through it, so
// neither side keeps the pointer here.
void CanvasRenderer_CUSTOM_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    Renderer(self).SetColor(*color);
}
void CanvasRenderer_CUSTOM_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, ColorRGBAf* value)
{
    *value = Renderer(self).GetColor();
}
void CanvasRenderer_CUSTOM_INTERNAL_CALL_EnableRectClipping(ScriptingObjectPtr self, const Rectf* rect)
{
    Renderer(self).EnableRectClipping(*rect);
}
void CanvasRenderer_CUSTOM_DisableRectClipping(ScriptingObjectPtr self) { Renderer(self).DisableRectClipping(); }
void CanvasRenderer_Set_Custom_PropHasPopInstruction(ScriptingObjectPtr self, bool value)
{
    Renderer(self).SetHasPopInstruction(value);
}
int32_t CanvasRenderer_Get_Custom_PropMaterialCount(ScriptingObjectPtr self) { return Renderer(self).GetMaterialCount(); }
void CanvasRenderer_Set_Custom_PropMaterialCount(ScriptingObjectPtr self, int32_t value)
{
    Renderer(self).SetMaterialCount(value);
}
void CanvasRenderer_CUSTOM_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    Renderer(self).SetMaterial(Optional<Material>(material), index);
}
ScriptingObjectPtr CanvasRenderer_CUSTOM_GetMaterial(ScriptingObjectPtr self, int32_t index)
{
    return Scripting::ScriptingWrapperFor(Renderer(self).GetMaterial(index));
}
// Pop materials have a count and indices of their own, set apart from the ordinary materials
// above, so changing one count does not go through the other's setter.
void CanvasRenderer_Set_Custom_PropPopMaterialCount(ScriptingObjectPtr self, int32_t value)
{
    Renderer(self).SetPopMaterialCount(value);
}
void CanvasRenderer_CUSTOM_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    Renderer(self).SetPopMaterial(Optional<Material>(material), index);
}
void CanvasRenderer_CUSTOM_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    Renderer(self).SetTexture(Optional<Texture>(texture));
}
void CanvasRenderer_CUSTOM_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    Renderer(self).SetAlphaTexture(Optional<Texture>(texture));
}
void CanvasRenderer_CUSTOM_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    Renderer(self).SetMesh(Optional<Mesh>(mesh));
}
void CanvasRenderer_CUSTOM_Clear(ScriptingObjectPtr self) { Renderer(self).Clear(); }
bool CanvasRenderer_Get_Custom_PropCull(ScriptingObjectPtr self) { return Renderer(self).GetShouldCull(); }
void CanvasRenderer_Set_Custom_PropCull(ScriptingObjectPtr self, bool value) { Renderer(self).SetShouldCull(value); }
int32_t CanvasRenderer_Get_Custom_PropAbsoluteDepth(ScriptingObjectPtr self)
{
    const UI::CanvasHandle& handle = Renderer(self).GetMainHandle();
    // The event index is reported only while the main handle is attached. A detached renderer
    // gives -1, so scripts can tell it from one at index 0.
    return handle.IsAttached() ? handle.eventIndex : -1;
}
bool CanvasRenderer_Get_Custom_PropHasMoved(ScriptingObjectPtr self) { return Renderer(self).GetHasMoved(); }

// ---- Vertex streams ----

// A script list seen through its three fields: the backing array, the count
// and the version.
struct ListView
{
    // The script object itself. The accessors below add the offsets to its address, so the view
    // refers to the live list and holds no copy of its elements.
    ScriptingObjectPtr list;
    // Byte offsets from the start of the list object, looked up per list by View.
    int itemsOffset, sizeOffset, versionOffset;
    // Element class of the backing array, kept so that an array made by Resize has the same
    // element type as the one it replaces.
    ScriptingClassPtr elementClass;

    char* Base() const { return reinterpret_cast<char*>(list); }
    // Returns a reference into the list object, so assigning to it changes the script list's own
    // field. Size and Version work the same way. The methods can be const because only the view
    // stays unchanged, not the list it points at.
    ScriptingArrayPtr& Items() const { return *reinterpret_cast<ScriptingArrayPtr*>(Base() + itemsOffset); }
    int32_t& Size() const { return *reinterpret_cast<int32_t*>(Base() + sizeOffset); }
    int32_t& Version() const { return *reinterpret_cast<int32_t*>(Base() + versionOffset); }
    template<class T>
    T* Data() const
    {
        // The pointer leads into the current backing array. Once Resize puts in a new array, a
        // pointer taken earlier still refers to the old one and must be fetched again.
        return Items() != nullptr ? static_cast<T*>(scripting_array_element_ptr(Items(), 0, sizeof(T))) : nullptr;
    }

    // Element i of elements of T, or null past the backing array.
    template<class T>
    const T* At(int32_t i) const
    {
        // The bound is the backing array's length, not the list's count. The unsigned cast also
        // refuses negative indices: -1 becomes 4294967295, which is above the length.
        return Items() != nullptr && uint32_t(i) < scripting_array_length(Items()) ? Data<T>() + i : nullptr;
    }

    // Count n, in the kept array when it holds n, else in a new one of n.
    template<class T>
    T* Resize(int32_t n) const
    {
        // The null test comes first because the length can only be read from an existing array.
        // With an array of 4, a count of 3 keeps it and a count of 6 replaces it with one of
        // exactly 6. Old elements are not copied over, so the caller must write all n.
        if (Items() == nullptr || scripting_array_length(Items()) < uint32_t(n))
            Items() = scripting_array_new(elementClass, sizeof(T), uint32_t(n));
        // Set after the array is in place, so the count does not exceed the storage at any point.
        Size() = n;
        // The version changes even when the count stays the same, because the contents are about
        // to be overwritten. In .NET lists this number is how a running enumeration notices a
        // change.
        ++Version();
        return Data<T>();
    }
};

// Lists are checked before anything is written, so a refused call leaves
// every list as it was.
ListView View(ScriptingObjectPtr list, const char* name)
{
    // The lines below use the list at once, so they rely on the raise leaving this function.
    if (list == nullptr)
        Scripting::RaiseArgumentException("The list '%s' is null", name);
    ScriptingClassPtr klass = scripting_object_get_class(list);
    // The fields are looked up by name, so what makes an argument a list is having all three of
    // them, not its exact class.
    ScriptingFieldPtr items = scripting_class_get_field_from_name(klass, "_items");
    ScriptingFieldPtr size = scripting_class_get_field_from_name(klass, "_size");
    ScriptingFieldPtr version = scripting_class_get_field_from_name(klass, "_version");
    if (items == nullptr || size == nullptr || version == nullptr)
        Scripting::RaiseArgumentException("The argument '%s' is not a list", name);
    // The initialisers follow the member order of ListView: list, items offset, size offset,
    // version offset, element class. The three offsets are all ints, so swapping two of them would
    // still compile.
    return {list, scripting_field_get_offset(items), scripting_field_get_offset(size), scripting_field_get_offset(version),
            scripting_type_get_class_or_element_class(scripting_field_get_type(items))};
}

constexpr int kChannelCount = 8;
// The order here is the order in which both stream calls pass their lists and in which Channels
// declares its members. A change in one place must be made in all, or an exception would name the
// wrong list and data would land in the wrong channel.
constexpr const char* kChannelNames[kChannelCount] = {"positions", "colors", "uv0S", "uv1S",
                                                      "uv2S", "uv3S", "normals", "tangents"};

// Gives names to the eight positional views, so the stream code can refer to a channel without its
// index.
struct Channels
{
    ListView positions, colors, uv0, uv1, uv2, uv3, normals, tangents;
};

Channels ViewChannels(ScriptingObjectPtr const (&lists)[kChannelCount])
{
    ListView views[kChannelCount];
    // All eight lists are examined before any is returned, in channel order, so with several bad
    // lists the first one is the one reported.
    for (int i = 0; i < kChannelCount; ++i)
        views[i] = View(lists[i], kChannelNames[i]);
    return {views[0], views[1], views[2], views[3], views[4], views[5], views[6], views[7]};
}

// Writes one member of every vertex into a list. T fixes the element size used for the array and
// must match the list's element type; field picks the member. With n at 0 the list is just
// emptied.
template<class T, class F>
void FillChannel(const ListView& list, const UI::UIVertex* vertices, int32_t n, F field)
{
    T* out = list.Resize<T>(n);
    for (int32_t i = 0; i < n; ++i)
        out[i] = field(vertices[i]);
}

void CanvasRenderer_CUSTOM_SplitUIVertexStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions,
                                                        ScriptingObjectPtr colors, ScriptingObjectPtr uv0S,
                                                        ScriptingObjectPtr uv1S, ScriptingObjectPtr uv2S,
                                                        ScriptingObjectPtr uv3S, ScriptingObjectPtr normals,
                                                        ScriptingObjectPtr tangents)
{
    const ListView vertices = View(verts, "verts");
    const Channels c = ViewChannels({positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents});
    const int32_t n = vertices.Size();
    const UI::UIVertex* v = vertices.Data<UI::UIVertex>();
    // Testing the last element is enough, since every lower index then lies inside the array too.
    // An empty list skips the test because it may have no backing array, and then v is null but
    // never read.
    if (n > 0 && vertices.At<UI::UIVertex>(n - 1) == nullptr)
        Scripting::RaiseArgumentException("The list 'verts' holds fewer vertices than its count");
    FillChannel<Vector3f>(c.positions, v, n, [](const UI::UIVertex& x) { return x.position; });
    FillChannel<ColorRGBA32>(c.colors, v, n, [](const UI::UIVertex& x) { return x.color; });
    FillChannel<Vector2f>(c.uv0, v, n, [](const UI::UIVertex& x) { return x.uv0; });
    FillChannel<Vector2f>(c.uv1, v, n, [](const UI::UIVertex& x) { return x.uv1; });
    FillChannel<Vector2f>(c.uv2, v, n, [](const UI::UIVertex& x) { return x.uv2; });
    FillChannel<Vector2f>(c.uv3, v, n, [](const UI::UIVertex& x) { return x.uv3; });
    FillChannel<Vector3f>(c.normals, v, n, [](const UI::UIVertex& x) { return x.normal; });
    FillChannel<Vector4f>(c.tangents, v, n, [](const UI::UIVertex& x) { return x.tangent; });
}

// Writes the identity sequence, so three vertices give 0, 1, 2. Only the count of verts is used
// and its elements are not read. This fits streams split one entry per vertex, where no vertex is
// shared.
void CanvasRenderer_CUSTOM_SplitIndicesStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr indices)
{
    const ListView vertices = View(verts, "verts");
    const ListView out = View(indices, "indices");
    const int32_t n = vertices.Size();
    int32_t* data = out.Resize<int32_t>(n);
    for (int32_t i = 0; i < n; ++i)
        data[i] = i;
}

void CanvasRenderer_CUSTOM_CreateUIVertexStreamInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions,
                                                        ScriptingObjectPtr colors, ScriptingObjectPtr uv0S,
                                                        ScriptingObjectPtr uv1S, ScriptingObjectPtr uv2S,
                                                        ScriptingObjectPtr uv3S, ScriptingObjectPtr normals,
                                                        ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    const ListView vertices = View(verts, "verts");
    ScriptingObjectPtr const lists[kChannelCount] = {positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents};
    const Channels c = ViewChannels(lists);
    const ListView indexList = View(indices, "indices");
    const int32_t m = indexList.Size();
    // As in the split, the last index stands for all of them. With no indices, the pointer taken
    // below may be null, and the loops do not run.
    if (m > 0 && indexList.At<int32_t>(m - 1) == nullptr)
        Scripting::RaiseArgumentException("The list 'indices' holds fewer indices than its count");
    const int32_t* index = indexList.Data<int32_t>();
    // Every index must name an element of every channel list.
    const ListView* channels[kChannelCount] = {&c.positions, &c.colors, &c.uv0, &c.uv1,
                                               &c.uv2, &c.uv3, &c.normals, &c.tangents};
    // The whole check runs before the first write. If the first index is 5 and the colours hold 4
    // entries, the call is refused with index 5 at position 0 and the list name colors. Every
    // channel must therefore reach the highest index used, including uv2S and uv3S.
    for (int32_t j = 0; j < m; ++j)
        for (int i = 0; i < kChannelCount; ++i)
        {
            const ListView& list = *channels[i];
            // A list without a backing array counts as holding nothing, so any index into it is
            // refused.
            const uint32_t stored = list.Items() != nullptr ? scripting_array_length(list.Items()) : 0;
            // The negative test comes first, so the unsigned cast at the end sees only values from
            // 0 up. Both the count and the array length are compared, because the reads below go
            // to the array directly.
            if (index[j] < 0 || index[j] >= list.Size() || uint32_t(index[j]) >= stored)
                Scripting::RaiseArgumentException("Index %d at %d is not below the count %d of the list '%s'", index[j],
                                                  j, list.Size(), kChannelNames[i]);
        }
    // The new vertices are built first: the vertex list may share nothing
    // with the channel lists, but its array is replaced only after reading.
    dynamic_array<UI::UIVertex> built(kMemTempAlloc);
    built.resize_initialized(size_t(m));
    for (int32_t j = 0; j < m; ++j)
    {
        // Shared vertices are expanded here: the result has one vertex per index. A quad of 4
        // entries with indices 0, 1, 2, 2, 3, 0 gives 6 vertices, of which the third and fourth
        // are both copies of entry 2.
        const int32_t k = index[j];
        UI::UIVertex& v = built[j];
        v.position = c.positions.Data<Vector3f>()[k];
        v.normal = c.normals.Data<Vector3f>()[k];
        v.color = c.colors.Data<ColorRGBA32>()[k];
        v.uv0 = c.uv0.Data<Vector2f>()[k];
        v.uv1 = c.uv1.Data<Vector2f>()[k];
        v.uv2 = c.uv2.Data<Vector2f>()[k];
        v.uv3 = c.uv3.Data<Vector2f>()[k];
        v.tangent = c.tangents.Data<Vector4f>()[k];
    }
    // Runs even when m is 0, which empties the vertex list. The copy after it is skipped then,
    // since memcpy must not be given a null pointer even for zero bytes. The block copy requires
    // the script vertex to have the same layout as UIVertex.
    UI::UIVertex* out = vertices.Resize<UI::UIVertex>(m);
    if (m > 0)
        std::memcpy(out, built.data(), sizeof(UI::UIVertex) * size_t(m));
}

// A function above can be called from script only through its entry here. The names are plain
// strings that the compiler cannot compare with the script declarations, so a rename on either
// side has to be repeated on the other.
const InternalCallEntry kCanvasCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::get_renderMode", Canvas_Get_Custom_PropRenderMode),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::get_isRootCanvas", Canvas_Get_Custom_PropIsRootCanvas),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::get_worldCamera", Canvas_Get_Custom_PropWorldCamera),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::get_scaleFactor", Canvas_Get_Custom_PropScaleFactor),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::set_scaleFactor", Canvas_Set_Custom_PropScaleFactor),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::get_referencePixelsPerUnit", Canvas_Get_Custom_PropReferencePixelsPerUnit),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::set_referencePixelsPerUnit", Canvas_Set_Custom_PropReferencePixelsPerUnit),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::get_pixelPerfect", Canvas_Get_Custom_PropPixelPerfect),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::get_renderOrder", Canvas_Get_Custom_PropRenderOrder),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::get_overrideSorting", Canvas_Get_Custom_PropOverrideSorting),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::set_overrideSorting", Canvas_Set_Custom_PropOverrideSorting),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::get_sortingOrder", Canvas_Get_Custom_PropSortingOrder),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::set_sortingOrder", Canvas_Set_Custom_PropSortingOrder),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::get_targetDisplay", Canvas_Get_Custom_PropTargetDisplay),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::get_sortingLayerID", Canvas_Get_Custom_PropSortingLayerID),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::set_sortingLayerID", Canvas_Set_Custom_PropSortingLayerID),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::get_additionalShaderChannels", Canvas_Get_Custom_PropAdditionalShaderChannels),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::set_additionalShaderChannels", Canvas_Set_Custom_PropAdditionalShaderChannels),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::get_rootCanvas", Canvas_Get_Custom_PropRootCanvas),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::GetDefaultCanvasMaterial", Canvas_CUSTOM_GetDefaultCanvasMaterial),
    VORLA_ICALL_ENTRY("VorlaEngine.Canvas::GetETC1SupportedCanvasMaterial",
                      Canvas_CUSTOM_GetETC1SupportedCanvasMaterial),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasGroup::get_alpha", CanvasGroup_Get_Custom_PropAlpha),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasGroup::set_alpha", CanvasGroup_Set_Custom_PropAlpha),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasGroup::get_interactable", CanvasGroup_Get_Custom_PropInteractable),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasGroup::get_blocksRaycasts", CanvasGroup_Get_Custom_PropBlocksRaycasts),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasGroup::get_ignoreParentGroups", CanvasGroup_Get_Custom_PropIgnoreParentGroups),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::INTERNAL_CALL_SetColor", CanvasRenderer_CUSTOM_INTERNAL_CALL_SetColor),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::INTERNAL_CALL_GetColor", CanvasRenderer_CUSTOM_INTERNAL_CALL_GetColor),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping",
                      CanvasRenderer_CUSTOM_INTERNAL_CALL_EnableRectClipping),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::DisableRectClipping", CanvasRenderer_CUSTOM_DisableRectClipping),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::set_hasPopInstruction", CanvasRenderer_Set_Custom_PropHasPopInstruction),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::get_materialCount", CanvasRenderer_Get_Custom_PropMaterialCount),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::set_materialCount", CanvasRenderer_Set_Custom_PropMaterialCount),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::SetMaterial", CanvasRenderer_CUSTOM_SetMaterial),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::GetMaterial", CanvasRenderer_CUSTOM_GetMaterial),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::set_popMaterialCount", CanvasRenderer_Set_Custom_PropPopMaterialCount),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::SetPopMaterial", CanvasRenderer_CUSTOM_SetPopMaterial),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::SetTexture", CanvasRenderer_CUSTOM_SetTexture),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::SetAlphaTexture", CanvasRenderer_CUSTOM_SetAlphaTexture),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::SetMesh", CanvasRenderer_CUSTOM_SetMesh),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::Clear", CanvasRenderer_CUSTOM_Clear),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::get_cull", CanvasRenderer_Get_Custom_PropCull),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::set_cull", CanvasRenderer_Set_Custom_PropCull),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::get_absoluteDepth", CanvasRenderer_Get_Custom_PropAbsoluteDepth),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::get_hasMoved", CanvasRenderer_Get_Custom_PropHasMoved),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::SplitUIVertexStreamsInternal",
                      CanvasRenderer_CUSTOM_SplitUIVertexStreamsInternal),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::SplitIndicesStreamsInternal",
                      CanvasRenderer_CUSTOM_SplitIndicesStreamsInternal),
    VORLA_ICALL_ENTRY("VorlaEngine.CanvasRenderer::CreateUIVertexStreamInternal",
                      CanvasRenderer_CUSTOM_CreateUIVertexStreamInternal),
};

// Not called directly in this code; its address is recorded below and it runs when the recorded
// registrations are carried out.
void RegisterCanvasBindings()
{
    RegisterInternalCallTable(kCanvasCalls);
}

// Constructed during static initialisation, which is what starts the chain. It needs the
// function's address here, ahead of the definition, hence the declaration at the top.
RegisterRuntimeInitializeAndCleanup s_Registration(&AddCanvasInternalCalls, nullptr, 0);
} // namespace

// Enters the calls into the list of all internal calls before the runtime
// starts; kept linked by the library's link options.
void AddCanvasInternalCalls(void*)
{
    // Only records the function. The table itself is registered later, when RegisterCanvasBindings
    // is run.
    AddInternalCallRegistration(&RegisterCanvasBindings);
}
