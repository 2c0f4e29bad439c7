/*
 * Exposes the script-side classes for canvases, canvas groups and canvas renderers to the managed
 * runtime, with two enums, a raycast filter interface and one static event. Most functions are
 * thin: a managed call arrives through a thunk in one of the method tables, and the function
 * forwards it to the native engine by an internal call named by its managed signature. The wrapper
 * structs add no fields of their own, so the state these functions read and write sits behind
 * those calls. The one piece of state kept here is the list of canvas handlers in the static data
 * of Canvas, changed by the event accessors and run by SendWillRenderCanvases. The tables at the
 * end describe all of this to the runtime, and RegisterUIModuleScriptClasses must hand them over
 * before the event code first looks its classes up.
 */
#include "Scripts/Engine/UIModuleScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/StaticEventScripts.h"

#include <atomic>
#include <cstddef>

namespace VorlaEngineScripts
{
namespace
{
// Serves both the registration and the class lookups below, so the two agree on the image name.
constexpr const char* kUIModule = "VorlaEngine.UIModule.dll";

// Mirrors the static storage of the managed Canvas class. kCanvasFields takes its field offset
// from this struct and the Canvas row in kUIModuleClasses takes its size, so a new static needs a
// member here and a matching field row.
struct CanvasStatics
{
    // Head of the subscriber list as one combined delegate; null means there is nothing to call.
    DravikObject* willRenderCanvases;
};

// Views the runtime's static block for Canvas as a CanvasStatics. It returns a reference, so
// callers work on the runtime's own storage and not on a copy.
CanvasStatics& CanvasStaticData()
{
    // Looked up on the first call and kept for the life of the process. The classes must be
    // registered before that call, because the result of the first lookup is never refreshed.
    static DravikClass* const klass = dravik_class_from_name(dravik_image_loaded(kUIModule), "VorlaEngine", "Canvas");
    return *static_cast<CanvasStatics*>(dravik_class_get_static_data(klass));
}

// Gives the delegate type of the event, which the accessors pass on together with the handler.
DravikClass* WillRenderCanvasesClass()
{
    // A nested type is looked up as outer/inner, while its row in kUIModuleClasses holds the bare
    // name and names Canvas as the declaring type. Renaming either class means changing both
    // places and kHandlerType.
    static DravikClass* const klass =
        dravik_class_from_name(dravik_image_loaded(kUIModule), "VorlaEngine", "Canvas/WillRenderCanvases");
    return klass;
}

// Turns any wrapper pointer into the object pointer that internal calls take. The address passes
// through void* unadjusted, so a wrapper must begin exactly where its managed object begins.
// Because void* accepts any pointer, the compiler will not catch a wrong argument.
DravikObject* Object(void* self)
{
    return static_cast<DravikObject*>(self);
}

// One body for both event accessors. The direction is a template argument because each table row
// needs its own function address with a single handler parameter, which leaves no room for a
// run-time flag.
template<bool kAdd>
void ChangeWillRenderCanvases(DravikObject* handler)
{
    ChangeStaticEvent(CanvasStaticData().willRenderCanvases, handler, kAdd, WillRenderCanvasesClass());
}

// Subscribers run in subscription order; an exception leaves the method.
void SendWillRenderCanvases()
{
    // The field is loaded atomically, and only once, since handlers may be added or removed on
    // another thread. The null test and the invocation therefore use the same delegate, and a
    // change made after the load takes effect at the next send. With no subscribers nothing is
    // invoked.
    if (DravikObject* handlers = std::atomic_ref<DravikObject*>(CanvasStaticData().willRenderCanvases).load())
        dravik_delegate_invoke(handlers, nullptr, nullptr);
}

// Runs the script-side rebuild only; the native batch update waits for the frame.
void ForceUpdateCanvases()
{
    // Takes the same path as the row marked for native code, so handlers run synchronously before
    // this returns. They are not unsubscribed by it and will run again at the next send.
    SendWillRenderCanvases();
}

// ---- Canvas ----

struct CanvasScript
{
    // Being the only member, it keeps sizeof(CanvasScript), the instance size given in the class
    // table, equal to that of the base.
    BehaviourScript base;
};

// There are no script fields to set up, but the .ctor row still needs a function to point at.
void CanvasConstruct(CanvasScript*) {}

// The managed return type is the RenderMode enum, carried here as its underlying int32_t; a result
// of 1, for example, is ScreenSpaceCamera in kRenderModeFields. The C++ type given to the macro
// has to match the managed signature in size and kind, here and in the other wrappers.
int32_t CanvasRenderMode(CanvasScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Canvas::get_renderMode()", Object(self));
}
bool CanvasIsRootCanvas(CanvasScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Canvas::get_isRootCanvas()", Object(self));
}
// The wrapper returns an untyped object. That it is a Camera is stated only by the return type in
// the get_worldCamera row.
DravikObject* CanvasWorldCamera(CanvasScript* self)
{
    return VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.Canvas::get_worldCamera()", Object(self));
}
float CanvasScaleFactor(CanvasScript* self)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Canvas::get_scaleFactor()", Object(self));
}
// The value goes on exactly as the script gave it, with no clamping on this side. The same holds
// for the other setters of Canvas.
void CanvasSetScaleFactor(CanvasScript* self, float value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Canvas::set_scaleFactor(System.Single)", Object(self), value);
}
float CanvasReferencePixelsPerUnit(CanvasScript* self)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Canvas::get_referencePixelsPerUnit()", Object(self));
}
void CanvasSetReferencePixelsPerUnit(CanvasScript* self, float value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Canvas::set_referencePixelsPerUnit(System.Single)", Object(self), value);
}
bool CanvasPixelPerfect(CanvasScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Canvas::get_pixelPerfect()", Object(self));
}
// Exposed to scripts as a getter only; the order they can write is sortingOrder.
int32_t CanvasRenderOrder(CanvasScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Canvas::get_renderOrder()", Object(self));
}
bool CanvasOverrideSorting(CanvasScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Canvas::get_overrideSorting()", Object(self));
}
void CanvasSetOverrideSorting(CanvasScript* self, bool value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Canvas::set_overrideSorting(System.Boolean)", Object(self), value);
}
int32_t CanvasSortingOrder(CanvasScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Canvas::get_sortingOrder()", Object(self));
}
void CanvasSetSortingOrder(CanvasScript* self, int32_t value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Canvas::set_sortingOrder(System.Int32)", Object(self), value);
}
int32_t CanvasTargetDisplay(CanvasScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Canvas::get_targetDisplay()", Object(self));
}
int32_t CanvasSortingLayerID(CanvasScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Canvas::get_sortingLayerID()", Object(self));
}
void CanvasSetSortingLayerID(CanvasScript* self, int32_t value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Canvas::set_sortingLayerID(System.Int32)", Object(self), value);
}
// A set of bit flags returned as a plain integer: 9 means TexCoord1 (1) together with Normal (8).
int32_t CanvasAdditionalShaderChannels(CanvasScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Canvas::get_additionalShaderChannels()", Object(self));
}
// Replaces the whole set, so a caller who wants to add a channel must read the current value and
// combine. With 1 already set, adding Tangent means passing 1 | 16 = 17.
void CanvasSetAdditionalShaderChannels(CanvasScript* self, int32_t value)
{
    // The signature spells the parameter as the enum type even though an int32_t is passed.
    // Writing System.Int32 here would name a different method.
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Canvas::set_additionalShaderChannels(VorlaEngine.AdditionalCanvasShaderChannels)",
                        Object(self), value);
}
DravikObject* CanvasRootCanvas(CanvasScript* self)
{
    return VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.Canvas::get_rootCanvas()", Object(self));
}
// A static method, so no self is passed and its row uses DravikThunkFor instead of the instance
// thunk.
DravikObject* CanvasGetDefaultCanvasMaterial()
{
    return VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.Canvas::GetDefaultCanvasMaterial()");
}
DravikObject* CanvasGetETC1SupportedCanvasMaterial()
{
    return VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.Canvas::GetETC1SupportedCanvasMaterial()");
}

