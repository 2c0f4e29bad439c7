/*
 * Gives the script runtime its Graphic, GraphicRegistry and Misc classes, together with the native
 * calls made on a graphic. A change sets a dirty flag and queues the graphic; in the pre-render
 * phase Rebuild turns the flags into a mesh and a material on the canvas renderer. Many steps go
 * out through a virtual script method and come back to a body here unless a derived class
 * overrides it. Graphics share one vertex helper and one worker mesh, so a generation must reach
 * SetMesh before another begins. The enable, disable and hierarchy messages keep the registry,
 * which files graphics by canvas, in step with m_Canvas.
 */
#include "Scripts/UI/Core/Graphic.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/ObjectPool.h"
#include "Scripts/UI/Utility/SetPropertyUtility.h"

#include <array>
#include <optional>
#include <string_view>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

constexpr const char* kUIModule = "VorlaEngine.UIModule.dll";
constexpr int32_t kRenderModeWorldSpace = 2;

// One set of objects shared by all graphics, laid over the static data of the Graphic class. The
// members are filled lazily in different places: the helper in Statics, the mesh in
// GraphicWorkerMesh, the default material in DefaultGraphicMaterial and the white texture in
// OnEnable.
struct GraphicStatics
{
    ObjectScript* s_DefaultUI;
    ObjectScript* s_WhiteTexture;
    MeshScript* s_Mesh;
    VertexHelperScript* s_VertexHelper;
};

// A canvas is a key only while its set has a graphic in it; GraphicRegistryUnregister removes the
// entry with the last one.
struct GraphicRegistryScript
{
    DravikObject header;
    DravikObject* m_Graphics;   // Dictionary<Canvas, IndexedSet<Graphic>>
};

struct GraphicRegistryStatics
{
    GraphicRegistryScript* s_Instance;
    DravikObject* s_EmptyList;   // List<Graphic>
};

// The tags carry nothing but a script class name, which lets ScriptTypeOf and ListPool be used for
// script types that have no native struct here.
struct CanvasTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.Canvas";
};
struct IMeshModifierTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.IMeshModifier";
};
struct IMaterialModifierTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.IMaterialModifier";
};

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

RectScript RectTransformGetRect(RectTransformScript* rect)
{
    RectScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_get_rect(VorlaEngine.Rect&)", AsObject(rect), &value);
    return value;
}

// Asks the engine's object comparison instead of testing the pointer, so that the engine's own
// idea of a null object decides. Plain pointer tests are kept below for things such as delegates
// and cached components.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

DravikClass* GraphicClass()
{
    static DravikClass* const klass = UIClass("Graphic");
    return klass;
}

DravikClass* ModuleClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kUIModule), "VorlaEngine", name);
}

// A method resolved on first use.
struct Lazy
{
    // A function rather than a class pointer, so that declaring a static Lazy resolves nothing;
    // class and method are both looked up at the first call. A lookup that finds nothing is tried
    // again at the next call.
    DravikClass* (*klass)();
    const char* name;
    int parameters;
    DravikMethod* method = nullptr;
    DravikMethod* operator()()
    {
        if (method == nullptr)
            method = dravik_class_get_method_from_name(klass(), name, parameters);
        return method;
    }
};

DravikClass* RendererClass() { return ModuleClass("CanvasRenderer"); }
DravikClass* CanvasClass() { return ModuleClass("Canvas"); }
DravikClass* CanvasGroupClass() { return ModuleClass("CanvasGroup"); }

// Dispatches on the target's run-time class, so an override in a derived script class is what
// runs. Value arguments are passed by address and object arguments as the object pointer itself.
// The array has six slots, and the longest call made here, CrossFadeColor, uses five.
DravikObject* Invoke(DravikMethod* method, void* target, std::initializer_list<void*> arguments = {})
{
    void* params[6] = {};
    size_t n = 0;
    for (void* a : arguments)
        params[n++] = a;
    return dravik_runtime_invoke_virtual(method, AsObject(target), n != 0 ? params : nullptr, nullptr);
}

// A value answer taken without a box: these are asked for every graphic rebuilt.
template<class R>
R InvokeValue(DravikMethod* method, void* target, std::initializer_list<void*> arguments = {})
{
    void* params[6] = {};
    size_t n = 0;
    for (void* a : arguments)
        params[n++] = a;
    return dravik_runtime_invoke_virtual_result<R>(method, AsObject(target), n != 0 ? params : nullptr);
}

// The helper is made at the first access, so callers can use s_VertexHelper from the result
// without a test. The other three members may still be null.
GraphicStatics& Statics()
{
    auto& statics = *static_cast<GraphicStatics*>(dravik_class_get_static_data(GraphicClass()));
    if (statics.s_VertexHelper == nullptr)
        statics.s_VertexHelper = NewVertexHelper();
    return statics;
}

// ---- the renderer and canvas, through their script classes ----

bool RendererCull(ComponentScript* renderer)
{
    static Lazy method{&RendererClass, "get_cull", 0};
    return InvokeValue<bool>(method(), renderer);
}

int32_t CanvasRenderMode(BehaviourScript* canvas)
{
    static Lazy method{&CanvasClass, "get_renderMode", 0};
    return InvokeValue<int32_t>(method(), canvas);
}

float CanvasScaleFactor(BehaviourScript* canvas)
{
    static Lazy method{&CanvasClass, "get_scaleFactor", 0};
    return InvokeValue<float>(method(), canvas);
}

bool CanvasPixelPerfect(BehaviourScript* canvas)
{
    static Lazy method{&CanvasClass, "get_pixelPerfect", 0};
    return InvokeValue<bool>(method(), canvas);
}

// No snapping for a missing or world-space canvas, a zero scale or without pixel perfection.
bool Snaps(GraphicScript* self)
{
    BehaviourScript* canvas = GraphicCanvas(self);
    // The null test has to stand first, since the later terms call into the canvas.
    return !IsNull(canvas) && CanvasRenderMode(canvas) != kRenderModeWorldSpace && CanvasScaleFactor(canvas) != 0.0f &&
           CanvasPixelPerfect(canvas);
}

// ---- virtual dispatch of Graphic's own operations ----

void CallGraphic(const char* name, GraphicScript* self, std::initializer_list<void*> arguments = {})
{
    DravikMethod* method = dravik_class_get_method_from_name(GraphicClass(), name, static_cast<int>(arguments.size()));
    Invoke(method, self, arguments);
}

DravikObject* Element(DravikObject* list, int32_t i)
{
    return *static_cast<DravikObject**>(dravik_list_element_addr(list, i));
}

