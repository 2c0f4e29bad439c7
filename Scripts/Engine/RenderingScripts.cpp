/*
 * Backs the managed rendering classes, from cameras and materials to culling groups and the render
 * pipeline manager. Most functions forward to a native call named by its managed signature,
 * passing structs by address. Control also runs the other way: the engine enters through the
 * camera events, the culling group events and the render loop, which pass the work on to managed
 * delegates or interface methods. The current pipeline and its asset are shared static state, and
 * the render loop prepares them before it renders. The tables describe all this to the managed
 * runtime, using offsets and sizes taken from the C++ structs.
 */
#include "Scripts/Engine/RenderingScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/FinalizeAfter.h"

#include <cstddef>

namespace VorlaEngineScripts
{
namespace
{
// The name the engine's shaders give their main texture.
constexpr const char* kMainTexturePropertyName = "_MainTex";

// Taking void* lets every script struct be passed without a cast of its own. The conversion
// adjusts nothing, so a struct handed in must begin with its object header.
DravikObject* Object(void* self)
{
    return static_cast<DravikObject*>(self);
}

// Views a class's static storage as a C++ struct. This works only while the struct agrees with the
// offsets in the class's field table and with the statics size in its class row.
template<class Statics, class T>
Statics& StaticsOf()
{
    return *static_cast<Statics*>(dravik_class_get_static_data(ScriptClassOf<T>()));
}

// Finds a class by name in the loaded core module, which here serves the two pipeline interfaces
// and the pipeline manager.
DravikClass* CoreClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), nameSpace, name);
}

// The body of Invoke for both delegate types in the tables. The target is the delegate itself, and
// the argument array goes through untouched, so one function fits any parameter list.
DravikObject* DelegateInvoke(const DravikMethod*, void* target, void** arguments)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

// ---- Camera ----

void CameraConstruct(CameraScript*) {}
} // namespace

float CameraFarClipPlane(CameraScript* self)
{
    // The text names the native call by its managed signature, and the first macro argument is the
    // C++ return type. An instance call takes the object in front of the listed parameters.
    // Nothing is cached on this side, so each read asks the engine.
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Camera::get_farClipPlane()", Object(self));
}

float CameraDepth(CameraScript* self)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Camera::get_depth()", Object(self));
}

int32_t CameraEventMask(CameraScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Camera::get_eventMask()", Object(self));
}

int32_t CameraClearFlags(CameraScript* self)
{
    // The CameraClearFlags enum travels as its underlying int, with the values listed in
    // kCameraClearFlagsFields.
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Camera::get_clearFlags()", Object(self));
}

int32_t CameraTargetDisplay(CameraScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Camera::get_targetDisplay()", Object(self));
}

DravikObject* CameraTargetTexture(CameraScript* self)
{
    return VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.Camera::get_targetTexture()", Object(self));
}

RectScript CameraPixelRect(CameraScript* self)
{
    // A struct result is written through an address instead of being returned. The local starts
    // zeroed, so it never holds indeterminate values.
    RectScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Camera::INTERNAL_get_pixelRect(VorlaEngine.Rect&)", Object(self), &value);
    return value;
}

namespace
{
// The signature lists the camera as an ordinary parameter, unlike the property getters above. Both
// vectors go by address, and position is a copy, so the caller's value is unaffected.
Vector3Script CameraScreenToViewportPoint(CameraScript* self, Vector3Script position)
{
    Vector3Script value{};
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(VorlaEngine.Camera,VorlaEngine.Vector3&,"
                        "VorlaEngine.Vector3&)",
                        Object(self), &position, &value);
    return value;
}

void InvokeCameraCallback(DravikObject* callback, CameraScript* camera)
{
    // A delegate field with no subscribers is null, which is the normal case and not an error.
    if (callback == nullptr)
        return;
    // A camera is a reference type, so its slot holds the object pointer itself. A value type
    // needs the address of its data instead, as in CullingGroupSendEvents.
    void* params[] = {camera};
    dravik_delegate_invoke(callback, params, nullptr);
}

// ---- Material and Shader ----

void ShaderConstruct(ShaderScript*) {}

// The managed object already exists when its constructor runs; the native call receives it
// together with the shader.
void MaterialConstructWithShader(MaterialScript* self, ShaderScript* shader)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::Internal_CreateWithShader(VorlaEngine.Material,VorlaEngine.Shader)", Object(self),
                        Object(shader));
}

// Managed code sees this as a second constructor under the same name; the parameter type in the
// method table tells the two apart.
void MaterialConstructWithMaterial(MaterialScript* self, MaterialScript* source)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::Internal_CreateWithMaterial(VorlaEngine.Material,VorlaEngine.Material)",
                        Object(self), Object(source));
}

// The overloads by name first turn the name into an id and then use the overload by id. The lookup
// is repeated on each call, so code that sets a property often does better to keep the id.
void MaterialSetFloatByName(MaterialScript* self, DravikString* name, float value)
{
    MaterialSetFloat(self, ShaderPropertyToID(name), value);
}

// Integers have a native setter of their own and are not converted to float on this side.
void MaterialSetInt(MaterialScript* self, int32_t id, int32_t value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::SetIntImpl(System.Int32,System.Int32)", Object(self), id, value);
}

void MaterialSetIntByName(MaterialScript* self, DravikString* name, int32_t value)
{
    MaterialSetInt(self, ShaderPropertyToID(name), value);
}

// The vector is passed by the address of this function's parameter, which is valid only until the
// call returns.
void MaterialSetVector(MaterialScript* self, int32_t id, Vector4Script value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::INTERNAL_CALL_SetVectorImpl(VorlaEngine.Material,System.Int32,VorlaEngine.Vector4&)",
                        Object(self), id, &value);
}

Vector4Script MaterialGetVector(MaterialScript* self, int32_t id)
{
    Vector4Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::INTERNAL_CALL_GetVectorImpl(VorlaEngine.Material,System.Int32,VorlaEngine.Vector4&)",
                        Object(self), id, &value);
    return value;
}

