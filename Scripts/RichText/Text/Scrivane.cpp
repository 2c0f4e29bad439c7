/*
 * Gives the world-space text component its managed class: the tables near the end bind managed
 * names to functions defined here or in the included helpers. Setters and engine events raise
 * flags on the shared text record and register the text with the update manager, and the
 * pre-render rebuild then runs the layout those flags owe. The layout calls back through
 * WorldSizing for what depends on the mesh filter, the sub-objects and the transform. Mesh info 0
 * goes with the component's own mesh and mesh info i > 0 with sub-object i, so material, mesh and
 * sub-object share one index. OnEnable and OnDisable do nothing until Awake has set m_isAwake.
 */
#include "Scripts/RichText/Text/Scrivane.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Core/MaterialReference.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Layout/TextSizeQueries.h"
#include "Scripts/RichText/Layout/WordWrapState.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ArraySizes.h"
#include "Scripts/RichText/Text/ScrivaneMaterials.h"
#include "Scripts/RichText/Text/SubMesh.h"
#include "Scripts/RichText/Text/TextComponentCommon.h"
#include "Scripts/RichText/Text/TextInfoScripts.h"
#include "Scripts/RichText/Text/TextMeshGenerator.h"
#include "Scripts/RichText/Text/UpdateManager.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <limits>
#include <string>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using UIScripts::GraphicScript;
using Self = ScrivaneScript;

// For the mesh that ScrivaneMesh creates; the mesh filter and the canvas renderer get the
// inspector flag below instead.
constexpr int32_t kHiddenMeshFlags = 61;
constexpr int32_t kHiddenInInspector = 2;
// A world text seen in perspective is laid out at a tenth of the font's units.
constexpr float kPerspectiveUnitScale = 0.1f;

// The managed base classes are nested structs: one step of base gives the text, three give the
// graphic. AsComponent and WorldSizing::Owner reinterpret the pointer instead, which needs base to
// stay the first member.
TextScript* AsText(Self* self) { return &self->base; }
GraphicScript* AsGraphic(Self* self) { return &self->base.base.base; }
ComponentScript* AsComponent(Self* self) { return reinterpret_cast<ComponentScript*>(self); }
DravikObject* AsObject(void* object) { return static_cast<DravikObject*>(object); }
// The engine's equality, not a pointer test: a script object whose native object has been
// destroyed also compares equal to null. IsDestroyed relies on this when it asks the question of
// self.
bool IsNull(void* object) { return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr); }
bool IsActiveComponent(Self* self) { return UIScripts::IsActive(&AsGraphic(self)->base); }
bool ActiveInHierarchy(Self* self) { return GetActiveInHierarchy(GetGameObject(AsComponent(self))); }
GameObjectScript* OwnObject(Self* self) { return reinterpret_cast<GameObjectScript*>(GetGameObject(AsComponent(self))); }

// The null check has to come first, because m_CachedPtr is read through the script object. The
// dynamic cast gives null for a native object that is not a mesh.
Mesh* NativeMesh(ObjectScript* mesh)
{
    return IsNull(mesh) ? nullptr : dynamic_pptr_cast<Mesh>(mesh->m_CachedPtr);
}

// The way back from NativeMesh: mesh infos hold native pointers, while the bounds helper and the
// filters take the script object.
ObjectScript* ScriptMesh(Mesh* mesh)
{
    return mesh != nullptr ? reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(mesh)) : nullptr;
}

void SetHideFlags(void* object, int32_t flags)
{
    if (!IsNull(object))
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_hideFlags(VorlaEngine.HideFlags)", AsObject(object), flags);
}

// A null mesh is a valid argument and takes the filter's mesh away; OnDisable hides the text that
// way without destroying anything.
void SetSharedMesh(MeshFilterScript* filter, ObjectScript* mesh)
{
    if (!IsNull(filter))
        MeshFilterSetSharedMesh(filter, reinterpret_cast<MeshScript*>(mesh));
}

void SetSubObject(Self* self, int32_t index, SubMeshScript* sub)
{
    SetSubObjectAt(self->m_subTextObjects, SubMeshClass(), index, AsObject(sub));
}

// Starts at 1 because material 0 is drawn by the component itself, and stops at the first index
// without a sub-object, so the array has to be filled without gaps. The comparison avoids setting
// a state that the sub-object already has.
void SetActiveSubMeshes(Self* self, bool state)
{
    for (int32_t i = 1; SubMeshScript* sub = ScrivaneSubObject(self, i); ++i)
        if (GetEnabled(&sub->base.base) != state)
            SetEnabled(&sub->base.base, state);
}

// ---- managed bodies ----

void Construct(Self* self)
{
    // Stands for no scale seen yet. A scale of 1, for example, differs from it, so LateUpdate
    // takes the first changed transform as a new scale unless a layout has recorded the real one
    // before.
    self->m_previousLossyScaleY = -1.0f;
    self->m_maxCharacters = 8;
    self->m_subTextObjects = dravik_array_new(SubMeshClass(), 8);
    self->m_rectTransformCorners = dravik_array_new(ScriptClassOf<Vector3Script>(), 4);
    // The fields are set before the base constructor runs, the order C# gives to field
    // initialisers.
    UIScripts::CallBase(ScrivaneClass(), ".ctor", self);
}

