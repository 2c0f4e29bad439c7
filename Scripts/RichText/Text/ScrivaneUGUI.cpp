/*
 * Implements the canvas text component as free functions over a managed object, bound to the
 * managed class by the field and method tables near the end. Setters and engine events mostly
 * raise dirty flags and queue the object with the canvas rebuild; Rebuild then calls
 * OnPreRenderCanvas, which runs the layout that is owed. CanvasSizing answers the shared mesh
 * generator's questions for this component and uploads one mesh per material to a canvas renderer.
 * Material 0 belongs to the component itself, and materials from 1 on to the child sub-objects in
 * m_subTextObjects. OnEnable and OnDisable do nothing until Awake has got as far as setting
 * m_isAwake.
 */
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/RichText/Text/TextInfoScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/MeshScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/RichText/Core/MaterialManager.h"
#include "Scripts/RichText/Core/ShaderUtilities.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Layout/TextSizeQueries.h"
#include "Scripts/RichText/Layout/VertexFilling.h"
#include "Scripts/RichText/Layout/WordWrapState.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ArraySizes.h"
#include "Scripts/RichText/Text/SubMeshUI.h"
#include "Scripts/RichText/Text/TextComponentCommon.h"
#include "Scripts/RichText/Text/TextMeshGenerator.h"
#include "Scripts/UI/Core/CanvasCalls.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <cmath>
#include <limits>
#include <string>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using UIScripts::GraphicScript;
using UIScripts::MaskableGraphicScript;
using Self = ScrivaneUGUIScript;

// Goes on the mesh Awake creates itself; a mesh already present in m_mesh keeps the flags it has.
constexpr int32_t kHiddenMeshFlags = 61;
// The two modes in which the packed scale differs from the plain world scale. A canvas in another
// mode uses the world scale as it is.
constexpr int32_t kRenderModeOverlay = 0;
constexpr int32_t kRenderModeCamera = 1;
// Second texture coordinates, normals and tangents.
constexpr int32_t kTextShaderChannels = 25;

// The upcasts step through the nested base members: text, maskable graphic, graphic. Owner and
// AcceptOwnMaterial go the opposite way with reinterpret_cast, which holds as long as base stays
// the first member of the component.
TextScript* AsText(Self* self) { return &self->base; }
MaskableGraphicScript* AsMaskable(Self* self) { return &self->base.base; }
GraphicScript* AsGraphic(Self* self) { return &self->base.base.base; }
ComponentScript* AsComponent(Self* self) { return reinterpret_cast<ComponentScript*>(self); }
DravikObject* AsObject(void* object) { return static_cast<DravikObject*>(object); }
// Uses the engine's object comparison instead of a pointer test, because a managed object can
// outlive its native half. IsDestroyed depends on this: it passes a pointer that is not null and
// still expects true for a destroyed text.
bool IsNull(void* object) { return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr); }

// Finds a method by name and argument count, then calls it virtually, so an override in this class
// or one derived from it runs even though the search starts at a base. Two overloads with the same
// number of arguments can't be told apart here.
DravikObject* CallOwn(const char* name, Self* self, std::initializer_list<void*> arguments = {})
{
    // Room for eight arguments; the loop below doesn't check, so a caller must not pass more.
    void* params[8] = {};
    int n = 0;
    for (void* a : arguments)
        params[n++] = a;
    // Declared by the text, the maskable graphic or the graphic.
    DravikMethod* method = dravik_class_get_method_from_name(TextClass(), name, n);
    if (method == nullptr)
        method = dravik_class_get_method_from_name(UIScripts::UIClass("MaskableGraphic"), name, n);
    if (method == nullptr)
        method = dravik_class_get_method_from_name(UIScripts::UIClass("Graphic"), name, n);
    return UIScripts::CallVirtual(method, AsObject(self), n > 0 ? params : nullptr);
}

bool IsActiveComponent(Self* self)
{
    return UIScripts::IsActive(&AsGraphic(self)->base);
}

bool ActiveInHierarchy(Self* self)
{
    return GetActiveInHierarchy(GetGameObject(AsComponent(self)));
}

// The native mesh behind a managed one, or null when the managed object is null or its pointer is
// not to a mesh. ScriptMesh goes the other way.
Mesh* NativeMesh(ObjectScript* mesh)
{
    return IsNull(mesh) ? nullptr : dynamic_pptr_cast<Mesh>(mesh->m_CachedPtr);
}

ObjectScript* ScriptMesh(Mesh* mesh)
{
    return mesh != nullptr ? reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(mesh)) : nullptr;
}

// A null mesh is passed on and makes the renderer let go of what it draws; a null renderer is
// ignored, so callers can hand in the result of RendererFor without testing it.
void RendererSetMesh(ComponentScript* renderer, ObjectScript* mesh)
{
    if (!IsNull(renderer))
        VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SetMesh(VorlaEngine.Mesh)", AsObject(renderer), AsObject(mesh));
}

// The first active and enabled canvas on the object or above it.
BehaviourScript* FindCanvas(Self* self)
{
    for (TransformScript* t = GetTransform(AsComponent(self)); t != nullptr; t = TransformGetParent(t))
    {
        // A canvas that is inactive or disabled doesn't end the walk: the parent is tried next.
        // The object's own transform is looked at first, and null is returned once the root has
        // been passed.
        auto* canvas = reinterpret_cast<BehaviourScript*>(GetComponentFastPath(reinterpret_cast<ComponentScript*>(t), UIScripts::CanvasType()));
        if (!IsNull(canvas) && UIScripts::IsActiveAndEnabled(canvas))
            return canvas;
    }
    return nullptr;
}


// ---- sub-objects ----

int32_t SubObjectSlots(Self* self)
{
    // The length of the array, not the number of children: slots may be empty, and slot 0 stands
    // for the component's own material. Construct starts with 8 slots.
    return self->m_subTextObjects != nullptr ? static_cast<int32_t>(dravik_array_length(self->m_subTextObjects)) : 0;
}

// Entry index of m_subTextObjects, or null (also for a destroyed child).
SubMeshUIScript* SubObject(Self* self, int32_t index)
{
    return reinterpret_cast<SubMeshUIScript*>(SubObjectAt(self->m_subTextObjects, index));
}

void SetSubObject(Self* self, int32_t index, SubMeshUIScript* sub)
{
    SetSubObjectAt(self->m_subTextObjects, SubMeshUIClass(), index, AsObject(sub));
}

// Counts material 0 too, so loops over the children run from 1 up to this value. Without a text
// state it is 0 and such loops do nothing.
int32_t UsedMaterialCount(Self* self)
{
    SCV_TextState* state = TextStateOf(AsText(self));
    return state != nullptr ? state->textInfo.materialCount : 0;
}

void SetActiveSubMeshes(Self* self, bool state)
{
    // Starts at 1 because slot 0 is the component itself, and stops at the first slot without a
    // living child. Loops of this form therefore depend on the children filling the slots from 1
    // on without a gap.
    for (int32_t i = 1; SubMeshUIScript* sub = SubObject(self, i); ++i)
        if (VORLA_INTERNAL_CALL(bool, "VorlaEngine.Behaviour::get_enabled()", AsObject(sub)) != state)
            VORLA_INTERNAL_CALL(void, "VorlaEngine.Behaviour::set_enabled(System.Boolean)", AsObject(sub), state);
}

void UpdateSubObjectPivot(Self* self)
{
    if (TextStateOf(AsText(self)) == nullptr)
        return;
    // The children are only marked here, so several changes of the rectangle in a row cost one
    // adjustment of the pivot.
    for (int32_t i = 1; SubMeshUIScript* sub = SubObject(self, i); ++i)
        SubMeshUISetPivotDirty(sub);
}

void UpdateSubObjectPadding(Self* self)
{
    TextScript* text = AsText(self);
    // Goes by the number of materials in use instead of stopping at an empty slot, so a missing
    // child is skipped and the ones behind it are still updated.
    const int32_t count = UsedMaterialCount(self);
    SCV_TextState* state = TextStateOf(text);
    for (int32_t i = 1; i < count; ++i)
        if (SubMeshUIScript* sub = SubObject(self, i))
            SubMeshUIUpdateMeshPadding(sub, text->m_enableExtraPadding, state != nullptr && state->m_isUsingBold);
}

// Passes a colour fade on to the children of the materials in use, so the whole text fades
// together. Material 0 is not touched here; a child added during the fade gets its colour from
// CanvasSizing's Upload.
void InternalCrossFadeColor(Self* self, ColorScript target, float duration, bool ignoreTimeScale, bool useAlpha)
{
    const int32_t count = UsedMaterialCount(self);
    for (int32_t i = 1; i < count; ++i)
        if (SubMeshUIScript* sub = SubObject(self, i))
            UIScripts::GraphicCrossFadeColor(&sub->base.base, target, duration, ignoreTimeScale, useAlpha, true);
}

void InternalCrossFadeAlpha(Self* self, float alpha, float duration, bool ignoreTimeScale)
{
    const int32_t count = UsedMaterialCount(self);
    for (int32_t i = 1; i < count; ++i)
        if (SubMeshUIScript* sub = SubObject(self, i))
            UIScripts::GraphicCrossFadeAlpha(&sub->base.base, alpha, duration, ignoreTimeScale);
}

// ---- managed bodies ----