// Like the vector setter, this lends the engine an address that lives no longer than the call,
// here that of a local copy.
void MaterialSetMatrix(MaterialScript* self, int32_t id, Matrix4x4Script value)
{
    Matrix4x4Script copy = value;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::INTERNAL_CALL_SetMatrixImpl(VorlaEngine.Material,System.Int32,VorlaEngine.Matrix4x4&)",
                        Object(self), id, &copy);
}

// The texture is already typed as a managed object and is passed on as it is, null included.
void MaterialSetTexture(MaterialScript* self, int32_t id, DravikObject* texture)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::SetTextureImpl(System.Int32,VorlaEngine.Texture)", Object(self), id, texture);
}

DravikObject* MaterialGetTexture(MaterialScript* self, int32_t id)
{
    return VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.Material::GetTextureImpl(System.Int32)", Object(self), id);
}

DravikObject* MaterialGetTextureByName(MaterialScript* self, DravikString* name)
{
    return MaterialGetTexture(self, ShaderPropertyToID(name));
}

// There is no separate native call for the main texture: the property name is made into a managed
// string, resolved to an id and read like any other texture. The string is created anew on each
// call, and nothing checks beforehand that the material has the property.
DravikObject* MaterialMainTexture(MaterialScript* self)
{
    return MaterialGetTexture(self, ShaderPropertyToID(dravik_string_new(kMainTexturePropertyName)));
}

bool MaterialHasProperty(MaterialScript* self, int32_t id)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Material::HasProperty(System.Int32)", Object(self), id);
}

// Answers by id, so the name goes through the same lookup as in the getters and setters.
bool MaterialHasPropertyByName(MaterialScript* self, DravikString* name)
{
    return MaterialHasProperty(self, ShaderPropertyToID(name));
}

int32_t MaterialPassCount(MaterialScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Material::get_passCount()", Object(self));
}

// The queue number is not range checked on this side.
void MaterialSetRenderQueue(MaterialScript* self, int32_t queue)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::set_renderQueue(System.Int32)", Object(self), queue);
}

// The copy runs from source into self; swapping the arguments would overwrite the wrong material.
void MaterialCopyPropertiesFromMaterial(MaterialScript* self, MaterialScript* source)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::CopyPropertiesFromMaterial(VorlaEngine.Material)", Object(self), Object(source));
}

void MaterialEnableKeyword(MaterialScript* self, DravikString* keyword)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::EnableKeyword(System.String)", Object(self), keyword);
}

void MaterialDisableKeyword(MaterialScript* self, DravikString* keyword)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::DisableKeyword(System.String)", Object(self), keyword);
}

DravikArray* MaterialShaderKeywords(MaterialScript* self)
{
    return VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.Material::get_shaderKeywords()", Object(self));
}

// The array goes through unopened, so its length, any null entries and a null array itself are
// left to the native side.
void MaterialSetShaderKeywords(MaterialScript* self, DravikArray* keywords)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::set_shaderKeywords(System.String[])", Object(self), keywords);
}

} // namespace

// ---- Renderer ----

MaterialScript* RendererMaterial(RendererScript* self)
{
    // This and RendererSharedMaterial use different native calls, so the two results should not be
    // taken as interchangeable.
    return VORLA_INTERNAL_CALL(MaterialScript*, "VorlaEngine.Renderer::GetMaterial()", Object(self));
}

MaterialScript* RendererSharedMaterial(RendererScript* self)
{
    return VORLA_INTERNAL_CALL(MaterialScript*, "VorlaEngine.Renderer::GetSharedMaterial()", Object(self));
}

// Behind the managed sharedMaterial setter is the native call named SetMaterial; there is no
// separate setter for the material property in the table.
void RendererSetSharedMaterial(RendererScript* self, MaterialScript* material)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Renderer::SetMaterial(VorlaEngine.Material)", Object(self), Object(material));
}

// The mode is the int value of ShadowCastingMode, 0 to 3 in the field table, and is forwarded
// without a check.
void RendererSetShadowCastingMode(RendererScript* self, int32_t mode)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Renderer::set_shadowCastingMode(VorlaEngine.Rendering.ShadowCastingMode)", Object(self), mode);
}

void RendererSetReceiveShadows(RendererScript* self, bool receive)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Renderer::set_receiveShadows(System.Boolean)", Object(self), receive);
}

int32_t RendererSortingLayerID(RendererScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Renderer::get_sortingLayerID()", Object(self));
}

// This takes a layer's id, which is distinct from the layer value that
// SortingLayerGetLayerValueFromID returns for it.
void RendererSetSortingLayerID(RendererScript* self, int32_t id)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Renderer::set_sortingLayerID(System.Int32)", Object(self), id);
}

namespace
{
// ---- SortingLayer, GUIElement, GUILayer ----

int32_t SortingLayerGetLayerValueFromID(int32_t id)
{
    // The managed method is static, so the id is the first argument and no object precedes it.
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.SortingLayer::GetLayerValueFromID(System.Int32)", id);
}

void GUIElementConstruct(GUIElementScript*) {}
} // namespace

// The position goes by address, while the element found comes back directly as an object
// reference.
GUIElementScript* GUILayerHitTest(GUILayerScript* self, Vector3Script position)
{
    return VORLA_INTERNAL_CALL(GUIElementScript*, "VorlaEngine.GUILayer::INTERNAL_CALL_HitTest(VorlaEngine.GUILayer,VorlaEngine.Vector3&)",
                               Object(self), &position);
}