// ---- CanvasGroup ----

struct CanvasGroupScript
{
    // Adds no script fields, so the size registered for CanvasGroup is that of a Behaviour.
    BehaviourScript base;
};

void CanvasGroupConstruct(CanvasGroupScript*) {}

// Alpha is the only property of the group that this table lets scripts write; the three flags
// below are getters only.
float CanvasGroupAlpha(CanvasGroupScript* self)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.CanvasGroup::get_alpha()", Object(self));
}
void CanvasGroupSetAlpha(CanvasGroupScript* self, float value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasGroup::set_alpha(System.Single)", Object(self), value);
}
bool CanvasGroupInteractable(CanvasGroupScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.CanvasGroup::get_interactable()", Object(self));
}
bool CanvasGroupBlocksRaycasts(CanvasGroupScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.CanvasGroup::get_blocksRaycasts()", Object(self));
}
bool CanvasGroupIgnoreParentGroups(CanvasGroupScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.CanvasGroup::get_ignoreParentGroups()", Object(self));
}
// Both arguments are ignored: a group answers for its whole rectangle.
bool CanvasGroupIsRaycastLocationValid(CanvasGroupScript* self, Vector2Script, DravikObject*)
{
    // With blocksRaycasts set, the answer is true for (10, 20) and for (-500, 0) alike, whatever
    // the camera. The flag is read afresh on each query, so a change shows at once.
    return CanvasGroupBlocksRaycasts(self);
}