// Stores the first active and enabled canvas in the order the search lists them. When canvases are
// found but none is enabled, m_Canvas is left as it was; callers that must not keep an old canvas
// clear the field first.
void CacheCanvas(GraphicScript* self)
{
    DravikObject* list = ListPool<CanvasTag>::Get();
    // The script structs nest their base classes, so the number of base steps picks the level: one
    // for the behaviour checked by IsActive, three for IsActiveAndEnabled, four for the component
    // that owns the game object and transform.
    GameObjectScript* go = GetGameObject(&self->base.base.base.base);
    GetComponentsInternal(go, ScriptTypeOf<CanvasTag>(), false, true, false, true, list);
    if (dravik_list_count(list) == 0)
    {
        self->m_Canvas = nullptr;
    }
    else
    {
        for (int32_t i = 0; i < dravik_list_count(list); ++i)
        {
            auto* canvas = reinterpret_cast<BehaviourScript*>(Element(list, i));
            if (IsActiveAndEnabled(canvas))
            {
                self->m_Canvas = canvas;
                break;
            }
        }
    }
    // Pooled lists are given back on each path out, and nothing read from them may be fetched
    // through the list afterwards.
    ListPool<CanvasTag>::Release(list);
}

void InvokeCallback(DravikObject* callback)
{
    if (callback != nullptr)
        dravik_delegate_invoke(callback, nullptr, nullptr);
}

// The result is not needed: the dirty flags record what has to be redone, and the queue only
// brings the graphic to Rebuild.
void RegisterForGraphicRebuild(GraphicScript* self)
{
    TryRegisterCanvasElementForGraphicRebuild(AsObject(self));
}

// ---- managed bodies ----

void Construct(GraphicScript* self)
{
    self->m_Color = {1.0f, 1.0f, 1.0f, 1.0f};
    self->m_RaycastTarget = true;
    self->m_ColorTweenRunner = NewColorTweenRunner();
    TweenRunnerInit(self->m_ColorTweenRunner, &self->base.base);
    self->useLegacyMeshGeneration = true;
}

ColorScript GetColor(GraphicScript* self) { return self->m_Color; }
bool GetRaycastTarget(GraphicScript* self) { return self->m_RaycastTarget; }
void SetRaycastTarget(GraphicScript* self, bool value) { self->m_RaycastTarget = value; }
bool GetUseLegacy(GraphicScript* self) { return self->useLegacyMeshGeneration; }
void SetUseLegacy(GraphicScript* self, bool value) { self->useLegacyMeshGeneration = value; }

int32_t GetDepth(GraphicScript* self)
{
    static Lazy method{&RendererClass, "get_absoluteDepth", 0};
    return InvokeValue<int32_t>(method(), GraphicCanvasRenderer(self));
}

// Each part goes through its virtual setter, so a derived class that overrides only one of them is
// still reached.
void SetAllDirtyBody(GraphicScript* self)
{
    GraphicSetLayoutDirty(self);
    GraphicSetVerticesDirty(self);
    GraphicSetMaterialDirty(self);
}

// An inactive graphic is not marked. The change is not lost, because OnEnable marks everything
// dirty again.
void SetLayoutDirtyBody(GraphicScript* self)
{
    if (!IsActive(&self->base))
        return;
    MarkLayoutForRebuild(GraphicRectTransform(self));
    InvokeCallback(self->m_OnDirtyLayoutCallback);
}

void SetVerticesDirtyBody(GraphicScript* self)
{
    if (!IsActive(&self->base))
        return;
    // The flag is set before the graphic is queued, and stays set if the registry refuses it.
    // Rebuild looks only at the flags, so a queued graphic without one does no work.
    self->m_VertsDirty = true;
    RegisterForGraphicRebuild(self);
    InvokeCallback(self->m_OnDirtyVertsCallback);
}

void SetMaterialDirtyBody(GraphicScript* self)
{
    if (!IsActive(&self->base))
        return;
    self->m_MaterialDirty = true;
    RegisterForGraphicRebuild(self);
    InvokeCallback(self->m_OnDirtyMaterialCallback);
}

// Slot picks the field at compile time: 0 layout, 1 vertices, 2 material. The order of the array
// must therefore match the numbers used in the method table.
template<size_t Slot>
void ChangeCallback(GraphicScript* self, DravikObject* action, bool add)
{
    DravikObject** fields[] = {&self->m_OnDirtyLayoutCallback, &self->m_OnDirtyVertsCallback, &self->m_OnDirtyMaterialCallback};
    DravikObject*& field = *fields[Slot];
    // Delegates are immutable, so combining and removing yield another delegate that has to be
    // stored back. Removing the last handler leaves null, which InvokeCallback accepts.
    field = add ? dravik_delegate_combine(field, action) : dravik_delegate_remove(field, action);
}
template<size_t Slot> void RegisterCallback(GraphicScript* self, DravikObject* action) { ChangeCallback<Slot>(self, action, true); }
template<size_t Slot> void UnregisterCallback(GraphicScript* self, DravikObject* action) { ChangeCallback<Slot>(self, action, false); }

ObjectScript* DefaultGraphicMaterial()
{
    GraphicStatics& statics = Statics();
    // Fetched once from the canvas class's static method, and again if the stored material has
    // become null to the engine.
    if (IsNull(statics.s_DefaultUI))
    {
        static Lazy method{&CanvasClass, "GetDefaultCanvasMaterial", 0};
        statics.s_DefaultUI = reinterpret_cast<ObjectScript*>(dravik_runtime_invoke(method(), nullptr, nullptr, nullptr));
    }
    return statics.s_DefaultUI;
}

ObjectScript* DefaultMaterialBody(GraphicScript*)
{
    return DefaultGraphicMaterial();
}

// The graphic's own material wins. Without one the default is asked for through the virtual
// accessor, so a derived class can supply a different default while m_Material stays null.
ObjectScript* GetMaterialBody(GraphicScript* self)
{
    if (!IsNull(self->m_Material))
        return self->m_Material;
    return reinterpret_cast<ObjectScript*>(Invoke(dravik_class_get_method_from_name(GraphicClass(), "get_defaultMaterial", 0), self));
}

// Assigning the material already held does nothing. Assigning null is a real change: the graphic
// goes back to its default material at the next rebuild.
void SetMaterialBody(GraphicScript* self, ObjectScript* value)
{
    if (CompareBaseObjects(self->m_Material, value))
        return;
    self->m_Material = value;
    GraphicSetMaterialDirty(self);
}

// Starts from the virtual material accessor and passes the result through the game object's
// material modifiers in list order, each receiving what the one before it returned. With modifiers
// A and B the answer is B(A(material)); with none it is the material itself. m_Material is not
// changed.
ObjectScript* MaterialForRenderingBody(GraphicScript* self)
{
    static DravikMethod* const modify = UIMethod("IMaterialModifier", "GetModifiedMaterial", 1);
    DravikObject* list = ListPool<ComponentScript>::Get();
    GetComponentsOfType(GetGameObject(&self->base.base.base.base), ScriptTypeOf<IMaterialModifierTag>(), list);
    DravikObject* current = Invoke(dravik_class_get_method_from_name(GraphicClass(), "get_material", 0), self);
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
        current = Invoke(modify, Element(list, i), {current});
    ListPool<ComponentScript>::Release(list);
    return reinterpret_cast<ObjectScript*>(current);
}

ObjectScript* MainTextureBody(GraphicScript*)
{
    // The texture is filled in by OnEnable, which is why that message fetches it before the
    // graphic is marked dirty.
    return Statics().s_WhiteTexture;
}