namespace
{
// ---- CullingGroup ----

void CullingGroupFinalizerFailure(CullingGroupScript* self)
{
    // Also bound as a managed method, and called by CullingGroupCleanUp when a group is collected
    // with its native pointer still set.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CullingGroup::FinalizerFailure()", Object(self));
}

// Finalizer thread.
void CullingGroupCleanUp(CullingGroupScript* self)
{
    // A pointer still set at this stage means the object is being collected while attached to a
    // native group. With a null pointer there is nothing to report.
    if (self->m_Ptr != nullptr)
        CullingGroupFinalizerFailure(self);
}

// ---- RenderPipelineManager ----

DravikClass* PipelineAssetInterface()
{
    // Looked up once, on first use, and then kept. The core module must be loaded by that time,
    // because a failed lookup would be remembered just as a successful one is.
    static DravikClass* const klass = CoreClass("VorlaEngine.Experimental.Rendering", "IRenderPipelineAsset");
    return klass;
}

DravikClass* PipelineInterface()
{
    // Cached in the same way and under the same condition as the asset interface.
    static DravikClass* const klass = CoreClass("VorlaEngine.Experimental.Rendering", "IRenderPipeline");
    return klass;
}

// An operation of one of the two interfaces, on the object's own override.
DravikObject* CallInterface(DravikClass* interface, const char* name, DravikObject* target, std::initializer_list<void*> arguments)
{
    // The method is found on the interface by name and argument count, so both must agree with the
    // interface's method table. The virtual invoke below then picks the implementation belonging
    // to the target's class.
    DravikMethod* method = dravik_class_get_method_from_name(interface, name, int(arguments.size()));
    // There is room for two arguments, which is what Render needs; a caller must not pass more.
    void* params[2] = {};
    int i = 0;
    for (void* argument : arguments)
        params[i++] = argument;
    // A call without arguments passes a null array. The target must be an object that implements
    // the interface, and a value type result such as a bool comes back boxed.
    return dravik_runtime_invoke_virtual(method, target, arguments.size() != 0 ? params : nullptr, nullptr);
}

DravikObject* RenderPipelineManagerCurrentPipeline()
{
    return RenderPipelines().s_CurrentPipeline;
}

void RenderPipelineManagerSetCurrentPipeline(DravikObject* pipeline)
{
    // Replaces the pipeline only. The recorded asset stays, so the next PrepareRenderPipeline with
    // that same asset keeps the assigned pipeline unless it is null or disposed.
    RenderPipelines().s_CurrentPipeline = pipeline;
}

// Brings the shared state in line with the given asset. With asset A the first call creates a
// pipeline and later calls reuse it. Switching to B has A destroy its instances, clears both
// fields and then creates a pipeline from B.
void PrepareRenderPipeline(DravikObject* pipelineAsset)
{
    RenderPipelineManagerStatics& s = RenderPipelines();
    if (s.s_CurrentPipelineAsset != pipelineAsset)
    {
        // Cleanup clears both fields, and s refers to that same storage. It must therefore come
        // before the new asset is stored, or it would ask the wrong asset to destroy its instances
        // and then erase it.
        if (s.s_CurrentPipelineAsset != nullptr)
            RenderPipelineManagerCleanupRenderPipeline();
        s.s_CurrentPipelineAsset = pipelineAsset;
    }
    // A null asset means no scriptable pipeline is wanted. If there was an earlier asset, the
    // cleanup above has already dropped its pipeline.
    if (s.s_CurrentPipelineAsset == nullptr)
        return;
    // The null test has to come first, since get_disposed is invoked on the pipeline itself. The
    // getter's boxed bool is unboxed here, and a disposed pipeline is replaced by a fresh one from
    // the same asset.
    if (s.s_CurrentPipeline == nullptr || *static_cast<bool*>(dravik_object_unbox(CallInterface(PipelineInterface(), "get_disposed",
                                                                                                 s.s_CurrentPipeline, {}))))
        s.s_CurrentPipeline = CallInterface(PipelineAssetInterface(), "CreatePipeline", s.s_CurrentPipelineAsset, {});
}

// Stores the engine's pointer and nothing more; the context neither owns it nor frees it.
void ScriptableRenderContextConstruct(ScriptableRenderContextScript* self, void* pointer)
{
    self->m_Ptr = pointer;
}

// ---- Tables ----

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kPrivate = kDravikMethodPrivate;
// Used for property setters as well as getters, since both kinds of accessor carry the special
// name flag.
constexpr uint32_t kGetter = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr uint32_t kInternalStatic = kDravikMethodFamily | kDravikMethodStatic;
constexpr uint32_t kStaticGetter = kPublicStatic | kDravikMethodSpecialName;
// Virtual without a new slot, so the method overrides the inherited Finalize. With a new slot it
// would be an unrelated method that the collector does not call.
constexpr uint32_t kFinalizer = kDravikMethodFamily | kDravikMethodVirtual;
constexpr uint32_t kInvoke = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
// Abstract methods have no body, which is why the rows using these flags carry a null thunk.
constexpr uint32_t kInterfaceMethod = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodVirtual | kDravikMethodNewSlot |
                                      kDravikMethodAbstract;
constexpr uint32_t kNestedDelegate = kDravikClassNestedPublic | kDravikClassSealed;
// Marks the static methods that the engine itself enters: the three camera events, SendEvents, and
// the pipeline cleanup and render loop.
const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

// These are static fields, so the offsets count from the start of CameraStatics and not from a
// camera object. CameraCallbacks reads the same block.
const DravikFieldDefinition kCameraFields[] = {
    {"onPreCull", "VorlaEngine.Camera/CameraCallback", offsetof(CameraStatics, onPreCull), kDravikFieldPublic | kDravikFieldStatic},
    {"onPreRender", "VorlaEngine.Camera/CameraCallback", offsetof(CameraStatics, onPreRender), kDravikFieldPublic | kDravikFieldStatic},
    {"onPostRender", "VorlaEngine.Camera/CameraCallback", offsetof(CameraStatics, onPostRender), kDravikFieldPublic | kDravikFieldStatic},
};
// Each row must give the managed types in the order of the C++ parameters, leaving out self for
// instance methods. Instance and static functions need different thunks: DravikInstanceThunkFor
// for the first, DravikThunkFor for the second.
const DravikMethodDefinition kCameraMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&CameraConstruct>},
    {"get_nearClipPlane", "System.Single", "", kGetter, DravikInstanceThunkFor<&CameraNearClipPlane>},
    {"get_farClipPlane", "System.Single", "", kGetter, DravikInstanceThunkFor<&CameraFarClipPlane>},
    {"get_depth", "System.Single", "", kGetter, DravikInstanceThunkFor<&CameraDepth>},
    {"get_cullingMask", "System.Int32", "", kGetter, DravikInstanceThunkFor<&CameraCullingMask>},
    {"get_eventMask", "System.Int32", "", kGetter, DravikInstanceThunkFor<&CameraEventMask>},
    {"get_clearFlags", "VorlaEngine.CameraClearFlags", "", kGetter, DravikInstanceThunkFor<&CameraClearFlags>},
    {"get_targetDisplay", "System.Int32", "", kGetter, DravikInstanceThunkFor<&CameraTargetDisplay>},
    {"get_targetTexture", "VorlaEngine.RenderTexture", "", kGetter, DravikInstanceThunkFor<&CameraTargetTexture>},
    {"get_pixelRect", "VorlaEngine.Rect", "", kGetter, DravikInstanceThunkFor<&CameraPixelRect>},
    {"WorldToScreenPoint", "VorlaEngine.Vector3", "VorlaEngine.Vector3", kPublic, DravikInstanceThunkFor<&CameraWorldToScreenPoint>},
    {"ScreenToViewportPoint", "VorlaEngine.Vector3", "VorlaEngine.Vector3", kPublic, DravikInstanceThunkFor<&CameraScreenToViewportPoint>},
    {"ScreenPointToRay", "VorlaEngine.Ray", "VorlaEngine.Vector3", kPublic, DravikInstanceThunkFor<&CameraScreenPointToRay>},
    {"get_main", "VorlaEngine.Camera", "", kStaticGetter, DravikThunkFor<&CameraMain>},
    {"get_allCamerasCount", "System.Int32", "", kStaticGetter, DravikThunkFor<&CameraAllCamerasCount>},
    {"GetAllCameras", "System.Int32", "VorlaEngine.Camera[]", kPublicStatic, DravikThunkFor<&CameraGetAllCameras>},
    {"RaycastTry", "VorlaEngine.GameObject", "VorlaEngine.Ray,System.Single,System.Int32", kPrivate,
     DravikInstanceThunkFor<&CameraRaycastTry>},
    {"RaycastTry2D", "VorlaEngine.GameObject", "VorlaEngine.Ray,System.Single,System.Int32", kPrivate,
     DravikInstanceThunkFor<&CameraRaycastTry2D>},
    {"FireOnPreCull", "System.Void", "VorlaEngine.Camera", kPrivateStatic, DravikThunkFor<&CameraFireOnPreCull>, kRequiredByNativeCode},
    {"FireOnPreRender", "System.Void", "VorlaEngine.Camera", kPrivateStatic, DravikThunkFor<&CameraFireOnPreRender>, kRequiredByNativeCode},
    {"FireOnPostRender", "System.Void", "VorlaEngine.Camera", kPrivateStatic, DravikThunkFor<&CameraFireOnPostRender>, kRequiredByNativeCode},
};
// These entries are plain function pointers because the functions already have the form the
// runtime calls. BeginInvoke repeats the delegate's own parameter and adds the callback and state
// object, so it must change along with Invoke.
const DravikMethodDefinition kCameraCallbackMethods[] = {
    {"Invoke", "System.Void", "VorlaEngine.Camera", kInvoke, &DelegateInvoke},
    {"BeginInvoke", "System.IAsyncResult", "VorlaEngine.Camera,System.AsyncCallback,System.Object", kInvoke, &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};

#define ENUM_MEMBER(type, name, value) VORLA_ENUM_MEMBER(type, name, value)
// Color and SolidColor are two names for the same value, 2.
const DravikFieldDefinition kCameraClearFlagsFields[] = {
    ENUM_MEMBER("VorlaEngine.CameraClearFlags", "Skybox", 1),  ENUM_MEMBER("VorlaEngine.CameraClearFlags", "Color", 2),
    ENUM_MEMBER("VorlaEngine.CameraClearFlags", "SolidColor", 2), ENUM_MEMBER("VorlaEngine.CameraClearFlags", "Depth", 3),
    ENUM_MEMBER("VorlaEngine.CameraClearFlags", "Nothing", 4),
};
// These are the numbers that RendererSetShadowCastingMode hands to the engine.
const DravikFieldDefinition kShadowCastingModeFields[] = {
    ENUM_MEMBER("VorlaEngine.Rendering.ShadowCastingMode", "Off", 0),
    ENUM_MEMBER("VorlaEngine.Rendering.ShadowCastingMode", "On", 1),
    ENUM_MEMBER("VorlaEngine.Rendering.ShadowCastingMode", "TwoSided", 2),
    ENUM_MEMBER("VorlaEngine.Rendering.ShadowCastingMode", "ShadowsOnly", 3),
};

// The constructor is private, so scripts obtain a shader through Find instead of creating one.
const DravikMethodDefinition kShaderMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodSpecialName, DravikInstanceThunkFor<&ShaderConstruct>},
    {"PropertyToID", "System.Int32", "System.String", kPublicStatic, DravikThunkFor<&ShaderPropertyToID>},
    {"Find", "VorlaEngine.Shader", "System.String", kPublicStatic, DravikThunkFor<&ShaderFind>},
};
// Overloads share a name and are told apart by the parameter string alone. Where both forms exist,
// the String row leads to a ByName function and the Int32 row to the one taking an id. The private
// Impl rows are bound to the same functions as their public counterparts, so a change to one of
// those functions affects both.
const DravikMethodDefinition kMaterialMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.Shader", kCtor, DravikInstanceThunkFor<&MaterialConstructWithShader>},
    {".ctor", "System.Void", "VorlaEngine.Material", kCtor, DravikInstanceThunkFor<&MaterialConstructWithMaterial>},
    {"SetFloat", "System.Void", "System.String,System.Single", kPublic, DravikInstanceThunkFor<&MaterialSetFloatByName>},
    {"SetFloat", "System.Void", "System.Int32,System.Single", kPublic, DravikInstanceThunkFor<&MaterialSetFloat>},
    {"SetInt", "System.Void", "System.String,System.Int32", kPublic, DravikInstanceThunkFor<&MaterialSetIntByName>},
    {"SetInt", "System.Void", "System.Int32,System.Int32", kPublic, DravikInstanceThunkFor<&MaterialSetInt>},
    {"SetColor", "System.Void", "System.Int32,VorlaEngine.Color", kPublic, DravikInstanceThunkFor<&MaterialSetColor>},
    {"SetVector", "System.Void", "System.Int32,VorlaEngine.Vector4", kPublic, DravikInstanceThunkFor<&MaterialSetVector>},
    {"SetMatrix", "System.Void", "System.Int32,VorlaEngine.Matrix4x4", kPublic, DravikInstanceThunkFor<&MaterialSetMatrix>},
    {"SetTexture", "System.Void", "System.Int32,VorlaEngine.Texture", kPublic, DravikInstanceThunkFor<&MaterialSetTexture>},
    {"GetFloat", "System.Single", "System.Int32", kPublic, DravikInstanceThunkFor<&MaterialGetFloat>},
    {"GetColor", "VorlaEngine.Color", "System.Int32", kPublic, DravikInstanceThunkFor<&MaterialGetColor>},
    {"GetVector", "VorlaEngine.Vector4", "System.Int32", kPublic, DravikInstanceThunkFor<&MaterialGetVector>},
    {"GetTexture", "VorlaEngine.Texture", "System.String", kPublic, DravikInstanceThunkFor<&MaterialGetTextureByName>},
    {"GetTexture", "VorlaEngine.Texture", "System.Int32", kPublic, DravikInstanceThunkFor<&MaterialGetTexture>},
    {"get_mainTexture", "VorlaEngine.Texture", "", kGetter, DravikInstanceThunkFor<&MaterialMainTexture>},
    {"HasProperty", "System.Boolean", "System.String", kPublic, DravikInstanceThunkFor<&MaterialHasPropertyByName>},
    {"HasProperty", "System.Boolean", "System.Int32", kPublic, DravikInstanceThunkFor<&MaterialHasProperty>},
    {"get_passCount", "System.Int32", "", kGetter, DravikInstanceThunkFor<&MaterialPassCount>},
    {"set_renderQueue", "System.Void", "System.Int32", kGetter, DravikInstanceThunkFor<&MaterialSetRenderQueue>},
    {"CopyPropertiesFromMaterial", "System.Void", "VorlaEngine.Material", kPublic,
     DravikInstanceThunkFor<&MaterialCopyPropertiesFromMaterial>},
    {"EnableKeyword", "System.Void", "System.String", kPublic, DravikInstanceThunkFor<&MaterialEnableKeyword>},
    {"DisableKeyword", "System.Void", "System.String", kPublic, DravikInstanceThunkFor<&MaterialDisableKeyword>},
    {"get_shaderKeywords", "System.String[]", "", kGetter, DravikInstanceThunkFor<&MaterialShaderKeywords>},
    {"set_shaderKeywords", "System.Void", "System.String[]", kGetter, DravikInstanceThunkFor<&MaterialSetShaderKeywords>},
    {"SetColorImpl", "System.Void", "System.Int32,VorlaEngine.Color", kPrivate, DravikInstanceThunkFor<&MaterialSetColor>},
    {"SetVectorImpl", "System.Void", "System.Int32,VorlaEngine.Vector4", kPrivate, DravikInstanceThunkFor<&MaterialSetVector>},
    {"SetMatrixImpl", "System.Void", "System.Int32,VorlaEngine.Matrix4x4", kPrivate, DravikInstanceThunkFor<&MaterialSetMatrix>},
    {"GetColorImpl", "VorlaEngine.Color", "System.Int32", kPrivate, DravikInstanceThunkFor<&MaterialGetColor>},
    {"GetVectorImpl", "VorlaEngine.Vector4", "System.Int32", kPrivate, DravikInstanceThunkFor<&MaterialGetVector>},
};