// Finds or adds the components, loads the settings and the font, then adopts existing sub-objects.
// Without a font asset it warns and returns before m_isAwake is set, which leaves OnEnable and
// OnDisable without effect.
void Awake(Self* self)
{
    TextScript* text = AsText(self);
    GameObjectScript* go = OwnObject(self);
    self->m_renderer = GetComponent<RendererScript>(go);
    if (IsNull(self->m_renderer))
        self->m_renderer = &AddComponent<MeshRendererScript>(go)->base;
    ComponentScript* canvasRenderer = GetComponentFastPath(go, TypeObjectNamed("VorlaEngine.CanvasRenderer"));
    if (IsNull(canvasRenderer))
        canvasRenderer = AddComponent(go, TypeObjectNamed("VorlaEngine.CanvasRenderer"));
    SetHideFlags(canvasRenderer, kHiddenInInspector);
    text->m_rectTransform = UIScripts::GraphicRectTransform(AsGraphic(self));
    text->m_transform = GetTransform(AsComponent(self));
    self->m_meshFilter = GetComponent<MeshFilterScript>(go);
    if (IsNull(self->m_meshFilter))
        self->m_meshFilter = AddComponent<MeshFilterScript>(go);
    // Called for its effect: a missing mesh is created and handed to the filter.
    // ScrivaneMeshFilter looks for a filter but adds none, so the filter must be on the object
    // before this line.
    ScrivaneMesh(self);
    SetHideFlags(self->m_meshFilter, kHiddenInInspector);

    TextLoadDefaultSettings(text);
    TextLoadFontAsset(text);
    SettingsInstance();   // with the settings comes the default style sheet
    if (SCV_TextState* state = TextStateOf(text))
    {
        // The layout writes through mesh info 0, so the entry must exist and point at the
        // component's native mesh. Scrivo::ClearMesh makes the same check, as it can be called at
        // other times.
        SCV_TextInfo& info = state->textInfo;
        if (info.meshInfo.empty())
            info.meshInfo.resize_initialized(1);
        if (info.meshInfo[0].mesh == nullptr)
            info.meshInfo[0].mesh = NativeMesh(text->m_mesh);
    }
    if (IsNull(text->m_fontAsset))
    {
        TextWarnWithoutFont(AsText(self));
        return;
    }
    // Numbering starts at 1, since index 0 means the component's own mesh.
    int32_t next = 1;
    TextAdoptSubObjects(self->m_subTextObjects, SubMeshClass(), GetTransform(AsComponent(self)), next);
    // The first rebuild has to parse, lay out and measure, whatever values the flags had.
    // m_isAwake is set last because it opens OnEnable and OnDisable.
    text->m_isInputParsingRequired = true;
    text->m_havePropertiesChanged = true;
    text->m_isCalculateSizeRequired = true;
    text->m_isAwake = true;
}

void OnEnable(Self* self)
{
    TextScript* text = AsText(self);
    if (!text->m_isAwake)
        return;
    self->m_isRegisteredForEvents = true;
    // OnDisable took the mesh off the filter, so it is put back here; ScrivaneMesh gives the
    // filter a mesh only when it creates one.
    SetSharedMesh(ScrivaneMeshFilter(self), ScrivaneMesh(self));
    SetActiveSubMeshes(self, true);
    TextComputeMarginSize(text);
    text->m_isInputParsingRequired = true;
    text->m_havePropertiesChanged = true;
    // The flag may still be up from a registration that OnDisable removed. Left set, it would make
    // SetVerticesDirty return early on the next line and the text would not be registered again.
    text->m_verticesAlreadyDirty = false;
    UIScripts::GraphicSetVerticesDirty(AsGraphic(self));
}

void OnDisable(Self* self)
{
    if (!AsText(self)->m_isAwake)
        return;
    SCV_UpdateManager::UnRegisterTextElementForRebuild(AsText(self));
    // Only the filter loses the mesh; the mesh and its contents stay for the next OnEnable.
    SetSharedMesh(ScrivaneMeshFilter(self), nullptr);
    SetActiveSubMeshes(self, false);
}

void OnDestroy(Self* self)
{
    TextScript* text = AsText(self);
    if (!IsNull(text->m_mesh))
    {
        // Mesh infos hold plain native pointers, so those to this mesh are cleared before it is
        // destroyed. The order matters: afterwards NativeMesh gives null and the comparison no
        // longer finds them.
        if (SCV_TextState* state = TextStateOf(text))
            for (SCV_MeshInfo& mesh : state->textInfo.meshInfo)
                if (mesh.mesh == NativeMesh(text->m_mesh))
                    mesh.mesh = nullptr;
        DestroyImmediate(text->m_mesh);
    }
    self->m_isRegisteredForEvents = false;
    SCV_UpdateManager::UnRegisterTextElementForRebuild(text);
    UIScripts::CallBase(ScrivaneClass(), "OnDestroy", self);
}

void OnTransformParentChanged(Self* self)
{
    UIScripts::GraphicSetVerticesDirty(AsGraphic(self));
    UIScripts::GraphicSetLayoutDirty(AsGraphic(self));
}

void OnRectTransformDimensionsChange(Self* self)
{
    // The margins follow from the rectangle, so they are computed before the rebuild that lays the
    // text out within them is requested.
    TextComputeMarginSize(AsText(self));
    UIScripts::GraphicSetVerticesDirty(AsGraphic(self));
    UIScripts::GraphicSetLayoutDirty(AsGraphic(self));
}

void OnDidApplyAnimationProperties(Self* self)
{
    // An animation writes the fields directly and does not tell which ones, so both the text
    // properties and the mask are taken as changed.
    AsText(self)->m_havePropertiesChanged = true;
    self->m_isMaskUpdateRequired = true;
    UIScripts::GraphicSetVerticesDirty(AsGraphic(self));
}

bool IsDestroyed(Self* self) { return IsNull(self); }

// No scheduler-busy check and no dirty callbacks: the world text's own scheduler.
void SetVerticesDirty(Self* self)
{
    TextScript* text = AsText(self);
    // m_verticesAlreadyDirty means that a registration is pending. Rebuild lowers it after the
    // pre-render step, so ten changes in one frame register the text once. An inactive text may
    // ignore the call, because OnEnable asks again.
    if (text->m_verticesAlreadyDirty || IsDestroyed(self) || !IsActiveComponent(self))
        return;
    SCV_UpdateManager::RegisterTextElementForGraphicRebuild(text);
    text->m_verticesAlreadyDirty = true;
}