void Construct(Self* self)
{
    // These values are set before the base constructor runs, the order in which C# runs field
    // initialisers, so a base constructor that calls back into the object finds the arrays in
    // place.
    self->m_subTextObjects = dravik_array_new(SubMeshUIClass(), 8);
    // Differs from any positive scale, so LateUpdate takes the first real scale for a change
    // unless PackingScale has stored one before.
    self->m_previousLossyScaleY = -1.0f;
    self->m_rectTransformCorners = dravik_array_new(ScriptClassOf<Vector3Script>(), 4);
    self->m_maxCharacters = 8;
    UIScripts::CallBase(ScrivaneUGUIClass(), ".ctor", self);
}

void Awake(Self* self)
{
    TextScript* text = AsText(self);
    // Canvas, rectangle and renderer are cached on the object, because the layout and upload code
    // below reads the fields directly.
    self->m_canvas = UIScripts::GraphicCanvas(AsGraphic(self));
    text->m_isOrthographic = true;
    text->m_rectTransform = UIScripts::GraphicRectTransform(AsGraphic(self));
    self->m_canvasRenderer = UIScripts::GraphicCanvasRenderer(AsGraphic(self));
    // A mesh is made only when there is none yet, so running Awake on an object that has one
    // doesn't leave the earlier mesh behind.
    if (IsNull(text->m_mesh))
    {
        text->m_mesh = reinterpret_cast<ObjectScript*>(NewMesh());
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_hideFlags(VorlaEngine.HideFlags)", AsObject(text->m_mesh), kHiddenMeshFlags);
    }
    TextLoadDefaultSettings(text);
    TextLoadFontAsset(text);
    SettingsInstance();   // with the settings comes the default style sheet
    if (SCV_TextState* state = TextStateOf(text))
    {
        SCV_TextInfo& info = state->textInfo;
        // Mesh info 0 has to exist and point to the component's mesh before the first layout, as
        // UploadAll sends material 0 through it. An entry that already has a mesh is left alone.
        if (info.meshInfo.empty())
            info.meshInfo.resize_initialized(1);
        if (info.meshInfo[0].mesh == nullptr)
            info.meshInfo[0].mesh = NativeMesh(text->m_mesh);
    }
    // Without a font Awake ends before m_isAwake is set. OnEnable and OnDisable then return at
    // once, so the text is neither registered nor queued, while the mesh made above already exists
    // and is destroyed in OnDestroy.
    if (IsNull(text->m_fontAsset))
    {
        TextWarnWithoutFont(AsText(self));
        return;
    }
    // Existing children are taken over from slot 1 on, slot 0 being the component's. A copied or
    // reloaded object thus reuses the children it came with.
    int32_t next = 1;
    TextAdoptSubObjects(self->m_subTextObjects, SubMeshUIClass(), GetTransform(AsComponent(self)), next);
    // Marks parsing, layout and size calculation as owed, so the first rebuild does the full work.
    // m_isAwake comes last, once the fields the other methods rely on are filled.
    text->m_isInputParsingRequired = true;
    text->m_havePropertiesChanged = true;
    text->m_isCalculateSizeRequired = true;
    text->m_isAwake = true;
}

void ComputeMarginSize(Self* self);
// Goes through CallOwn because the method is inherited and reached by its name and a virtual call.
void RecalculateClipping(Self* self) { CallOwn("RecalculateClipping", self); }

void OnEnable(Self* self)
{
    TextScript* text = AsText(self);
    if (!text->m_isAwake)
        return;
    self->m_isRegisteredForEvents = true;
    // Looks for the canvas afresh, since the object may have been moved under another one while
    // disabled. This has to come before the registration below, which files the graphic under that
    // canvas.
    self->m_canvas = FindCanvas(self);
    SetActiveSubMeshes(self, true);
    UIScripts::GraphicRegistryRegister(self->m_canvas, AsGraphic(self));
    TextComputeMarginSize(text);
    // Both flags must be cleared before everything is marked dirty: SetVerticesDirty and
    // SetLayoutDirty return early on a raised flag, so one left over from before the text was
    // disabled would keep it out of the rebuild queue.
    text->m_verticesAlreadyDirty = false;
    text->m_layoutAlreadyDirty = false;
    // The masks above the text may have changed in the meantime, so the next GetModifiedMaterial
    // works out the stencil id again.
    AsMaskable(self)->m_RecalculateStencil = true;
    text->m_isInputParsingRequired = true;
    UIScripts::GraphicSetAllDirty(AsGraphic(self));
    RecalculateClipping(self);
}

// Gives back the stencil material and clears the field, so that OnDisable followed by OnDestroy
// releases it once and not twice.
void ReleaseMaskMaterial(Self* self)
{
    MaskableGraphicScript* maskable = AsMaskable(self);
    if (!IsNull(maskable->m_MaskMaterial))
    {
        SCV_MaterialManager::ReleaseStencilMaterial(maskable->m_MaskMaterial);
        maskable->m_MaskMaterial = nullptr;
    }
}

void OnDisable(Self* self)
{
    TextScript* text = AsText(self);
    if (!text->m_isAwake)
        return;
    ReleaseMaskMaterial(self);
    // Uses the canvas stored in m_canvas, the one the graphic was registered under or has since
    // been moved to by the hierarchy events.
    UIScripts::GraphicRegistryUnregister(self->m_canvas, AsGraphic(self));
    UIScripts::UnRegisterCanvasElementForRebuild(AsObject(self));
    // Empties the renderer, which otherwise would go on drawing the last mesh after the component
    // is disabled.
    if (!IsNull(self->m_canvasRenderer))
        VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::Clear()", AsObject(self->m_canvasRenderer));
    SetActiveSubMeshes(self, false);
    // Lets the layout groups above arrange themselves again without this text.
    UIScripts::MarkLayoutForRebuild(TextRectTransform(text));
    RecalculateClipping(self);
}

// Has no test of m_isAwake, unlike OnDisable: Awake creates the mesh before it can stop on a
// missing font, and that mesh must be destroyed too.
void OnDestroy(Self* self)
{
    TextScript* text = AsText(self);
    UIScripts::GraphicRegistryUnregister(self->m_canvas, AsGraphic(self));
    if (!IsNull(text->m_mesh))
    {
        // Mesh infos hold plain pointers to native meshes. The ones pointing to this mesh are
        // cleared while it still exists, as NativeMesh could no longer find it after
        // DestroyImmediate and the pointers would dangle.
        if (SCV_TextState* state = TextStateOf(text))
            for (SCV_MeshInfo& mesh : state->textInfo.meshInfo)
                if (mesh.mesh == NativeMesh(text->m_mesh))
                    mesh.mesh = nullptr;
        DestroyImmediate(text->m_mesh);
    }
    ReleaseMaskMaterial(self);
    self->m_isRegisteredForEvents = false;
    UIScripts::CallBase(ScrivaneUGUIClass(), "OnDestroy", self);
}

void OnCanvasHierarchyChanged(Self* self)
{
    // The base reacts first, so that the canvas read from the graphic afterwards is the one of the
    // new hierarchy. OnTransformParentChanged keeps the same order.
    UIScripts::MaskableGraphicOnCanvasHierarchyChanged(AsMaskable(self));
    self->m_canvas = UIScripts::GraphicCanvas(AsGraphic(self));
}

void OnTransformParentChanged(Self* self)
{
    UIScripts::MaskableGraphicOnTransformParentChanged(AsMaskable(self));
    self->m_canvas = UIScripts::GraphicCanvas(AsGraphic(self));
    // A new parent can change the size of a rectangle with stretched anchors, so the margin size
    // is measured again and the layout flagged as out of date.
    TextComputeMarginSize(AsText(self));
    AsText(self)->m_havePropertiesChanged = true;
}

void OnRectTransformDimensionsChange(Self* self)
{
    // Tests the game object and not the component, so a disabled text on an active object still
    // measures its margins. SetVerticesDirty and SetLayoutDirty then decide for themselves whether
    // to queue it.
    if (!ActiveInHierarchy(self))
        return;
    TextComputeMarginSize(AsText(self));
    // Children are laid over the text's rectangle with its pivot, so they have to follow when it
    // changes.
    UpdateSubObjectPivot(self);
    UIScripts::GraphicSetVerticesDirty(AsGraphic(self));
    UIScripts::GraphicSetLayoutDirty(AsGraphic(self));
}

// Animation writes the fields directly and bypasses the property setters, which leaves raising the
// dirty flags to this event.
void OnDidApplyAnimationProperties(Self* self)
{
    AsText(self)->m_havePropertiesChanged = true;
    UIScripts::GraphicSetVerticesDirty(AsGraphic(self));
    UIScripts::GraphicSetLayoutDirty(AsGraphic(self));
}

void InvokeCallback(DravikObject* callback)
{
    if (callback != nullptr)
        dravik_delegate_invoke(callback, nullptr, nullptr);
}

bool IsDestroyed(Self* self)
{
    return IsNull(self);
}

void SetVerticesDirty(Self* self)
{
    TextScript* text = AsText(self);
    // A raised flag means the object is already queued, and Rebuild lowers it again. On the other
    // early returns the flag stays down, so a later call on an active text can still queue it.
    // Requests that come while graphics are being rebuilt are dropped, as the queue is being
    // worked through.
    if (text->m_verticesAlreadyDirty || IsDestroyed(self) || !IsActiveComponent(self) || UIScripts::IsRebuildingGraphics())
        return;
    text->m_verticesAlreadyDirty = true;
    UIScripts::TryRegisterCanvasElementForGraphicRebuild(AsObject(self));
    InvokeCallback(AsGraphic(self)->m_OnDirtyVertsCallback);
}