// Accessors for enum properties name the enum type here, although the C++ function takes a plain
// int32_t.
const DravikMethodDefinition kRendererMethods[] = {
    {"get_material", "VorlaEngine.Material", "", kGetter, DravikInstanceThunkFor<&RendererMaterial>},
    {"get_sharedMaterial", "VorlaEngine.Material", "", kGetter, DravikInstanceThunkFor<&RendererSharedMaterial>},
    {"set_sharedMaterial", "System.Void", "VorlaEngine.Material", kGetter, DravikInstanceThunkFor<&RendererSetSharedMaterial>},
    {"set_shadowCastingMode", "System.Void", "VorlaEngine.Rendering.ShadowCastingMode", kGetter,
     DravikInstanceThunkFor<&RendererSetShadowCastingMode>},
    {"set_receiveShadows", "System.Void", "System.Boolean", kGetter, DravikInstanceThunkFor<&RendererSetReceiveShadows>},
    {"get_sortingLayerID", "System.Int32", "", kGetter, DravikInstanceThunkFor<&RendererSortingLayerID>},
    {"set_sortingLayerID", "System.Void", "System.Int32", kGetter, DravikInstanceThunkFor<&RendererSetSortingLayerID>},
    {"get_sortingOrder", "System.Int32", "", kGetter, DravikInstanceThunkFor<&RendererSortingOrder>},
    {"set_sortingOrder", "System.Void", "System.Int32", kGetter, DravikInstanceThunkFor<&RendererSetSortingOrder>},
};

