/*
 * Keeps one record of class and method handles for each engine module, so that native code can
 * reach script classes without looking them up by name each time. A table lists the names,
 * Initialize fills a record from it and publishes it in a global pointer, and Cleanup frees the
 * record and clears the pointer. Readers come in three forms: the Ptr getter goes through the
 * shared ModuleScriptingRecord helper, the reference getter dereferences its result, and Peek
 * returns the global untouched. The eight modules follow the same pattern, so a change to one
 * usually belongs in the others too.
 */
#include "Runtime/Scripting/ModuleScriptingClasses.h"

#include "Runtime/Scripting/ScriptingClassLookup.h"

namespace
{
// Each name goes both to the fill and to the getter of its module, so the two cannot disagree
// about the assembly.
const char* const kCoreAssembly = "VorlaEngine.CoreModule.dll";
const char* const kPhysicsAssembly = "VorlaEngine.PhysicsModule.dll";
const char* const kAnimationAssembly = "VorlaEngine.AnimationModule.dll";
const char* const kTextRenderingAssembly = "VorlaEngine.TextRenderingModule.dll";
const char* const kUIAssembly = "VorlaEngine.UIModule.dll";
const char* const kIMGUIAssembly = "VorlaEngine.IMGUIModule.dll";
const char* const kVorlaConnectAssembly = "VorlaEngine.VorlaConnectModule.dll";
const char* const kAudioAssembly = "VorlaEngine.AudioModule.dll";

// A row names a namespace, a class and, where the third field is set, one method of that class; a
// row without a method stands for the class itself. The row's position selects the pointer in the
// record: counted from 0, the four AttributeHelperEngine methods are rows 12 to 15, so
// GetRequiredComponents belongs to slot 15. Insert, remove or move a row only together with its
// field in CoreScriptingClasses. ExposedReference`1 is the metadata spelling of a generic type
// with one type parameter.
const ScriptingEntryDefinition kCoreScriptingClassesEntries[] = {
    {"VorlaEngine", "_AndroidJNIHelper", nullptr, true},
    {"VorlaEngine", "AndroidJNIHelper", nullptr, true},
    {"VorlaEngine", "AnimationCurve", nullptr, false},
    {"VorlaEngine", "Application", "CallLogCallback", false},
    {"VorlaEngine", "Application", "CallLowMemory", false},
    {"VorlaEngine", "Application", "InvokeOnBeforeRender", false},
    {"VorlaEngine", "AssemblyIsEditorAssembly", nullptr, false},
    {"VorlaEngine", "AssetBundleCreateRequest", nullptr, false},
    {"VorlaEngine", "AssetBundleRequest", nullptr, false},
    {"VorlaEngine", "AsyncOperation", nullptr, false},
    {"VorlaEngine", "AsyncOperation", "InvokeCompletionEvent", false},
    {"VorlaEngine", "AtomicSafetyHandle", nullptr, true},
    {"VorlaEngine", "AttributeHelperEngine", "CheckIsEditorScript", false},
    {"VorlaEngine", "AttributeHelperEngine", "GetDefaultExecutionOrderFor", false},
    {"VorlaEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", false},
    {"VorlaEngine", "AttributeHelperEngine", "GetRequiredComponents", false},
    {"VorlaEngine", "Behaviour", nullptr, true},
    {"VorlaEngine", "BitStream", nullptr, true},
    {"VorlaEngine", "BoneWeight", nullptr, true},
    {"VorlaEngine", "Bounds", nullptr, true},
    {"VorlaEngine", "BoundsInt", nullptr, true},
    {"VorlaEngine", "CachedAssetBundle", nullptr, true},
    {"VorlaEngine", "CacheIndex", nullptr, true},
    {"VorlaEngine", "Camera", nullptr, true},
    {"VorlaEngine", "Camera", "FireOnPostRender", false},
    {"VorlaEngine", "Camera", "FireOnPreCull", false},
    {"VorlaEngine", "Camera", "FireOnPreRender", false},
    {"VorlaEngine", "ClassLibraryInitializer", "Init", false},
    {"VorlaEngine.Collections", "Allocator", nullptr, true},
    {"VorlaEngine.Collections", "DeallocateOnJobCompletionAttribute", nullptr, false},
    {"VorlaEngine.Collections", "NativeContainerAttribute", nullptr, false},
    {"VorlaEngine.Collections", "NativeContainerIsAtomicWriteOnlyAttribute", nullptr, false},
    {"VorlaEngine.Collections", "NativeContainerSupportsDeallocateOnJobCompletionAttribute", nullptr, false},
    {"VorlaEngine.Collections", "NativeContainerSupportsMinMaxWriteRestrictionAttribute", nullptr, false},
    {"VorlaEngine.Collections", "NativeDisableParallelForRestrictionAttribute", nullptr, false},
    {"VorlaEngine.Collections", "NativeFixedLengthAttribute", nullptr, false},
    {"VorlaEngine.Collections", "NativeMatchesParallelForLengthAttribute", nullptr, false},
    {"VorlaEngine.Collections", "ReadOnlyAttribute", nullptr, false},
    {"VorlaEngine.Collections", "WriteOnlyAttribute", nullptr, false},
    {"VorlaEngine", "Color", nullptr, true},
    {"VorlaEngine", "Color32", nullptr, true},
    {"VorlaEngine", "ColorGamut", nullptr, true},
    {"VorlaEngine", "Component", nullptr, false},
    {"VorlaEngine", "ContextMenu", nullptr, false},
    {"VorlaEngine", "Coroutine", nullptr, false},
    {"VorlaEngine.CSSLayout", "Native", "CSSNodeMeasureInvoke", false},
    {"VorlaEngine", "CullingGroup", "SendEvents", false},
    {"VorlaEngine", "CustomRenderTexture", nullptr, true},
    {"VorlaEngine", "CustomRenderTextureUpdateZone", nullptr, true},
    {"VorlaEngine", "DefaultExecutionOrder", nullptr, true},
    {"VorlaEngine", "DiagnosticSwitch", nullptr, true},
    {"VorlaEngine", "DiagnosticSwitch", "AppendDiagnosticSwitchToList", true},
    {"VorlaEngine", "Display", nullptr, true},
    {"VorlaEngine", "Display", "FireDisplaysUpdated", false},
    {"VorlaEngine", "Display", "RecreateDisplayList", false},
    {"VorlaEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum", true},
    {"VorlaEngine.Events", "VorlaEventBase", nullptr, true},
    {"VorlaEngine.Experimental.Playables", "CameraPlayable", nullptr, false},
    {"VorlaEngine.Experimental.Playables", "MaterialEffectPlayable", nullptr, false},
    {"VorlaEngine.Experimental.Playables", "TextureMixerPlayable", nullptr, false},
    {"VorlaEngine.Experimental.Playables", "TexturePlayableOutput", nullptr, false},
    {"VorlaEngine.Experimental.Rendering", "CameraProperties", nullptr, true},
    {"VorlaEngine.Experimental.Rendering", "CoreCameraValues", nullptr, true},
    {"VorlaEngine.Experimental.Rendering", "CullResults", nullptr, true},
    {"VorlaEngine.Experimental.Rendering", "DrawShadowsSettings", nullptr, true},
    {"VorlaEngine.Experimental.Rendering", "RenderPipelineManager", "CleanupRenderPipeline", false},
    {"VorlaEngine.Experimental.Rendering", "RenderPipelineManager", "DoRenderLoop_Internal", false},
    {"VorlaEngine.Experimental.Rendering", "ScriptableCullingParameters", nullptr, true},
    {"VorlaEngine.Experimental.Rendering", "ShadowSplitData", nullptr, true},
    {"VorlaEngine.Experimental.Rendering", "VisibleLight", nullptr, true},
    {"VorlaEngine.Experimental.Rendering", "VisibleReflectionProbe", nullptr, true},
    {"VorlaEngine", "ExposedReference`1", nullptr, true},
    {"VorlaEngine", "FailedToLoadScriptObject", nullptr, false},
    {"VorlaEngine", "Gradient", nullptr, false},
    {"VorlaEngine", "GradientAlphaKey", nullptr, true},
    {"VorlaEngine", "GradientColorKey", nullptr, true},
    {"VorlaEngine", "Hash128", nullptr, true},
    {"VorlaEngine", "HelpURLAttribute", nullptr, true},
    {"VorlaEngine", "HideInInspector", nullptr, true},
    {"VorlaEngine", "HostData", nullptr, true},
    {"VorlaEngine", "ImageEffectAfterScale", nullptr, true},
    {"VorlaEngine", "ImageEffectOpaque", nullptr, true},
    {"VorlaEngine", "ImageEffectTransformsToLDR", nullptr, true},
    {"VorlaEngine.iOS", "LocalNotification", nullptr, false},
    {"VorlaEngine.iOS", "OnDemandResourcesRequest", nullptr, true},
    {"VorlaEngine.iOS", "RemoteNotification", nullptr, false},
    {"VorlaEngine", "ISerializationCallbackReceiver", nullptr, false},
    {"VorlaEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", false},
    {"VorlaEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", false},
    {"VorlaEngine", "Keyframe", nullptr, false},
    {"VorlaEngine", "LayerMask", nullptr, true},
    {"VorlaEngine", "LightmapData", nullptr, true},
    {"VorlaEngine", "LOD", nullptr, true},
    {"VorlaEngine", "ManagedStreamHelpers", "ManagedStreamLength", false},
    {"VorlaEngine", "ManagedStreamHelpers", "ManagedStreamRead", false},
    {"VorlaEngine", "ManagedStreamHelpers", "ManagedStreamSeek", false},
    {"VorlaEngine", "Matrix4x4", nullptr, true},
    {"VorlaEngine", "MonoBehaviour", nullptr, false},
    {"VorlaEngine.Networking.PlayerConnection", "PlayerConnection", "ConnectedCallbackInternal", false},
    {"VorlaEngine.Networking.PlayerConnection", "PlayerConnection", "DisconnectedCallback", false},
    {"VorlaEngine.Networking.PlayerConnection", "PlayerConnection", "MessageCallbackInternal", false},
    {"VorlaEngine", "NetworkMessageInfo", nullptr, true},
    {"VorlaEngine", "NetworkPlayer", nullptr, true},
    {"VorlaEngine", "NetworkViewID", nullptr, true},
    {"VorlaEngine", "Object", nullptr, false},
    {"VorlaEngine", "Plane", nullptr, true},
    {"VorlaEngine.Playables", "Playable", nullptr, false},
    {"VorlaEngine.Playables", "PlayableAsset", nullptr, false},
    {"VorlaEngine.Playables", "PlayableAsset", "Internal_CreatePlayable", false},
    {"VorlaEngine.Playables", "PlayableAsset", "Internal_GetPlayableAssetDuration", false},
    {"VorlaEngine.Playables", "PlayableBehaviour", nullptr, false},
    {"VorlaEngine.Playables", "PlayableGraph", nullptr, true},
    {"VorlaEngine.Playables", "PlayableHandle", nullptr, true},
    {"VorlaEngine.Playables", "PlayableOutput", nullptr, false},
    {"VorlaEngine.Playables", "PlayableOutputHandle", nullptr, true},
    {"VorlaEngine.Playables", "ScriptPlayableOutput", nullptr, false},
    {"VorlaEngine", "PreferBinarySerialization", nullptr, false},
    {"VorlaEngine", "ProceduralPropertyDescription", nullptr, true},
    {"VorlaEngine.Profiling", "CustomSampler", nullptr, true},
    {"VorlaEngine.Profiling", "Profiler", nullptr, true},
    {"VorlaEngine.Profiling", "Recorder", nullptr, true},
    {"VorlaEngine.Profiling", "Sampler", nullptr, true},
    {"VorlaEngine", "PropertyName", nullptr, true},
    {"VorlaEngine", "Quaternion", nullptr, true},
    {"VorlaEngine", "Rect", nullptr, true},
    {"VorlaEngine", "RectInt", nullptr, true},
    {"VorlaEngine", "RectOffset", nullptr, true},
    {"VorlaEngine", "RectTransform", "SendReapplyDrivenProperties", false},
    {"VorlaEngine.Rendering", "CommandBuffer", nullptr, true},
    {"VorlaEngine.Rendering", "GPUFence", nullptr, true},
    {"VorlaEngine.Rendering", "GraphicsDeviceType", nullptr, true},
    {"VorlaEngine.Rendering", "ReflectionProbeBlendInfo", nullptr, true},
    {"VorlaEngine.Rendering", "SphericalHarmonicsL2", nullptr, true},
    {"VorlaEngine", "RenderTexture", nullptr, true},
    {"VorlaEngine", "Resolution", nullptr, true},
    {"VorlaEngine", "ResourceRequest", nullptr, false},
    {"VorlaEngine", "RPC", nullptr, true},
    {"VorlaEngine.SceneManagement", "SceneManager", nullptr, false},
    {"VorlaEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged", false},
    {"VorlaEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded", false},
    {"VorlaEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded", false},
    {"VorlaEngine", "ScriptableObject", nullptr, false},
    {"VorlaEngine", "SendMouseEvents", "DoSendMouseEvents", false},
    {"VorlaEngine", "SendMouseEvents", "SetMouseMoved", false},
    {"VorlaEngine.Serialization", "FormerlySerializedAsAttribute", nullptr, false},
    {"VorlaEngine", "SerializeField", nullptr, false},
    {"VorlaEngine", "SerializePrivateVariables", nullptr, false},
    {"VorlaEngine", "SetupCoroutine", nullptr, false},
    {"VorlaEngine", "SetupCoroutine", "InvokeMember", false},
    {"VorlaEngine", "SetupCoroutine", "InvokeMoveNext", false},
    {"VorlaEngine", "StackTraceUtility", "ExtractStackTrace", false},
    {"VorlaEngine", "StackTraceUtility", "PostprocessStacktrace", false},
    {"VorlaEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", false},
    {"VorlaEngine", "StackTraceUtility", "SetProjectFolder", false},
    {"VorlaEngine", "Texture", nullptr, true},
    {"VorlaEngine", "TrackedReference", nullptr, true},
    {"VorlaEngine.U2D", "SpriteAtlasManager", "RequestAtlas", false},
    {"VorlaEngine", "UnhandledExceptionHandler", "RegisterUECatcher", false},
    {"VorlaEngine", "VorlaException", nullptr, false},
    {"VorlaEngine", "VorlaSynchronizationContext", "ExecuteTasks", false},
    {"VorlaEngine", "VorlaSynchronizationContext", "InitializeSynchronizationContext", false},
    {"VorlaEngine", "Vector2", nullptr, true},
    {"VorlaEngine", "Vector2Int", nullptr, true},
    {"VorlaEngine", "Vector3", nullptr, true},
    {"VorlaEngine", "Vector3Int", nullptr, true},
    {"VorlaEngine", "Vector4", nullptr, true},
    {"VorlaEngine", "WaitForEndOfFrame", nullptr, false},
    {"VorlaEngine", "WaitForFixedUpdate", nullptr, false},
    {"VorlaEngine", "WaitForSeconds", nullptr, false},
    {"VorlaEngine", "YieldInstruction", nullptr, true},
};
// Counts the rows at compile time, so an added or lost row stops the build until the number is
// changed. Two swapped rows pass this check and would put their handles in each other's fields.
static_assert(sizeof(kCoreScriptingClassesEntries) / sizeof(ScriptingEntryDefinition) == 170);
// The published record: null until the first fill and again after cleanup. Readers receive it as a
// pointer to const, so its contents change only by replacing the whole record.
CoreScriptingClasses* gCoreScriptingClasses = nullptr;

// Nine rows stand for classes and two for methods. Physics appears only through Raycast and
// RaycastAll, rows 7 and 8 counted from 0, so the record has no handle for the Physics class
// itself. A row carries no parameter types and so cannot say which overload of a method is meant.
const ScriptingEntryDefinition kPhysicsScriptingClassesEntries[] = {
    {"VorlaEngine", "BoxCollider", nullptr, false},
    {"VorlaEngine", "CapsuleCollider", nullptr, false},
    {"VorlaEngine", "Collider", nullptr, false},
    {"VorlaEngine", "Collision", nullptr, false},
    {"VorlaEngine", "ContactPoint", nullptr, true},
    {"VorlaEngine", "ControllerColliderHit", nullptr, false},
    {"VorlaEngine", "MeshCollider", nullptr, false},
    {"VorlaEngine", "Physics", "Raycast", false},
    {"VorlaEngine", "Physics", "RaycastAll", false},
    {"VorlaEngine", "RaycastHit", nullptr, true},
    {"VorlaEngine", "SphereCollider", nullptr, false},
};
// The number is written out and not taken from PhysicsScriptingClasses, so a field added to the
// struct alone goes unnoticed here.
static_assert(sizeof(kPhysicsScriptingClassesEntries) / sizeof(ScriptingEntryDefinition) == 11);
// Independent of the core record: filling or cleaning up one module leaves the pointers of the
// others as they are.
PhysicsScriptingClasses* gPhysicsScriptingClasses = nullptr;

// All 18 rows stand for classes, so this record holds no method handles. Rows 1 to 7, counted from
// 0, are in VorlaEngine.Animations and the others in VorlaEngine; the namespace is part of the
// name, so a class that moves needs its row changed.
const ScriptingEntryDefinition kAnimationScriptingClassesEntries[] = {
    {"VorlaEngine", "AnimationEvent", nullptr, false},
    {"VorlaEngine.Animations", "AnimationClipPlayable", nullptr, false},
    {"VorlaEngine.Animations", "AnimationLayerMixerPlayable", nullptr, false},
    {"VorlaEngine.Animations", "AnimationMixerPlayable", nullptr, false},
    {"VorlaEngine.Animations", "AnimationMotionXToDeltaPlayable", nullptr, false},
    {"VorlaEngine.Animations", "AnimationOffsetPlayable", nullptr, false},
    {"VorlaEngine.Animations", "AnimationPlayableOutput", nullptr, false},
    {"VorlaEngine.Animations", "AnimatorControllerPlayable", nullptr, false},
    {"VorlaEngine", "AnimationState", nullptr, true},
    {"VorlaEngine", "Animator", nullptr, true},
    {"VorlaEngine", "AnimatorClipInfo", nullptr, true},
    {"VorlaEngine", "AnimatorControllerParameter", nullptr, true},
    {"VorlaEngine", "AnimatorStateInfo", nullptr, false},
    {"VorlaEngine", "AnimatorTransitionInfo", nullptr, false},
    {"VorlaEngine", "HumanBone", nullptr, false},
    {"VorlaEngine", "SharedBetweenAnimatorsAttribute", nullptr, false},
    {"VorlaEngine", "SkeletonBone", nullptr, false},
    {"VorlaEngine", "StateMachineBehaviour", nullptr, false},
};
// Change this number in the same step as the table and the fields of AnimationScriptingClasses.
static_assert(sizeof(kAnimationScriptingClassesEntries) / sizeof(ScriptingEntryDefinition) == 18);
// Null until InitializeAnimationScriptingClasses has filled a complete record.
AnimationScriptingClasses* gAnimationScriptingClasses = nullptr;

// Five classes and one method: row 1, counted from 0, is Font's InvokeTextureRebuilt_Internal and
// not the Font class, so its field must be a method handle between class handles.
const ScriptingEntryDefinition kTextRenderingScriptingClassesEntries[] = {
    {"VorlaEngine", "CharacterInfo", nullptr, true},
    {"VorlaEngine", "Font", "InvokeTextureRebuilt_Internal", false},
    {"VorlaEngine", "TextGenerator", nullptr, true},
    {"VorlaEngine", "UICharInfo", nullptr, true},
    {"VorlaEngine", "UILineInfo", nullptr, true},
    {"VorlaEngine", "UIVertex", nullptr, true},
};
// Guards the number of rows only; a misspelt class or method name still compiles.
static_assert(sizeof(kTextRenderingScriptingClassesEntries) / sizeof(ScriptingEntryDefinition) == 6);
// Holds the only reference this code keeps to the record, which is why a refill must save it
// before overwriting it.
TextRenderingScriptingClasses* gTextRenderingScriptingClasses = nullptr;

// A single method row, so the record is one pointer long. It goes through the same fill as the
// larger tables, and a second row would need a second field in UIScriptingClasses.
const ScriptingEntryDefinition kUIScriptingClassesEntries[] = {
    {"VorlaEngine", "Canvas", "SendWillRenderCanvases", false},
};
// With one row the table is still an array, which the division here and the shared helpers rely
// on.
static_assert(sizeof(kUIScriptingClassesEntries) / sizeof(ScriptingEntryDefinition) == 1);
// Null means that no UI record is published; it says nothing about the single handle inside a
// published one.
UIScriptingClasses* gUIScriptingClasses = nullptr;

// Three rows are classes (GUISkin, GUIStyle and StylePainter) and ten are methods. The seven
// GUIUtility methods, rows 5 to 11 counted from 0, are not in alphabetical order: BeginGUI is row
// 8, after ProcessEvent. Sorting them would move the handles to other fields while the row count
// stayed the same.
const ScriptingEntryDefinition kIMGUIScriptingClassesEntries[] = {
    {"VorlaEngine", "Event", "Internal_MakeMasterEventCurrent", false},
    {"VorlaEngine", "GUI", "CallWindowDelegate", false},
    {"VorlaEngine", "GUISkin", nullptr, false},
    {"VorlaEngine", "GUIStyle", nullptr, false},
    {"VorlaEngine", "GUITargetAttribute", "GetGUITargetAttrValue", false},
    {"VorlaEngine", "GUIUtility", "EndContainerGUIFromException", false},
    {"VorlaEngine", "GUIUtility", "EndGUIFromException", false},
    {"VorlaEngine", "GUIUtility", "ProcessEvent", false},
    {"VorlaEngine", "GUIUtility", "BeginGUI", false},
    {"VorlaEngine", "GUIUtility", "EndGUI", false},
    {"VorlaEngine", "GUIUtility", "RemoveCapture", false},
    {"VorlaEngine", "GUIUtility", "TakeCapture", false},
    {"VorlaEngine", "StylePainter", nullptr, true},
};
// Seven of the 13 rows belong to GUIUtility; the count is of rows, not of different classes.
static_assert(sizeof(kIMGUIScriptingClassesEntries) / sizeof(ScriptingEntryDefinition) == 13);
// Replaced as a whole by a refill, so a reader sees either the old set of handles or the new one,
// not a mixture.
IMGUIScriptingClasses* gIMGUIScriptingClasses = nullptr;

// AnalyticsSessionInfo takes two rows, the first for the class and the second for its
// CallSessionStateChanged method; they fill separate fields. RemoteSettings has a method row only,
// so its class handle is not in the record.
const ScriptingEntryDefinition kVorlaConnectScriptingClassesEntries[] = {
    {"VorlaEngine.Analytics", "AnalyticsSessionInfo", nullptr, false},
    {"VorlaEngine.Analytics", "AnalyticsSessionInfo", "CallSessionStateChanged", false},
    {"VorlaEngine.Analytics", "AnalyticsSessionState", nullptr, false},
    {"VorlaEngine", "RemoteSettings", "CallOnUpdate", false},
};
// Both AnalyticsSessionInfo rows count, which makes four rows for three classes.
static_assert(sizeof(kVorlaConnectScriptingClassesEntries) / sizeof(ScriptingEntryDefinition) == 4);
// Published and cleared by the two VorlaConnect functions below and by nothing else in this code.
VorlaConnectScriptingClasses* gVorlaConnectScriptingClasses = nullptr;

// Rows 0 to 2, counted from 0, are playable classes, rows 3 to 7 are methods of AudioClip and
// AudioSettings, and row 8 is the WebCamDevice class. The table is used in three places: the fill,
// the getter and AudioScriptingClassesResolve.
const ScriptingEntryDefinition kAudioScriptingClassesEntries[] = {
    {"VorlaEngine.Audio", "AudioClipPlayable", nullptr, false},
    {"VorlaEngine.Audio", "AudioMixerPlayable", nullptr, false},
    {"VorlaEngine.Audio", "AudioPlayableOutput", nullptr, false},
    {"VorlaEngine", "AudioClip", "InvokePCMReaderCallback_Internal", false},
    {"VorlaEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal", false},
    {"VorlaEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged", false},
    {"VorlaEngine", "AudioSettings", "InvokeOnAudioManagerUpdate", false},
    {"VorlaEngine", "AudioSettings", "InvokeOnAudioSourcePlay", false},
    {"VorlaEngine", "WebCamDevice", nullptr, true},
};
// Four class rows and five method rows make the nine.
static_assert(sizeof(kAudioScriptingClassesEntries) / sizeof(ScriptingEntryDefinition) == 9);
// AudioScriptingClassesResolve does not touch this pointer; only the initialise and cleanup
// functions write it.
AudioScriptingClasses* gAudioScriptingClasses = nullptr;

} // namespace