void SetLayoutDirty(Self* self)
{
    TextScript* text = AsText(self);
    // The preferred sizes go stale even for an inactive text or one already marked, so these two
    // flags are raised before the early return.
    text->m_isPreferredWidthDirty = true;
    text->m_isPreferredHeightDirty = true;
    if (text->m_layoutAlreadyDirty || IsDestroyed(self) || !IsActiveComponent(self))
        return;
    // Flags only: no rebuild is registered here. The callers in this file pair the call with
    // SetVerticesDirty or register the text themselves, as SetAutoSize does.
    text->m_layoutAlreadyDirty = true;
    text->m_isLayoutDirty = true;
}

// Unlike the other two dirty calls, this one acts at once instead of waiting for the rebuild.
void SetMaterialDirty(Self* self) { ScrivaneUpdateMaterial(self); }

void SetAllDirty(Self* self)
{
    AsText(self)->m_isInputParsingRequired = true;
    UIScripts::GraphicSetLayoutDirty(AsGraphic(self));
    UIScripts::GraphicSetVerticesDirty(AsGraphic(self));
    UIScripts::GraphicSetMaterialDirty(AsGraphic(self));
}

void OnPreRenderObject(Self* self)
{
    // Rebuild, both forms of ForceMeshUpdate and the animation branch of LateUpdate come through
    // here. Work is done only when a property change or a dirty layout owes it, which is why the
    // forcing callers raise m_havePropertiesChanged first.
    TextScript* text = AsText(self);
    if (!text->m_isAwake && !text->m_ignoreActiveState && !IsActiveComponent(self))
        return;
    self->m_autoSizeIterationCount = 0;
    if (!text->m_havePropertiesChanged && !text->m_isLayoutDirty)
        return;
    if (self->m_isMaskUpdateRequired)
    {
        // The mask is brought up to date before the layout, and its flag is lowered so that later
        // layouts skip the step until something raises it again.
        ScrivaneUpdateMask(self);
        self->m_isMaskUpdateRequired = false;
    }
    TextRunOwedLayout(text);
}

void Rebuild(Self* self, int32_t update)
{
    if (IsDestroyed(self))
        return;
    TextScript* text = AsText(self);
    if (update == UIScripts::kCanvasUpdatePreRender)
    {
        OnPreRenderObject(self);
        // Lowered after the layout: while the flags are still up, dirty calls made during it do
        // not register the text a second time.
        text->m_verticesAlreadyDirty = false;
        text->m_layoutAlreadyDirty = false;
        if (text->m_isMaterialDirty)
        {
            ScrivaneUpdateMaterial(self);
            text->m_isMaterialDirty = false;
        }
    }
    else if (update == UIScripts::kCanvasUpdatePrelayout && text->m_autoSizeTextContainer)
    {
        // No limit in either direction, so the preferred size does not depend on the present
        // rectangle, which is then set to that size.
        const float unbounded = std::numeric_limits<float>::infinity();
        UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(text), TextGetPreferredValues(text, unbounded, unbounded));
    }
}

int32_t GetSortingLayerID(Self* self) { return RendererSortingLayerID(ScrivaneRenderer(self)); }
void SetSortingLayerID(Self* self, int32_t id) { RendererSetSortingLayerID(ScrivaneRenderer(self), id); }
int32_t GetSortingOrder(Self* self) { return RendererSortingOrder(ScrivaneRenderer(self)); }
void SetSortingOrder(Self* self, int32_t order) { RendererSetSortingOrder(ScrivaneRenderer(self), order); }

bool GetAutoSize(Self* self) { return AsText(self)->m_autoSizeTextContainer; }

void SetAutoSize(Self* self, bool value)
{
    TextScript* text = AsText(self);
    if (text->m_autoSizeTextContainer == value)
        return;
    // Switching on registers the text for the layout rebuild, whose prelayout step resizes the
    // rectangle. Switching off leaves the rectangle at its last size.
    text->m_autoSizeTextContainer = value;
    if (value)
    {
        SCV_UpdateManager::RegisterTextElementForLayoutRebuild(text);
        UIScripts::GraphicSetLayoutDirty(AsGraphic(self));
    }
}

ObjectScript* GetTextContainer(Self*) { return nullptr; }
ObjectScript* GetMesh(Self* self) { return ScrivaneMesh(self); }
RendererScript* GetRenderer(Self* self) { return ScrivaneRenderer(self); }
MeshFilterScript* GetMeshFilter(Self* self) { return ScrivaneMeshFilter(self); }

// The array allocated in the constructor is passed along here and in ComputeMarginSize instead of
// a new one for each call. WorldSizing::LocalCorners gives the layout that same array as it was
// last filled.
DravikArray* GetTextContainerLocalCorners(Self* self) { return TextFillLocalCorners(AsText(self), self->m_rectTransformCorners); }
void ComputeMarginSize(Self* self) { TextComputeMarginSizeInto(AsText(self), self->m_rectTransformCorners); }

void ForceMeshUpdate(Self* self)
{
    // The layout runs within this call, not at the next rebuild; without the flag
    // OnPreRenderObject would return for an unchanged text.
    AsText(self)->m_havePropertiesChanged = true;
    OnPreRenderObject(self);
}

void ForceMeshUpdateIgnoring(Self* self, bool)
{
    AsText(self)->m_havePropertiesChanged = true;
    // Lets OnPreRenderObject go on for a text that is neither awake nor active.
    AsText(self)->m_ignoreActiveState = true;
    OnPreRenderObject(self);
}

// The mesh filters already hold the meshes: only the bounds follow.
void UpdateGeometry(Self*, ObjectScript* mesh, int32_t) { RecalculateMeshBounds(mesh); }