void SetLayoutDirty(Self* self)
{
    TextScript* text = AsText(self);
    // The preferred sizes are marked before the early return, so an inactive or already queued
    // text also measures itself again the next time it is asked for them.
    text->m_isPreferredWidthDirty = true;
    text->m_isPreferredHeightDirty = true;
    if (text->m_layoutAlreadyDirty || IsDestroyed(self) || !IsActiveComponent(self))
        return;
    text->m_layoutAlreadyDirty = true;
    UIScripts::MarkLayoutForRebuild(TextRectTransform(text));
    // Lets OnPreRenderCanvas run the layout even when no text property has changed.
    text->m_isLayoutDirty = true;
    InvokeCallback(AsGraphic(self)->m_OnDirtyLayoutCallback);
}

void SetMaterialDirty(Self* self)
{
    if (IsDestroyed(self) || !IsActiveComponent(self) || UIScripts::IsRebuildingGraphics())
        return;
    // Read and lowered by Rebuild. There is no early return for a flag already raised, so the
    // callback below runs on each accepted call.
    AsText(self)->m_isMaterialDirty = true;
    UIScripts::TryRegisterCanvasElementForGraphicRebuild(AsObject(self));
    InvokeCallback(AsGraphic(self)->m_OnDirtyMaterialCallback);
}

void SetAllDirty(Self* self)
{
    // Raised even for an inactive text, so that the string is parsed again on the next layout. The
    // three calls below apply their own conditions.
    AsText(self)->m_isInputParsingRequired = true;
    UIScripts::GraphicSetLayoutDirty(AsGraphic(self));
    UIScripts::GraphicSetVerticesDirty(AsGraphic(self));
    UIScripts::GraphicSetMaterialDirty(AsGraphic(self));
}

ObjectScript* MaterialForRendering(Self* self)
{
    // What the renderer draws with can differ from m_sharedMaterial, for example under a mask,
    // where GetModifiedMaterial returns a stencil copy. SetCulling writes to this material for
    // that reason.
    return SCV_MaterialManager::GetMaterialForRendering(AsGraphic(self), AsText(self)->m_sharedMaterial);
}

// Material 0 on the component's renderer; the atlas comes with the material.
void UpdateMaterial(Self* self)
{
    ComponentScript* renderer = self->m_canvasRenderer;
    if (IsNull(renderer) || IsNull(AsText(self)->m_sharedMaterial))
        return;
    // The slot count comes before SetMaterial, because slot 0 has to exist before it can be
    // filled.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::set_materialCount(System.Int32)", AsObject(renderer), 1);
    // Resolved once and used for both calls, so material and texture belong together.
    ObjectScript* material = MaterialForRendering(self);
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SetMaterial(VorlaEngine.Material,System.Int32)", AsObject(renderer),
                        AsObject(material), 0);
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SetTexture(VorlaEngine.Texture)", AsObject(renderer),
                        AsObject(UIScripts::MaterialMainTextureOf(material)));
}

// ---- fonts, materials and masking ----

ObjectScript* MainTexture(ObjectScript* material) { return UIScripts::MaterialMainTextureOf(material); }

// The copy is kept in m_fontMaterial by the callers; shader values written to it don't reach other
// texts that use the source material. DisableMasking destroys it.
ObjectScript* NewInstanceOf(Self* self, ObjectScript* source)
{
    return reinterpret_cast<ObjectScript*>(CallOwn("CreateMaterialInstance", self, {source}));
}

const ShaderUtilities::PropertyIDs& IDs() { return ShaderUtilities::GetShaderPropertyIDs(); }

// Slot 0 of the renderer with the material's atlas; at least one slot.
void GiveRendererMaterial(Self* self, ObjectScript* material)
{
    ComponentScript* renderer = self->m_canvasRenderer;
    if (IsNull(renderer))
        return;
    // Raises the slot count to 1 if needed but leaves a larger one as it is, whereas
    // UpdateMaterial sets it to 1. The material is given as passed in, without going through
    // MaterialForRendering.
    if (VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.CanvasRenderer::get_materialCount()", AsObject(renderer)) < 1)
        VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::set_materialCount(System.Int32)", AsObject(renderer), 1);
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SetMaterial(VorlaEngine.Material,System.Int32)", AsObject(renderer),
                        AsObject(material), 0);
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::SetTexture(VorlaEngine.Texture)", AsObject(renderer),
                        AsObject(MainTexture(material)));
}

float GetPaddingForMaterialOf(Self* self, ObjectScript* material)
{
    TextScript* text = AsText(self);
    SCV_TextState* state = TextStateOf(text);
    const float padding = TextMaterialPadding(text, material);
    // The masking flag is read from the shared material, while the padding and the shader kind
    // come from the argument. A caller passing some other material should expect the two to
    // describe different materials.
    self->m_isMaskingEnabled = MaterialClipsToRect(text->m_sharedMaterial);
    if (state != nullptr)
    {
        // The generator reads both values from the text state, so they must be current before the
        // next layout.
        state->m_padding = padding;
        state->m_isSdfShader = MaterialIsDistanceField(material);
    }
    return padding;
}

float GetPaddingForMaterial(Self* self)
{
    IDs();
    // Without a material the answer is 0, and the stored padding and the masking flag keep their
    // former values.
    if (IsNull(AsText(self)->m_sharedMaterial))
        return 0.0f;
    return GetPaddingForMaterialOf(self, AsText(self)->m_sharedMaterial);
}

// Padding decides how far the quads reach beyond the glyphs, so a new value also means new
// vertices: m_havePropertiesChanged is raised, and the children refresh their own padding in the
// same step.
void UpdateMeshPadding(Self* self)
{
    TextScript* text = AsText(self);
    if (SCV_TextState* state = TextStateOf(text))
        state->m_padding = TextMaterialPadding(text, text->m_sharedMaterial);
    self->m_isMaskingEnabled = MaterialClipsToRect(text->m_sharedMaterial);
    text->m_havePropertiesChanged = true;
    text->checkPaddingRequired = false;
    UpdateSubObjectPadding(self);
}

void SetSharedMaterial(Self* self, ObjectScript* material)
{
    AsText(self)->m_sharedMaterial = material;
    // Follows the assignment, as the padding is measured on the new m_sharedMaterial. The instance
    // in m_fontMaterial is not touched.
    GetPaddingForMaterial(self);
    UIScripts::GraphicSetMaterialDirty(AsGraphic(self));
}

ObjectScript* GetMaterial(Self* self, ObjectScript* material)
{
    IDs();
    TextScript* text = AsText(self);
    // A copy is made unless the material asked for already is the text's instance. Asked with an
    // asset's material, the text gets a new instance; asked again with that returned instance, it
    // finds the same object and makes no second copy.
    if (IsNull(text->m_fontMaterial) || !SameEngineObject(text->m_fontMaterial, material))
        text->m_fontMaterial = NewInstanceOf(self, material);
    // From here on the instance takes the place of the shared material, so padding, masks and
    // rendering refer to it.
    text->m_sharedMaterial = text->m_fontMaterial;
    GetPaddingForMaterial(self);
    AsMaskable(self)->m_RecalculateStencil = true;
    UIScripts::GraphicSetVerticesDirty(AsGraphic(self));
    UIScripts::GraphicSetMaterialDirty(AsGraphic(self));
    return text->m_sharedMaterial;
}

// The canvas sub-objects as the material lists see them.
class CanvasSubMaterials final : public SubObjectMaterials
{
public:
    explicit CanvasSubMaterials(Self* self) : m_Self(self) {}
    // The guard for the other members: apart from Shared, they use the child without testing it,
    // so a caller has to ask here first for a slot that may be empty or hold a destroyed child.
    bool Exists(int32_t i) override { return SubObject(m_Self, i) != nullptr; }
    ObjectScript* Instance(int32_t i) override { return SubMeshUIGetMaterial(SubObject(m_Self, i)); }
    ObjectScript* Shared(int32_t i) override
    {
        SubMeshUIScript* sub = SubObject(m_Self, i);
        return sub != nullptr ? sub->m_sharedMaterial : nullptr;
    }
    bool UsesDefaultMaterial(int32_t i) override { return SubObject(m_Self, i)->m_isDefaultMaterial; }
    void SetShared(int32_t i, ObjectScript* material) override { SubMeshUISetSharedMaterial(SubObject(m_Self, i), material); }
    void SetDefaultMaterialFlag(int32_t i, bool isDefault) override { SubObject(m_Self, i)->m_isDefaultMaterial = isDefault; }
    void SetAssets(int32_t i, SCV_FontAsset* font, SCV_SpriteAsset* sprites) override { SubMeshUISetAssets(SubObject(m_Self, i), font, sprites); }
    void SetFallback(int32_t i, ObjectScript* material, ObjectScript* source) override
    {
        SubMeshUISetFallbackMaterial(SubObject(m_Self, i), material);
        SubObject(m_Self, i)->m_fallbackSourceMaterial = source;
    }

private:
    Self* m_Self;
};

DravikArray* GetMaterials(Self* self, DravikArray*)
{
    CanvasSubMaterials subs(self);
    // Reading the list changes the text: GetMaterial gives material 0 its own instance and marks
    // vertices and material dirty. GetSharedMaterials has no such step for material 0.
    return TextFillMaterials(AsText(self), GetMaterial(self, AsText(self)->m_sharedMaterial), subs);
}

DravikArray* GetSharedMaterials(Self* self)
{
    CanvasSubMaterials subs(self);
    return TextFillSharedMaterials(AsText(self), subs);
}

// The callback for material 0 while a material list is applied. It takes the text type the shared
// code knows and casts back to the component, so it must be passed for canvas texts only.
void AcceptOwnMaterial(TextScript* text, ObjectScript* material)
{
    GetPaddingForMaterialOf(reinterpret_cast<Self*>(text), material);
}