// Serves for the first fill and for refills alike: each call builds a new record and retires the
// old one. A pointer obtained before a refill should therefore be fetched again after it.
void InitializeCoreScriptingClasses()
{
    // A refill is filled before it is published; the previous record is
    // freed only once nobody can pick it up any more.
    CoreScriptingClasses* fresh = static_cast<CoreScriptingClasses*>(AllocateScriptingRecord(sizeof(CoreScriptingClasses)));
    // The record is handed over as an array of pointers, which works only while all fields of the
    // struct are pointers. The table has no closing row and no count is passed, so its length
    // comes from its array type.
    FillScriptingRecord(kCoreAssembly, kCoreScriptingClassesEntries, reinterpret_cast<void**>(fresh));
    // Kept aside because the next line overwrites the global. On the first fill it is null, and
    // FreeScriptingRecord is then called with null.
    CoreScriptingClasses* previous = gCoreScriptingClasses;
    gCoreScriptingClasses = fresh;
    FreeScriptingRecord(previous);
}

void CleanupCoreScriptingClasses()
{
    FreeScriptingRecord(gCoreScriptingClasses);
    // Cleared so that a second cleanup passes null instead of the same record again, and so that
    // PeekCoreScriptingClasses reports that there is none.
    gCoreScriptingClasses = nullptr;
}