void UploadAll(Self* self, bool clearTails, int32_t flags = SCV_MeshInfo::kUploadAll)
{
    SCV_TextState* state = TextStateOf(AsText(self));
    if (state == nullptr)
        return;
    SCV_TextInfo& info = state->textInfo;
    // Both limits are needed: the mesh infos can outnumber the materials of the current text, and
    // entries past materialCount belong to no material of it.
    for (int32_t i = 0; i < info.materialCount && i < static_cast<int32_t>(info.meshInfo.size()); ++i)
    {
        SCV_MeshInfo& mesh = info.meshInfo[i];
        // The buffers of a sub-mesh may be longer than the current text needs and still hold
        // glyphs of an earlier, longer one. The tail is cleared before the upload so that those
        // are not drawn.
        if (clearTails && i > 0)
            mesh.ClearUnusedVertices();
        // Without a sub-object there is no filter to show the mesh, so nothing is uploaded; later
        // indices are still tried.
        if (i > 0 && ScrivaneSubObject(self, i) == nullptr)
            continue;
        mesh.UploadVertexData(flags);
        // The bounds are computed from the mesh's own vertices, so this has to follow the upload.
        RecalculateMeshBounds(ScriptMesh(mesh.mesh));
    }
}

// Sends only the vertex streams named by the flags and leaves the buffer tails as they are; the
// form without arguments sends all streams and clears the tails of the sub-meshes.
void UpdateVertexDataFlags(Self* self, int32_t flags) { UploadAll(self, false, flags); }
void UpdateVertexData(Self* self) { UploadAll(self, true); }

void ClearMesh(Self* self, bool upload)
{
    SCV_TextState* state = TextStateOf(AsText(self));
    if (state == nullptr)
        return;
    SCV_TextInfo& info = state->textInfo;
    // Can run before any layout has filled the mesh infos, so entry 0 is made here when missing
    // and tied to the component's mesh, which ScrivaneMesh creates if need be.
    if (info.meshInfo.empty())
        info.meshInfo.resize_initialized(1);
    if (info.meshInfo[0].mesh == nullptr)
        info.meshInfo[0].mesh = NativeMesh(ScrivaneMesh(self));
    info.ClearMeshInfo(upload);
}

void SetMeshFilters(Self* self, bool state)
{
    // With state false the components stay enabled and the meshes keep their contents; only the
    // filters are emptied, and a later call with true gives them the same meshes back.
    SetSharedMesh(ScrivaneMeshFilter(self), state ? ScrivaneMesh(self) : nullptr);
    for (int32_t i = 1; SubMeshScript* sub = ScrivaneSubObject(self, i); ++i)
        if (MeshFilterScript* filter = SubMeshMeshFilter(sub); !IsNull(filter))
            SetSharedMesh(filter, state ? SubMeshMesh(sub) : nullptr);
}

void ClearSubMeshObjects(Self* self)
{
    for (int32_t i = 1; SubMeshScript* sub = ScrivaneSubObject(self, i); ++i)
    {
        const std::string message = kSubMeshDestroyedLog + std::to_string(i);
        DebugLogText(kScriptLogLog, message.c_str(), reinterpret_cast<ObjectScript*>(self));
        // Destroys the sub-object's whole game object, not just its sub-mesh component, and does
        // so at once instead of at the end of the frame.
        DestroyImmediate(reinterpret_cast<ObjectScript*>(GetGameObject(reinterpret_cast<ComponentScript*>(sub))));
    }
}

BoundsScript GetCompoundBounds(Self* self)
{
    // Starts from the component's own mesh and widens the box by the mesh of each sub-object. The
    // mesh bounds are those of the last recalculation, so buffers that were filled but not
    // uploaded do not count.
    CompoundBox box(MeshBoundsOf(ScrivaneMesh(self)));
    for (int32_t i = 1; SubMeshScript* sub = ScrivaneSubObject(self, i); ++i)
        box.Add(MeshBoundsOf(SubMeshMesh(sub)));
    return box.Result();
}

// What the world component does differently: 4 vertices per character (8
// volumetric), sub-objects at the text's origin whose unused ones get empty
// meshes, a tenth of the font's units in perspective, the lossy scale packed
// as it is, and meshes uploaded in place (the filters hold them).
class WorldSizing final : public TextComponentSizing
{
public:
    int32_t VerticesPerCharacter(TextScript* text) override { return text->m_isVolumetricText ? 8 : 4; }
    Mesh* ComponentMesh(TextScript* text) override { return NativeMesh(ScrivaneMesh(Owner(text))); }
    Mesh* PrepareSubObject(TextScript* text, int32_t j, const MaterialReference& reference, bool& created) override
    {
        Self* self = Owner(text);
        created = false;
        SubMeshScript* sub = ScrivaneSubObject(self, j);
        if (sub == nullptr)
        {
            sub = SubMeshAddSubTextObject(self, reference);
            if (sub == nullptr)
                return nullptr;
            // The material step below is given only the index j, so a new sub-object must already
            // be in the array at that index.
            SetSubObject(self, j, sub);
            created = true;
        }
        WorldSubMaterials subs(self);
        // Done for an existing sub-object too, since index j may have stood for another material
        // in the previous text.
        TextAssignSubObjectMaterial(subs, j, reference);
        return NativeMesh(SubMeshMesh(sub));
    }
    void ClearUnusedSubObjects(TextScript* text, int32_t materialCount) override
    {
        SCV_TextState* state = TextStateOf(text);
        // With two materials, indices 0 and 1 are in use, so sub-objects 2, 3 and so on are
        // emptied. The floor of 1 keeps the component's own mesh out when materialCount is 0. The
        // size check is needed because sub-objects can outnumber the mesh infos, for instance
        // after Awake has adopted them.
        for (int32_t i = std::max(materialCount, 1); ScrivaneSubObject(Owner(text), i) != nullptr; ++i)
            if (state != nullptr && i < static_cast<int32_t>(state->textInfo.meshInfo.size()))
                state->textInfo.meshInfo[i].Clear(true);
    }
    float UnitScale(TextScript* text) override { return text->m_isOrthographic ? 1.0f : kPerspectiveUnitScale; }
    bool IsMaskingEnabled(TextScript* text) override { return Owner(text)->m_isMaskingEnabled; }
    void SetMasking(TextScript* text, bool enabled) override
    {
        if (enabled)
            ScrivaneEnableMasking(Owner(text));
        else
            ScrivaneDisableMasking(Owner(text));
    }
    void ClearMesh(TextScript* text) override { Scrivo::ClearMesh(Owner(text), true); }
    float PackingScale(TextScript* text) override
    {
        Self* self = Owner(text);
        // Besides answering the layout, this records which scale goes into the vertices.
        // LateUpdate compares against it to tell whether the packed scale is out of date.
        self->m_previousLossyScaleY = LossyScale(GetTransform(AsComponent(self))).y;
        return self->m_previousLossyScaleY;
    }
    const Vector3Script* LocalCorners(TextScript* text) override
    {
        // Not refilled here: the layout gets the corners of the last computation.
        DravikArray* corners = Owner(text)->m_rectTransformCorners;
        return corners != nullptr ? dravik_array_data<Vector3Script>(corners) : nullptr;
    }
    void Upload(TextScript* text) override
    {
        Self* self = Owner(text);
        // An inactive text keeps its filled buffers without uploading them, so a forced layout
        // still yields text info.
        if (IsActiveComponent(self))
        {
            // Marked before the upload, since this tells the engine that the mesh will be
            // rewritten often.
            if (Mesh* mesh = NativeMesh(ScrivaneMesh(self)))
                mesh->MarkDynamic();
            UploadAll(self, true);
        }
    }
    int32_t& AutoSizeIterations(TextScript* text) override { return Owner(text)->m_autoSizeIterationCount; }
    float SubObjectPadding(TextScript* text, int32_t index) override
    {
        const SubMeshScript* sub = ScrivaneSubObject(Owner(text), index);
        // A missing sub-object counts as no padding, so the layout need not check for one.
        return sub != nullptr ? sub->m_padding : 0.0f;
    }

private:
    // Valid only for a text that is a Scrivane: the TextScript is its first member, so both
    // pointers hold the same address. The callers in this file pass AsText(self), which meets
    // this.
    static Self* Owner(TextScript* text) { return reinterpret_cast<Self*>(text); }
};