void SetSharedMaterials(Self* self, DravikArray* materials)
{
    CanvasSubMaterials subs(self);
    TextApplySharedMaterials(AsText(self), materials, subs, &AcceptOwnMaterial);
}

// The stencil copy for the masks above the text.
ObjectScript* GetModifiedMaterial(Self* self, ObjectScript* baseMaterial)
{
    MaskableGraphicScript* maskable = AsMaskable(self);
    // The id depends on the masks above the object and is looked up only when something has raised
    // the flag; otherwise the stored one is used.
    if (maskable->m_RecalculateStencil)
    {
        self->m_stencilID = SCV_MaterialManager::GetStencilID(GetGameObject(AsComponent(self)));
        maskable->m_RecalculateStencil = false;
    }
    // An id of 0 or less means no mask applies, and the base material is drawn without a copy.
    if (self->m_stencilID <= 0)
        return baseMaterial;
    // The new stencil material is taken before the old one is released. If both are the same
    // material, releasing first could leave it without a user for a moment and have it thrown
    // away.
    ObjectScript* stencil = SCV_MaterialManager::GetStencilMaterial(baseMaterial, self->m_stencilID);
    if (!IsNull(maskable->m_MaskMaterial))
        SCV_MaterialManager::ReleaseStencilMaterial(maskable->m_MaskMaterial);
    maskable->m_MaskMaterial = stencil;
    return stencil;
}

void Cull(Self* self, RectScript clipRect, bool validRect)
{
    // With the flag set, the mask's rectangle has no say in whether the text is drawn, and the
    // renderer keeps its present cull state.
    if (AsText(self)->m_ignoreRectMaskCulling)
        return;
    UIScripts::MaskableGraphicCullBody(AsMaskable(self), clipRect, validRect);
}

void RecalculateMasking(Self* self)
{
    // Only raises the flag. The stencil id is looked up when the material is next asked for, which
    // the dirty mark below brings about.
    AsMaskable(self)->m_RecalculateStencil = true;
    UIScripts::GraphicSetMaterialDirty(AsGraphic(self));
}

void UpdateMask(Self* self)
{
    TextScript* text = AsText(self);
    RectTransformScript* rectTransform = TextRectTransform(text);
    if (IsNull(rectTransform))
        return;
    const ShaderUtilities::PropertyIDs& id = IDs();
    self->m_isScrollRegionSet = true;
    // May be null. The calculation still runs then, with a softness of 0, and the final write is
    // left out.
    Material* material = NativeMaterialOf(text->m_sharedMaterial);
    const Vector4Script m = text->m_margin;
    const RectScript r = UIScripts::RectTransformRect(rectTransform);
    const Vector2Script pivot = UIScripts::RectTransformPivot(rectTransform);
    const float materialSoftX = material != nullptr ? material->GetFloat(id.maskSoftnessX) : 0.0f;
    const float materialSoftY = material != nullptr ? material->GetFloat(id.maskSoftnessY) : 0.0f;
    // Softness is held between 0 and the smaller of the two opposite margins. With margins of 10
    // and 30 and a material softness of 20 it becomes 10; a negative margin makes it 0.
    const float softX = std::max(0.0f, std::min(std::min(m.x, m.z), materialSoftX));
    const float softY = std::max(0.0f, std::min(std::min(m.y, m.w), materialSoftY));
    // Negative margins count as 0 here. As the softness is no larger than the smaller margin, the
    // half sizes below don't exceed half the rectangle.
    const float left = std::max(m.x, 0.0f), top = std::max(m.y, 0.0f), right = std::max(m.z, 0.0f), bottom = std::max(m.w, 0.0f);
    // For a rectangle 200 wide with left and right margins of 10 and 30 and no softness this gives
    // (200 - 10 - 30) / 2 = 80.
    const float halfWidth = (r.m_Width - left - right) / 2.0f + softX;
    const float halfHeight = (r.m_Height - top - bottom) / 2.0f + softY;
    Vector3Script position{};
    // The local position is measured in the parent's space, and the centre computed from it is
    // therefore in that space as well.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_localPosition(VorlaEngine.Vector3&)", AsObject(rectTransform), &position);
    // The pivot term moves from the pivot to the middle of the rectangle: nothing at a pivot of
    // 0.5, half the width to the right at 0. Unequal margins shift the centre towards the smaller
    // one, so 10 on the left and 30 on the right move it by -10. Vertically the sign is turned,
    // since y grows upwards: a larger top margin moves the centre down.
    const float cx = position.x + (0.5f - pivot.x) * r.m_Width + (left - right) / 2.0f;
    const float cy = position.y + (0.5f - pivot.y) * r.m_Height + (bottom - top) / 2.0f;
    if (material != nullptr)
        material->SetVector(id.clipRect, Vector4f(cx, cy, halfWidth, halfHeight));
}

void EnableMasking(Self* self)
{
    TextScript* text = AsText(self);
    // Keywords and clip rectangle belong to this text alone, so they go to an instance and not to
    // the material other texts may share. The renderer is handed the instance only when it has
    // just been made.
    if (IsNull(text->m_fontMaterial))
    {
        text->m_fontMaterial = NewInstanceOf(self, text->m_sharedMaterial);
        GiveRendererMaterial(self, text->m_fontMaterial);
    }
    text->m_sharedMaterial = text->m_fontMaterial;
    Material* material = NativeMaterialOf(text->m_sharedMaterial);
    // A shader without a clip rectangle keeps its keywords, though the flag below is raised all
    // the same. GetPaddingForMaterialOf and UpdateMeshPadding later read the flag from the
    // material again.
    if (material != nullptr && material->HasProperty(IDs().clipRect))
    {
        // The three keywords choose between variants of the mask, so the other two are switched
        // off along with turning this one on.
        material->EnableKeyword(UI::kMaskSoftKeyword);
        material->DisableKeyword(UI::kMaskHardKeyword);
        material->DisableKeyword(UI::kMaskTextureKeyword);
        UpdateMask(self);
    }
    self->m_isMaskingEnabled = true;
}

// Without a stencil the font asset's material takes the place of the
// destroyed instance, so the text never draws with a dead material.
void DisableMasking(Self* self)
{
    TextScript* text = AsText(self);
    if (!IsNull(text->m_fontMaterial))
    {
        ObjectScript* destroyed = text->m_fontMaterial;
        // Under a stencil the stencil copy becomes the shared material. Otherwise a shared
        // material that differs from the instance is kept, and only one that is missing or is
        // about to be destroyed gives way to the font's.
        if (self->m_stencilID > 0)
            text->m_sharedMaterial = AsMaskable(self)->m_MaskMaterial;
        else if (SameEngineObject(text->m_sharedMaterial, destroyed) || IsNull(text->m_sharedMaterial))
            text->m_sharedMaterial = IsNull(text->m_fontAsset) ? nullptr : text->m_fontAsset->asset.material;
        // The renderer gets the replacement and the field is cleared before the instance is
        // destroyed, so neither still refers to it at that moment.
        GiveRendererMaterial(self, text->m_sharedMaterial);
        text->m_fontMaterial = nullptr;
        DestroyImmediate(destroyed);
    }
    self->m_isMaskingEnabled = false;
}

// The instance the shader setters write to, made from the shared material when missing.
Material* OwnInstance(Self* self)
{
    TextScript* text = AsText(self);
    if (IsNull(text->m_fontMaterial))
        text->m_fontMaterial = NewInstanceOf(self, text->m_sharedMaterial);
    // Setting a colour thus moves the text to its own material for good, or until DisableMasking
    // drops the instance. The padding is measured again because the material may have changed. The
    // result is null when there is no native material, and the setters then write nothing.
    text->m_sharedMaterial = text->m_fontMaterial;
    GetPaddingForMaterial(self);
    return NativeMaterialOf(text->m_sharedMaterial);
}