// Completes what RebuildBody leaves undone: a culled graphic leaves the queue with its flags still
// set, and this puts it back once it is visible again. Without it the graphic would show its old
// mesh or material until something else marked it dirty.
void OnCullingChangedBody(GraphicScript* self)
{
    if (!RendererCull(GraphicCanvasRenderer(self)) && (self->m_VertsDirty || self->m_MaterialDirty))
        RegisterForGraphicRebuild(self);
}

void UpdateMaterialBody(GraphicScript* self)
{
    if (!IsActive(&self->base))
        return;
    static Lazy setCount{&RendererClass, "set_materialCount", 1};
    static Lazy setMaterial{&RendererClass, "SetMaterial", 2};
    static Lazy setTexture{&RendererClass, "SetTexture", 1};
    // The renderer is set up for a single material, which then goes into slot 0. Material and
    // texture are both read through virtual accessors, so modifiers and derived classes have had
    // their say before the renderer receives them.
    ComponentScript* renderer = GraphicCanvasRenderer(self);
    int32_t one = 1;
    Invoke(setCount(), renderer, {&one});
    DravikObject* material = Invoke(dravik_class_get_method_from_name(GraphicClass(), "get_materialForRendering", 0), self);
    int32_t slot = 0;
    // The (material, index) overload: its second parameter is an integer.
    static DravikMethod* setMaterialAtIndex = nullptr;
    // Name and parameter count do not single out this overload, so the type of the second
    // parameter is compared as well. The scan is done only until it has found the method.
    if (setMaterialAtIndex == nullptr)
        for (DravikMethod* m : dravik_class_get_methods(RendererClass()))
            if (std::string_view(dravik_method_get_name(m)) == "SetMaterial" && dravik_method_get_param_count(m) == 2 &&
                dravik_type_get_name(dravik_method_get_param_type(m, 1)) == "System.Int32")
                setMaterialAtIndex = m;
    Invoke(setMaterialAtIndex != nullptr ? setMaterialAtIndex : setMaterial(), renderer, {material, &slot});
    DravikObject* texture = Invoke(dravik_class_get_method_from_name(GraphicClass(), "get_mainTexture", 0), self);
    Invoke(setTexture(), renderer, {texture});
}

void SetMesh(GraphicScript* self, MeshScript* mesh)
{
    static Lazy setMesh{&RendererClass, "SetMesh", 1};
    Invoke(setMesh(), GraphicCanvasRenderer(self), {mesh});
}

// A zero size still counts as drawable; only a negative width or height, or a missing rect
// transform, does not. A 0 by 40 rectangle is populated, a -1 by 40 one gets an empty mesh.
bool HasDrawableRect(GraphicScript* self)
{
    RectTransformScript* rect = GraphicRectTransform(self);
    if (IsNull(rect))
        return false;
    const RectScript r = RectTransformGetRect(rect);
    return r.m_Width >= 0.0f && r.m_Height >= 0.0f;
}

// Whether the graphic has mesh modifiers (each was handed the target).
bool ModifyMesh(GraphicScript* self, DravikObject* target, bool legacy)
{
    DravikObject* list = ListPool<ComponentScript>::Get();
    GetComponentsOfType(GetGameObject(&self->base.base.base.base), ScriptTypeOf<IMeshModifierTag>(), list);
    // The method is looked up only for a graphic that has modifiers: most have none.
    DravikMethod* modify = nullptr;
    if (dravik_list_count(list) != 0)
        for (DravikMethod* m : dravik_class_get_methods(UIClass("IMeshModifier")))
            if (dravik_type_get_name(dravik_method_get_param_type(m, 0)) == (legacy ? "VorlaEngine.Mesh" : "VorlaEngine.UI.VertexHelper"))
                modify = m;
    const bool any = dravik_list_count(list) != 0;
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
        Invoke(modify, Element(list, i), {target});
    ListPool<ComponentScript>::Release(list);
    return any;
}

// Both OnPopulateMesh overloads take one parameter, so they are told apart by the name of its
// type. The method name is compared first, which means the parameter type is asked only of methods
// that have one. Answers null when the owner declares no such overload.
DravikMethod* PopulateMethod(const char* parameterType, DravikClass* owner = GraphicClass())
{
    for (DravikMethod* m : dravik_class_get_methods(owner))
        if (std::string_view(dravik_method_get_name(m)) == "OnPopulateMesh" &&
            dravik_type_get_name(dravik_method_get_param_type(m, 0)) == parameterType)
            return m;
    return nullptr;
}

void DoMeshGeneration(GraphicScript* self)
{
    static DravikMethod* const populate = PopulateMethod("VorlaEngine.UI.VertexHelper");
    static DravikMethod* const textPopulate = PopulateMethod("VorlaEngine.UI.VertexHelper", UIClass("Text"));
    VertexHelperScript* vh = Statics().s_VertexHelper;
    // A text's own fill ends with the helper refilled from its generator's
    // records and writes it no more; with no modifier after it either, the
    // mesh takes its vertices from those records. Any other fill, or a
    // modifier, could have written the helper: the mesh takes the lists.
    std::optional<ScaledQuadsWatch> watch;
    if (HasDrawableRect(self))
    {
        // Resolves the override that will really run for this object. Equality holds for a text,
        // and for a class derived from it that leaves this overload alone. The watch has to exist
        // before the fill, as it reports refills made during its life.
        if (dravik_object_get_virtual_method(AsObject(self), populate) == textPopulate)
            watch.emplace(vh);
        Invoke(populate, self, {vh});
    }
    else
    {
        // The helper is shared and may still hold the previous graphic's vertices, so it has to be
        // emptied when nothing fills it. Modifiers run even then and may add vertices to the empty
        // helper.
        VertexHelperClear(vh);
    }
    const bool modified = ModifyMesh(self, AsObject(vh), false);
    const ScaledQuadsSource* source = watch && !modified ? watch->LastRefill() : nullptr;
    if (source != nullptr)
        VertexHelperFillMeshFromRecords(vh, GraphicWorkerMesh(), *source);
    else
        VertexHelperFillMesh(vh, GraphicWorkerMesh());
    SetMesh(self, GraphicWorkerMesh());
}

// The same course as DoMeshGeneration, but populating and modifying the worker mesh directly. A
// graphic that overrides only the vertex helper overload still works here, because the base mesh
// overload, PopulateMeshBody, forwards to it.
void DoLegacyMeshGeneration(GraphicScript* self)
{
    static DravikMethod* const populate = PopulateMethod("VorlaEngine.Mesh");
    MeshScript* mesh = GraphicWorkerMesh();
    if (HasDrawableRect(self))
    {
        Invoke(populate, self, {mesh});
    }
    else
    {
        // The worker mesh is shared as well, so without the clear an undrawable graphic would hand
        // over the mesh of the one generated before it.
        static Lazy clear{[] { return ScriptClassOf<MeshScript>(); }, "Clear", 0};
        Invoke(clear(), mesh);
    }
    ModifyMesh(self, AsObject(mesh), true);
    SetMesh(self, mesh);
}

void UpdateGeometryBody(GraphicScript* self)
{
    if (self->useLegacyMeshGeneration)
        DoLegacyMeshGeneration(self);
    else
        DoMeshGeneration(self);
}