void GenerateTextMesh(Self* self)
{
    // WorldSizing has no fields and reads everything through Owner, so a new one on the stack for
    // each call loses nothing.
    WorldSizing kind;
    GenerateTextMeshFor(AsText(self), kind);
}

int32_t SetArraySizes(Self* self)
{
    WorldSizing sizing;
    return SetArraySizesFor(AsText(self), sizing);
}

Vector2Script CalculatePreferredValues(Self* self, float fontSize, Vector2Script margin, bool ignoreAutoSizing)
{
    return CalculatePreferredValuesBase(AsText(self), fontSize, margin, ignoreAutoSizing);
}

// The world text has no measuring path of its own: both queries lay it out,
// without geometry, so the drawn mesh is not replaced by one laid out
// without limits; the next rebuild lays it out in its rectangle again.
void CalculateLayoutInputHorizontal(Self* self)
{
    TextScript* text = AsText(self);
    if (!ActiveInHierarchy(self))
        return;
    // Saved before the early return on purpose. The vertical query writes this value back after
    // measuring and sets it itself only when automatic sizing is on, so a stale true would switch
    // sizing on for a text that has it off.
    self->m_savedAutoSizeMode = text->m_enableAutoSizing;
    if (!text->m_isCalculateSizeRequired && !TransformHasChanged(reinterpret_cast<TransformScript*>(TextRectTransform(text))))
        return;
    text->m_minWidth = 0.0f;
    text->m_flexibleWidth = 0.0f;
    // With automatic sizing on, the width is measured starting from the largest allowed size.
    if (text->m_enableAutoSizing)
        text->m_fontSize = text->m_fontSizeMax;
    // Margins this large keep the text from wrapping, so the pass yields the width of its unbroken
    // lines.
    text->m_marginWidth = kLargePositiveFloat;
    text->m_marginHeight = kLargePositiveFloat;
    // A truncated text is parsed again so that the whole input is measured, not just the part that
    // was shown.
    if (text->m_isInputParsingRequired || text->m_isTextTruncated)
        TextParseInputText(text);
    text->m_renderMode = kTextRenderLayoutOnly;
    TextGenerateTextMesh(text);
    text->m_renderMode = kTextRenderAll;
    // Replaces the huge margins with those of the rectangle, which the vertical query needs for
    // its width. m_isCalculateSizeRequired stays set, because the vertical query comes after this
    // one, tests it too and then clears it.
    TextComputeMarginSize(text);
    text->m_isLayoutDirty = true;
}

void CalculateLayoutInputVertical(Self* self)
{
    TextScript* text = AsText(self);
    if (!ActiveInHierarchy(self))
        return;
    if (!text->m_isCalculateSizeRequired && !TransformHasChanged(reinterpret_cast<TransformScript*>(TextRectTransform(text))))
    {
        text->m_isCalculateSizeRequired = false;
        return;
    }
    text->m_minHeight = 0.0f;
    text->m_flexibleHeight = 0.0f;
    // The height is measured at the font size already chosen, so automatic sizing is switched off
    // for the pass and its state kept for the restore below.
    if (text->m_enableAutoSizing)
    {
        self->m_savedAutoSizeMode = true;
        text->m_enableAutoSizing = false;
    }
    // Only the height is unlimited. The width margin stays that of the rectangle, so lines wrap
    // where they will when drawn and their number gives the height.
    text->m_marginHeight = kLargePositiveFloat;
    text->m_renderMode = kTextRenderLayoutOnly;
    TextGenerateTextMesh(text);
    // Gives back either the true stored just above or the value the horizontal query saved.
    text->m_enableAutoSizing = self->m_savedAutoSizeMode;
    text->m_renderMode = kTextRenderAll;
    TextComputeMarginSize(text);
    text->m_isLayoutDirty = true;
    text->m_isCalculateSizeRequired = false;
}