// Maps bytes from 0 to 255 onto 0 to 1: 51 becomes 0.2 and 255 becomes 1.
ColorRGBAf FromColor32(Color32Script c) { return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

void SetFaceColorOnMaterial(Self* self, Color32Script color)
{
    if (Material* material = OwnInstance(self))
        material->SetColor(IDs().faceColor, FromColor32(color));
}

void SetOutlineColorOnMaterial(Self* self, Color32Script color)
{
    if (Material* material = OwnInstance(self))
        material->SetColor(IDs().outlineColor, FromColor32(color));
}

void SetOutlineThickness(Self* self, float thickness)
{
    TextScript* text = AsText(self);
    // Three cases: an instance exists but another material is in use, so the instance is taken up
    // again; there is no instance, so one is made; or the instance is already in use and nothing
    // needs to change.
    if (!IsNull(text->m_fontMaterial) && !SameEngineObject(text->m_fontMaterial, text->m_sharedMaterial))
        text->m_sharedMaterial = text->m_fontMaterial;
    else if (IsNull(text->m_fontMaterial))
    {
        text->m_fontMaterial = NewInstanceOf(self, text->m_sharedMaterial);
        text->m_sharedMaterial = text->m_fontMaterial;
    }
    GiveRendererMaterial(self, text->m_sharedMaterial);
    // The width is kept between 0 and 1, so a thickness of 1.5 is written as 1.
    if (Material* material = NativeMaterialOf(text->m_sharedMaterial))
        material->SetFloat(IDs().outlineWidth, std::clamp(thickness, 0.0f, 1.0f));
    // Comes after the write, because a wider outline needs more room around the glyphs and the
    // padding is worked out from the material's values.
    GetPaddingForMaterial(self);
}

void SetShaderDepth(Self* self)
{
    TextScript* text = AsText(self);
    Material* material = NativeMaterialOf(text->m_sharedMaterial);
    // Without a canvas the render mode is unknown, so the depth test is left as it is.
    if (IsNull(self->m_canvas) || material == nullptr)
        return;
    const bool overlay = UIScripts::CanvasGetRenderMode(self->m_canvas) == kRenderModeOverlay || text->m_isOverlay;
    // Writes to the shared material itself and makes no instance, so other texts using the same
    // material are affected as well.
    material->SetFloat(Lumaq::FastPropertyName(UI::kZTestMode), overlay ? 0.0f : 4.0f);
}

void SetCulling(Self* self)
{
    // One value for the text and its children, so the materials of one text don't differ in which
    // faces they show.
    const float mode = AsText(self)->m_isCullingEnabled ? 2.0f : 0.0f;
    const Lumaq::FastPropertyName cull(UI::kCullMode);
    if (Material* material = NativeMaterialOf(MaterialForRendering(self)))
        material->SetFloat(cull, mode);
    // The children's materials are written through their rendering materials too, up to the first
    // empty slot.
    for (int32_t i = 1; SubMeshUIScript* sub = SubObject(self, i); ++i)
        if (Material* material = NativeMaterialOf(SubMeshUIMaterialForRendering(sub)))
            material->SetFloat(cull, mode);
}

// The environment map turned by the material's rotation, in degrees.
void UpdateEnvMapMatrix(Self* self)
{
    ObjectScript* shared = AsText(self)->m_sharedMaterial;
    Material* material = NativeMaterialOf(shared);
    const ShaderUtilities::PropertyIDs& id = IDs();
    // The property is tested before the texture is read, and without a texture the matrix would
    // have nothing to turn, so the work is left out.
    if (material == nullptr || !material->HasProperty(id.envMap) || material->GetTexture(id.envMap) == nullptr)
        return;
    // The matrix is kept in a field of the object, and the call below is given its address.
    self->m_envMapMatrix = EnvironmentMatrixOf(shared);
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::INTERNAL_CALL_SetMatrixImpl(VorlaEngine.Material,System.Int32,VorlaEngine.Matrix4x4&)",
                        AsObject(shared), id.envMatrix.index, &self->m_envMapMatrix);
}

void SetPerspectiveCorrection(Self* self)
{
    // Awake sets m_isOrthographic, so a canvas text writes 0 unless that field is changed later.
    if (Material* material = NativeMaterialOf(AsText(self)->m_sharedMaterial))
        material->SetFloat(IDs().perspectiveFilter, AsText(self)->m_isOrthographic ? 0.0f : 0.875f);
}


// The font asset and the material 0 draws with: the current material stays
// only while it is made for the font's atlas.
void LoadFontAsset(Self* self)
{
    IDs();
    TextScript* text = AsText(self);
    if (IsNull(text->m_fontAsset))
    {
        text->m_fontAsset = TextDefaultFontAsset();
        // With neither a font of its own nor a default one the text is left as it was: no
        // material, padding or special characters are set. Awake checks the font again after this
        // and stops as well.
        if (IsNull(text->m_fontAsset))
        {
            TextWarnWithoutFont(AsText(self));
            return;
        }
        text->m_sharedMaterial = text->m_fontAsset->asset.material;
    }
    else
    {
        if (SCV_FontAsset* font = TextFontAsset(text))
            font->characterDictionary();
        // A material saved in m_baseMaterial is used when there is no shared one, and the field is
        // cleared so that it is moved over once.
        if (IsNull(text->m_sharedMaterial) && !IsNull(self->m_baseMaterial))
        {
            text->m_sharedMaterial = self->m_baseMaterial;
            self->m_baseMaterial = nullptr;
        }
        ObjectScript* atlas = MainTexture(text->m_sharedMaterial);
        // A material fits when its main texture is the font's atlas. After a change from font A to
        // font B the old material still shows A's atlas and is replaced by B's own, while another
        // material made for B's atlas is kept with its settings.
        if (IsNull(text->m_sharedMaterial) || IsNull(atlas) || !SameEngineObject(atlas, text->m_fontAsset->atlas))
        {
            // A font without a material can't supply a replacement; the text then warns and stays
            // with the material it has.
            if (IsNull(text->m_fontAsset->asset.material))
            {
                const std::string message = kFontWithoutMaterialWarning[0] + UIScripts::ObjectName(text->m_fontAsset) +
                                            kFontWithoutMaterialWarning[1] + UIScripts::ObjectName(GetGameObject(AsComponent(self))) +
                                            kFontWithoutMaterialWarning[2];
                DebugLogText(kScriptLogWarning, message.c_str(), reinterpret_cast<ObjectScript*>(self));
            }
            else
                text->m_sharedMaterial = text->m_fontAsset->asset.material;
        }
    }
    // Comes after the font is settled, since these characters are looked up in it. Padding follows
    // for the same reason, as it depends on the material chosen above.
    TextGetSpecialCharacters(text, TextFontAsset(text));
    GetPaddingForMaterial(self);
    UIScripts::GraphicSetMaterialDirty(AsGraphic(self));
}

void OnPreRenderCanvas(Self* self)
{
    TextScript* text = AsText(self);
    // One of three is enough to go on: the text is awake, its active state is to be ignored, or
    // the component is active. An awake text that is disabled can therefore still be laid out by
    // ForceMeshUpdate.
    if (!text->m_isAwake && !text->m_ignoreActiveState && !IsActiveComponent(self))
        return;
    if (IsNull(self->m_canvas))
    {
        self->m_canvas = UIScripts::GraphicCanvas(AsGraphic(self));
        // Without a canvas the function returns with the dirty flags still raised, so the layout
        // stays owed until a canvas is found.
        if (IsNull(self->m_canvas))
            return;
    }
    // CanvasSizing hands this counter to the generator by reference, so it is reset here for each
    // pass and counts the auto-size steps of one layout.
    self->m_autoSizeIterationCount = 0;
    if (!text->m_havePropertiesChanged && !text->m_isLayoutDirty)
        return;
    TextRunOwedLayout(text);
}

void Rebuild(Self* self, int32_t update)
{
    if (IsDestroyed(self))
        return;
    TextScript* text = AsText(self);
    // In the pre-render step the layout comes first and the flags are lowered afterwards; from
    // then on a change can queue the object again. The material follows last and through CallOwn,
    // so that an override of UpdateMaterial is respected.
    if (update == UIScripts::kCanvasUpdatePreRender)
    {
        OnPreRenderCanvas(self);
        text->m_verticesAlreadyDirty = false;
        text->m_layoutAlreadyDirty = false;
        if (text->m_isMaterialDirty)
        {
            CallOwn("UpdateMaterial", self);
            text->m_isMaterialDirty = false;
        }
    }
    else if (update == UIScripts::kCanvasUpdatePrelayout && text->m_autoSizeTextContainer)
    {
        // Unlimited width and height make the preferred size that of the text without wrapping,
        // and the rectangle takes that size before the layout groups read it.
        const float unbounded = std::numeric_limits<float>::infinity();
        UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(text), TextGetPreferredValues(text, unbounded, unbounded));
    }
}

bool GetAutoSize(Self* self) { return AsText(self)->m_autoSizeTextContainer; }

void SetAutoSize(Self* self, bool value)
{
    TextScript* text = AsText(self);
    if (text->m_autoSizeTextContainer == value)
        return;
    text->m_autoSizeTextContainer = value;
    // Turning the option on queues the object for a layout rebuild, in whose first step Rebuild
    // resizes the rectangle. Turning it off leaves the rectangle at its present size.
    if (value)
    {
        UIScripts::TryRegisterCanvasElementForLayoutRebuild(AsObject(self));
        UIScripts::GraphicSetLayoutDirty(AsGraphic(self));
    }
}

ObjectScript* GetMesh(Self* self) { return AsText(self)->m_mesh; }

ComponentScript* GetCanvasRenderer(Self* self)
{
    // Looked up on demand, so callers that run before Awake or after the renderer was replaced
    // also get one.
    if (IsNull(self->m_canvasRenderer))
        self->m_canvasRenderer = UIScripts::GraphicCanvasRenderer(AsGraphic(self));
    return self->m_canvasRenderer;
}

DravikArray* GetTextContainerLocalCorners(Self* self)
{
    // The corners go into the array kept on the object. ComputeMarginSize fills the same array and
    // CanvasSizing's LocalCorners hands it to the generator, so its contents are those of the
    // latest fill.
    return TextFillLocalCorners(AsText(self), self->m_rectTransformCorners);
}

void ComputeMarginSize(Self* self)
{
    TextComputeMarginSizeInto(AsText(self), self->m_rectTransformCorners);
}

// Lays the text out at once instead of waiting for the canvas rebuild, for callers that need the
// result within the same frame. Without a canvas it has no effect beyond raising the flag.
void ForceMeshUpdate(Self* self)
{
    AsText(self)->m_havePropertiesChanged = true;
    OnPreRenderCanvas(self);
}

void ForceMeshUpdateIgnoring(Self* self, bool)
{
    AsText(self)->m_havePropertiesChanged = true;
    // Lets a text that is neither awake nor active pass the first test of OnPreRenderCanvas. A
    // canvas is still needed, and Upload still sends nothing for an inactive component.
    AsText(self)->m_ignoreActiveState = true;
    OnPreRenderCanvas(self);
}

// Material 0 is this component's, material i sub-object i's.
ComponentScript* RendererFor(Self* self, int32_t index)
{
    if (index == 0)
        return GetCanvasRenderer(self);
    SubMeshUIScript* sub = SubObject(self, index);
    // An empty slot gives null, which RendererSetMesh ignores.
    return sub != nullptr ? SubMeshUICanvasRenderer(sub) : nullptr;
}