// ---- CanvasRenderer ----

struct CanvasRendererScript
{
    // A renderer derives from Component and not Behaviour; the parent named in its class row must
    // stay in step with this type.
    ComponentScript base;
};

void CanvasRendererConstruct(CanvasRendererScript*) {}

// The color is passed by address because the INTERNAL_CALL form takes Color&. That form also lists
// the renderer as an explicit first parameter, unlike the instance signatures used elsewhere. The
// pointer refers to this function's own copy and is valid only until it returns.
void CanvasRendererSetColor(CanvasRendererScript* self, ColorScript color)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::INTERNAL_CALL_SetColor(VorlaEngine.CanvasRenderer,VorlaEngine.Color&)",
                        Object(self), &color);
}
ColorScript CanvasRendererGetColor(CanvasRendererScript* self)
{
    // The struct comes back through an out pointer and not as a return value. It starts zeroed, so
    // no uninitialized floats can reach the script.
    ColorScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::INTERNAL_CALL_GetColor(VorlaEngine.CanvasRenderer,VorlaEngine.Color&)",
                        Object(self), &value);
    return value;
}
// The rectangle travels by address like the color in CanvasRendererSetColor, and the pointer is
// likewise good only for the length of the call.
void CanvasRendererEnableRectClipping(CanvasRendererScript* self, RectScript rect)
{
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping(VorlaEngine.CanvasRenderer,"
                        "VorlaEngine.Rect&)",
                        Object(self), &rect);
}
void CanvasRendererDisableRectClipping(CanvasRendererScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::DisableRectClipping()", Object(self));
}
void CanvasRendererSetHasPopInstruction(CanvasRendererScript* self, bool value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)", Object(self), value);
}
int32_t CanvasRendererMaterialCount(CanvasRendererScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.CanvasRenderer::get_materialCount()", Object(self));
}
// Sets how many material slots there are; CanvasRendererSetMaterial then fills one slot by index.
void CanvasRendererSetMaterialCount(CanvasRendererScript* self, int32_t value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::set_materialCount(System.Int32)", Object(self), value);
}
// The index is zero-based and is passed on without a range check here.
void CanvasRendererSetMaterial(CanvasRendererScript* self, DravikObject* material, int32_t index)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SetMaterial(VorlaEngine.Material,System.Int32)", Object(self),
                        material, index);
}
DravikObject* CanvasRendererGetMaterialAt(CanvasRendererScript* self, int32_t index)
{
    return VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.CanvasRenderer::GetMaterial(System.Int32)", Object(self), index);
}
// The overload without an index is shorthand for slot 0, the slot that
// CanvasRendererSetMaterialAndTexture fills.
DravikObject* CanvasRendererGetMaterial(CanvasRendererScript* self)
{
    return CanvasRendererGetMaterialAt(self, 0);
}
// Pop materials have a count and slots separate from the ordinary materials, so changing one count
// here does not touch the other.
void CanvasRendererSetPopMaterialCount(CanvasRendererScript* self, int32_t value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::set_popMaterialCount(System.Int32)", Object(self), value);
}
void CanvasRendererSetPopMaterial(CanvasRendererScript* self, DravikObject* material, int32_t index)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SetPopMaterial(VorlaEngine.Material,System.Int32)", Object(self),
                        material, index);
}
void CanvasRendererSetTexture(CanvasRendererScript* self, DravikObject* texture)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SetTexture(VorlaEngine.Texture)", Object(self), texture);
}
void CanvasRendererSetAlphaTexture(CanvasRendererScript* self, DravikObject* texture)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SetAlphaTexture(VorlaEngine.Texture)", Object(self), texture);
}
// One material at least, the first being this one, over this texture.
void CanvasRendererSetMaterialAndTexture(CanvasRendererScript* self, DravikObject* material, DravikObject* texture)
{
    const int32_t count = CanvasRendererMaterialCount(self);
    // Raises the count to one but never lowers it: 0 becomes 1, while 3 stays 3 and slots 1 and 2
    // keep their materials. This comes before the assignment so that slot 0 exists when it is
    // filled.
    CanvasRendererSetMaterialCount(self, count > 1 ? count : 1);
    CanvasRendererSetMaterial(self, material, 0);
    CanvasRendererSetTexture(self, texture);
}
void CanvasRendererSetMesh(CanvasRendererScript* self, DravikObject* mesh)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SetMesh(VorlaEngine.Mesh)", Object(self), mesh);
}
void CanvasRendererClear(CanvasRendererScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::Clear()", Object(self));
}
bool CanvasRendererCull(CanvasRendererScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.CanvasRenderer::get_cull()", Object(self));
}
void CanvasRendererSetCull(CanvasRendererScript* self, bool value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::set_cull(System.Boolean)", Object(self), value);
}
int32_t CanvasRendererAbsoluteDepth(CanvasRendererScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.CanvasRenderer::get_absoluteDepth()", Object(self));
}
bool CanvasRendererHasMoved(CanvasRendererScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.CanvasRenderer::get_hasMoved()", Object(self));
}