const DravikMethodDefinition kSortingLayerMethods[] = {
    {"GetLayerValueFromID", "System.Int32", "System.Int32", kPublicStatic, DravikThunkFor<&SortingLayerGetLayerValueFromID>},
};
const DravikMethodDefinition kGUIElementMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&GUIElementConstruct>},
};
const DravikMethodDefinition kGUILayerMethods[] = {
    {"HitTest", "VorlaEngine.GUIElement", "VorlaEngine.Vector3", kPublic, DravikInstanceThunkFor<&GUILayerHitTest>},
};

// The engine's event records are read directly as this struct, so its field order, sizes and
// offsets are shared with native code and cannot be rearranged on this side alone.
const DravikFieldDefinition kCullingGroupEventFields[] = {
    {"m_Index", "System.Int32", offsetof(CullingGroupEventScript, m_Index), kDravikFieldPrivate},
    {"m_PrevState", "System.Byte", offsetof(CullingGroupEventScript, m_PrevState), kDravikFieldPrivate},
    {"m_ThisState", "System.Byte", offsetof(CullingGroupEventScript, m_ThisState), kDravikFieldPrivate},
};
const DravikFieldDefinition kCullingGroupFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(CullingGroupScript, m_Ptr), kDravikFieldFamily},
    {"m_OnStateChanged", "VorlaEngine.CullingGroup/StateChanged", offsetof(CullingGroupScript, m_OnStateChanged), kDravikFieldPrivate},
};
// SendEvents is static and receives the group as its first argument, so it uses the static thunk.
// Finalize runs CullingGroupCleanUp through the FinalizeAfter wrapper.
const DravikMethodDefinition kCullingGroupMethods[] = {
    {"Dispose", "System.Void", "", kPublic, DravikInstanceThunkFor<&CullingGroupDispose>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&FinalizeAfter<&CullingGroupCleanUp>>},
    {"FinalizerFailure", "System.Void", "", kPrivate, DravikInstanceThunkFor<&CullingGroupFinalizerFailure>},
    {"SendEvents", "System.Void", "VorlaEngine.CullingGroup,System.IntPtr,System.Int32", kPrivateStatic,
     DravikThunkFor<&CullingGroupSendEvents>, kRequiredByNativeCode},
};
const DravikMethodDefinition kStateChangedMethods[] = {
    {"Invoke", "System.Void", "VorlaEngine.CullingGroupEvent", kInvoke, &DelegateInvoke},
    {"BeginInvoke", "System.IAsyncResult", "VorlaEngine.CullingGroupEvent,System.AsyncCallback,System.Object", kInvoke,
     &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};

// The asset side of the pipeline contract. CallInterface looks these methods up by text and
// argument count, so renaming one or changing its parameters means changing the matching call too.
const DravikMethodDefinition kPipelineAssetMethods[] = {
    {"DestroyCreatedInstances", "System.Void", "", kInterfaceMethod, nullptr},
    {"CreatePipeline", "VorlaEngine.Experimental.Rendering.IRenderPipeline", "", kInterfaceMethod, nullptr},
};
// Render has exactly two parameters, the context and the camera array, in the order in which the
// render loop passes them.
const DravikMethodDefinition kPipelineMethods[] = {
    {"get_disposed", "System.Boolean", "", kInterfaceMethod | kDravikMethodSpecialName, nullptr},
    {"Render", "System.Void", "VorlaEngine.Experimental.Rendering.ScriptableRenderContext,VorlaEngine.Camera[]", kInterfaceMethod, nullptr},
};
// Managed code and RenderPipelines see the same two slots through these offsets, so a write from
// either side is visible to the other.
const DravikFieldDefinition kRenderPipelineManagerFields[] = {
    {"s_CurrentPipelineAsset", "VorlaEngine.Experimental.Rendering.IRenderPipelineAsset",
     offsetof(RenderPipelineManagerStatics, s_CurrentPipelineAsset), kDravikFieldPrivate | kDravikFieldStatic},
    {"s_CurrentPipeline", "VorlaEngine.Experimental.Rendering.IRenderPipeline", offsetof(RenderPipelineManagerStatics, s_CurrentPipeline),
     kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kRenderPipelineManagerMethods[] = {
    {"get_currentPipeline", "VorlaEngine.Experimental.Rendering.IRenderPipeline", "", kStaticGetter,
     DravikThunkFor<&RenderPipelineManagerCurrentPipeline>},
    {"set_currentPipeline", "System.Void", "VorlaEngine.Experimental.Rendering.IRenderPipeline", kStaticGetter,
     DravikThunkFor<&RenderPipelineManagerSetCurrentPipeline>},
    {"CleanupRenderPipeline", "System.Void", "", kInternalStatic, DravikThunkFor<&RenderPipelineManagerCleanupRenderPipeline>,
     kRequiredByNativeCode},
    {"DoRenderLoop_Internal", "System.Void", "VorlaEngine.Experimental.Rendering.IRenderPipelineAsset,VorlaEngine.Camera[],System.IntPtr",
     kPrivateStatic, DravikThunkFor<&RenderPipelineManagerDoRenderLoop>, kRequiredByNativeCode},
    {"PrepareRenderPipeline", "System.Void", "VorlaEngine.Experimental.Rendering.IRenderPipelineAsset", kPrivateStatic,
     DravikThunkFor<&PrepareRenderPipeline>},
};
const DravikFieldDefinition kScriptableRenderContextFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(ScriptableRenderContextScript, m_Ptr), kDravikFieldPrivate},
};
// The constructor is not public, and the render loop does not use it: it fills the struct directly
// from the engine's pointer.
const DravikMethodDefinition kScriptableRenderContextMethods[] = {
    {".ctor", "System.Void", "System.IntPtr", kDravikMethodFamily | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&ScriptableRenderContextConstruct>},
};

constexpr uint32_t kClass = kDravikClassPublic;
constexpr uint32_t kSealedClass = kDravikClassPublic | kDravikClassSealed;
// Sealed together with abstract is how managed metadata expresses a static class: it can be
// neither instantiated nor derived from.
constexpr uint32_t kStaticClass = kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract;
constexpr uint32_t kInterface = kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract;
// Enum rows have size 0 and end with their underlying type. A nested delegate names its enclosing
// class after the empty lists, and a class with static fields gives the size of its statics struct
// at the end. That size must cover every offset in the static field table.
const DravikClassDefinition kRenderingClasses[] = {
    {"VorlaEngine", "CameraClearFlags", "System.Enum", kSealedClass, 0, kCameraClearFlagsFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "Camera", "VorlaEngine.Behaviour", kSealedClass, sizeof(CameraScript), kCameraFields, kCameraMethods, {}, {}, nullptr,
     sizeof(CameraStatics)},
    {"VorlaEngine", "CameraCallback", "System.MulticastDelegate", kNestedDelegate, sizeof(CorlibDelegate), {}, kCameraCallbackMethods, {},
     {}, "VorlaEngine.Camera"},
    {"VorlaEngine", "Shader", "VorlaEngine.Object", kSealedClass, sizeof(ShaderScript), {}, kShaderMethods},
    {"VorlaEngine", "Material", "VorlaEngine.Object", kClass, sizeof(MaterialScript), {}, kMaterialMethods},
    {"VorlaEngine.Rendering", "ShadowCastingMode", "System.Enum", kSealedClass, 0, kShadowCastingModeFields, {}, {}, {}, nullptr, 0,
     "System.Int32"},
    {"VorlaEngine", "Renderer", "VorlaEngine.Component", kClass, sizeof(RendererScript), {}, kRendererMethods},
    {"VorlaEngine", "MeshRenderer", "VorlaEngine.Renderer", kSealedClass, sizeof(MeshRendererScript)},
    {"VorlaEngine", "SortingLayer", nullptr, kStaticClass, sizeof(DravikObject), {}, kSortingLayerMethods},
    {"VorlaEngine", "GUIElement", "VorlaEngine.Behaviour", kClass, sizeof(GUIElementScript), {}, kGUIElementMethods},
    {"VorlaEngine", "GUILayer", "VorlaEngine.Behaviour", kSealedClass, sizeof(GUILayerScript), {}, kGUILayerMethods},
    {"VorlaEngine", "CullingGroupEvent", "System.ValueType", kSealedClass, sizeof(CullingGroupEventScript), kCullingGroupEventFields},
    {"VorlaEngine", "CullingGroup", nullptr, kSealedClass, sizeof(CullingGroupScript), kCullingGroupFields, kCullingGroupMethods},
    {"VorlaEngine", "StateChanged", "System.MulticastDelegate", kNestedDelegate, sizeof(CorlibDelegate), {}, kStateChangedMethods, {}, {},
     "VorlaEngine.CullingGroup"},
    {"VorlaEngine.Experimental.Rendering", "IRenderPipelineAsset", nullptr, kInterface, 0, {}, kPipelineAssetMethods},
    {"VorlaEngine.Experimental.Rendering", "IRenderPipeline", nullptr, kInterface, 0, {}, kPipelineMethods},
    {"VorlaEngine.Experimental.Rendering", "ScriptableRenderContext", "System.ValueType", kSealedClass,
     sizeof(ScriptableRenderContextScript), kScriptableRenderContextFields, kScriptableRenderContextMethods},
    {"VorlaEngine.Experimental.Rendering", "RenderPipelineManager", nullptr, kStaticClass, sizeof(DravikObject),
     kRenderPipelineManagerFields, kRenderPipelineManagerMethods, {}, {}, nullptr, sizeof(RenderPipelineManagerStatics)},
};
#undef ENUM_MEMBER
} // namespace