const CoreScriptingClasses* GetCoreScriptingClassesPtr()
{
    // The helper gets the current record, the functions that fill and free it, and the names
    // behind it, so this getter can do more than read the pointer. The result may be null: the
    // component search and the attribute queries both test it before reading a handle.
    return ModuleScriptingRecord(gCoreScriptingClasses, &InitializeCoreScriptingClasses, &CleanupCoreScriptingClasses, kCoreAssembly,
                                 kCoreScriptingClassesEntries);
}

// Dereferences the getter's result without a test, so use it only where the record is known to
// exist.
const CoreScriptingClasses& GetCoreScriptingClasses() { return *GetCoreScriptingClassesPtr(); }
// Returns the global as it stands, null included, and never starts a fill; meant for callers that
// must not trigger one.
const CoreScriptingClasses* PeekCoreScriptingClasses() { return gCoreScriptingClasses; }

void InitializePhysicsScriptingClasses()
{
    // A refill is filled before it is published; the previous record is
    // freed only once nobody can pick it up any more.
    PhysicsScriptingClasses* fresh = static_cast<PhysicsScriptingClasses*>(AllocateScriptingRecord(sizeof(PhysicsScriptingClasses)));
    // The physics names are looked up in the physics assembly alone, so a class that moves to
    // another module has to move to that module's table as well.
    FillScriptingRecord(kPhysicsAssembly, kPhysicsScriptingClassesEntries, reinterpret_cast<void**>(fresh));
    PhysicsScriptingClasses* previous = gPhysicsScriptingClasses;
    // From here on PeekPhysicsScriptingClasses returns the new record; until this line it returned
    // the old one or null.
    gPhysicsScriptingClasses = fresh;
    FreeScriptingRecord(previous);
}