// Parameter list for the nine vertex streams, joined to the surrounding signature by literal
// concatenation. The number of entries must equal the number of list arguments passed; the create
// call below appends one more for the indices.
#define VORLA_NINE_OBJECTS                                                                                         \
    "System.Object,System.Object,System.Object,System.Object,System.Object,System.Object,System.Object,System.Object," \
    "System.Object"

// Shared by the split and add entry points. The lists cross as plain System.Object, so their
// element types are enforced only by the public signatures in the method table, and nothing here
// would notice two swapped arguments. Keep the order: verts, positions, colors, uv0 to uv3,
// normals, tangents.
void SplitUIVertexStreamsInternal(DravikObject* verts, DravikObject* positions, DravikObject* colors, DravikObject* uv0S,
                                  DravikObject* uv1S, DravikObject* uv2S, DravikObject* uv3S, DravikObject* normals,
                                  DravikObject* tangents)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SplitUIVertexStreamsInternal(" VORLA_NINE_OBJECTS ")", verts,
                        positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
}

// Works in two internal calls, one for the nine vertex streams and one that fills the index list
// from the same verts. Code that changes this must keep verts unaltered between them, so that both
// describe the same vertices.
void CanvasRendererSplitUIVertexStreams(DravikObject* verts, DravikObject* positions, DravikObject* colors,
                                        DravikObject* uv0S, DravikObject* uv1S, DravikObject* uv2S, DravikObject* uv3S,
                                        DravikObject* normals, DravikObject* tangents, DravikObject* indices)
{
    SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SplitIndicesStreamsInternal(System.Object,System.Object)",
                        verts, indices);
}