// Returns the live static storage and not a snapshot, so a callback assigned by managed code is
// seen the next time the event fires.
CameraStatics& CameraCallbacks()
{
    return StaticsOf<CameraStatics, CameraScript>();
}

RenderPipelineManagerStatics& RenderPipelines()
{
    // Only the class is remembered; the address of its statics is asked for on each call. As with
    // the interfaces, the core module must be loaded before the first use.
    static DravikClass* const klass = CoreClass("VorlaEngine.Experimental.Rendering", "RenderPipelineManager");
    return *static_cast<RenderPipelineManagerStatics*>(dravik_class_get_static_data(klass));
}

float CameraNearClipPlane(CameraScript* self)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Camera::get_nearClipPlane()", Object(self));
}

int32_t CameraCullingMask(CameraScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Camera::get_cullingMask()", Object(self));
}

// The result starts zeroed and is filled by the native call, which also gets the address of this
// function's copy of the position.
Vector3Script CameraWorldToScreenPoint(CameraScript* self, Vector3Script position)
{
    Vector3Script value{};
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(VorlaEngine.Camera,VorlaEngine.Vector3&,VorlaEngine.Vector3&)",
                        Object(self), &position, &value);
    return value;
}

// RectTransformUtilityScreenPointToRay relies on this for a live camera and passes 0 as z. A null
// camera has to be dealt with before this point, as that caller does.
RayScript CameraScreenPointToRay(CameraScript* self, Vector3Script position)
{
    RayScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Camera::INTERNAL_CALL_ScreenPointToRay(VorlaEngine.Camera,VorlaEngine.Vector3&,VorlaEngine.Ray&)",
                        Object(self), &position, &value);
    return value;
}