// The default shape is one quad over the pixel adjusted rectangle. A rectangle at (-50, -20) of
// size 100 by 40 gives the corners (-50, -20), (-50, 20), (50, 20), (50, -20), with texture
// coordinates running from (0, 0) at the first to (1, 1) at the third.
void PopulateQuadBody(GraphicScript* self, VertexHelperScript* vh)
{
    const RectScript r = GraphicGetPixelAdjustedRect(self);
    const float x0 = r.m_XMin, y0 = r.m_YMin, x1 = r.m_XMin + r.m_Width, y1 = r.m_YMin + r.m_Height;
    const Color32Script color = ColorToColor32(self->m_Color);
    // Clearing comes first because the helper arrives with whatever was put into it last, and the
    // indices below count from vertex 0.
    VertexHelperClear(vh);
    VertexHelperAddVert(vh, {x0, y0, 0.0f}, color, {0.0f, 0.0f});
    VertexHelperAddVert(vh, {x0, y1, 0.0f}, color, {0.0f, 1.0f});
    VertexHelperAddVert(vh, {x1, y1, 0.0f}, color, {1.0f, 1.0f});
    VertexHelperAddVert(vh, {x1, y0, 0.0f}, color, {1.0f, 0.0f});
    // The two triangles share the diagonal from corner 0 to corner 2 and turn the same way round,
    // so both face the same side.
    VertexHelperAddTriangle(vh, 0, 1, 2);
    VertexHelperAddTriangle(vh, 2, 3, 0);
}

// Bridges the mesh overload to the vertex helper one: the virtual call fills the shared helper,
// whose contents are then written into the given mesh.
void PopulateMeshBody(GraphicScript* self, MeshScript* mesh)
{
    static DravikMethod* const populate = PopulateMethod("VorlaEngine.UI.VertexHelper");
    VertexHelperScript* vh = Statics().s_VertexHelper;
    Invoke(populate, self, {vh});
    VertexHelperFillMesh(vh, mesh);
}

// The registry calls this for several phases, but only the pre-render one does work. A culled
// graphic returns with its dirty flags untouched, so the pending work waits for
// OnCullingChangedBody. Each part is redone only when its own flag is set: a colour change
// rebuilds the geometry and leaves the material alone.
void RebuildBody(GraphicScript* self, int32_t update)
{
    ComponentScript* renderer = GraphicCanvasRenderer(self);
    dravik_raise_if_null(renderer);
    if (RendererCull(renderer) || update != kCanvasUpdatePreRender)
        return;
    if (self->m_VertsDirty)
    {
        // Called through the virtual method, so derived graphics can replace how the geometry or
        // the material is produced while the flags are still handled here.
        CallGraphic("UpdateGeometry", self);
        self->m_VertsDirty = false;
    }
    if (self->m_MaterialDirty)
    {
        CallGraphic("UpdateMaterial", self);
        self->m_MaterialDirty = false;
    }
}

// Shared empty body for the completion callbacks and SetNativeSize, for which the base graphic has
// nothing to do.
void Nothing(GraphicScript*) {}

TransformScript* ElementTransform(GraphicScript* self)
{
    return GetTransform(&self->base.base.base.base);
}

bool IsDestroyedBody(GraphicScript* self)
{
    return UIBehaviourIsDestroyed(&self->base);
}

Vector2Script PixelAdjustPointBody(GraphicScript* self, Vector2Script point)
{
    if (!Snaps(self))
        return point;
    return RectTransformUtilityPixelAdjustPoint(point, ElementTransform(self), reinterpret_cast<ObjectScript*>(GraphicCanvas(self)));
}

bool RaycastBody(GraphicScript* self, Vector2Script sp, ObjectScript* eventCamera)
{
    return GraphicRaycast(self, sp, eventCamera);
}

// The short overload fades the colour channels too; it adds that flag and goes on to the virtual
// five argument one, so an override there sees both.
void CrossFadeColorFour(GraphicScript* self, ColorScript target, float duration, bool ignoreTimeScale, bool useAlpha)
{
    GraphicCrossFadeColor(self, target, duration, ignoreTimeScale, useAlpha, true);
}