void CleanupPhysicsScriptingClasses()
{
    FreeScriptingRecord(gPhysicsScriptingClasses);
    // A later InitializePhysicsScriptingClasses then starts from null, just as at the first fill.
    gPhysicsScriptingClasses = nullptr;
}

const PhysicsScriptingClasses* GetPhysicsScriptingClassesPtr()
{
    // Assembly name and table must be the pair used in InitializePhysicsScriptingClasses, or the
    // helper would work with names that the record was not filled from.
    return ModuleScriptingRecord(gPhysicsScriptingClasses, &InitializePhysicsScriptingClasses, &CleanupPhysicsScriptingClasses, kPhysicsAssembly,
                                 kPhysicsScriptingClassesEntries);
}

// Goes through the Ptr getter and not the global, so it has the same effects as that getter, but
// no way to report a missing record.
const PhysicsScriptingClasses& GetPhysicsScriptingClasses() { return *GetPhysicsScriptingClassesPtr(); }
// Null before the first fill and after cleanup, so callers have to test it.
const PhysicsScriptingClasses* PeekPhysicsScriptingClasses() { return gPhysicsScriptingClasses; }

void InitializeAnimationScriptingClasses()
{
    // A refill is filled before it is published; the previous record is
    // freed only once nobody can pick it up any more.
    AnimationScriptingClasses* fresh = static_cast<AnimationScriptingClasses*>(AllocateScriptingRecord(sizeof(AnimationScriptingClasses)));
    // Fills the unpublished record, so an unfinished set of animation handles is not visible
    // through the global.
    FillScriptingRecord(kAnimationAssembly, kAnimationScriptingClassesEntries, reinterpret_cast<void**>(fresh));
    AnimationScriptingClasses* previous = gAnimationScriptingClasses;
    gAnimationScriptingClasses = fresh;
    // Comes last, after the global has moved on to the new record. For the first fill this passes
    // null.
    FreeScriptingRecord(previous);
}