// The changed flag stays set: other scripts of the object may read it.
void LateUpdate(Self* self)
{
    TextScript* text = AsText(self);
    auto* transform = reinterpret_cast<TransformScript*>(TextRectTransform(text));
    if (!IsNull(transform) && TransformHasChanged(transform))
    {
        const float y = LossyScale(transform).y;
        // A changed scale alone moves no glyph, so only the scale packed into the vertices is
        // rewritten. When properties have changed too, this is skipped because the coming layout
        // packs the scale itself. Going from 1 to 2 rewrites once and stores 2; on the next frame
        // the transform's flag may still be up, but 2 equals 2 and nothing happens.
        if (!text->m_havePropertiesChanged && y != self->m_previousLossyScaleY && text->m_text != nullptr && dravik_string_length(text->m_text) > 0)
        {
            ScrivaneUpdateSDFScale(self, y);
            self->m_previousLossyScaleY = y;
        }
    }
    // Such a text is laid out again on every LateUpdate, directly and without a registration, as
    // if a property had changed each frame.
    if (text->m_isUsingLegacyAnimationComponent)
    {
        text->m_havePropertiesChanged = true;
        OnPreRenderObject(self);
    }
}

void UpdateSDFScaleManaged(Self* self, float scaleY) { ScrivaneUpdateSDFScale(self, scaleY); }

TextInfoScript* GetTextInfo(Self* self, DravikString* value)
{
    const SCV_TextInfo* info = TextLayOutOther(AsText(self), value);
    return info != nullptr ? NewTextInfoScript(AsText(self), info) : nullptr;
}

void UpdateFontAsset(Self* self) { TextLoadFontAsset(AsText(self)); }

// Without the new-slot flag a virtual method takes over the base class's slot with the same name
// and signature. A name or parameter string in the table that does not match the base exactly
// therefore makes a separate method, and calls through the base do not reach it.
constexpr uint32_t kOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kPublicOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kAccessorOverride = kPublicOverride | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// A new slot together with final is the form C# gives to a method that implements an interface
// without being declared virtual.
constexpr uint32_t kInterface = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig | kDravikMethodFinal;
// For state that is not saved with the object: the constructor, Awake or the first use has to set
// it up again.
constexpr uint32_t kNotStored = kDravikFieldPrivate | kDravikFieldNotSerialized;
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};

// Saved data is keyed by the managed name, so renaming a kStored entry loses the values in
// existing scenes. The managed name may differ from the struct member, as m_EnvMapMatrix does from
// m_envMapMatrix; the offset is what ties them together.
const DravikFieldDefinition kFields[] = {
    {"m_hasFontAssetChanged", "System.Boolean", offsetof(Self, m_hasFontAssetChanged), kDravikFieldPrivate, kStored},
    {"m_previousLossyScaleY", "System.Single", offsetof(Self, m_previousLossyScaleY), kNotStored},
    {"m_renderer", "VorlaEngine.Renderer", offsetof(Self, m_renderer), kDravikFieldPrivate, kStored},
    {"m_meshFilter", "VorlaEngine.MeshFilter", offsetof(Self, m_meshFilter), kNotStored},
    {"m_maxCharacters", "System.Int32", offsetof(Self, m_maxCharacters), kNotStored},
    {"m_subTextObjects", "Scrivo.SCV_SubMesh[]", offsetof(Self, m_subTextObjects), kDravikFieldPrivate, kStored},
    {"m_isMaskingEnabled", "System.Boolean", offsetof(Self, m_isMaskingEnabled), kNotStored},
    {"m_isMaskUpdateRequired", "System.Boolean", offsetof(Self, m_isMaskUpdateRequired), kNotStored},
    {"m_maskType", "Scrivo.MaskingTypes", offsetof(Self, m_maskType), kDravikFieldPrivate, kStored},
    {"m_EnvMapMatrix", "VorlaEngine.Matrix4x4", offsetof(Self, m_envMapMatrix), kNotStored},
    {"m_RectTransformCorners", "VorlaEngine.Vector3[]", offsetof(Self, m_rectTransformCorners), kNotStored},
    {"m_isRegisteredForEvents", "System.Boolean", offsetof(Self, m_isRegisteredForEvents), kNotStored},
    {"m_autoSizeIterationCount", "System.Int32", offsetof(Self, m_autoSizeIterationCount), kNotStored},
    {"m_savedAutoSizeMode", "System.Boolean", offsetof(Self, m_savedAutoSizeMode), kNotStored},
};