void UpdateGeometry(Self* self, ObjectScript* mesh, int32_t index)
{
    // Bounds are worked out from the present vertices before the renderer receives the mesh.
    RecalculateMeshBounds(mesh);
    RendererSetMesh(RendererFor(self, index), mesh);
}

void UploadAll(Self* self, bool clearTails, int32_t flags = SCV_MeshInfo::kUploadAll)
{
    SCV_TextState* state = TextStateOf(AsText(self));
    if (state == nullptr)
        return;
    SCV_TextInfo& info = state->textInfo;
    // Bounded twice, because the material count can be ahead of the mesh infos that exist.
    for (int32_t i = 0; i < info.materialCount && i < static_cast<int32_t>(info.meshInfo.size()); ++i)
    {
        SCV_MeshInfo& mesh = info.meshInfo[i];
        // A shorter text leaves vertices of the longer one before it at the end of the arrays;
        // clearing them keeps old characters from being drawn. This step covers the children's
        // meshes and not mesh 0.
        if (clearTails && i > 0)
            mesh.ClearUnusedVertices();
        // The renderer holds the data of its last mesh until it is given the
        // next one: let go first, so the upload writes the mesh in place
        // instead of copying the data the renderer would drop right after.
        ComponentScript* renderer = RendererFor(self, i);
        RendererSetMesh(renderer, nullptr);
        mesh.UploadVertexData(flags);
        ObjectScript* script = ScriptMesh(mesh.mesh);
        // Follows the upload, since the bounds are computed from the positions just written.
        RecalculateMeshBounds(script);
        RendererSetMesh(renderer, script);
    }
}

// Sends just the streams named by the flags and leaves the tails alone, for callers that have
// changed existing vertices only. UpdateVertexData sends everything and clears the tails.
void UpdateVertexDataFlags(Self* self, int32_t flags) { UploadAll(self, false, flags); }
void UpdateVertexData(Self* self) { UploadAll(self, true); }

// Mesh info 0 holds size characters; the renderer draws the component's mesh.
void SetMeshArrays(Self* self, int32_t size)
{
    SCV_TextState* state = TextStateOf(AsText(self));
    if (state == nullptr)
        return;
    SCV_TextInfo& info = state->textInfo;
    // Entry 0 is created if the text has not been laid out yet, so that resizing works on a fresh
    // component.
    if (info.meshInfo.empty())
        info.meshInfo.resize_initialized(1);
    info.meshInfo[0].ResizeMeshInfo(size);
    RendererSetMesh(GetCanvasRenderer(self), AsText(self)->m_mesh);
}

void ClearCanvasMesh(Self* self)
{
    // Takes the meshes away from the renderers without emptying them: the vertex data stays, and
    // the next upload shows the text again.
    RendererSetMesh(GetCanvasRenderer(self), nullptr);
    for (int32_t i = 1; SubMeshUIScript* sub = SubObject(self, i); ++i)
        RendererSetMesh(SubMeshUICanvasRenderer(sub), nullptr);
}

// The own mesh's box widened in x and y by every sub-object's; no depth.
BoundsScript GetCompoundBounds(Self* self)
{
    CompoundBox box(MeshBoundsOf(AsText(self)->m_mesh));
    for (int32_t i = 1; SubMeshUIScript* sub = SubObject(self, i); ++i)
        box.Add(MeshBoundsOf(SubMeshUIMesh(sub)));
    return box.Result();
}

// What the canvas component does differently: four vertices per character,
// sub-objects stretched with the text's pivot whose unused ones are only
// emptied, scale 1, and the packed scale and the upload by its canvas.
class CanvasSizing final : public TextComponentSizing
{
public:
    // One quad per character, so 10 characters take 40 vertices.
    int32_t VerticesPerCharacter(TextScript*) override { return 4; }
    Mesh* ComponentMesh(TextScript* text) override { return NativeMesh(text->m_mesh); }
    Mesh* PrepareSubObject(TextScript* text, int32_t j, const MaterialReference& reference, bool& created) override
    {
        Self* self = Owner(text);
        // Set at the start so that it is also false when no child could be made and null is
        // returned.
        created = false;
        // The last slot that will be needed is written first if the array is too short. With 8
        // slots and 10 materials slot 9 is written as empty, and then slot j is looked at.
        const int32_t count = std::max(UsedMaterialCount(self), j + 1);
        if (SubObjectSlots(self) < count)
            SetSubObject(self, count - 1, nullptr);
        SubMeshUIScript* sub = SubObject(self, j);
        // True for an unused slot and for a child that has been destroyed, so deleting a child by
        // hand leads to a new one here.
        if (sub == nullptr)
        {
            sub = SubMeshUIAddSubTextObject(self, reference);
            if (sub == nullptr)
                return nullptr;
            SetSubObject(self, j, sub);
            created = true;
        }
        RectTransformScript* own = TextRectTransform(text);
        auto* child = reinterpret_cast<RectTransformScript*>(GetTransform(reinterpret_cast<ComponentScript*>(sub)));
        const Vector2Script pivot = UIScripts::RectTransformPivot(own);
        const Vector2Script childPivot = UIScripts::RectTransformPivot(child);
        // Compared exactly, as the child's pivot is meant to be a copy of the text's; a difference
        // marks the child for adjustment.
        if (pivot.x != childPivot.x || pivot.y != childPivot.y)
            SubMeshUISetPivotDirty(sub);
        CanvasSubMaterials subs(self);
        // Has to follow the storing of a new child in its slot, because CanvasSubMaterials finds
        // the child through the array.
        TextAssignSubObjectMaterial(subs, j, reference);
        return NativeMesh(SubMeshUIMesh(sub));
    }
    void ClearUnusedSubObjects(TextScript* text, int32_t materialCount) override
    {
        // Starts at 1 at the lowest, so the component's own mesh is not taken away even with a
        // count of 0. With 2 materials in use it starts at slot 2. The children stay alive for a
        // later text that needs them.
        for (int32_t i = std::max(materialCount, 1); SubMeshUIScript* sub = SubObject(Owner(text), i); ++i)
            RendererSetMesh(SubMeshUICanvasRenderer(sub), nullptr);
    }
    float UnitScale(TextScript*) override { return 1.0f; }
    bool IsMaskingEnabled(TextScript* text) override { return Owner(text)->m_isMaskingEnabled; }
    void SetMasking(TextScript* text, bool enabled) override
    {
        if (enabled)
            EnableMasking(Owner(text));
        else
            DisableMasking(Owner(text));
    }
    void ClearMesh(TextScript* text) override { ClearCanvasMesh(Owner(text)); }
    float PackingScale(TextScript* text) override
    {
        Self* self = Owner(text);
        const float lossy = LossyScale(reinterpret_cast<TransformScript*>(TextRectTransform(text))).y;
        // Stores the plain world scale and not the adjusted one, because LateUpdate compares it
        // with the plain one. The scale just packed is thus not taken for a change in the next
        // frame.
        self->m_previousLossyScaleY = lossy;
        if (IsNull(self->m_canvas))
            return lossy;
        switch (UIScripts::CanvasGetRenderMode(self->m_canvas))
        {
        // On an overlay canvas the world scale already contains the canvas's scale factor, which
        // is divided out: a scale of 3 at a factor of 1.5 gives 2. ScrivaneUGUIUpdateSDFScale
        // follows the same rules and has to be changed together with this.
        case kRenderModeOverlay: return lossy / UIScripts::CanvasScaleFactorOf(self->m_canvas);
        case kRenderModeCamera:
            return IsNull(VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.Canvas::get_worldCamera()", AsObject(self->m_canvas))) ? 1.0f : lossy;
        default: return lossy;
        }
    }
    const Vector3Script* LocalCorners(TextScript* text) override
    {
        DravikArray* corners = Owner(text)->m_rectTransformCorners;
        return corners != nullptr ? dravik_array_data<Vector3Script>(corners) : nullptr;
    }
    void Upload(TextScript* text) override
    {
        Self* self = Owner(text);
        // The layout of an inactive text can still be computed and read, but nothing reaches the
        // renderers.
        if (!IsActiveComponent(self))
            return;
        if (!IsNull(self->m_canvas))
        {
            const int32_t channels = VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Canvas::get_additionalShaderChannels()", AsObject(self->m_canvas));
            // The bits are added to those the canvas has, so channels requested by other graphics
            // stay on: a canvas with 2 gets 2 | 25 = 27. Without these channels the shader would
            // not receive the data the text writes into them.
            if (channels != kTextShaderChannels)
                VORLA_INTERNAL_CALL(void, "VorlaEngine.Canvas::set_additionalShaderChannels(VorlaEngine.AdditionalCanvasShaderChannels)",
                                    AsObject(self->m_canvas), channels | kTextShaderChannels);
        }
        UploadAll(self, true);
        // The children draw in the text's renderer colour (a fade in progress included).
        ComponentScript* renderer = GetCanvasRenderer(self);
        if (IsNull(renderer))
            return;
        ColorScript color{};
        VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::INTERNAL_CALL_GetColor(VorlaEngine.CanvasRenderer,VorlaEngine.Color&)",
                            AsObject(renderer), &color);
        // Children beyond the materials in use are left out. Setting the colour after the upload
        // also covers children that were created in this layout.
        for (int32_t k = 1; k < UsedMaterialCount(self); ++k)
            if (SubMeshUIScript* sub = SubObject(self, k))
                if (ComponentScript* child = SubMeshUICanvasRenderer(sub); !IsNull(child))
                    VORLA_INTERNAL_CALL(void, "VorlaEngine.CanvasRenderer::INTERNAL_CALL_SetColor(VorlaEngine.CanvasRenderer,VorlaEngine.Color&)",
                                        AsObject(child), &color);
    }
    // A reference to the object's own field, so the count the generator keeps is the one
    // OnPreRenderCanvas resets.
    int32_t& AutoSizeIterations(TextScript* text) override { return Owner(text)->m_autoSizeIterationCount; }
    float SubObjectPadding(TextScript* text, int32_t index) override
    {
        const SubMeshUIScript* sub = SubObject(Owner(text), index);
        return sub != nullptr ? sub->m_padding : 0.0f;
    }

private:
    // Valid because this class is used for canvas texts only and the text base is the first member
    // of the component.
    static Self* Owner(TextScript* text) { return reinterpret_cast<Self*>(text); }
};