void CleanupAnimationScriptingClasses()
{
    FreeScriptingRecord(gAnimationScriptingClasses);
    // Without this line the pointer would still lead to the freed record and the next refill would
    // free it a second time.
    gAnimationScriptingClasses = nullptr;
}

const AnimationScriptingClasses* GetAnimationScriptingClassesPtr()
{
    // Passing the initialise and cleanup functions lets one helper serve all modules without
    // knowing their record types' global pointers by name.
    return ModuleScriptingRecord(gAnimationScriptingClasses, &InitializeAnimationScriptingClasses, &CleanupAnimationScriptingClasses, kAnimationAssembly,
                                 kAnimationScriptingClassesEntries);
}

// The reference is good only as long as the record is; a refill or cleanup ends it, so do not
// store it.
const AnimationScriptingClasses& GetAnimationScriptingClasses() { return *GetAnimationScriptingClassesPtr(); }
const AnimationScriptingClasses* PeekAnimationScriptingClasses() { return gAnimationScriptingClasses; }

void InitializeTextRenderingScriptingClasses()
{
    // A refill is filled before it is published; the previous record is
    // freed only once nobody can pick it up any more.
    TextRenderingScriptingClasses* fresh = static_cast<TextRenderingScriptingClasses*>(AllocateScriptingRecord(sizeof(TextRenderingScriptingClasses)));
    // Five class handles and one method handle are written through the same void pointers; the
    // fields of TextRenderingScriptingClasses give them their types back, so row and field must
    // agree in kind as well as in position.
    FillScriptingRecord(kTextRenderingAssembly, kTextRenderingScriptingClassesEntries, reinterpret_cast<void**>(fresh));
    TextRenderingScriptingClasses* previous = gTextRenderingScriptingClasses;
    gTextRenderingScriptingClasses = fresh;
    FreeScriptingRecord(previous);
}