// The type strings must agree with the C++ signature of the bound function. Overloads share a name
// and are told apart by the parameter string, as with the three SetMask entries, each bound to its
// own function. LateUpdate can be private because the engine finds it by name.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Awake", "System.Void", "", kOverride, DravikInstanceThunkFor<&Awake>},
    {"OnEnable", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnDisable>},
    {"OnDestroy", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnDestroy>},
    {"OnRectTransformDimensionsChange", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnRectTransformDimensionsChange>},
    {"OnTransformParentChanged", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnTransformParentChanged>},
    {"OnDidApplyAnimationProperties", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnDidApplyAnimationProperties>},
    {"LateUpdate", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&LateUpdate>},
    {"SetAllDirty", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetAllDirty>},
    {"SetLayoutDirty", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetLayoutDirty>},
    {"SetVerticesDirty", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetVerticesDirty>},
    {"SetMaterialDirty", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetMaterialDirty>},
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kPublicOverride, DravikInstanceThunkFor<&Rebuild>},
    {"UpdateMaterial", "System.Void", "", kOverride, DravikInstanceThunkFor<&ScrivaneUpdateMaterial>},
    {"get_autoSizeTextContainer", "System.Boolean", "", kAccessorOverride, DravikInstanceThunkFor<&GetAutoSize>},
    {"set_autoSizeTextContainer", "System.Void", "System.Boolean", kAccessorOverride, DravikInstanceThunkFor<&SetAutoSize>},
    {"get_mesh", "VorlaEngine.Mesh", "", kAccessorOverride, DravikInstanceThunkFor<&GetMesh>},
    {"get_textContainer", "Scrivo.TextContainer", "", kAccessor, DravikInstanceThunkFor<&GetTextContainer>},
    {"get_renderer", "VorlaEngine.Renderer", "", kAccessor, DravikInstanceThunkFor<&GetRenderer>},
    {"get_meshFilter", "VorlaEngine.MeshFilter", "", kAccessor, DravikInstanceThunkFor<&GetMeshFilter>},
    {"get_sortingLayerID", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetSortingLayerID>},
    {"set_sortingLayerID", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&SetSortingLayerID>},
    {"get_sortingOrder", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetSortingOrder>},
    {"set_sortingOrder", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&SetSortingOrder>},
    {"get_maskType", "Scrivo.MaskingTypes", "", kAccessor, DravikInstanceThunkFor<&ScrivaneGetMaskType>},
    {"set_maskType", "System.Void", "Scrivo.MaskingTypes", kAccessor, DravikInstanceThunkFor<&ScrivaneSetMaskType>},
    {"SetMask", "System.Void", "Scrivo.MaskingTypes", kDravikMethodPublic, DravikInstanceThunkFor<&ScrivaneSetMask>},
    {"SetMask", "System.Void", "Scrivo.MaskingTypes,VorlaEngine.Vector4", kDravikMethodPublic, DravikInstanceThunkFor<&ScrivaneSetMaskWith>},
    {"SetMask", "System.Void", "Scrivo.MaskingTypes,VorlaEngine.Vector4,System.Single,System.Single", kDravikMethodPublic,
     DravikInstanceThunkFor<&ScrivaneSetMaskWithSoftness>},
    {"SetMaskCoordinates", "System.Void", "VorlaEngine.Vector4", kDravikMethodPublic, DravikInstanceThunkFor<&ScrivaneSetMaskCoordinates>},
    {"SetMaskCoordinates", "System.Void", "VorlaEngine.Vector4,System.Single,System.Single", kDravikMethodPublic,
     DravikInstanceThunkFor<&ScrivaneSetMaskCoordinatesWithSoftness>},
    {"EnableMasking", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&ScrivaneEnableMasking>},
    {"DisableMasking", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&ScrivaneDisableMasking>},
    {"UpdateMask", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&ScrivaneUpdateMask>},
    {"LoadFontAsset", "System.Void", "", kOverride, DravikInstanceThunkFor<&ScrivaneLoadFontAsset>},
    {"UpdateFontAsset", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&UpdateFontAsset>},
    {"SetSharedMaterial", "System.Void", "VorlaEngine.Material", kOverride, DravikInstanceThunkFor<&ScrivaneSetSharedMaterial>},
    {"GetMaterial", "VorlaEngine.Material", "VorlaEngine.Material", kOverride, DravikInstanceThunkFor<&ScrivaneGetMaterial>},
    {"GetSharedMaterials", "VorlaEngine.Material[]", "", kOverride, DravikInstanceThunkFor<&ScrivaneGetSharedMaterials>},
    {"SetSharedMaterials", "System.Void", "VorlaEngine.Material[]", kOverride, DravikInstanceThunkFor<&ScrivaneSetSharedMaterials>},
    {"GetMaterials", "VorlaEngine.Material[]", "VorlaEngine.Material[]", kOverride, DravikInstanceThunkFor<&ScrivaneGetMaterials>},
    {"SetFaceColor", "System.Void", "VorlaEngine.Color32", kOverride, DravikInstanceThunkFor<&ScrivaneSetFaceColor>},
    {"SetOutlineColor", "System.Void", "VorlaEngine.Color32", kOverride, DravikInstanceThunkFor<&ScrivaneSetOutlineColor>},
    {"SetOutlineThickness", "System.Void", "System.Single", kOverride, DravikInstanceThunkFor<&ScrivaneSetOutlineThickness>},
    {"SetShaderDepth", "System.Void", "", kOverride, DravikInstanceThunkFor<&ScrivaneSetShaderDepth>},
    {"SetCulling", "System.Void", "", kOverride, DravikInstanceThunkFor<&ScrivaneSetCulling>},
    {"SetPerspectiveCorrection", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&ScrivaneSetPerspectiveCorrection>},
    {"UpdateEnvMapMatrix", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&ScrivaneUpdateEnvMapMatrix>},
    {"GetPaddingForMaterial", "System.Single", "", kOverride, DravikInstanceThunkFor<&ScrivaneGetPaddingForMaterial>},
    {"GetPaddingForMaterial", "System.Single", "VorlaEngine.Material", kOverride, DravikInstanceThunkFor<&ScrivaneGetPaddingForMaterialOf>},
    {"UpdateMeshPadding", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&ScrivaneUpdateMeshPadding>},
    {"GetTextContainerLocalCorners", "VorlaEngine.Vector3[]", "", kOverride, DravikInstanceThunkFor<&GetTextContainerLocalCorners>},
    {"ForceMeshUpdate", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&ForceMeshUpdate>},
    {"ForceMeshUpdate", "System.Void", "System.Boolean", kPublicOverride, DravikInstanceThunkFor<&ForceMeshUpdateIgnoring>},
    {"UpdateGeometry", "System.Void", "VorlaEngine.Mesh,System.Int32", kPublicOverride, DravikInstanceThunkFor<&UpdateGeometry>},
    {"UpdateVertexData", "System.Void", "System.Int32", kPublicOverride, DravikInstanceThunkFor<&UpdateVertexDataFlags>},
    {"UpdateVertexData", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&UpdateVertexData>},
    {"SetArraySizes", "System.Int32", "", kOverride, DravikInstanceThunkFor<&SetArraySizes>},
    {"GenerateTextMesh", "System.Void", "", kOverride, DravikInstanceThunkFor<&GenerateTextMesh>},
    {"AdjustLineOffset", "System.Void", "System.Int32,System.Int32,System.Single", kOverride, DravikInstanceThunkFor<&Scrivo::AdjustLineOffset>},
    {"CalculatePreferredValues", "VorlaEngine.Vector2", "System.Single,VorlaEngine.Vector2,System.Boolean", kOverride,
     DravikInstanceThunkFor<&CalculatePreferredValues>},
    {"GetCompoundBounds", "VorlaEngine.Bounds", "", kOverride, DravikInstanceThunkFor<&GetCompoundBounds>},
    {"GetTextInfo", "Scrivo.SCV_TextInfo", "System.String", kPublicOverride, DravikInstanceThunkFor<&GetTextInfo>},
    {"ComputeMarginSize", "System.Void", "", kOverride, DravikInstanceThunkFor<&ComputeMarginSize>},
    {"SetActiveSubMeshes", "System.Void", "System.Boolean", kOverride, DravikInstanceThunkFor<&SetActiveSubMeshes>},
    {"ClearSubMeshObjects", "System.Void", "", kOverride, DravikInstanceThunkFor<&ClearSubMeshObjects>},
    {"ClearMesh", "System.Void", "System.Boolean", kPublicOverride, DravikInstanceThunkFor<&ClearMesh>},
    {"SetMeshFilters", "System.Void", "System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&SetMeshFilters>},
    {"CalculateLayoutInputHorizontal", "System.Void", "", kInterface, DravikInstanceThunkFor<&CalculateLayoutInputHorizontal>},
    {"CalculateLayoutInputVertical", "System.Void", "", kInterface, DravikInstanceThunkFor<&CalculateLayoutInputVertical>},
    {"UpdateSDFScale", "System.Void", "System.Single", kDravikMethodPrivate, DravikInstanceThunkFor<&UpdateSDFScaleManaged>},
};