void GenerateTextMesh(Self* self)
{
    // The sizing object has no data of its own and reads everything from the text it is given, so
    // a fresh one per call costs nothing and keeps no state between layouts.
    CanvasSizing kind;
    GenerateTextMeshFor(AsText(self), kind);
}

int32_t SetArraySizes(Self* self)
{
    CanvasSizing sizing;
    return SetArraySizesFor(AsText(self), sizing);
}

Vector2Script CalculatePreferredValues(Self* self, float fontSize, Vector2Script margin, bool ignoreAutoSizing)
{
    return CalculatePreferredValuesBase(AsText(self), fontSize, margin, ignoreAutoSizing);
}

void CalculateLayoutInputHorizontal(Self* self)
{
    TextScript* text = AsText(self);
    if (!ActiveInHierarchy(self))
        return;
    // Skips the measuring when neither the content nor the transform has changed.
    // m_isCalculateSizeRequired stays raised here, because the vertical pass comes after this one
    // and tests it too.
    if (!text->m_isCalculateSizeRequired && !TransformHasChanged(reinterpret_cast<TransformScript*>(TextRectTransform(text))))
        return;
    text->m_preferredWidth = TextGetPreferredWidth(text);
    ComputeMarginSize(self);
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
    // The height is measured after the horizontal pass has set the width, as the wrapping that
    // decides the height depends on it.
    text->m_preferredHeight = TextGetPreferredHeight(text);
    ComputeMarginSize(self);
    text->m_isLayoutDirty = true;
    // The last step of the pair: both sizes are now up to date, so the next layout pass can skip
    // them.
    text->m_isCalculateSizeRequired = false;
}

void LateUpdate(Self* self)
{
    TextScript* text = AsText(self);
    auto* transform = reinterpret_cast<TransformScript*>(TextRectTransform(text));
    if (!IsNull(transform) && TransformHasChanged(transform))
    {
        const float y = LossyScale(transform).y;
        // A change of scale alone needs no new layout, just new packed scales in the existing
        // vertices. With other changes pending this is left to the coming layout, which packs the
        // scale itself; an empty text has nothing to repack.
        if (!text->m_havePropertiesChanged && y != self->m_previousLossyScaleY && text->m_text != nullptr && dravik_string_length(text->m_text) > 0)
        {
            ScrivaneUGUIUpdateSDFScale(self, y);
            self->m_previousLossyScaleY = y;
        }
        // Cleared even if the scale is the same, so that the next frame reacts only to new
        // movement.
        ClearTransformChanged(transform);
    }
    // Forces a full layout in each frame for texts driven by that component, whether or not a
    // value has changed.
    if (text->m_isUsingLegacyAnimationComponent)
    {
        text->m_havePropertiesChanged = true;
        OnPreRenderCanvas(self);
    }
}

void UpdateSDFScaleManaged(Self* self, float scaleY) { ScrivaneUGUIUpdateSDFScale(self, scaleY); }

Vector4Script GetMaskOffset(Self* self) { return self->m_maskOffset; }

void SetMaskOffset(Self* self, Vector4Script value)
{
    self->m_maskOffset = value;
    // The mask goes first and works on the present rectangle and margins; raising the flag then
    // leaves the text to be laid out on the next rebuild.
    UpdateMask(self);
    AsText(self)->m_havePropertiesChanged = true;
}

void UpdateFontAsset(Self* self) { TextLoadFontAsset(AsText(self)); }

// The vertex-filling slots: the base's native filling.
void SaveGlyph(Self* self, float padding, float stylePadding, Color32Script color)
{
    TextSaveGlyphVertexInfo(AsText(self), padding, stylePadding, color);
}
void SaveSprite(Self* self, Color32Script color) { TextSaveSpriteVertexInfo(AsText(self), color); }
void FillCharacter(Self* self, int32_t i, int32_t second) { TextFillCharacterVertexBuffers(AsText(self), i, second); }
void FillCharacterVolumetric(Self* self, int32_t i, int32_t second, bool volumetric)
{
    TextFillCharacterVertexBuffers(AsText(self), i, second, volumetric);
}
void FillSprite(Self* self, int32_t i, int32_t second) { TextFillSpriteVertexBuffers(AsText(self), i, second); }
void DrawUnderline(Self* self, Vector3Script start, Vector3Script end, int32_t* index, float startScale, float endScale, float maxScale,
                   float sdfScale, Color32Script color)
{
    // The managed by-reference parameter arrives as a pointer and is dereferenced here, so it must
    // not be null. DrawHighlight treats its index the same way.
    TextDrawUnderlineMesh(AsText(self), start, end, *index, startScale, endScale, maxScale, sdfScale, color);
}
void DrawHighlight(Self* self, Vector3Script start, Vector3Script end, int32_t* index, Color32Script color)
{
    TextDrawTextHighlight(AsText(self), start, end, *index, color);
}

TextInfoScript* GetTextInfo(Self* self, DravikString* value)
{
    return NewTextInfoScript(AsText(self), ScrivaneUGUIGetTextInfo(self, value));
}

// Without the new-slot flag a virtual method takes over the inherited one with the same name and
// parameters. A mismatch in the table's signature would therefore give a separate method instead
// of an override.
constexpr uint32_t kOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kPublicOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kAccessorOverride = kPublicOverride | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// New slot and final together are how C# marks a method that fulfils an interface and isn't open
// to overriding.
constexpr uint32_t kInterface = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig | kDravikMethodFinal;
// Run-time fields that are not saved with the object; they are filled again by the constructor,
// Awake or the first use. Fields carrying kStored are saved although they are private.
constexpr uint32_t kNotStored = kDravikFieldPrivate | kDravikFieldNotSerialized;
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};

// Names are the managed ones and offsets come from the native struct, so the two must describe the
// same member with the same type. Saved scenes find stored fields by name, and renaming one would
// lose its saved value.
const DravikFieldDefinition kFields[] = {
    {"m_hasFontAssetChanged", "System.Boolean", offsetof(Self, m_hasFontAssetChanged), kDravikFieldPrivate, kStored},
    {"m_previousLossyScaleY", "System.Single", offsetof(Self, m_previousLossyScaleY), kNotStored},
    {"m_RectTransformCorners", "VorlaEngine.Vector3[]", offsetof(Self, m_rectTransformCorners), kNotStored},
    {"m_canvasRenderer", "VorlaEngine.CanvasRenderer", offsetof(Self, m_canvasRenderer), kNotStored},
    {"m_canvas", "VorlaEngine.Canvas", offsetof(Self, m_canvas), kNotStored},
    {"m_maxCharacters", "System.Int32", offsetof(Self, m_maxCharacters), kNotStored},
    {"m_isMaskingEnabled", "System.Boolean", offsetof(Self, m_isMaskingEnabled), kNotStored},
    {"m_baseMaterial", "VorlaEngine.Material", offsetof(Self, m_baseMaterial), kDravikFieldFamily, kStored},
    {"m_isScrollRegionSet", "System.Boolean", offsetof(Self, m_isScrollRegionSet), kNotStored},
    {"m_stencilID", "System.Int32", offsetof(Self, m_stencilID), kNotStored},
    {"m_maskOffset", "VorlaEngine.Vector4", offsetof(Self, m_maskOffset), kDravikFieldPrivate, kStored},
    {"m_EnvMapMatrix", "VorlaEngine.Matrix4x4", offsetof(Self, m_envMapMatrix), kNotStored},
    {"m_isRegisteredForEvents", "System.Boolean", offsetof(Self, m_isRegisteredForEvents), kNotStored},
    {"m_autoSizeIterationCount", "System.Int32", offsetof(Self, m_autoSizeIterationCount), kNotStored},
    {"m_subTextObjects", "Scrivo.SCV_SubMeshUI[]", offsetof(Self, m_subTextObjects), kDravikFieldPrivate, kStored},
};

