/*
 * Finds the graphics of one canvas that lie under a pointer and appends a result for each to a
 * caller's list. GraphicRaycasterRaycast drives the work: it settles the camera, display and
 * pointer position, gets a blocking distance from physics, lets HitTest fill m_RaycastResults in
 * depth order, then filters those hits by facing and distance. Two lists are reused between calls,
 * the static s_SortedGraphics as scratch space and m_RaycastResults per raycaster, so each has to
 * be emptied before new hits go in. Most canvas properties are read by name through the managed
 * runtime, and the tables at the end register the class, its fields and its methods there.
 */
#include "Scripts/UI/Core/GraphicRaycaster.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/ApplicationScripts.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/ReflectionMethodsCache.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/IndexedSet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

constexpr const char* kUIModule = "VorlaEngine.UIModule.dll";
constexpr int32_t kRenderModeOverlay = 0;
constexpr int32_t kRenderModeCamera = 1;

// Laid over the static data block that the runtime allocates for the class. The size and the field
// offset given in kClasses and kFields are taken from this struct, so a new static has to be added
// here and in kFields.
struct GraphicRaycasterStatics
{
    DravikObject* s_SortedGraphics;   // List<Graphic>, empty between raycasts
};

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

// Null test for engine objects. It asks CompareBaseObjects instead of looking at the pointer, so a
// pointer that is not nullptr can still count as null; a plain pointer comparison is no
// replacement for it.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

DravikClass* RaycasterClass()
{
    static DravikClass* const klass = UIClass("GraphicRaycaster");
    return klass;
}

DravikClass* ModuleClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kUIModule), "VorlaEngine", name);
}

// Creates the scratch list on first use, so callers may use s_SortedGraphics without a null check.
GraphicRaycasterStatics& Statics()
{
    auto& statics = *static_cast<GraphicRaycasterStatics*>(dravik_class_get_static_data(RaycasterClass()));
    if (statics.s_SortedGraphics == nullptr)
        statics.s_SortedGraphics = dravik_list_new(UIClass("Graphic"), 0);
    return statics;
}

// Calls a parameterless getter of Canvas by name. A reference result comes back as the object
// itself and is only cast, while a value result comes back boxed and is read out of its box. R
// therefore has to match the managed type of the property: int32_t for an enum or int, a pointer
// for a class.
template<class R>
R CanvasGet(BehaviourScript* canvas, const char* property)
{
    DravikMethod* method = dravik_class_get_method_from_name(ModuleClass("Canvas"), property, 0);
    DravikObject* boxed = dravik_runtime_invoke_virtual(method, AsObject(canvas), nullptr, nullptr);
    if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<R>(boxed);
    else
        return *static_cast<R*>(dravik_object_unbox(boxed));
}

// Looks the Canvas up on first use and again whenever IsNull reports the cached one as null, so a
// lost canvas is replaced at the next call. The result can still be null when the lookup finds
// nothing; GraphicRaycasterRaycast tests for that.
BehaviourScript* CanvasOf(GraphicRaycasterScript* self)
{
    if (IsNull(self->m_Canvas))
        self->m_Canvas = reinterpret_cast<BehaviourScript*>(
            GetComponentFastPath(&self->base.base.base.base.base, dravik_class_get_type_object(ModuleClass("Canvas"))));
    return self->m_Canvas;
}

QuaternionScript Rotation(ComponentScript* component)
{
    QuaternionScript q{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_rotation(VorlaEngine.Quaternion&)", AsObject(GetTransform(component)), &q);
    return q;
}

// Rotates the unit z axis by q without building a matrix; q must have unit length. The identity
// (0, 0, 0, 1) gives (0, 0, 1), and a quarter turn about y, with y and w about 0.7071, gives
// roughly (1, 0, 0).
Vector3Script Forward(QuaternionScript q)
{
    const float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
    return {q.x * z + q.w * y, q.y * z - q.w * x, 1.0f - (q.x * x + q.y * y)};
}

Vector3Script Sub(Vector3Script a, Vector3Script b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3Script ScreenToViewportPoint(CameraScript* camera, Vector3Script position)
{
    Vector3Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(VorlaEngine.Camera,VorlaEngine.Vector3&,VorlaEngine.Vector3&)",
                        AsObject(camera), &position, &value);
    return value;
}

// Display.RelativeMouseAt: (relative x, relative y, display index).
Vector3Script RelativeMouseAt(Vector3Script position)
{
    // The native call takes whole pixels, so the casts below drop any fraction: 100.7 is passed as
    // 100.
    int32_t rx = 0, ry = 0;
    const int32_t display =
        VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)",
                            static_cast<int32_t>(position.x), static_cast<int32_t>(position.y), &rx, &ry);
    return {static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(display)};
}