// Makes the same internal call as the split above and stops there: the managed signature has no
// index list, so no indices are produced.
void CanvasRendererAddUIVertexStream(DravikObject* verts, DravikObject* positions, DravikObject* colors,
                                     DravikObject* uv0S, DravikObject* uv1S, DravikObject* uv2S, DravikObject* uv3S,
                                     DravikObject* normals, DravikObject* tangents)
{
    SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
}

// The reverse direction needs one internal call for all ten lists, indices included. The argument
// order stays that of the split, with verts first and indices last.
void CanvasRendererCreateUIVertexStream(DravikObject* verts, DravikObject* positions, DravikObject* colors,
                                        DravikObject* uv0S, DravikObject* uv1S, DravikObject* uv2S, DravikObject* uv3S,
                                        DravikObject* normals, DravikObject* tangents, DravikObject* indices)
{
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.CanvasRenderer::CreateUIVertexStreamInternal(" VORLA_NINE_OBJECTS ",System.Object)",
                        verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents, indices);
}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
// SpecialName is the .NET metadata mark for accessors such as add_ and remove_ methods.
constexpr uint32_t kEventAccessor = kPublicStatic | kDravikMethodSpecialName;
// The same bits as kAccessor under another name, so that the tables show which rows are
// constructors.
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kSealed = kDravikClassPublic | kDravikClassSealed;
// Type of the event field and parameter type of both accessors. The slash form must resolve to the
// nested delegate declared in kUIModuleClasses.
constexpr const char* kHandlerType = "VorlaEngine.Canvas/WillRenderCanvases";

// Spells a closed generic list in the runtime's type syntax; the `1 is the .NET arity suffix for
// one type parameter.
#define VORLA_LIST(T) "System.Collections.Generic.List`1<" T ">"
// Element types of the nine streams, in the order of the C++ parameters: vertices, positions,
// colors, four UV sets, normals and tangents. Since the thunks receive the lists as bare objects,
// this order is what ties each list to its parameter. The two signatures with indices append a
// list of Int32.
#define VORLA_STREAM_LISTS                                                                                          \
    VORLA_LIST("VorlaEngine.UIVertex") "," VORLA_LIST("VorlaEngine.Vector3") "," VORLA_LIST("VorlaEngine.Color32") "," \
    VORLA_LIST("VorlaEngine.Vector2") "," VORLA_LIST("VorlaEngine.Vector2") "," VORLA_LIST("VorlaEngine.Vector2") "," \
    VORLA_LIST("VorlaEngine.Vector2") "," VORLA_LIST("VorlaEngine.Vector3") "," VORLA_LIST("VorlaEngine.Vector4")

// Attached to SendWillRenderCanvases alone, the entry point that native code calls.
const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

// Adds the namespace, so a row names only the short type: "RenderMode" becomes
// "VorlaEngine.RenderMode".
#define ENUM_MEMBER(type, name, value) VORLA_ENUM_MEMBER("VorlaEngine." type, name, value)
// These numbers cross the native boundary as raw integers, and compiled scripts hold enum
// constants by value, so existing members must not be renumbered.
const DravikFieldDefinition kRenderModeFields[] = {
    ENUM_MEMBER("RenderMode", "ScreenSpaceOverlay", 0),
    ENUM_MEMBER("RenderMode", "ScreenSpaceCamera", 1),
    ENUM_MEMBER("RenderMode", "WorldSpace", 2),
};
// Each channel is a single bit so that values can be combined: TexCoord2 and Tangent give 2 + 16 =
// 18, and all five together give 31. A new channel needs the next free power of two.
const DravikFieldDefinition kAdditionalCanvasShaderChannelsFields[] = {
    ENUM_MEMBER("AdditionalCanvasShaderChannels", "None", 0),
    ENUM_MEMBER("AdditionalCanvasShaderChannels", "TexCoord1", 1),
    ENUM_MEMBER("AdditionalCanvasShaderChannels", "TexCoord2", 2),
    ENUM_MEMBER("AdditionalCanvasShaderChannels", "TexCoord3", 4),
    ENUM_MEMBER("AdditionalCanvasShaderChannels", "Normal", 8),
    ENUM_MEMBER("AdditionalCanvasShaderChannels", "Tangent", 16),
};