// Joins managed name, return type and parameter list to a native function through a thunk built
// from the function's C++ type. The type strings have to agree with the C++ parameters in number,
// order and size. Overloads need an entry each, such as the two of GetPaddingForMaterial.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Awake", "System.Void", "", kOverride, DravikInstanceThunkFor<&Awake>},
    {"OnEnable", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnDisable>},
    {"OnDestroy", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnDestroy>},
    {"OnRectTransformDimensionsChange", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnRectTransformDimensionsChange>},
    {"OnTransformParentChanged", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnTransformParentChanged>},
    {"OnDidApplyAnimationProperties", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnDidApplyAnimationProperties>},
    {"OnCanvasHierarchyChanged", "System.Void", "", kOverride, DravikInstanceThunkFor<&OnCanvasHierarchyChanged>},
    {"LateUpdate", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&LateUpdate>},
    {"SetAllDirty", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetAllDirty>},
    {"SetLayoutDirty", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetLayoutDirty>},
    {"SetVerticesDirty", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetVerticesDirty>},
    {"SetMaterialDirty", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetMaterialDirty>},
    {"get_materialForRendering", "VorlaEngine.Material", "", kAccessorOverride, DravikInstanceThunkFor<&MaterialForRendering>},
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kPublicOverride, DravikInstanceThunkFor<&Rebuild>},
    {"UpdateMaterial", "System.Void", "", kOverride, DravikInstanceThunkFor<&UpdateMaterial>},
    {"get_autoSizeTextContainer", "System.Boolean", "", kAccessorOverride, DravikInstanceThunkFor<&GetAutoSize>},
    {"set_autoSizeTextContainer", "System.Void", "System.Boolean", kAccessorOverride, DravikInstanceThunkFor<&SetAutoSize>},
    {"get_mesh", "VorlaEngine.Mesh", "", kAccessorOverride, DravikInstanceThunkFor<&GetMesh>},
    {"GetModifiedMaterial", "VorlaEngine.Material", "VorlaEngine.Material", kPublicOverride, DravikInstanceThunkFor<&GetModifiedMaterial>},
    {"Cull", "System.Void", "VorlaEngine.Rect,System.Boolean", kPublicOverride, DravikInstanceThunkFor<&Cull>},
    {"RecalculateMasking", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&RecalculateMasking>},
    {"LoadFontAsset", "System.Void", "", kOverride, DravikInstanceThunkFor<&LoadFontAsset>},
    {"SetSharedMaterial", "System.Void", "VorlaEngine.Material", kOverride, DravikInstanceThunkFor<&SetSharedMaterial>},
    {"GetMaterial", "VorlaEngine.Material", "VorlaEngine.Material", kOverride, DravikInstanceThunkFor<&GetMaterial>},
    {"GetSharedMaterials", "VorlaEngine.Material[]", "", kOverride, DravikInstanceThunkFor<&GetSharedMaterials>},
    {"SetSharedMaterials", "System.Void", "VorlaEngine.Material[]", kOverride, DravikInstanceThunkFor<&SetSharedMaterials>},
    {"GetMaterials", "VorlaEngine.Material[]", "VorlaEngine.Material[]", kOverride, DravikInstanceThunkFor<&GetMaterials>},
    {"SetFaceColor", "System.Void", "VorlaEngine.Color32", kOverride, DravikInstanceThunkFor<&SetFaceColorOnMaterial>},
    {"SetOutlineColor", "System.Void", "VorlaEngine.Color32", kOverride, DravikInstanceThunkFor<&SetOutlineColorOnMaterial>},
    {"SetOutlineThickness", "System.Void", "System.Single", kOverride, DravikInstanceThunkFor<&SetOutlineThickness>},
    {"SetShaderDepth", "System.Void", "", kOverride, DravikInstanceThunkFor<&SetShaderDepth>},
    {"SetCulling", "System.Void", "", kOverride, DravikInstanceThunkFor<&SetCulling>},
    {"GetPaddingForMaterial", "System.Single", "", kOverride, DravikInstanceThunkFor<&GetPaddingForMaterial>},
    {"GetPaddingForMaterial", "System.Single", "VorlaEngine.Material", kOverride, DravikInstanceThunkFor<&GetPaddingForMaterialOf>},
    {"UpdateMeshPadding", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&UpdateMeshPadding>},
    {"SetPerspectiveCorrection", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&SetPerspectiveCorrection>},
    {"UpdateEnvMapMatrix", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&UpdateEnvMapMatrix>},
    {"EnableMasking", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&EnableMasking>},
    {"DisableMasking", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&DisableMasking>},
    {"UpdateMask", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&UpdateMask>},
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
    {"SaveGlyphVertexInfo", "System.Void", "System.Single,System.Single,VorlaEngine.Color32", kOverride, DravikInstanceThunkFor<&SaveGlyph>},
    {"SaveSpriteVertexInfo", "System.Void", "VorlaEngine.Color32", kOverride, DravikInstanceThunkFor<&SaveSprite>},
    {"FillCharacterVertexBuffers", "System.Void", "System.Int32,System.Int32", kOverride, DravikInstanceThunkFor<&FillCharacter>},
    {"FillCharacterVertexBuffers", "System.Void", "System.Int32,System.Int32,System.Boolean", kOverride,
     DravikInstanceThunkFor<&FillCharacterVolumetric>},
    {"FillSpriteVertexBuffers", "System.Void", "System.Int32,System.Int32", kOverride, DravikInstanceThunkFor<&FillSprite>},
    {"DrawUnderlineMesh", "System.Void",
     "VorlaEngine.Vector3,VorlaEngine.Vector3,System.Int32&,System.Single,System.Single,System.Single,System.Single,VorlaEngine.Color32",
     kOverride, DravikInstanceThunkFor<&DrawUnderline>},
    {"DrawTextHighlight", "System.Void", "VorlaEngine.Vector3,VorlaEngine.Vector3,System.Int32&,VorlaEngine.Color32", kOverride,
     DravikInstanceThunkFor<&DrawHighlight>},
    {"ClearMesh", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&ClearCanvasMesh>},
    {"SetMeshArrays", "System.Void", "System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&SetMeshArrays>},
    {"UpdateSubObjectPivot", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&UpdateSubObjectPivot>},
    {"SetActiveSubMeshes", "System.Void", "System.Boolean", kOverride, DravikInstanceThunkFor<&SetActiveSubMeshes>},
    {"InternalCrossFadeColor", "System.Void", "VorlaEngine.Color,System.Single,System.Boolean,System.Boolean", kOverride,
     DravikInstanceThunkFor<&InternalCrossFadeColor>},
    {"InternalCrossFadeAlpha", "System.Void", "System.Single,System.Single,System.Boolean", kOverride,
     DravikInstanceThunkFor<&InternalCrossFadeAlpha>},
    {"CalculateLayoutInputHorizontal", "System.Void", "", kInterface, DravikInstanceThunkFor<&CalculateLayoutInputHorizontal>},
    {"CalculateLayoutInputVertical", "System.Void", "", kInterface, DravikInstanceThunkFor<&CalculateLayoutInputVertical>},
    {"get_canvasRenderer", "VorlaEngine.CanvasRenderer", "", kAccessor, DravikInstanceThunkFor<&GetCanvasRenderer>},
    {"get_maskOffset", "VorlaEngine.Vector4", "", kAccessor, DravikInstanceThunkFor<&GetMaskOffset>},
    {"set_maskOffset", "System.Void", "VorlaEngine.Vector4", kAccessor, DravikInstanceThunkFor<&SetMaskOffset>},
    {"UpdateFontAsset", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&UpdateFontAsset>},
    {"UpdateSDFScale", "System.Void", "System.Single", kDravikMethodPrivate, DravikInstanceThunkFor<&UpdateSDFScaleManaged>},
};

// The layout system finds the text through this interface, which the two CalculateLayoutInput
// methods fulfil.
const char* const kInterfaces[] = {"VorlaEngine.UI.ILayoutElement"};
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "ScrivaneUGUI", "Scrivo.SCV_Text", kDravikClassPublic, sizeof(Self), kFields, kMethods, {}, kInterfaces},
};
} // namespace

std::span<const DravikClassDefinition> GetScrivaneUGUIScriptClasses()
{
    // A view of a static table, so it stays valid for the life of the program.
    return kClasses;
}

DravikClass* ScrivaneUGUIClass()
{
    // Looked up on the first call and kept, so that call must not come before the class has been
    // registered.
    static DravikClass* const klass = RichTextClass("ScrivaneUGUI");
    return klass;
}

const SCV_TextInfo* ScrivaneUGUIGetTextInfo(ScrivaneUGUIScript* self, DravikString* value)
{
    // The canvas is needed first because the packed scale depends on its render mode; a text that
    // has not been through Awake may not have one cached.
    if (IsNull(self->m_canvas))
        self->m_canvas = UIScripts::GraphicCanvas(AsGraphic(self));
    return TextLayOutOther(AsText(self), value);
}

void ScrivaneUGUIUpdateSDFScale(ScrivaneUGUIScript* self, float scaleY)
{
    if (IsNull(self->m_canvas))
    {
        // Walks up the hierarchy for an active canvas and stores it. Without one there is no
        // render mode to scale by, and the vertices stay as they are.
        self->m_canvas = FindCanvas(self);
        if (IsNull(self->m_canvas))
            return;
    }
    TextScript* text = AsText(self);
    SCV_TextState* state = TextStateOf(text);
    if (state == nullptr)
        return;
    // A scale of 0 would pack a useless value into the vertices, so 1 is used in its place.
    float s = scaleY == 0.0f ? 1.0f : scaleY;
    const int32_t mode = UIScripts::CanvasGetRenderMode(self->m_canvas);
    if (mode == kRenderModeOverlay)
        s /= UIScripts::CanvasScaleFactorOf(self->m_canvas);
    else if (mode == kRenderModeCamera &&
             IsNull(VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.Canvas::get_worldCamera()", AsObject(self->m_canvas))))
        s = 1.0f;
    TextWriteSDFScale(text, s);
    SCV_TextInfo& info = state->textInfo;
    for (int32_t i = 0; i < info.materialCount && i < static_cast<int32_t>(info.meshInfo.size()); ++i)
    {
        SCV_MeshInfo& mesh = info.meshInfo[i];
        // Positions and colours have not changed, so only the stream holding the packed scale is
        // sent.
        mesh.UploadVertexData(SCV_MeshInfo::kUploadUV2);
        // The renderer keeps the data of the mesh it was last given, so the mesh has to be handed
        // over again for the new scale to show.
        RendererSetMesh(RendererFor(self, i), ScriptMesh(mesh.mesh));
    }
}
} // namespace Scrivo