// The main camera is asked for anew each time and not remembered here, so a caller in a hot path
// may want to keep the result for a while.
CameraScript* CameraMain()
{
    return VORLA_INTERNAL_CALL(CameraScript*, "VorlaEngine.Camera::get_main()");
}

int32_t CameraAllCamerasCount()
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Camera::get_allCamerasCount()");
}

// The caller supplies the array; nothing here allocates or sizes it. CameraAllCamerasCount gives
// the number of cameras to size it by.
int32_t CameraGetAllCameras(DravikArray* cameras)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Camera::GetAllCameras(VorlaEngine.Camera[])", cameras);
}

// The ray goes by address because it is a struct, while distance and mask go by value. The object
// found is returned directly.
GameObjectScript* CameraRaycastTry(CameraScript* self, RayScript ray, float distance, int32_t layerMask)
{
    return VORLA_INTERNAL_CALL(GameObjectScript*,
                               "VorlaEngine.Camera::INTERNAL_CALL_RaycastTry(VorlaEngine.Camera,VorlaEngine.Ray&,System.Single,System.Int32)",
                               Object(self), &ray, distance, layerMask);
}

// Takes the same arguments in the same order as CameraRaycastTry and differs only in the native
// call it reaches.
GameObjectScript* CameraRaycastTry2D(CameraScript* self, RayScript ray, float distance, int32_t layerMask)
{
    return VORLA_INTERNAL_CALL(GameObjectScript*,
                               "VorlaEngine.Camera::INTERNAL_CALL_RaycastTry2D(VorlaEngine.Camera,VorlaEngine.Ray&,System.Single,System.Int32)",
                               Object(self), &ray, distance, layerMask);
}