// The backing field is private, so scripts reach it through the public add and remove methods. Its
// offset counts from the start of the static block, not from an instance.
const DravikFieldDefinition kCanvasFields[] = {
    {"willRenderCanvases", kHandlerType, offsetof(CanvasStatics, willRenderCanvases),
     kDravikFieldPrivate | kDravikFieldStatic},
};
// Each row ties a managed name and signature to a C++ function. Instance methods must use
// DravikInstanceThunkFor and static ones DravikThunkFor, in agreement with the flags, since only
// the instance functions take self first. The return and parameter strings must match the C++
// types behind the thunk.
const DravikMethodDefinition kCanvasMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&CanvasConstruct>},
    {"add_willRenderCanvases", "System.Void", kHandlerType, kEventAccessor, DravikThunkFor<&ChangeWillRenderCanvases<true>>},
    {"remove_willRenderCanvases", "System.Void", kHandlerType, kEventAccessor,
     DravikThunkFor<&ChangeWillRenderCanvases<false>>},
    {"get_renderMode", "VorlaEngine.RenderMode", "", kAccessor, DravikInstanceThunkFor<&CanvasRenderMode>},
    {"get_isRootCanvas", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&CanvasIsRootCanvas>},
    {"get_worldCamera", "VorlaEngine.Camera", "", kAccessor, DravikInstanceThunkFor<&CanvasWorldCamera>},
    {"get_scaleFactor", "System.Single", "", kAccessor, DravikInstanceThunkFor<&CanvasScaleFactor>},
    {"set_scaleFactor", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&CanvasSetScaleFactor>},
    {"get_referencePixelsPerUnit", "System.Single", "", kAccessor, DravikInstanceThunkFor<&CanvasReferencePixelsPerUnit>},
    {"set_referencePixelsPerUnit", "System.Void", "System.Single", kAccessor,
     DravikInstanceThunkFor<&CanvasSetReferencePixelsPerUnit>},
    {"get_pixelPerfect", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&CanvasPixelPerfect>},
    {"get_renderOrder", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&CanvasRenderOrder>},
    {"get_overrideSorting", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&CanvasOverrideSorting>},
    {"set_overrideSorting", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&CanvasSetOverrideSorting>},
    {"get_sortingOrder", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&CanvasSortingOrder>},
    {"set_sortingOrder", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&CanvasSetSortingOrder>},
    {"get_targetDisplay", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&CanvasTargetDisplay>},
    {"get_sortingLayerID", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&CanvasSortingLayerID>},
    {"set_sortingLayerID", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&CanvasSetSortingLayerID>},
    {"get_additionalShaderChannels", "VorlaEngine.AdditionalCanvasShaderChannels", "", kAccessor,
     DravikInstanceThunkFor<&CanvasAdditionalShaderChannels>},
    {"set_additionalShaderChannels", "System.Void", "VorlaEngine.AdditionalCanvasShaderChannels", kAccessor,
     DravikInstanceThunkFor<&CanvasSetAdditionalShaderChannels>},
    {"get_rootCanvas", "VorlaEngine.Canvas", "", kAccessor, DravikInstanceThunkFor<&CanvasRootCanvas>},
    {"GetDefaultCanvasMaterial", "VorlaEngine.Material", "", kPublicStatic, DravikThunkFor<&CanvasGetDefaultCanvasMaterial>},
    {"GetETC1SupportedCanvasMaterial", "VorlaEngine.Material", "", kPublicStatic,
     DravikThunkFor<&CanvasGetETC1SupportedCanvasMaterial>},
    {"SendWillRenderCanvases", "System.Void", "", kPublicStatic, DravikThunkFor<&SendWillRenderCanvases>,
     kRequiredByNativeCode},
    {"ForceUpdateCanvases", "System.Void", "", kPublicStatic, DravikThunkFor<&ForceUpdateCanvases>},
};