// The registry answers an IndexedSet<Graphic> or its shared empty List<Graphic>.
DravikObject* GraphicsList(DravikObject* graphics)
{
    // Both kinds of answer are reduced to a plain list, so callers can count and index it in one
    // way. IndexedSet is generic, hence the comparison of the generic definition and not of the
    // class, which differs for each element type.
    static DravikClass* const indexedSet = dravik_class_from_name(dravik_image_loaded(kUIAssembly), "VorlaEngine.UI.Collections", "IndexedSet`1");
    DravikClass* klass = dravik_object_get_class(graphics);
    if (dravik_class_is_inflated(klass) && dravik_class_get_generic_definition(klass) == indexedSet)
        return reinterpret_cast<IndexedSetScript*>(graphics)->m_List;
    return graphics;
}

DravikObject* Element(DravikObject* list, int32_t i)
{
    return *static_cast<DravikObject**>(dravik_list_element_addr(list, i));
}

// Goes through virtual dispatch, so an override in a script class is honoured. Each call is a
// runtime invoke, which is why HitTest stores the depths before sorting.
int32_t Depth(GraphicScript* graphic)
{
    static DravikMethod* const depth = dravik_class_get_method_from_name(UIClass("Graphic"), "get_depth", 0);
    return *static_cast<int32_t*>(dravik_object_unbox(dravik_runtime_invoke_virtual(depth, AsObject(graphic), nullptr, nullptr)));
}

bool RendererCulled(GraphicScript* graphic)
{
    static DravikMethod* const cull = dravik_class_get_method_from_name(ModuleClass("CanvasRenderer"), "get_cull", 0);
    return UnboxBool(dravik_runtime_invoke_virtual(cull, AsObject(GraphicCanvasRenderer(graphic)), nullptr, nullptr));
}

bool GraphicRaycastVirtual(GraphicScript* graphic, Vector2Script point, CameraScript* camera)
{
    static DravikMethod* const raycast = dravik_class_get_method_from_name(UIClass("Graphic"), "Raycast", 2);
    // Value types are passed to the runtime by address and references as the object pointer
    // itself, hence &point next to a bare camera. A null camera is a valid argument here.
    void* arguments[] = {&point, camera};
    return UnboxBool(dravik_runtime_invoke_virtual(raycast, AsObject(graphic), arguments, nullptr));
}

// The graphics of the list under the point, greatest depth first.
void HitTest(CameraScript* camera, Vector2Script point, DravikObject* foundGraphics, DravikObject* results)
{
    DravikObject* sorted = Statics().s_SortedGraphics;
    const int32_t count = dravik_list_count(foundGraphics);
    for (int32_t i = 0; i < count; ++i)
    {
        auto* graphic = reinterpret_cast<GraphicScript*>(Element(foundGraphics, i));
        // Depth -1 marks a graphic that takes no part in hit testing. These tests run before the
        // rectangle test, and the virtual Raycast comes last, so it runs just for graphics that
        // passed everything else.
        if (Depth(graphic) == -1 || !graphic->m_RaycastTarget || RendererCulled(graphic))
            continue;
        if (!RectTransformUtilityRectangleContainsScreenPoint(GraphicRectTransform(graphic), point, camera))
            continue;
        // Drops graphics whose transform position lies beyond the far clip plane. The z of a
        // screen point is its distance from the camera, so with a far plane of 1000 a graphic at
        // 1200 is skipped. Without a camera there is no such limit.
        if (camera != nullptr &&
            CameraWorldToScreenPoint(camera, TransformGetPosition(GetTransform(&graphic->base.base.base.base))).z > CameraFarClipPlane(camera))
            continue;
        if (GraphicRaycastVirtual(graphic, point, camera))
            dravik_list_add(sorted, graphic);
    }
    // Depth is read once per graphic here, so the comparison works on fixed numbers and makes no
    // managed calls while sorting.
    std::vector<std::pair<int32_t, GraphicScript*>> byDepth;
    for (int32_t i = 0; i < dravik_list_count(sorted); ++i)
    {
        auto* graphic = reinterpret_cast<GraphicScript*>(Element(sorted, i));
        byDepth.emplace_back(Depth(graphic), graphic);
    }
    // A stable sort keeps graphics of equal depth in list order: depths 3, 7, 3 become 7, 3, 3
    // with the earlier 3 still first.
    std::stable_sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entry : byDepth)
        dravik_list_add(results, entry.second);
    // Restores the rule that the shared list is empty between raycasts. Without it the next
    // raycast, even one for another canvas, would report these graphics again.
    dravik_list_clear(sorted);
}