void CleanupTextRenderingScriptingClasses()
{
    FreeScriptingRecord(gTextRenderingScriptingClasses);
    // Makes a repeated cleanup harmless to the record, as only null is left to pass on.
    gTextRenderingScriptingClasses = nullptr;
}

const TextRenderingScriptingClasses* GetTextRenderingScriptingClassesPtr()
{
    // Looks the record up through the helper on each call; a caller that needs several handles can
    // fetch the pointer once and read them together.
    return ModuleScriptingRecord(gTextRenderingScriptingClasses, &InitializeTextRenderingScriptingClasses, &CleanupTextRenderingScriptingClasses, kTextRenderingAssembly,
                                 kTextRenderingScriptingClassesEntries);
}

// Needs a record that exists: a null from the Ptr getter would be dereferenced here.
const TextRenderingScriptingClasses& GetTextRenderingScriptingClasses() { return *GetTextRenderingScriptingClassesPtr(); }
// Does not go through ModuleScriptingRecord, so it neither fills nor frees anything.
const TextRenderingScriptingClasses* PeekTextRenderingScriptingClasses() { return gTextRenderingScriptingClasses; }

void InitializeUIScriptingClasses()
{
    // A refill is filled before it is published; the previous record is
    // freed only once nobody can pick it up any more.
    UIScriptingClasses* fresh = static_cast<UIScriptingClasses*>(AllocateScriptingRecord(sizeof(UIScriptingClasses)));
    // Writes a single pointer, since the table has one row; the allocation above follows the
    // struct's size and must have room for it.
    FillScriptingRecord(kUIAssembly, kUIScriptingClassesEntries, reinterpret_cast<void**>(fresh));
    UIScriptingClasses* previous = gUIScriptingClasses;
    gUIScriptingClasses = fresh;
    FreeScriptingRecord(previous);
}