// IsRaycastLocationValid has the same name and parameters as the ICanvasRaycastFilter method, but
// is declared as a plain public method.
const DravikMethodDefinition kCanvasGroupMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&CanvasGroupConstruct>},
    {"get_alpha", "System.Single", "", kAccessor, DravikInstanceThunkFor<&CanvasGroupAlpha>},
    {"set_alpha", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&CanvasGroupSetAlpha>},
    {"get_interactable", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&CanvasGroupInteractable>},
    {"get_blocksRaycasts", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&CanvasGroupBlocksRaycasts>},
    {"get_ignoreParentGroups", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&CanvasGroupIgnoreParentGroups>},
    {"IsRaycastLocationValid", "System.Boolean", "VorlaEngine.Vector2,VorlaEngine.Camera", kDravikMethodPublic,
     DravikInstanceThunkFor<&CanvasGroupIsRaycastLocationValid>},
};

// SetMaterial and GetMaterial each appear twice, and the parameter string is what tells the
// overloads apart. A row with (Material, Int32) sets one slot, while (Material, Texture) goes to
// the combined setter; exchanging the thunks would pass a texture pointer as an index.
const DravikMethodDefinition kCanvasRendererMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&CanvasRendererConstruct>},
    {"SetColor", "System.Void", "VorlaEngine.Color", kDravikMethodPublic, DravikInstanceThunkFor<&CanvasRendererSetColor>},
    {"GetColor", "VorlaEngine.Color", "", kDravikMethodPublic, DravikInstanceThunkFor<&CanvasRendererGetColor>},
    {"EnableRectClipping", "System.Void", "VorlaEngine.Rect", kDravikMethodPublic,
     DravikInstanceThunkFor<&CanvasRendererEnableRectClipping>},
    {"DisableRectClipping", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&CanvasRendererDisableRectClipping>},
    {"set_hasPopInstruction", "System.Void", "System.Boolean", kAccessor,
     DravikInstanceThunkFor<&CanvasRendererSetHasPopInstruction>},
    {"get_materialCount", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&CanvasRendererMaterialCount>},
    {"set_materialCount", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&CanvasRendererSetMaterialCount>},
    {"SetMaterial", "System.Void", "VorlaEngine.Material,System.Int32", kDravikMethodPublic,
     DravikInstanceThunkFor<&CanvasRendererSetMaterial>},
    {"SetMaterial", "System.Void", "VorlaEngine.Material,VorlaEngine.Texture", kDravikMethodPublic,
     DravikInstanceThunkFor<&CanvasRendererSetMaterialAndTexture>},
    {"GetMaterial", "VorlaEngine.Material", "System.Int32", kDravikMethodPublic,
     DravikInstanceThunkFor<&CanvasRendererGetMaterialAt>},
    {"GetMaterial", "VorlaEngine.Material", "", kDravikMethodPublic, DravikInstanceThunkFor<&CanvasRendererGetMaterial>},
    {"set_popMaterialCount", "System.Void", "System.Int32", kAccessor,
     DravikInstanceThunkFor<&CanvasRendererSetPopMaterialCount>},
    {"SetPopMaterial", "System.Void", "VorlaEngine.Material,System.Int32", kDravikMethodPublic,
     DravikInstanceThunkFor<&CanvasRendererSetPopMaterial>},
    {"SetTexture", "System.Void", "VorlaEngine.Texture", kDravikMethodPublic, DravikInstanceThunkFor<&CanvasRendererSetTexture>},
    {"SetAlphaTexture", "System.Void", "VorlaEngine.Texture", kDravikMethodPublic,
     DravikInstanceThunkFor<&CanvasRendererSetAlphaTexture>},
    {"SetMesh", "System.Void", "VorlaEngine.Mesh", kDravikMethodPublic, DravikInstanceThunkFor<&CanvasRendererSetMesh>},
    {"Clear", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&CanvasRendererClear>},
    {"get_cull", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&CanvasRendererCull>},
    {"set_cull", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&CanvasRendererSetCull>},
    {"get_absoluteDepth", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&CanvasRendererAbsoluteDepth>},
    {"get_hasMoved", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&CanvasRendererHasMoved>},
    {"SplitUIVertexStreams", "System.Void", VORLA_STREAM_LISTS "," VORLA_LIST("System.Int32"), kPublicStatic,
     DravikThunkFor<&CanvasRendererSplitUIVertexStreams>},
    {"CreateUIVertexStream", "System.Void", VORLA_STREAM_LISTS "," VORLA_LIST("System.Int32"), kPublicStatic,
     DravikThunkFor<&CanvasRendererCreateUIVertexStream>},
    {"AddUIVertexStream", "System.Void", VORLA_STREAM_LISTS, kPublicStatic, DravikThunkFor<&CanvasRendererAddUIVertexStream>},
};