// The distance of the nearest blocking physics object along the ray, or the largest float.
float BlockingDistance(GraphicRaycasterScript* self, CameraScript* camera, RayScript ray)
{
    // The largest float stands for "nothing blocks", since the caller drops graphics at or beyond
    // the returned distance.
    float hitDistance = std::numeric_limits<float>::max();
    if (self->m_BlockingObjects == kBlockingNone)
        return hitDistance;
    float distanceToClipPlane = 100.0f;
    if (camera != nullptr)
    {
        const float z = ray.m_Direction.z;
        // Turns the clip range into a ray length by dividing by the z part of the direction. With
        // planes at 0.3 and 1000 and z = 0.5 the length is 999.7 / 0.5 = 1999.4. A z near zero
        // would mean a division by zero, so the length becomes infinite instead.
        distanceToClipPlane = Mathf::Approximately(z, 0.0f) ? std::numeric_limits<float>::infinity()
                                                            : std::fabs((CameraFarClipPlane(camera) - CameraNearClipPlane(camera)) / z);
    }
    ReflectionMethodsCacheScript* cache = ReflectionMethodsCacheSingleton();
    const int32_t mask = self->m_BlockingMask.m_Mask;
    // The bit says whether the user wants this kind of blocking, and the cache entry whether the
    // physics call was found. Both are needed: kBlockingAll (3) has both bits set, yet a null
    // entry still skips its query.
    if ((self->m_BlockingObjects & kBlockingThreeD) != 0 && cache->raycast3D != nullptr)
    {
        DravikArray* hits = CacheRaycast3DAll(cache, ray, distanceToClipPlane, mask);
        if (hits != nullptr && dravik_array_length(hits) > 0)
            hitDistance = dravik_array_data<RaycastHitScript>(hits)[0].m_Distance;
    }
    if ((self->m_BlockingObjects & kBlockingTwoD) != 0 && cache->raycast2D != nullptr)
    {
        DravikArray* hits = CacheGetRayIntersectionAll(cache, ray, distanceToClipPlane, mask);
        if (hits != nullptr && dravik_array_length(hits) > 0)
            hitDistance = dravik_array_data<RaycastHit2DScript>(hits)[0].m_Distance;
    }
    return hitDistance;
}

void Construct(GraphicRaycasterScript* self)
{
    self->m_IgnoreReversedGraphics = true;
    // All 32 bits set, so every layer can block until the mask is changed.
    self->m_BlockingMask.m_Mask = -1;
    self->m_RaycastResults = dravik_list_new(UIClass("Graphic"), 0);
}

// Gives a real priority for overlay canvases alone; for other render modes the raycaster reports
// kLowestPriority and leaves the order to other criteria.
int32_t SortOrderPriority(GraphicRaycasterScript* self)
{
    BehaviourScript* canvas = CanvasOf(self);
    if (CanvasGet<int32_t>(canvas, "get_renderMode") == kRenderModeOverlay)
        return CanvasGet<int32_t>(canvas, "get_sortingOrder");
    return kLowestPriority;
}