void CleanupUIScriptingClasses()
{
    FreeScriptingRecord(gUIScriptingClasses);
    // After this PeekUIScriptingClasses returns null until the next fill.
    gUIScriptingClasses = nullptr;
}

const UIScriptingClasses* GetUIScriptingClassesPtr()
{
    // Callers should test the record first and the handle second, as ManagedAttributeManager does
    // with its handles from the core record.
    return ModuleScriptingRecord(gUIScriptingClasses, &InitializeUIScriptingClasses, &CleanupUIScriptingClasses, kUIAssembly,
                                 kUIScriptingClassesEntries);
}

const UIScriptingClasses& GetUIScriptingClasses() { return *GetUIScriptingClassesPtr(); }
const UIScriptingClasses* PeekUIScriptingClasses() { return gUIScriptingClasses; }

void InitializeIMGUIScriptingClasses()
{
    // A refill is filled before it is published; the previous record is
    // freed only once nobody can pick it up any more.
    IMGUIScriptingClasses* fresh = static_cast<IMGUIScriptingClasses*>(AllocateScriptingRecord(sizeof(IMGUIScriptingClasses)));
    // Slot numbers follow the table, so BeginGUI goes to slot 8 and StylePainter to slot 12,
    // whatever the fields are called.
    FillScriptingRecord(kIMGUIAssembly, kIMGUIScriptingClassesEntries, reinterpret_cast<void**>(fresh));
    IMGUIScriptingClasses* previous = gIMGUIScriptingClasses;
    // The switch is one pointer assignment, made only after all 13 rows have been processed.
    gIMGUIScriptingClasses = fresh;
    FreeScriptingRecord(previous);
}