// Fades the colour held by the canvas renderer, not m_Color, so the vertices are neither changed
// nor marked dirty. Nothing happens without a renderer, or when neither the colour nor the alpha
// channels are asked for.
void CrossFadeColorFive(GraphicScript* self, ColorScript target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    if (IsNull(GraphicCanvasRenderer(self)) || (!useRGB && !useAlpha))
        return;
    static Lazy getColor{&RendererClass, "GetColor", 0};
    static Lazy setColor{&RendererClass, "SetColor", 1};
    ComponentScript* renderer = GraphicCanvasRenderer(self);
    const ColorScript current = InvokeValue<ColorScript>(getColor(), renderer);
    // All four channels are compared, whichever are to be faded. An alpha fade to 1 on a white
    // opaque renderer compares (1, 1, 1, 1) with (0, 0, 0, 1) and so still starts a tween.
    if (current.r == target.r && current.g == target.g && current.b == target.b && current.a == target.a)
    {
        // The renderer may only be passing through the target colour during an earlier fade;
        // stopping that fade keeps it there.
        TweenRunnerStopTween(self->m_ColorTweenRunner);
        return;
    }
    ColorTweenScript tween{};
    tween.m_StartColor = current;
    tween.m_TargetColor = target;
    tween.m_Duration = duration;
    tween.m_IgnoreTimeScale = ignoreTimeScale;
    // The guard above has ruled out that both flags are false, so the last case can only mean
    // alpha alone. In that mode the target's colour channels are just filler, as
    // GraphicCrossFadeAlpha passes zeros for them.
    tween.m_TweenMode = useRGB && useAlpha ? kColorTweenAll : (useRGB ? kColorTweenRGB : kColorTweenAlpha);
    static DravikClass* const actionClass =
        dravik_class_inflate(dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction`1", nullptr)),
                             std::array<DravikClass*, 1>{ScriptClassOf<ColorScript>()});
    // The delegate is bound straight to the renderer's SetColor, so the tween's values go to the
    // renderer without passing through the graphic.
    ColorTweenAddOnChangedCallback(tween, dravik_delegate_new(actionClass, AsObject(renderer), setColor()));
    TweenRunnerStartTween(self->m_ColorTweenRunner, tween);
}

MeshScript* WorkerMeshManaged()
{
    return GraphicWorkerMesh();
}

// ---- engine messages ----

void OnEnable(GraphicScript* self)
{
    CacheCanvas(self);
    GraphicRegistryRegister(GraphicCanvas(self), self);
    GraphicStatics& statics = Statics();
    if (IsNull(statics.s_WhiteTexture))
    {
        DravikClass* texture2D = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Texture2D", nullptr));
        statics.s_WhiteTexture =
            reinterpret_cast<ObjectScript*>(dravik_runtime_invoke(dravik_class_get_method_from_name(texture2D, "get_whiteTexture", 0), nullptr,
                                                                  nullptr, nullptr));
    }
    GraphicSetAllDirty(self);
}

// Undoes OnEnable: the graphic leaves its canvas's set and the rebuild queues, and the renderer is
// cleared so that the old mesh is no longer drawn. The layout is marked through
// MarkLayoutForRebuild directly, since the graphic's own SetLayoutDirty does nothing when it is
// inactive.
void OnDisable(GraphicScript* self)
{
    GraphicRegistryUnregister(GraphicCanvas(self), self);
    UnRegisterCanvasElementForRebuild(AsObject(self));
    ComponentScript* renderer = GraphicCanvasRenderer(self);
    if (!IsNull(renderer))
    {
        static Lazy clear{&RendererClass, "Clear", 0};
        Invoke(clear(), renderer);
    }
    MarkLayoutForRebuild(GraphicRectTransform(self));
}

void OnRectTransformDimensionsChange(GraphicScript* self)
{
    if (!GetActiveInHierarchy(GetGameObject(&self->base.base.base.base)))
        return;
    // New dimensions always need new vertices. The layout is marked only outside a layout pass:
    // within one, the new size is usually that pass's own result, and marking it again would ask
    // for another pass.
    GraphicSetVerticesDirty(self);
    if (!IsRebuildingLayout())
        GraphicSetLayoutDirty(self);
}

// Runs while the old parent is still in place, so both the canvas and the layout to be rebuilt are
// the ones being left. Waiting until after the move would leave the graphic filed under its former
// canvas.
void OnBeforeTransformParentChanged(GraphicScript* self)
{
    GraphicRegistryUnregister(GraphicCanvas(self), self);
    MarkLayoutForRebuild(GraphicRectTransform(self));
}

void OnTransformParentChanged(GraphicScript* self)
{
    // Cleared before the search, since CacheCanvas leaves the field alone when it finds no enabled
    // canvas. An inactive graphic stops here; GraphicCanvas searches again when the canvas is next
    // asked for.
    self->m_Canvas = nullptr;
    if (!IsActive(&self->base))
        return;
    CacheCanvas(self);
    GraphicRegistryRegister(GraphicCanvas(self), self);
    GraphicSetAllDirty(self);
}

void OnCanvasHierarchyChanged(GraphicScript* self)
{
    // The old canvas is remembered because the registry entry is filed under it, while the field
    // has to be cleared for the new search. If the search ends at the same canvas, the registry is
    // left untouched.
    BehaviourScript* old = self->m_Canvas;
    self->m_Canvas = nullptr;
    if (!IsActive(&self->base))
        return;
    CacheCanvas(self);
    if (!CompareBaseObjects(reinterpret_cast<ObjectScript*>(old), reinterpret_cast<ObjectScript*>(self->m_Canvas)))
    {
        GraphicRegistryUnregister(old, self);
        if (IsActive(&self->base))
            GraphicRegistryRegister(GraphicCanvas(self), self);
    }
}

// An animation writes the fields directly and so bypasses the setters; as it is not known here
// which ones changed, everything is marked.
void OnDidApplyAnimationProperties(GraphicScript* self)
{
    GraphicSetAllDirty(self);
}

// ---- GraphicRegistry ----

GraphicRegistryStatics& RegistryStatics()
{
    static DravikClass* const klass = UIClass("GraphicRegistry");
    auto& statics = *static_cast<GraphicRegistryStatics*>(dravik_class_get_static_data(klass));
    if (statics.s_Instance == nullptr)
    {
        auto* instance = reinterpret_cast<GraphicRegistryScript*>(dravik_object_new(klass));
        DravikClass* setClass = dravik_class_inflate(dravik_class_from_name(dravik_image_loaded(kUIAssembly), "VorlaEngine.UI.Collections",
                                                                            "IndexedSet`1"),
                                                     std::array<DravikClass*, 1>{GraphicClass()});
        instance->m_Graphics = dravik_dictionary_new(CanvasClass(), setClass);
        statics.s_EmptyList = dravik_list_new(GraphicClass(), 0);
        statics.s_Instance = instance;
    }
    return statics;
}

GraphicRegistryScript* RegistryInstance()
{
    return RegistryStatics().s_Instance;
}

// The flag sets below differ mainly in the new-slot bit. Methods with it open a virtual slot of
// their own, while kMessageOverride lacks it, so the engine messages replace the slots inherited
// from UIBehaviour.
constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kVirtualAccessor = kVirtual | kDravikMethodSpecialName;
constexpr uint32_t kProtectedVirtual = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr const char* kColor = "VorlaEngine.Color";