// Same rule as SortOrderPriority, but the value is read from the root canvas, so raycasters on
// nested canvases under one root report the same number.
int32_t RenderOrderPriority(GraphicRaycasterScript* self)
{
    BehaviourScript* canvas = CanvasOf(self);
    if (CanvasGet<int32_t>(canvas, "get_renderMode") == kRenderModeOverlay)
        return CanvasGet<int32_t>(CanvasGet<BehaviourScript*>(canvas, "get_rootCanvas"), "get_renderOrder");
    return kLowestPriority;
}

bool GetIgnoreReversed(GraphicRaycasterScript* self) { return self->m_IgnoreReversedGraphics; }
void SetIgnoreReversed(GraphicRaycasterScript* self, bool value) { self->m_IgnoreReversedGraphics = value; }
int32_t GetBlocking(GraphicRaycasterScript* self) { return self->m_BlockingObjects; }
void SetBlocking(GraphicRaycasterScript* self, int32_t value) { self->m_BlockingObjects = value; }
BehaviourScript* GetCanvasManaged(GraphicRaycasterScript* self) { return CanvasOf(self); }

// Flags for methods that override one of the base raycaster. There is no new-slot flag, so they
// take over the inherited virtual slot.
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr const char* kBlocking = "VorlaEngine.UI.GraphicRaycaster/BlockingObjects";
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// Offsets come from offsetof, so native code and managed reflection see the same memory. Names and
// types are matched as strings and have to be kept in step with the struct by hand. The settings
// carry SerializeField; the cached canvas and the reused list are marked as not serialized.
const DravikFieldDefinition kFields[] = {
    {"m_IgnoreReversedGraphics", "System.Boolean", offsetof(GraphicRaycasterScript, m_IgnoreReversedGraphics), kDravikFieldPrivate, kStored},
    {"m_BlockingObjects", kBlocking, offsetof(GraphicRaycasterScript, m_BlockingObjects), kDravikFieldPrivate, kStored},
    {"m_BlockingMask", "VorlaEngine.LayerMask", offsetof(GraphicRaycasterScript, m_BlockingMask), kDravikFieldFamily, kStored},
    {"m_Canvas", "VorlaEngine.Canvas", offsetof(GraphicRaycasterScript, m_Canvas), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_RaycastResults", "System.Collections.Generic.List`1<VorlaEngine.UI.Graphic>", offsetof(GraphicRaycasterScript, m_RaycastResults),
     kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"s_SortedGraphics", "System.Collections.Generic.List`1<VorlaEngine.UI.Graphic>", offsetof(GraphicRaycasterStatics, s_SortedGraphics),
     kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_sortOrderPriority", "System.Int32", "", kOverride | kDravikMethodSpecialName, DravikInstanceThunkFor<&SortOrderPriority>},
    {"get_renderOrderPriority", "System.Int32", "", kOverride | kDravikMethodSpecialName, DravikInstanceThunkFor<&RenderOrderPriority>},
    {"get_ignoreReversedGraphics", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetIgnoreReversed>},
    {"set_ignoreReversedGraphics", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetIgnoreReversed>},
    {"get_blockingObjects", kBlocking, "", kAccessor, DravikInstanceThunkFor<&GetBlocking>},
    {"set_blockingObjects", "System.Void", kBlocking, kAccessor, DravikInstanceThunkFor<&SetBlocking>},
    {"get_canvas", "VorlaEngine.Canvas", "", kDravikMethodPrivate | kDravikMethodSpecialName, DravikInstanceThunkFor<&GetCanvasManaged>},
    {"Raycast", "System.Void", "VorlaEngine.UI.PointerEventData,System.Collections.Generic.List`1<VorlaEngine.UI.RaycastResult>", kOverride,
     DravikInstanceThunkFor<&GraphicRaycasterRaycast>},
    {"get_eventCamera", "VorlaEngine.Camera", "", kOverride | kDravikMethodSpecialName, DravikInstanceThunkFor<&GraphicRaycasterEventCamera>},
};
const DravikFieldDefinition kBlockingFields[] = {
    VORLA_ENUM_MEMBER(kBlocking, "None", kBlockingNone),
    VORLA_ENUM_MEMBER(kBlocking, "TwoD", kBlockingTwoD),
    VORLA_ENUM_MEMBER(kBlocking, "ThreeD", kBlockingThreeD),
    VORLA_ENUM_MEMBER(kBlocking, "All", kBlockingAll),
};
// A named array because its address is a template argument of InitRequireComponent, and C++ does
// not accept a string literal there.
constexpr char kCanvasName[] = "VorlaEngine.Canvas";
const DravikAttributeDefinition kAttributes[] = {
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kCanvasName>},
};
// BlockingObjects is declared as a nested enum of GraphicRaycaster with System.Int32 beneath it,
// matching the int32_t field that stores it. It has no instance size of its own.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "GraphicRaycaster", "VorlaEngine.UI.BaseRaycaster", kDravikClassPublic, sizeof(GraphicRaycasterScript), kFields, kMethods,
     kAttributes, {}, nullptr, sizeof(GraphicRaycasterStatics)},
    {kUINamespace, "BlockingObjects", "System.Enum", kDravikClassNestedPublic | kDravikClassSealed, 0, kBlockingFields, {}, {}, {},
     "VorlaEngine.UI.GraphicRaycaster", 0, "System.Int32"},
};
} // namespace