// Components that let a raycast through at some points only (the UI image's alpha test).
const DravikMethodDefinition kRaycastFilterMethods[] = {
    {"IsRaycastLocationValid", "System.Boolean", "VorlaEngine.Vector2,VorlaEngine.Camera",
     kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodAbstract | kDravikMethodNewSlot, nullptr},
};

// Ties the tables above to their classes. The interface and the enums have an instance size of 0,
// and the enums name Int32 as their underlying type. Canvas also gives the size of its static
// block, without which the event field would have no declared storage. WillRenderCanvases is
// nested by naming its declaring type, and takes the size of a corlib delegate because it adds no
// fields.
const DravikClassDefinition kUIModuleClasses[] = {
    {"VorlaEngine", "ICanvasRaycastFilter", nullptr, kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract, 0, {},
     kRaycastFilterMethods},
    {"VorlaEngine", "RenderMode", "System.Enum", kSealed, 0, kRenderModeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "AdditionalCanvasShaderChannels", "System.Enum", kSealed, 0, kAdditionalCanvasShaderChannelsFields, {}, {}, {},
     nullptr, 0, "System.Int32"},
    {"VorlaEngine", "Canvas", "VorlaEngine.Behaviour", kSealed, sizeof(CanvasScript), kCanvasFields, kCanvasMethods, {}, {},
     nullptr, sizeof(CanvasStatics)},
    {"VorlaEngine", "WillRenderCanvases", "System.MulticastDelegate", kDravikClassNestedPublic | kDravikClassSealed,
     sizeof(CorlibDelegate), {}, {}, {}, {}, "VorlaEngine.Canvas"},
    {"VorlaEngine", "CanvasGroup", "VorlaEngine.Behaviour", kSealed, sizeof(CanvasGroupScript), {}, kCanvasGroupMethods},
    {"VorlaEngine", "CanvasRenderer", "VorlaEngine.Component", kSealed, sizeof(CanvasRendererScript), {},
     kCanvasRendererMethods},
};
} // namespace
} // namespace VorlaEngineScripts

// Declared outside the namespace, so startup code can call it by its plain name. It has to run
// before any event accessor or send, because those cache their class lookups on first use.
void RegisterUIModuleScriptClasses()
{
    // A function-local static is initialized once, even with concurrent callers, so calling this
    // again does not add the classes twice. The cast to void only keeps the compiler from warning
    // about the unused variable.
    static const bool registered =
        dravik_image_add_classes(dravik_image_register(VorlaEngineScripts::kUIModule), VorlaEngineScripts::kUIModuleClasses);
    (void)registered;
}