const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// Only the first three fields carry the serialize attribute; the other instance fields are caches,
// flags or run-time objects and are marked as not serialized. Instance offsets refer to
// GraphicScript and static ones to GraphicStatics, so a moved member stays correct through
// offsetof, but a renamed type does not.
const DravikFieldDefinition kGraphicFields[] = {
    {"m_Material", "VorlaEngine.Material", offsetof(GraphicScript, m_Material), kDravikFieldFamily, kStored},
    {"m_Color", kColor, offsetof(GraphicScript, m_Color), kDravikFieldPrivate, kStored},
    {"m_RaycastTarget", "System.Boolean", offsetof(GraphicScript, m_RaycastTarget), kDravikFieldPrivate, kStored},
    {"m_RectTransform", "VorlaEngine.RectTransform", offsetof(GraphicScript, m_RectTransform), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_CanvasRenderer", "VorlaEngine.CanvasRenderer", offsetof(GraphicScript, m_CanvasRenderer), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_Canvas", "VorlaEngine.Canvas", offsetof(GraphicScript, m_Canvas), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_VertsDirty", "System.Boolean", offsetof(GraphicScript, m_VertsDirty), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_MaterialDirty", "System.Boolean", offsetof(GraphicScript, m_MaterialDirty), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_OnDirtyLayoutCallback", "VorlaEngine.Events.VorlaAction", offsetof(GraphicScript, m_OnDirtyLayoutCallback),
     kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_OnDirtyVertsCallback", "VorlaEngine.Events.VorlaAction", offsetof(GraphicScript, m_OnDirtyVertsCallback),
     kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_OnDirtyMaterialCallback", "VorlaEngine.Events.VorlaAction", offsetof(GraphicScript, m_OnDirtyMaterialCallback),
     kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_ColorTweenRunner", "VorlaEngine.UI.CoroutineTween.TweenRunner`1<VorlaEngine.UI.CoroutineTween.ColorTween>",
     offsetof(GraphicScript, m_ColorTweenRunner), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"<useLegacyMeshGeneration>k__BackingField", "System.Boolean", offsetof(GraphicScript, useLegacyMeshGeneration),
     kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"s_DefaultUI", "VorlaEngine.Material", offsetof(GraphicStatics, s_DefaultUI), kDravikFieldFamily | kDravikFieldStatic},
    {"s_WhiteTexture", "VorlaEngine.Texture2D", offsetof(GraphicStatics, s_WhiteTexture), kDravikFieldFamily | kDravikFieldStatic},
    {"s_Mesh", "VorlaEngine.Mesh", offsetof(GraphicStatics, s_Mesh), kDravikFieldFamily | kDravikFieldStatic},
    {"s_VertexHelper", "VorlaEngine.UI.VertexHelper", offsetof(GraphicStatics, s_VertexHelper), kDravikFieldPrivate | kDravikFieldStatic},
};

// Script names and parameter lists here are what the lookups by name above rely on: renaming an
// entry, or changing how many parameters it takes, breaks CallGraphic, Lazy and PopulateMethod
// without a compile error.
const DravikMethodDefinition kGraphicMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_color", kColor, "", kVirtualAccessor, DravikInstanceThunkFor<&GetColor>},
    {"set_color", "System.Void", kColor, kVirtualAccessor, DravikInstanceThunkFor<&GraphicSetColor>},
    {"get_raycastTarget", "System.Boolean", "", kVirtualAccessor, DravikInstanceThunkFor<&GetRaycastTarget>},
    {"set_raycastTarget", "System.Void", "System.Boolean", kVirtualAccessor, DravikInstanceThunkFor<&SetRaycastTarget>},
    {"SetAllDirty", "System.Void", "", kVirtual, DravikInstanceThunkFor<&SetAllDirtyBody>},
    {"SetLayoutDirty", "System.Void", "", kVirtual, DravikInstanceThunkFor<&SetLayoutDirtyBody>},
    {"SetVerticesDirty", "System.Void", "", kVirtual, DravikInstanceThunkFor<&SetVerticesDirtyBody>},
    {"SetMaterialDirty", "System.Void", "", kVirtual, DravikInstanceThunkFor<&SetMaterialDirtyBody>},
    {"get_defaultMaterial", "VorlaEngine.Material", "", kVirtualAccessor, DravikInstanceThunkFor<&DefaultMaterialBody>},
    {"get_material", "VorlaEngine.Material", "", kVirtualAccessor, DravikInstanceThunkFor<&GetMaterialBody>},
    {"set_material", "System.Void", "VorlaEngine.Material", kVirtualAccessor, DravikInstanceThunkFor<&SetMaterialBody>},
    {"get_materialForRendering", "VorlaEngine.Material", "", kVirtualAccessor, DravikInstanceThunkFor<&MaterialForRenderingBody>},
    {"get_mainTexture", "VorlaEngine.Texture", "", kVirtualAccessor, DravikInstanceThunkFor<&MainTextureBody>},
    {"OnCullingChanged", "System.Void", "", kVirtual, DravikInstanceThunkFor<&OnCullingChangedBody>},
    {"UpdateMaterial", "System.Void", "", kProtectedVirtual, DravikInstanceThunkFor<&UpdateMaterialBody>},
    {"UpdateGeometry", "System.Void", "", kProtectedVirtual, DravikInstanceThunkFor<&UpdateGeometryBody>},
    {"OnPopulateMesh", "System.Void", "VorlaEngine.Mesh", kProtectedVirtual, DravikInstanceThunkFor<&PopulateMeshBody>},
    {"OnPopulateMesh", "System.Void", "VorlaEngine.UI.VertexHelper", kProtectedVirtual, DravikInstanceThunkFor<&PopulateQuadBody>},
    {"Raycast", "System.Boolean", "VorlaEngine.Vector2,VorlaEngine.Camera", kVirtual, DravikInstanceThunkFor<&RaycastBody>},
    {"CrossFadeColor", "System.Void", "VorlaEngine.Color,System.Single,System.Boolean,System.Boolean,System.Boolean", kVirtual,
     DravikInstanceThunkFor<&CrossFadeColorFive>},
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kInterfaceMember, DravikInstanceThunkFor<&RebuildBody>},
    {"LayoutComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"GraphicUpdateComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"SetNativeSize", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Nothing>},
    {"get_transform", "VorlaEngine.Transform", "", kInterfaceMember | kDravikMethodSpecialName | kDravikMethodFinal,
     DravikInstanceThunkFor<&ElementTransform>},
    {"IsDestroyed", "System.Boolean", "", kDravikMethodPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&IsDestroyedBody>},
    {"get_depth", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetDepth>},
    {"get_rectTransform", "VorlaEngine.RectTransform", "", kAccessor, DravikInstanceThunkFor<&GraphicRectTransform>},
    {"get_canvasRenderer", "VorlaEngine.CanvasRenderer", "", kAccessor, DravikInstanceThunkFor<&GraphicCanvasRenderer>},
    {"get_canvas", "VorlaEngine.Canvas", "", kAccessor, DravikInstanceThunkFor<&GraphicCanvas>},
    {"get_defaultGraphicMaterial", "VorlaEngine.Material", "", kPublicStatic | kDravikMethodSpecialName, DravikThunkFor<&DefaultGraphicMaterial>},
    {"get_workerMesh", "VorlaEngine.Mesh", "", kDravikMethodFamily | kDravikMethodStatic | kDravikMethodSpecialName,
     DravikThunkFor<&WorkerMeshManaged>},
    {"get_useLegacyMeshGeneration", "System.Boolean", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&GetUseLegacy>},
    {"set_useLegacyMeshGeneration", "System.Void", "System.Boolean", kDravikMethodFamily | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&SetUseLegacy>},
    {"RegisterDirtyLayoutCallback", "System.Void", "VorlaEngine.Events.VorlaAction", kPublic, DravikInstanceThunkFor<&RegisterCallback<0>>},
    {"UnregisterDirtyLayoutCallback", "System.Void", "VorlaEngine.Events.VorlaAction", kPublic, DravikInstanceThunkFor<&UnregisterCallback<0>>},
    {"RegisterDirtyVerticesCallback", "System.Void", "VorlaEngine.Events.VorlaAction", kPublic, DravikInstanceThunkFor<&RegisterCallback<1>>},
    {"UnregisterDirtyVerticesCallback", "System.Void", "VorlaEngine.Events.VorlaAction", kPublic,
     DravikInstanceThunkFor<&UnregisterCallback<1>>},
    {"RegisterDirtyMaterialCallback", "System.Void", "VorlaEngine.Events.VorlaAction", kPublic, DravikInstanceThunkFor<&RegisterCallback<2>>},
    {"UnregisterDirtyMaterialCallback", "System.Void", "VorlaEngine.Events.VorlaAction", kPublic,
     DravikInstanceThunkFor<&UnregisterCallback<2>>},
    {"GetPixelAdjustedRect", "VorlaEngine.Rect", "", kPublic, DravikInstanceThunkFor<&GraphicGetPixelAdjustedRect>},
    {"PixelAdjustPoint", "VorlaEngine.Vector2", "VorlaEngine.Vector2", kPublic, DravikInstanceThunkFor<&PixelAdjustPointBody>},
    {"CrossFadeColor", "System.Void", "VorlaEngine.Color,System.Single,System.Boolean,System.Boolean", kPublic,
     DravikInstanceThunkFor<&CrossFadeColorFour>},
    {"CrossFadeAlpha", "System.Void", "System.Single,System.Single,System.Boolean", kPublic, DravikInstanceThunkFor<&GraphicCrossFadeAlpha>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDisable>},
    {"OnRectTransformDimensionsChange", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnRectTransformDimensionsChange>},
    {"OnBeforeTransformParentChanged", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnBeforeTransformParentChanged>},
    {"OnTransformParentChanged", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnTransformParentChanged>},
    {"OnCanvasHierarchyChanged", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnCanvasHierarchyChanged>},
    {"OnDidApplyAnimationProperties", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDidApplyAnimationProperties>},
};

// Named arrays because a string literal cannot be a template argument; an array with static
// storage can.
constexpr char kCanvasRendererName[] = "VorlaEngine.CanvasRenderer";
constexpr char kRectTransformName[] = "VorlaEngine.RectTransform";
const DravikAttributeDefinition kGraphicAttributes[] = {
    {"VorlaEngine.DisallowMultipleComponent"},
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kCanvasRendererName>},
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kRectTransformName>},
};
const char* const kGraphicInterfaces[] = {"VorlaEngine.UI.ICanvasElement"};

// Modifiers the graphic calls on its components.
constexpr uint32_t kAbstract = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodAbstract | kDravikMethodNewSlot;
const DravikMethodDefinition kMeshModifierMethods[] = {
    {"ModifyMesh", "System.Void", "VorlaEngine.Mesh", kAbstract, nullptr},
    {"ModifyMesh", "System.Void", "VorlaEngine.UI.VertexHelper", kAbstract, nullptr},
};
const DravikMethodDefinition kMaterialModifierMethods[] = {
    {"GetModifiedMaterial", "VorlaEngine.Material", "VorlaEngine.Material", kAbstract, nullptr},
};

// GraphicRegistry.
const DravikFieldDefinition kRegistryFields[] = {
    {"s_Instance", "VorlaEngine.UI.GraphicRegistry", offsetof(GraphicRegistryStatics, s_Instance), kDravikFieldPrivate | kDravikFieldStatic},
    {"s_EmptyList", "System.Collections.Generic.List`1<VorlaEngine.UI.Graphic>", offsetof(GraphicRegistryStatics, s_EmptyList),
     kDravikFieldPrivate | kDravikFieldStatic},
    {"m_Graphics", "System.Collections.Generic.Dictionary`2<VorlaEngine.Canvas,VorlaEngine.UI.Collections.IndexedSet`1<VorlaEngine.UI.Graphic>>",
     offsetof(GraphicRegistryScript, m_Graphics), kDravikFieldPrivate | kDravikFieldInitOnly},
};
GraphicRegistryScript* InstanceManaged()
{
    return RegistryInstance();
}
// GetGraphicsForCanvas is declared to return an IList, which covers both of its answers: a
// canvas's indexed set and the shared empty list.
const DravikMethodDefinition kRegistryMethods[] = {
    {"get_instance", "VorlaEngine.UI.GraphicRegistry", "", kPublicStatic | kDravikMethodSpecialName, DravikThunkFor<&InstanceManaged>},
    {"RegisterGraphicForCanvas", "System.Void", "VorlaEngine.Canvas,VorlaEngine.UI.Graphic", kPublicStatic,
     DravikThunkFor<&GraphicRegistryRegister>},
    {"UnregisterGraphicForCanvas", "System.Void", "VorlaEngine.Canvas,VorlaEngine.UI.Graphic", kPublicStatic,
     DravikThunkFor<&GraphicRegistryUnregister>},
    {"GetGraphicsForCanvas", "System.Collections.Generic.IList`1<VorlaEngine.UI.Graphic>", "VorlaEngine.Canvas", kPublicStatic,
     DravikThunkFor<&GraphicRegistryGetGraphicsForCanvas>},
};