constexpr const char* kMaskingTypes = "Scrivo.MaskingTypes";
// m_maskType is a stored field and an enum is saved as its number, so these values must not be
// renumbered or existing texts change their mask.
const DravikFieldDefinition kMaskingTypesFields[] = {
    VORLA_ENUM_MEMBER(kMaskingTypes, "MaskOff", 0),
    VORLA_ENUM_MEMBER(kMaskingTypes, "MaskHard", 1),
    VORLA_ENUM_MEMBER(kMaskingTypes, "MaskSoft", 2),
};

// The interface also asks for size and priority properties. This class's table defines just the
// two calculation methods, so the rest has to come from the base class.
const char* const kInterfaces[] = {"VorlaEngine.UI.ILayoutElement"};
// sizeof(Self) includes the embedded base structs, and the field offsets above are likewise
// counted from the start of the whole object.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "MaskingTypes", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kMaskingTypesFields, {}, {}, {}, nullptr, 0,
     "System.Int32"},
    {kRichTextNamespace, "Scrivane", "Scrivo.SCV_Text", kDravikClassPublic, sizeof(Self), kFields, kMethods, {}, kInterfaces},
};
} // namespace

std::span<const DravikClassDefinition> GetScrivaneScriptClasses() { return kClasses; }

DravikClass* ScrivaneClass()
{
    // Looked up on the first call and kept from then on, so that call must not come before the
    // class is registered.
    static DravikClass* const klass = RichTextClass("Scrivane");
    return klass;
}

// Looks the renderer up again when the kept reference is missing or destroyed. The last line turns
// a destroyed object into a real null pointer, so callers can use a plain pointer test.
RendererScript* ScrivaneRenderer(ScrivaneScript* self)
{
    if (IsNull(self->m_renderer))
        self->m_renderer = GetComponent<RendererScript>(OwnObject(self));
    return IsNull(self->m_renderer) ? nullptr : self->m_renderer;
}

// Follows the same pattern as the renderer and adds no component; Awake does that.
MeshFilterScript* ScrivaneMeshFilter(ScrivaneScript* self)
{
    if (IsNull(self->m_meshFilter))
        self->m_meshFilter = GetComponent<MeshFilterScript>(OwnObject(self));
    return IsNull(self->m_meshFilter) ? nullptr : self->m_meshFilter;
}

ObjectScript* ScrivaneMesh(ScrivaneScript* self)
{
    TextScript* text = AsText(self);
    // Makes the mesh on first use and again if it was destroyed, so a caller gets one even before
    // Awake. The component owns it, and OnDestroy destroys it.
    if (IsNull(text->m_mesh))
    {
        text->m_mesh = reinterpret_cast<ObjectScript*>(NewMesh());
        SetHideFlags(text->m_mesh, kHiddenMeshFlags);
        // Done only on creation. A mesh that already exists is put on the filter by OnEnable or
        // SetMeshFilters.
        if (MeshFilterScript* filter = ScrivaneMeshFilter(self))
            MeshFilterSetMesh(filter, reinterpret_cast<MeshScript*>(text->m_mesh));
    }
    return text->m_mesh;
}

// The loops over sub-objects count up until this returns null, so an index past the last
// sub-object is a normal argument.
SubMeshScript* ScrivaneSubObject(ScrivaneScript* self, int32_t index)
{
    return reinterpret_cast<SubMeshScript*>(SubObjectAt(self->m_subTextObjects, index));
}

void ScrivaneUpdateSDFScale(ScrivaneScript* self, float scaleY)
{
    TextScript* text = AsText(self);
    SCV_TextState* state = TextStateOf(text);
    if (state == nullptr)
        return;
    // The new scale goes into the buffers of the whole text first, then each mesh in use sends
    // just its UV2 stream. Positions do not change, so the bounds stay valid. The caller records
    // the new scale; this function does not touch m_previousLossyScaleY.
    TextWriteSDFScale(text, scaleY);
    SCV_TextInfo& info = state->textInfo;
    for (int32_t i = 0; i < info.materialCount && i < static_cast<int32_t>(info.meshInfo.size()); ++i)
        info.meshInfo[i].UploadVertexData(SCV_MeshInfo::kUploadUV2);
}
} // namespace Scrivo