void CleanupIMGUIScriptingClasses()
{
    FreeScriptingRecord(gIMGUIScriptingClasses);
    // Together with the free above this returns the module to its state before the first fill.
    gIMGUIScriptingClasses = nullptr;
}

const IMGUIScriptingClasses* GetIMGUIScriptingClassesPtr()
{
    // The table is passed here a second time besides the fill, so both calls follow a change to
    // its rows without further edits.
    return ModuleScriptingRecord(gIMGUIScriptingClasses, &InitializeIMGUIScriptingClasses, &CleanupIMGUIScriptingClasses, kIMGUIAssembly,
                                 kIMGUIScriptingClassesEntries);
}

const IMGUIScriptingClasses& GetIMGUIScriptingClasses() { return *GetIMGUIScriptingClassesPtr(); }
const IMGUIScriptingClasses* PeekIMGUIScriptingClasses() { return gIMGUIScriptingClasses; }

void InitializeVorlaConnectScriptingClasses()
{
    // A refill is filled before it is published; the previous record is
    // freed only once nobody can pick it up any more.
    VorlaConnectScriptingClasses* fresh = static_cast<VorlaConnectScriptingClasses*>(AllocateScriptingRecord(sizeof(VorlaConnectScriptingClasses)));
    // Rows 0 and 1 name the same class but fill two fields, a class handle and a method handle.
    FillScriptingRecord(kVorlaConnectAssembly, kVorlaConnectScriptingClassesEntries, reinterpret_cast<void**>(fresh));
    VorlaConnectScriptingClasses* previous = gVorlaConnectScriptingClasses;
    gVorlaConnectScriptingClasses = fresh;
    FreeScriptingRecord(previous);
}

void CleanupVorlaConnectScriptingClasses()
{
    FreeScriptingRecord(gVorlaConnectScriptingClasses);
    // Only this module's record is gone; the core record and the rest stay published.
    gVorlaConnectScriptingClasses = nullptr;
}

const VorlaConnectScriptingClasses* GetVorlaConnectScriptingClassesPtr()
{
    // Use this getter where the record is needed and PeekVorlaConnectScriptingClasses where its
    // absence is an acceptable answer.
    return ModuleScriptingRecord(gVorlaConnectScriptingClasses, &InitializeVorlaConnectScriptingClasses, &CleanupVorlaConnectScriptingClasses, kVorlaConnectAssembly,
                                 kVorlaConnectScriptingClassesEntries);
}

const VorlaConnectScriptingClasses& GetVorlaConnectScriptingClasses() { return *GetVorlaConnectScriptingClassesPtr(); }
const VorlaConnectScriptingClasses* PeekVorlaConnectScriptingClasses() { return gVorlaConnectScriptingClasses; }

void InitializeAudioScriptingClasses()
{
    // A refill is filled before it is published; the previous record is
    // freed only once nobody can pick it up any more.
    AudioScriptingClasses* fresh = static_cast<AudioScriptingClasses*>(AllocateScriptingRecord(sizeof(AudioScriptingClasses)));
    // Uses kAudioAssembly, whose text must stay equal to the name written out in
    // AudioScriptingClassesResolve.
    FillScriptingRecord(kAudioAssembly, kAudioScriptingClassesEntries, reinterpret_cast<void**>(fresh));
    AudioScriptingClasses* previous = gAudioScriptingClasses;
    gAudioScriptingClasses = fresh;
    FreeScriptingRecord(previous);
}

void CleanupAudioScriptingClasses()
{
    FreeScriptingRecord(gAudioScriptingClasses);
    // A refill after cleanup is allowed: it finds null as the previous record and publishes a new
    // one.
    gAudioScriptingClasses = nullptr;
}

const AudioScriptingClasses* GetAudioScriptingClassesPtr()
{
    // May give null like the other Ptr getters, so test the result before using a handle.
    return ModuleScriptingRecord(gAudioScriptingClasses, &InitializeAudioScriptingClasses, &CleanupAudioScriptingClasses, kAudioAssembly,
                                 kAudioScriptingClassesEntries);
}

const AudioScriptingClasses& GetAudioScriptingClasses() { return *GetAudioScriptingClassesPtr(); }
const AudioScriptingClasses* PeekAudioScriptingClasses() { return gAudioScriptingClasses; }
// Checks the audio table by names alone: the helper receives neither the record nor the fill
// function, so no record is published by this call. The assembly name is a literal here and has to
// be changed together with kAudioAssembly.
bool AudioScriptingClassesResolve() { return ScriptingRecordResolves("VorlaEngine.AudioModule.dll", kAudioScriptingClassesEntries); }