// Misc.
void MiscDestroy(ObjectScript* object)
{
    // A null object is accepted and ignored. A game object is detached from its parent before it
    // is destroyed, so the parent no longer counts it among its children; other objects, such as
    // components, go straight to Destroy.
    if (IsNull(object))
        return;
    if (DravikObject* go = dravik_object_isinst(AsObject(object), ScriptClassOf<GameObjectScript>()))
        TransformSetParent(GetTransform(reinterpret_cast<GameObjectScript*>(go)), nullptr, true);
    Destroy(object);
}

void MiscDestroyImmediate(ObjectScript* object)
{
    if (IsNull(object))
        return;
    Destroy(object);
}
const DravikMethodDefinition kMiscMethods[] = {
    {"Destroy", "System.Void", "VorlaEngine.Object", kPublicStatic, DravikThunkFor<&MiscDestroy>},
    {"DestroyImmediate", "System.Void", "VorlaEngine.Object", kPublicStatic, DravikThunkFor<&MiscDestroyImmediate>},
};

constexpr uint32_t kInterface = kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract;
// The static sizes given for Graphic and GraphicRegistry reserve the blocks that Statics and
// RegistryStatics cast to their structs. The two modifier interfaces have abstract methods only
// and need no instance size.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "IMeshModifier", nullptr, kInterface, 0, {}, kMeshModifierMethods},
    {kUINamespace, "IMaterialModifier", nullptr, kInterface, 0, {}, kMaterialModifierMethods},
    {kUINamespace, "Graphic", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic | kDravikClassAbstract, sizeof(GraphicScript), kGraphicFields,
     kGraphicMethods, kGraphicAttributes, kGraphicInterfaces, nullptr, sizeof(GraphicStatics)},
    {kUINamespace, "GraphicRegistry", nullptr, kDravikClassPublic, sizeof(GraphicRegistryScript), kRegistryFields, kRegistryMethods, {}, {},
     nullptr, sizeof(GraphicRegistryStatics)},
    {kUINamespace, "Misc", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), {}, kMiscMethods},
};
} // namespace

void GraphicSetAllDirty(GraphicScript* graphic) { CallGraphic("SetAllDirty", graphic); }
// Called by every setter of every graphic: the declarations found once.
void GraphicSetLayoutDirty(GraphicScript* graphic)
{
    static Lazy method{&GraphicClass, "SetLayoutDirty", 0};
    Invoke(method(), graphic, {});
}

void GraphicSetVerticesDirty(GraphicScript* graphic)
{
    static Lazy method{&GraphicClass, "SetVerticesDirty", 0};
    Invoke(method(), graphic, {});
}

void GraphicSetMaterialDirty(GraphicScript* graphic)
{
    static Lazy method{&GraphicClass, "SetMaterialDirty", 0};
    Invoke(method(), graphic, {});
}

void GraphicRebuild(GraphicScript* graphic, int32_t update)
{
    CallGraphic("Rebuild", graphic, {&update});
}

// SetColor reports whether the value changed, so setting the same colour again queues nothing.
// Only the vertices are marked, as the colour is written into them and not into the material.
void GraphicSetColor(GraphicScript* graphic, ColorScript color)
{
    if (SetColor(graphic->m_Color, color))
        GraphicSetVerticesDirty(graphic);
}

// Looked up once and then kept, with a plain pointer test, as this is called on each rebuild.
RectTransformScript* GraphicRectTransform(GraphicScript* graphic)
{
    if (graphic->m_RectTransform == nullptr)
        graphic->m_RectTransform = AsRectTransform(GetTransform(&graphic->base.base.base.base));
    return graphic->m_RectTransform;
}

ComponentScript* GraphicCanvasRenderer(GraphicScript* graphic)
{
    if (graphic->m_CanvasRenderer == nullptr)
        graphic->m_CanvasRenderer = GetComponentFastPath(&graphic->base.base.base.base, dravik_class_get_type_object(RendererClass()));
    return graphic->m_CanvasRenderer;
}