// Chooses the camera used to turn screen points into rays. Null means that screen coordinates are
// used directly: for an overlay canvas, and for a camera-mode canvas with no camera assigned. In
// the remaining modes a missing world camera is replaced by the main camera.
CameraScript* GraphicRaycasterEventCamera(GraphicRaycasterScript* self)
{
    BehaviourScript* canvas = CanvasOf(self);
    const int32_t mode = CanvasGet<int32_t>(canvas, "get_renderMode");
    if (mode == kRenderModeOverlay)
        return nullptr;
    auto* world = CanvasGet<CameraScript*>(canvas, "get_worldCamera");
    if (mode == kRenderModeCamera && IsNull(world))
        return nullptr;
    return !IsNull(world) ? world : CameraMain();
}

void GraphicRaycasterRaycast(GraphicRaycasterScript* self, PointerEventDataScript* eventData, DravikObject* resultAppendList)
{
    BehaviourScript* canvas = CanvasOf(self);
    if (IsNull(canvas))
        return;
    DravikObject* graphics = GraphicsList(GraphicRegistryGetGraphicsForCanvas(canvas));
    if (graphics == nullptr || dravik_list_count(graphics) == 0)
        return;
    const bool overlay = CanvasGet<int32_t>(canvas, "get_renderMode") == kRenderModeOverlay;
    CameraScript* camera = GraphicRaycasterEventCamera(self);
    // From here on the code compares the raw pointer with nullptr, so a camera that merely counts
    // as null has to become a real nullptr first.
    if (IsNull(camera))
        camera = nullptr;
    const int32_t displayIndex = overlay || camera == nullptr ? CanvasGet<int32_t>(canvas, "get_targetDisplay") : CameraTargetDisplay(camera);

    Vector3Script p = RelativeMouseAt({eventData->position.x, eventData->position.y, 0.0f});
    // An answer of three zeros is taken as "no relative position", and the event's own position is
    // used without a display check. Any other answer carries the display in z: (50, 20, 1) is
    // ignored by a canvas on display 0.
    if (p.x != 0.0f || p.y != 0.0f || p.z != 0.0f)
    {
        if (static_cast<int32_t>(p.z) != displayIndex)
            return;
    }
    else
    {
        p = {eventData->position.x, eventData->position.y, 0.0f};
    }

    Vector2Script viewport{};
    if (camera != nullptr)
    {
        const Vector3Script v = ScreenToViewportPoint(camera, p);
        viewport = {v.x, v.y};
    }
    else
    {
        float w = static_cast<float>(VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Screen::get_width()"));
        float h = static_cast<float>(VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Screen::get_height()"));
        // The Screen size serves display 0. A further display is measured by its own system size,
        // and an index past the end of the display array keeps the Screen size.
        if (displayIndex > 0)
        {
            DravikClass* displayClass = ScriptClassOf<DisplayScript>();
            auto* displays = reinterpret_cast<DravikArray*>(
                dravik_runtime_invoke(dravik_class_get_method_from_name(displayClass, "get_displays", 0), nullptr, nullptr, nullptr));
            if (displays != nullptr && displayIndex < static_cast<int32_t>(dravik_array_length(displays)))
            {
                DravikObject* display = dravik_array_get_ref(displays, static_cast<uint32_t>(displayIndex));
                auto size = [&](const char* name) {
                    DravikObject* boxed = dravik_runtime_invoke(dravik_class_get_method_from_name(displayClass, name, 0), display, nullptr, nullptr);
                    return static_cast<float>(*static_cast<int32_t*>(dravik_object_unbox(boxed)));
                };
                w = size("get_systemWidth");
                h = size("get_systemHeight");
            }
        }
        // Normalises to the same 0 to 1 range that a camera viewport uses: (960, 540) on a 1920 x
        // 1080 screen gives (0.5, 0.5).
        viewport = {p.x / w, p.y / h};
    }
    // The edges count as inside, so exactly 0 or 1 passes and anything beyond ends the raycast
    // before physics or graphics are queried.
    if (viewport.x < 0.0f || viewport.y < 0.0f || viewport.x > 1.0f || viewport.y > 1.0f)
        return;

    const RayScript ray = camera != nullptr ? CameraScreenPointToRay(camera, p) : RayScript{};
    // Overlay canvases are drawn on top of the scene, so no physics query is made for them.
    const float hitDistance = overlay ? std::numeric_limits<float>::max() : BlockingDistance(self, camera, ray);

    // HitTest appends, so hits of the previous raycast have to go first. The list keeps its
    // contents after the call, until the next raycast gets this far.
    dravik_list_clear(self->m_RaycastResults);
    HitTest(camera, {p.x, p.y}, graphics, self->m_RaycastResults);

    const Vector3Script cameraForward = camera != nullptr ? Forward(Rotation(&camera->base.base)) : Vector3Script{0.0f, 0.0f, 1.0f};
    const int32_t count = dravik_list_count(self->m_RaycastResults);
    for (int32_t i = 0; i < count; ++i)
    {
        auto* graphic = reinterpret_cast<GraphicScript*>(Element(self->m_RaycastResults, i));
        GameObjectScript* go = GetGameObject(&graphic->base.base.base.base);
        ComponentScript* transform = &GetTransform(go)->base;
        const Vector3Script forward = Forward(Rotation(transform));
        // Compares viewing directions, with +z standing in when there is no camera. A graphic
        // turned 180 degrees about y has forward (0, 0, -1) and a dot product of -1, so it is
        // dropped; one seen exactly edge-on gives 0 and is dropped too.
        if (self->m_IgnoreReversedGraphics && Vector3Dot(cameraForward, forward) <= 0.0f)
            continue;
        float distance = 0.0f;
        if (camera != nullptr && !overlay)
        {
            // Distance along the ray to the plane of the graphic. With the origin at (0, 0, 0),
            // direction (0, 0, 1) and a graphic facing +z at z = 5, it is 5 / 1 = 5. A negative
            // value means the plane is behind the ray's origin.
            distance = Vector3Dot(forward, Sub(TransformGetPosition(GetTransform(go)), ray.m_Origin)) / Vector3Dot(forward, ray.m_Direction);
            if (distance < 0.0f)
                continue;
        }
        // A tie goes to the blocker: a graphic at 5 is dropped when physics was hit at 5.
        if (distance >= hitDistance)
            continue;
        RaycastResultScript result{};
        result.m_GameObject = go;
        result.module = &self->base;
        result.distance = distance;
        result.screenPosition = {p.x, p.y};
        // Taken before the add, so it equals the position this result gets. The list may already
        // hold hits from elsewhere: with three entries present, the first hit here gets index 3.
        result.index = static_cast<float>(dravik_list_count(resultAppendList));
        result.depth = Depth(graphic);
        result.sortingLayer = CanvasGet<int32_t>(canvas, "get_sortingLayerID");
        result.sortingOrder = CanvasGet<int32_t>(canvas, "get_sortingOrder");
        // The list holds RaycastResult values, so the address of the struct is passed, unlike the
        // Graphic lists, which take the object pointer itself.
        dravik_list_add(resultAppendList, &result);
    }
}

// The span refers to a static table, so it stays valid for the life of the program.
std::span<const DravikClassDefinition> GetGraphicRaycasterScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