// The delegate is read at the moment the event fires, so a change of subscribers takes effect from
// the next event on.
void CameraFireOnPreCull(CameraScript* camera)
{
    InvokeCameraCallback(CameraCallbacks().onPreCull, camera);
}

void CameraFireOnPreRender(CameraScript* camera)
{
    InvokeCameraCallback(CameraCallbacks().onPreRender, camera);
}

void CameraFireOnPostRender(CameraScript* camera)
{
    InvokeCameraCallback(CameraCallbacks().onPostRender, camera);
}

// The one route from a property name to an id, shared by the ByName functions and by the main
// texture getter. It is static, so the string is the first argument.
int32_t ShaderPropertyToID(DravikString* name)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Shader::PropertyToID(System.String)", name);
}

ShaderScript* ShaderFind(DravikString* name)
{
    return VORLA_INTERNAL_CALL(ShaderScript*, "VorlaEngine.Shader::Find(System.String)", name);
}

void MaterialSetFloat(MaterialScript* self, int32_t id, float value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::SetFloatImpl(System.Int32,System.Single)", Object(self), id, value);
}

float MaterialGetFloat(MaterialScript* self, int32_t id)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Material::GetFloatImpl(System.Int32)", Object(self), id);
}

// Color comes back through an address, unlike the float getter, whose result is returned directly.
ColorScript MaterialGetColor(MaterialScript* self, int32_t id)
{
    ColorScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::INTERNAL_CALL_GetColorImpl(VorlaEngine.Material,System.Int32,VorlaEngine.Color&)",
                        Object(self), id, &value);
    return value;
}

// Bound to both SetColor and SetColorImpl in the method table; value is a local copy lent to the
// engine for the length of the call.
void MaterialSetColor(MaterialScript* self, int32_t id, ColorScript value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::INTERNAL_CALL_SetColorImpl(VorlaEngine.Material,System.Int32,VorlaEngine.Color&)",
                        Object(self), id, &value);
}

int32_t RendererSortingOrder(RendererScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Renderer::get_sortingOrder()", Object(self));
}

void RendererSetSortingOrder(RendererScript* self, int32_t order)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Renderer::set_sortingOrder(System.Int32)", Object(self), order);
}

// Leaves m_Ptr to the native call; CullingGroupCleanUp later looks at that field to decide whether
// there is a failure to report.
void CullingGroupDispose(CullingGroupScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.CullingGroup::Dispose()", Object(self));
}

void CullingGroupSendEvents(CullingGroupScript* group, void* events, int32_t count)
{
    // A missing group and a group without a handler are treated alike: the whole batch is dropped.
    // The handler is read once, so replacing it during the batch takes effect only with the next
    // one.
    DravikObject* handler = group != nullptr ? group->m_OnStateChanged : nullptr;
    if (handler == nullptr)
        return;
    // The buffer must hold at least count records laid out like CullingGroupEventScript. A count
    // of zero or less delivers nothing.
    const auto* records = static_cast<const CullingGroupEventScript*>(events);
    for (int32_t i = 0; i < count; ++i)
    {
        // Each record is copied so that the handler is given the address of a local and not of the
        // engine's buffer.
        CullingGroupEventScript event = records[i];
        void* params[] = {&event};
        dravik_delegate_invoke(handler, params, nullptr);
    }
}

void RenderPipelineManagerDoRenderLoop(DravikObject* pipelineAsset, DravikArray* cameras, void* context)
{
    // Must run before the pipeline is read, because it may replace or clear the one left from the
    // previous call.
    PrepareRenderPipeline(pipelineAsset);
    DravikObject* pipeline = RenderPipelines().s_CurrentPipeline;
    // There is nothing to render with if CreatePipeline returned null, or if there is no asset and
    // no pipeline was assigned directly.
    if (pipeline == nullptr)
        return;
    // The context is a value type, so Render gets the address of this local, while the camera
    // array is an object and goes as its own pointer. The local lasts only until this function
    // returns.
    ScriptableRenderContextScript renderContext{context};
    CallInterface(PipelineInterface(), "Render", pipeline, {&renderContext, cameras});
}

void RenderPipelineManagerCleanupRenderPipeline()
{
    RenderPipelineManagerStatics& s = RenderPipelines();
    // The asset has to be called while the field still refers to it; the fields are cleared only
    // afterwards. Without an asset the pipeline reference is simply dropped, so a second cleanup
    // in a row has no further effect.
    if (s.s_CurrentPipelineAsset != nullptr)
        CallInterface(PipelineAssetInterface(), "DestroyCreatedInstances", s.s_CurrentPipelineAsset, {});
    s.s_CurrentPipelineAsset = nullptr;
    s.s_CurrentPipeline = nullptr;
}

// Like the table it views, the span remains valid for the whole run.
std::span<const DravikClassDefinition> GetRenderingScriptClasses()
{
    return kRenderingClasses;
}
} // namespace VorlaEngineScripts