// Unlike the two caches above it uses the engine's null test, and so searches again when the
// stored canvas counts as null. The result can still be null for a graphic outside any canvas;
// callers must test it.
BehaviourScript* GraphicCanvas(GraphicScript* graphic)
{
    if (IsNull(graphic->m_Canvas))
        CacheCanvas(graphic);
    return graphic->m_Canvas;
}

// Without snapping this is the rect transform's own rectangle; with it, the engine's pixel
// adjustment for the current canvas is applied.
RectScript GraphicGetPixelAdjustedRect(GraphicScript* graphic)
{
    if (!Snaps(graphic))
        return RectTransformGetRect(GraphicRectTransform(graphic));
    return RectTransformUtilityPixelAdjustRect(GraphicRectTransform(graphic), reinterpret_cast<ObjectScript*>(GraphicCanvas(graphic)));
}

// Walks from the graphic up through its parents and asks each raycast filter on the way; the first
// refusal ends the walk with false. A graphic that is not active and enabled is never hit. The
// point is not tested against the graphic's own rectangle here.
bool GraphicRaycast(GraphicScript* graphic, Vector2Script sp, ObjectScript* eventCamera)
{
    if (!IsActiveAndEnabled(&graphic->base.base.base))
        return false;
    static Lazy overrideSorting{&CanvasClass, "get_overrideSorting", 0};
    static Lazy ignoreParentGroups{&CanvasGroupClass, "get_ignoreParentGroups", 0};
    DravikClass* filterClass = ModuleClass("ICanvasRaycastFilter");
    // The filter interface may be absent from the module; then isValid stays null and is never
    // used, because only canvas groups count as filters.
    DravikMethod* isValid = filterClass != nullptr ? dravik_class_get_method_from_name(filterClass, "IsRaycastLocationValid", 2) : nullptr;
    static Lazy groupIsValid{&CanvasGroupClass, "IsRaycastLocationValid", 2};
    DravikObject* list = ListPool<ComponentScript>::Get();
    bool ignoreParents = false;
    for (TransformScript* t = GetTransform(&graphic->base.base.base.base); !IsNull(t);)
    {
        GetComponentsOfType(GetGameObject(&t->base), ScriptTypeOf<ComponentScript>(), list);
        bool continueTraversal = true;
        for (int32_t i = 0; i < dravik_list_count(list); ++i)
        {
            DravikObject* component = Element(list, i);
            // A canvas that overrides sorting ends the climb, but only after the other components
            // on the same object have been asked.
            if (dravik_object_isinst(component, CanvasClass()) != nullptr && InvokeValue<bool>(overrideSorting(), component))
                continueTraversal = false;
            const bool isGroup = dravik_object_isinst(component, CanvasGroupClass()) != nullptr;
            const bool isFilter = isGroup || (filterClass != nullptr && dravik_object_isinst(component, filterClass) != nullptr);
            if (!isFilter)
                continue;
            if (isGroup)
            {
                // Once a group ignores its parent groups, the groups met later are passed over,
                // while other filters are still asked. With group A on the graphic's parent set to
                // ignore and group B above it, A is asked and B is not.
                if (ignoreParents)
                    continue;
                ignoreParents = InvokeValue<bool>(ignoreParentGroups(), component);
            }
            DravikMethod* check = isGroup ? groupIsValid() : isValid;
            // The point is a value and goes by address; the camera is an object and goes as it is,
            // possibly null.
            if (!InvokeValue<bool>(check, component, {&sp, eventCamera}))
            {
                ListPool<ComponentScript>::Release(list);
                return false;
            }
        }
        t = continueTraversal ? TransformGetParent(t) : nullptr;
    }
    ListPool<ComponentScript>::Release(list);
    return true;
}

void GraphicCrossFadeColor(GraphicScript* graphic, ColorScript target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    CallGraphic("CrossFadeColor", graphic, {&target, &duration, &ignoreTimeScale, &useAlpha, &useRGB});
}

// The colour is zero only because the flags exclude the colour channels from the fade; the alpha
// alone is used.
void GraphicCrossFadeAlpha(GraphicScript* graphic, float alpha, float duration, bool ignoreTimeScale)
{
    GraphicCrossFadeColor(graphic, {0.0f, 0.0f, 0.0f, alpha}, duration, ignoreTimeScale, true, false);
}

// Made on first use, and again if the stored mesh has become null to the engine. Its contents
// belong to whichever graphic was generated last.
MeshScript* GraphicWorkerMesh()
{
    GraphicStatics& statics = Statics();
    if (IsNull(statics.s_Mesh))
    {
        statics.s_Mesh = NewMesh();
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_name(System.String)", AsObject(statics.s_Mesh), dravik_string_new("UI Worker Mesh"));
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_hideFlags(VorlaEngine.HideFlags)", AsObject(statics.s_Mesh), 61);
    }
    return statics.s_Mesh;
}

VertexHelperScript* GraphicVertexHelper()
{
    return Statics().s_VertexHelper;
}

void GraphicRegistryRegister(BehaviourScript* canvas, GraphicScript* graphic)
{
    if (IsNull(canvas))
        return;
    GraphicRegistryScript* registry = RegistryInstance();
    IndexedSetScript* set = nullptr;
    if (dravik_dictionary_try_get(registry->m_Graphics, canvas, &set))
    {
        IndexedSetAddUnique(set, AsObject(graphic));
        return;
    }
    // The new set is empty, so a plain add is enough here, while the branch above must guard
    // against a graphic that registers twice. A null canvas is ignored, so a graphic outside any
    // canvas is not filed.
    set = NewIndexedSet(GraphicClass());
    IndexedSetAdd(set, AsObject(graphic));
    dravik_dictionary_set(registry->m_Graphics, canvas, set);
}

void GraphicRegistryUnregister(BehaviourScript* canvas, GraphicScript* graphic)
{
    if (IsNull(canvas))
        return;
    GraphicRegistryScript* registry = RegistryInstance();
    IndexedSetScript* set = nullptr;
    if (!dravik_dictionary_try_get(registry->m_Graphics, canvas, &set))
        return;
    // Unregistering a graphic from a canvas that has no entry is harmless and returns above. The
    // emptied set is dropped so that the dictionary does not hold on to canvases without graphics.
    IndexedSetRemove(set, AsObject(graphic));
    if (IndexedSetCount(set) == 0)
        dravik_dictionary_remove(registry->m_Graphics, canvas);
}

// The set returned is the registry's own and changes as graphics come and go, so a caller that
// enables or disables graphics while walking it must allow for that. The empty list is shared by
// all callers and must not be added to.
DravikObject* GraphicRegistryGetGraphicsForCanvas(BehaviourScript* canvas)
{
    GraphicRegistryStatics& statics = RegistryStatics();
    IndexedSetScript* set = nullptr;
    if (canvas != nullptr && dravik_dictionary_try_get(statics.s_Instance->m_Graphics, canvas, &set))
        return AsObject(set);
    return statics.s_EmptyList;
}

std::span<const DravikClassDefinition> GetGraphicScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
